/*
 * Publishes an object's world matrix as read-only attributes and Lua getters, and works out its
 * inverse on demand. Values are read straight from the twelve floats of the local-to-world matrix,
 * so they reflect the last SetLocalToWorldMtx call. That setter only marks the inverse stale;
 * GetWorldToLocalMtx does the inversion and clears the mark. Attribute IDs of other classes pass
 * on to KGENode.
 */
#include "kgecore/core/KGELogMgr.h"
#include "kgecore/space/KGETransformBase.h"

#include <cmath>

namespace {

//----------------------------------------------------------------//
USMetaVec3D < float > Column ( const USAffine3D& mtx, u32 column ) {
	// Axes are stored one after another, three floats each: column 1 starts at m [ 3 ], and column
	// 3 is the translation at m [ 9 ].
	const float* m = &mtx.m [ column * 3 ];
	return { m [ 0 ], m [ 1 ], m [ 2 ]};
}

} // namespace

//================================================================//
// KGETransformBase
//================================================================//

//----------------------------------------------------------------//
// Every attribute reads only; ADD and SET change nothing.
bool KGETransformBase::ApplyAttr ( u32 attrID, KGEAttrValue& value, u32 op ) {

	if ( !IsAttrOf < KGETransformBase >( attrID )) return KGENode::ApplyAttr ( attrID, value, op );

	const USAffine3D& mtx = this->mLocalToWorldMtx;
	u32 index = AttrIndex ( attrID );

	switch ( index ) {
		case ATTR_WORLD_X_LOC:
		case ATTR_WORLD_Y_LOC:
		case ATTR_WORLD_Z_LOC:
			// Relies on the X, Y and Z entries staying consecutive in the enum: ATTR_WORLD_Y_LOC
			// gives 9 + 1, so m [ 10 ].
			value.ApplyFloat ( mtx.m [ 9 + index - ATTR_WORLD_X_LOC ], op, ATTR_FLAG_READ );
			return true;
		case ATTR_WORLD_Z_ROT:
			value.ApplyFloat ( this->GetWorldRot (), op, ATTR_FLAG_READ );
			return true;
		case ATTR_WORLD_X_SCL:
		case ATTR_WORLD_Y_SCL:
		case ATTR_WORLD_Z_SCL:
			// A length drops the sign, so a mirrored axis such as ( -2, 0, 0 ) reads as 2.
			value.ApplyFloat ( Column ( mtx, index - ATTR_WORLD_X_SCL ).Length (), op, ATTR_FLAG_READ );
			return true;
		case TRANSFORM_TRAIT:
		case OFFSET_TRANSFORM_TRAIT:
			// Passes the address of the member itself, so it is good only while this object lives,
			// and later matrix changes show through it.
			value.ApplyPointer ( &this->mLocalToWorldMtx, op, ATTR_FLAG_READ );
			return true;
	}
	return false;
}

//----------------------------------------------------------------//
float KGETransformBase::GetWorldRot () const {
	// Both terms carry the x axis's scale, so a positive scale leaves the angle alone: a turn of
	// 30 degrees gives 60 at scale 1 or 5.
	float radians = ( float )std::atan2 ( this->mLocalToWorldMtx.m [ 0 ], this->mLocalToWorldMtx.m [ 1 ]);
	return ( float )( radians * 57.29577951308232 );
}

//----------------------------------------------------------------//
const USAffine3D& KGETransformBase::GetWorldToLocalMtx () const {

	// Though const, this may allocate and write the cached inverse. An identity is right without
	// inverting, as the constructor makes the local-to-world matrix one too and any setter call
	// raises the stale flag.
	if ( !this->mWorldToLocalMtx ) {
		this->mWorldToLocalMtx = std::make_unique < USAffine3D >();
		this->mWorldToLocalMtx->Ident ();
	}
	if ( this->mInverseStale ) {
		this->mWorldToLocalMtx->Inverse ( this->mLocalToWorldMtx );
		this->mInverseStale = false;
	}
	return *this->mWorldToLocalMtx;
}

//----------------------------------------------------------------//
KGETransformBase::KGETransformBase () {
	// A data member declared ahead of mLocalToWorldMtx would move it off offset 8.
	KGE_PIN_OFFSET ( KGETransformBase, mLocalToWorldMtx, 8, "the matrix follows the table pointer on the first line" );
	RTTI_BEGIN
		RTTI_EXTEND ( KGENode )
	RTTI_END

	this->mLocalToWorldMtx.Ident ();
}

//================================================================//
// KGETransformBase: Lua
//================================================================//

//----------------------------------------------------------------//
void KGETransformBase::RegisterClassTable ( KGELuaState& state ) {

	// These names are what scripts use for the enum's IDs; a new attribute needs a line here as
	// well as a case in ApplyAttr.
	KGE_LUA_ATTR_CONSTANT ( state, KGETransformBase, ATTR_WORLD_X_LOC );
	KGE_LUA_ATTR_CONSTANT ( state, KGETransformBase, ATTR_WORLD_Y_LOC );
	KGE_LUA_ATTR_CONSTANT ( state, KGETransformBase, ATTR_WORLD_Z_LOC );
	KGE_LUA_ATTR_CONSTANT ( state, KGETransformBase, ATTR_WORLD_Z_ROT );
	KGE_LUA_ATTR_CONSTANT ( state, KGETransformBase, ATTR_WORLD_X_SCL );
	KGE_LUA_ATTR_CONSTANT ( state, KGETransformBase, ATTR_WORLD_Y_SCL );
	KGE_LUA_ATTR_CONSTANT ( state, KGETransformBase, ATTR_WORLD_Z_SCL );
	KGE_LUA_ATTR_CONSTANT ( state, KGETransformBase, TRANSFORM_TRAIT );
	KGE_LUA_ATTR_CONSTANT ( state, KGETransformBase, OFFSET_TRANSFORM_TRAIT );
}

//----------------------------------------------------------------//
void KGETransformBase::RegisterInterfaceTable ( KGELuaState& state ) {

	KGENode::RegisterInterfaceTable ( state );

	static const luaL_Reg methods [] = {
		{ "getWorldDir",        _getWorldDir },
		{ "getWorldLoc",        _getWorldLoc },
		{ "getWorldRot",        _getWorldRot },
		{ "getWorldScl",        _getWorldScl },
		{ nullptr, nullptr },
	};
	KGELuaClass::SetFunctions ( state, methods );
}

//----------------------------------------------------------------//
// lua: x, y, z = transform:getWorldDir ()
// The x axis at length 1; a zero axis stays zero.
int KGETransformBase::_getWorldDir ( lua_State* L ) {
	KGE_LUA_SETUP ( KGETransformBase, "U" )

	USMetaVec3D < float > axis = Column ( self->mLocalToWorldMtx, 0 );
	// The test keeps Normalize from dividing by a zero length; ( 0, 3, 4 ) becomes ( 0, 0.6, 0.8
	// ).
	if ( axis.LengthSquared () > 0.0f ) {
		axis.Normalize ();
	}
	return state.PushVec3 ( axis );
}

//----------------------------------------------------------------//
// lua: x, y, z = transform:getWorldLoc ()
int KGETransformBase::_getWorldLoc ( lua_State* L ) {
	KGE_LUA_SETUP ( KGETransformBase, "U" )

	const float* m = self->mLocalToWorldMtx.m;
	return state.PushVec3 ({ m [ 9 ], m [ 10 ], m [ 11 ]});
}

//----------------------------------------------------------------//
// lua: degrees = transform:getWorldRot ()
int KGETransformBase::_getWorldRot ( lua_State* L ) {
	KGE_LUA_SETUP ( KGETransformBase, "U" )
	state.PushFloat ( self->GetWorldRot ());
	return 1;
}

//----------------------------------------------------------------//
// lua: x, y, z = transform:getWorldScl ()
int KGETransformBase::_getWorldScl ( lua_State* L ) {
	KGE_LUA_SETUP ( KGETransformBase, "U" )

	USMetaVec3D < float > scale = self->mLocalToWorldMtx.GetScale ();
	return state.PushVec3 ( scale );
}
