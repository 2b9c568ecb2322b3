#include "PathFinderFixture.h"

namespace {

class KGEPathFinderTest : public PathFinderFixture {
protected:

	KGEPathFinder*          mFinder = nullptr;
	KGEPathTerrainDeck*     mDeck = nullptr;

	// A finder over a deck of codes 1 .. 4 with vectors of one component:
	// code 1 holds 2, code 2 holds 4; one weight pair of delta scale 1 and
	// penalty scale 0.5.
	void SetUp () override {
		PathFinderFixture::SetUp ();
		mFinder = Make < KGEPathFinder >();
		mDeck = Make < KGEPathTerrainDeck >();
		mDeck->Reserve ( 4, 1 );
		const float two = 2.0f;
		const float four = 4.0f;
		mDeck->SetTerrainVector ( 1, &two, 1 );
		mDeck->SetTerrainVector ( 2, &four, 1 );
		mFinder->ReserveTerrainWeights ( 1 );
		mFinder->SetTerrainScale ( 0, 1.0f, 0.5f );
	}
};

//----------------------------------------------------------------//
// Per component: move cost x (mean x penalty scale) plus move cost x
// (change x delta scale). A code the deck does not describe counts as all
// zero; hidden tiles cost nothing extra.
TEST_F ( KGEPathFinderTest, TerrainCostWeighsTheChangeAndTheMean ) {

	struct Case { bool mDeck; float mMove; u32 mFrom; u32 mTo; float mCost; };
	const Case cases [] = {
		{ true, 1.0f, 1, 2, 3.5f },
		{ true, 1.0f, 2, 1, -0.5f },
		{ true, 2.0f, 1, 2, 7.0f },
		{ true, 1.0f, KGEGridSpace::TILE_X_FLIP | 1, 2, 3.5f },
		{ true, 1.0f, 1, 9, -1.5f },
		{ true, 1.0f, KGEGridSpace::TILE_DIM, 2, 5.0f },
		{ true, 1.0f, KGEGridSpace::TILE_HIDE | 1, 2, 0.0f },
		{ true, 1.0f, 1, KGEGridSpace::TILE_HIDE | 2, 0.0f },
		{ false, 1.0f, 1, 2, 0.0f },
	};
	for ( const Case& c : cases ) {
		mFinder->SetTerrainDeck ( c.mDeck ? mDeck : nullptr );
		EXPECT_FLOAT_EQ ( mFinder->ComputeTerrainCost ( c.mMove, c.mFrom, c.mTo ), c.mCost ) << c.mFrom << " to " << c.mTo;
	}
	mFinder->SetTerrainDeck ( nullptr );
}

//----------------------------------------------------------------//
// Without weights no component counts.
TEST_F ( KGEPathFinderTest, TerrainCostNeedsWeights ) {
	mFinder->SetTerrainDeck ( mDeck );
	mFinder->ReserveTerrainWeights ( 0 );
	EXPECT_FLOAT_EQ ( mFinder->ComputeTerrainCost ( 1.0f, 1, 2 ), 0.0f );
	mFinder->SetTerrainDeck ( nullptr );
}

//----------------------------------------------------------------//
// Empty and hidden words never pass; with a deck, a code passes while its
// mask is not 0, and a code the deck does not describe does not.
TEST_F ( KGEPathFinderTest, TilesPassByTheirCodesMask ) {

	mDeck->SetMask ( 2, 0 );
	struct Case { bool mDeck; u32 mTile; bool mPassable; };
	const Case cases [] = {
		{ false, 0, false },
		{ false, KGEGridSpace::TILE_HIDE | 1, false },
		{ false, 1, true },
		{ false, KGEGridSpace::TILE_DIM, true },
		{ true, 1, true },
		{ true, KGEGridSpace::TILE_Y_FLIP | 1, true },
		{ true, 2, false },
		{ true, 5, false },
		{ true, KGEGridSpace::TILE_DIM, false },
		{ true, KGEGridSpace::TILE_HIDE | 1, false },
	};
	for ( const Case& c : cases ) {
		mFinder->SetTerrainDeck ( c.mDeck ? mDeck : nullptr );
		EXPECT_EQ ( mFinder->IsTilePassable ( c.mTile ), c.mPassable ) << std::hex << c.mTile;
	}
	mFinder->SetTerrainDeck ( nullptr );
}

//----------------------------------------------------------------//
TEST_F ( KGEPathFinderTest, SearchScript ) {
	ScriptFile ( "search.lua" );
}

//----------------------------------------------------------------//
TEST_F ( KGEPathFinderTest, NeighborsScript ) {
	ScriptFile ( "neighbors.lua" );
}

//----------------------------------------------------------------//
TEST_F ( KGEPathFinderTest, TerrainScript ) {
	ScriptFile ( "terrain.lua" );
}

//----------------------------------------------------------------//
TEST_F ( KGEPathFinderTest, BadInputScript ) {
	ScriptFile ( "badinput.lua" );
}

} // namespace
