#include "support/FailingHeap.h"

#include <new>

namespace {

// Plain thread-locals: reaching them allocates nothing.
thread_local size_t tRefusedSize = 0;
thread_local unsigned tCountdown = 0;
thread_local bool tRefused = false;

} // namespace

// The program is linked with malloc wrapped (ld's --wrap): its calls come
// here, and go on to the heap's own through __real_malloc.
extern "C" {

void* __real_malloc ( size_t size );

void* __wrap_malloc ( size_t size ) {
	if (( tRefusedSize && size == tRefusedSize ) || ( tCountdown && --tCountdown == 0 )) {
		tRefusedSize = 0;
		tCountdown = 0;
		tRefused = true;
		return nullptr;
	}
	return __real_malloc ( size );
}

}

//================================================================//
// FailingHeap
//================================================================//

//----------------------------------------------------------------//
FailingHeap::FailingHeap ( size_t bytes ) {
	tRefusedSize = bytes;
	tRefused = false;
}

//----------------------------------------------------------------//
FailingHeap::FailingHeap ( Nth nth ) {
	tCountdown = nth.mCount;
	tRefused = false;
}

//----------------------------------------------------------------//
FailingHeap::~FailingHeap () {
	tRefusedSize = 0;
	tCountdown = 0;
}

//----------------------------------------------------------------//
bool FailingHeap::Failed () const {
	return tRefused;
}

//----------------------------------------------------------------//
// A block of operator new of an odd size must be refused (called by name,
// which no compiler may leave out).
bool FailingHeap::Works () {

	FailingHeap failing ( 12345 );
	try {
		::operator delete ( ::operator new ( 12345 ));
	}
	catch ( const std::bad_alloc& ) {
	}
	return failing.Failed ();
}
