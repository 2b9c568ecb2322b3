// Recorded input replayed through the host's enqueue functions: a stream of
// events for two devices (the second inactive), any device and sensor index,
// any values, with Lua callbacks on every sensor and queue updates between.

#include "FuzzContext.h"
#include "FuzzInput.h"
#include "kgecore/core/KGEGlobals.h"
#include "kgecore/input/KGEInputMgr.h"

#include <cstring>

namespace {

// The order is fixed: Configure passes each index as a literal next to its name, so "touch" has to
// stay at 4. The names are also the fields that the Lua script looks up on the device.
const char* const SENSORS [] = { "keyboard", "pointer", "button", "wheel", "touch", "location", "compass", "level" };
const u8 SENSOR_COUNT = sizeof ( SENSORS ) / sizeof ( SENSORS [ 0 ]);

//----------------------------------------------------------------//
void Configure () {

	AKUSetInputConfigurationName ( "fuzz" );
	AKUReserveInputDevices ( 2 );
	for ( u8 device = 0; device < 2; ++device ) {
		AKUSetInputDevice ( device, device ? "other" : "device" );
		AKUReserveInputDeviceSensors ( device, SENSOR_COUNT );
		AKUSetInputDeviceKeyboard ( device, 0, SENSORS [ 0 ]);
		AKUSetInputDevicePointer ( device, 1, SENSORS [ 1 ]);
		AKUSetInputDeviceButton ( device, 2, SENSORS [ 2 ]);
		AKUSetInputDeviceWheel ( device, 3, SENSORS [ 3 ]);
		AKUSetInputDeviceTouch ( device, 4, SENSORS [ 4 ]);
		AKUSetInputDeviceLocation ( device, 5, SENSORS [ 5 ]);
		AKUSetInputDeviceCompass ( device, 6, SENSORS [ 6 ]);
		AKUSetInputDeviceLevel ( device, 7, SENSORS [ 7 ]);
	}
	// Device 1 keeps a full set of sensors but is switched off, so events sent to it name sensors
	// that exist on a device that is not active.
	AKUSetInputDeviceActive ( 1, false );
	// Only device 0 gets callbacks. Several of them query their own sensor while the event is
	// being delivered, so the getters also run with whatever key or touch the input chose. select
	// ( 2, ... ) hands getTouch every callback argument from the second on.
	AKURunString (
		"local d = KGEInputMgr.device\n"
		"local function note ( ... ) local t = { ... } end\n"
		"for _, name in ipairs { 'keyboard', 'button', 'wheel', 'location', 'compass', 'level' } do d [ name ]:setCallback ( note ) end\n"
		"d.pointer:setCallback ( function ( x, y ) note ( d.pointer:getLoc ()) end )\n"
		"d.touch:setCallback ( function ( ... ) note ( d.touch:getActiveTouches ()) note ( d.touch:getTouch ( select ( 2, ... ))) end )\n"
		"d.keyboard:setCallback ( function ( key, down ) note ( d.keyboard:keyIsDown ( key ), d.keyboard:keyDown ( 'a' )) end )\n" );
}

//----------------------------------------------------------------//
float Float ( FuzzInput& input ) {
	// The bits are copied, not converted, so NaN, infinities and denormals all occur: 0x7f800000
	// becomes positive infinity.
	uint32_t bits = input.U32 ();
	float value;
	memcpy ( &value, &bits, sizeof ( value ));
	return value;
}

//----------------------------------------------------------------//
double Double ( FuzzInput& input ) {
	// The cast has to come before the shift, since shifting a 32-bit value by 32 is undefined.
	uint64_t bits = ( uint64_t )input.U32 () << 32 | input.U32 ();
	double value;
	memcpy ( &value, &bits, sizeof ( value ));
	return value;
}

//----------------------------------------------------------------//
void Replay ( FuzzInput& input, KGEInputMgr& inputMgr ) {

	while ( !input.Empty ()) {
		u8 op = input.Byte ();
		u8 device = input.Byte () % 3;                  // 2 is no device
		// The sensor is drawn independently of the event kind, so a button event may be aimed at
		// the pointer. The value 8 is one past the last reserved sensor.
		u8 sensor = input.Byte () % ( SENSOR_COUNT + 1 );
		// The top bit is the down flag and the low five bits pick the event. 0x82, for example, is
		// case 2 with down set: a key press.
		bool down = op & 0x80;
		switch ( op & 0x1f ) {
			case 0:     AKUEnqueueButtonEvent ( device, sensor, down ); break;
			case 1:     AKUEnqueueCompassEvent ( device, sensor, Float ( input )); break;
			case 2:     AKUEnqueueKeyboardEvent ( device, sensor, ( int )input.U32 (), down ); break;
			case 3:     AKUEnqueueKeyboardShiftEvent ( device, sensor, down ); break;
			case 4:     AKUEnqueueKeyboardControlEvent ( device, sensor, down ); break;
			case 5:     AKUEnqueueKeyboardAltEvent ( device, sensor, down ); break;
			// Going through s8 makes negative codes possible: 0xff arrives as -1.
			case 6:     AKUEnqueueKeyboardFunctionKeyEvent ( device, sensor, ( int )( s8 )input.Byte (), down ); break;
			case 7:     AKUEnqueueKeyboardLeftEvent ( device, sensor, down ); break;
			case 8:     AKUEnqueueKeyboardHomeEvent ( device, sensor, down ); break;
			case 9:     AKUEnqueueLevelEvent ( device, sensor, Float ( input ), Float ( input ), Float ( input )); break;
			case 10: {
				// Separate declarators are evaluated left to right, so the three doubles leave the
				// input in a fixed order, which call arguments would not guarantee.
				double lon = Double ( input ), lat = Double ( input ), alt = Double ( input );
				AKUEnqueueLocationEvent ( device, sensor, lon, lat, alt, Float ( input ), Float ( input ), Float ( input ));
				break;
			}
			case 11:    AKUEnqueuePointerEvent ( device, sensor, ( int )input.U32 (), ( int )input.U32 ()); break;
			case 12: {
				int touch = ( int )( s8 )input.Byte ();
				AKUEnqueueTouchEvent ( device, sensor, touch, down, Float ( input ), Float ( input ));
				break;
			}
			case 13:    AKUEnqueueTouchCancel ( device, sensor ); break;
			case 14:    AKUEnqueueWheelEvent ( device, sensor, Float ( input )); break;
			// The values 15 to 31 all land here, so over half of the op codes run an update and
			// events are handled in short batches.
			default:    inputMgr.Update (); break;
		}
	}
	// Handles the events enqueued since the last update in the loop.
	inputMgr.Update ();
}

} // namespace

//----------------------------------------------------------------//
extern "C" int LLVMFuzzerTestOneInput ( const uint8_t* data, size_t size ) {

	// The context is built anew for each input because the events change device state, which would
	// otherwise carry over into the next run.
	FuzzContext context;
	Configure ();
	KGEInputMgr* inputMgr = KGEGlobals::Find < KGEInputMgr >();
	if ( !inputMgr ) abort ();

	FuzzInput input ( data, size );
	Replay ( input, *inputMgr );
	return 0;
}
