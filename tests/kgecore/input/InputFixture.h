/*
 * Gives input tests a script context in which KGEInputMgr holds one device with nine sensors,
 * reachable from C++ by slot number and from Lua by name. SetUp registers the classes first, then
 * builds the device, and only then binds the Lua global device. Events enqueued through mInputMgr
 * wait in its queue until Step runs the manager's update, which hands them to the sensors.
 */
#ifndef TESTS_INPUT_FIXTURE_H
#define TESTS_INPUT_FIXTURE_H

#include "kgecore/input/KGEButtonSensor.h"
#include "kgecore/input/KGECompassSensor.h"
#include "kgecore/input/KGEInputMgr.h"
#include "kgecore/input/KGEJoystickSensor.h"
#include "kgecore/input/KGEKeyboardSensor.h"
#include "kgecore/input/KGELocationSensor.h"
#include "kgecore/input/KGEMotionSensor.h"
#include "kgecore/input/KGEPointerSensor.h"
#include "kgecore/input/KGETouchSensor.h"
#include "kgecore/input/KGEWheelSensor.h"
#include "support/LuaScriptFixture.h"

// A context with the input classes published and one device, "device", whose
// sensors are numbered as below. Scripts find it as KGEInputMgr.device.
class InputFixture : public LuaScriptFixture {
protected:

	// The values are slot numbers from 0, so TOTAL_SENSORS (9) is both the number of slots to
	// reserve and the first sensor number out of range.
	enum {
		KEYBOARD,
		POINTER,
		BUTTON,
		WHEEL,
		TOUCH,
		LOCATION,
		COMPASS,
		LEVEL,
		JOYSTICK,
		TOTAL_SENSORS,
	};

	KGEInputMgr*    mInputMgr = nullptr;

	void SetUp () override {
		LuaScriptFixture::SetUp ();
		RegisterClass < KGEInputMgr >();
		RegisterClass < KGEInputDevice >();
		RegisterClass < KGEButtonSensor >();
		RegisterClass < KGECompassSensor >();
		RegisterClass < KGEJoystickSensor >();
		RegisterClass < KGEKeyboardSensor >();
		RegisterClass < KGELocationSensor >();
		RegisterClass < KGEMotionSensor >();
		RegisterClass < KGEPointerSensor >();
		RegisterClass < KGETouchSensor >();
		RegisterClass < KGEWheelSensor >();

		mInputMgr = KGEGlobals::Get < KGEInputMgr >();
		mInputMgr->SetConfigurationName ( "AKUGlut" );
		// The slot has to exist first: SetDevice on a number that is not reserved is ignored.
		mInputMgr->ReserveDevices ( 1 );
		mInputMgr->SetDevice ( 0, "device" );
		ConfigureSensors ();
		Script ( "device = KGEInputMgr.device" );
	}

	// Device 0's sensors, made afresh.
	void ConfigureSensors () {
		mInputMgr->ReserveSensors ( 0, TOTAL_SENSORS );
		mInputMgr->SetSensor ( 0, KEYBOARD, "keyboard", KGESensor::KEYBOARD );
		mInputMgr->SetSensor ( 0, POINTER, "pointer", KGESensor::POINTER );
		mInputMgr->SetSensor ( 0, BUTTON, "mouseLeft", KGESensor::BUTTON );
		mInputMgr->SetSensor ( 0, WHEEL, "wheel", KGESensor::WHEEL );
		mInputMgr->SetSensor ( 0, TOUCH, "touch", KGESensor::TOUCH );
		mInputMgr->SetSensor ( 0, LOCATION, "location", KGESensor::LOCATION );
		mInputMgr->SetSensor ( 0, COMPASS, "compass", KGESensor::COMPASS );
		mInputMgr->SetSensor ( 0, LEVEL, "level", KGESensor::LEVEL );
		mInputMgr->SetSensor ( 0, JOYSTICK, "joystick", KGESensor::JOYSTICK );
	}

	// One simulation step's worth of input handling.
	void Step () {
		mInputMgr->Update ();
	}

	// Standard output written while the step ran.
	std::string StepOutput () {
		// The capture starts here, so output written while events were being enqueued is not part
		// of the returned text.
		testing::internal::CaptureStdout ();
		Step ();
		return testing::internal::GetCapturedStdout ();
	}
};

#endif
