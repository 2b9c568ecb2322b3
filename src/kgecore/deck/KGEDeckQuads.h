#ifndef KGE_DECK_QUADS_H
#define KGE_DECK_QUADS_H

#include "kgecore/gfx/KGEGfxBatch.h"

//================================================================//
// KGEDeckQuads
//================================================================//
// The quads of one deck item as its deck describes them, ready for the
// batch's writer: each is the look the record was made with (placement,
// colour or corner colours, second UVs) with the corners and UVs of one of
// the item's quads. An item of more quads than the record holds is
// described a page at a time into the same record: it keeps the number of
// the item's quad to resume at. The quads point into the deck and into the
// record's room for UVs a deck works out; the record lives for one draw, on
// the stack, while the deck does not change. It keeps the look once and
// each quad's corners and UVs beside it, so that a sprite's quad is made
// once, where the batch reads it.
class KGEDeckQuads {
public:

	static constexpr u32 CAPACITY = 8;

private:

	struct CornersAndUVs {
		const USMetaVec2D < float >*    mCorners;
		const USMetaVec2D < float >*    mUVs;
	};

	KGEGfxBatch::Quad           mLook;
	CornersAndUVs               mQuads [ CAPACITY ];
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
		this->mQuads [ this->mCount++ ] = { corners, uvs };
		return true;
	}

	// The item's one quad, into a record nothing was added to: a deck of
	// single quads, asked from quad 0 alone, describes its item so.
	void SetOnlyQuad ( const USMetaVec2D < float >* corners, const USMetaVec2D < float >* uvs ) {
		this->mQuads [ 0 ] = { corners, uvs };
		this->mCount = 1;
	}

	// The same with room for the UVs the deck works out.
	USMetaVec2D < float >* SetOnlyQuadWithUVRoom ( const USMetaVec2D < float >* corners ) {
		this->SetOnlyQuad ( corners, this->mUVRoom [ 0 ]);
		return this->mUVRoom [ 0 ];
	}

	// The item's quad the next page starts at; 0 once the item is described.
	u32 GetResume () const {
		return this->mResume;
	}

	const KGEGfxBatch::Quad& GetLook () const {
		return this->mLook;
	}

	// Empty, for the next page; the look stays.
	void NextPage () {
		this->mCount = 0;
		this->mResume = 0;
	}

	// Quad i of the page.
	KGEGfxBatch::Quad operator [] ( u32 i ) const {
		KGEGfxBatch::Quad quad = this->mLook;
		quad.mCorners = this->mQuads [ i ].mCorners;
		quad.mUVs = this->mQuads [ i ].mUVs;
		return quad;
	}

	u32 Size () const {
		return this->mCount;
	}

	// The page's first quad through the batch's writer; true when the item
	// has more quads.
	bool WriteFirst ( KGEGfxBatch& batch ) {
		if ( this->mCount ) {
			this->WriteQuad ( 0, batch );
		}
		return ( this->mCount > 1 ) || this->mResume;
	}

	// The page's quads from quad i on through the batch's writer.
	void WriteFrom ( u32 i, KGEGfxBatch& batch ) {
		for ( ; i < this->mCount; ++i ) {
			this->WriteQuad ( i, batch );
		}
	}

	// Quad i of the page through the batch's writer.
	void WriteQuad ( u32 i, KGEGfxBatch& batch ) {
		this->mLook.mCorners = this->mQuads [ i ].mCorners;
		this->mLook.mUVs = this->mQuads [ i ].mUVs;
		batch.WriteQuad ( this->mLook );
	}

	//----------------------------------------------------------------//
	explicit KGEDeckQuads ( const KGEGfxBatch::Quad& look ) :
		mLook ( look ) {
	}

	KGEDeckQuads ( const KGEDeckQuads& ) = delete;
	KGEDeckQuads& operator = ( const KGEDeckQuads& ) = delete;
};

#endif
