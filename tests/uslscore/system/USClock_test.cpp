/*
 * Tests a clock that turns a raw tick counter into seconds and microseconds. A fake source made of
 * two functions reads its ticks, frequency and success flag from file-level variables, so a test
 * sets the time by assigning to them. The fixture resets these and installs the source before each
 * test, then removes it afterwards. The last test runs without the fixture, on the platform's own
 * counter.
 */
#include "uslscore/system/USClock.h"

#include <gtest/gtest.h>

namespace {

u64 sTestTicks = 0;
u64 sTestFrequency = 0;
bool sCounterWorks = true;

bool ReadTestCounter ( u64& ticks ) {
	ticks = sTestTicks;
	return sCounterWorks;
}

u64 TestFrequency () {
	return sTestFrequency;
}

const USClockSource sTestSource = { ReadTestCounter, TestFrequency };

class USClockTest : public ::testing::Test {
protected:
	void SetUp () override {
		sTestTicks = 0;
		sTestFrequency = 3000000;
		sCounterWorks = true;
		USClock::SetSource ( &sTestSource );
	}
	void TearDown () override {
		USClock::SetSource ( nullptr );
	}
};

TEST_F ( USClockTest, TickConversionTruncatesTowardZero ) {
	EXPECT_EQ ( USClock::TicksToMicroseconds ( 3000000 ), 1000000u );
	// At 3 ticks per microsecond, 2 ticks are 0.67 and give 0, while 5 ticks are 1.67 and give 1.
	EXPECT_EQ ( USClock::TicksToMicroseconds ( 2 ), 0u );      // under one microsecond
	EXPECT_EQ ( USClock::TicksToMicroseconds ( 5 ), 1u );
	EXPECT_EQ ( USClock::TicksToMicrosecondsInt ( 6000000 ), 2000000u );
}

TEST_F ( USClockTest, SecondsFollowTheCounter ) {
	sTestTicks = 4500000;
	EXPECT_DOUBLE_EQ ( USClock::GetSeconds (), 1.5 );
	u64 ticks = 0;
	EXPECT_TRUE ( USClock::GetTicks ( ticks ));
	EXPECT_EQ ( ticks, 4500000u );
}

TEST_F ( USClockTest, UnreadableCounterAnswersZero ) {
	sTestTicks = 77;
	sCounterWorks = false;
	// Starts at 1 so that the 0 expected below must come from GetTicks. The fake counter stores 77
	// even when it reports failure.
	u64 ticks = 1;
	EXPECT_FALSE ( USClock::GetTicks ( ticks ));
	EXPECT_EQ ( ticks, 0u );
	EXPECT_EQ ( USClock::GetSeconds (), 0.0 );
}

TEST_F ( USClockTest, UnknownFrequencyAnswersZero ) {
	sTestFrequency = 0;
	// Installed again after the change, so that the zero frequency counts even if the clock reads
	// it only on installation.
	USClock::SetSource ( &sTestSource );
	sTestTicks = 1000;
	EXPECT_EQ ( USClock::GetSeconds (), 0.0 );
	EXPECT_EQ ( USClock::TicksToMicroseconds ( 1000 ), 0u );
}

TEST ( USClockPlatform, NeverGoesBackwards ) {
	double last = USClock::GetSeconds ();
	EXPECT_GT ( last, 0.0 );
	for ( int i = 0; i < 10000; ++i ) {
		double now = USClock::GetSeconds ();
		ASSERT_GE ( now, last );
		last = now;
	}
	// On the platform source, 1000000000 ticks make one second, so a tick is a nanosecond.
	EXPECT_EQ ( USClock::TicksToMicroseconds ( 1000000000ull ), 1000000u );
}

} // namespace
