/*
 * Decodes a 36-byte location payload into fields and hands them to scripts, either by callback as
 * the event is parsed or on request through getLocation. Both routes go through PushLocation, so
 * they give the same six values in the same order.
 */
#include "kgecore/input/KGELocationSensor.h"
#include "kgecore/core/KGELogMgr.h"
#include "uslscore/stream/USStream.h"

//================================================================//
// KGELocationSensor
//================================================================//

//----------------------------------------------------------------//
KGELocationSensor::KGELocationSensor () {
	RTTI_BEGIN
		RTTI_EXTEND ( KGESensor )
	RTTI_END
}

//----------------------------------------------------------------//
void KGELocationSensor::ParseEvent ( USStream& eventStream ) {

	// The reads mirror EnqueueLocationEvent: three doubles, then three floats. Altitude comes
	// third here but fourth in what scripts receive.
	this->mLongitude = eventStream.Read < double >( 0.0 );
	this->mLatitude = eventStream.Read < double >( 0.0 );
	this->mAltitude = eventStream.Read < double >( 0.0 );
	this->mHAccuracy = eventStream.Read < float >( 0.0f );
	this->mVAccuracy = eventStream.Read < float >( 0.0f );
	this->mSpeed = eventStream.Read < float >( 0.0f );

	KGELuaStateGuard state = this->PushCallback ();
	// With no callback to call, the fields above are still updated for getLocation.
	if ( state.IsNull ()) return;
	// PushLocation runs while the arguments are evaluated, so the values are on the stack above
	// the callback before the call, and its return value, 6, is the argument count.
	state.DebugCall ( this->PushLocation ( state ), 0, "KGELocationSensor's callback" );
}

//----------------------------------------------------------------//
int KGELocationSensor::PushLocation ( KGELuaState& state ) const {
	return PushNumbers ( state, { this->mLongitude, this->mLatitude, this->mHAccuracy, this->mAltitude, this->mVAccuracy, this->mSpeed });
}

//----------------------------------------------------------------//
void KGELocationSensor::RegisterInterfaceTable ( KGELuaState& state ) {

	KGESensor::RegisterInterfaceTable ( state );

	static const luaL_Reg functions [] = {
		{ "getLocation", _getLocation },
		{ nullptr, nullptr },
	};
	KGELuaClass::SetFunctions ( state, functions );
}

//================================================================//
// KGELocationSensor: Lua functions
//================================================================//

//----------------------------------------------------------------//
// lua: location:getLocation ()
int KGELocationSensor::_getLocation ( lua_State* L ) {
	KGE_LUA_SETUP ( KGELocationSensor, "U" )
	return self->PushLocation ( state );
}
