#ifndef KGE_TIMER_H
#define KGE_TIMER_H

#include "kgecore/sim/KGEAction.h"
#include "kgecore/node/KGENode.h"

#include <cmath>

class KGETimerKeys;

//================================================================//
// KGETimer
//================================================================//
// An action that moves a time through the span [start, end] at a speed, in
// one of seven play modes (any other mode runs the time on without
// boundaries or events). It tells its listeners when a span begins, ends or
// loops and when the time passes a key of its curve, and publishes the time
// as the read-only node attribute ATTR_TIME.
class KGETimer :
	public KGEAction,
	public virtual KGENode {
public:

	enum {
		ATTR_TIME,
		TOTAL_ATTRIBUTES,
	};

	enum {
		EVENT_TIMER_KEYFRAME = 1,
		EVENT_TIMER_LOOP,
		EVENT_TIMER_BEGIN_SPAN,
		EVENT_TIMER_END_SPAN,
	};

	enum {
		NORMAL,
		REVERSE,
		CONTINUE,
		CONTINUE_REVERSE,
		LOOP,
		LOOP_REVERSE,
		PING_PONG,
		TOTAL_MODES,
	};

	// A step that wraps a looping timer more often reports only the last
	// this many wraps, so one huge step can't flood the listeners.
	static constexpr u32 MAX_WRAP_EVENTS = 64;

private:

	KGELuaSharedPtr < KGELuaObject > mCurve;
	KGETimerKeys*   mCurveKeys = nullptr;       // the keys of mCurve
	float           mTime = 0.0f;
	float           mCycle = 0.0f;
	float           mSpeed = 1.0f;
	float           mDirection = 1.0f;
	u32             mMode = NORMAL;
	float           mTimesExecuted = 0.0f;
	float           mStartTime = 0.0f;
	float           mEndTime = 1.0f;

	//----------------------------------------------------------------//
	__attribute__(( noinline )) void EndOnce ( float t0, float boundary, bool forward );
	void            EndSpan                 ();
	void            FireEvent               ( u32 eventID );
	void            FireCurveKeys           ( KGETimerKeys& keys, float t0, float t1, bool inclusive );
	void            FireKey                 ( KGETimerKeys& keys, u32 index );
	bool            IsContinuing            () const { return ( this->mMode == CONTINUE ) || ( this->mMode == CONTINUE_REVERSE ); }
	void            ReflectPingPong         ( float t0, float t1 );
	void            SkipPingPongBounces     ();
	void            StepOnce                ( float t0, float t1, bool forward );
	void            StopWithError           ( const char* reason );
	void            WrapLooping             ( float t0, bool forward );

	// The time reaches other nodes only through links, and a timer's own
	// update does nothing (OnDepNodeUpdate is final): a timer without links
	// has nothing to schedule when it steps.
	void            ScheduleIfLinked        () {
		if ( this->HasPullLinks () || this->HasPushLinks ()) {
			this->ScheduleUpdate ();
		}
	}

	//----------------------------------------------------------------//
	static int      _getTime                ( lua_State* L );
	static int      _getTimesExecuted       ( lua_State* L );
	static int      _setCurve               ( lua_State* L );
	static int      _setMode                ( lua_State* L );
	static int      _setSpan                ( lua_State* L );
	static int      _setSpeed               ( lua_State* L );
	static int      _setTime                ( lua_State* L );

public:

	KGE_LUA_FACTORY_CLASS ( KGETimer )

	//----------------------------------------------------------------//
	void            OnStart                 () override;
	void            OnUpdate                ( float step ) override;
	bool            IsDone                  () override;
	bool            ApplyAttr               ( u32 attrID, KGEAttrValue& value, u32 op ) override;
	void            OnDepNodeUpdate         () final {}
	void            OnLinked                () override { this->LeaveRun (); }

	void            DoStep                  ( float step );
	// Tells the keys of the curve passed between the times; most timers
	// have no curve, and answer from here.
	void            FireKeyframes           ( float t0, float t1, bool inclusive ) {
		if (( t1 != t0 ) && this->mCurveKeys ) {
			this->FireCurveKeys ( *this->mCurveKeys, t0, t1, inclusive );
		}
	}
	float           GetCycle                () const { return this->mCycle; }
	float           GetDirection            () const { return this->mDirection; }
	float           GetLength               () const { return this->mEndTime - this->mStartTime; }
	u32             GetMode                 () const { return this->mMode; }
	float           GetNormalizedTime       () const {
		float length = this->GetLength ();
		float position = length != 0.0f ? ( this->mTime - this->mStartTime ) / length : 0.0f;
		return this->IsContinuing () ? position + this->mCycle : position;
	}
	float           GetSpeed                () const { return this->mSpeed; }
	float           GetStartTime            () const { return this->mStartTime; }
	// Asks the cache for the fields a step reads and writes.
	void            PrefetchStep            () const { __builtin_prefetch ( &this->mTime, 1 ); }
	// The time within the span, without the cycles of continuing modes.
	float           GetSpanTime             () const { return this->mTime; }
	float           GetTime                 () const;
	float           GetTimesExecuted        () const { return this->mTimesExecuted; }
	bool            HasCurveKeys            () const { return this->mCurveKeys != nullptr; }
	void            SetCurve                ( KGELuaObject* curve );
	void            SetMode                 ( u32 mode );
	void            SetSpan                 ( float length ) { this->SetSpanRange ( 0.0f, length ); }
	void            SetSpanRange            ( float start, float end );
	void            SetSpeed                ( float speed ) { this->mSpeed = speed; }
	void            SetTime                 ( float time );
	// A step of a NORMAL timer without curve keys or links that leaves the
	// time within the span, taken as DoStep and the done test take it (a
	// step of 0 is the done test alone); any other step is refused, changing
	// nothing. A timer with links is scheduled by DoStep: it has no such step.
	bool            StepWithinSpan          ( float step ) {
		if (( this->mMode != NORMAL ) || this->mCurveKeys || !std::isfinite ( this->GetLength ())) return false;
		float t1 = this->mTime + ( step * this->mSpeed * this->mDirection );
		if ( !(( t1 >= this->mStartTime ) && ( t1 < this->mEndTime ))) return false;
		if ( step != 0.0f ) {
			this->mTime = t1;
		}
		return true;
	}

	void            RegisterClassTable      ( KGELuaState& state ) override;
	void            RegisterInterfaceTable  ( KGELuaState& state ) override;

	                KGETimer                ();
	                ~KGETimer               () override;
};

#endif
