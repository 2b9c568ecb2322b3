/*
 * Declares a sensor that holds one two-axis vector, overwritten by each parsed event and readable
 * from Lua.
 */
#ifndef KGE_JOYSTICK_SENSOR_H
#define KGE_JOYSTICK_SENSOR_H

#include "kgecore/input/KGESensor.h"

//================================================================//
// KGEJoystickSensor
//================================================================//
// A joystick: the last vector reported. No host feeds it here.
class KGEJoystickSensor :
	public KGESensor {
private:

	// Both start at zero, so getVector gives 0, 0 until an event is parsed.
	float           mX = 0.0f;
	float           mY = 0.0f;

	//----------------------------------------------------------------//
	static int      _getVector              ( lua_State* L );

public:

	KGE_LUA_FACTORY_CLASS ( KGEJoystickSensor )

	//----------------------------------------------------------------//
	void            ParseEvent              ( USStream& eventStream ) override;
	// An override has to call the base version as well, which supplies setCallback.
	void            RegisterInterfaceTable  ( KGELuaState& state ) override;

	                KGEJoystickSensor       ();
};

#endif
