#ifndef KGE_KEYBOARD_SENSOR_H
#define KGE_KEYBOARD_SENSOR_H

#include "kgecore/input/KGESensor.h"

//================================================================//
// KGEKeyboardSensor
//================================================================//
// A key set: per key code whether it is held and whether it went down or up
// this step. Only the keys that changed are reset between steps.
class KGEKeyboardSensor :
	public KGESensor {
public:

	enum {
		SHIFT = 256,
		CONTROL,
		ALT,
		F1,
		F2,
		F3,
		F4,
		F5,
		F6,
		F7,
		F8,
		F9,
		F10,
		F11,
		F12,
		LEFT,
		UP,
		RIGHT,
		DOWN,
		PAGE_UP,
		PAGE_DOWN,
		HOME,
		END,
		INSERT,
		TOTAL_KEYS,
	};

private:

	u32             mKeys [ TOTAL_KEYS ];
	u32             mChanged [ TOTAL_KEYS ];
	u32             mChangedCount = 0;

	//----------------------------------------------------------------//
	// The key's state bits; keys beyond the table have none.
	u32             KeyFlags                ( u32 key ) const;
	// The key whose state a key-up releases.
	u32             KeyReleasedBy           ( u32 key ) const;
	// Pushes one boolean per key the argument names.
	static int      PushKeyFlags            ( lua_State* L, u32 mask, bool set );

	//----------------------------------------------------------------//
	static int      _keyDown                ( lua_State* L );
	static int      _keyIsDown              ( lua_State* L );
	static int      _keyIsUp                ( lua_State* L );
	static int      _keyUp                  ( lua_State* L );

public:

	KGE_LUA_FACTORY_CLASS ( KGEKeyboardSensor )

	//----------------------------------------------------------------//
	u32             CountChanged            () const { return this->mChangedCount; }
	void            ParseEvent              ( USStream& eventStream ) override;
	void            RegisterClassTable      ( KGELuaState& state ) override;
	void            RegisterInterfaceTable  ( KGELuaState& state ) override;
	void            Reset                   () override;

	                KGEKeyboardSensor       ();
};

#endif
