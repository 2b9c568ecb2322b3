#ifndef KGE_PATH_GRAPH_H
#define KGE_PATH_GRAPH_H

#include "kgecore/lua/KGELuaClass.h"

class KGEPathFinder;

//================================================================//
// KGEPathGraph
//================================================================//
// What a path finder searches. The finder knows nodes only by 32-bit ids;
// the graph knows which nodes neighbour a node, what a step to each costs
// and how far each lies from the finder's target, and offers them to the
// finder.
class KGEPathGraph :
	public virtual KGELuaObject {
public:

	//----------------------------------------------------------------//
	// Offers every neighbour of the node to the finder.
	virtual void    PushNeighbors           ( KGEPathFinder& finder, s32 nodeID ) = 0;
	// Whether the id names a node of the graph, so that a search from or to
	// one that does not can be reported.
	virtual bool    IsNode                  ( s32 nodeID ) const = 0;

	                KGEPathGraph            ();
};

#endif
