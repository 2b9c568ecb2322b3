/*
 * Declares a sensor that keeps the latest location report, with one private helper serving both
 * the callback and the Lua getter.
 */
#ifndef KGE_LOCATION_SENSOR_H
#define KGE_LOCATION_SENSOR_H

#include "kgecore/input/KGESensor.h"

//================================================================//
// KGELocationSensor
//================================================================//
// A position fix: place, accuracies and speed as last reported.
class KGELocationSensor :
	public KGESensor {
private:

	// These three are doubles to match the eight-byte values in the event; the other three are
	// four-byte floats.
	double          mLongitude = 0.0;
	double          mLatitude = 0.0;
	double          mAltitude = 0.0;
	// All six fields start at zero, so scripts polling before the first event get six zeros, the
	// same as a real report of zeros.
	float           mHAccuracy = 0.0f;
	float           mVAccuracy = 0.0f;
	float           mSpeed = 0.0f;

	//----------------------------------------------------------------//
	// Scripts receive the six values in this order.
	int             PushLocation            ( KGELuaState& state ) const;

	//----------------------------------------------------------------//
	static int      _getLocation            ( lua_State* L );

public:

	KGE_LUA_FACTORY_CLASS ( KGELocationSensor )

	//----------------------------------------------------------------//
	void            ParseEvent              ( USStream& eventStream ) override;
	void            RegisterInterfaceTable  ( KGELuaState& state ) override;

	                KGELocationSensor       ();
};

#endif
