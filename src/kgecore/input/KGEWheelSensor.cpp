/*
 * Adds each wheel event to a running value and keeps the latest one as the step's delta, which is
 * also what the callback gets. Reset clears the delta before a step's events arrive, while the
 * value carries on for the sensor's lifetime.
 */
#include "kgecore/input/KGEWheelSensor.h"
#include "kgecore/core/KGELogMgr.h"
#include "uslscore/stream/USStream.h"

//================================================================//
// KGEWheelSensor
//================================================================//

//----------------------------------------------------------------//
KGEWheelSensor::KGEWheelSensor () {
	RTTI_BEGIN
		RTTI_EXTEND ( KGESensor )
	RTTI_END
}

//----------------------------------------------------------------//
void KGEWheelSensor::ParseEvent ( USStream& eventStream ) {

	// The delta is replaced, not summed: events of 1 and 2 in one step leave a delta of 2 and add
	// 3 to the value, while the callback hears of both.
	this->mDelta = eventStream.Read < float >( 0.0f );
	this->mValue += this->mDelta;
	this->InvokeCallback ( "KGEWheelSensor's callback", { this->mDelta });
}

//----------------------------------------------------------------//
void KGEWheelSensor::RegisterInterfaceTable ( KGELuaState& state ) {

	KGESensor::RegisterInterfaceTable ( state );

	static const luaL_Reg functions [] = {
		{ "getDelta", _getDelta },
		{ "getValue", _getValue },
		{ nullptr, nullptr },
	};
	KGELuaClass::SetFunctions ( state, functions );
}

//----------------------------------------------------------------//
void KGEWheelSensor::Reset () {
	this->mDelta = 0.0f;
}

//================================================================//
// KGEWheelSensor: Lua functions
//================================================================//

//----------------------------------------------------------------//
// lua: wheel:getDelta ()
int KGEWheelSensor::_getDelta ( lua_State* L ) {
	// Answers 0 in a step without wheel events. When several arrive in one step, only getValue
	// reflects them all.
	KGE_LUA_SETUP ( KGEWheelSensor, "U" )
	return PushNumbers ( state, { self->mDelta });
}

//----------------------------------------------------------------//
// lua: wheel:getValue ()
int KGEWheelSensor::_getValue ( lua_State* L ) {
	KGE_LUA_SETUP ( KGEWheelSensor, "U" )
	return PushNumbers ( state, { self->mValue });
}
