#ifndef KGE_POINTER_SENSOR_H
#define KGE_POINTER_SENSOR_H

#include "kgecore/input/KGESensor.h"

//================================================================//
// KGEPointerSensor
//================================================================//
// A pointer: its last position in window pixels. Scripts also show and hide
// the host's cursor through it.
class KGEPointerSensor :
	public KGESensor {
public:

private:

	s32             mX = 0;
	s32             mY = 0;

	//----------------------------------------------------------------//
	static int      _getLoc                 ( lua_State* L );
	static int      _show                   ( lua_State* L );

public:

	KGE_LUA_FACTORY_CLASS ( KGEPointerSensor )

	//----------------------------------------------------------------//
	void            ParseEvent              ( USStream& eventStream ) override;
	void            RegisterInterfaceTable  ( KGELuaState& state ) override;

	                KGEPointerSensor        ();
};

#endif
