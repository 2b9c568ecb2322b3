#include "kgecore/deck/KGEDeckQuads.h"
#include "kgecore/deck/KGEGfxQuad2D.h"
#include "kgecore/deck/KGEGfxQuadDeck2D.h"
#include "kgecore/deck/KGEGfxQuadListDeck2D.h"
#include "kgecore/deck/KGETileDeck2D.h"
#include "kgecore/space/KGETransform.h"
#include "DeckFixture.h"

#include <string>

namespace {

const u32 X_FLIP = KGEDeck::TILE_X_FLIP;

// A script making the global name a quad list of one quad, one UV quad and
// one pair, list 1 of lists running over the pair; nothing set.
std::string OnePairList ( const std::string& name, u32 lists ) {
	return name + " = KGEGfxQuadListDeck2D.new ()\n"
		+ name + ":reserveQuads ( 1 )\n"
		+ name + ":reserveUVQuads ( 1 )\n"
		+ name + ":reservePairs ( 1 )\n"
		+ name + ":reserveLists ( " + std::to_string ( lists ) + " )\n"
		+ name + ":setList ( 1, 1, 1 )\n";
}

class KGEQuadDecksTest : public DeckFixture {
protected:

	void SetUp () override {
		DeckFixture::SetUp ();
		RegisterClass < KGEGfxQuad2D >();
		RegisterClass < KGEGfxQuadDeck2D >();
		RegisterClass < KGEGfxQuadListDeck2D >();
		RegisterClass < KGETileDeck2D >();
		RegisterClass < KGETransform >();
	}
};

//----------------------------------------------------------------//
// Reserved brushes are unit squares with v = 0 along the top; indices wrap
// round the table, and a flipped word mirrors the quad.
TEST_F ( KGEQuadDecksTest, QuadDeckIndicesWrapRoundItsBrushes ) {

	Script ( R"(
		deck = KGEGfxQuadDeck2D.new ()
		deck:reserve ( 3 )
		deck:setRect ( 2, 0, 0, 2, 1 )
		deck:setUVRect ( 2, 0.5, 0.5, 1, 0 )
	)" );
	KGEGfxQuadDeck2D* deck = Global < KGEGfxQuadDeck2D >( "deck" );

	for ( u32 word : { 1u, 4u, 7u }) {
		std::vector < Quad > quads = QuadsOf ( *deck, word );
		ASSERT_EQ ( quads.size (), 1u ) << word;
		EXPECT_QUAD_XY ( quads [ 0 ], -0.5f, -0.5f, 0.5f, 0.5f );
		EXPECT_QUAD_UV ( quads [ 0 ], 0.0f, 0.0f, 1.0f, 1.0f );
	}
	std::vector < Quad > second = QuadsOf ( *deck, 5 );
	ASSERT_EQ ( second.size (), 1u );
	EXPECT_QUAD_XY ( second [ 0 ], 0.0f, 0.0f, 2.0f, 1.0f );
	EXPECT_QUAD_UV ( second [ 0 ], 0.5f, 0.0f, 1.0f, 0.5f );

	std::vector < Quad > mirrored = QuadsOf ( *deck, 2 | X_FLIP );
	ASSERT_EQ ( mirrored.size (), 1u );
	EXPECT_QUAD_XY ( mirrored [ 0 ], -2.0f, 0.0f, 0.0f, 1.0f );

	deck->DrawOffset ( 2, nullptr, 10.0f, 20.0f, 0.0f, 2.0f, 3.0f, 1.0f, nullptr );
	std::vector < Quad > placed = DrawnQuads ();
	ASSERT_EQ ( placed.size (), 1u );
	EXPECT_QUAD_XY ( placed [ 0 ], 10.0f, 20.0f, 14.0f, 23.0f );
}

//----------------------------------------------------------------//
// The corner-colour form writes one colour per corner; the second-UV forms
// draw with the two-UV vertex format.
TEST_F ( KGEQuadDecksTest, QuadDeckDrawsEveryForm ) {

	Script ( "deck = KGEGfxQuadDeck2D.new () deck:reserve ( 1 )" );
	KGEGfxQuadDeck2D* deck = Global < KGEGfxQuadDeck2D >( "deck" );

	deck->DrawOffsetWithCornerColors ( 1, nullptr, 0.0f, 0.0f, 0.0f, 1.0f, 1.0f, 1.0f, 0x11, 0x22, 0x33, 0x44 );
	std::vector < Vertex > vertices = Drawn ();
	ASSERT_EQ ( vertices.size (), 6u );
	std::vector < u32 > colors;
	for ( const Vertex& vertex : vertices ) {
		colors.push_back ( vertex.mColor );
	}
	for ( u32 color : { 0x11u, 0x22u, 0x33u, 0x44u }) {
		EXPECT_NE ( std::find ( colors.begin (), colors.end (), color ), colors.end ()) << color;
	}

	USRect rect = { 0.0f, 1.0f, 0.0f, 1.0f };
	USMetaVec2D < float > uv [ 4 ] = {{ 0, 0 }, { 1, 0 }, { 1, 1 }, { 0, 1 }};
	deck->DrawWithSecondaryUV ( 1, nullptr, &rect );
	mDevice->Flush ();
	EXPECT_EQ ( mGL->mDrawn.size (), 6u * 36u );
	mGL->mDrawn.clear ();
	deck->DrawOffsetWithUVQuad ( 1, nullptr, 0.0f, 0.0f, 0.0f, 1.0f, 1.0f, 1.0f, 0xffffffff, &uv [ 0 ], &uv [ 1 ], &uv [ 2 ], &uv [ 3 ]);
	mDevice->Flush ();
	EXPECT_EQ ( mGL->mDrawn.size (), 6u * 36u );

	// a missing second UV set draws nothing
	mGL->mDrawn.clear ();
	deck->DrawWithSecondaryUV ( 1, nullptr, nullptr );
	EXPECT_TRUE ( Drawn ().empty ());
}

//----------------------------------------------------------------//
// Bounds of one brush; maximum bounds grown from the origin; an empty
// table draws nothing and has the zero box.
TEST_F ( KGEQuadDecksTest, QuadDeckBounds ) {

	Script ( R"(
		deck = KGEGfxQuadDeck2D.new ()
		empty = KGEGfxQuadDeck2D.new ()
		deck:reserve ( 1 )
		deck:setRect ( 1, 2, 2, 4, 4 )
	)" );
	KGEGfxQuadDeck2D* deck = Global < KGEGfxQuadDeck2D >( "deck" );
	KGEGfxQuadDeck2D* empty = Global < KGEGfxQuadDeck2D >( "empty" );

	EXPECT_BOX_XY ( BoundsOf ( *deck, 1 ), 2.0f, 2.0f, 4.0f, 4.0f );
	EXPECT_BOX_XY ( MaxBoundsOf ( *deck ), 0.0f, 0.0f, 4.0f, 4.0f );
	EXPECT_BOX_XY ( deck->GetMaxBounds (), -4.0f, -4.0f, 4.0f, 4.0f );

	Script ( "deck:setQuad ( 1, 0, 8, 1, 8, 1, 0, 0, 0 )" );
	EXPECT_BOX_XY ( deck->GetMaxBounds (), -1.0f, -8.0f, 1.0f, 8.0f );

	EXPECT_TRUE ( QuadsOf ( *empty, 1 ).empty ());
	EXPECT_BOX_XY ( BoundsOf ( *empty, 1 ), 0.0f, 0.0f, 0.0f, 0.0f );
	EXPECT_BOX_XY ( MaxBoundsOf ( *empty ), 0.0f, 0.0f, 0.0f, 0.0f );
}

//----------------------------------------------------------------//
// Getters and setters by index: tested setters log the index message and
// change nothing; getRect answers nothing silently.
TEST_F ( KGEQuadDecksTest, QuadDeckMethodsTestTheirIndex ) {

	Script ( R"(
		deck = KGEGfxQuadDeck2D.new ()
		deck:setRect ( 1, 0, 0, 1, 1 )
		assert ( logged ( "Nothing reserved" ))
		deck:reserve ( 2 )
		deck:setUVQuad ( 2, 1, 2, 3, 4, 5, 6, 7, 8 )
		local uv = { deck:getUVQuad ( 2 )}
		assert ( #uv == 8 and uv [ 1 ] == 1 and uv [ 8 ] == 8 )
		local x0, y0, x1, y1 = deck:getRect ( 1 )
		assert ( x0 == -0.5 and y0 == -0.5 and x1 == 0.5 and y1 == 0.5 )

		for _, index in ipairs ({ 0, 3 }) do
			clearLog ()
			assert ( select ( "#", deck:getRect ( index )) == 0 )
			assert ( not logged ( "range" ), "getRect logs nothing" )
			assert ( select ( "#", deck:getUVQuad ( index )) == 0 )
			assert ( logged ( "Index " .. index .. " is out" ), "getUVQuad logs the index" )
			clearLog ()
			deck:setRect ( index, 5, 5, 6, 6 )
			assert ( logged ( "Index " .. index .. " is out" ))
		end
		local x0, y0, x1, y1 = deck:getRect ( 2 )
		assert ( x0 == -0.5 and x1 == 0.5, "unchanged" )

		-- a refused count leaves the table as it was
		deck:reserve ( -1 )
		assert ( logged ( "out of range" ))
		assert ( deck:getRect ( 2 ) == -0.5 )
	)" );
}

//----------------------------------------------------------------//
// transform turns every brush once; transformUV only the UVs; anything but
// a transform changes nothing.
TEST_F ( KGEQuadDecksTest, QuadDeckTransformsItsBrushes ) {

	Script ( R"(
		deck = KGEGfxQuadDeck2D.new ()
		deck:reserve ( 2 )
		local xform = KGETransform.new ()
		xform:setLoc ( 10, 20 )
		deck:transform ( xform )
		local x0, y0, x1, y1 = deck:getRect ( 2 )
		assert ( x0 == 9.5 and y0 == 19.5 and x1 == 10.5 and y1 == 20.5, x0 .. " " .. y0 )
		deck:transformUV ( xform )
		local u0, v0 = deck:getUVQuad ( 1 )
		assert ( u0 == 10 and v0 == 20, u0 .. " " .. v0 )
		x0 = deck:getRect ( 1 )
		assert ( x0 == 9.5 )
		deck:transform ( deck )
		x0 = deck:getRect ( 1 )
		assert ( x0 == 9.5 )
	)" );
}

//----------------------------------------------------------------//
// A list draws its run of pairs, wrapping at the end of the pair table.
TEST_F ( KGEQuadDecksTest, QuadListRunsWrapRoundThePairs ) {

	Script ( R"(
		deck = KGEGfxQuadListDeck2D.new ()
		deck:reserveUVQuads ( 1 )
		deck:setUVRect ( 1, 0, 0, 1, 1 )
		deck:reserveQuads ( 4 )
		deck:reservePairs ( 4 )
		for i = 1, 4 do
			deck:setRect ( i, i, 0, i + 1, 1 )
			deck:setPair ( i, 1, i )
		end
		deck:reserveLists ( 2 )
		deck:setList ( 1, 3, 2 )
		deck:setList ( 2, 4, 2 )
	)" );
	KGEGfxQuadListDeck2D* deck = Global < KGEGfxQuadListDeck2D >( "deck" );

	struct Case { u32 mWord; std::vector < float > mXMins; };
	const Case cases [] = {
		{ 1, { 3.0f, 4.0f }},
		{ 2, { 4.0f, 1.0f }},
		{ 3, { 3.0f, 4.0f }},      // wraps to list 1
		{ 4 | X_FLIP, { -5.0f, -2.0f }},
	};
	for ( const Case& test : cases ) {
		std::vector < Quad > quads = QuadsOf ( *deck, test.mWord );
		ASSERT_EQ ( quads.size (), test.mXMins.size ()) << test.mWord;
		for ( size_t i = 0; i < quads.size (); ++i ) {
			EXPECT_FLOAT_EQ ( quads [ i ].mXMin, test.mXMins [ i ]) << test.mWord;
			EXPECT_FLOAT_EQ ( quads [ i ].mYMax, 1.0f );
		}
	}

	EXPECT_BOX_XY ( BoundsOf ( *deck, 1 ), 3.0f, 0.0f, 5.0f, 1.0f );
	EXPECT_BOX_XY ( MaxBoundsOf ( *deck ), 0.0f, 0.0f, 5.0f, 1.0f );

	EXPECT_TRUE ( deck->Inside ( 1, nullptr, { 3.5f, 0.5f }));
	EXPECT_FALSE ( deck->Inside ( 1, nullptr, { 1.5f, 0.5f }));
	EXPECT_FALSE ( deck->Inside ( 1 | X_FLIP, nullptr, { -3.5f, 0.5f }));
}

//----------------------------------------------------------------//
// setPair tests its three numbers in turn; setList does nothing without
// pairs; a run too long to be real is refused.
TEST_F ( KGEQuadDecksTest, QuadListSettersRefuseBadNumbers ) {

	Script ( R"(
		deck = KGEGfxQuadListDeck2D.new ()
		deck:reserveQuads ( 2 )
		deck:reserveUVQuads ( 2 )
		deck:setRect ( 1, 0, 0, 1, 1 )
		deck:setRect ( 2, 5, 5, 6, 6 )
		deck:reserveLists ( 1 )
		deck:setList ( 1, 1, 1 )
	)" );
	KGEGfxQuadListDeck2D* deck = Global < KGEGfxQuadListDeck2D >( "deck" );
	EXPECT_TRUE ( QuadsOf ( *deck, 1 ).empty ()) << "a list without pairs draws nothing";

	Script ( R"(
		deck:reservePairs ( 1 )
		deck:setList ( 1, 1, 1 )
		clearLog ()
		deck:setPair ( 1, 1, 0 )
		assert ( logged ( "Index 0 is out" ), "the quad number is tested" )
		clearLog ()
		deck:setPair ( 1, 3, 2 )
		assert ( logged ( "Index 3 is out" ), "the UV quad number is tested" )
		clearLog ()
		deck:setPair ( 2, 1, 2 )
		assert ( logged ( "Index 2 is out" ), "the pair index is tested" )
		clearLog ()
		deck:setList ( 1, 1, -1 )
		assert ( logged ( "out of range" ))
	)" );
	std::vector < Quad > quads = QuadsOf ( *deck, 1 );
	ASSERT_EQ ( quads.size (), 1u );
	EXPECT_QUAD_XY ( quads [ 0 ], 0.0f, 0.0f, 1.0f, 1.0f );
}

//----------------------------------------------------------------//
// After a table is reserved again with fewer entries, pairs and lists that
// name the lost entries are passed over in drawing, bounds and Inside.
TEST_F ( KGEQuadDecksTest, QuadListPassesOverEntriesItNoLongerHas ) {

	Script ( R"(
		deck = KGEGfxQuadListDeck2D.new ()
		deck:reserveQuads ( 3 )
		deck:reserveUVQuads ( 3 )
		deck:reservePairs ( 3 )
		for i = 1, 3 do
			deck:setRect ( i, i, 0, i + 1, 1 )
			deck:setPair ( i, i, i )
		end
		deck:reserveLists ( 1 )
		deck:setList ( 1, 1, 3 )
		deck:reserveQuads ( 1 )
		deck:setRect ( 1, 1, 0, 2, 1 )
		deck:reserveUVQuads ( 2 )
	)" );
	KGEGfxQuadListDeck2D* deck = Global < KGEGfxQuadListDeck2D >( "deck" );

	std::vector < Quad > quads = QuadsOf ( *deck, 1 );
	ASSERT_EQ ( quads.size (), 1u );
	EXPECT_QUAD_XY ( quads [ 0 ], 1.0f, 0.0f, 2.0f, 1.0f );

	EXPECT_BOX_XY ( BoundsOf ( *deck, 1 ), 1.0f, 0.0f, 2.0f, 1.0f );
	EXPECT_FALSE ( deck->Inside ( 1, nullptr, { 3.5f, 0.5f }));

	// a list reserved again over pairs reserved away: nothing at all
	Script ( "deck:reservePairs ( 0 )" );
	EXPECT_TRUE ( QuadsOf ( *deck, 1 ).empty ());
	EXPECT_BOX_XY ( BoundsOf ( *deck, 1 ), 0.0f, 0.0f, 0.0f, 0.0f );
	EXPECT_FALSE ( deck->Inside ( 1, nullptr, { 1.5f, 0.5f }));
}

//----------------------------------------------------------------//
// Reserved entries that are never set are zero: they draw collapsed
// quads and give zero bounds, never leftovers.
TEST_F ( KGEQuadDecksTest, QuadListReservedEntriesAreZero ) {

	Script ( OnePairList ( "deck", 2 ));
	KGEGfxQuadListDeck2D* deck = Global < KGEGfxQuadListDeck2D >( "deck" );

	std::vector < Quad > quads = QuadsOf ( *deck, 1 );
	ASSERT_EQ ( quads.size (), 1u );
	EXPECT_QUAD_XY ( quads [ 0 ], 0.0f, 0.0f, 0.0f, 0.0f );
	EXPECT_TRUE ( QuadsOf ( *deck, 2 ).empty ()) << "an unset list is an empty run";

	EXPECT_BOX_XY ( MaxBoundsOf ( *deck ), 0.0f, 0.0f, 0.0f, 0.0f );
}

//----------------------------------------------------------------//
// A list of more pairs than a record holds is described a page at a time,
// each page resuming at the pair after the last it took, past a pair whose
// quad is gone; drawn, the item is every page in order.
TEST_F ( KGEQuadDecksTest, QuadListsLongerThanARecordComeInPages ) {

	const u32 CAPACITY = KGEDeckQuads::CAPACITY;
	const u32 PAIRS = 2 * CAPACITY + 3;
	const u32 GONE = CAPACITY;  // the pair that would begin the second page
	Script ( "PAIRS, GONE = " + std::to_string ( PAIRS ) + ", " + std::to_string ( GONE ) + R"(
		deck = KGEGfxQuadListDeck2D.new ()
		deck:reserveUVQuads ( 1 )
		deck:reserveQuads ( PAIRS + 1 )
		deck:reservePairs ( PAIRS )
		for i = 1, PAIRS do
			deck:setRect ( i, i, 0, i + 1, 1 )
			deck:setPair ( i, 1, i )
		end
		deck:setPair ( GONE + 1, 1, PAIRS + 1 )
		deck:reserveQuads ( PAIRS )
		for i = 1, PAIRS do
			deck:setRect ( i, i, 0, i + 1, 1 )
		end
		deck:reserveLists ( 1 )
		deck:setList ( 1, 1, PAIRS )
	)" );
	KGEGfxQuadListDeck2D* deck = Global < KGEGfxQuadListDeck2D >( "deck" );

	std::vector < float > wanted;
	for ( u32 pair = 0; pair < PAIRS; ++pair ) {
		if ( pair != GONE ) {
			wanted.push_back (( float )( pair + 1 ));
		}
	}

	const KGEGfxBatch::Quad look;
	std::vector < u32 > sizes;
	std::vector < float > described;
	u32 first = 0;
	do {
		KGEDeckQuads quads ( look );
		ASSERT_TRUE ( deck->DescribeQuads ( 1, first, quads ));
		sizes.push_back ( quads.Size ());
		for ( u32 i = 0; i < quads.Size (); ++i ) {
			described.push_back ( quads [ i ].mCorners [ 0 ].mX );
		}
		first = quads.GetResume ();
	} while ( first && ( sizes.size () < 4 ));
	EXPECT_EQ ( sizes, ( std::vector < u32 > { CAPACITY, CAPACITY, 2 }));
	EXPECT_EQ ( described, wanted );

	std::vector < float > drawn;
	for ( const Quad& quad : QuadsOf ( *deck, 1 )) {
		drawn.push_back ( quad.mXMin );
	}
	EXPECT_EQ ( drawn, wanted );
}

//----------------------------------------------------------------//
// Of the item forms, the single-quad, tile and quad-list decks draw the
// plain one alone: the corner-colour and second-UV forms draw nothing.
TEST_F ( KGEQuadDecksTest, OnlyTheQuadDeckDrawsCornerColorsAndSecondUVs ) {

	Script ( OnePairList ( "list", 1 ) + R"(
		quad = KGEGfxQuad2D.new ()
		tiles = KGETileDeck2D.new ()
		tiles:setSize ( 2, 2 )
		brushes = KGEGfxQuadDeck2D.new ()
		brushes:reserve ( 1 )
	)" );
	const USRect rect = { 0.0f, 1.0f, 0.0f, 1.0f };
	const USMetaVec2D < float > uv [ 4 ] = {{ 0, 0 }, { 1, 0 }, { 1, 1 }, { 0, 1 }};

	for ( const char* name : { "quad", "tiles", "list", "brushes" }) {
		KGEDeck* deck = Global < KGEDeck >( name );
		ASSERT_TRUE ( deck ) << name;
		const bool everyForm = std::string ( name ) == "brushes";
		EXPECT_EQ ( QuadsOf ( *deck, 1 ).size (), 1u ) << name;

		deck->DrawOffsetWithCornerColors ( 1, nullptr, 0.0f, 0.0f, 0.0f, 1.0f, 1.0f, 1.0f, 1, 2, 3, 4 );
		EXPECT_EQ ( Drawn ().size (), everyForm ? 6u : 0u ) << name;
		deck->DrawWithSecondaryUV ( 1, nullptr, &rect );
		deck->DrawOffsetWithUVQuad ( 1, nullptr, 0.0f, 0.0f, 0.0f, 1.0f, 1.0f, 1.0f, 0xffffffff, &uv [ 0 ], &uv [ 1 ], &uv [ 2 ], &uv [ 3 ]);
		mDevice->Flush ();
		EXPECT_EQ ( mGL->mDrawn.size (), everyForm ? 2u * 6u * 36u : 0u ) << name;
		mGL->mDrawn.clear ();
	}
}

} // namespace
