/*
 * Runs timers from Lua and native code and checks the events they send, the time they end at and
 * the spans they count. A table drives the play modes through a Lua script built per case. Further
 * tests cover huge and non-finite steps, optional Lua arguments, and the scheduling of a timer
 * whose time another node follows.
 */
#include "support/AnimFixture.h"

#include <cmath>

namespace {

class KGETimerTest : public AnimFixture {
protected:

	// Evaluates a Lua expression as a number. A failed evaluation or a result of another type
	// leaves NAN, which compares unequal to everything, so the caller's EXPECT_EQ or EXPECT_NEAR
	// fails.
	double Number ( const std::string& expression ) {
		double value = NAN;
		if ( Eval ( "return " + expression ) == 0 ) {
			value = mState.ValueOr < double >( -1, NAN );
		}
		mState.SetStackTop ( 0 );
		return value;
	}
};

struct ModeCase {
	const char*     mName;
	const char*     mMode;
	const char*     mSetup;         // Lua run on the started timer before the steps
	const char*     mKeys;          // the curve's key times
	const char*     mSteps;
	const char*     mEvents;        // from the start on
	float           mTime;          // getTime afterwards
	float           mTimesExecuted;
};

//----------------------------------------------------------------//
// Each mode over the span 0 ... 1, with its events and keys.
TEST_F ( KGETimerTest, ModesWrapAndClampWithTheirEvents ) {

	// LOOP: 0 + 2.5 passes the end twice and leaves 0.5. LOOP_REVERSE: 1 - 0.6 - 0.6 = -0.2, which
	// wraps to 0.8. PING_PONG: 0.9 + 0.2 = 1.1 reflects to 0.9, and 2.25 goes up, down and 0.25 up
	// again. The fifth step of the NORMAL case comes after STOP and adds nothing.
	const ModeCase cases [] = {
		{ "normal ends at the end", "NORMAL", "", "0, 0.5, 1", "0.25, 0.25, 0.25, 0.25, 0.25",
			"BEGIN0 K1 K2 END0 K3 STOP", 1.0f, 1.0f },
		{ "reverse ends at the start", "REVERSE", "", "0, 0.5, 1", "0.25, 0.25, 0.25, 0.25",
			"BEGIN0 K3 K2 END0 K1 STOP", 0.0f, 1.0f },
		{ "loop wraps twice in one step", "LOOP", "", "0, 0.5, 1", "2.5",
			"BEGIN0 K1 K2 K3 END0 LOOP1 BEGIN1 K1 K2 K3 END1 LOOP2 BEGIN2 K1", 0.5f, 2.0f },
		{ "loop reverse wraps to the end", "LOOP_REVERSE", "", "", "0.6, 0.6",
			"BEGIN0 END0 LOOP1 BEGIN1", 0.8f, 1.0f },
		{ "continue counts its spans", "CONTINUE", "", "", "1, 1, 1, 0.25",
			"BEGIN0 END0 LOOP1 BEGIN1 END1 LOOP2 BEGIN2 END2 LOOP3 BEGIN3", 3.25f, 3.0f },
		{ "continue reverse counts down", "CONTINUE_REVERSE", "", "", "1.25",
			"BEGIN0 END0 LOOP1 BEGIN1", -0.25f, 1.0f },
		{ "ping-pong reflects at the end", "PING_PONG", "timer:setTime ( 0.9 )", "0, 0.5, 1", "0.2",
			"BEGIN0 END0 K3 LOOP1 BEGIN1", 0.9f, 1.0f },
		{ "ping-pong lands on the end once", "PING_PONG", "", "", "0.5, 0.5, 0.25",
			"BEGIN0 END0 LOOP1 BEGIN1", 0.75f, 1.0f },
		{ "ping-pong bounces off both ends", "PING_PONG", "", "", "2.25",
			"BEGIN0 END0 LOOP1 BEGIN1 END1 LOOP2 BEGIN2", 0.25f, 2.0f },
		{ "speed 0 never moves", "NORMAL", "timer:setSpeed ( 0 )", "", "1, 1",
			"BEGIN0", 0.0f, 0.0f },
		{ "span 0 stops at the first step", "LOOP", "timer:setSpan ( 0 )", "", "0.5, 0.5",
			"BEGIN0 STOP", 0.0f, 0.0f },
	};

	for ( const ModeCase& test : cases ) {
		Script ( std::string ( "timer = startTimer ( KGETimer." ) + test.mMode + ", 0, 1, { " + test.mKeys + " }) " + test.mSetup +
			" for _, s in ipairs { " + test.mSteps + " } do step ( s ) end" );
		EXPECT_EQ ( Text ( "events ()" ), test.mEvents ) << test.mName;
		// Steps such as 0.6 have no exact binary form, so the time gets a tolerance; the counts
		// are small whole numbers and compare exactly.
		EXPECT_NEAR ( Number ( "timer:getTime ()" ), test.mTime, 1e-5 ) << test.mName;
		EXPECT_EQ ( Number ( "timer:getTimesExecuted ()" ), test.mTimesExecuted ) << test.mName;
		// The looping modes are still running here. Stopping after the checks keeps this stop out
		// of the text compared above.
		Script ( "timer:stop ()" );
	}
}

//----------------------------------------------------------------//
// One huge step wraps arithmetically: all spans count, the last
// MAX_WRAP_EVENTS are told, and the step takes no longer than a small one.
TEST_F ( KGETimerTest, HugeStepsWrapAtOnce ) {

	// A step of 1.5 at speed 1e9 covers 1.5e9 spans of length 1, a whole number that a float holds
	// exactly, so the time lands back on 0.
	Script ( "timer = startTimer ( KGETimer.LOOP, 0, 1, {}) timer:setSpeed ( 1e9 ) step ( 1.5 )" );
	// a float count of this size moves in steps of 128
	EXPECT_NEAR ( Number ( "timer:getTimesExecuted ()" ), 1.5e9, 256.0 );
	EXPECT_NEAR ( Number ( "timer:getTime ()" ), 0.0, 1e-6 );
	Script ( "local loops = 0 for word in events ():gmatch ( 'LOOP' ) do loops = loops + 1 end assert ( loops == 64, loops )" );

	// 1e30 still fits a float, but neighbouring floats there lie much further apart than the span
	// is long, so the place within 0 ... 1 means nothing and just the range is checked.
	Script ( "timer:stop () timer = startTimer ( KGETimer.PING_PONG, 0, 1, { 0, 1 }) step ( 1e30 )" );
	double time = Number ( "timer:getTime ()" );
	EXPECT_TRUE (( time >= 0.0 ) && ( time <= 1.0 )) << time;
	EXPECT_GT ( Number ( "timer:getTimesExecuted ()" ), 1e29 );
	Script ( "assert ( timer:isActive ())" );
}

//----------------------------------------------------------------//
TEST_F ( KGETimerTest, NonFiniteTimeStopsTheTimer ) {

	// 1e39 is beyond the largest float, about 3.4e38, and becomes infinite as one. The timer stops
	// and keeps 0.25, the time of the last finite step.
	Script ( "timer = startTimer ( KGETimer.LOOP, 0, 1, {}) clearLog () step ( 0.25 ) step ( 1e39 )" );
	EXPECT_EQ ( Text ( "events ()" ), "BEGIN0 STOP" );
	EXPECT_EQ ( Number ( "timer:getTime ()" ), 0.25 );
	Script ( "assert ( logged ( 'not finite' ))" );
}

//----------------------------------------------------------------//
struct OptionalCase {
	const char*     mCalls;
	float           ( *mRead )( const KGETimer& timer );
	float           mExpected;
	bool            mLogged;
};

class KGETimerOptional : public KGETimerTest, public ::testing::WithParamInterface < OptionalCase > {};

// An optional number left out or nil reads as its default; one of another
// type is logged and the call refused.
TEST_P ( KGETimerOptional, ReadsItsDefault ) {

	Script ( std::string ( "t = KGETimer.new () " ) + GetParam ().mCalls );
	ASSERT_EQ ( Eval ( "return t" ), 0 );
	KGETimer* timer = mState.GetObjectArg < KGETimer >( -1, false );
	ASSERT_TRUE ( timer );
	EXPECT_EQ ( GetParam ().mRead ( *timer ), GetParam ().mExpected ) << GetParam ().mCalls;
	EXPECT_EQ ( LuaReports::Errors ().empty (), !GetParam ().mLogged ) << ReportedErrors ();
	mState.SetStackTop ( 0 );
}

float Speed ( const KGETimer& timer ) { return timer.GetSpeed (); }
float Mode ( const KGETimer& timer ) { return ( float )timer.GetMode (); }
float Length ( const KGETimer& timer ) { return timer.GetLength (); }
float Type ( const KGETimer& timer ) { return ( float )timer.GetActionType (); }

// The first call sets a value other than the default, so that falling back and refusing can be
// told apart: after setSpan ( 2, 5 ) the length is 3, an empty call gives 1, and a refused table
// leaves 3. 0 / 0 is NaN, a number by type yet refused as well.
INSTANTIATE_TEST_SUITE_P ( Calls, KGETimerOptional, ::testing::Values (
	OptionalCase { "t:setSpeed ( 3 ) t:setSpeed ()",                    Speed,  1.0f, false },
	OptionalCase { "t:setSpeed ( 3 ) t:setSpeed ( 'x' )",               Speed,  3.0f, true },
	OptionalCase { "t:setMode ( KGETimer.LOOP ) t:setMode ( nil )",     Mode,   0.0f, false },
	OptionalCase { "t:setSpan ( 2, 5 ) t:setSpan ()",                   Length, 1.0f, false },
	OptionalCase { "t:setSpan ( 2, 5 ) t:setSpan ( {} )",               Length, 3.0f, true },
	OptionalCase { "t:setType ( 1 ) t:setType ()",                      Type,   0.0f, false },
	OptionalCase { "t:setType ( 1 ) t:setType ( 0 / 0 )",               Type,   1.0f, true }
));

//----------------------------------------------------------------//
// A stepping timer is listed for the node update only while links carry its
// time: then its followers keep up step after step.
TEST_F ( KGETimerTest, OnlyALinkedTimerIsScheduledAsItSteps ) {

	KGETimer* timer = new KGETimer ();
	timer->Retain ();
	timer->SetSpan ( 10.0f );
	timer->Start ();
	Step ( 0.0f );
	KGEGlobals::Get < KGEActionMgr >()->Update ( 0.5f );
	// Without a link the timer has stepped to 0.5 but is not listed.
	EXPECT_EQ ( timer->GetState (), ( u32 )KGENode::STATE_IDLE );
	KGEGlobals::Get < KGENodeMgr >()->OnUpdate ();

	KGETransform* follower = new KGETransform ();
	follower->Retain ();
	follower->SetAttrLink ( KGENode::AttrID < KGETransform >( KGETransform::ATTR_X_LOC ), timer, KGENode::AttrID < KGETimer >( KGETimer::ATTR_TIME ));
	// The timer already stands at 0.5 from the unlinked step, so the first pass expects 1. The
	// follower is read after OnUpdate, which carries the time over the link.
	for ( float expected : { 1.0f, 1.5f, 2.0f }) {
		KGEGlobals::Get < KGEActionMgr >()->Update ( 0.5f );
		EXPECT_EQ ( timer->GetState (), ( u32 )KGENode::STATE_SCHEDULED );
		KGEGlobals::Get < KGENodeMgr >()->OnUpdate ();
		EXPECT_EQ ( follower->GetLoc ().mX, expected );
	}

	follower->Release ();
	timer->Release ();
}

//----------------------------------------------------------------//
TEST_F ( KGETimerTest, LuaScript ) {
	ScriptFile ( "timer.lua" );
}

} // namespace
