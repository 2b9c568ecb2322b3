#ifndef AKU_INPUT_H
#define AKU_INPUT_H

#include "zlcore/zl_types.h"

#include <string>
#include <vector>

// The input configuration a host made for the current context, kept by the
// AKU layer in the form the input manager takes it: numbered devices, each
// with numbered sensors of fixed types.

// Sensor type codes.
enum {
	AKU_SENSOR_BUTTON       = 0,
	AKU_SENSOR_COMPASS      = 1,
	AKU_SENSOR_JOYSTICK     = 2,
	AKU_SENSOR_KEYBOARD     = 3,
	AKU_SENSOR_LEVEL        = 4,
	AKU_SENSOR_LOCATION     = 5,
	AKU_SENSOR_POINTER      = 6,
	AKU_SENSOR_TOUCH        = 7,
	AKU_SENSOR_WHEEL        = 8,
};

struct AKUInputSensorConfig {
	bool                                mIsSet = false;
	u32                                 mType = 0;
	std::string                         mName;
};

struct AKUInputDeviceConfig {
	bool                                mIsSet = false;
	bool                                mActive = true;
	std::string                         mName;
	std::vector < AKUInputSensorConfig > mSensors;
};

struct AKUInputConfig {
	std::string                         mName;
	std::vector < AKUInputDeviceConfig > mDevices;
};

// The current context's configuration; null without a context.
const AKUInputConfig*   AKUGetInputConfiguration    ();

#endif
