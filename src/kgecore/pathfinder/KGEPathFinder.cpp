#include "kgecore/core/KGELogMessages.h"
#include "kgecore/core/KGELogMgr.h"
#include "kgecore/lua/KGEDefaultArgs.h"
#include "kgecore/lua/KGENumberArgs.h"
#include "kgecore/pathfinder/KGEGridPathGraph.h"
#include "kgecore/pathfinder/KGEPathFinder.h"
#include "kgecore/pathfinder/KGEPathTerrainDeck.h"

#include <algorithm>
#include <cmath>
#include <limits>

//================================================================//
// KGEPathFinder
//================================================================//

//----------------------------------------------------------------//
// The delta term is signed: a step towards a smaller component lowers the
// cost. Codes without an entry in the deck count as all zero.
float KGEPathFinder::ComputeTerrainCost ( float moveCost, u32 fromTile, u32 toTile ) const {

	const KGEPathTerrainDeck* deck = this->mTerrainDeck.Get ();
	if ( !deck || (( s32 )fromTile < 0 ) || (( s32 )toTile < 0 )) return 0.0f;

	u32 count = std::min ( deck->GetVectorSize (), this->mTerrainWeights.Size ());
	const float* from = deck->GetTerrainVector ( fromTile & KGEGridSpace::TILE_CODE_MASK );
	const float* to = deck->GetTerrainVector ( toTile & KGEGridSpace::TILE_CODE_MASK );

	float sum = 0.0f;
	for ( u32 i = 0; i < count; ++i ) {
		float a = from ? from [ i ] : 0.0f;
		float b = to ? to [ i ] : 0.0f;
		const KGEPathTerrainWeight& weight = this->mTerrainWeights [ i ];
		float penalty = (( a + b ) * 0.5f ) * weight.mPenaltyScale;
		float delta = ( b - a ) * weight.mDeltaScale;
		sum += ( moveCost * penalty ) + ( moveCost * delta );
	}
	return sum;
}

//----------------------------------------------------------------//
void KGEPathFinder::CloseNode ( KGEPathSearchNode& node ) {
	this->mNodes.Close ( node );
}

//----------------------------------------------------------------//
// Answers whether the search ended: the node is the target, or the target
// is among the neighbours just offered while the search stops next to it.
bool KGEPathFinder::ExpandNode ( KGEPathSearchNode& node ) {

	this->mCurrentNode = &node;
	this->CloseNode ( node );

	if ( node.mNodeID == this->mTargetNodeID ) {
		this->StorePath ( node );
		return true;
	}

	KGEPathGraph* graph = this->mGraph.Get ();
	if ( graph ) {
		graph->PushNeighbors ( *this, node.mNodeID );
	}

	if (( this->mFlags & KGEGridPathGraph::STOP_AT_NEIGHBOR ) && this->mNodes.HeadHolds ( this->mTargetNodeID, STOP_LOOKAHEAD )) {
		this->StorePath ( node );
		return true;
	}
	return false;
}

//----------------------------------------------------------------//
// Once finished (a path stored, or no open node left) every call answers
// false and changes nothing.
bool KGEPathFinder::FindPath ( s32 iterations ) {

	if ( !this->mSearchBegun ) {
		this->mNodes.Open ( this->mStartNodeID, 0.0f, nullptr );
		this->mSearchBegun = true;
	}
	if ( !this->mNodes.HasOpenNodes ()) return false;

	s64 remaining = iterations > 0 ? iterations : std::numeric_limits < s64 >::max ();
	for ( ; remaining > 0; --remaining ) {
		if ( this->ExpandNode ( *this->FindBestOpenNode ())) return false;
		if ( !this->mNodes.HasOpenNodes ()) break;
	}
	return this->mNodes.HasOpenNodes ();
}

//----------------------------------------------------------------//
KGEPathSearchNode* KGEPathFinder::FindBestOpenNode () {
	return this->mNodes.FindBest ();
}

//----------------------------------------------------------------//
void KGEPathFinder::Init ( s32 startNodeID, s32 targetNodeID ) {

	this->Reset ();
	this->mStartNodeID = startNodeID;
	this->mTargetNodeID = targetNodeID;
}

//----------------------------------------------------------------//
// Empty and hidden tiles are never passable; with a terrain deck a code is
// passable while its mask shares a bit with the terrain mask.
bool KGEPathFinder::IsTilePassable ( u32 tile ) const {

	if (( tile == 0 ) || (( s32 )tile < 0 )) return false;
	const KGEPathTerrainDeck* deck = this->mTerrainDeck.Get ();
	if ( !deck ) return true;
	return ( deck->GetMask ( tile & KGEGridSpace::TILE_CODE_MASK ) & this->mTerrainMask ) != 0;
}

//----------------------------------------------------------------//
KGEPathFinder::KGEPathFinder () {
	RTTI_BEGIN
		RTTI_EXTEND ( KGELuaObject )
	RTTI_END
}

//----------------------------------------------------------------//
KGEPathFinder::~KGEPathFinder () {
	this->mGraph.Set ( *this, nullptr );
	this->mTerrainDeck.Set ( *this, nullptr );
}

//----------------------------------------------------------------//
void KGEPathFinder::OpenNode ( s32 nodeID, float score ) {
	this->mNodes.Open ( nodeID, score, this->mCurrentNode );
}

//----------------------------------------------------------------//
void KGEPathFinder::ReserveTerrainWeights ( u32 count ) {
	this->mTerrainWeights.Init ( count );
	std::fill_n ( this->mTerrainWeights.Data (), count, KGEPathTerrainWeight ());
}

//----------------------------------------------------------------//
void KGEPathFinder::Reset () {

	this->mPath.Clear ();
	this->mNodes.Clear ();
	this->mCurrentNode = nullptr;
	this->mSearchBegun = false;
	this->mStartNodeID = 0;
	this->mTargetNodeID = 0;
}

//----------------------------------------------------------------//
void KGEPathFinder::SetGraph ( KGEPathGraph* graph ) {
	this->mGraph.Set ( *this, graph );
}

//----------------------------------------------------------------//
void KGEPathFinder::SetTerrainDeck ( KGEPathTerrainDeck* deck ) {
	this->mTerrainDeck.Set ( *this, deck );
}

//----------------------------------------------------------------//
void KGEPathFinder::SetTerrainScale ( u32 index, float deltaScale, float penaltyScale ) {
	if ( index >= this->mTerrainWeights.Size ()) return;
	this->mTerrainWeights [ index ].mDeltaScale = deltaScale;
	this->mTerrainWeights [ index ].mPenaltyScale = penaltyScale;
}

//----------------------------------------------------------------//
void KGEPathFinder::SetWeight ( float costWeight, float heuristicWeight ) {
	this->mCostWeight = costWeight;
	this->mHeuristicWeight = heuristicWeight;
}

//----------------------------------------------------------------//
// The path runs from the start node to the given one; every node of the
// search is freed, and the search stays finished.
void KGEPathFinder::StorePath ( const KGEPathSearchNode& node ) {

	u32 count = 0;
	for ( const KGEPathSearchNode* step = &node; step; step = step->mParent ) {
		++count;
	}
	this->mPath.Init ( count );
	for ( const KGEPathSearchNode* step = &node; step; step = step->mParent ) {
		this->mPath [ --count ] = step->mNodeID;
	}
	this->mNodes.Clear ();
	this->mCurrentNode = nullptr;
}

//================================================================//
// KGEPathFinder: Lua functions
//================================================================//

//----------------------------------------------------------------//
void KGEPathFinder::RegisterInterfaceTable ( KGELuaState& state ) {

	static const luaL_Reg methods [] = {
		{ "findPath",               _findPath },
		{ "getGraph",               _getGraph },
		{ "getPathEntry",           _getPathEntry },
		{ "getPathSize",            _getPathSize },
		{ "init",                   _init },
		{ "reserveTerrainWeights",  _reserveTerrainWeights },
		{ "setFlags",               _setFlags },
		{ "setGraph",               _setGraph },
		{ "setHeuristic",           _setHeuristic },
		{ "setTerrainDeck",         _setTerrainDeck },
		{ "setTerrainScale",        _setTerrainScale },
		{ "setWeight",              _setWeight },
		{ nullptr, nullptr },
	};
	KGELuaClass::SetFunctions ( state, methods );
}

//----------------------------------------------------------------//
// A Lua node id (default 1, also for one that is no finite number) as the
// graph's own, one less; one whose own id lies beyond 32 bits is reported
// and refused rather than wrapped onto another node.
bool KGEPathFinder::ReadNodeID ( KGELuaState& state, int index, s32& nodeID ) {

	double value = std::trunc ( KGEDefaultArgs::Number < double >( state, index, 1.0 )) - 1.0;
	if (( value < std::numeric_limits < s32 >::min ()) || ( value > std::numeric_limits < s32 >::max ())) {
		KGELogMgr::LogForState ( state, KGELogMgr::LOG_ERROR, "KGEPathFinder:init: node id %.0f is out of range", value + 1.0 );
		return false;
	}
	nodeID = ( s32 )value;
	return true;
}

//----------------------------------------------------------------//
// A search that can find no path beyond its start is reported when it
// begins, so a script sees why it never gets one.
void KGEPathFinder::ReportSearch ( lua_State* L ) const {

	const KGEPathGraph* graph = this->mGraph.Get ();
	if ( !graph ) {
		KGELogMgr::LogForState ( L, KGELogMgr::LOG_ERROR, "KGEPathFinder:findPath: no graph; the search ends at its start node" );
		return;
	}
	if ( !graph->IsNode ( this->mStartNodeID )) {
		KGELogMgr::LogForState ( L, KGELogMgr::LOG_ERROR, "KGEPathFinder:findPath: start node %lld is not a node of the graph", ( long long )this->mStartNodeID + 1 );
	}
	if ( !graph->IsNode ( this->mTargetNodeID )) {
		KGELogMgr::LogForState ( L, KGELogMgr::LOG_ERROR, "KGEPathFinder:findPath: target node %lld is not a node of the graph", ( long long )this->mTargetNodeID + 1 );
	}
}

//----------------------------------------------------------------//
// lua: unfinished = finder:findPath ( [ iterations ])
// Counts beyond 32 bits are held to its range rather than wrapped into it;
// one that is no finite number reads as -1, a search to the end.
int KGEPathFinder::_findPath ( lua_State* L ) {
	KGE_LUA_SETUP ( KGEPathFinder, "U" )

	double count = KGEDefaultArgs::Number < double >( state, 2, -1.0 );
	s32 iterations = ( s32 )std::clamp ( count, ( double )std::numeric_limits < s32 >::min (), ( double )std::numeric_limits < s32 >::max ());
	if ( !self->mSearchBegun ) {
		self->ReportSearch ( L );
	}
	state.PushBool ( self->FindPath ( iterations ));
	return 1;
}

//----------------------------------------------------------------//
// lua: graph = finder:getGraph ()
int KGEPathFinder::_getGraph ( lua_State* L ) {
	KGE_LUA_SETUP ( KGEPathFinder, "U" )

	KGEPathGraph* graph = self->mGraph.Get ();
	if ( !graph ) return 0;
	state.PushObject ( graph );
	return 1;
}

//----------------------------------------------------------------//
// lua: nodeID = finder:getPathEntry ( index )
// Index 1 .. getPathSize (), start first; node ids count from 1. Nothing for an
// index outside that range, so a script may read until nil.
int KGEPathFinder::_getPathEntry ( lua_State* L ) {
	KGE_LUA_SETUP ( KGEPathFinder, "UN" )

	u32 index = state.ValueOr < u32 >( 2, 1 ) - 1;
	if ( index >= self->mPath.Size ()) return 0;
	state.PushDouble (( double )self->mPath [ index ] + 1.0 );
	return 1;
}

//----------------------------------------------------------------//
// lua: size = finder:getPathSize ()
int KGEPathFinder::_getPathSize ( lua_State* L ) {
	KGE_LUA_SETUP ( KGEPathFinder, "U" )
	state.PushU32 ( self->mPath.Size ());
	return 1;
}

//----------------------------------------------------------------//
// lua: finder:init ( start, target )
// Every id names a node of a grid graph: those below 1 name cells off the
// grid's edge.
int KGEPathFinder::_init ( lua_State* L ) {
	KGE_LUA_SETUP ( KGEPathFinder, "UNN" )

	s32 start;
	s32 target;
	if ( !ReadNodeID ( state, 2, start ) || !ReadNodeID ( state, 3, target )) return 0;
	self->Init ( start, target );
	return 0;
}

//----------------------------------------------------------------//
// lua: finder:reserveTerrainWeights ( count )
int KGEPathFinder::_reserveTerrainWeights ( lua_State* L ) {
	KGE_LUA_SETUP ( KGEPathFinder, "UN" )

	u32 count;
	if ( !KGELogMessages::ReadCount ( state, 2, KGEPathTerrainDeck::MAX_VECTOR_SIZE, count )) return 0;
	self->ReserveTerrainWeights ( count );
	return 0;
}

//----------------------------------------------------------------//
// lua: finder:setFlags ( [ flags ])
// Flags that are no finite number read as 0.
int KGEPathFinder::_setFlags ( lua_State* L ) {
	KGE_LUA_SETUP ( KGEPathFinder, "U" )
	self->SetFlags ( KGEDefaultArgs::Number < u32 >( state, 2, 0 ));
	return 0;
}

//----------------------------------------------------------------//
// lua: finder:setGraph ( [ graph or grid ])
// A grid gets a new grid graph of its own; anything else leaves the finder
// without a graph.
int KGEPathFinder::_setGraph ( lua_State* L ) {
	KGE_LUA_SETUP ( KGEPathFinder, "U" )

	KGEGrid* grid = state.GetObjectArg < KGEGrid >( 2, false );
	if ( grid ) {
		KGEGridPathGraph* graph = new KGEGridPathGraph ();
		graph->SetGrid ( grid );
		self->SetGraph ( graph );
		return 0;
	}
	self->SetGraph ( state.GetObjectArg < KGEPathGraph >( 2, false ));
	return 0;
}

//----------------------------------------------------------------//
// lua: finder:setHeuristic ( [ heuristic ])
// A heuristic that is no finite number reads as MANHATTAN_DISTANCE.
int KGEPathFinder::_setHeuristic ( lua_State* L ) {
	KGE_LUA_SETUP ( KGEPathFinder, "U" )
	self->SetHeuristic ( KGEDefaultArgs::Number < u32 >( state, 2, KGEGridPathGraph::MANHATTAN_DISTANCE ));
	return 0;
}

//----------------------------------------------------------------//
// lua: finder:setTerrainDeck ( [ deck ])
int KGEPathFinder::_setTerrainDeck ( lua_State* L ) {
	KGE_LUA_SETUP ( KGEPathFinder, "U" )
	self->SetTerrainDeck ( state.GetObjectArg < KGEPathTerrainDeck >( 2, true ));
	return 0;
}

//----------------------------------------------------------------//
// lua: finder:setTerrainScale ( index, deltaScale, penaltyScale )
// An index outside 1 .. the weight count is ignored; a scale that is no
// finite number reads as 0.
int KGEPathFinder::_setTerrainScale ( lua_State* L ) {
	KGE_LUA_SETUP ( KGEPathFinder, "UNNN" )
	float deltaScale = KGEDefaultArgs::Number < float >( state, 3, 0.0f );
	float penaltyScale = KGEDefaultArgs::Number < float >( state, 4, 0.0f );
	self->SetTerrainScale ( state.ValueOr < u32 >( 2, 1 ) - 1, deltaScale, penaltyScale );
	return 0;
}

//----------------------------------------------------------------//
// lua: finder:setWeight ( [ costWeight, [ heuristicWeight ]])
// A weight that is no finite number reads as 1.
int KGEPathFinder::_setWeight ( lua_State* L ) {
	KGE_LUA_SETUP ( KGEPathFinder, "U" )
	self->SetWeight ( KGEDefaultArgs::Number < float >( state, 2, 1.0f ), KGEDefaultArgs::Number < float >( state, 3, 1.0f ));
	return 0;
}
