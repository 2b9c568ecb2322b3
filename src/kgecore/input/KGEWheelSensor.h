/*
 * Declares a sensor whose wheel events feed two numbers that scripts can read, one lasting and one
 * cleared by Reset.
 */
#ifndef KGE_WHEEL_SENSOR_H
#define KGE_WHEEL_SENSOR_H

#include "kgecore/input/KGESensor.h"

//================================================================//
// KGEWheelSensor
//================================================================//
// A wheel: the value accumulated over all turns and the last turn of this step.
class KGEWheelSensor :
	public KGESensor {
private:

	// Changed by ParseEvent alone; Reset leaves it, so scripts can compare it between steps.
	float           mValue = 0.0f;
	// Stays 0 from a Reset until the next event.
	float           mDelta = 0.0f;

	//----------------------------------------------------------------//
	static int      _getDelta               ( lua_State* L );
	static int      _getValue               ( lua_State* L );

public:

	KGE_LUA_FACTORY_CLASS ( KGEWheelSensor )

	//----------------------------------------------------------------//
	void            ParseEvent              ( USStream& eventStream ) override;
	void            RegisterInterfaceTable  ( KGELuaState& state ) override;
	void            Reset                   () override;

	                KGEWheelSensor          ();
};

#endif
