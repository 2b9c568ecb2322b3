#ifndef ZL_ALLOCATION_FAILURE_H
#define ZL_ALLOCATION_FAILURE_H

#include <atomic>
#include <cstdint>

//================================================================//
// ZLAllocationFailure
//================================================================//
// A test mode of the engine's allocation functions, which fails them on
// purpose as SQLite tests its own: once armed, every allocation of the engine
// (zl_malloc, zl_calloc, zl_realloc, so operator new and the Lua VM's blocks,
// and the memory reserve's own blocks) is counted, from any thread, and the
// Nth fails: that one alone, or it and every one after. Counting alone tells
// how many there are. A game's normal run never arms it: the host does only
// when its environment asks, and the allocators then pay one relaxed load.
class ZLAllocationFailure {
private:

	static std::atomic < bool >     sArmed;

	//----------------------------------------------------------------//
	static bool     CountOne        ();

public:

	//----------------------------------------------------------------//
	// From now, the allocations are counted and the nth (1 is the next one)
	// fails; onward, so does every one after it. An nth of 0 only counts.
	static void     Arm             ( uint64_t nth, bool onward );
	// The allocations counted since Arm.
	static uint64_t Counted         ();
	static void     Disarm          ();
	// Asked by each allocation: true when it must fail.
	static bool     Fails           () { return sArmed.load ( std::memory_order_relaxed ) && CountOne (); }
};

#endif
