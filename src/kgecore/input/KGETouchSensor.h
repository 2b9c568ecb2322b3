/*
 * Holds the touches of one sensor and what is needed to count repeated taps. ParseEvent and Reset
 * change the slot arrays, and the static Lua functions read them for scripts. Scripts know a touch
 * by its slot, which stays the same from down to lift; the touch ID is not passed to them.
 */
#ifndef KGE_TOUCH_SENSOR_H
#define KGE_TOUCH_SENSOR_H

#include "kgecore/input/KGESensor.h"

//================================================================//
// KGETouchSensor
//================================================================//
// Up to 16 touches in fixed slots, in order of arrival, and the recently
// lifted ones that let a new touch count as a repeated tap.
class KGETouchSensor :
	public KGESensor {
public:

	enum {
		TOUCH_DOWN,
		TOUCH_MOVE,
		TOUCH_UP,
		TOUCH_CANCEL,
	};

	static constexpr u32 MAX_TOUCHES = 16;
	// One past the last slot, 15, so a result has to be tested against it before it is used as an
	// index.
	static constexpr u32 UNKNOWN_TOUCH = MAX_TOUCHES;     // an active-list entry naming no slot
	static constexpr float DEFAULT_TAP_MARGIN = 50.0f;
	static constexpr float DEFAULT_TAP_TIME = 0.6f;

private:

	struct Touch {
		u32         mState;
		float       mTime;
		float       mX;
		float       mY;
		u32         mTouchID;
		u32         mTapCount;
	};

	// What remains of a lifted touch once its slot can go to another, kept for CountTaps.
	struct LingerTouch {
		float       mTime;
		float       mX;
		float       mY;
		u32         mTapCount;
	};

	bool            mAcceptCancel = false;
	// In order of arrival below mTop, UNKNOWN_TOUCH from there on. Neither stack has an
	// initializer; the constructor's Clear fills both.
	u32             mActiveStack [ MAX_TOUCHES ];
	// Valid from mTop upward, so the two stacks together name each slot once: with mTop at 3,
	// three slots are active and 13 free.
	u32             mFreeStack [ MAX_TOUCHES ];
	u32             mLingerTop = 0;
	LingerTouch     mLingerTouches [ MAX_TOUCHES ];
	Touch           mTouches [ MAX_TOUCHES ];
	u32             mTop = 0;
	float           mTapMargin = DEFAULT_TAP_MARGIN;
	float           mTapTime = DEFAULT_TAP_TIME;

	//----------------------------------------------------------------//
	void            AddLingerTouch          ( const Touch& touch );
	void            Clear                   ();
	u32             CountTaps               ( float x, float y, float time ) const;
	u32             FindTouch               ( u32 touchID ) const;
	// The slot of a new touch; UNKNOWN_TOUCH when all are in use.
	u32             NewTouch                ();
	// The slot named by a method's argument 2; UNKNOWN_TOUCH for none.
	static u32      SlotArg                 ( KGELuaState& state );

	//----------------------------------------------------------------//
	static int      _down                   ( lua_State* L );
	static int      _getActiveTouches       ( lua_State* L );
	static int      _getTouch               ( lua_State* L );
	static int      _hasTouches             ( lua_State* L );
	static int      _isDown                 ( lua_State* L );
	static int      _setAcceptCancel        ( lua_State* L );
	static int      _setTapMargin           ( lua_State* L );
	static int      _setTapTime             ( lua_State* L );
	static int      _up                     ( lua_State* L );

	static int      PushSlotFlags           ( lua_State* L, u32 mask );

public:

	KGE_LUA_FACTORY_CLASS ( KGETouchSensor )

	//----------------------------------------------------------------//
	u32             CountActive             () const { return this->mTop; }
	// Entries past the tap time are still counted until the next Reset removes them.
	u32             CountLingering          () const { return this->mLingerTop; }
	void            ParseEvent              ( USStream& eventStream ) override;
	void            RegisterClassTable      ( KGELuaState& state ) override;
	void            RegisterInterfaceTable  ( KGELuaState& state ) override;
	void            Reset                   () override;

	                KGETouchSensor          ();
};

#endif
