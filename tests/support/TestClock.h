#ifndef TESTS_TEST_CLOCK_H
#define TESTS_TEST_CLOCK_H

#include "uslscore/system/USClock.h"

#include <atomic>
#include <cmath>

//================================================================//
// TestClock
//================================================================//
// The device clock of every test: it moves only when a test moves it (or,
// when asked, by a few ticks on every read, from any thread). One tick is
// 1/6000000 s, so one default simulation step (1/60 s) is 100000 ticks and
// one microsecond is 6. Install and Uninstall it around a test, or hold a
// TestClock::Scope.
struct TestClock {

	static constexpr u64 FREQUENCY = 6000000;
	static constexpr u64 TICKS_PER_MICROSECOND = FREQUENCY / 1000000;

	static std::atomic < u64 >& Ticks () { static std::atomic < u64 > ticks { 100000000 }; return ticks; }
	static std::atomic < u64 >& TicksPerRead () { static std::atomic < u64 > ticks { 0 }; return ticks; }
	static bool Read ( u64& ticks ) { ticks = Ticks ().fetch_add ( TicksPerRead ().load ()); return true; }
	static u64 Frequency () { return FREQUENCY; }

	static void Advance ( double seconds ) { Ticks () += ( u64 )llround ( seconds * FREQUENCY ); }
	static void AdvanceMicroseconds ( u64 microseconds ) { Ticks () += microseconds * TICKS_PER_MICROSECOND; }
	static void AdvanceSteps ( double steps ) { Advance ( steps / 60.0 ); }

	static void Install () {
		static const USClockSource source = { Read, Frequency };
		TicksPerRead () = 0;
		USClock::SetSource ( &source );
	}

	static void Uninstall () {
		USClock::SetSource ( nullptr );
	}

	// Installed while it lives.
	struct Scope {
		Scope () { Install (); }
		~Scope () { Uninstall (); }
		Scope ( const Scope& ) = delete;
		Scope& operator = ( const Scope& ) = delete;
	};
};

#endif
