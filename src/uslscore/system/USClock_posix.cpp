/*
 * Supplies the default clock source from the POSIX monotonic clock, counted in nanoseconds.
 */
#include "uslscore/system/USClock.h"

#include <time.h>

namespace {

bool ReadMonotonic ( u64& ticks ) {
	timespec now;
	if ( clock_gettime ( CLOCK_MONOTONIC, &now ) != 0 ) return false;
	// 2 s and 5 ns give 2000000005; the unit must match NanosecondFrequency.
	ticks = ( u64 )now.tv_sec * 1000000000ull + ( u64 )now.tv_nsec;
	return true;
}

u64 NanosecondFrequency () {
	return 1000000000ull;
}

const USClockSource sMonotonic = { ReadMonotonic, NanosecondFrequency };

} // namespace

//----------------------------------------------------------------//
const USClockSource& USClock::PlatformSource () {
	return sMonotonic;
}
