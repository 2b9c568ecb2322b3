#include "kgecore/scene/KGEColor.h"
#include "kgecore/anim/KGEEaseDriver.h"
#include "kgecore/core/KGELogMgr.h"
#include "kgecore/lua/KGENumberArgs.h"


//================================================================//
// KGEColor
//================================================================//

//----------------------------------------------------------------//
// The components clamp on every operation, so even a read pulls a set
// value outside [0, 1] into range (the read hands out the old value).
bool KGEColor::ApplyAttr ( u32 attrID, KGEAttrValue& value, u32 op ) {

	if ( !IsAttrOf < KGEColor >( attrID )) return KGENode::ApplyAttr ( attrID, value, op );

	u32 index = AttrIndex ( attrID );
	if ( index <= ATTR_A_COL ) {
		KGEFloatAttr ( this->Component ( index ), KGEFloatAttr::UNIT_RANGE ).Apply ( value, op, ATTR_FLAG_READ | ATTR_FLAG_WRITE );
		return true;
	}
	if ( index == COLOR_TRAIT ) {
		value.ApplyPointer ( &this->mColor, op, ATTR_FLAG_READ );
		return true;
	}
	// the parent and additive colours are read through their links only
	return false;
}

//----------------------------------------------------------------//
KGEFloatAttr KGEColor::FindFloatAttr ( u32 attrID ) {

	if ( !IsAttrOf < KGEColor >( attrID ) || ( AttrIndex ( attrID ) > ATTR_A_COL )) return KGENode::FindFloatAttr ( attrID );
	return KGEFloatAttr ( this->Component ( AttrIndex ( attrID )), KGEFloatAttr::UNIT_RANGE );
}

//----------------------------------------------------------------//
float& KGEColor::Component ( u32 index ) {
	switch ( index ) {
		case ATTR_R_COL:    return this->mR;
		case ATTR_G_COL:    return this->mG;
		case ATTR_B_COL:    return this->mB;
	}
	return this->mA;
}

//----------------------------------------------------------------//
KGEColor::KGEColor () :
	USColorVec ( 1.0f, 1.0f, 1.0f, 1.0f ) {

	RTTI_BEGIN
		RTTI_EXTEND ( KGENode )
	RTTI_END
}

//----------------------------------------------------------------//
// The parent colour modulates, the additive one adds.
void KGEColor::ApplyLinks () {

	if ( USColorVec* parent = this->GetLinkedColor ( AttrID < KGEColor >( INHERIT_COLOR ), nullptr )) {
		this->mColor.Modulate ( *parent );
	}
	if ( USColorVec* added = this->GetLinkedColor ( AttrID < KGEColor >( ADD_COLOR ), nullptr )) {
		this->mColor.Add ( *added );
	}
}

//================================================================//
// KGEColor: Lua
//================================================================//

//----------------------------------------------------------------//
// The body of color:moveColor and seekColor.
int KGEColor::PushMove ( lua_State* L, bool seek ) {
	KGE_LUA_SETUP ( KGEColor, "UNNNNN" )

	KGEEaseDriver::Channel channels [ ATTR_A_COL + 1 ];
	for ( u32 index = 0; index <= ATTR_A_COL; ++index ) {
		channels [ index ] = { AttrID < KGEColor >( index ), &self->Component ( index ), 0.0f };
	}
	return KGEEaseDriver::PushMove ( state, *self, channels, ATTR_A_COL + 1, seek );
}

//----------------------------------------------------------------//
void KGEColor::RegisterClassTable ( KGELuaState& state ) {

	static const char* const sNames [ TOTAL_ATTRIBUTES ] = {
		"ATTR_R_COL", "ATTR_G_COL", "ATTR_B_COL", "ATTR_A_COL", "ADD_COLOR", "INHERIT_COLOR", "COLOR_TRAIT",
	};
	for ( u32 index = 0; index < TOTAL_ATTRIBUTES; ++index ) {
		state.SetConstant ( -1, sNames [ index ], AttrID < KGEColor >( index ));
	}
}

//----------------------------------------------------------------//
void KGEColor::RegisterInterfaceTable ( KGELuaState& state ) {

	KGENode::RegisterInterfaceTable ( state );

	static const luaL_Reg methods [] = {
		{ "getColor",           _getColor },
		{ "moveColor",          _moveColor },
		{ "seekColor",          _seekColor },
		{ "setColor",           _setColor },
		{ "setParent",          _setParent },
		{ nullptr, nullptr },
	};
	KGELuaClass::SetFunctions ( state, methods );
}

//----------------------------------------------------------------//
// lua: r, g, b, a = color:getColor ()
// The final colour of the last update.
int KGEColor::_getColor ( lua_State* L ) {
	KGE_LUA_SETUP ( KGEColor, "U" )

	state.PushFloat ( self->mColor.mR );
	state.PushFloat ( self->mColor.mG );
	state.PushFloat ( self->mColor.mB );
	state.PushFloat ( self->mColor.mA );
	return 4;
}

//----------------------------------------------------------------//
// lua: driver = color:moveColor ( dr, dg, db, da, length, [ easeType ])
int KGEColor::_moveColor ( lua_State* L ) {
	return PushMove ( L, false );
}

//----------------------------------------------------------------//
// lua: driver = color:seekColor ( r, g, b, a, length, [ easeType ])
int KGEColor::_seekColor ( lua_State* L ) {
	return PushMove ( L, true );
}

//----------------------------------------------------------------//
// lua: color:setColor ( r, g, b, [ a ])
// Stored as given, not clamped.
int KGEColor::_setColor ( lua_State* L ) {
	KGE_LUA_SETUP ( KGEColor, "UNNN" )
	if ( !KGENumberArgs::AreFinite ( state, 2, 5 )) return 0;

	self->Set ( state.ValueOr < float >( 2, 0.0f ), state.ValueOr < float >( 3, 0.0f ), state.ValueOr < float >( 4, 0.0f ), state.ValueOr < float >( 5, 1.0f ));
	self->ScheduleUpdate ();
	return 0;
}

//----------------------------------------------------------------//
// lua: color:setParent ( [ parent ])
// Anything but a colour removes the parent; the call schedules nothing.
int KGEColor::_setParent ( lua_State* L ) {
	KGE_LUA_SETUP ( KGEColor, "U" )

	KGENode* parent = state.GetObjectArg < KGENode >( 2, true );
	self->SetAttrLink ( AttrID < KGEColor >( INHERIT_COLOR ), parent, AttrID < KGEColor >( COLOR_TRAIT ));
	return 0;
}
