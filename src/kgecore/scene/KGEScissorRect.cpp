/*
 * Turns a rectangle in local coordinates into one in window coordinates and keeps the link to the
 * parent that clips it. GetScissorRect works the result out anew on each call and recurses up the
 * parents with the same matrix, so no cached result needs refreshing when a rect or a parent
 * changes. The recursion ends because SetParentScissor, which the Lua setter also goes through,
 * refuses a link that would close a loop.
 */
#include "kgecore/scene/KGEScissorRect.h"
#include "kgecore/core/KGELogMgr.h"

//================================================================//
// KGEScissorRect
//================================================================//

//----------------------------------------------------------------//
// A rect lying wholly outside its parent collapses onto the parent's nearest edge.
USRect KGEScissorRect::GetScissorRect ( const USMatrix4x4& worldToWnd ) const {

	USMatrix4x4 mtx;
	mtx.InitAffine ( this->GetLocalToWorldMtx ());
	mtx.Append ( worldToWnd );

	// A copy is projected, so mRect keeps its local coordinates.
	USRect rect = this->mRect;
	mtx.ProjectRect ( rect );

	KGEScissorRect* parent = this->mParentScissor.Get ();
	if ( parent ) {
		// The parent's result is already clipped by its own parents. If it spans 0 to 100 in x and
		// this rect 50 to 150, 50 to 100 remains.
		parent->GetScissorRect ( worldToWnd ).Clip ( rect );
	}
	return rect;
}

//----------------------------------------------------------------//
KGEScissorRect::KGEScissorRect () {

	RTTI_BEGIN
		RTTI_EXTEND ( KGETransform )
	RTTI_END

	this->mRect.Init ( 0.0f, 0.0f, 0.0f, 0.0f );
}

//----------------------------------------------------------------//
KGEScissorRect::~KGEScissorRect () {
	this->mParentScissor.Set ( *this, nullptr );
}

//----------------------------------------------------------------//
bool KGEScissorRect::SetParentScissor ( KGEScissorRect* parent ) {

	// The walk starts at the new parent itself, which also catches a rect given as its own parent.
	// If A is clipped by B, giving B the parent A visits A, then B, and is refused with B's old
	// parent kept. A null parent skips the loop and removes the link.
	for ( KGEScissorRect* ancestor = parent; ancestor; ancestor = ancestor->mParentScissor.Get ()) {
		if ( ancestor == this ) {
			KGELogMgr::Log ( KGELogMgr::LOG_ERROR, "KGEScissorRect: a scissor rect cannot be clipped by itself or by a rect it clips" );
			return false;
		}
	}
	this->mParentScissor.Set ( *this, parent );
	return true;
}

//================================================================//
// KGEScissorRect: Lua
//================================================================//

//----------------------------------------------------------------//
void KGEScissorRect::RegisterClassTable ( KGELuaState& state ) {
	KGETransform::RegisterClassTable ( state );
}

//----------------------------------------------------------------//
void KGEScissorRect::RegisterInterfaceTable ( KGELuaState& state ) {

	KGETransform::RegisterInterfaceTable ( state );

	static const luaL_Reg functions [] = {
		{ "getRect",            _getRect },
		{ "setRect",            _setRect },
		{ "setScissorRect",     _setScissorRect },
		{ nullptr, nullptr },
	};
	KGELuaClass::SetFunctions ( state, functions );
}

//----------------------------------------------------------------//
// lua: xMin, yMin, xMax, yMax = scissor:getRect ()
int KGEScissorRect::_getRect ( lua_State* L ) {
	KGE_LUA_SETUP ( KGEScissorRect, "U" )
	state.PushFloat ( self->mRect.mXMin );
	state.PushFloat ( self->mRect.mYMin );
	state.PushFloat ( self->mRect.mXMax );
	state.PushFloat ( self->mRect.mYMax );
	return 4;
}

//----------------------------------------------------------------//
// lua: scissor:setRect ([ x0, y0, x1, y1 ])
// Stored as given, not put in order.
int KGEScissorRect::_setRect ( lua_State* L ) {
	KGE_LUA_SETUP ( KGEScissorRect, "U" )
	self->mRect = state.ReadRect ( 2 );
	return 0;
}

//----------------------------------------------------------------//
// lua: scissor:setScissorRect ([ parent ])
int KGEScissorRect::_setScissorRect ( lua_State* L ) {
	// The result is not passed on to the script; a refused parent shows only in the log.
	KGE_LUA_SETUP ( KGEScissorRect, "U" )
	self->SetParentScissor ( state.GetObjectArg < KGEScissorRect >( 2, false ));
	return 0;
}
