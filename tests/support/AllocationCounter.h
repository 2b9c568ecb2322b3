#ifndef TESTS_ALLOCATION_COUNTER_H
#define TESTS_ALLOCATION_COUNTER_H

#include "zlcore/zl_types.h"

//================================================================//
// AllocationCounter
//================================================================//
// Counts the blocks the C heap hands the calling thread while the counter
// lives: every malloc, calloc and realloc, which is where the engine's
// allocation functions, and so operator new and Lua's allocator, end (an
// installed memory pool serves without them, and goes uncounted). A test
// program counts only when its CMakeLists.txt calls
// kge_count_allocations for it; Works tells whether it does, and whether
// this build's operator new reaches the heap through them (a thread
// sanitizer build keeps the sanitizer's own).
class AllocationCounter {
private:

	u64             mStart;

public:

	//----------------------------------------------------------------//
	u64             Count               () const;
	static bool     Works               ();

	                AllocationCounter   ();
	                ~AllocationCounter  ();
	                AllocationCounter   ( const AllocationCounter& ) = delete;
	AllocationCounter& operator =       ( const AllocationCounter& ) = delete;
};

#endif
