/*
 * Turns queued touch payloads into per-slot state that scripts can poll, and into a callback call
 * as each event arrives. ParseEvent finds or allots a slot by touch ID, and NewTouch and Reset
 * move slots between two arrays that share mTop: below it the active array names the slots in use,
 * from it upward the free array names the rest. A lifted touch keeps its slot until the next
 * Reset, so Reset has to run before each step's events. Lifts also leave an entry in the linger
 * list, from which CountTaps works out repeated taps.
 */
#include "kgecore/input/KGETouchSensor.h"
#include "kgecore/core/KGELogMgr.h"
#include "uslscore/system/USClock.h"
#include "uslscore/stream/USStream.h"

//================================================================//
// KGETouchSensor
//================================================================//

//----------------------------------------------------------------//
void KGETouchSensor::AddLingerTouch ( const Touch& touch ) {

	if ( this->mLingerTop >= MAX_TOUCHES ) return;
	LingerTouch& linger = this->mLingerTouches [ this->mLingerTop++ ];
	linger.mTime = touch.mTime;
	linger.mX = touch.mX;
	linger.mY = touch.mY;
	linger.mTapCount = touch.mTapCount;
}

//----------------------------------------------------------------//
void KGETouchSensor::Clear () {

	// Drops the touches without setting UP, and leaves the tap margin, tap time and cancel setting
	// as they are.
	this->mTop = 0;
	this->mLingerTop = 0;
	for ( u32 i = 0; i < MAX_TOUCHES; ++i ) {
		this->mTouches [ i ] = Touch ();
		this->mActiveStack [ i ] = UNKNOWN_TOUCH;
		this->mFreeStack [ i ] = i;
	}
}

//----------------------------------------------------------------//
// The highest tap count of a lifted touch near this place and recent enough.
u32 KGETouchSensor::CountTaps ( float x, float y, float time ) const {

	u32 taps = 0;
	for ( u32 i = 0; i < this->mLingerTop; ++i ) {
		const LingerTouch& linger = this->mLingerTouches [ i ];
		// A square with its edges excluded: with a margin of 50 and x at 100, a lift at 149 is
		// near and one at 150 is not.
		bool near =
			( linger.mX > ( x - this->mTapMargin )) && ( linger.mX < ( x + this->mTapMargin )) &&
			( linger.mY > ( y - this->mTapMargin )) && ( linger.mY < ( y + this->mTapMargin ));
		if ( near && ( linger.mTime > ( time - this->mTapTime )) && ( linger.mTapCount > taps )) {
			taps = linger.mTapCount;
		}
	}
	return taps;
}

//----------------------------------------------------------------//
u32 KGETouchSensor::FindTouch ( u32 touchID ) const {

	for ( u32 i = 0; i < this->mTop; ++i ) {
		u32 slot = this->mActiveStack [ i ];
		if ( this->mTouches [ slot ].mTouchID == touchID ) return slot;
	}
	return UNKNOWN_TOUCH;
}

//----------------------------------------------------------------//
KGETouchSensor::KGETouchSensor () {
	RTTI_BEGIN
		RTTI_EXTEND ( KGESensor )
	RTTI_END

	this->Clear ();
}

//----------------------------------------------------------------//
u32 KGETouchSensor::NewTouch () {

	if ( this->mTop >= MAX_TOUCHES ) return UNKNOWN_TOUCH;
	// After slots 0, 1 and 2 are taken and 1 is given back, mTop is 2 and mFreeStack [ 2 ] is 1,
	// so slot 1 goes out next.
	u32 slot = this->mFreeStack [ this->mTop ];
	this->mActiveStack [ this->mTop++ ] = slot;
	return slot;
}

//----------------------------------------------------------------//
void KGETouchSensor::ParseEvent ( USStream& eventStream ) {

	u32 event = eventStream.Read < u32 >( 0 );

	// A cancel payload is the event code alone, so this returns before the other reads. The
	// touches are dropped even when the script does not accept cancels; only the callback depends
	// on that.
	if ( event == TOUCH_CANCEL ) {
		this->Clear ();
		if ( this->mAcceptCancel ) {
			this->InvokeCallback ( "KGETouchSensor's callback", { TOUCH_CANCEL });
		}
		return;
	}

	// All four fields are read before any return below, so that an ignored event still leaves the
	// stream at the next payload.
	u32 touchID = eventStream.Read < u32 >( 0 );
	float x = eventStream.Read < float >( 0.0f );
	float y = eventStream.Read < float >( 0.0f );
	float time = eventStream.Read < float >( 0.0f );

	u32 slot = this->FindTouch ( touchID );
	Touch touch;

	if ( event == TOUCH_DOWN ) {
		if ( slot == UNKNOWN_TOUCH ) {
			slot = this->NewTouch ();
			// With all 16 slots in use the touch is ignored and the callback is not called.
			if ( slot == UNKNOWN_TOUCH ) return;
			touch.mState = IS_DOWN | DOWN;
			touch.mTapCount = this->CountTaps ( x, y, time ) + 1;
		}
		else {
			// A TOUCH_DOWN for an ID that has a slot is a move. Keeping the old bits preserves
			// DOWN, so a touch that lands and moves in one step still answers true to down.
			touch.mState = this->mTouches [ slot ].mState | IS_DOWN;
			touch.mTapCount = this->mTouches [ slot ].mTapCount;
			event = TOUCH_MOVE;
		}
		touch.mTouchID = touchID;
	}
	else {
		if ( slot == UNKNOWN_TOUCH ) return;
		// The touch must linger before CountTaps runs below, or a first tap would lift with a
		// count of 0. Its entry carries the time of the last down or move: with a tap time of 0.6,
		// a touch down at 10.0 and lifted at 10.8 without moving fails 10.0 > 10.2 and reports 0
		// taps.
		this->AddLingerTouch ( this->mTouches [ slot ]);
		// Without IS_DOWN the next Reset frees the slot; until then the script can read the lift
		// through up and getTouch.
		touch.mState = UP;
		touch.mTouchID = 0;
		touch.mTapCount = this->CountTaps ( x, y, time );
	}

	touch.mTime = time;
	touch.mX = x;
	touch.mY = y;
	this->mTouches [ slot ] = touch;

	this->InvokeCallback ( "KGETouchSensor's callback", { ( double )event, ( double )slot, x, y, ( double )touch.mTapCount });
}

//----------------------------------------------------------------//
void KGETouchSensor::RegisterClassTable ( KGELuaState& state ) {

	KGESensor::RegisterClassTable ( state );
	KGE_LUA_CONSTANT ( state, TOUCH_DOWN );
	KGE_LUA_CONSTANT ( state, TOUCH_MOVE );
	KGE_LUA_CONSTANT ( state, TOUCH_UP );
	KGE_LUA_CONSTANT ( state, TOUCH_CANCEL );
}

//----------------------------------------------------------------//
void KGETouchSensor::RegisterInterfaceTable ( KGELuaState& state ) {

	KGESensor::RegisterInterfaceTable ( state );

	static const luaL_Reg functions [] = {
		{ "down", _down },
		{ "getActiveTouches", _getActiveTouches },
		{ "getTouch", _getTouch },
		{ "hasTouches", _hasTouches },
		{ "isDown", _isDown },
		{ "setAcceptCancel", _setAcceptCancel },
		{ "setTapMargin", _setTapMargin },
		{ "setTapTime", _setTapTime },
		{ "up", _up },
		{ nullptr, nullptr },
	};
	KGELuaClass::SetFunctions ( state, functions );
}

//----------------------------------------------------------------//
// Touches lifted in the last step give their slots back; the ones still
// down keep their order. Lifted touches stop counting for taps after the
// tap time.
void KGETouchSensor::Reset () {

	// mTop shrinks as slots are freed, so the loop needs the count from before.
	u32 total = this->mTop;
	u32 kept = 0;
	for ( u32 i = 0; i < total; ++i ) {
		u32 slot = this->mActiveStack [ i ];
		Touch& touch = this->mTouches [ slot ];
		if ( touch.mState & IS_DOWN ) {
			touch.mState &= ~( DOWN | UP );
			this->mActiveStack [ kept++ ] = slot;
		}
		else {
			touch.mState = 0;
			this->mFreeStack [ --this->mTop ] = slot;
		}
	}
	for ( u32 i = kept; i < total; ++i ) {
		this->mActiveStack [ i ] = UNKNOWN_TOUCH;
	}

	// Compared with the times carried by the events, which therefore must come from the same
	// clock.
	float now = ( float )USClock::GetSeconds ();
	for ( u32 i = 0; i < this->mLingerTop; ) {
		if ( this->mLingerTouches [ i ].mTime < ( now - this->mTapTime )) {
			// The last entry fills the gap and i stays put, so that entry is tested next. The
			// list's order does not matter, as CountTaps takes the highest count.
			this->mLingerTouches [ i ] = this->mLingerTouches [ --this->mLingerTop ];
		}
		else {
			++i;
		}
	}

	// Slots 0 and 1 lifted in one step would be handed out again as 1, then 0. Clearing when idle
	// makes the numbering start at 0.
	if (( this->mTop == 0 ) && ( this->mLingerTop == 0 )) {
		this->Clear ();
	}
}

//================================================================//
// KGETouchSensor: Lua functions
//================================================================//

//----------------------------------------------------------------//
u32 KGETouchSensor::SlotArg ( KGELuaState& state ) {
	// A missing argument reads as slot 0. A slot in range need not be active: a free one has no
	// flags set.
	s32 slot = state.ValueOr < s32 >( 2, 0 );
	return (( slot < 0 ) || (( u32 )slot >= MAX_TOUCHES )) ? UNKNOWN_TOUCH : ( u32 )slot;
}

//----------------------------------------------------------------//
int KGETouchSensor::PushSlotFlags ( lua_State* L, u32 mask ) {
	KGE_LUA_SETUP ( KGETouchSensor, "U" )

	u32 slot = SlotArg ( state );
	if ( slot == UNKNOWN_TOUCH ) return 0;
	PushFlags ( state, self->mTouches [ slot ].mState, mask );
	return 1;
}

//----------------------------------------------------------------//
// lua: touch:down ( slot ) -- went down this step
int KGETouchSensor::_down ( lua_State* L ) {
	return PushSlotFlags ( L, DOWN );
}

//----------------------------------------------------------------//
// lua: touch:getActiveTouches ()
int KGETouchSensor::_getActiveTouches ( lua_State* L ) {
	// Touches lifted this step are still among the slots answered.
	KGE_LUA_SETUP ( KGETouchSensor, "U" )

	if ( !KGELuaClass::RoomForResults ( state, self->mTop, "KGETouchSensor:getActiveTouches" )) return 0;
	for ( u32 i = 0; i < self->mTop; ++i ) {
		state.PushU32 ( self->mActiveStack [ i ]);
	}
	return ( int )self->mTop;
}

//----------------------------------------------------------------//
// lua: touch:getTouch ( slot ) -- x, y, tap count
int KGETouchSensor::_getTouch ( lua_State* L ) {
	KGE_LUA_SETUP ( KGETouchSensor, "U" )

	u32 slot = SlotArg ( state );
	if ( slot == UNKNOWN_TOUCH ) return 0;
	const Touch& touch = self->mTouches [ slot ];
	return PushNumbers ( state, { touch.mX, touch.mY, ( double )touch.mTapCount });
}

//----------------------------------------------------------------//
// lua: touch:hasTouches ()
int KGETouchSensor::_hasTouches ( lua_State* L ) {
	KGE_LUA_SETUP ( KGETouchSensor, "U" )
	state.PushBool ( self->mTop > 0 );
	return 1;
}

//----------------------------------------------------------------//
// lua: touch:isDown ( slot )
int KGETouchSensor::_isDown ( lua_State* L ) {
	return PushSlotFlags ( L, IS_DOWN );
}

//----------------------------------------------------------------//
// lua: touch:setAcceptCancel ( accept )
int KGETouchSensor::_setAcceptCancel ( lua_State* L ) {
	// A missing argument leaves the setting as it is, whereas setTapMargin and setTapTime go back
	// to their defaults.
	KGE_LUA_SETUP ( KGETouchSensor, "UB" )
	self->mAcceptCancel = state.ValueOr < bool >( 2, self->mAcceptCancel );
	return 0;
}

//----------------------------------------------------------------//
// lua: touch:setTapMargin ( margin )
int KGETouchSensor::_setTapMargin ( lua_State* L ) {
	KGE_LUA_SETUP ( KGETouchSensor, "UN" )
	self->mTapMargin = state.ValueOr < float >( 2, DEFAULT_TAP_MARGIN );
	return 0;
}

//----------------------------------------------------------------//
// lua: touch:setTapTime ( seconds )
int KGETouchSensor::_setTapTime ( lua_State* L ) {
	KGE_LUA_SETUP ( KGETouchSensor, "UN" )
	self->mTapTime = state.ValueOr < float >( 2, DEFAULT_TAP_TIME );
	return 0;
}

//----------------------------------------------------------------//
// lua: touch:up ( slot ) -- went up this step
int KGETouchSensor::_up ( lua_State* L ) {
	return PushSlotFlags ( L, UP );
}
