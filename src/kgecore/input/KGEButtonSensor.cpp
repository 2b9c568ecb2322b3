/*
 * Tracks one button from host events and answers scripts about it. ParseEvent folds each event
 * into the mState bits and then runs the script callback, while the Lua functions only read those
 * bits. IS_DOWN lasts as long as the button is held; DOWN and UP record changes and stay set until
 * Reset, which KGEInputDevice::ResetSensors calls on each sensor.
 */
#include "kgecore/input/KGEButtonSensor.h"
#include "kgecore/core/KGELogMgr.h"
#include "uslscore/stream/USStream.h"

//================================================================//
// KGEButtonSensor
//================================================================//

//----------------------------------------------------------------//
KGEButtonSensor::KGEButtonSensor () {
	RTTI_BEGIN
		RTTI_EXTEND ( KGESensor )
	RTTI_END
}

//----------------------------------------------------------------//
void KGEButtonSensor::ParseEvent ( USStream& eventStream ) {

	bool down = eventStream.Read < bool >( false );
	if ( down ) {
		this->mState |= IS_DOWN | DOWN;
	}
	else {
		// DOWN is left alone, so a press and release between two resets make both down and up
		// true, and a short tap is not lost.
		this->mState = ( this->mState & ~IS_DOWN ) | UP;
	}

	// The state is updated first, so a callback that queries the button sees this event, and the
	// bits are kept even when there is no callback to run.
	KGELuaStateGuard state = this->PushCallback ();
	if ( state.IsNull ()) return;
	state.PushBool ( down );
	state.DebugCall ( 1, 0, "KGEButtonSensor's callback" );
}

//----------------------------------------------------------------//
void KGEButtonSensor::RegisterInterfaceTable ( KGELuaState& state ) {

	KGESensor::RegisterInterfaceTable ( state );

	static const luaL_Reg functions [] = {
		{ "down", _down },
		{ "isDown", _isDown },
		{ "isUp", _isUp },
		{ "up", _up },
		{ nullptr, nullptr },
	};
	KGELuaClass::SetFunctions ( state, functions );
}

//----------------------------------------------------------------//
void KGEButtonSensor::Reset () {
	// IS_DOWN survives: a held button still answers isDown after the reset, but no longer down.
	this->mState &= ~( DOWN | UP );
}

//================================================================//
// KGEButtonSensor: Lua functions
//================================================================//

//----------------------------------------------------------------//
// lua: button:down () -- went down this step
int KGEButtonSensor::_down ( lua_State* L ) {
	KGE_LUA_SETUP ( KGEButtonSensor, "U" )
	PushFlags ( state, self->mState, DOWN );
	return 1;
}

//----------------------------------------------------------------//
// lua: button:isDown ()
int KGEButtonSensor::_isDown ( lua_State* L ) {
	KGE_LUA_SETUP ( KGEButtonSensor, "U" )
	PushFlags ( state, self->mState, IS_DOWN );
	return 1;
}

//----------------------------------------------------------------//
// lua: button:isUp ()
int KGEButtonSensor::_isUp ( lua_State* L ) {
	// Tests for a missing bit, so a button that has had no event yet counts as up, although up
	// itself returns false.
	KGE_LUA_SETUP ( KGEButtonSensor, "U" )
	state.PushBool (( self->mState & IS_DOWN ) == 0 );
	return 1;
}

//----------------------------------------------------------------//
// lua: button:up () -- went up this step
int KGEButtonSensor::_up ( lua_State* L ) {
	KGE_LUA_SETUP ( KGEButtonSensor, "U" )
	PushFlags ( state, self->mState, UP );
	return 1;
}
