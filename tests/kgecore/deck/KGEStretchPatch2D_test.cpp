#include "kgecore/deck/KGEStretchPatch2D.h"
#include "DeckFixture.h"

#include <algorithm>
#include <cmath>

namespace {

// A 3 x 3 patch over (0, 0)-(100, 100): corner spans of a quarter that keep
// their size, a middle span of a half that stretches.
const char* NINE_PATCH = R"(
	patch = KGEStretchPatch2D.new ()
	patch:setRect ( 0, 0, 100, 100 )
	patch:reserveColumns ( 3 )
	patch:reserveRows ( 3 )
	for i, span in ipairs ({{ 0.25, false }, { 0.5, true }, { 0.25, false }}) do
		patch:setColumn ( i, span [ 1 ], span [ 2 ])
		patch:setRow ( i, span [ 1 ], span [ 2 ])
	end
)";

class KGEStretchPatch2DTest : public DeckFixture {
protected:

	KGEStretchPatch2D* mPatch = nullptr;

	void SetUp () override {
		DeckFixture::SetUp ();
		RegisterClass < KGEStretchPatch2D >();
		Script ( NINE_PATCH );
		mPatch = Global < KGEStretchPatch2D >( "patch" );
	}

	// The patch drawn with the device's world transform scaled.
	std::vector < Quad > DrawScaled ( float xScale, float yScale, u32 word = 1 ) {
		USMatrix4x4 world;
		world.InitScale ( xScale, yScale, 1.0f );
		mDevice->SetVertexTransform ( KGEGfxDevice::VTX_WORLD, world );
		std::vector < Quad > quads = QuadsOf ( *mPatch, word );
		const USMatrix4x4& after = mDevice->GetVertexTransform ( KGEGfxDevice::VTX_WORLD );
		EXPECT_TRUE ( std::equal ( after.m, after.m + 16, world.m )) << "the world transform is restored";
		return quads;
	}

	// The widths of the first row's quads, then the heights of the first
	// column's, in world units.
	static std::vector < float > Spans ( const std::vector < Quad >& quads ) {
		std::vector < float > spans;
		for ( size_t i = 0; i < 3; ++i ) {
			spans.push_back ( quads [ i ].mXMax - quads [ i ].mXMin );
		}
		for ( size_t i = 0; i < quads.size (); i += 3 ) {
			spans.push_back ( quads [ i ].mYMax - quads [ i ].mYMin );
		}
		return spans;
	}
};

//----------------------------------------------------------------//
// Growing keeps the fixed spans at their native size and stretches the
// middle; shrinking scales every span alike.
TEST_F ( KGEStretchPatch2DTest, FixedSpansKeepTheirSizeWhenGrowing ) {

	struct Case { float mXScale; float mYScale; std::vector < float > mSpans; };
	const Case cases [] = {
		{ 2.0f, 2.0f, { 25, 150, 25, 25, 150, 25 }},
		{ 0.5f, 0.5f, { 12.5f, 25, 12.5f, 12.5f, 25, 12.5f }},
		{ 1.0f, 1.0f, { 25, 50, 25, 25, 50, 25 }},
		{ 3.0f, 0.5f, { 25, 250, 25, 12.5f, 25, 12.5f }},
	};
	for ( const Case& test : cases ) {
		std::vector < Quad > quads = DrawScaled ( test.mXScale, test.mYScale );
		ASSERT_EQ ( quads.size (), 9u );
		std::vector < float > spans = Spans ( quads );
		for ( size_t i = 0; i < spans.size (); ++i ) {
			EXPECT_FLOAT_EQ ( spans [ i ], test.mSpans [ i ]) << test.mXScale << " x " << test.mYScale << " span " << i;
		}
		EXPECT_FLOAT_EQ ( quads [ 0 ].mXMin, 0.0f );
		EXPECT_FLOAT_EQ ( quads [ 0 ].mYMin, 0.0f );
		EXPECT_FLOAT_EQ ( quads [ 8 ].mXMax, 100.0f * test.mXScale );
		EXPECT_FLOAT_EQ ( quads [ 8 ].mYMax, 100.0f * test.mYScale );
	}
}

//----------------------------------------------------------------//
// The UV rect is walked from (xMin, yMin) in the layout's order: with the
// default rect the lowest row takes v from 1 to 0.75. An index with a
// rect of its own shows it; indices wrap round the rects.
TEST_F ( KGEStretchPatch2DTest, UVRectsAreWalkedWithTheLayout ) {

	std::vector < Quad > quads = DrawScaled ( 1.0f, 1.0f );
	ASSERT_EQ ( quads.size (), 9u );
	EXPECT_QUAD_UV ( quads [ 0 ], 0.0f, 0.75f, 0.25f, 1.0f );
	EXPECT_QUAD_UV ( quads [ 8 ], 0.75f, 0.0f, 1.0f, 0.25f );

	Script ( "patch:reserveUVRects ( 2 ) patch:setUVRect ( 2, 0.5, 0.5, 1, 1 )" );
	quads = DrawScaled ( 1.0f, 1.0f, 2 );
	ASSERT_EQ ( quads.size (), 9u );
	EXPECT_QUAD_UV ( quads [ 0 ], 0.5f, 0.625f, 0.625f, 0.5f );
	quads = DrawScaled ( 1.0f, 1.0f, 3 );
	EXPECT_QUAD_UV ( quads [ 0 ], 0.0f, 0.75f, 0.25f, 1.0f );
}

//----------------------------------------------------------------//
// Flip bits and deck offsets don't reach the patch.
TEST_F ( KGEStretchPatch2DTest, FlipsAndOffsetsHaveNoEffect ) {

	std::vector < Quad > plain = DrawScaled ( 1.0f, 1.0f );
	mPatch->DrawOffset ( 1 | KGEDeck::TILE_X_FLIP, nullptr, 50.0f, 50.0f, 0.0f, 3.0f, 3.0f, 1.0f, nullptr );
	std::vector < Quad > moved = DrawnQuads ();
	ASSERT_EQ ( moved.size (), plain.size ());
	EXPECT_QUAD_XY ( moved [ 4 ], plain [ 4 ].mXMin, plain [ 4 ].mYMin, plain [ 4 ].mXMax, plain [ 4 ].mYMax );
}

//----------------------------------------------------------------//
// Degenerate patches stay finite: no stretching spans while growing scale
// every span alike, a zero rectangle draws zero quads, and a transform
// that flattens an axis draws nothing.
TEST_F ( KGEStretchPatch2DTest, DegeneratePatchesStayFinite ) {

	Script ( "patch:setColumn ( 2, 0.5, false )" );
	std::vector < Quad > quads = DrawScaled ( 2.0f, 1.0f );
	ASSERT_EQ ( quads.size (), 9u );
	EXPECT_FLOAT_EQ ( quads [ 1 ].mXMax - quads [ 1 ].mXMin, 100.0f );

	Script ( "patch:setRect ( 0, 0, 0, 0 )" );
	for ( const Quad& quad : DrawScaled ( 2.0f, 2.0f )) {
		for ( float value : { quad.mXMin, quad.mYMin, quad.mXMax, quad.mYMax, quad.mU0, quad.mV0 }) {
			EXPECT_TRUE ( std::isfinite ( value ));
		}
	}

	Script ( "patch:setRect ( 0, 0, 100, 100 )" );
	EXPECT_TRUE ( DrawScaled ( 0.0f, 1.0f ).empty ());
	EXPECT_TRUE ( DrawScaled ( 1.0f, 0.0f ).empty ());
	// a flat z axis is no reason not to draw
	EXPECT_EQ ( DrawScaled ( 1.0f, 1.0f ).size (), 9u );
	USMatrix4x4 flat;
	flat.InitScale ( 1.0f, 1.0f, 0.0f );
	mDevice->SetVertexTransform ( KGEGfxDevice::VTX_WORLD, flat );
	EXPECT_EQ ( QuadsOf ( *mPatch, 1 ).size (), 9u );

	Script ( "patch:reserveRows ( 0 )" );
	EXPECT_TRUE ( DrawScaled ( 1.0f, 1.0f ).empty ());
}

//----------------------------------------------------------------//
// The native rectangle is the bounds, not put in order; setters test their
// index and change nothing outside the tables.
TEST_F ( KGEStretchPatch2DTest, BoundsAndIndexChecks ) {

	Script ( "patch:setRect ( 100, 100, 0, 0 )" );
	USBox box = BoundsOf ( *mPatch, 5 );
	EXPECT_FLOAT_EQ ( box.mMin.mX, 100.0f );
	EXPECT_FLOAT_EQ ( box.mMax.mY, 0.0f );

	Script ( R"(
		local calls = {
			function () patch:setColumn ( 4, 1, true ) end,
			function () patch:setRow ( 0, 1, true ) end,
			function () patch:setUVRect ( 1, 0, 0, 1, 1 ) end,
		}
		for i, call in ipairs ( calls ) do
			clearLog ()
			call ()
			assert ( logged ( "Index 4 is out" ) or logged ( "Index 0 is out" ) or logged ( "Nothing reserved" ), i )
		end
	)" );
	Script ( "patch:setRect ( 0, 0, 100, 100 )" );
	std::vector < float > spans = Spans ( DrawScaled ( 2.0f, 2.0f ));
	EXPECT_FLOAT_EQ ( spans [ 1 ], 150.0f );
}

} // namespace
