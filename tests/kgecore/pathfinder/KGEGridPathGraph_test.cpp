/*
 * Checks the numbers a grid path graph hands to a search: the cost of a step in each direction,
 * the estimate between two cells, and which ids count as nodes. The first two tests walk tables of
 * cases worked out by hand. Step costs come from a static call that needs only a shape and a cell
 * size, and the estimate takes them as an argument, so both must be made for the same shape and
 * size as the graph's grid.
 */
#include "PathFinderFixture.h"

#include <cmath>
#include <cstdint>

namespace {

class KGEGridPathGraphTest : public PathFinderFixture {};

//----------------------------------------------------------------//
// Cells of 2 x 3: the half-step shapes' rows lie half a cell apart, so
// their vertical step spans two rows.
TEST_F ( KGEGridPathGraphTest, StepCostsFollowTheShape ) {

	struct Case { u32 mShape; bool mKnown; float mHorizontal; float mVertical; float mDiagonal; float mLong; };
	// A diagonal step on a rectangular grid goes 2 across and 3 down, so it costs sqrt ( 4 + 9 ).
	const float rectDiagonal = std::sqrt ( 13.0f );
	// Half a cell across and one row down is 1 and 3, so sqrt ( 10 ); it is written as half of the
	// full span of 2 and 6, sqrt ( 4 + 36 ) / 2.
	const float halfStepDiagonal = std::sqrt ( 40.0f ) * 0.5f;
	const Case cases [] = {
		{ KGEGridSpace::RECT_SHAPE, true, 2.0f, 3.0f, rectDiagonal, 0.0f },
		{ KGEGridSpace::OBLIQUE_SHAPE, true, 2.0f, 3.0f, rectDiagonal, std::sqrt ( 10.6f )},
		{ KGEGridSpace::DIAMOND_SHAPE, true, 2.0f, 6.0f, halfStepDiagonal, 0.0f },
		{ KGEGridSpace::HEX_SHAPE, true, 2.0f, 6.0f, halfStepDiagonal, 0.0f },
		{ 7, false, 0.0f, 0.0f, 0.0f, 0.0f },
	};
	for ( const Case& c : cases ) {
		KGEGridPathGraph::StepCosts costs {};
		ASSERT_EQ ( KGEGridPathGraph::GetStepCosts ( c.mShape, 2.0f, 3.0f, costs ), c.mKnown ) << c.mShape;
		// For an unknown shape only the false result is a promise; the costs are not looked at.
		if ( !c.mKnown ) continue;
		EXPECT_FLOAT_EQ ( costs.mCost [ KGEGridPathGraph::HORIZONTAL_STEP ], c.mHorizontal ) << c.mShape;
		EXPECT_FLOAT_EQ ( costs.mCost [ KGEGridPathGraph::VERTICAL_STEP ], c.mVertical ) << c.mShape;
		EXPECT_FLOAT_EQ ( costs.mCost [ KGEGridPathGraph::DIAGONAL_STEP ], c.mDiagonal ) << c.mShape;
		EXPECT_FLOAT_EQ ( costs.mCost [ KGEGridPathGraph::LONG_STEP ], c.mLong ) << c.mShape;
	}
}

//----------------------------------------------------------------//
// From cell (0, 0) to (3, 4) on cells of 1 x 1; the Euclidean distance
// between centres shifts odd rows of the half-step shapes half a cell.
TEST_F ( KGEGridPathGraphTest, HeuristicsMeasureFromCellToCell ) {

	struct Case { u32 mShape; u32 mHeuristic; CellCoord mFrom; CellCoord mTo; float mEstimate; };
	// Over 3 columns and 4 rows the diagonal estimate takes 3 diagonal steps and 1 straight one,
	// in either direction. The hex Manhattan estimate is 11 because a vertical step there costs 2:
	// 3 x 1 + 4 x 2. An unknown heuristic estimates 0.
	const Case cases [] = {
		{ KGEGridSpace::RECT_SHAPE, KGEGridPathGraph::MANHATTAN_DISTANCE, { 0, 0 }, { 3, 4 }, 7.0f },
		{ KGEGridSpace::RECT_SHAPE, KGEGridPathGraph::DIAGONAL_DISTANCE, { 0, 0 }, { 3, 4 }, 1.0f + 3.0f * std::sqrt ( 2.0f )},
		{ KGEGridSpace::RECT_SHAPE, KGEGridPathGraph::DIAGONAL_DISTANCE, { 4, 3 }, { 0, 0 }, 1.0f + 3.0f * std::sqrt ( 2.0f )},
		{ KGEGridSpace::RECT_SHAPE, KGEGridPathGraph::EUCLIDEAN_DISTANCE, { 0, 0 }, { 3, 4 }, 5.0f },
		{ KGEGridSpace::RECT_SHAPE, KGEGridPathGraph::EUCLIDEAN_DISTANCE, { 0, 0 }, { 0, 1 }, 1.0f },
		{ KGEGridSpace::HEX_SHAPE, KGEGridPathGraph::EUCLIDEAN_DISTANCE, { 0, 0 }, { 0, 1 }, std::sqrt ( 1.25f )},
		{ KGEGridSpace::HEX_SHAPE, KGEGridPathGraph::MANHATTAN_DISTANCE, { 0, 0 }, { 3, 4 }, 11.0f },
		{ KGEGridSpace::RECT_SHAPE, 3, { 0, 0 }, { 3, 4 }, 0.0f },
	};
	for ( const Case& c : cases ) {
		KGEGridPathGraph* graph = Make < KGEGridPathGraph >();
		graph->SetGrid ( MakeGrid ( 8, 8, 1.0f, 1.0f, c.mShape ));
		KGEGridPathGraph::StepCosts costs {};
		KGEGridPathGraph::GetStepCosts ( c.mShape, 1.0f, 1.0f, costs );
		EXPECT_NEAR ( graph->ComputeHeuristic ( c.mHeuristic, costs, c.mFrom, c.mTo ), c.mEstimate, 1e-5f ) << c.mShape << " " << c.mHeuristic;
	}
}

//----------------------------------------------------------------//
// Every id names a cell of a grid with cells: those beyond the cells by
// wrapping onto them, those below 0 cells off the grid.
TEST_F ( KGEGridPathGraphTest, EveryIdIsANodeOfAGridWithCells ) {

	KGEGridPathGraph* graph = Make < KGEGridPathGraph >();
	// A graph that was given no grid has no nodes.
	EXPECT_FALSE ( graph->IsNode ( 0 ));

	graph->SetGrid ( MakeGrid ( 3, 2, 1.0f, 1.0f, KGEGridSpace::RECT_SHAPE ));
	// The 3 x 2 grid has ids 0 to 5, so 6 is the first one past its cells.
	for ( s32 id : { 0, 5, 6, INT32_MAX, -1, INT32_MIN }) {
		EXPECT_TRUE ( graph->IsNode ( id )) << id;
	}

	// A width of 0 leaves no cell for an id to wrap onto, even though the height is 2.
	graph->SetGrid ( MakeGrid ( 0, 2, 1.0f, 1.0f, KGEGridSpace::RECT_SHAPE ));
	EXPECT_FALSE ( graph->IsNode ( 0 ));
}

} // namespace
