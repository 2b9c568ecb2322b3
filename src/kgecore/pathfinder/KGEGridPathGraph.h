#ifndef KGE_GRID_PATH_GRAPH_H
#define KGE_GRID_PATH_GRAPH_H

#include "kgecore/pathfinder/KGEPathGraph.h"
#include "kgecore/space/KGEGrid.h"

//================================================================//
// KGEGridPathGraph
//================================================================//
// A path graph over a grid: every cell is a node whose id is its cell
// address (from 1 in scripts, as the grid's), and every other id names a
// cell as well (IsNode), off the grid's edge for ids below 0. A cell may be
// entered when the finder passes its tile word, and the grid's shape
// decides which cells neighbour each other and what each step costs. It
// never steps across the grid's edges, whether or not the grid repeats.
class KGEGridPathGraph :
	public KGEPathGraph {
public:

	// heuristics: values of the finder's setHeuristic
	static constexpr u32 MANHATTAN_DISTANCE             = 0;
	static constexpr u32 DIAGONAL_DISTANCE              = 1;
	static constexpr u32 EUCLIDEAN_DISTANCE             = 2;

	// bits of the finder's setFlags
	static constexpr u32 NO_DIAGONALS                   = 1;    // restricted neighbours are not entered
	static constexpr u32 STOP_AT_NEIGHBOR               = 2;    // the search ends next to the target
	static constexpr u32 NO_DIAGONAL_STOP_AT_NEIGHBOR   = 4;    // with NO_DIAGONALS: restricted ones are not even looked at

	enum {
		HORIZONTAL_STEP,
		VERTICAL_STEP,
		DIAGONAL_STEP,
		LONG_STEP,
		TOTAL_STEPS,
	};

	// The length of each kind of step in a grid's shape.
	struct StepCosts {
		float   mCost [ TOTAL_STEPS ];
	};

private:

	struct Expansion;

	KGELuaSharedPtr < KGEGrid > mGrid;

	//----------------------------------------------------------------//
	void            PushNeighbor            ( const Expansion& expansion, CellCoord cell, float moveCost, bool restricted );

	//----------------------------------------------------------------//
	static int      _setGrid                ( lua_State* L );

public:

	KGE_LUA_FACTORY_CLASS ( KGEGridPathGraph )

	//----------------------------------------------------------------//
	// The heuristic's estimate from cell a to cell b; 0 for an unknown
	// heuristic or without a grid.
	float           ComputeHeuristic        ( u32 heuristic, const StepCosts& costs, CellCoord a, CellCoord b ) const;
	KGEGrid*        GetGrid                 () const { return this->mGrid.Get (); }
	// False for a shape other than the four.
	static bool     GetStepCosts            ( u32 shape, float cellWidth, float cellHeight, StepCosts& costs );
	void            SetGrid                 ( KGEGrid* grid ) { this->mGrid.Set ( *this, grid ); }

	bool            IsNode                  ( s32 nodeID ) const override;
	void            PushNeighbors           ( KGEPathFinder& finder, s32 nodeID ) override;
	void            RegisterClassTable      ( KGELuaState& state ) override;
	void            RegisterInterfaceTable  ( KGELuaState& state ) override;

	                KGEGridPathGraph        ();
	                ~KGEGridPathGraph       () override;
};

#endif
