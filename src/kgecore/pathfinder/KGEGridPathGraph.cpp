#include "kgecore/pathfinder/KGEGridPathGraph.h"
#include "kgecore/pathfinder/KGEPathFinder.h"

#include <cmath>

namespace {

//================================================================//
// neighbour tables
//================================================================//
// The neighbours of cell (x, y), in the order they are offered. A staggered
// column is counted from the row's left column: the half-step shapes shift
// odd rows half a cell right, so there the columns on either side of a cell
// in the rows above and below are x - 1 and x on even rows, x and x + 1 on
// odd ones. Restricted neighbours come last in each table.
struct Neighbor {
	s32     mDX;
	s32     mDY;
	bool    mStaggered;
	u32     mStep;
	bool    mRestricted;
};

const u32 HOR = KGEGridPathGraph::HORIZONTAL_STEP;
const u32 VER = KGEGridPathGraph::VERTICAL_STEP;
const u32 DIA = KGEGridPathGraph::DIAGONAL_STEP;
const u32 LNG = KGEGridPathGraph::LONG_STEP;

const Neighbor sRectNeighbors [] = {
	{ -1, 0, false, HOR, false }, { 1, 0, false, HOR, false }, { 0, 1, false, VER, false }, { 0, -1, false, VER, false },
	{ -1, -1, false, DIA, true }, { -1, 1, false, DIA, true }, { 1, -1, false, DIA, true }, { 1, 1, false, DIA, true },
};

const Neighbor sObliqueNeighbors [] = {
	{ -1, 0, false, HOR, false }, { 1, 0, false, HOR, false }, { -1, -1, false, DIA, false }, { 1, 1, false, DIA, false },
	{ 0, -1, false, VER, true }, { 0, 1, false, VER, true }, { -2, -1, false, LNG, true }, { 2, 1, false, LNG, true },
};

const Neighbor sDiamondNeighbors [] = {
	{ -1, -1, true, DIA, false }, { 0, -1, true, DIA, false }, { -1, 1, true, DIA, false }, { 0, 1, true, DIA, false },
	{ -1, 0, false, HOR, true }, { 1, 0, false, HOR, true }, { 0, -2, false, VER, true }, { 0, 2, false, VER, true },
};

const Neighbor sHexNeighbors [] = {
	{ 0, -2, false, VER, false }, { 0, 2, false, VER, false },
	{ -1, -1, true, DIA, false }, { 0, -1, true, DIA, false }, { -1, 1, true, DIA, false }, { 0, 1, true, DIA, false },
};

struct NeighborTable {
	const Neighbor*     mNeighbors;
	u32                 mCount;
};

template < u32 COUNT >
NeighborTable TableOf ( const Neighbor ( &neighbors )[ COUNT ]) {
	return { neighbors, COUNT };
}

NeighborTable NeighborsOf ( u32 shape ) {
	switch ( shape ) {
		case KGEGridSpace::RECT_SHAPE:      return TableOf ( sRectNeighbors );
		case KGEGridSpace::OBLIQUE_SHAPE:   return TableOf ( sObliqueNeighbors );
		case KGEGridSpace::DIAMOND_SHAPE:   return TableOf ( sDiamondNeighbors );
		case KGEGridSpace::HEX_SHAPE:       return TableOf ( sHexNeighbors );
		default:                            return { nullptr, 0 };
	}
}

// The tile word of a cell inside the grid by its address, as the grid's
// GetTile reads it, without wrapping the coordinates again.
u32 TileAt ( const KGEGrid& grid, s32 address ) {
	const USLeanArray < u32 >& tiles = grid.GetTiles ();
	return ( u32 )address < tiles.Size () ? tiles [( u32 )address ] : 0;
}

// The tile word of any cell: 0 off the grid.
u32 TileOf ( const KGEGrid& grid, CellCoord cell ) {
	return grid.IsValidCoord ( cell.mX, cell.mY ) ? TileAt ( grid, cell.mX + ( cell.mY * grid.GetWidth ())) : 0;
}

// The centre of a cell as the Euclidean heuristic measures it: the grid's
// offset is left out.
USMetaVec2D < float > CellCenter ( const KGEGrid& grid, CellCoord cell ) {
	float shift = ( grid.IsHalfStepShape () && ( cell.mY & 1 )) ? grid.GetCellWidth () / 2.0f : 0.0f;
	USMetaVec2D < float > center;
	center.mX = (( float )cell.mX + 0.5f ) * grid.GetCellWidth () + shift;
	center.mY = (( float )cell.mY + 0.5f ) * grid.GetCellHeight ();
	return center;
}

} // namespace

//================================================================//
// KGEGridPathGraph::Expansion
//================================================================//
// What one expansion reads of the finder and the grid, once.
struct KGEGridPathGraph::Expansion {
	KGEPathFinder&  mFinder;
	const KGEGrid&  mGrid;
	StepCosts       mCosts;
	u32             mFromTile;
	u32             mHeuristic;
	u32             mFlags;
	float           mCostWeight;
	float           mHeuristicWeight;
	s32             mTargetNodeID;
	CellCoord       mTargetCell;
};

//================================================================//
// KGEGridPathGraph
//================================================================//

//----------------------------------------------------------------//
float KGEGridPathGraph::ComputeHeuristic ( u32 heuristic, const StepCosts& costs, CellCoord a, CellCoord b ) const {

	const KGEGrid* grid = this->mGrid.Get ();
	if ( !grid ) return 0.0f;

	float dx = std::fabs (( float )b.mX - ( float )a.mX );
	float dy = std::fabs (( float )b.mY - ( float )a.mY );
	const float* cost = costs.mCost;

	switch ( heuristic ) {
		case MANHATTAN_DISTANCE:
			return ( dx * cost [ HORIZONTAL_STEP ]) + ( dy * cost [ VERTICAL_STEP ]);
		case DIAGONAL_DISTANCE:
			if ( dy > dx ) return (( dy - dx ) * cost [ VERTICAL_STEP ]) + ( dx * cost [ DIAGONAL_STEP ]);
			return (( dx - dy ) * cost [ HORIZONTAL_STEP ]) + ( dy * cost [ DIAGONAL_STEP ]);
		case EUCLIDEAN_DISTANCE: {
			USMetaVec2D < float > from = CellCenter ( *grid, a );
			USMetaVec2D < float > to = CellCenter ( *grid, b );
			float ex = to.mX - from.mX;
			float ey = to.mY - from.mY;
			return std::sqrt (( ex * ex ) + ( ey * ey ));
		}
		default:
			return 0.0f;
	}
}

//----------------------------------------------------------------//
// The half-step shapes' rows lie half a cell apart, so a vertical step
// crosses two of them.
bool KGEGridPathGraph::GetStepCosts ( u32 shape, float cellWidth, float cellHeight, StepCosts& costs ) {

	float w = cellWidth;
	float h = cellHeight;
	float* cost = costs.mCost;

	switch ( shape ) {
		case KGEGridSpace::RECT_SHAPE:
		case KGEGridSpace::OBLIQUE_SHAPE:
			cost [ HORIZONTAL_STEP ] = w;
			cost [ VERTICAL_STEP ] = h;
			cost [ DIAGONAL_STEP ] = std::sqrt (( w * w ) + ( h * h ));
			cost [ LONG_STEP ] = shape == KGEGridSpace::OBLIQUE_SHAPE ? ( float )std::sqrt (( double )0.4f * ( w * w ) + ( h * h )) : 0.0f;
			return true;
		case KGEGridSpace::DIAMOND_SHAPE:
		case KGEGridSpace::HEX_SHAPE:
			cost [ HORIZONTAL_STEP ] = w;
			cost [ VERTICAL_STEP ] = 2.0f * h;
			cost [ DIAGONAL_STEP ] = std::sqrt (( w * w ) + ( 2.0f * h ) * ( 2.0f * h )) * 0.5f;
			cost [ LONG_STEP ] = 0.0f;
			return true;
		default:
			return false;
	}
}

//----------------------------------------------------------------//
// Every id names the cell ( n mod width, ( n div width ) mod height ) in
// signed arithmetic: one beyond the cells wraps onto them, one below 0
// names a cell off the grid's edge, which a search may start from (it
// steps onto the grid from there) but never reaches. A grid without cells
// has no nodes.
bool KGEGridPathGraph::IsNode ( s32 ) const {

	const KGEGrid* grid = this->mGrid.Get ();
	return grid && grid->HasCells ();
}

//----------------------------------------------------------------//
KGEGridPathGraph::KGEGridPathGraph () {
	RTTI_BEGIN
		RTTI_EXTEND ( KGEPathGraph )
	RTTI_END
}

//----------------------------------------------------------------//
KGEGridPathGraph::~KGEGridPathGraph () {
	this->mGrid.Set ( *this, nullptr );
}

//----------------------------------------------------------------//
// The target under STOP_AT_NEIGHBOR is offered even when it may not be
// entered. A node's score is the step from the node being expanded plus
// the estimate to the target, not the cost of the whole path.
void KGEGridPathGraph::PushNeighbor ( const Expansion& expansion, CellCoord cell, float moveCost, bool restricted ) {

	const KGEGrid& grid = expansion.mGrid;
	if ( !grid.IsValidCoord ( cell.mX, cell.mY )) return;

	KGEPathFinder& finder = expansion.mFinder;
	s32 nodeID = cell.mX + ( cell.mY * grid.GetWidth ());
	u32 toTile = TileAt ( grid, nodeID );

	bool isStop = ( expansion.mFlags & STOP_AT_NEIGHBOR ) && ( nodeID == expansion.mTargetNodeID );
	if ( !isStop && ( restricted || !finder.IsTilePassable ( toTile ))) return;
	if ( finder.IsNodeKnown ( nodeID )) return;

	float stepPart = ( finder.ComputeTerrainCost ( moveCost, expansion.mFromTile, toTile ) + moveCost ) * expansion.mCostWeight;
	float heuristicPart = this->ComputeHeuristic ( expansion.mHeuristic, expansion.mCosts, cell, expansion.mTargetCell ) * expansion.mHeuristicWeight;
	finder.OpenNode ( nodeID, heuristicPart + stepPart );
}

//----------------------------------------------------------------//
// Under NO_DIAGONALS the restricted neighbours are not entered; with
// NO_DIAGONAL_STOP_AT_NEIGHBOR as well they are not looked at at all.
void KGEGridPathGraph::PushNeighbors ( KGEPathFinder& finder, s32 nodeID ) {

	const KGEGrid* grid = this->mGrid.Get ();
	if ( !this->IsNode ( nodeID )) return;

	NeighborTable table = NeighborsOf ( grid->GetShape ());
	Expansion expansion {
		finder,
		*grid,
		{},
		0,
		finder.GetHeuristic (),
		finder.GetFlags (),
		finder.GetCostWeight (),
		finder.GetHeuristicWeight (),
		finder.GetTargetNodeID (),
		grid->GetCellCoord ( finder.GetTargetNodeID ()),
	};
	if ( !GetStepCosts ( grid->GetShape (), grid->GetCellWidth (), grid->GetCellHeight (), expansion.mCosts )) return;

	CellCoord cell = grid->GetCellCoord ( nodeID );
	expansion.mFromTile = TileOf ( *grid, cell );

	bool noDiagonals = ( expansion.mFlags & NO_DIAGONALS ) != 0;
	bool skipRestricted = noDiagonals && ( expansion.mFlags & NO_DIAGONAL_STOP_AT_NEIGHBOR );
	s32 stagger = cell.mY & 1;

	for ( u32 i = 0; i < table.mCount; ++i ) {
		const Neighbor& neighbor = table.mNeighbors [ i ];
		if ( neighbor.mRestricted && skipRestricted ) break;
		CellCoord next = { cell.mX + neighbor.mDX + ( neighbor.mStaggered ? stagger : 0 ), cell.mY + neighbor.mDY };
		this->PushNeighbor ( expansion, next, expansion.mCosts.mCost [ neighbor.mStep ], neighbor.mRestricted && noDiagonals );
	}
}

//================================================================//
// KGEGridPathGraph: Lua functions
//================================================================//

//----------------------------------------------------------------//
void KGEGridPathGraph::RegisterClassTable ( KGELuaState& state ) {

	KGE_LUA_CONSTANT ( state, MANHATTAN_DISTANCE );
	KGE_LUA_CONSTANT ( state, DIAGONAL_DISTANCE );
	KGE_LUA_CONSTANT ( state, EUCLIDEAN_DISTANCE );

	KGE_LUA_CONSTANT ( state, NO_DIAGONALS );
	KGE_LUA_CONSTANT ( state, STOP_AT_NEIGHBOR );
	KGE_LUA_CONSTANT ( state, NO_DIAGONAL_STOP_AT_NEIGHBOR );
}

//----------------------------------------------------------------//
void KGEGridPathGraph::RegisterInterfaceTable ( KGELuaState& state ) {

	static const luaL_Reg methods [] = {
		{ "setGrid",            _setGrid },
		{ nullptr, nullptr },
	};
	KGELuaClass::SetFunctions ( state, methods );
}

//----------------------------------------------------------------//
// lua: graph:setGrid ( [ grid ])
// Anything but a grid leaves the graph without one.
int KGEGridPathGraph::_setGrid ( lua_State* L ) {
	KGE_LUA_SETUP ( KGEGridPathGraph, "U" )
	self->SetGrid ( state.GetObjectArg < KGEGrid >( 2, true ));
	return 0;
}
