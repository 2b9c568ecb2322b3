#ifndef US_SLOT_POOL_H
#define US_SLOT_POOL_H

#include "zlcore/zl_types.h"

#include <cstddef>
#include <mutex>

//================================================================//
// USSlotPool
//================================================================//
// Slots of one size for objects that frames walk by the thousand in an
// order of their own (the scene's props, walked by partition cell): they
// are carved from large blocks whose whole 2 MB pages the system is asked
// to back with huge pages, so that such a walk costs a handful of address
// translations instead of one for nearly every object, as the heap's 4 KB
// pages do. Slots are 64-byte aligned, freed slots are reused last freed
// first, and blocks (from zl_malloc, like all memory) stay until the pool
// goes. Free and unused slots are poisoned for the address sanitizer.
class USSlotPool {
public:

	static constexpr size_t SLOT_ALIGNMENT      = 64;
	static constexpr size_t HUGE_PAGE_BYTES     = 2u << 20;
	// two huge pages: every block holds one whole huge page at least
	static constexpr size_t BLOCK_BYTES         = 2 * HUGE_PAGE_BYTES;

private:

	// At the start of each block, before its first slot.
	struct Block {
		Block*      mNext;
		size_t      mBytes;
	};

	// the most a block's record and the first slot's alignment take
	static constexpr size_t BLOCK_OVERHEAD = sizeof ( Block ) + SLOT_ALIGNMENT - 1;

	size_t                  mSlotSize;
	size_t                  mBlockBytes;
	Block*                  mBlocks = nullptr;
	size_t                  mBlockCount = 0;
	// each free slot holds the next one's address, so that freeing
	// allocates nothing
	void*                   mFreeSlots = nullptr;
	size_t                  mFreeCount = 0;
	char*                   mNext = nullptr;    // the current block's unused slots
	char*                   mEnd = nullptr;
	mutable std::mutex      mLock;

	//----------------------------------------------------------------//
	bool            AddBlock                ();

public:

	//----------------------------------------------------------------//
	// Null when no memory is left.
	void*           Alloc                   ();
	size_t          BlockCount              () const;
	// The process's pool for objects of this size, shared by every size
	// that rounds to the same slot; it lives as long as the process.
	static USSlotPool& ForSize              ( size_t size );
	size_t          FreeCount               () const;
	void            Free                    ( void* slot );
	size_t          SlotSize                () const { return this->mSlotSize; }

	// A block holds one slot at least, whatever its size, and may hold no
	// more where memory is short.
	explicit        USSlotPool              ( size_t objectSize, size_t blockBytes = BLOCK_BYTES );
	                USSlotPool              ( const USSlotPool& ) = delete;
	USSlotPool&     operator =              ( const USSlotPool& ) = delete;
	                ~USSlotPool             ();
};

#endif
