#ifndef KGE_DECK_QUADS_H
#define KGE_DECK_QUADS_H

#include "kgecore/gfx/KGEGfxBatch.h"

#include <new>

//================================================================//
// KGEDeckQuads
//================================================================//
// The quads of one deck item as its deck describes them, ready for the
// batch's writer: each is the look the record was made with (placement,
// colour or corner colours, second UVs) with the corners and UVs of one of
// the item's quads. An item of more quads than the record holds is
// described a page at a time: the record keeps the number of the item's
// quad to resume at. The quads point into the deck and into the record's
// room for UVs a deck works out; the record lives for one draw, on the
// stack, while the deck does not change.
class KGEDeckQuads {
public:

	static constexpr u32 CAPACITY = 8;

private:

	// A slot is made only when a quad is added to it, so that an item of one
	// quad costs one quad.
	union Slot {
		KGEGfxBatch::Quad   mQuad;
		Slot () {}
	};

	const KGEGfxBatch::Quad&    mLook;
	Slot                        mSlots [ CAPACITY ];
	USMetaVec2D < float >       mUVRoom [ CAPACITY ][ 4 ];
	u32                         mCount = 0;
	u32                         mResume = 0;

	//----------------------------------------------------------------//
	// True, and the item resumes at quad number, when no slot is left.
	bool IsFullAt ( u32 number ) {
		if ( this->mCount < CAPACITY ) return false;
		this->mResume = number;
		return true;
	}

public:

	//----------------------------------------------------------------//
	// Quad number of the item, a count of the deck's own, in the look with
	// these corners and UVs. False when the record is full: the item then
	// resumes at number.
	bool Add ( u32 number, const USMetaVec2D < float >* corners, const USMetaVec2D < float >* uvs ) {
		if ( this->IsFullAt ( number )) return false;
		KGEGfxBatch::Quad* quad = new ( &this->mSlots [ this->mCount++ ].mQuad ) KGEGfxBatch::Quad ( this->mLook );
		quad->mCorners = corners;
		quad->mUVs = uvs;
		return true;
	}

	// The same for a quad whose four UVs the deck works out: the room they go
	// into, or null when the record is full.
	USMetaVec2D < float >* AddWithUVRoom ( u32 number, const USMetaVec2D < float >* corners ) {
		if ( this->IsFullAt ( number )) return nullptr;
		USMetaVec2D < float >* room = this->mUVRoom [ this->mCount ];
		this->Add ( number, corners, room );
		return room;
	}

	// The item's quad the next page starts at; 0 once the item is described.
	u32 GetResume () const {
		return this->mResume;
	}

	u32 Size () const {
		return this->mCount;
	}

	void WriteTo ( KGEGfxBatch& batch ) const {
		for ( u32 i = 0; i < this->mCount; ++i ) {
			batch.WriteQuad ( this->mSlots [ i ].mQuad );
		}
	}

	const KGEGfxBatch::Quad& operator [] ( u32 i ) const {
		return this->mSlots [ i ].mQuad;
	}

	//----------------------------------------------------------------//
	explicit KGEDeckQuads ( const KGEGfxBatch::Quad& look ) :
		mLook ( look ) {
	}

	KGEDeckQuads ( const KGEDeckQuads& ) = delete;
	KGEDeckQuads& operator = ( const KGEDeckQuads& ) = delete;
};

#endif
