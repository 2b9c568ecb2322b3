/*
 * Turns a three-float level event into stored axis values, then notifies the script callback. The
 * getter returns those stored values, so polling between events repeats the last report.
 */
#include "kgecore/input/KGEMotionSensor.h"
#include "kgecore/core/KGELogMgr.h"
#include "uslscore/stream/USStream.h"

//================================================================//
// KGEMotionSensor
//================================================================//

//----------------------------------------------------------------//
KGEMotionSensor::KGEMotionSensor () {
	RTTI_BEGIN
		RTTI_EXTEND ( KGESensor )
	RTTI_END
}

//----------------------------------------------------------------//
void KGEMotionSensor::ParseEvent ( USStream& eventStream ) {

	// Twelve bytes are consumed, matching what EnqueueLevelEvent writes; reading more or fewer
	// would misalign the next record in the queue.
	this->mX = eventStream.Read < float >( 0.0f );
	this->mY = eventStream.Read < float >( 0.0f );
	this->mZ = eventStream.Read < float >( 0.0f );
	// Called last, so a callback that uses getLevel sees the values it was passed.
	this->InvokeCallback ( "KGEMotionSensor's callback", { this->mX, this->mY, this->mZ });
}

//----------------------------------------------------------------//
void KGEMotionSensor::RegisterInterfaceTable ( KGELuaState& state ) {

	// Keeps setCallback available beside the getter added below.
	KGESensor::RegisterInterfaceTable ( state );

	static const luaL_Reg functions [] = {
		{ "getLevel", _getLevel },
		{ nullptr, nullptr },
	};
	KGELuaClass::SetFunctions ( state, functions );
}

//================================================================//
// KGEMotionSensor: Lua functions
//================================================================//

//----------------------------------------------------------------//
// lua: level:getLevel ()
int KGEMotionSensor::_getLevel ( lua_State* L ) {
	KGE_LUA_SETUP ( KGEMotionSensor, "U" )
	return PushNumbers ( state, { self->mX, self->mY, self->mZ });
}
