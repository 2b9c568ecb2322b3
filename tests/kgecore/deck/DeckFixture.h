#ifndef TESTS_DECK_FIXTURE_H
#define TESTS_DECK_FIXTURE_H

#include "kgecore/deck/KGEDeck.h"
#include "kgecore/node/KGENodeMgr.h"
#include "support/GfxDeviceFixture.h"
#include "BoxExpect.h"

#include <algorithm>
#include <cstring>
#include <vector>

//================================================================//
// DeckFixture
//================================================================//
// Decks made by scripts and drawn natively into the device's batch over
// the GL recorder, with identity transforms and nodes that update: the vertices of a flushed batch
// are the item's own, read back as written (position, UV, colour).
class DeckFixture : public GfxDeviceFixture {
protected:

	struct Vertex {
		float   mX;
		float   mY;
		float   mZ;
		float   mW;
		float   mU;
		float   mV;
		u32     mColor;
	};

	// One drawn quad: its vertex rectangle and the UVs at its top-left and
	// bottom-right corners (y up).
	struct Quad {
		float   mXMin;
		float   mYMin;
		float   mXMax;
		float   mYMax;
		float   mU0;
		float   mV0;
		float   mU1;
		float   mV1;
	};

	void SetUp () override {
		GfxDeviceFixture::SetUp ();
		this->OpenContext ( 64, 64 );
		KGEGlobals::GetOrCreate < KGENodeMgr >();
		RegisterLogFunctions ();
	}

	// The vertices written since the last call, flushed.
	std::vector < Vertex > Drawn () {
		mDevice->Flush ();
		std::vector < Vertex > vertices ( mGL->mDrawn.size () / sizeof ( Vertex ));
		if ( !vertices.empty ()) {
			memcpy ( vertices.data (), mGL->mDrawn.data (), vertices.size () * sizeof ( Vertex ));
		}
		mGL->mDrawn.clear ();
		return vertices;
	}

	// The x, y of the vertices written since the last call, in a format of
	// the given stride that starts with the position.
	std::vector < USMetaVec2D < float >> DrawnPoints ( size_t stride ) {
		mDevice->Flush ();
		std::vector < USMetaVec2D < float >> points;
		for ( size_t at = 0; at + stride <= mGL->mDrawn.size (); at += stride ) {
			USMetaVec2D < float > point;
			memcpy ( &point, &mGL->mDrawn [ at ], sizeof ( point ));
			points.push_back ( point );
		}
		mGL->mDrawn.clear ();
		return points;
	}

	// The quads written since the last call, six vertices each.
	std::vector < Quad > DrawnQuads () {
		std::vector < Vertex > vertices = this->Drawn ();
		std::vector < Quad > quads;
		for ( size_t first = 0; first + 6 <= vertices.size (); first += 6 ) {
			const Vertex* v = &vertices [ first ];
			Quad quad = { v [ 0 ].mX, v [ 0 ].mY, v [ 0 ].mX, v [ 0 ].mY, 0.0f, 0.0f, 0.0f, 0.0f };
			for ( int i = 1; i < 6; ++i ) {
				quad.mXMin = std::min ( quad.mXMin, v [ i ].mX );
				quad.mYMin = std::min ( quad.mYMin, v [ i ].mY );
				quad.mXMax = std::max ( quad.mXMax, v [ i ].mX );
				quad.mYMax = std::max ( quad.mYMax, v [ i ].mY );
			}
			for ( int i = 0; i < 6; ++i ) {
				if (( v [ i ].mX == quad.mXMin ) && ( v [ i ].mY == quad.mYMax )) {
					quad.mU0 = v [ i ].mU;
					quad.mV0 = v [ i ].mV;
				}
				if (( v [ i ].mX == quad.mXMax ) && ( v [ i ].mY == quad.mYMin )) {
					quad.mU1 = v [ i ].mU;
					quad.mV1 = v [ i ].mV;
				}
			}
			quads.push_back ( quad );
		}
		return quads;
	}

	// The bounds the deck computes for one index.
	static USBox BoundsOf ( KGEDeck& deck, u32 index ) {
		USBox box;
		deck.ComputeBounds ( box, index );
		return box;
	}

	// The maximum bounds the deck computes, however dirty its cache.
	static USBox MaxBoundsOf ( KGEDeck& deck ) {
		USBox box;
		deck.ComputeMaxBounds ( box );
		return box;
	}

	// The quads of one drawn index word, at the origin and unscaled.
	std::vector < Quad > QuadsOf ( KGEDeck& deck, u32 word ) {
		deck.DrawOffset ( word, nullptr, 0.0f, 0.0f, 0.0f, 1.0f, 1.0f, 1.0f, nullptr );
		return this->DrawnQuads ();
	}
};

#define EXPECT_QUAD_XY(quad, x0, y0, x1, y1) \
	EXPECT_FLOAT_EQ (( quad ).mXMin, x0 ); \
	EXPECT_FLOAT_EQ (( quad ).mYMin, y0 ); \
	EXPECT_FLOAT_EQ (( quad ).mXMax, x1 ); \
	EXPECT_FLOAT_EQ (( quad ).mYMax, y1 );

#define EXPECT_QUAD_UV(quad, u0, v0, u1, v1) \
	EXPECT_FLOAT_EQ (( quad ).mU0, u0 ); \
	EXPECT_FLOAT_EQ (( quad ).mV0, v0 ); \
	EXPECT_FLOAT_EQ (( quad ).mU1, u1 ); \
	EXPECT_FLOAT_EQ (( quad ).mV1, v1 );

#endif
