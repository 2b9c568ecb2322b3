#ifndef TESTS_MANUAL_CLOCK_H
#define TESTS_MANUAL_CLOCK_H

#include "uslscore/system/USClock.h"

#include <atomic>

// A clock that only moves when told to: one tick is one microsecond. It is
// installed while the object lives.
class ManualClock {
	static std::atomic < u64 >& Ticks () {
		static std::atomic < u64 > ticks { 0 };
		return ticks;
	}

	static bool Read ( u64& ticks ) { ticks = Ticks ().load (); return true; }
	static u64 Frequency () { return 1000000; }

public:

	ManualClock () {
		static const USClockSource source = { Read, Frequency };
		Ticks ().store ( 1000000 );
		USClock::SetSource ( &source );
	}
	~ManualClock () { USClock::SetSource ( nullptr ); }

	static void Advance ( u64 microseconds ) { Ticks () += microseconds; }
};

#endif
