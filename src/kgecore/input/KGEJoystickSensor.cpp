/*
 * Reads a two-float event from the queue, keeps it as the current vector and passes it to the
 * script callback. Scripts can also poll the same pair through getVector, which reads the stored
 * fields and not the stream.
 */
#include "kgecore/input/KGEJoystickSensor.h"
#include "kgecore/core/KGELogMgr.h"
#include "uslscore/stream/USStream.h"

//================================================================//
// KGEJoystickSensor
//================================================================//

//----------------------------------------------------------------//
KGEJoystickSensor::KGEJoystickSensor () {
	RTTI_BEGIN
		RTTI_EXTEND ( KGESensor )
	RTTI_END
}

//----------------------------------------------------------------//
void KGEJoystickSensor::ParseEvent ( USStream& eventStream ) {

	// Both fields are stored before the callback runs, so getVector called from inside it already
	// returns the new vector. The reads follow the payload order, x then y.
	this->mX = eventStream.Read < float >( 0.0f );
	this->mY = eventStream.Read < float >( 0.0f );
	this->InvokeCallback ( "KGEJoystickSensor's callback", { this->mX, this->mY });
}

//----------------------------------------------------------------//
void KGEJoystickSensor::RegisterInterfaceTable ( KGELuaState& state ) {

	// The base adds setCallback to the same table; without this call joystick scripts could not
	// register a callback.
	KGESensor::RegisterInterfaceTable ( state );

	static const luaL_Reg functions [] = {
		{ "getVector", _getVector },
		{ nullptr, nullptr },
	};
	KGELuaClass::SetFunctions ( state, functions );
}

//================================================================//
// KGEJoystickSensor: Lua functions
//================================================================//

//----------------------------------------------------------------//
// lua: joystick:getVector ()
int KGEJoystickSensor::_getVector ( lua_State* L ) {
	KGE_LUA_SETUP ( KGEJoystickSensor, "U" )
	return PushNumbers ( state, { self->mX, self->mY });
}
