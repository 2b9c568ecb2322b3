#ifndef US_HANDLE_TABLE_H
#define US_HANDLE_TABLE_H

#include "zlcore/ZLAssert.h"
#include "zlcore/zl_types.h"

#include <vector>

//================================================================//
// USHandleSlot
//================================================================//
// One slot of a handle table: the object while live; while free, the index
// of the next free slot in the same word.
template < typename OBJECT >
struct USHandleSlot {

	static constexpr u32 FREE_BIT       = 0x80000000;
	static constexpr u32 SERIAL_MASK    = 0x7FFFFFFF;

	union {
		OBJECT*     mObject;
		u32         mNextFree;
	};
	u32             mSerial;            // bits 0-30 the generation, bit 31 free

	u32             GetGeneration       () const { return this->mSerial & SERIAL_MASK; }
	bool            IsFree              () const { return ( this->mSerial & FREE_BIT ) != 0; }
};

//================================================================//
// USHandleTable
//================================================================//
// Generational handles, an index and a serial, over a table of object
// pointers. Freed slots form a stack through their own words and are reused
// most recent first; a slot's generation advances at every free (wrapping
// after 2^31), so a handle issued before a free never finds the slot's next
// object. The table holds no more slots than objects were ever alive at
// once, and never shrinks. The slots are kept in SLOTS, a container with
// size, push_back and indexing, so an owner may choose how they grow. No
// lock: the owner allocates and frees on one thread, and other threads only
// look up while it does neither.
template < typename OBJECT, typename SLOTS = std::vector < USHandleSlot < OBJECT >>>
class USHandleTable {
public:

	typedef USHandleSlot < OBJECT > Slot;

	static constexpr u32 NO_SLOT = 0xFFFFFFFF;

private:

	SLOTS           mSlots;
	u32             mNumAllocated = 0;
	u32             mFirstFree = NO_SLOT;

public:

	//----------------------------------------------------------------//
	// Stores the object in a slot, a new one at generation 0 or the most
	// recently freed one at the generation its free gave it; answers the
	// slot's index and sets the serial to its generation.
	u32 Alloc ( OBJECT* object, u32& serial ) {

		++this->mNumAllocated;
		if ( this->mFirstFree == NO_SLOT ) {
			Slot slot;
			slot.mObject = object;
			slot.mSerial = 0;
			this->mSlots.push_back ( slot );
			serial = 0;
			return ( u32 )this->mSlots.size () - 1;
		}
		u32 index = this->mFirstFree;
		Slot& slot = this->mSlots [ index ];
		KGE_ASSERT_TEXT ( slot.IsFree (), "rEntry.IsFree()" );
		this->mFirstFree = slot.mNextFree;
		slot.mSerial &= Slot::SERIAL_MASK;
		slot.mObject = object;
		serial = slot.mSerial;
		return index;
	}

	//----------------------------------------------------------------//
	// The live slot of that index and generation, or null.
	const Slot* Find ( u32 index, u32 serial ) const {
		if ( index >= this->mSlots.size ()) return nullptr;
		const Slot& slot = this->mSlots [ index ];
		if ( slot.GetGeneration () != serial ) return nullptr;
		// a matching generation on a free slot means a forged or wrapped handle
		KGE_ASSERT_TEXT ( !slot.IsFree (), "!(entry.IsFree())" );
		return slot.IsFree () ? nullptr : &slot;
	}

	//----------------------------------------------------------------//
	// The index of the first live slot at or after the start, or the slot
	// count when none is.
	u32 FindLive ( u32 start ) const {
		u32 count = ( u32 )this->mSlots.size ();
		while (( start < count ) && this->mSlots [ start ].IsFree ()) {
			++start;
		}
		return start < count ? start : count;
	}

	//----------------------------------------------------------------//
	// Frees the slot when it is live at that generation; false, changing
	// nothing, for a stale serial, a free slot or an index beyond the table.
	bool Free ( u32 index, u32 serial ) {
		if ( !this->Find ( index, serial )) return false;
		Slot& slot = this->mSlots [ index ];
		slot.mSerial = (( slot.mSerial + 1 ) & Slot::SERIAL_MASK ) | Slot::FREE_BIT;
		slot.mNextFree = this->mFirstFree;
		this->mFirstFree = index;
		--this->mNumAllocated;
		return true;
	}

	//----------------------------------------------------------------//
	// The object of a live slot of that generation, or null.
	OBJECT* Get ( u32 index, u32 serial ) const {
		const Slot* slot = this->Find ( index, serial );
		return slot ? slot->mObject : nullptr;
	}

	//----------------------------------------------------------------//
	u32             GetNumAllocated     () const { return this->mNumAllocated; }
	u32             GetNumSlots         () const { return ( u32 )this->mSlots.size (); }
	const Slot&     GetSlot             ( u32 index ) const { return this->mSlots [ index ]; }
	const SLOTS&    GetSlots            () const { return this->mSlots; }

	//----------------------------------------------------------------//
	template < typename... ARGS >
	explicit USHandleTable ( ARGS&&... slotArgs ) : mSlots ( static_cast < ARGS&& >( slotArgs )... ) {}
};

#endif
