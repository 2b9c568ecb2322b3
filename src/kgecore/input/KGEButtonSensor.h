/*
 * Declares a button sensor whose whole condition is one word of flag bits, written by ParseEvent,
 * partly cleared by Reset and read by the Lua functions and GetState. Reset has to run once per
 * step, after scripts have looked, for down and up to mean "this step".
 */
#ifndef KGE_BUTTON_SENSOR_H
#define KGE_BUTTON_SENSOR_H

#include "kgecore/input/KGESensor.h"

//================================================================//
// KGEButtonSensor
//================================================================//
// One button: whether it is held, and whether it went down or up this step.
class KGEButtonSensor :
	public KGESensor {
private:

	// Zero means released with no change recorded, the condition before the first event.
	u32             mState = 0;

	//----------------------------------------------------------------//
	static int      _down                   ( lua_State* L );
	static int      _isDown                 ( lua_State* L );
	static int      _isUp                   ( lua_State* L );
	static int      _up                     ( lua_State* L );

public:

	KGE_LUA_FACTORY_CLASS ( KGEButtonSensor )

	//----------------------------------------------------------------//
	u32             GetState                () const { return this->mState; }
	void            ParseEvent              ( USStream& eventStream ) override;
	void            RegisterInterfaceTable  ( KGELuaState& state ) override;
	void            Reset                   () override;

	                KGEButtonSensor         ();
};

#endif
