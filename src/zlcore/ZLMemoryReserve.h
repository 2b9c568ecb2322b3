#ifndef ZL_MEMORY_RESERVE_H
#define ZL_MEMORY_RESERVE_H

#include <cstddef>

//================================================================//
// ZLMemoryReserve
//================================================================//
// Memory kept aside for the moment the process runs out of it, in two blocks
// taken at start. The first is given back when memory runs out, so that the
// report of what failed and the collection of its garbage have room; once the
// garbage is collected it is taken back, together with room beyond it for the
// work that follows (the headroom: taken in pieces and given back at once).
// When that fails memory stays run out. The second block is kept for a clean
// end: the program gives it back once it knows it cannot go on, whatever ate
// the room of the first meanwhile.
// The blocks are not written: what they keep is address space, which an
// allocation here fails for want of (a limit such as ulimit -v) and which a
// block given back returns whether or not its pages were ever touched.
// Written through, they would cost every process their size in resident
// memory and its start the time the system takes to give it pages.
// One reserve serves the process: the host's main installs it; the engine
// only says that memory ran out. Saying so allocates nothing and may come
// from any thread, as the allocators and the C++ new-handler say it.
class ZLMemoryReserve {
public:

	// Where the blocks come from: the C heap, unless a test gives its own.
	typedef void*   ( *TakeFunc )( size_t bytes );
	typedef void    ( *GiveFunc )( void* block );

	//----------------------------------------------------------------//
	// Takes both blocks; false, with nothing installed, when they can't be had.
	static bool     Install         ( size_t bytes, size_t endBytes, size_t headroom, TakeFunc take = nullptr, GiveFunc give = nullptr );
	// Gives the blocks back and forgets that memory ran out.
	static void     Uninstall       ();
	// Whether the first block is held.
	static bool     IsHeld          ();

	// Memory ran out: the first block is given back at once.
	static void     RanOut          ();
	static bool     HasRunOut       ();
	// Once the garbage is collected: the first block and the headroom, or
	// false, with memory still run out. Without a reserve installed, true.
	static bool     TakeBack        ();
	// The program cannot go on: the block kept for the end is given back.
	static void     GiveEndBack     ();

	// The C++ new-handler: gives the first block back so that operator new
	// can try again; with none left it throws std::bad_alloc.
	static void     OnNewFailed     ();

	//================================================================//
	// CallScope
	//================================================================//
	// A call a script made, open on its thread. A new in it that succeeded
	// only on the first block given back marks the innermost scope: its
	// owner fails the call as memory running out once the call is done, as
	// Lua's allocator fails the script's code at once. The call's own work
	// is whole, and the block's room stays for the report and the
	// collection, not for the script going on to eat it.
	class CallScope {
	private:

		bool        mOuterMarked;

	public:

		//----------------------------------------------------------------//
		// Whether a new in the scope took the first block; asking clears it.
		bool        TookBlock       ();

					CallScope       ();
					~CallScope      ();
					CallScope       ( const CallScope& ) = delete;
		CallScope&  operator =      ( const CallScope& ) = delete;
	};
};

#endif
