/*
 * Carries a host's input setup and input events to the input manager of the current context. The
 * functions come in two groups, one describing devices and their sensors, the other reporting what
 * those sensors did. Both address a sensor by the same pair of device and sensor numbers, so an
 * event has to use the pair its sensor was set up with. Every call ends in WithInputMgr, directly
 * or through SetSensor or EnqueueKey, and nothing is kept here between calls. Without a manager a
 * call does nothing, and as the functions return void the host isn't told.
 */
#include "aku/AKU.h"
#include "kgecore/input/KGEInputMgr.h"
#include "kgecore/input/KGEKeyboardSensor.h"
#include "kgecore/input/KGESensor.h"

namespace {

//----------------------------------------------------------------//
// Runs a call on the current context's input manager, if there is one.
template < typename FUNC >
void WithInputMgr ( FUNC func ) {
	// The manager is looked up on each call and not cached, so a call made after the host switches
	// contexts reaches the new context's manager.
	KGEInputMgr* inputMgr = KGEInputMgr::Find ();
	if ( inputMgr ) {
		// The function runs here, before WithInputMgr returns, and gets a reference, so the
		// lambdas below need no null check of their own.
		func ( *inputMgr );
	}
}

//----------------------------------------------------------------//
void SetSensor ( u8 deviceID, u8 sensorID, const char* name, u32 type ) {
	// The lambda copies the pointer, not the characters of the name. That is enough because it
	// runs before this call returns, while the caller's string still has to exist.
	WithInputMgr ([ = ]( KGEInputMgr& inputMgr ) { inputMgr.SetSensor ( deviceID, sensorID, name, type ); });
}

//----------------------------------------------------------------//
void EnqueueKey ( u8 deviceID, u8 sensorID, u32 keyID, bool down ) {
	// Ordinary keys, modifiers, function keys and navigation keys all meet here and differ only in
	// keyID. A press and a release are separate calls, with down true and then false.
	WithInputMgr ([ = ]( KGEInputMgr& inputMgr ) { inputMgr.EnqueueKeyboardEvent ( deviceID, sensorID, keyID, down ); });
}

} // namespace

//================================================================//
// input configuration
//================================================================//

//----------------------------------------------------------------//
void AKUReserveInputDevices ( u8 total ) {
	// The count is a u8, so one call can ask for 255 devices at most; a larger host value is cut
	// to its low eight bits before it gets here, 256 becoming 0.
	WithInputMgr ([ = ]( KGEInputMgr& inputMgr ) { inputMgr.ReserveDevices ( total ); });
}

//----------------------------------------------------------------//
void AKUReserveInputDeviceSensors ( u8 deviceID, u8 total ) {
	// Sensors are reserved per device, so a host with two devices makes this call once for each.
	WithInputMgr ([ = ]( KGEInputMgr& inputMgr ) { inputMgr.ReserveSensors ( deviceID, total ); });
}

//----------------------------------------------------------------//
void AKUSetInputConfigurationName ( const char* name ) {
	WithInputMgr ([ = ]( KGEInputMgr& inputMgr ) { inputMgr.SetConfigurationName ( name ); });
}

//----------------------------------------------------------------//
void AKUSetInputDevice ( u8 deviceID, const char* name ) {
	WithInputMgr ([ = ]( KGEInputMgr& inputMgr ) { inputMgr.SetDevice ( deviceID, name ); });
}

//----------------------------------------------------------------//
void AKUSetInputDeviceActive ( u8 deviceID, bool active ) {
	WithInputMgr ([ = ]( KGEInputMgr& inputMgr ) { inputMgr.SetDeviceActive ( deviceID, active ); });
}

//----------------------------------------------------------------//
void AKUSetInputDeviceButton ( u8 deviceID, u8 sensorID, const char* name ) {
	// The type is fixed by which function the host calls. This one and the setters below differ
	// only in the KGESensor constant, so a new kind of sensor needs one more such function and no
	// change to SetSensor.
	SetSensor ( deviceID, sensorID, name, KGESensor::BUTTON );
}

void AKUSetInputDeviceCompass ( u8 deviceID, u8 sensorID, const char* name ) {
	SetSensor ( deviceID, sensorID, name, KGESensor::COMPASS );
}

void AKUSetInputDeviceKeyboard ( u8 deviceID, u8 sensorID, const char* name ) {
	SetSensor ( deviceID, sensorID, name, KGESensor::KEYBOARD );
}

void AKUSetInputDeviceLevel ( u8 deviceID, u8 sensorID, const char* name ) {
	SetSensor ( deviceID, sensorID, name, KGESensor::LEVEL );
}

void AKUSetInputDeviceLocation ( u8 deviceID, u8 sensorID, const char* name ) {
	SetSensor ( deviceID, sensorID, name, KGESensor::LOCATION );
}

void AKUSetInputDevicePointer ( u8 deviceID, u8 sensorID, const char* name ) {
	SetSensor ( deviceID, sensorID, name, KGESensor::POINTER );
}

void AKUSetInputDeviceTouch ( u8 deviceID, u8 sensorID, const char* name ) {
	SetSensor ( deviceID, sensorID, name, KGESensor::TOUCH );
}

void AKUSetInputDeviceWheel ( u8 deviceID, u8 sensorID, const char* name ) {
	SetSensor ( deviceID, sensorID, name, KGESensor::WHEEL );
}

//================================================================//
// input events
//================================================================//

//----------------------------------------------------------------//
void AKUEnqueueButtonEvent ( u8 deviceID, u8 sensorID, bool down ) {
	WithInputMgr ([ = ]( KGEInputMgr& inputMgr ) { inputMgr.EnqueueButtonEvent ( deviceID, sensorID, down ); });
}

//----------------------------------------------------------------//
void AKUEnqueueCompassEvent ( u8 deviceID, u8 sensorID, float heading ) {
	WithInputMgr ([ = ]( KGEInputMgr& inputMgr ) { inputMgr.EnqueueCompassEvent ( deviceID, sensorID, heading ); });
}

//----------------------------------------------------------------//
void AKUEnqueueKeyboardEvent ( u8 deviceID, u8 sensorID, int keyID, bool down ) {
	// The host's code is passed on without translation, so it has to be in the numbering the
	// manager uses. The cast keeps the bits: -1 would arrive as 4294967295.
	EnqueueKey ( deviceID, sensorID, ( u32 )keyID, down );
}

// Modifiers and the named keys below have functions of their own, so a host can report them
// without knowing the KGEKeyboardSensor codes.
void AKUEnqueueKeyboardShiftEvent ( u8 deviceID, u8 sensorID, bool down ) {
	EnqueueKey ( deviceID, sensorID, KGEKeyboardSensor::SHIFT, down );
}

void AKUEnqueueKeyboardControlEvent ( u8 deviceID, u8 sensorID, bool down ) {
	EnqueueKey ( deviceID, sensorID, KGEKeyboardSensor::CONTROL, down );
}

void AKUEnqueueKeyboardAltEvent ( u8 deviceID, u8 sensorID, bool down ) {
	EnqueueKey ( deviceID, sensorID, KGEKeyboardSensor::ALT, down );
}

void AKUEnqueueKeyboardFunctionKeyEvent ( u8 deviceID, u8 sensorID, int n, bool down ) {
	// Function key codes are counted on from ALT: n = 1 gives ALT + 1 and n = 12 gives ALT + 12,
	// while n = 0 would give ALT itself. The sum depends on the order of the KGEKeyboardSensor
	// codes, so keep the function keys directly after ALT when changing them.
	EnqueueKey ( deviceID, sensorID, ( u32 )( KGEKeyboardSensor::ALT + n ), down );
}

void AKUEnqueueKeyboardLeftEvent ( u8 deviceID, u8 sensorID, bool down ) {
	EnqueueKey ( deviceID, sensorID, KGEKeyboardSensor::LEFT, down );
}

void AKUEnqueueKeyboardUpEvent ( u8 deviceID, u8 sensorID, bool down ) {
	EnqueueKey ( deviceID, sensorID, KGEKeyboardSensor::UP, down );
}

void AKUEnqueueKeyboardRightEvent ( u8 deviceID, u8 sensorID, bool down ) {
	EnqueueKey ( deviceID, sensorID, KGEKeyboardSensor::RIGHT, down );
}

void AKUEnqueueKeyboardDownEvent ( u8 deviceID, u8 sensorID, bool down ) {
	EnqueueKey ( deviceID, sensorID, KGEKeyboardSensor::DOWN, down );
}

void AKUEnqueueKeyboardPageUpEvent ( u8 deviceID, u8 sensorID, bool down ) {
	EnqueueKey ( deviceID, sensorID, KGEKeyboardSensor::PAGE_UP, down );
}

void AKUEnqueueKeyboardPageDownEvent ( u8 deviceID, u8 sensorID, bool down ) {
	EnqueueKey ( deviceID, sensorID, KGEKeyboardSensor::PAGE_DOWN, down );
}

void AKUEnqueueKeyboardHomeEvent ( u8 deviceID, u8 sensorID, bool down ) {
	EnqueueKey ( deviceID, sensorID, KGEKeyboardSensor::HOME, down );
}

void AKUEnqueueKeyboardEndEvent ( u8 deviceID, u8 sensorID, bool down ) {
	EnqueueKey ( deviceID, sensorID, KGEKeyboardSensor::END, down );
}

void AKUEnqueueKeyboardInsertEvent ( u8 deviceID, u8 sensorID, bool down ) {
	EnqueueKey ( deviceID, sensorID, KGEKeyboardSensor::INSERT, down );
}

//----------------------------------------------------------------//
void AKUEnqueueLevelEvent ( u8 deviceID, u8 sensorID, float x, float y, float z ) {
	WithInputMgr ([ = ]( KGEInputMgr& inputMgr ) { inputMgr.EnqueueLevelEvent ( deviceID, sensorID, x, y, z ); });
}

//----------------------------------------------------------------//
void AKUEnqueueLocationEvent ( u8 deviceID, u8 sensorID, double longitude, double latitude, double altitude, float hAccuracy, float vAccuracy, float speed ) {
	WithInputMgr ([ = ]( KGEInputMgr& inputMgr ) {
		// Longitude comes before latitude, and both are doubles, so the compiler won't notice if a
		// host swaps them. Coordinates stay double because a float has only about seven
		// significant digits, too few for positions within a metre at large longitudes.
		inputMgr.EnqueueLocationEvent ( deviceID, sensorID, longitude, latitude, altitude, hAccuracy, vAccuracy, speed );
	});
}

//----------------------------------------------------------------//
void AKUEnqueuePointerEvent ( u8 deviceID, u8 sensorID, int x, int y ) {
	WithInputMgr ([ = ]( KGEInputMgr& inputMgr ) { inputMgr.EnqueuePointerEvent ( deviceID, sensorID, x, y ); });
}

//----------------------------------------------------------------//
void AKUEnqueueTouchEvent ( u8 deviceID, u8 sensorID, int touchID, bool down, float x, float y ) {
	// touchID tells apart touches on the same sensor. It is passed as unsigned with its bits kept,
	// so equal host ids stay equal and different ones stay different.
	WithInputMgr ([ = ]( KGEInputMgr& inputMgr ) { inputMgr.EnqueueTouchEvent ( deviceID, sensorID, ( u32 )touchID, down, x, y ); });
}

//----------------------------------------------------------------//
void AKUEnqueueTouchCancel ( u8 deviceID, u8 sensorID ) {
	// Takes no touchID, so the cancel is addressed to the sensor as a whole and not to one touch.
	WithInputMgr ([ = ]( KGEInputMgr& inputMgr ) { inputMgr.EnqueueTouchCancel ( deviceID, sensorID ); });
}

//----------------------------------------------------------------//
void AKUEnqueueWheelEvent ( u8 deviceID, u8 sensorID, float value ) {
	WithInputMgr ([ = ]( KGEInputMgr& inputMgr ) { inputMgr.EnqueueWheelEvent ( deviceID, sensorID, value ); });
}
