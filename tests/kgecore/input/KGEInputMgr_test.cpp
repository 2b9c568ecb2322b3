/*
 * Checks which events the manager accepts, when it delivers them, and what becomes of them if
 * their device or sensor changes in between. Device, sensor and type are checked when an event is
 * enqueued, and the sensor is looked up again when the next step replays the queue, so an accepted
 * event can still find its target gone. Tests enqueue in C++, call Step, and read the outcome
 * through Lua callbacks and queries. GetQueuedBytes tells whether an event was taken.
 */
#include "InputFixture.h"

#include <functional>

namespace {

class KGEInputMgrTest : public InputFixture {};

//----------------------------------------------------------------//
TEST_F ( KGEInputMgrTest, ScriptsReachDevicesAndSensorsByName ) {

	// Sensors appear as fields of the device under the names given to SetSensor, with a class that
	// follows from the sensor type.
	Script (
		"assert ( KGEInputMgr.configuration == 'AKUGlut' )\n"
		"assert ( device:getClassName () == 'KGEInputDevice' )\n"
		"assert ( device.keyboard:getClassName () == 'KGEKeyboardSensor' )\n"
		"assert ( device.mouseLeft:getClassName () == 'KGEButtonSensor' )\n"
		"assert ( device.touch:getClass () == KGETouchSensor )\n"
		"assert ( KGEKeyboardSensor.SHIFT == 256 and KGEKeyboardSensor.INSERT == 279 and KGEKeyboardSensor.F5 == 263 )\n"
		"assert ( KGETouchSensor.TOUCH_CANCEL == 3 )\n"
	);
	EXPECT_TRUE ( LuaReports::Errors ().empty ()) << ReportedErrors ();
}

//----------------------------------------------------------------//
TEST_F ( KGEInputMgrTest, ScriptsCannotCreateDevicesOrSensors ) {

	Script ( "assert ( KGEInputDevice.new () == nil and KGEKeyboardSensor.new () == nil and KGETouchSensor.new () == nil )" );
	// A refused new returns nil and files a report instead of raising a Lua error, so the script
	// runs to its end and leaves one report for each of the three calls.
	EXPECT_EQ ( LuaReports::Errors ().size (), 3u ) << ReportedErrors ();
	EXPECT_NE ( ReportedErrors ().find ( "Method 'new' is unsupported" ), std::string::npos ) << ReportedErrors ();
}

//----------------------------------------------------------------//
// None of these reaches the queue.
TEST_F ( KGEInputMgrTest, EventsWithoutAMatchingActiveSensorAreDropped ) {

	struct Case {
		const char*                                 mName;
		std::function < void ( KGEInputMgr& )>      mEnqueue;
	};
	// The cases share one manager and run in this order. The last two deactivate device 0 and then
	// remove the slots, so a case added after them would be dropped for that reason and prove
	// nothing of its own.
	const Case cases [] = {
		{ "button event to the keyboard", []( KGEInputMgr& mgr ) { mgr.EnqueueButtonEvent ( 0, KEYBOARD, true ); }},
		{ "key event to a button", []( KGEInputMgr& mgr ) { mgr.EnqueueKeyboardEvent ( 0, BUTTON, 'a', true ); }},
		{ "touch cancel to the pointer", []( KGEInputMgr& mgr ) { mgr.EnqueueTouchCancel ( 0, POINTER ); }},
		{ "unknown device", []( KGEInputMgr& mgr ) { mgr.EnqueueKeyboardEvent ( 7, KEYBOARD, 'a', true ); }},
		{ "highest device number", []( KGEInputMgr& mgr ) { mgr.EnqueueKeyboardEvent ( 255, KEYBOARD, 'a', true ); }},
		{ "unknown sensor", []( KGEInputMgr& mgr ) { mgr.EnqueueWheelEvent ( 0, 200, 1.0f ); }},
		{ "inactive device", []( KGEInputMgr& mgr ) { mgr.SetDeviceActive ( 0, false ); mgr.EnqueueWheelEvent ( 0, WHEEL, 1.0f ); }},
		{ "no devices", []( KGEInputMgr& mgr ) { mgr.ReserveDevices ( 0 ); mgr.EnqueueWheelEvent ( 0, WHEEL, 1.0f ); }},
	};
	for ( const Case& test : cases ) {
		test.mEnqueue ( *mInputMgr );
		EXPECT_EQ ( mInputMgr->GetQueuedBytes (), 0u ) << test.mName;
	}
}

//----------------------------------------------------------------//
TEST_F ( KGEInputMgrTest, ConfigurationBeyondTheReservedSlotsIsIgnored ) {

	// Only device slot 0 is reserved, so 1 is the first number outside, just as TOTAL_SENSORS is
	// for the sensors.
	mInputMgr->SetDevice ( 1, "other" );
	mInputMgr->ReserveSensors ( 3, 4 );
	mInputMgr->SetSensor ( 0, TOTAL_SENSORS, "beyond", KGESensor::BUTTON );
	// A bad type is refused before the slot is touched: mouseLeft must still be in it below.
	mInputMgr->SetSensor ( 0, BUTTON, "bad", 9 );
	mInputMgr->SetDeviceActive ( 9, false );

	EXPECT_EQ ( mInputMgr->GetDevice ( 1 ), nullptr );
	EXPECT_EQ ( mInputMgr->GetSensor ( 0, TOTAL_SENSORS ), nullptr );
	EXPECT_EQ ( mInputMgr->GetSensor ( 0, BUTTON )->GetName (), "mouseLeft" );
	Script ( "assert ( KGEInputMgr.other == nil and device.beyond == nil and device.bad == nil )" );
}

//----------------------------------------------------------------//
TEST_F ( KGEInputMgrTest, EventsReplayInOrderInTheNextStepOnly ) {

	// The callback notes the key code and the direction, so pressing 'x' becomes "120+" and
	// releasing it "120-".
	Script ( "seen = {} device.keyboard:setCallback ( function ( key, down ) table.insert ( seen, key .. ( down and '+' or '-' )) end )" );
	mInputMgr->EnqueueKeyboardEvent ( 0, KEYBOARD, 'x', true );
	mInputMgr->EnqueueKeyboardEvent ( 0, KEYBOARD, 'y', true );
	mInputMgr->EnqueueKeyboardEvent ( 0, KEYBOARD, 'x', false );
	// Three key events at 8 bytes each.
	EXPECT_EQ ( mInputMgr->GetQueuedBytes (), 24u );
	Script ( "assert ( #seen == 0 )" );

	Step ();
	EXPECT_EQ ( mInputMgr->GetQueuedBytes (), 0u );
	EXPECT_EQ ( Text ( "table.concat ( seen, ' ' )" ), "120+ 121+ 120-" );
	// Within one step 'x' went down and came up, so both of its flags are set, while 'y' was not
	// released and stays held.
	Script ( "assert ( device.keyboard:keyDown ( 'x' ) and device.keyboard:keyUp ( 'x' ) and device.keyboard:keyIsDown ( 'y' ))" );

	// a catch-up step of the same frame: nothing replayed, per-step flags cleared
	Step ();
	EXPECT_EQ ( Text ( "#seen" ), "3" );
	Script ( "assert ( not device.keyboard:keyDown ( 'x' ) and not device.keyboard:keyUp ( 'x' ) and device.keyboard:keyIsDown ( 'y' ))" );
}

//----------------------------------------------------------------//
TEST_F ( KGEInputMgrTest, DeactivatingADeviceKeepsWhatIsQueued ) {

	mInputMgr->EnqueueButtonEvent ( 0, BUTTON, true );
	mInputMgr->SetDeviceActive ( 0, false );
	// The active flag is checked when an event is enqueued, not when it is replayed. The press
	// above was already queued and still arrives; this release is dropped, so the button stays
	// down.
	mInputMgr->EnqueueButtonEvent ( 0, BUTTON, false );
	Step ();
	Script ( "assert ( device.mouseLeft:isDown () and not device.mouseLeft:up ())" );
}

//----------------------------------------------------------------//
TEST_F ( KGEInputMgrTest, ResetAllDropsTheQueueAndThePerStepState ) {

	mInputMgr->EnqueueButtonEvent ( 0, BUTTON, true );
	Step ();
	mInputMgr->EnqueueButtonEvent ( 0, BUTTON, false );
	// The queued release is thrown away, so the button still counts as held. Only the flag saying
	// that it went down in the last step is cleared.
	mInputMgr->ResetAll ();
	EXPECT_EQ ( mInputMgr->GetQueuedBytes (), 0u );
	Script ( "assert ( device.mouseLeft:isDown () and not device.mouseLeft:down ())" );
}

//----------------------------------------------------------------//
// The queued payloads of a sensor that is gone, or that now has another
// type, are skipped whole: the events after them still arrive intact.
TEST_F ( KGEInputMgrTest, EventsOfAReplacedSensorAreSkippedByTheirSize ) {

	struct Case {
		const char*                                 mName;
		std::function < void ( KGEInputMgr& )>      mEnqueue;
	};
	// The payloads differ in make-up, from a touch cancel that carries no coordinates to a
	// location with three doubles and three floats, so a single fixed skip size would not pass.
	const Case cases [] = {
		{ "key", []( KGEInputMgr& mgr ) { mgr.EnqueueKeyboardEvent ( 0, KEYBOARD, 'q', true ); }},
		{ "touch", []( KGEInputMgr& mgr ) { mgr.EnqueueTouchEvent ( 0, TOUCH, 1, true, 3.0f, 4.0f ); }},
		{ "touch cancel", []( KGEInputMgr& mgr ) { mgr.EnqueueTouchCancel ( 0, TOUCH ); }},
		{ "location", []( KGEInputMgr& mgr ) { mgr.EnqueueLocationEvent ( 0, LOCATION, 1.0, 2.0, 3.0, 4.0f, 5.0f, 6.0f ); }},
		{ "level", []( KGEInputMgr& mgr ) { mgr.EnqueueLevelEvent ( 0, LEVEL, 1.0f, 2.0f, 3.0f ); }},
	};
	for ( const Case& test : cases ) {
		// The round before turned the other sensors into wheels, so they are set up again. This
		// replaces the button too, which is why its callback is installed afterwards.
		ConfigureSensors ();
		Script ( "presses = 0 device.mouseLeft:setCallback ( function () presses = presses + 1 end )" );
		// The event under test sits between a press and a release of the button. If too few or too
		// many bytes were skipped, the release would be misread and the count below would not
		// reach 2.
		mInputMgr->EnqueueButtonEvent ( 0, BUTTON, true );
		test.mEnqueue ( *mInputMgr );
		mInputMgr->EnqueueButtonEvent ( 0, BUTTON, false );

		// every sensor but the button gets replaced by a wheel
		for ( u8 sensor = 0; sensor < TOTAL_SENSORS; ++sensor ) {
			if ( sensor != BUTTON ) mInputMgr->SetSensor ( 0, sensor, "replaced", KGESensor::WHEEL );
		}
		std::string out = StepOutput ();
		EXPECT_NE ( out.find ( "Warning: Sensor couldn't be found: " ), std::string::npos ) << test.mName;
		EXPECT_EQ ( Text ( "presses" ), "2" ) << test.mName;
		Script ( "assert ( device.mouseLeft:down () and device.mouseLeft:up () and not device.mouseLeft:isDown ())" );
		// The skipped payload must not be taken for wheel movement either, although a wheel now
		// sits in the slot it was meant for.
		Script ( "assert ( device.replaced:getValue () == 0 )" );
	}
}

//----------------------------------------------------------------//
TEST_F ( KGEInputMgrTest, EventsOfARemovedDeviceAreSkipped ) {

	mInputMgr->EnqueueKeyboardEvent ( 0, KEYBOARD, 'q', true );
	// Reserving again empties the slots. Number 0 is still in range, but no device is there when
	// the queued event is replayed, hence the warning for sensor 0 of device 0.
	mInputMgr->ReserveDevices ( 2 );
	std::string out = StepOutput ();
	EXPECT_NE ( out.find ( "Warning: Sensor couldn't be found: 0 (device: 0)" ), std::string::npos ) << out;
	EXPECT_EQ ( mInputMgr->GetQueuedBytes (), 0u );
}

//----------------------------------------------------------------//
// Devices and sensors that lose their slot are released: a script still
// holding one keeps a usable object, and nothing leaks.
TEST_F ( KGEInputMgrTest, ReplacedDevicesAndSensorsStayUsableFromScripts ) {

	Script ( "oldKeyboard = device.keyboard" );
	// The three calls take objects out of their slots in different ways: a sensor replaced, a
	// device replaced, and the slots reserved anew.
	mInputMgr->SetSensor ( 0, KEYBOARD, "keyboard", KGESensor::KEYBOARD );
	mInputMgr->SetDevice ( 0, "device" );
	mInputMgr->ReserveDevices ( 1 );
	// A full collection comes before the check, so the old keyboard can have survived only through
	// the script's own reference.
	ForceCollect ();
	Script ( "assert ( oldKeyboard:keyIsUp ( 'a' ) and oldKeyboard ~= KGEInputMgr.device )" );
}

//----------------------------------------------------------------//
// A callback's error is reported and the replay goes on.
TEST_F ( KGEInputMgrTest, ScriptErrorsInCallbacksDoNotStopTheReplay ) {

	Script ( "device.keyboard:setCallback ( function () error ( 'broken callback' ) end )" );
	Script ( "clicks = 0 device.mouseLeft:setCallback ( function () clicks = clicks + 1 end )" );
	mInputMgr->EnqueueKeyboardEvent ( 0, KEYBOARD, 'a', true );
	// This event is queued behind the one whose callback fails, so a click is counted only if the
	// replay carries on.
	mInputMgr->EnqueueButtonEvent ( 0, BUTTON, true );
	Step ();
	EXPECT_NE ( ReportedErrors ().find ( "broken callback" ), std::string::npos ) << ReportedErrors ();
	EXPECT_EQ ( Text ( "clicks" ), "1" );
	// The key's state is recorded even though its callback raised an error.
	Script ( "assert ( device.keyboard:keyIsDown ( 'a' ))" );
}

} // namespace
