#include "kgecore/input/KGESensor.h"
#include "kgecore/core/KGELogMessages.h"
#include "kgecore/core/KGELogMgr.h"

//================================================================//
// KGESensor
//================================================================//

//----------------------------------------------------------------//
void KGESensor::Init ( u32 type, const char* name ) {
	this->mType = type;
	this->mName = name ? name : "";
}

//----------------------------------------------------------------//
KGESensor::KGESensor () {
	RTTI_BEGIN
		RTTI_EXTEND ( KGELuaObject )
	RTTI_END
}

//----------------------------------------------------------------//
void KGESensor::InvokeCallback ( const char* what, std::initializer_list < double > args ) {

	KGELuaStateGuard state = this->PushCallback ();
	if ( state.IsNull ()) return;
	int count = PushNumbers ( state, args );
	state.DebugCall ( count, 0, what );
}

//----------------------------------------------------------------//
KGELuaStateGuard KGESensor::PushCallback () {
	if ( this->mCallback.IsNil ()) return KGELuaStateGuard ();
	return this->mCallback.PushScoped ();
}

//----------------------------------------------------------------//
// One boolean: whether any of the mask's bits is set.
void KGESensor::PushFlags ( KGELuaState& state, u32 flags, u32 mask ) {
	state.PushBool (( flags & mask ) != 0 );
}

//----------------------------------------------------------------//
int KGESensor::PushNumbers ( KGELuaState& state, std::initializer_list < double > values ) {
	for ( double value : values ) {
		state.PushDouble ( value );
	}
	return ( int )values.size ();
}

//----------------------------------------------------------------//
// Sensors come only from their device.
void KGESensor::RegisterClassTable ( KGELuaState& state ) {
	static const luaL_Reg functions [] = {
		{ "new", KGELogMessages::NewIsUnsupported },
		{ nullptr, nullptr },
	};
	KGELuaClass::SetFunctions ( state, functions );
}

//----------------------------------------------------------------//
void KGESensor::RegisterInterfaceTable ( KGELuaState& state ) {
	static const luaL_Reg functions [] = {
		{ "setCallback", _setCallback },
		{ nullptr, nullptr },
	};
	KGELuaClass::SetFunctions ( state, functions );
}

//================================================================//
// KGESensor: Lua functions
//================================================================//

//----------------------------------------------------------------//
// lua: sensor:setCallback ( callback )
// nil, or no value, removes the callback. It is called for every event
// with: button ( down ), compass ( heading ), joystick ( x, y ), keyboard
// ( key, down ), level ( x, y, z ), location ( longitude, latitude,
// hAccuracy, altitude, vAccuracy, speed ), pointer ( x, y ), touch ( event,
// slot, x, y, tapCount ), or touch ( TOUCH_CANCEL ) alone for a cancel it
// accepts, wheel ( delta ).
int KGESensor::_setCallback ( lua_State* L ) {
	KGE_LUA_SETUP ( KGESensor, "U" )

	if ( lua_isnoneornil ( L, 2 )) {
		self->mCallback.Clear ();
	}
	else {
		self->mCallback.HoldStrong ( state, 2 );
	}
	return 0;
}
