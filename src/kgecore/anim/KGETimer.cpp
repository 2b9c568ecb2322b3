#include "kgecore/core/KGELogMgr.h"
#include "kgecore/lua/KGENumberArgs.h"
#include "kgecore/anim/KGETimer.h"
#include "kgecore/anim/KGETimerKeys.h"

#include <algorithm>
#include <cmath>

//================================================================//
// KGETimer
//================================================================//

//----------------------------------------------------------------//
bool KGETimer::ApplyAttr ( u32 attrID, KGEAttrValue& value, u32 op ) {

	if ( IsAttrOf < KGETimer >( attrID ) && ( AttrIndex ( attrID ) == ATTR_TIME )) {
		value.ApplyFloat ( this->GetTime (), op, ATTR_FLAG_READ );
		return true;
	}
	return KGENode::ApplyAttr ( attrID, value, op );
}

//----------------------------------------------------------------//
// A step of 0 changes nothing. Looping modes may wrap several times in one
// step, each wrap with its own events.
void KGETimer::DoStep ( float step ) {

	if ( step == 0.0f ) return;

	float length = this->GetLength ();
	if ( length == 0.0f ) {
		this->Stop ();
		this->ScheduleUpdate ();
		return;
	}

	float t0 = this->mTime;
	float t1 = t0 + ( step * this->mSpeed * this->mDirection );

	// such a time could never find its way back into the span
	if ( !std::isfinite ( t1 ) || !std::isfinite ( length )) {
		this->StopWithError ( "its time is not finite" );
		return;
	}
	if (( length < 0.0f ) && ( this->mMode >= CONTINUE ) && ( this->mMode <= PING_PONG )) {
		this->StopWithError ( "a span that ends before it starts can't loop" );
		return;
	}

	this->mTime = t1;

	switch ( this->mMode ) {
		case NORMAL:
			this->StepOnce ( t0, t1, true );
			break;
		case REVERSE:
			this->StepOnce ( t0, t1, false );
			break;
		case CONTINUE:
		case LOOP:
			if ( t1 >= this->mEndTime ) {
				this->WrapLooping ( t0, true );
			}
			else {
				this->FireKeyframes ( t0, t1, false );
			}
			break;
		case CONTINUE_REVERSE:
		case LOOP_REVERSE:
			if ( t1 <= this->mStartTime ) {
				this->WrapLooping ( t0, false );
			}
			else {
				this->FireKeyframes ( t0, t1, false );
			}
			break;
		case PING_PONG:
			this->ReflectPingPong ( t0, t1 );
			break;
	}
	this->ScheduleIfLinked ();
}

//----------------------------------------------------------------//
// The listener hears of the span that ended before it is counted.
void KGETimer::EndSpan () {
	this->FireEvent ( EVENT_TIMER_END_SPAN );
	this->mTimesExecuted += 1.0f;
}

//----------------------------------------------------------------//
void KGETimer::FireEvent ( u32 eventID ) {

	KGELuaStateGuard state = KGELuaRuntime::OpenScopedState ();
	if ( state.IsNull () ) return;
	if ( this->PushListenerAndSelf ( eventID, state )) {
		state.PushFloat ( this->mTimesExecuted );
		state.DebugCall ( 2, 0, "KGETimer's listener" );
	}
}

//----------------------------------------------------------------//
// Keys count from 1 in Lua.
void KGETimer::FireKey ( KGETimerKeys& keys, u32 index ) {

	KGELuaStateGuard state = KGELuaRuntime::OpenScopedState ();
	if ( state.IsNull () ) return;
	if ( this->PushListenerAndSelf ( EVENT_TIMER_KEYFRAME, state )) {
		state.PushU32 ( index + 1 );
		state.PushFloat ( this->mTimesExecuted );
		state.PushFloat ( keys.GetKeyTime ( index ));
		state.PushFloat ( keys.GetKeySample ( index ));
		state.DebugCall ( 5, 0, "KGETimer's listener" );
	}
}

//----------------------------------------------------------------//
// Reports each key the time passes from t0 towards t1 once: the step that
// moves from at-or-before a key to beyond it reports it. The inclusive form
// also reports the key at (or first beyond) t1.
void KGETimer::FireCurveKeys ( KGETimerKeys& curveKeys, float t0, float t1, bool inclusive ) {

	KGETimerKeys* keys = &curveKeys;
	if ( !keys->CountKeys ()) return;

	// a listener may drop the curve during the walk
	KGELuaObject* curve = this->mCurve.Get ();
	curve->Retain ();

	s32 found = keys->FindKey ( t0 );
	s64 i = (( found >= 0 ) && (( u32 )found < keys->CountKeys ())) ? found : 0;

	if ( t1 > t0 ) {
		for ( ; i < keys->CountKeys (); ++i ) {
			float keyTime = keys->GetKeyTime (( u32 )i );
			if ((( t0 <= keyTime ) && ( keyTime < t1 )) || ( inclusive && ( keyTime >= t1 ))) {
				this->FireKey ( *keys, ( u32 )i );
			}
			if ( keyTime >= t1 ) break;
		}
	}
	else {
		// at the last key's time the lookup names the key before it
		if (( i + 1 < keys->CountKeys ()) && ( keys->GetKeyTime (( u32 )i + 1 ) <= t0 )) {
			++i;
		}
		for ( ; ( i >= 0 ) && ( i < keys->CountKeys ()); --i ) {
			float keyTime = keys->GetKeyTime (( u32 )i );
			if ((( t1 < keyTime ) && ( keyTime <= t0 )) || ( inclusive && ( keyTime <= t1 ))) {
				this->FireKey ( *keys, ( u32 )i );
			}
			if ( keyTime <= t1 ) break;
		}
	}
	curve->Release ();
}

//----------------------------------------------------------------//
float KGETimer::GetTime () const {
	if ( this->IsContinuing ()) {
		return ( this->GetLength () * this->mCycle ) + this->mTime;
	}
	return this->mTime;
}

//----------------------------------------------------------------//
// The modes that play once are done outside their span; the others run
// until stopped.
bool KGETimer::IsDone () {

	switch ( this->mMode ) {
		case NORMAL:
			return ( this->mTime < this->mStartTime ) || ( this->mTime >= this->mEndTime );
		case REVERSE:
			return ( this->mTime <= this->mStartTime ) || ( this->mTime > this->mEndTime );
	}
	return false;
}

//----------------------------------------------------------------//
KGETimer::KGETimer () {
	RTTI_BEGIN
		RTTI_EXTEND ( KGEAction )
		RTTI_EXTEND ( KGENode )
	RTTI_END
}

//----------------------------------------------------------------//
KGETimer::~KGETimer () {
	this->SetCurve ( nullptr );
}

//----------------------------------------------------------------//
void KGETimer::OnStart () {

	this->mTime = this->mDirection > 0.0f ? this->mStartTime : this->mEndTime;
	this->mCycle = 0.0f;
	this->mTimesExecuted = 0.0f;
	this->FireEvent ( EVENT_TIMER_BEGIN_SPAN );
}

//----------------------------------------------------------------//
void KGETimer::OnUpdate ( float step ) {
	this->DoStep ( step );
}

//----------------------------------------------------------------//
// The time left the span: it bounces off the boundaries, turning round at
// each. A time landing exactly on the end after a bounce stays there; the
// first test alone counts the end itself as outside.
void KGETimer::ReflectPingPong ( float t0, float t1 ) {

	float start = this->mStartTime;
	float end = this->mEndTime;

	if (( start <= t1 ) && ( t1 < end )) {
		this->FireKeyframes ( t0, t1, false );
		return;
	}

	// the keys up to the first boundary; the bounce reports the boundary key
	this->FireKeyframes ( t0, t1 < start ? start : end, false );
	this->SkipPingPongBounces ();

	for ( u32 bounce = 0; bounce <= MAX_WRAP_EVENTS + 1; ++bounce ) {

		bool below = this->mTime < start;
		bool above = bounce == 0 ? this->mTime >= end : this->mTime > end;
		if ( !below && !above ) return;

		this->EndSpan ();
		if ( below ) {
			this->mTime = start + ( start - this->mTime );
			float k = std::min ( this->mTime, end );
			this->FireKeyframes ( start, k, k == end );
		}
		else {
			this->mTime = end - ( this->mTime - end );
			float k = std::max ( this->mTime, start );
			this->FireKeyframes ( end, k, k == start );
		}
		this->mDirection = -this->mDirection;
		this->FireEvent ( EVENT_TIMER_LOOP );
		this->FireEvent ( EVENT_TIMER_BEGIN_SPAN );
	}
	// only a span too short for the precision of its times gets here
	this->mTime = std::min ( std::max ( this->mTime, start ), end );
}

//----------------------------------------------------------------//
void KGETimer::SetCurve ( KGELuaObject* curve ) {

	this->LeaveRun ();

	KGETimerKeys* keys = RTTITypeRecord::AsTypeOf < KGETimerKeys >( curve );
	this->mCurve.Set ( *this, keys ? curve : nullptr );
	this->mCurveKeys = keys;
}

//----------------------------------------------------------------//
// The direction follows the mode; the time stays. A mode beyond the seven
// is kept too: its time runs on forward without boundaries or events.
void KGETimer::SetMode ( u32 mode ) {

	this->LeaveRun ();
	this->mMode = mode;
	bool backward = ( mode == REVERSE ) || ( mode == CONTINUE_REVERSE ) || ( mode == LOOP_REVERSE );
	this->mDirection = backward ? -1.0f : 1.0f;
}

//----------------------------------------------------------------//
void KGETimer::SetSpanRange ( float start, float end ) {
	this->LeaveRun ();
	this->mStartTime = start;
	this->mEndTime = end;
}

//----------------------------------------------------------------//
// Places the time by the mode's rule without events; a mode beyond the
// seven has none, and keeps its time. A result within 0.00001 of the time
// asked for becomes exactly that time.
void KGETimer::SetTime ( float time ) {

	this->LeaveRun ();
	float start = this->mStartTime;
	float length = std::fabs ( this->mEndTime - start );

	bool wraps = ( this->mMode > REVERSE ) && ( this->mMode < TOTAL_MODES );
	if (( this->mMode == NORMAL ) || ( this->mMode == REVERSE )) {
		this->mTime = std::min ( std::max ( time, start ), this->mEndTime );
	}
	else if ( wraps && ( length == 0.0f )) {
		this->mTime = start;
		this->mCycle = 0.0f;
	}
	else if ( wraps ) {
		float u = ( time - start ) / length;
		float whole = std::floor ( u );
		this->mTime = start + ( length * ( u - whole ));
		this->mCycle = this->IsContinuing () ? whole : 0.0f;
		if ( this->mMode == PING_PONG ) {
			this->mDirection = std::fmod ( whole, 2.0f ) != 0.0f ? -1.0f : 1.0f;
		}
	}

	if ( std::fabs ( this->mTime - time ) <= 0.00001f ) {
		this->mTime = time;
	}
	this->ScheduleUpdate ();
}

//----------------------------------------------------------------//
// A time far beyond the span sheds whole round trips at once; they count as
// ended spans, but only the bounces left are reported.
void KGETimer::SkipPingPongBounces () {

	double length = this->GetLength ();
	bool above = this->mTime >= this->mEndTime;
	double over = above ? ( double )this->mTime - this->mEndTime : ( double )this->mStartTime - this->mTime;
	if ( over <= ( MAX_WRAP_EVENTS * length )) return;

	double period = 2.0 * length;
	double rest = std::fmod ( over, period );
	if ( rest == 0.0 ) {
		rest = period;
	}
	this->mTimesExecuted += ( float )std::nearbyint (( over - rest ) / length );
	this->mTime = above ? ( float )( this->mEndTime + rest ) : ( float )( this->mStartTime - rest );
}

//----------------------------------------------------------------//
// NORMAL (forward) and REVERSE: the span ends at its far boundary; the end of
// the span is told before the last keys, then the timer stops.
void KGETimer::EndOnce ( float t0, float boundary, bool forward ) {

	this->EndSpan ();
	this->mTime = boundary;
	this->FireKeyframes ( t0, boundary, true );
	this->mCycle = forward ? 1.0f : -1.0f;
	this->Stop ();
}

//----------------------------------------------------------------//
// A step of NORMAL (forward) or REVERSE; most stay inside the span, and
// that path stays small enough to inline.
void KGETimer::StepOnce ( float t0, float t1, bool forward ) {

	float boundary = forward ? this->mEndTime : this->mStartTime;
	bool ends = forward ? ( t1 >= boundary ) : ( t1 <= boundary );
	if ( ends ) {
		this->EndOnce ( t0, boundary, forward );
	}
	else {
		this->FireKeyframes ( t0, t1, false );
	}
}

//----------------------------------------------------------------//
void KGETimer::StopWithError ( const char* reason ) {

	KGELogMgr::Log ( KGELogMgr::LOG_ERROR, "KGETimer: stopped, %s\n", reason );
	this->Stop ();
	this->ScheduleUpdate ();
}

//----------------------------------------------------------------//
// The time passed the far boundary of a looping mode (forward: the end,
// backward: the start) and wraps back into the span. The number of wraps is
// worked out at once, however long the step; each wrap ends a span, loops,
// begins the next and reports the keys it passes, but only the last
// MAX_WRAP_EVENTS wraps are told: the others are only counted.
void KGETimer::WrapLooping ( float t0, bool forward ) {

	float start = this->mStartTime;
	float end = this->mEndTime;
	double length = this->GetLength ();
	float sign = forward ? 1.0f : -1.0f;

	this->FireKeyframes ( t0, forward ? end : start, true );

	double over = forward ? ( double )this->mTime - start : ( double )end - this->mTime;
	double rest = std::fmod ( over, length );
	double wraps = std::nearbyint (( over - rest ) / length );
	float last = forward ? ( float )( start + rest ) : ( float )( end - rest );
	if ( forward ? ( last >= end ) : ( last <= start )) {
		last = forward ? start : end;
		wraps += 1.0;
	}

	double silent = wraps > MAX_WRAP_EVENTS ? wraps - MAX_WRAP_EVENTS : 0.0;
	u32 told = ( u32 )( wraps - silent );
	this->mTimesExecuted += ( float )silent;
	if ( this->IsContinuing ()) {
		this->mCycle += sign * ( float )silent;
	}

	for ( u32 wrap = 1; wrap <= told; ++wrap ) {

		bool isLast = wrap == told;
		this->EndSpan ();
		this->mTime = isLast ? last : ( float )( last + ( sign * ( told - wrap ) * length ));
		if ( this->IsContinuing ()) {
			this->mCycle += sign;
		}
		this->FireEvent ( EVENT_TIMER_LOOP );
		this->FireEvent ( EVENT_TIMER_BEGIN_SPAN );
		this->FireKeyframes ( forward ? start : end, isLast ? last : ( forward ? end : start ), !isLast );
	}
}

//================================================================//
// KGETimer: Lua
//================================================================//

//----------------------------------------------------------------//
void KGETimer::RegisterClassTable ( KGELuaState& state ) {

	KGEAction::RegisterClassTable ( state );

	KGE_LUA_ATTR_CONSTANT ( state, KGETimer, ATTR_TIME );

	KGE_LUA_CONSTANT ( state, EVENT_TIMER_KEYFRAME );
	KGE_LUA_CONSTANT ( state, EVENT_TIMER_LOOP );
	KGE_LUA_CONSTANT ( state, EVENT_TIMER_BEGIN_SPAN );
	KGE_LUA_CONSTANT ( state, EVENT_TIMER_END_SPAN );

	KGE_LUA_CONSTANT ( state, NORMAL );
	KGE_LUA_CONSTANT ( state, REVERSE );
	KGE_LUA_CONSTANT ( state, CONTINUE );
	KGE_LUA_CONSTANT ( state, CONTINUE_REVERSE );
	KGE_LUA_CONSTANT ( state, LOOP );
	KGE_LUA_CONSTANT ( state, LOOP_REVERSE );
	KGE_LUA_CONSTANT ( state, PING_PONG );
}

//----------------------------------------------------------------//
void KGETimer::RegisterInterfaceTable ( KGELuaState& state ) {

	KGENode::RegisterInterfaceTable ( state );
	KGEAction::RegisterInterfaceTable ( state );

	static const luaL_Reg methods [] = {
		{ "getTime",            _getTime },
		{ "getTimesExecuted",   _getTimesExecuted },
		{ "setCurve",           _setCurve },
		{ "setMode",            _setMode },
		{ "setSpan",            _setSpan },
		{ "setSpeed",           _setSpeed },
		{ "setTime",            _setTime },
		{ nullptr, nullptr },
	};
	KGELuaClass::SetFunctions ( state, methods );
}

//----------------------------------------------------------------//
// lua: time = timer:getTime ()
int KGETimer::_getTime ( lua_State* L ) {
	KGE_LUA_SETUP ( KGETimer, "U" )
	state.PushFloat ( self->GetTime ());
	return 1;
}

//----------------------------------------------------------------//
// lua: count = timer:getTimesExecuted ()
int KGETimer::_getTimesExecuted ( lua_State* L ) {
	KGE_LUA_SETUP ( KGETimer, "U" )
	state.PushFloat ( self->mTimesExecuted );
	return 1;
}

//----------------------------------------------------------------//
// lua: timer:setCurve ( [ curve ])
// Anything but a curve leaves the timer without one.
int KGETimer::_setCurve ( lua_State* L ) {
	KGE_LUA_SETUP ( KGETimer, "U" )

	KGELuaObject* curve = state.GetObjectArg < KGELuaObject >( 2, false );
	if ( curve && !state.GetObjectArg < KGETimerKeys >( 2, true )) {
		curve = nullptr;
	}
	self->SetCurve ( curve );
	self->ScheduleUpdate ();
	return 0;
}

//----------------------------------------------------------------//
// lua: timer:setMode ( [ mode ])
// A mode beyond the seven is kept: the time runs on without boundaries or
// events.
int KGETimer::_setMode ( lua_State* L ) {
	KGE_LUA_SETUP ( KGETimer, "U" )
	if ( !KGENumberArgs::AreFinite ( state, 2, 2 )) return 0;

	self->SetMode ( state.ValueOr < u32 >( 2, NORMAL ));
	return 0;
}

//----------------------------------------------------------------//
// lua: timer:setSpan ( [ end ]) or timer:setSpan ( start, end )
int KGETimer::_setSpan ( lua_State* L ) {
	KGE_LUA_SETUP ( KGETimer, "U" )
	if ( !KGENumberArgs::AreFinite ( state, 2, 3 )) return 0;

	if ( state.IsOfType ( 3, LUA_TNUMBER )) {
		self->SetSpanRange ( state.ValueOr < float >( 2, 0.0f ), state.ValueOr < float >( 3, 1.0f ));
	}
	else {
		self->SetSpan ( state.ValueOr < float >( 2, 1.0f ));
	}
	return 0;
}

//----------------------------------------------------------------//
// lua: timer:setSpeed ( [ speed ])
int KGETimer::_setSpeed ( lua_State* L ) {
	KGE_LUA_SETUP ( KGETimer, "U" )
	if ( !KGENumberArgs::AreFinite ( state, 2, 2 )) return 0;

	self->SetSpeed ( state.ValueOr < float >( 2, 1.0f ));
	return 0;
}

//----------------------------------------------------------------//
// lua: timer:setTime ( [ time ])
int KGETimer::_setTime ( lua_State* L ) {
	KGE_LUA_SETUP ( KGETimer, "U" )
	if ( !KGENumberArgs::AreFinite ( state, 2, 2 )) return 0;

	self->SetTime ( state.ValueOr < float >( 2, 0.0f ));
	return 0;
}
