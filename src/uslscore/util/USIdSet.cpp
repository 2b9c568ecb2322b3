/*
 * Implements insertion, lookup and growth for a set of ids kept as nonzero keys. Contains and
 * Insert both rely on FindSlot, which ends only at the key or a free slot, so Insert grows the
 * table before probing.
 */
#include "uslscore/util/USIdSet.h"

#include <algorithm>

//================================================================//
// USIdSet
//================================================================//

//----------------------------------------------------------------//
void USIdSet::Clear () {
	std::fill ( this->mSlots.begin (), this->mSlots.end (), 0 );
	this->mCount = 0;
}

//----------------------------------------------------------------//
bool USIdSet::Contains ( s32 id ) const {
	// Without slots the mask in FindSlot would wrap to all ones and index nothing.
	if ( this->mSlots.empty ()) return false;
	return this->mSlots [ this->FindSlot ( KeyOf ( id ))] != 0;
}

//----------------------------------------------------------------//
// The key's slot, or the free slot where it would go; the table always
// has free slots.
size_t USIdSet::FindSlot ( u64 key ) const {

	size_t mask = this->mSlots.size () - 1;
	// With 64 slots, id 5 has key 6 and slot 6; id 64 has key 65, whose upper part 1 turns slot 1
	// into 20.
	size_t slot = ( size_t )( key ^ (( key >> this->mBits ) * 0x9e3779b97f4a7c15ull )) & mask;
	while (( this->mSlots [ slot ] != key ) && ( this->mSlots [ slot ] != 0 )) {
		slot = ( slot + 1 ) & mask;
	}
	return slot;
}

//----------------------------------------------------------------//
void USIdSet::Grow () {

	std::vector < u64 > old;
	old.swap ( this->mSlots );
	this->mBits = old.empty () ? MIN_BITS : this->mBits + 1;
	this->mSlots.assign (( size_t )1 << this->mBits, 0 );
	for ( u64 key : old ) {
		if ( key ) {
			this->mSlots [ this->FindSlot ( key )] = key;
		}
	}
}

//----------------------------------------------------------------//
bool USIdSet::Insert ( s32 id ) {

	// 32 ids fit in 64 slots; the next call grows the table first, since 33 * 2 exceeds 64.
	if ((( u64 )this->mCount + 1 ) * 2 > this->mSlots.size ()) {
		this->Grow ();
	}
	u64& slot = this->mSlots [ this->FindSlot ( KeyOf ( id ))];
	if ( slot ) return false;
	slot = KeyOf ( id );
	++this->mCount;
	return true;
}
