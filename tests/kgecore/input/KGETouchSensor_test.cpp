/*
 * Checks the touch sensor's slots, tap counts and events. A test queues touches, steps, and
 * compares the callback's arguments, which the fixture collects as text. A line reads event, slot,
 * x, y and tap count, where the event is 0 for a down, 1 for a move and 2 for an up; a cancel is a
 * lone 3. Advancing the clock has to come before the touch it is meant for is queued.
 */
#include "InputFixture.h"
#include "support/TestClock.h"

namespace {

// Touches are stamped with the device clock when queued and lifted touches
// age by it at every step, so the clock here only moves when told to.
class KGETouchSensorTest : public InputFixture {
protected:

	TestClock::Scope     mClock;

	void SetUp () override {
		InputFixture::SetUp ();
		// Each event becomes one string in the table, so tests can count events as well as compare
		// them.
		Script ( "events = {} device.touch:setCallback ( function ( ... ) table.insert ( events, table.concat ({ ... }, ' ' )) end )" );
	}

	void Touch ( u32 id, bool down, float x, float y ) {
		mInputMgr->EnqueueTouchEvent ( 0, TOUCH, id, down, x, y );
	}

	// The callback's arguments since the last call, one event a line.
	std::string Events () {
		std::string text = Text ( "table.concat ( events, '\\n' )" );
		Script ( "events = {}" );
		return text;
	}

	// A tap at (10, 10): down, a step, then up 0.1 s later and a step.
	void FirstTap () {
		Touch ( 1, true, 10.0f, 10.0f );
		Step ();
		TestClock::AdvanceMicroseconds ( 100000 );
		Touch ( 1, false, 12.0f, 10.0f );
		Step ();
		// Throws away the tap's own down and up, so the caller's next Events starts with the
		// second touch.
		Events ();
	}
};

//----------------------------------------------------------------//
TEST_F ( KGETouchSensorTest, RepeatedTapsCountWithinMarginAndTime ) {

	struct Case {
		const char*     mName;
		u64             mDelay;     // after the first tap's release, in microseconds
		float           mX;
		float           mY;
		const char*     mExpected;
	};
	// Against the first case, the second changes just the delay and the third just the place, so
	// each count of 1 has a single cause.
	const Case cases [] = {
		{ "double tap", 200000, 30.0f, 20.0f, "0 0 30 20 2" },
		{ "too late", 700000, 30.0f, 20.0f, "0 0 30 20 1" },
		{ "too far", 200000, 70.0f, 10.0f, "0 0 70 10 1" },
	};
	for ( const Case& test : cases ) {
		FirstTap ();
		TestClock::AdvanceMicroseconds ( test.mDelay );
		// The id differs from the first tap's: repeats are matched by place and time, not by id.
		Touch ( 2, true, test.mX, test.mY );
		Step ();
		EXPECT_EQ ( Events (), test.mExpected ) << test.mName;

		// lift it and let every lifted touch age out
		Touch ( 2, false, test.mX, test.mY );
		Step ();
		// One second is well past the 0.7 s that was already too late for a repeat.
		TestClock::AdvanceMicroseconds ( 1000000 );
		Step ();
		// A touch still lingering here could make the next case's first tap count as a repeat.
		EXPECT_EQ ( static_cast < KGETouchSensor* >( mInputMgr->GetSensor ( 0, TOUCH ))->CountLingering (), 0u ) << test.mName;
		Events ();
	}
}

//----------------------------------------------------------------//
TEST_F ( KGETouchSensorTest, DownForAnActiveTouchIsAMove ) {

	Touch ( 5, true, 1.0f, 2.0f );
	// Id 5 already holds slot 0, so this down arrives as event 1 and the tap count stays 1.
	Touch ( 5, true, 3.0f, 4.0f );
	Step ();
	EXPECT_EQ ( Events (), "0 0 1 2 1\n1 0 3 4 1" );
	// Scripts ask by slot, here 0, not by the id 5; without a slot the question is about the
	// sensor as a whole.
	Script ( "local t = device.touch assert ( t:down () and t:isDown ( 0 ) and not t:up ())" );
	EXPECT_EQ ( Text ( "table.concat ({ device.touch:getTouch ( 0 )}, ' ' )" ), "3 4 1" );

	Touch ( 5, false, 3.0f, 4.0f );
	Step ();
	EXPECT_EQ ( Events (), "2 0 3 4 1" );
	Script ( "local t = device.touch assert ( t:up ( 0 ) and not t:isDown ( 0 ) and not t:down ( 0 ))" );
}

//----------------------------------------------------------------//
TEST_F ( KGETouchSensorTest, SlotsAreReusedInOrderAndLiftsOfUnknownTouchesDropped ) {

	Touch ( 10, true, 0.0f, 0.0f );
	Touch ( 11, true, 100.0f, 0.0f );
	Touch ( 12, true, 200.0f, 0.0f );
	Step ();
	Touch ( 11, false, 100.0f, 0.0f );
	Touch ( 99, false, 0.0f, 0.0f );
	Step ();
	// In the step that lifts it a touch is still listed; the next step frees its slot 1. The lift
	// of 99, an id not in use, changes nothing.
	EXPECT_EQ ( Text ( "table.concat ({ device.touch:getActiveTouches ()}, ' ' )" ), "0 1 2" );
	Step ();
	EXPECT_EQ ( Text ( "table.concat ({ device.touch:getActiveTouches ()}, ' ' )" ), "0 2" );

	Touch ( 13, true, 300.0f, 0.0f );
	Step ();
	// Id 13 takes the freed slot 1 but goes to the end of the list, which follows arrival, not
	// slot numbers.
	EXPECT_EQ ( Text ( "table.concat ({ device.touch:getActiveTouches ()}, ' ' )" ), "0 2 1" );
	EXPECT_EQ ( Text ( "device.touch:hasTouches ()" ), "true" );
}

//----------------------------------------------------------------//
// Sixteen touches fill every slot; the seventeenth is dropped whole.
TEST_F ( KGETouchSensorTest, ASeventeenthTouchIsDropped ) {

	for ( u32 id = 1; id <= 17; ++id ) {
		Touch ( id, true, id * 100.0f, 0.0f );
	}
	Step ();
	KGETouchSensor* sensor = static_cast < KGETouchSensor* >( mInputMgr->GetSensor ( 0, TOUCH ));
	EXPECT_EQ ( sensor->CountActive (), 16u );
	EXPECT_EQ ( Text ( "#events .. ' ' .. select ( '#', device.touch:getActiveTouches ())" ), "16 16" );

	// Id 17 holds no slot, so its lift is ignored; the lift of 16 leaves 16 - 1 = 15.
	Touch ( 17, false, 0.0f, 0.0f );
	Touch ( 16, false, 0.0f, 0.0f );
	Step ();
	// A lifted touch still counts after its first step, so it takes this second one to free the
	// slot.
	Step ();
	EXPECT_EQ ( sensor->CountActive (), 15u );
}

//----------------------------------------------------------------//
TEST_F ( KGETouchSensorTest, CancelClearsEveryTouch ) {

	Touch ( 1, true, 1.0f, 1.0f );
	Touch ( 2, true, 2.0f, 2.0f );
	Step ();
	Events ();
	mInputMgr->EnqueueTouchCancel ( 0, TOUCH );
	Step ();
	// By default a cancel is silent: the touches vanish without any up event.
	EXPECT_EQ ( Events (), "" );
	Script ( "assert ( not device.touch:hasTouches () and not device.touch:isDown ( 1 ))" );

	Script ( "device.touch:setAcceptCancel ( true )" );
	// No touch is down now, yet an accepted cancel still reaches the callback once.
	mInputMgr->EnqueueTouchCancel ( 0, TOUCH );
	Step ();
	EXPECT_EQ ( Events (), "3" );
}

//----------------------------------------------------------------//
TEST_F ( KGETouchSensorTest, SlotArgumentsOutsideTheSlotsGiveNoResult ) {

	// Slots run from 0 to 15. Arguments outside, even 1e10, which no 32-bit integer holds, answer
	// no value at all, not nil or false. Slot 15 is valid though unused, so getTouch gives its
	// three values.
	Script (
		"local t = device.touch\n"
		"assert ( select ( '#', t:getTouch ( 16 )) == 0 and select ( '#', t:getTouch ( -1 )) == 0 )\n"
		"assert ( select ( '#', t:isDown ( 16 )) == 0 and select ( '#', t:up ( 1e10 )) == 0 )\n"
		"assert ( select ( '#', t:getTouch ( 15 )) == 3 and t:isDown () == false )\n"
	);
}

//----------------------------------------------------------------//
TEST_F ( KGETouchSensorTest, TapMarginAndTimeAreSettable ) {

	Script ( "device.touch:setTapMargin ( 100 ) device.touch:setTapTime ( 2 )" );
	FirstTap ();
	// 1.5 s and x 90 go beyond the 0.7 s and x 70 that failed with the default limits, but lie
	// within 2 and 100. The tap time is thus in seconds, while the clock advances in microseconds.
	TestClock::AdvanceMicroseconds ( 1500000 );
	Touch ( 2, true, 90.0f, 10.0f );
	Step ();
	EXPECT_EQ ( Events (), "0 0 90 10 2" );
}

} // namespace
