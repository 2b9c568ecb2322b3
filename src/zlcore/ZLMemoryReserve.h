#ifndef ZL_MEMORY_RESERVE_H
#define ZL_MEMORY_RESERVE_H

#include <cstddef>

//================================================================//
// ZLMemoryReserve
//================================================================//
// Memory kept aside for the moment the process runs out of it: a block taken
// at start and given back when memory runs out, so that the report of what
// failed, the collection of its garbage and a clean end have room. Once the
// garbage is collected the block is taken back, together with room beyond it
// for the work that follows (the headroom: taken and given back at once).
// When that fails memory stays run out, and the program cannot go on.
// One reserve serves the process: the host's main installs it; the engine
// only says that memory ran out. Saying so allocates nothing and may come
// from any thread, as the allocators and the C++ new-handler say it.
class ZLMemoryReserve {
public:

	// Where the blocks come from: the C heap, unless a test gives its own.
	typedef void*   ( *TakeFunc )( size_t bytes );
	typedef void    ( *GiveFunc )( void* block );

	//----------------------------------------------------------------//
	// Takes the block; false, with nothing installed, when it can't be had.
	static bool     Install         ( size_t bytes, size_t headroom, TakeFunc take = nullptr, GiveFunc give = nullptr );
	// Gives the block back and forgets that memory ran out.
	static void     Uninstall       ();
	static bool     IsHeld          ();

	// Memory ran out: the block is given back at once.
	static void     RanOut          ();
	static bool     HasRunOut       ();
	// Once the garbage is collected: the block and the headroom, or false,
	// with memory still run out. Without a reserve installed, true.
	static bool     TakeBack        ();

	// The C++ new-handler: gives the block back so that operator new can
	// try again; with no block left it throws std::bad_alloc.
	static void     OnNewFailed     ();
};

#endif
