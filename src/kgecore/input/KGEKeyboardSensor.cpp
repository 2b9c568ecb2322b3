#include "kgecore/input/KGEKeyboardSensor.h"
#include "kgecore/core/KGELogMgr.h"
#include "uslscore/stream/USStream.h"

#include <cstring>

namespace {

struct KeyName {
	const char*     mName;
	u32             mKey;
};

const KeyName sKeyNames [] = {
	{ "SHIFT", KGEKeyboardSensor::SHIFT },
	{ "CONTROL", KGEKeyboardSensor::CONTROL },
	{ "ALT", KGEKeyboardSensor::ALT },
	{ "F1", KGEKeyboardSensor::F1 },
	{ "F2", KGEKeyboardSensor::F2 },
	{ "F3", KGEKeyboardSensor::F3 },
	{ "F4", KGEKeyboardSensor::F4 },
	{ "F5", KGEKeyboardSensor::F5 },
	{ "F6", KGEKeyboardSensor::F6 },
	{ "F7", KGEKeyboardSensor::F7 },
	{ "F8", KGEKeyboardSensor::F8 },
	{ "F9", KGEKeyboardSensor::F9 },
	{ "F10", KGEKeyboardSensor::F10 },
	{ "F11", KGEKeyboardSensor::F11 },
	{ "F12", KGEKeyboardSensor::F12 },
	{ "LEFT", KGEKeyboardSensor::LEFT },
	{ "UP", KGEKeyboardSensor::UP },
	{ "RIGHT", KGEKeyboardSensor::RIGHT },
	{ "DOWN", KGEKeyboardSensor::DOWN },
	{ "PAGE_UP", KGEKeyboardSensor::PAGE_UP },
	{ "PAGE_DOWN", KGEKeyboardSensor::PAGE_DOWN },
	{ "HOME", KGEKeyboardSensor::HOME },
	{ "END", KGEKeyboardSensor::END },
	{ "INSERT", KGEKeyboardSensor::INSERT },
};

} // namespace

//================================================================//
// KGEKeyboardSensor
//================================================================//

//----------------------------------------------------------------//
KGEKeyboardSensor::KGEKeyboardSensor () {
	RTTI_BEGIN
		RTTI_EXTEND ( KGESensor )
	RTTI_END

	memset ( this->mKeys, 0, sizeof ( this->mKeys ));
	memset ( this->mChanged, 0, sizeof ( this->mChanged ));
}

//----------------------------------------------------------------//
u32 KGEKeyboardSensor::KeyFlags ( u32 key ) const {
	return key < TOTAL_KEYS ? this->mKeys [ key ] : 0;
}

//----------------------------------------------------------------//
// A letter's case is that of the moment it is reported, so a letter can go
// down as one case and come up as the other (Shift released before the
// letter, or pressed while it is held): its key-up then releases the case
// that is down.
u32 KGEKeyboardSensor::KeyReleasedBy ( u32 key ) const {

	bool letter = (( key >= 'a' ) && ( key <= 'z' )) || (( key >= 'A' ) && ( key <= 'Z' ));
	if ( !letter || ( this->mKeys [ key ] & IS_DOWN )) return key;

	u32 otherCase = key ^ 0x20;
	return ( this->mKeys [ otherCase ] & IS_DOWN ) ? otherCase : key;
}

//----------------------------------------------------------------//
// Other key sources may send codes beyond the table: their callback still
// runs, but they keep no state.
void KGEKeyboardSensor::ParseEvent ( USStream& eventStream ) {

	u32 key = eventStream.Read < u32 >( 0 );
	bool down = eventStream.Read < bool >( false );

	if ( key < TOTAL_KEYS ) {
		u32 stateKey = down ? key : this->KeyReleasedBy ( key );
		u32& flags = this->mKeys [ stateKey ];
		bool listed = ( flags & ( KGESensor::DOWN | KGESensor::UP )) != 0;
		flags = down ? ( flags | IS_DOWN | KGESensor::DOWN ) : (( flags & ~IS_DOWN ) | KGESensor::UP );
		if ( !listed ) {
			this->mChanged [ this->mChangedCount++ ] = stateKey;
		}
	}

	KGELuaStateGuard state = this->PushCallback ();
	if ( state.IsNull ()) return;
	state.PushDouble ( key );
	state.PushBool ( down );
	state.DebugCall ( 2, 0, "KGEKeyboardSensor's callback" );
}

//----------------------------------------------------------------//
void KGEKeyboardSensor::RegisterClassTable ( KGELuaState& state ) {

	KGESensor::RegisterClassTable ( state );
	for ( const KeyName& entry : sKeyNames ) {
		state.SetConstant ( -1, entry.mName, entry.mKey );
	}
}

//----------------------------------------------------------------//
void KGEKeyboardSensor::RegisterInterfaceTable ( KGELuaState& state ) {

	KGESensor::RegisterInterfaceTable ( state );

	static const luaL_Reg functions [] = {
		{ "keyDown", _keyDown },
		{ "keyIsDown", _keyIsDown },
		{ "keyIsUp", _keyIsUp },
		{ "keyUp", _keyUp },
		{ nullptr, nullptr },
	};
	KGELuaClass::SetFunctions ( state, functions );
}

//----------------------------------------------------------------//
void KGEKeyboardSensor::Reset () {

	for ( u32 i = 0; i < this->mChangedCount; ++i ) {
		this->mKeys [ this->mChanged [ i ]] &= ~( KGESensor::DOWN | KGESensor::UP );
	}
	this->mChangedCount = 0;
}

//================================================================//
// KGEKeyboardSensor: Lua functions
//================================================================//

//----------------------------------------------------------------//
// A number names one key; a string names one key per byte. Anything else
// gives no result. Each result is whether the mask's bit is set (or clear).
int KGEKeyboardSensor::PushKeyFlags ( lua_State* L, u32 mask, bool set ) {
	KGE_LUA_SETUP ( KGEKeyboardSensor, "U" )

	if ( state.IsOfType ( 2, LUA_TNUMBER )) {
		u32 key = state.ValueOr < u32 >( 2, 0 );
		state.PushBool ((( self->KeyFlags ( key ) & mask ) != 0 ) == set );
		return 1;
	}

	if ( state.IsOfType ( 2, LUA_TSTRING )) {
		size_t length = 0;
		const char* keys = lua_tolstring ( L, 2, &length );
		if ( !KGELuaClass::RoomForResults ( state, length, "KGEKeyboardSensor" )) return 0;
		for ( size_t i = 0; i < length; ++i ) {
			u32 key = ( u8 )keys [ i ];
			state.PushBool ((( self->KeyFlags ( key ) & mask ) != 0 ) == set );
		}
		return ( int )length;
	}
	return 0;
}

//----------------------------------------------------------------//
// lua: keyboard:keyDown ( keys ) -- went down this step
int KGEKeyboardSensor::_keyDown ( lua_State* L ) {
	return PushKeyFlags ( L, KGESensor::DOWN, true );
}

//----------------------------------------------------------------//
// lua: keyboard:keyIsDown ( keys )
int KGEKeyboardSensor::_keyIsDown ( lua_State* L ) {
	return PushKeyFlags ( L, IS_DOWN, true );
}

//----------------------------------------------------------------//
// lua: keyboard:keyIsUp ( keys )
int KGEKeyboardSensor::_keyIsUp ( lua_State* L ) {
	return PushKeyFlags ( L, IS_DOWN, false );
}

//----------------------------------------------------------------//
// lua: keyboard:keyUp ( keys ) -- went up this step
int KGEKeyboardSensor::_keyUp ( lua_State* L ) {
	return PushKeyFlags ( L, KGESensor::UP, true );
}
