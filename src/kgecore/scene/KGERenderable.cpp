/*
 * Supplies the abstract renderable's constructor, which registers KGELuaObject as its base for
 * run-time type lookup, and its empty destructor.
 */
#include "kgecore/scene/KGERenderable.h"

//================================================================//
// KGERenderable
//================================================================//

//----------------------------------------------------------------//
KGERenderable::KGERenderable () {
	RTTI_BEGIN
		RTTI_EXTEND ( KGELuaObject )
	RTTI_END
}

//----------------------------------------------------------------//
KGERenderable::~KGERenderable () {
}
