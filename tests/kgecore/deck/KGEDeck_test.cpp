/*
 * These tests check how a deck turns an index word, an item's index combined with flag bits, into
 * draws and bounds, with and without a remapper. RecordingDeck stands in for a real deck: the
 * KGEDeck wrappers decode the word and call its overrides, which write down the draw or give a
 * simple box. The later tests build KGEGfxQuad2D decks in scripts, then fetch them by global name
 * to read their corners, bounds and graphics state natively. Objects made with new here are
 * retained before use and released at the end.
 */
#include "kgecore/deck/KGEDeckGfxState.h"
#include "kgecore/deck/KGEDeckRemapper.h"
#include "kgecore/deck/KGEGfxQuad2D.h"
#include "kgecore/space/KGETransform.h"
#include "support/NodeScriptFixture.h"
#include "BoxExpect.h"

#include <string>
#include <vector>

namespace {

typedef USMetaVec2D < float > Vec2;

const u32 X_FLIP = KGEDeck::TILE_X_FLIP;
const u32 Y_FLIP = KGEDeck::TILE_Y_FLIP;
const u32 HIDE = KGEDeck::TILE_HIDE;
const u32 DIM = KGEDeck::TILE_DIM;

//================================================================//
// RecordingDeck
//================================================================//
// Item i spans x 0..2i and y 0..i; draws are written down as
// "index xScale yScale".
class RecordingDeck :
	public KGEDeck {
public:

	std::vector < std::string > mDraws;

	// The order is left, top, right, bottom, so item 1 gives x 0..2 and y 0..1. Only the unflipped
	// box is given; GetBounds mirrors it for a flipped word.
	void ComputeBounds ( USBox& bounds, u32 index ) override {
		bounds.Init ( 0.0f, ( float )index, 2.0f * index, 0.0f, 0.0f, 0.0f );
	}

	// This is the box of item 2, the largest item the bounds test asks for, again without flips.
	void ComputeMaxBounds ( USBox& bounds ) override {
		bounds.Init ( 0.0f, 2.0f, 4.0f, 0.0f, 0.0f, 0.0f );
	}

	// The casts keep decimals out of the text and lose nothing here, since DrawOf passes scales of
	// 1 and a flip only changes the sign.
	void DrawIndex ( u32 index, float, float, float, float xScale, float yScale, float, const u32* ) override {
		mDraws.push_back ( std::to_string ( index ) + " " + std::to_string (( int )xScale ) + " " + std::to_string (( int )yScale ));
	}

	const char* TypeName () const override { return "RecordingDeck"; }

	RecordingDeck () {
		RTTI_BEGIN
			RTTI_EXTEND ( KGEDeck )
		RTTI_END
	}
};

// One draw through the wrapper, as recorded ("" when nothing drew).
std::string DrawOf ( u32 word, KGEDeckRemapper* remapper ) {
	// A new deck for each call means that mDraws holds this word's draw alone. The text is copied
	// out before Release, after which the deck is not touched.
	RecordingDeck* deck = new RecordingDeck ();
	deck->Retain ();
	deck->DrawOffset ( word, remapper, 0.0f, 0.0f, 0.0f, 1.0f, 1.0f, 1.0f, nullptr );
	std::string draw = deck->mDraws.empty () ? "" : deck->mDraws [ 0 ];
	deck->Release ();
	return draw;
}

class KGEDeckTest : public NodeScriptFixture {
protected:

	// Scripts can only create objects of registered classes. RecordingDeck is missing from the
	// list because only native code makes it.
	void SetUp () override {
		NodeScriptFixture::SetUp ();
		RegisterClass < KGETransform >();
		RegisterClass < KGEDeckRemapper >();
		RegisterClass < KGEGfxQuad2D >();
		RegisterClass < KGEMaterial >();
		RegisterClass < KGEShader >();
		RegisterClass < KGETexture >();
	}
};

//----------------------------------------------------------------//
// Flips turn into negative scales, hidden and zero words draw nothing, the
// dim bit is dropped with the flags.
TEST_F ( KGEDeckTest, WordsBecomeDraws ) {

	struct Case { u32 mWord; const char* mDraw; };
	// Zero is tested on the whole word, not on the index: 0 draws nothing, while X_FLIP alone
	// draws index 0 mirrored. The last case fills all 28 index bits and still gets unflipped
	// scales.
	const Case cases [] = {
		{ 3, "3 1 1" },
		{ 3 | X_FLIP, "3 -1 1" },
		{ 3 | Y_FLIP, "3 1 -1" },
		{ 3 | X_FLIP | Y_FLIP, "3 -1 -1" },
		{ 3 | DIM, "3 1 1" },
		{ 3 | HIDE, "" },
		{ 0, "" },
		{ X_FLIP, "0 -1 1" },
		{ KGEDeck::TILE_CODE_MASK, "268435455 1 1" },
	};
	for ( const Case& test : cases ) {
		EXPECT_EQ ( DrawOf ( test.mWord, nullptr ), test.mDraw ) << std::hex << test.mWord;
	}
}

//----------------------------------------------------------------//
// Identity after reserve; entries toggle by the word's flips, keep their
// own flags and take its hide bit; slots below the base or past the table
// pass unchanged.
TEST_F ( KGEDeckTest, RemapperMapsWords ) {

	// Native slots count from 0 while words count from 1, so word 2 reads slot 1 and becomes 4,
	// and word 3 reads slot 2, which holds 1 | X_FLIP.
	KGEDeckRemapper* remapper = new KGEDeckRemapper ();
	remapper->Retain ();
	remapper->Reserve ( 4 );
	remapper->SetRemap ( 1, 4 );
	remapper->SetRemap ( 2, 1 | X_FLIP );

	struct Case { u32 mBase; u32 mWord; u32 mResult; const char* mDraw; };
	// Flips combine by exclusive or: 3 | X_FLIP meets the X_FLIP in slot 2 and comes out as plain
	// 1. The base is a lower limit and does not shift the slots: with base 2, word 2 (slot 1)
	// passes unchanged, but word 3 still reads slot 2.
	const Case cases [] = {
		{ 0, 1, 1, "1 1 1" },
		{ 0, 4, 4, "4 1 1" },
		{ 0, 2, 4, "4 1 1" },
		{ 0, 2 | X_FLIP, 4 | X_FLIP, "4 -1 1" },
		{ 0, 2 | HIDE, 4 | HIDE, "" },
		{ 0, 2 | DIM, 4, "4 1 1" },
		{ 0, 3 | X_FLIP, 1, "1 1 1" },
		{ 0, 3 | Y_FLIP, 1 | X_FLIP | Y_FLIP, "1 -1 -1" },
		{ 0, 5, 5, "5 1 1" },
		{ 0, 0, 0, "" },
		{ 2, 2, 2, "2 1 1" },
		{ 2, 3, 1 | X_FLIP, "1 -1 1" },
	};
	for ( const Case& test : cases ) {
		remapper->SetBase ( test.mBase );
		EXPECT_EQ ( remapper->Remap ( test.mWord ), test.mResult ) << std::hex << test.mWord;
		// The same word goes through the deck as well, so the draw must agree with what Remap
		// returned.
		EXPECT_EQ ( DrawOf ( test.mWord, remapper ), test.mDraw ) << std::hex << test.mWord;
	}
	// Slot 4 is past the four reserved, so setting it does not grow the table and word 5 still
	// maps to itself. The base left by the last case is 2, which would let that slot through.
	remapper->SetRemap ( 4, 9 );
	EXPECT_EQ ( remapper->Remap ( 5 ), 5u );
	remapper->Release ();
}

//----------------------------------------------------------------//
// Flipped words mirror the item's box; the maximum bounds hold every item
// in every flip.
TEST_F ( KGEDeckTest, BoundsFollowFlips ) {

	RecordingDeck* deck = new RecordingDeck ();
	deck->Retain ();
	// Mirroring negates and swaps the extents: x 0..2 becomes -2..0. The hide bit stops a draw but
	// does not empty the box.
	EXPECT_BOX_XY ( deck->GetBounds ( 1, nullptr ), 0.0f, 0.0f, 2.0f, 1.0f );
	EXPECT_BOX_XY ( deck->GetBounds ( 1 | X_FLIP, nullptr ), -2.0f, 0.0f, 0.0f, 1.0f );
	EXPECT_BOX_XY ( deck->GetBounds ( 2 | X_FLIP | Y_FLIP | HIDE, nullptr ), -4.0f, -2.0f, 0.0f, 0.0f );
	// The deck's own maximum of 4 by 2 is joined with its mirror images, which gives -4..4 and
	// -2..2.
	EXPECT_BOX_XY ( deck->GetMaxBounds (), -4.0f, -2.0f, 4.0f, 2.0f );

	// Points on the edge count as inside, and a flipped word is tested against its mirrored box.
	EXPECT_TRUE ( deck->Inside ( 1, nullptr, Vec2 ({ 2.0f, 1.0f })));
	EXPECT_FALSE ( deck->Inside ( 1, nullptr, Vec2 ({ 2.1f, 1.0f })));
	EXPECT_TRUE ( deck->Inside ( 1 | X_FLIP, nullptr, Vec2 ({ -2.0f, 0.5f })));
	deck->Release ();
}

//----------------------------------------------------------------//
// A new quad is the unit square with v = 0 along its upper edge; the
// setters keep the corner order (x0, y1), (x1, y1), (x1, y0), (x0, y0).
TEST_F ( KGEDeckTest, QuadCornersAndUVs ) {

	// The transform maps ( x, y ) to ( 10 - y, x ), so the rectangle's first corner ( 0, 1 ) lands
	// on ( 9, 0 ). It is applied at the call: moving t afterwards changes nothing, nor does
	// passing a string. setUVRect puts its larger v on the upper edge, the reverse of a new quad.
	Script (
		"plain = KGEGfxQuad2D.new ()\n"
		"uv = KGEGfxQuad2D.new ()\n"
		"uv:setUVRect ( 0, 0, 0.5, 0.5 )\n"
		"turned = KGEGfxQuad2D.new ()\n"
		"local t = KGETransform.new ()\n"
		"t:setRot ( 0, 0, 90 )\n"
		"t:setLoc ( 10, 0, 0 )\n"
		"turned:setRect ( 0, 0, 2, 1 )\n"
		"turned:transform ( t )\n"
		"turned:transformUV ( t )\n"
		"t:setLoc ( 0, 0, 0 )\n"
		"turned:transform ( 'not a transform' )\n"
		"quad = KGEGfxQuad2D.new ()\n"
		"quad:setQuad ( 1, 2, 3, 4, 5, 6, 7, 8 )\n"
		"quad:setUVQuad ( 8, 7, 6, 5, 4, 3, 2, 1 )\n"
		"assert ( KGEGfxQuad2D.FILTER_POINT == 9728 and KGEGfxQuad2D.FILTER_BILERP == 9729 )\n"
	);

	struct Case { const char* mName; Vec2 mVerts [ 4 ]; Vec2 mUVs [ 4 ]; };
	const Case cases [] = {
		{ "plain", {{ -0.5f, 0.5f }, { 0.5f, 0.5f }, { 0.5f, -0.5f }, { -0.5f, -0.5f }}, {{ 0, 0 }, { 1, 0 }, { 1, 1 }, { 0, 1 }}},
		{ "uv", {{ -0.5f, 0.5f }, { 0.5f, 0.5f }, { 0.5f, -0.5f }, { -0.5f, -0.5f }}, {{ 0, 0.5f }, { 0.5f, 0.5f }, { 0.5f, 0 }, { 0, 0 }}},
		{ "turned", {{ 9, 0 }, { 9, 2 }, { 10, 2 }, { 10, 0 }}, {{ 10, 0 }, { 10, 1 }, { 9, 1 }, { 9, 0 }}},
		{ "quad", {{ 1, 2 }, { 3, 4 }, { 5, 6 }, { 7, 8 }}, {{ 8, 7 }, { 6, 5 }, { 4, 3 }, { 2, 1 }}},
	};
	for ( const Case& test : cases ) {
		KGEGfxQuad2D* deck = Global < KGEGfxQuad2D >( test.mName );
		ASSERT_TRUE ( deck ) << test.mName;
		const KGEQuadBrush& brush = deck->GetBrush ();
		for ( u32 i = 0; i < 4; ++i ) {
			// The comparison allows a small difference because a rotation by 90 degrees is not
			// exact in floats.
			EXPECT_NEAR ( brush.mVtx.mV [ i ].mX, test.mVerts [ i ].mX, 1e-5f ) << test.mName << i;
			EXPECT_NEAR ( brush.mVtx.mV [ i ].mY, test.mVerts [ i ].mY, 1e-5f ) << test.mName << i;
			EXPECT_NEAR ( brush.mUV.mV [ i ].mX, test.mUVs [ i ].mX, 1e-5f ) << test.mName << i;
			EXPECT_NEAR ( brush.mUV.mV [ i ].mY, test.mUVs [ i ].mY, 1e-5f ) << test.mName << i;
		}
	}

	// bounds follow the corners; the maximum bounds mirror them
	KGEGfxQuad2D* turned = Global < KGEGfxQuad2D >( "turned" );
	EXPECT_BOX_XY ( turned->GetBounds ( 1, nullptr ), 9.0f, 0.0f, 10.0f, 2.0f );
	EXPECT_BOX_XY ( turned->GetMaxBounds (), -10.0f, -2.0f, 10.0f, 2.0f );
	// The maximum was already asked for above, so this checks that new corners replace the earlier
	// answer.
	Script ( "turned:setRect ( 0, 0, 2, 1 )" );
	EXPECT_BOX_XY ( turned->GetMaxBounds (), -2.0f, -1.0f, 2.0f, 1.0f );
}

//----------------------------------------------------------------//
// A material is offered instead of the shader; the texture goes with
// either.
TEST_F ( KGEDeckTest, GfxStateOffersMaterialOrShader ) {

	Script (
		"deck = KGEGfxQuad2D.new ()\n"
		"material = KGEMaterial.new ()\n"
		"shader = KGEShader.new ()\n"
		"texture = KGETexture.new ()\n"
		"deck:setShader ( shader )\n"
		"assert ( deck:setTexture ( texture ) == texture )\n"
	);
	KGEGfxQuad2D* deck = Global < KGEGfxQuad2D >( "deck" );
	ASSERT_TRUE ( deck );

	KGEDeckGfxState state;
	deck->GetGfxState ( state );
	EXPECT_EQ ( state.GetMaterial (), nullptr );
	EXPECT_EQ ( state.GetShader (), Global < KGEShader >( "shader" ));
	EXPECT_EQ ( state.GetTexture (), Global < KGETexture >( "texture" ));

	// The shader stays set on the deck, so the null shader below shows that the material takes its
	// place in the state.
	Script ( "deck:setMaterial ( material )" );
	// The state is cleared before it is used again, so that nothing from the previous call can
	// pass for this one's answer.
	state.Clear ();
	deck->GetGfxState ( state );
	EXPECT_EQ ( state.GetMaterial (), Global < KGEMaterial >( "material" ));
	EXPECT_EQ ( state.GetShader (), nullptr );
	EXPECT_EQ ( state.GetTexture (), Global < KGETexture >( "texture" ));

	// Calling setTexture without an argument removes the texture and returns nil.
	Script ( "assert ( deck:setTexture () == nil )" );
	state.Clear ();
	deck->GetGfxState ( state );
	EXPECT_EQ ( state.GetTexture (), nullptr );
}

} // namespace
