#include "kgecore/deck/KGETileDeck2D.h"
#include "kgecore/gfx/KGETexture.h"
#include "kgecore/serial/KGEDeserializer.h"
#include "kgecore/serial/KGESerializer.h"
#include "DeckFixture.h"

namespace {

class KGETileDeck2DTest : public DeckFixture {
protected:

	KGETileDeck2D* mDeck = nullptr;

	void SetUp () override {
		DeckFixture::SetUp ();
		RegisterClass < KGETileDeck2D >();
		Script ( "deck = KGETileDeck2D.new ()" );
		mDeck = Global < KGETileDeck2D >( "deck" );
	}
};

//----------------------------------------------------------------//
// The index picks the tile row by row and wraps; the quad's top-left corner
// shows the tile's first texel corner (xMin, yMin).
TEST_F ( KGETileDeck2DTest, IndicesPickTheirTiles ) {

	struct Case {
		const char*     mSize;
		u32             mIndex;
		float           mU0, mV0, mU1, mV1;
	};
	const Case cases [] = {
		{ "8, 4", 1, 0.0f, 0.0f, 0.125f, 0.25f },
		{ "8, 4", 10, 0.125f, 0.25f, 0.25f, 0.5f },
		{ "8, 4", 33, 0.0f, 0.0f, 0.125f, 0.25f },
		{ "4, 2", 4, 0.75f, 0.0f, 1.0f, 0.5f },
		{ "4, 2", 5, 0.0f, 0.5f, 0.25f, 1.0f },
		{ "4, 2", 8, 0.75f, 0.5f, 1.0f, 1.0f },
		{ "4, 2", 9, 0.0f, 0.0f, 0.25f, 0.5f },
		// cells of a quarter, offset by a half: the tiles fill u and v 0.5 .. 1
		{ "2, 2, 0.25, 0.25, 0.5, 0.5", 1, 0.5f, 0.5f, 0.75f, 0.75f },
		{ "2, 2, 0.25, 0.25, 0.5, 0.5", 4, 0.75f, 0.75f, 1.0f, 1.0f },
		// tiles smaller than their cells leave a margin
		{ "2, 1, 0.5, 1, 0, 0, 0.25, 0.5", 2, 0.5f, 0.0f, 0.75f, 0.5f },
	};
	for ( const Case& test : cases ) {
		Script ( std::string ( "deck:setSize ( " ) + test.mSize + " )" );
		std::vector < Quad > quads = QuadsOf ( *mDeck, test.mIndex );
		ASSERT_EQ ( quads.size (), 1u ) << test.mSize << " " << test.mIndex;
		EXPECT_QUAD_XY ( quads [ 0 ], -0.5f, -0.5f, 0.5f, 0.5f );
		EXPECT_QUAD_UV ( quads [ 0 ], test.mU0, test.mV0, test.mU1, test.mV1 );
	}
}

//----------------------------------------------------------------//
// The brush's UV corners are relative to the tile: (-1, -1, 1, 1) shows a
// region twice the tile's size about its centre.
TEST_F ( KGETileDeck2DTest, UVsAreRelativeToTheTile ) {

	Script ( "deck:setSize ( 4, 4 ) deck:setUVRect ( -1, -1, 1, 1 ) deck:setRect ( 0, 0, 2, 1 )" );
	std::vector < Quad > quads = QuadsOf ( *mDeck, 6 );
	ASSERT_EQ ( quads.size (), 1u );
	EXPECT_QUAD_XY ( quads [ 0 ], 0.0f, 0.0f, 2.0f, 1.0f );
	EXPECT_QUAD_UV ( quads [ 0 ], 0.125f, 0.125f, 0.625f, 0.625f );
}

//----------------------------------------------------------------//
// An item is the brush drawn with its UVs scaled by the tile's width and
// negated height and offset to its centre (KGEQuadBrush::DrawScaledUV), at
// the prop's offset, scale and colour.
TEST_F ( KGETileDeck2DTest, AnItemIsTheBrushWithItsUVsPlacedOnTheTile ) {

	Script ( "deck:setSize ( 4, 2, 0.25, 0.5, 0.125, 0, 0.125, 0.25 ) deck:setRect ( -1, 0, 2, 3 ) deck:setUVRect ( -0.5, -1, 1.5, 0.25 )" );
	KGEQuadBrush brush;
	brush.SetVerts ( -1.0f, 0.0f, 2.0f, 3.0f );
	brush.SetUVs ( -0.5f, -1.0f, 1.5f, 0.25f );
	const u32 color = 0x80402010;

	for ( u32 index : { 1u, 6u, 11u }) {
		mDeck->DrawOffset ( index, nullptr, 3.0f, -2.0f, 0.5f, -1.0f, 2.0f, 1.0f, &color );
		mDevice->Flush ();
		const std::vector < u8 > item = mGL->mDrawn;

		USRect tile = mDeck->GetTileRectFor ( index );
		float width = tile.mXMax - tile.mXMin;
		float height = tile.mYMax - tile.mYMin;
		KGEQuadBrush::BindVertexFormat ();
		brush.DrawScaledUV ( 3.0f, -2.0f, 0.5f, -1.0f, 2.0f, tile.mXMin + width * 0.5f, tile.mYMin + height * 0.5f, width, -height, &color );
		mDevice->Flush ();
		ASSERT_EQ ( item.size (), 6u * sizeof ( Vertex )) << index;
		EXPECT_EQ ( mGL->mDrawn, item ) << index;
	}
}

//----------------------------------------------------------------//
// Without a size there are no tiles: nothing is drawn and nothing divides
// by zero. A refused size changes nothing.
TEST_F ( KGETileDeck2DTest, WithoutASizeNothingIsDrawn ) {

	EXPECT_TRUE ( QuadsOf ( *mDeck, 1 ).empty ());
	Script ( "deck:setSize ( 0, 3 )" );
	EXPECT_TRUE ( QuadsOf ( *mDeck, 1 ).empty ());

	Script ( R"(
		deck:setSize ( 2, 2 )
		for _, size in ipairs ({{ -1, 2 }, { 2, 2 ^ 40 }, { 8192, 8192 }}) do
			clearLog ()
			deck:setSize ( size [ 1 ], size [ 2 ])
			assert ( logged ( "refused" ), size [ 1 ] .. " x " .. size [ 2 ])
		end
		local w, h = deck:getSize ()
		assert ( w == 2 and h == 2 )
	)" );
	EXPECT_EQ ( QuadsOf ( *mDeck, 1 ).size (), 1u );
}

//----------------------------------------------------------------//
// The bounds are the quad's, whatever the index or the size.
TEST_F ( KGETileDeck2DTest, BoundsAreTheQuads ) {

	for ( u32 index : { 1u, 7u }) {
		EXPECT_BOX_XY ( BoundsOf ( *mDeck, index ), -0.5f, -0.5f, 0.5f, 0.5f );
	}
	Script ( "deck:setSize ( 3, 3 )" );
	EXPECT_BOX_XY ( mDeck->GetMaxBounds (), -0.5f, -0.5f, 0.5f, 0.5f );
	Script ( "deck:setRect ( 0, 0, 4, 2 )" );
	EXPECT_BOX_XY ( BoundsOf ( *mDeck, 2 ), 0.0f, 0.0f, 4.0f, 2.0f );
	EXPECT_BOX_XY ( mDeck->GetMaxBounds (), -4.0f, -2.0f, 4.0f, 2.0f );
}

//----------------------------------------------------------------//
// The grid space's constants and methods come with the deck.
TEST_F ( KGETileDeck2DTest, TheGridSpaceFaceComesAlong ) {

	Script ( R"(
		assert ( KGETileDeck2D.TILE_X_FLIP == 0x20000000 )
		assert ( KGETileDeck2D.TILE_CODE_MASK == 0xfffffff )
		assert ( KGETileDeck2D.HEX_SHAPE ~= nil )
		deck:setSize ( 4, 2 )
		local cw, ch = deck:getCellSize ()
		assert ( cw == 0.25 and ch == 0.5 )
		local tw, th = deck:getTileSize ()
		assert ( tw == 0.25 and th == 0.5 )
		assert ( deck:getCellAddr ( 2, 2 ) == 6 )
	)" );
}

//----------------------------------------------------------------//
// Saved and read back, the deck keeps its grid and its texture; a deck
// without a texture leaves the field out, and reading a table without one
// keeps the texture the deck has.
TEST_F ( KGETileDeck2DTest, SerializedWithItsTexture ) {

	RegisterClass < KGESerializer >();
	RegisterClass < KGEDeserializer >();
	RegisterClass < KGETexture >();
	Script ( R"(
		assert ( not KGESerializer.serializeToString ( deck ):find ( "mTexture", 1, true ))
		deck:setSize ( 4, 2 )
		deck:setTexture ( KGETexture.new ())
		local text = KGESerializer.serializeToString ( deck )
		assert ( text:find ( "mTexture", 1, true ), text )
		copy = assert ( loadstring ( text )) ()
		local w, h = copy:getSize ()
		assert ( w == 4 and h == 2 )
		KGEDeserializer.new ():initObject ( copy, nil, { mWidth = 2, mTexture = 12345 })
	)" );
	KGETileDeck2D* copy = Global < KGETileDeck2D >( "copy" );
	ASSERT_NE ( copy, nullptr );
	EXPECT_NE ( copy->GetTexture (), nullptr );
	EXPECT_NE ( copy->GetTexture (), mDeck->GetTexture ());
	EXPECT_EQ ( copy->GetWidth (), 2 );
}

} // namespace
