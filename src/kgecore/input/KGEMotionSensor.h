/*
 * Declares a sensor holding three axis values that change only when an event is parsed.
 */
#ifndef KGE_MOTION_SENSOR_H
#define KGE_MOTION_SENSOR_H

#include "kgecore/input/KGESensor.h"

//================================================================//
// KGEMotionSensor
//================================================================//
// A tilt sensor: the last level reported on three axes.
class KGEMotionSensor :
	public KGESensor {
private:

	// Zero until the first event. The base Reset is not overridden here, and ParseEvent replaces
	// all three together.
	float           mX = 0.0f;
	float           mY = 0.0f;
	float           mZ = 0.0f;

	//----------------------------------------------------------------//
	static int      _getLevel               ( lua_State* L );

public:

	KGE_LUA_FACTORY_CLASS ( KGEMotionSensor )

	//----------------------------------------------------------------//
	void            ParseEvent              ( USStream& eventStream ) override;
	void            RegisterInterfaceTable  ( KGELuaState& state ) override;

	                KGEMotionSensor         ();
};

#endif
