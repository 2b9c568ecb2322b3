#include "support/AllocationCounter.h"

#include <cstddef>
#include <new>

namespace {

// Plain thread-locals: reaching them allocates nothing.
thread_local u64 tAllocations = 0;
thread_local u32 tCounters = 0;

void Note () {
	if ( tCounters ) {
		++tAllocations;
	}
}

} // namespace

// The program is linked with the heap's entry points wrapped (ld's --wrap):
// its calls come here, and go on to the heap's own through __real_.
extern "C" {

void*   __real_malloc       ( size_t size );
void*   __real_calloc       ( size_t count, size_t size );
void*   __real_realloc      ( void* ptr, size_t size );

void* __wrap_malloc ( size_t size ) {
	Note ();
	return __real_malloc ( size );
}

void* __wrap_calloc ( size_t count, size_t size ) {
	Note ();
	return __real_calloc ( count, size );
}

void* __wrap_realloc ( void* ptr, size_t size ) {
	Note ();
	return __real_realloc ( ptr, size );
}

}

//================================================================//
// AllocationCounter
//================================================================//

//----------------------------------------------------------------//
AllocationCounter::AllocationCounter () :
	mStart ( tAllocations ) {
	++tCounters;
}

//----------------------------------------------------------------//
AllocationCounter::~AllocationCounter () {
	--tCounters;
}

//----------------------------------------------------------------//
u64 AllocationCounter::Count () const {
	return tAllocations - this->mStart;
}

//----------------------------------------------------------------//
// One block of operator new taken while counting must show (called by name,
// which no compiler may leave out).
bool AllocationCounter::Works () {

	AllocationCounter counter;
	::operator delete ( ::operator new ( 16 ));
	return counter.Count () > 0;
}
