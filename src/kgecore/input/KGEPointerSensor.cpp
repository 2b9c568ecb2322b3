/*
 * Stores the pointer position from each event and reports it to scripts, by callback or through
 * getLoc. Cursor visibility takes a separate path: it goes straight to a host function and leaves
 * the stored position alone.
 */
#include "kgecore/input/KGEPointerSensor.h"
#include "kgecore/core/KGEHostCallbacks.h"
#include "kgecore/core/KGELogMgr.h"
#include "uslscore/stream/USStream.h"

//================================================================//
// KGEPointerSensor
//================================================================//

//----------------------------------------------------------------//
KGEPointerSensor::KGEPointerSensor () {
	RTTI_BEGIN
		RTTI_EXTEND ( KGESensor )
	RTTI_END
}

//----------------------------------------------------------------//
void KGEPointerSensor::ParseEvent ( USStream& eventStream ) {

	// Read as signed values, so coordinates below zero survive the queue.
	this->mX = eventStream.Read < s32 >( 0 );
	this->mY = eventStream.Read < s32 >( 0 );
	// The casts are required: a braced list of doubles rejects an implicit conversion from an
	// integer variable as narrowing. No precision is lost, as a double holds every 32-bit integer
	// exactly.
	this->InvokeCallback ( "KGEPointerSensor's callback", { ( double )this->mX, ( double )this->mY });
}

//----------------------------------------------------------------//
void KGEPointerSensor::RegisterInterfaceTable ( KGELuaState& state ) {

	// Adds the inherited setCallback before this sensor's own functions.
	KGESensor::RegisterInterfaceTable ( state );

	static const luaL_Reg functions [] = {
		{ "getLoc", _getLoc },
		{ "show", _show },
		{ nullptr, nullptr },
	};
	KGELuaClass::SetFunctions ( state, functions );
}

//================================================================//
// KGEPointerSensor: Lua functions
//================================================================//

//----------------------------------------------------------------//
// lua: pointer:getLoc ()
int KGEPointerSensor::_getLoc ( lua_State* L ) {
	KGE_LUA_SETUP ( KGEPointerSensor, "U" )
	return PushNumbers ( state, { ( double )self->mX, ( double )self->mY });
}

//----------------------------------------------------------------//
// lua: pointer:show ( visible ) -- no value hides the cursor
int KGEPointerSensor::_show ( lua_State* L ) {
	KGE_LUA_SETUP ( KGEPointerSensor, "U" )

	KGEHostCallbacks::ShowCursorFunc show = KGEHostCallbacks::Get ().mShowCursor;
	// The host may have set no cursor function, in which case the call does nothing.
	if ( show ) {
		// Index 2 is the first script argument, because the sensor itself is at 1.
		show ( state.ValueOr < bool >( 2, false ));
	}
	return 0;
}
