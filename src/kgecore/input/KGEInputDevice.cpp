/*
 * Builds and owns the numbered sensors of one input device and exposes them to Lua. The host first
 * calls ReserveSensors to fix the number of slots, then SetSensor to fill them; ResetSensors
 * passes the end of a step on to each filled slot. The slots keep their sensors retained through
 * the device until they are replaced, reserved anew or the device is destroyed.
 */
#include "kgecore/input/KGEInputDevice.h"
#include "kgecore/input/KGEButtonSensor.h"
#include "kgecore/input/KGECompassSensor.h"
#include "kgecore/input/KGEJoystickSensor.h"
#include "kgecore/input/KGEKeyboardSensor.h"
#include "kgecore/input/KGELocationSensor.h"
#include "kgecore/core/KGELogMessages.h"
#include "kgecore/input/KGEMotionSensor.h"
#include "kgecore/input/KGEPointerSensor.h"
#include "kgecore/input/KGETouchSensor.h"
#include "kgecore/input/KGEWheelSensor.h"

//================================================================//
// KGEInputDevice
//================================================================//

//----------------------------------------------------------------//
KGESensor* KGEInputDevice::CreateSensor ( u32 type ) {

	// The result is neither initialised nor retained yet; SetSensor does both.
	switch ( type ) {
		case KGESensor::BUTTON:     return new KGEButtonSensor ();
		case KGESensor::COMPASS:    return new KGECompassSensor ();
		case KGESensor::JOYSTICK:   return new KGEJoystickSensor ();
		case KGESensor::KEYBOARD:   return new KGEKeyboardSensor ();
		case KGESensor::LEVEL:      return new KGEMotionSensor ();
		case KGESensor::LOCATION:   return new KGELocationSensor ();
		case KGESensor::POINTER:    return new KGEPointerSensor ();
		case KGESensor::TOUCH:      return new KGETouchSensor ();
		case KGESensor::WHEEL:      return new KGEWheelSensor ();
		default:                    return nullptr;
	}
}

//----------------------------------------------------------------//
KGEInputDevice::KGEInputDevice () {
	RTTI_BEGIN
		RTTI_EXTEND ( KGELuaObject )
	RTTI_END
}

//----------------------------------------------------------------//
KGEInputDevice::~KGEInputDevice () {
	this->mSensors.ReleaseAll ( *this );
}

//----------------------------------------------------------------//
// Devices come only from the host.
void KGEInputDevice::RegisterClassTable ( KGELuaState& state ) {
	static const luaL_Reg functions [] = {
		{ "new", KGELogMessages::NewIsUnsupported },
		{ nullptr, nullptr },
	};
	KGELuaClass::SetFunctions ( state, functions );
}

//----------------------------------------------------------------//
void KGEInputDevice::ReserveSensors ( u8 total ) {
	// Drops the sensors already present, so it belongs before the SetSensor calls.
	this->mSensors.Reserve ( *this, total );
}

//----------------------------------------------------------------//
void KGEInputDevice::ResetSensors () {

	for ( u32 i = 0; i < this->mSensors.Size (); ++i ) {
		// Slots stay null between ReserveSensors and SetSensor.
		if ( this->mSensors [ i ]) {
			this->mSensors [ i ]->Reset ();
		}
	}
}

//----------------------------------------------------------------//
void KGEInputDevice::SetName ( const char* name ) {
	// A std::string must not be assigned a null pointer.
	this->mName = name ? name : "";
}

//----------------------------------------------------------------//
// Scripts reach the sensor as the field of its name on the device.
void KGEInputDevice::SetSensor ( u8 sensorID, const char* name, u32 type ) {

	// Checked before creating anything, so no sensor is left without an owner: after
	// ReserveSensors ( 3 ) only IDs 0 to 2 pass.
	if ( sensorID >= this->mSensors.Size ()) return;
	KGESensor* sensor = CreateSensor ( type );
	// An unknown type code leaves the slot's current sensor in place.
	if ( !sensor ) return;

	sensor->Init ( type, name );
	this->mSensors.Replace ( *this, sensorID, sensor );

	KGELuaStateGuard state = this->PushUserdataScoped ();
	if ( state.IsNull ()) return;
	sensor->PushUserdata ( state );
	// The sensor is on top of the Lua stack and the device's userdata just below it, at -2;
	// lua_setfield pops the sensor.
	lua_setfield ( state, -2, sensor->GetName ().c_str ());
}
