#include "kgecore/deck/KGEBoundsDeck.h"
#include "kgecore/deck/KGEDeckGfxState.h"
#include "kgecore/deck/KGEDeckRemapper.h"
#include "kgecore/deck/KGEGfxQuadDeck2D.h"
#include "kgecore/deck/KGEGridDeck2D.h"
#include "kgecore/deck/KGEScriptDeck.h"
#include "kgecore/deck/KGESurfaceDeck2D.h"
#include "kgecore/gfx/KGEDraw.h"
#include "kgecore/gfx/KGEShaderMgr.h"
#include "kgecore/gfx/KGETexture.h"
#include "kgecore/space/KGEGrid.h"
#include "DeckFixture.h"

namespace {

class KGESmallDecksTest : public DeckFixture {
protected:

	void SetUp () override {
		DeckFixture::SetUp ();
		RegisterClass < KGEBoundsDeck >();
		RegisterClass < KGEDeckRemapper >();
		RegisterClass < KGEGfxQuadDeck2D >();
		RegisterClass < KGEGrid >();
		RegisterClass < KGEGridDeck2D >();
		RegisterClass < KGEScriptDeck >();
		RegisterClass < KGESurfaceDeck2D >();
		RegisterClass < KGETexture >();
	}

	// The bounds of each index from 1, as min x values.
	static std::vector < float > MinXs ( KGEDeck& deck, u32 count ) {
		std::vector < float > values;
		for ( u32 index = 1; index <= count; ++index ) {
			values.push_back ( BoundsOf ( deck, index ).mMin.mX );
		}
		return values;
	}
};

//================================================================//
// bounds deck
//================================================================//

//----------------------------------------------------------------//
// Indices map to boxes through the index map, both wrapping; the maximum
// bounds are the union of every box.
TEST_F ( KGESmallDecksTest, BoundsDeckMapsIndicesToBoxes ) {

	Script ( R"(
		bounds = KGEBoundsDeck.new ()
		bounds:reserveBounds ( 2 )
		bounds:setBounds ( 1, 1, 0, 0, 2, 1, 0 )
		bounds:setBounds ( 2, 6, 5, 0, 3, 4, 0 )
		bounds:reserveIndices ( 3 )
	)" );
	KGEBoundsDeck* bounds = Global < KGEBoundsDeck >( "bounds" );

	EXPECT_EQ ( MinXs ( *bounds, 4 ), std::vector < float > ({ 1, 3, 1, 1 }));
	// setBounds puts the box in order
	EXPECT_BOX_XY ( BoundsOf ( *bounds, 2 ), 3.0f, 4.0f, 6.0f, 5.0f );

	Script ( "bounds:setIndex ( 1, 2 ) bounds:setIndex ( 9, 1 ) bounds:setBounds ( 3, 0, 0, 0, 0, 0, 0 )" );
	EXPECT_EQ ( MinXs ( *bounds, 3 ), std::vector < float > ({ 3, 3, 1 }));
	EXPECT_BOX_XY ( MaxBoundsOf ( *bounds ), 1.0f, 0.0f, 6.0f, 5.0f );
}

//----------------------------------------------------------------//
// Empty tables divide nothing: no boxes give the zero box, no index map
// makes the index the box number. New boxes are the odd default.
TEST_F ( KGESmallDecksTest, BoundsDeckWithEmptyTables ) {

	Script ( "bounds = KGEBoundsDeck.new ()" );
	KGEBoundsDeck* bounds = Global < KGEBoundsDeck >( "bounds" );

	EXPECT_BOX_XY ( BoundsOf ( *bounds, 1 ), 0.0f, 0.0f, 0.0f, 0.0f );
	EXPECT_BOX_XY ( MaxBoundsOf ( *bounds ), 0.0f, 0.0f, 0.0f, 0.0f );
	Script ( "bounds:reserveIndices ( 2 )" );
	EXPECT_BOX_XY ( BoundsOf ( *bounds, 2 ), 0.0f, 0.0f, 0.0f, 0.0f );

	Script ( "bounds:reserveIndices ( 0 ) bounds:reserveBounds ( 2 ) bounds:setBounds ( 2, 7, 7, 7, 8, 8, 8 )" );
	EXPECT_EQ ( MinXs ( *bounds, 3 ), std::vector < float > ({ -0.5f, 7, -0.5f }));
	USBox box = BoundsOf ( *bounds, 1 );
	EXPECT_FLOAT_EQ ( box.mMin.mY, 0.5f );
	EXPECT_FLOAT_EQ ( box.mMax.mY, -0.5f );
	EXPECT_FLOAT_EQ ( box.mMax.mX, -0.5f );
	EXPECT_FLOAT_EQ ( box.mMin.mZ, 0.5f );
}

//----------------------------------------------------------------//
// A deck's bounds come from its bounds deck, flipped with the word; any
// other object is refused and clears it.
TEST_F ( KGESmallDecksTest, BoundsDeckAnswersForAnotherDeck ) {

	Script ( R"(
		bounds = KGEBoundsDeck.new ()
		bounds:reserveBounds ( 1 )
		bounds:setBounds ( 1, 0, 0, 0, 2, 1, 0 )
		deck = KGEGfxQuadDeck2D.new ()
		deck:reserve ( 1 )
		deck:setBoundsDeck ( bounds )
	)" );
	KGEGfxQuadDeck2D* deck = Global < KGEGfxQuadDeck2D >( "deck" );
	EXPECT_BOX_XY ( deck->GetBounds ( 1, nullptr ), 0.0f, 0.0f, 2.0f, 1.0f );
	EXPECT_BOX_XY ( deck->GetBounds ( 1 | KGEDeck::TILE_X_FLIP, nullptr ), -2.0f, 0.0f, 0.0f, 1.0f );

	Script ( "deck:setBoundsDeck ( KGEGfxQuadDeck2D.new ())" );
	EXPECT_BOX_XY ( deck->GetBounds ( 1, nullptr ), -0.5f, -0.5f, 0.5f, 0.5f );
	Script ( "deck:setBoundsDeck ( bounds ) deck:setBoundsDeck ()" );
	EXPECT_BOX_XY ( deck->GetBounds ( 1, nullptr ), -0.5f, -0.5f, 0.5f, 0.5f );
}

//================================================================//
// grid deck
//================================================================//

class KGEGridDeck2DTest : public KGESmallDecksTest {
protected:

	KGEGridDeck2D* mDeck = nullptr;

	// A 4 x 3 grid of 32-unit cells whose tiles all draw the unit quad of
	// the held deck; the brush is a 3 x 2 block from cell (2, 2).
	void SetUp () override {
		KGESmallDecksTest::SetUp ();
		Script ( R"(
			grid = KGEGrid.new ()
			grid:setSize ( 4, 3, 32, 32 )
			grid:fill ( 1 )
			tiles = KGEGfxQuadDeck2D.new ()
			tiles:reserve ( 1 )
			deck = KGEGridDeck2D.new ()
			deck:reserveBrushes ( 3 )
			deck:setBrush ( 1, 2, 2, 3, 2 )
			deck:setGrid ( grid )
			deck:setDeck ( tiles )
		)" );
		mDeck = Global < KGEGridDeck2D >( "deck" );
	}

	// The centres of the drawn quads, in drawing order.
	std::vector < std::pair < float, float >> Centres ( const std::vector < Quad >& quads ) {
		std::vector < std::pair < float, float >> centres;
		for ( const Quad& quad : quads ) {
			centres.push_back ({ ( quad.mXMin + quad.mXMax ) / 2.0f, ( quad.mYMin + quad.mYMax ) / 2.0f });
		}
		return centres;
	}
};

typedef std::vector < std::pair < float, float >> Points;

//----------------------------------------------------------------//
// The block's first cell lands with its lower-left corner at the origin
// plus the brush offset, row by row; tiles are the grid's tile size.
TEST_F ( KGEGridDeck2DTest, BlocksOfTilesLandAtTheBrushOffset ) {

	std::vector < Quad > quads = QuadsOf ( *mDeck, 1 );
	ASSERT_EQ ( quads.size (), 6u );
	EXPECT_EQ ( Centres ( quads ), Points ({{ 16, 16 }, { 48, 16 }, { 80, 16 }, { 16, 48 }, { 48, 48 }, { 80, 48 }}));
	EXPECT_QUAD_XY ( quads [ 0 ], 0.0f, 0.0f, 32.0f, 32.0f );

	Script ( "deck:setBrush ( 2, 1, 1, 1, 1, 100, 200 )" );
	mDeck->DrawOffset ( 2, nullptr, 5.0f, 0.0f, 0.0f, 2.0f, 1.0f, 1.0f, nullptr );
	quads = DrawnQuads ();
	ASSERT_EQ ( quads.size (), 1u );
	EXPECT_QUAD_XY ( quads [ 0 ], 105.0f, 200.0f, 169.0f, 232.0f );

	EXPECT_BOX_XY ( BoundsOf ( *mDeck, 1 ), 0.0f, 0.0f, 96.0f, 64.0f );
	EXPECT_BOX_XY ( BoundsOf ( *mDeck, 2 ), 100.0f, 200.0f, 132.0f, 232.0f );
	EXPECT_BOX_XY ( MaxBoundsOf ( *mDeck ), 0.0f, 0.0f, 132.0f, 232.0f );
}

//----------------------------------------------------------------//
// The held deck and remapper see every cell's word: zero and hidden cells
// draw nothing, remapped ones draw their new item, cells past the grid wrap.
TEST_F ( KGEGridDeck2DTest, CellsDrawThroughTheHeldDeck ) {

	Script ( R"(
		tiles:reserve ( 2 )
		tiles:setRect ( 2, 0, 0, 0.5, 0.5 )
		grid:setTile ( 2, 2, 0 )
		grid:setTile ( 3, 2, 1 + KGEGrid.TILE_HIDE )
		remapper = KGEDeckRemapper.new ()
		remapper:reserve ( 1 )
		remapper:setRemap ( 1, 2 )
		deck:setBrush ( 1, 4, 3, 2, 1 )
	)" );
	std::vector < Quad > quads = QuadsOf ( *mDeck, 1 );
	ASSERT_EQ ( quads.size (), 2u ) << "cell (4, 3) and cell (5, 3), wrapped to (1, 3)";
	EXPECT_EQ ( Centres ( quads ), Points ({{ 16, 16 }, { 48, 16 }}));

	Script ( "deck:setBrush ( 1, 2, 2, 3, 1 ) deck:setRemapper ( remapper )" );
	quads = QuadsOf ( *mDeck, 1 );
	ASSERT_EQ ( quads.size (), 1u );
	EXPECT_QUAD_XY ( quads [ 0 ], 80.0f, 16.0f, 96.0f, 32.0f );
}

//----------------------------------------------------------------//
// Without a grid, a deck or brushes nothing is drawn and the bounds are
// zero; an empty block draws nothing; a block too large is refused.
TEST_F ( KGEGridDeck2DTest, MissingPartsDrawNothing ) {

	Script ( "deck:setBrush ( 3, 1, 1, 0, 2 )" );
	EXPECT_TRUE ( QuadsOf ( *mDeck, 3 ).empty ());

	Script ( "deck:setDeck ()" );
	EXPECT_TRUE ( QuadsOf ( *mDeck, 1 ).empty ());
	Script ( "deck:setDeck ( tiles ) deck:setGrid ()" );
	EXPECT_TRUE ( QuadsOf ( *mDeck, 1 ).empty ());
	EXPECT_BOX_XY ( BoundsOf ( *mDeck, 1 ), 0.0f, 0.0f, 0.0f, 0.0f );
	Script ( "deck:setGrid ( grid ) deck:reserveBrushes ( 0 )" );
	EXPECT_TRUE ( QuadsOf ( *mDeck, 1 ).empty ());
	EXPECT_BOX_XY ( MaxBoundsOf ( *mDeck ), 0.0f, 0.0f, 0.0f, 0.0f );

	Script ( R"(
		deck:reserveBrushes ( 1 )
		deck:setBrush ( 1, 1, 1, 100000, 2 )
		assert ( logged ( "refused" ))
		clearLog ()
		deck:setBrush ( 1, 1, 1, -3, 2 )
		assert ( logged ( "refused" ))
	)" );
}

//----------------------------------------------------------------//
// Grid decks holding each other draw and answer for their state without
// recurring for ever.
TEST_F ( KGEGridDeck2DTest, GridDecksHoldingEachOtherEnd ) {

	Script ( R"(
		other = KGEGridDeck2D.new ()
		other:reserveBrushes ( 1 )
		other:setBrush ( 1, 1, 1, 1, 1 )
		other:setGrid ( grid )
		other:setDeck ( deck )
		deck:setDeck ( other )
	)" );
	EXPECT_TRUE ( QuadsOf ( *mDeck, 1 ).empty ());
	KGEDeckGfxState state;
	mDeck->GetGfxState ( state );
	EXPECT_EQ ( state.GetTexture (), nullptr );
	Script ( "deck:setDeck () other:setDeck ()" );
}

//----------------------------------------------------------------//
// The held deck's state comes first; the grid deck's own shader and
// texture replace it.
TEST_F ( KGEGridDeck2DTest, GfxStateComesFromTheHeldDeckFirst ) {

	Script ( "tiles:setTexture ( KGETexture.new ())" );
	KGEGfxQuadDeck2D* tiles = Global < KGEGfxQuadDeck2D >( "tiles" );
	KGEDeckGfxState state;
	mDeck->GetGfxState ( state );
	EXPECT_EQ ( state.GetTexture (), tiles->GetTexture ());

	Script ( "deck:setTexture ( KGETexture.new ())" );
	state.Clear ();
	mDeck->GetGfxState ( state );
	EXPECT_EQ ( state.GetTexture (), mDeck->GetTexture ());
	EXPECT_NE ( state.GetTexture (), tiles->GetTexture ());
}

//================================================================//
// script deck
//================================================================//

class KGEScriptDeckTest : public KGESmallDecksTest {
protected:

	KGEScriptDeck* mDeck = nullptr;

	void SetUp () override {
		KGESmallDecksTest::SetUp ();
		KGEGlobals::GetOrCreate < KGEShaderMgr >();
		KGEGlobals::GetOrCreate < KGEDraw >();
		RegisterClass < KGEDraw >();
		Script ( "deck = KGEScriptDeck.new ()" );
		mDeck = Global < KGEScriptDeck >( "deck" );
	}
};

//----------------------------------------------------------------//
// The draw function gets the index, offsets and scales, and draws through
// KGEDraw; a failing one is reported with a traceback and the next item
// still draws.
TEST_F ( KGEScriptDeckTest, DrawFunctionsDrawThroughKGEDraw ) {

	KGEDraw::DrawPass pass;     // the deck draws as the render manager has it draw
	Script ( R"(
		calls = {}
		deck:setDrawCallback ( function ( index, xOff, yOff, xScale, yScale )
			table.insert ( calls, { index, xOff, yOff, xScale, yScale })
			if index == 2 then error ( "no item 2" ) end
			KGEDraw.fillRect ( xOff, yOff, xOff + xScale, yOff + yScale )
		end )
	)" );
	mDeck->DrawOffset ( 3, nullptr, 10.0f, 20.0f, 5.0f, 2.0f, 4.0f, 9.0f, nullptr );
	std::vector < USMetaVec2D < float >> points = DrawnPoints ( 20 );
	ASSERT_FALSE ( points.empty ());
	float xMax = points [ 0 ].mX;
	for ( const USMetaVec2D < float >& point : points ) {
		xMax = std::max ( xMax, point.mX );
	}
	EXPECT_FLOAT_EQ ( xMax, 12.0f );
	Script ( R"(
		local call = calls [ 1 ]
		assert ( #call == 5 and call [ 1 ] == 3 and call [ 2 ] == 10 and call [ 3 ] == 20 and call [ 4 ] == 2 and call [ 5 ] == 4 )
	)" );

	mDeck->Draw ( 2, nullptr );
	mDeck->Draw ( 1 | KGEDeck::TILE_X_FLIP, nullptr );
	// the error reached the host's traceback report
	ASSERT_EQ ( LuaReports::Errors ().size (), 1u );
	EXPECT_NE ( LuaReports::Errors ()[ 0 ].mMessage.find ( "no item 2" ), std::string::npos );
	EXPECT_FALSE ( DrawnPoints ( 20 ).empty ()) << "the item after the failing one draws";
	Script ( "assert ( #calls == 3 and calls [ 3 ][ 4 ] == -1 )" );
}

//----------------------------------------------------------------//
// A draw function that dies of a memory error, which LuaJIT raises without
// calling the handler: one report names the callback, and the next item
// still draws. Compiler on and off.
TEST_F ( KGEScriptDeckTest, ADrawFunctionOutOfMemoryIsReportedOnce ) {

	KGEDraw::DrawPass pass;
	for ( const char* compiler : { "jit.off ()", "jit.on ()" }) {
		SCOPED_TRACE ( compiler );
		Script ( std::string ( compiler ) + R"(
			deck:setDrawCallback ( function ( index, xOff, yOff, xScale, yScale )
				if index == 2 then local s = string.rep ( "xxx", 2 ^ 30 ) end
				KGEDraw.fillRect ( xOff, yOff, xOff + xScale, yOff + yScale )
			end )
		)" );
		LuaReports::Errors ().clear ();
		DrawnPoints ( 20 );
		mDeck->Draw ( 2, nullptr );
		mDeck->Draw ( 1, nullptr );
		ASSERT_EQ ( LuaReports::Errors ().size (), 1u );
		EXPECT_EQ ( LuaReports::Errors ()[ 0 ].mMessage, "KGEScriptDeck's draw callback: not enough memory" );
		EXPECT_FALSE ( DrawnPoints ( 20 ).empty ()) << "the item after the failing one draws";
	}
}

//----------------------------------------------------------------//
// Without functions the rect is every index's bounds and nothing draws;
// rect functions have their results put in order, missing ones read 0, a
// failing one gives the zero box.
TEST_F ( KGEScriptDeckTest, RectFunctionsGiveTheBounds ) {

	Script ( "deck:setRect ( 0, 0, 10, 10 )" );
	EXPECT_TRUE ( QuadsOf ( *mDeck, 1 ).empty ());
	EXPECT_BOX_XY ( BoundsOf ( *mDeck, 4 ), 0.0f, 0.0f, 10.0f, 10.0f );
	EXPECT_BOX_XY ( mDeck->GetMaxBounds (), -10.0f, -10.0f, 10.0f, 10.0f );

	Script ( R"(
		deck:setRectCallback ( function ( index )
			if index == 1 then return 10, 10, 0, 0 end
			if index == 2 then return 5 end
			error ( "no rect" )
		end )
		deck:setTotalRectCallback ( function () return 1, 2, 3, 4 end )
	)" );
	EXPECT_BOX_XY ( BoundsOf ( *mDeck, 1 ), 0.0f, 0.0f, 10.0f, 10.0f );
	EXPECT_BOX_XY ( BoundsOf ( *mDeck, 2 ), 0.0f, 0.0f, 5.0f, 0.0f );
	EXPECT_BOX_XY ( BoundsOf ( *mDeck, 3 ), 0.0f, 0.0f, 0.0f, 0.0f );
	EXPECT_NE ( ReportedErrors ().find ( "no rect" ), std::string::npos );
	EXPECT_BOX_XY ( MaxBoundsOf ( *mDeck ), 1.0f, 2.0f, 3.0f, 4.0f );
}

//================================================================//
// surface deck
//================================================================//

//----------------------------------------------------------------//
// A list's bounds restart at edge 1 and grow with the others; an index
// past the lists gives the zero box; the maximum bounds grow from the
// origin.
TEST_F ( KGESmallDecksTest, SurfaceDeckListsTheirEdgesBounds ) {

	Script ( R"(
		surfaces = KGESurfaceDeck2D.new ()
		surfaces:reserveSurfaceLists ( 2 )
		surfaces:reserveSurfaces ( 1, 2 )
		surfaces:setSurface ( 1, 1, 2, 3, 4, 5 )
		surfaces:setSurface ( 1, 2, 8, 1, 6, 6 )
		surfaces:setSurface ( 1, 3, 100, 100, 100, 100 )
		surfaces:reserveSurfaces ( 3, 1 )
	)" );
	KGESurfaceDeck2D* surfaces = Global < KGESurfaceDeck2D >( "surfaces" );

	EXPECT_BOX_XY ( BoundsOf ( *surfaces, 1 ), 2.0f, 1.0f, 8.0f, 6.0f );
	EXPECT_BOX_XY ( BoundsOf ( *surfaces, 2 ), 0.0f, 0.0f, 0.0f, 0.0f );
	EXPECT_BOX_XY ( BoundsOf ( *surfaces, 3 ), 0.0f, 0.0f, 0.0f, 0.0f );
	EXPECT_BOX_XY ( MaxBoundsOf ( *surfaces ), 0.0f, 0.0f, 8.0f, 6.0f );
	EXPECT_EQ ( surfaces->GetContentMask (), 6u );

	Script ( "surfaces:setSurface ( 1, 1, 3, 3, 4, 4 )" );
	EXPECT_BOX_XY ( BoundsOf ( *surfaces, 1 ), 3.0f, 3.0f, 4.0f, 4.0f );
	const USEdge2D& edge = surfaces->GetLists ()[ 0 ].mEdges [ 1 ];
	EXPECT_FLOAT_EQ ( edge.mV0.mX, 8.0f );
	EXPECT_FLOAT_EQ ( edge.mV1.mY, 6.0f );
	EXPECT_TRUE ( QuadsOf ( *surfaces, 1 ).empty ());
}

} // namespace
