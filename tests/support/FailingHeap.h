#ifndef TESTS_FAILING_HEAP_H
#define TESTS_FAILING_HEAP_H

#include <cstddef>

//================================================================//
// FailingHeap
//================================================================//
// While it lives, the next malloc of the given size the calling thread makes
// (or its nth malloc, whatever the size) returns null, which the engine's
// operator new turns into std::bad_alloc; every other block is served. A test program fails blocks only when its
// CMakeLists.txt calls kge_fail_allocations for it; Works tells whether it
// does, and whether this build's operator new reaches malloc (a thread
// sanitizer build keeps the sanitizer's own).
class FailingHeap {
public:

	//----------------------------------------------------------------//
	// Whether the block was refused.
	bool            Failed          () const;
	static bool     Works           ();

	// The calling thread's nth malloc from now, 1 the next.
	struct Nth {
		unsigned    mCount;
	};

	explicit        FailingHeap     ( size_t bytes );
	explicit        FailingHeap     ( Nth nth );
	                ~FailingHeap    ();
	                FailingHeap     ( const FailingHeap& ) = delete;
	FailingHeap&    operator =      ( const FailingHeap& ) = delete;
};

#endif
