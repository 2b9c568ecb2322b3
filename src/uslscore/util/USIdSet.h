#ifndef US_ID_SET_H
#define US_ID_SET_H

#include "zlcore/zl_types.h"

#include <vector>

//================================================================//
// USIdSet
//================================================================//
// A set of 32-bit ids in an open-addressed hash table with linear probing,
// so asking whether an id is in it scans no list. The low bits of an id
// pick its slot, so ids that lie close together, as a grid's neighbours
// do, keep close together in the table; the bits above them are mixed in,
// so ids that differ only there spread out. The table doubles before it is
// half full and never shrinks; clearing keeps its slots.
class USIdSet {
private:

	std::vector < u64 >     mSlots;         // an id's key, or 0 for a free slot
	u32                     mCount = 0;
	u32                     mBits = 0;      // the slot count's power of two

	//----------------------------------------------------------------//
	size_t          FindSlot        ( u64 key ) const;
	void            Grow            ();
	static u64      KeyOf           ( s32 id ) { return ( u64 )( u32 )id + 1; }

public:

	// The first slot count, as a power of two.
	static constexpr u32 MIN_BITS = 6;

	//----------------------------------------------------------------//
	void            Clear           ();
	bool            Contains        ( s32 id ) const;
	u32             GetCount        () const { return this->mCount; }
	u32             GetSlotCount    () const { return ( u32 )this->mSlots.size (); }
	// False when the id was in the set already.
	bool            Insert          ( s32 id );
};

#endif
