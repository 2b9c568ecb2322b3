/*
 * Registers the graph's runtime type as an extension of KGELuaObject; offering neighbours and
 * recognising ids is left to subclasses.
 */
#include "kgecore/pathfinder/KGEPathGraph.h"

//================================================================//
// KGEPathGraph
//================================================================//

//----------------------------------------------------------------//
KGEPathGraph::KGEPathGraph () {
	RTTI_BEGIN
		RTTI_EXTEND ( KGELuaObject )
	RTTI_END
}
