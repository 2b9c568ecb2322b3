/*
 * Declares a sensor that holds a single heading, replaced by each event and without any history.
 * It overrides no Reset, so the value carries over from step to step until another event arrives.
 */
#ifndef KGE_COMPASS_SENSOR_H
#define KGE_COMPASS_SENSOR_H

#include "kgecore/input/KGESensor.h"

//================================================================//
// KGECompassSensor
//================================================================//
// A compass: the last heading reported.
class KGECompassSensor :
	public KGESensor {
private:

	// Scripts read 0 until the first event, the same as a reported heading of 0.
	float           mHeading = 0.0f;

	//----------------------------------------------------------------//
	static int      _getHeading             ( lua_State* L );

public:

	KGE_LUA_FACTORY_CLASS ( KGECompassSensor )

	//----------------------------------------------------------------//
	void            ParseEvent              ( USStream& eventStream ) override;
	void            RegisterInterfaceTable  ( KGELuaState& state ) override;

	                KGECompassSensor        ();
};

#endif
