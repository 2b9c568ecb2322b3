#ifndef KGE_PATH_FINDER_H
#define KGE_PATH_FINDER_H

#include "kgecore/lua/KGELuaClass.h"
#include "kgecore/pathfinder/KGEPathSearchNodes.h"
#include "uslscore/util/USLeanArray.h"

class KGEPathGraph;
class KGEPathTerrainDeck;

//================================================================//
// KGEPathTerrainWeight
//================================================================//
// How one component of the terrain vectors turns into step cost: the
// scale of its change along the step and of its mean over the step.
struct KGEPathTerrainWeight {
	float   mDeltaScale = 0.0f;
	float   mPenaltyScale = 0.0f;
};

//================================================================//
// KGEPathFinder
//================================================================//
// A best-first search with a heuristic over a path graph, from a start
// node to a target node; it keeps the path it finds as node ids, start
// first. A search may run to its end in one call or a given number of node
// expansions at a time, keeping its state between calls. The graph scores
// each node it offers by the step from the node being expanded, through
// the settings read here (heuristic, flags, weights) and the terrain costs
// derived from the terrain deck.
class KGEPathFinder :
	public virtual KGELuaObject {
public:

	// Only the first nodes at the open list's head are looked at for the
	// target when the search stops next to it: the neighbours just offered.
	static constexpr u32 STOP_LOOKAHEAD = 8;

private:

	KGELuaSharedPtr < KGEPathTerrainDeck >  mTerrainDeck;
	KGELuaSharedPtr < KGEPathGraph >        mGraph;
	USLeanArray < KGEPathTerrainWeight >    mTerrainWeights;
	USLeanArray < s32 >     mPath;
	KGEPathSearchNodes      mNodes;
	s32                     mStartNodeID = 0;
	s32                     mTargetNodeID = 0;
	KGEPathSearchNode*      mCurrentNode = nullptr;     // the node being expanded
	bool                    mSearchBegun = false;
	u32                     mTerrainMask = 0xffffffff;
	u32                     mHeuristic = 0;
	u32                     mFlags = 0;
	float                   mCostWeight = 1.0f;
	float                   mHeuristicWeight = 1.0f;

	//----------------------------------------------------------------//
	// Moves an open node to the closed ones; the open list turns round.
	void            CloseNode               ( KGEPathSearchNode& node );
	bool            ExpandNode              ( KGEPathSearchNode& node );
	// The open node with the lowest score, the one nearest the head among
	// equals; null when none is open.
	KGEPathSearchNode* FindBestOpenNode     ();
	static bool     ReadNodeID              ( KGELuaState& state, int index, s32& nodeID );
	void            ReportSearch            ( lua_State* L ) const;
	void            StorePath               ( const KGEPathSearchNode& node );

	//----------------------------------------------------------------//
	static int      _findPath               ( lua_State* L );
	static int      _getGraph               ( lua_State* L );
	static int      _getPathEntry           ( lua_State* L );
	static int      _getPathSize            ( lua_State* L );
	static int      _init                   ( lua_State* L );
	static int      _reserveTerrainWeights  ( lua_State* L );
	static int      _setFlags               ( lua_State* L );
	static int      _setGraph               ( lua_State* L );
	static int      _setHeuristic           ( lua_State* L );
	static int      _setTerrainDeck         ( lua_State* L );
	static int      _setTerrainScale        ( lua_State* L );
	static int      _setWeight              ( lua_State* L );

public:

	KGE_LUA_FACTORY_CLASS ( KGEPathFinder )

	//----------------------------------------------------------------//
	// The search, for at most iterations expansions (0 or less: to its
	// end); true while it is unfinished.
	bool            FindPath                ( s32 iterations );
	void            Reset                   ();
	void            Init                    ( s32 startNodeID, s32 targetNodeID );

	// what a graph reads and calls while it offers neighbours
	float           ComputeTerrainCost      ( float moveCost, u32 fromTile, u32 toTile ) const;
	float           GetCostWeight           () const { return this->mCostWeight; }
	u32             GetFlags                () const { return this->mFlags; }
	u32             GetHeuristic            () const { return this->mHeuristic; }
	float           GetHeuristicWeight      () const { return this->mHeuristicWeight; }
	s32             GetTargetNodeID         () const { return this->mTargetNodeID; }
	bool            IsNodeKnown             ( s32 nodeID ) const { return this->mNodes.IsKnown ( nodeID ); }
	bool            IsTilePassable          ( u32 tile ) const;
	void            OpenNode                ( s32 nodeID, float score );

	KGEPathGraph*   GetGraph                () const { return this->mGraph.Get (); }
	const USLeanArray < s32 >& GetPath      () const { return this->mPath; }
	bool            IsSearchBegun           () const { return this->mSearchBegun; }
	void            SetFlags                ( u32 flags ) { this->mFlags = flags; }
	void            SetGraph                ( KGEPathGraph* graph );
	void            SetHeuristic            ( u32 heuristic ) { this->mHeuristic = heuristic; }
	void            SetTerrainDeck          ( KGEPathTerrainDeck* deck );
	void            SetWeight               ( float costWeight, float heuristicWeight );
	// Count new weight pairs, each 0.
	void            ReserveTerrainWeights   ( u32 count );
	void            SetTerrainScale         ( u32 index, float deltaScale, float penaltyScale );

	void            RegisterInterfaceTable  ( KGELuaState& state ) override;

	                KGEPathFinder           ();
	                ~KGEPathFinder          () override;
};

#endif
