#ifndef TESTS_TEST_CLOCK_H
#define TESTS_TEST_CLOCK_H

#include "uslscore/system/USClock.h"

#include <cmath>

//================================================================//
// TestClock
//================================================================//
// A device clock that moves only when a test moves it (or, when asked, by a
// few ticks on every read); one tick is 1/60000 s, so one default
// simulation step is 1000 ticks.
struct TestClock {

	static constexpr u64 FREQUENCY = 60000;

	static u64& Ticks () { static u64 ticks = 1000000; return ticks; }
	static u64& TicksPerRead () { static u64 ticks = 0; return ticks; }
	static bool Read ( u64& ticks ) { ticks = Ticks (); Ticks () += TicksPerRead (); return true; }
	static u64 Frequency () { return FREQUENCY; }

	static void Advance ( double seconds ) { Ticks () += ( u64 )llround ( seconds * FREQUENCY ); }
	static void AdvanceSteps ( double steps ) { Advance ( steps / 60.0 ); }

	static void Install () {
		static const USClockSource source = { Read, Frequency };
		TicksPerRead () = 0;
		USClock::SetSource ( &source );
	}

	static void Uninstall () {
		USClock::SetSource ( nullptr );
	}
};

#endif
