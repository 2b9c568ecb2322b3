#ifndef KGE_SENSOR_H
#define KGE_SENSOR_H

#include "kgecore/lua/KGELuaClass.h"

#include <initializer_list>
#include <string>

class USStream;

//================================================================//
// KGESensor
//================================================================//
// The current state of one input source of a device. The input manager
// resets it at the start of every simulation step and then replays the
// step's queued events into it, one payload each; every event calls the
// script's callback, if one is set. Sensors are made only by their device.
class KGESensor :
	public KGELuaObject {
private:

	u32             mType = 0;
	std::string     mName;
	KGELuaRef       mCallback;

	//----------------------------------------------------------------//
	static int      _setCallback            ( lua_State* L );

protected:

	//----------------------------------------------------------------//
	// The callback on a guarded stack, ready for its arguments; a null
	// state when no callback is set.
	// Calls the callback, if one is set, with the numbers as arguments; what
	// names it in the report of an error no handler heard.
	void                InvokeCallback      ( const char* what, std::initializer_list < double > args );
	KGELuaStateGuard    PushCallback        ();
	static void         PushFlags           ( KGELuaState& state, u32 flags, u32 mask );
	// Pushes the numbers; answers how many.
	static int          PushNumbers         ( KGELuaState& state, std::initializer_list < double > values );

public:

	// The type codes of the input queue.
	enum {
		BUTTON,
		COMPASS,
		JOYSTICK,
		KEYBOARD,
		LEVEL,
		LOCATION,
		POINTER,
		TOUCH,
		WHEEL,
		TOTAL_TYPES,
	};

	// Per-source state bits of buttons, keys and touches.
	enum {
		IS_DOWN     = 1 << 0,
		DOWN        = 1 << 1,   // went down this step
		UP          = 1 << 2,   // went up this step
	};

	//----------------------------------------------------------------//
	// Reads exactly one payload from the queue and updates the state.
	virtual void    ParseEvent              ( USStream& eventStream ) = 0;
	// Clears what only holds for one step.
	virtual void    Reset                   () {}

	const std::string&  GetName             () const { return this->mName; }
	u32                 GetType             () const { return this->mType; }
	bool                HasCallback         () const { return !this->mCallback.IsNil (); }
	void                Init                ( u32 type, const char* name );
	void                RegisterClassTable  ( KGELuaState& state ) override;
	void                RegisterInterfaceTable ( KGELuaState& state ) override;
	const char*         TypeName            () const override { return "KGESensor"; }

	                KGESensor               ();
};

#endif
