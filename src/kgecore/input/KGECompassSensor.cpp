/*
 * Keeps the latest compass heading for scripts, both pushed and polled. ParseEvent takes one float
 * from the event stream, stores it and hands it to the script callback; getHeading returns the
 * stored value at any later time.
 */
#include "kgecore/input/KGECompassSensor.h"
#include "kgecore/core/KGELogMgr.h"
#include "uslscore/stream/USStream.h"

//================================================================//
// KGECompassSensor
//================================================================//

//----------------------------------------------------------------//
KGECompassSensor::KGECompassSensor () {
	RTTI_BEGIN
		RTTI_EXTEND ( KGESensor )
	RTTI_END
}

//----------------------------------------------------------------//
void KGECompassSensor::ParseEvent ( USStream& eventStream ) {

	// Stored before the callback runs, so getHeading called from inside it returns the same value
	// the callback received.
	this->mHeading = eventStream.Read < float >( 0.0f );
	this->InvokeCallback ( "KGECompassSensor's callback", { this->mHeading });
}

//----------------------------------------------------------------//
void KGECompassSensor::RegisterInterfaceTable ( KGELuaState& state ) {

	KGESensor::RegisterInterfaceTable ( state );

	// The null pair ends the list, as luaL_Reg arrays require; new functions go above it.
	static const luaL_Reg functions [] = {
		{ "getHeading", _getHeading },
		{ nullptr, nullptr },
	};
	KGELuaClass::SetFunctions ( state, functions );
}

//================================================================//
// KGECompassSensor: Lua functions
//================================================================//

//----------------------------------------------------------------//
// lua: compass:getHeading ()
int KGECompassSensor::_getHeading ( lua_State* L ) {
	KGE_LUA_SETUP ( KGECompassSensor, "U" )
	return PushNumbers ( state, { self->mHeading });
}
