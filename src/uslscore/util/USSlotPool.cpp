#include "uslscore/util/USSlotPool.h"
#include "uslscore/system/USProcessMemory.h"
#include "zlcore/zl_mem.h"

#include <sanitizer/asan_interface.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

namespace {

//----------------------------------------------------------------//
uintptr_t RoundUp ( uintptr_t value, uintptr_t step ) {
	return ( value + step - 1 ) / step * step;
}

//----------------------------------------------------------------//
// Every object, even one of no size, takes a whole aligned slot.
size_t SlotSizeFor ( size_t objectSize ) {
	return RoundUp ( std::max < size_t >( objectSize, 1 ), USSlotPool::SLOT_ALIGNMENT );
}

} // namespace

//================================================================//
// USSlotPool
//================================================================//

//----------------------------------------------------------------//
// The block's record, then its first slot at the next aligned byte; the
// pages advised are the whole 2 MB pages inside it. Where the memory (a
// small installed pool, say) has no room for a full block, a block of one
// slot will do.
bool USSlotPool::AddBlock () {

	size_t bytes = this->mBlockBytes;
	void* memory = zl_malloc ( bytes );
	if ( !memory ) {
		bytes = BLOCK_OVERHEAD + this->mSlotSize;
		memory = zl_malloc ( bytes );
		if ( !memory ) return false;
	}
	Block* block = static_cast < Block* >( memory );
	block->mNext = this->mBlocks;
	block->mBytes = bytes;
	this->mBlocks = block;
	++this->mBlockCount;

	const uintptr_t start = reinterpret_cast < uintptr_t >( memory );
	const uintptr_t end = start + bytes;
	const uintptr_t firstPage = RoundUp ( start, HUGE_PAGE_BYTES );
	const uintptr_t pagesEnd = end / HUGE_PAGE_BYTES * HUGE_PAGE_BYTES;
	if ( pagesEnd > firstPage ) {
		USProcessMemory::AdviseHugePages ( reinterpret_cast < void* >( firstPage ), pagesEnd - firstPage );
	}

	this->mNext = reinterpret_cast < char* >( RoundUp ( start + sizeof ( Block ), SLOT_ALIGNMENT ));
	this->mEnd = reinterpret_cast < char* >( end );
	ASAN_POISON_MEMORY_REGION ( this->mNext, this->mEnd - this->mNext );
	return true;
}

//----------------------------------------------------------------//
void* USSlotPool::Alloc () {

	std::lock_guard < std::mutex > lock ( this->mLock );

	void* slot = this->mFreeSlots;
	if ( slot ) {
		ASAN_UNPOISON_MEMORY_REGION ( slot, this->mSlotSize );
		std::memcpy ( &this->mFreeSlots, slot, sizeof ( void* ));
		--this->mFreeCount;
		return slot;
	}
	if (( size_t )( this->mEnd - this->mNext ) < this->mSlotSize && !this->AddBlock ()) return nullptr;
	slot = this->mNext;
	this->mNext += this->mSlotSize;
	ASAN_UNPOISON_MEMORY_REGION ( slot, this->mSlotSize );
	return slot;
}

//----------------------------------------------------------------//
size_t USSlotPool::BlockCount () const {
	std::lock_guard < std::mutex > lock ( this->mLock );
	return this->mBlockCount;
}

//----------------------------------------------------------------//
// A short list under one lock: pools are few, one for each size of class
// that asks, and asked only when objects are made or deleted.
USSlotPool& USSlotPool::ForSize ( size_t size ) {

	static std::mutex sLock;
	static std::vector < USSlotPool* >& sPools = *new std::vector < USSlotPool* >();

	const size_t slotSize = SlotSizeFor ( size );
	std::lock_guard < std::mutex > lock ( sLock );
	for ( USSlotPool* pool : sPools ) {
		if ( pool->mSlotSize == slotSize ) return *pool;
	}
	// never deleted: objects may be freed at any point of the process's end
	sPools.push_back ( new USSlotPool ( slotSize ));
	return *sPools.back ();
}

//----------------------------------------------------------------//
void USSlotPool::Free ( void* slot ) {

	if ( !slot ) return;
	std::lock_guard < std::mutex > lock ( this->mLock );
	std::memcpy ( slot, &this->mFreeSlots, sizeof ( void* ));
	this->mFreeSlots = slot;
	++this->mFreeCount;
	ASAN_POISON_MEMORY_REGION ( slot, this->mSlotSize );
}

//----------------------------------------------------------------//
size_t USSlotPool::FreeCount () const {
	std::lock_guard < std::mutex > lock ( this->mLock );
	return this->mFreeCount;
}

//----------------------------------------------------------------//
USSlotPool::USSlotPool ( size_t objectSize, size_t blockBytes ) :
	mSlotSize ( SlotSizeFor ( objectSize )),
	mBlockBytes ( std::max ( blockBytes, BLOCK_OVERHEAD + mSlotSize )) {
}

//----------------------------------------------------------------//
USSlotPool::~USSlotPool () {
	for ( Block* block = this->mBlocks; block; ) {
		Block* next = block->mNext;
		ASAN_UNPOISON_MEMORY_REGION ( block, block->mBytes );
		zl_free ( block );
		block = next;
	}
}
