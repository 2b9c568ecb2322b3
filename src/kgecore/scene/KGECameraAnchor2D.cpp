/*
 * Holds a rectangle relative to a location that follows a parent through an attribute link. A
 * dependency update copies the parent's translation into mLoc, and GetWorldRect adds that stored
 * location to the rectangle on demand. A reader therefore gets the position of the last update, so
 * the anchor has to update before whoever reads it.
 */
#include "kgecore/scene/KGECameraAnchor2D.h"
#include "kgecore/core/KGELogMgr.h"
#include "kgecore/space/KGETransformBase.h"
#include "uslscore/math/USAffine3D.h"

//================================================================//
// KGECameraAnchor2D
//================================================================//

//----------------------------------------------------------------//
USRect KGECameraAnchor2D::GetWorldRect () const {

	// Works on a copy, so the stored rectangle stays relative. An x pair of 10 and -10 at location
	// 5 becomes 15 and -5, and Bless puts it in order as -5 and 15.
	USRect rect = this->mRect;
	rect.mXMin += this->mLoc.mX;
	rect.mXMax += this->mLoc.mX;
	rect.mYMin += this->mLoc.mY;
	rect.mYMax += this->mLoc.mY;
	rect.Bless ();
	return rect;
}

//----------------------------------------------------------------//
KGECameraAnchor2D::KGECameraAnchor2D () {

	RTTI_BEGIN
		RTTI_EXTEND ( KGENode )
	RTTI_END

	this->mRect.Init ( 0.0f, 0.0f, 0.0f, 0.0f );
}

//----------------------------------------------------------------//
// Without a parent the last location stays.
void KGECameraAnchor2D::OnDepNodeUpdate () {

	USAffine3D* parent = this->GetLinkedTransform ( AttrID < KGECameraAnchor2D >( INHERIT_LOC ), nullptr );
	if ( parent ) {
		// Only the translation is taken: a parent's rotation or scale does not turn or resize the
		// rectangle.
		this->mLoc = parent->GetTranslation ();
	}
}

//================================================================//
// KGECameraAnchor2D: Lua
//================================================================//

//----------------------------------------------------------------//
void KGECameraAnchor2D::RegisterInterfaceTable ( KGELuaState& state ) {

	KGENode::RegisterInterfaceTable ( state );

	KGE_LUA_ATTR_CONSTANT ( state, KGECameraAnchor2D, INHERIT_LOC );

	static const luaL_Reg functions [] = {
		{ "setParent",      _setParent },
		{ "setRect",        _setRect },
		{ nullptr, nullptr },
	};
	KGELuaClass::SetFunctions ( state, functions );
}

//----------------------------------------------------------------//
// lua: anchor:setParent ([ parent ])
int KGECameraAnchor2D::_setParent ( lua_State* L ) {
	KGE_LUA_SETUP ( KGECameraAnchor2D, "U" )

	KGENode* parent = state.GetObjectArg < KGENode >( 2, true );
	self->SetAttrLink ( AttrID < KGECameraAnchor2D >( INHERIT_LOC ), parent, AttrID < KGETransformBase >( KGETransformBase::TRANSFORM_TRAIT ));
	// The link is read in OnDepNodeUpdate, so mLoc keeps the old location until the scheduled
	// update runs.
	self->ScheduleUpdate ();
	return 0;
}

//----------------------------------------------------------------//
// lua: anchor:setRect ([ x0, y0, x1, y1 ])
// Stored as given, not put in order.
int KGECameraAnchor2D::_setRect ( lua_State* L ) {
	KGE_LUA_SETUP ( KGECameraAnchor2D, "UNNNN" )
	self->mRect = state.ReadRect ( 2 );
	return 0;
}
