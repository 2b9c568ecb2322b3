#ifndef US_CLOCK_H
#define US_CLOCK_H

#include "zlcore/zl_types.h"

//================================================================//
// USClockSource
//================================================================//
// Where the clock's counter comes from. The platform's monotonic counter is the
// default; tests install a source of their own to drive time exactly.
struct USClockSource {
	bool    ( *mReadCounter )( u64& ticks );    // false when the counter can't be read
	u64     ( *mFrequency )();                  // ticks per second, 0 when unknown
};

//================================================================//
// USClock
//================================================================//
class USClock {
public:

	// Seconds since the counter's arbitrary origin; 0 without a usable counter.
	static double   GetSeconds              ();
	static bool     GetTicks                ( u64& ticks );
	static u64      TicksToMicroseconds     ( u64 ticks );
	static u64      TicksToMicrosecondsInt  ( u64 ticks );

	// Installs a counter source; null restores the platform's.
	static void     SetSource               ( const USClockSource* source );

	static const USClockSource& PlatformSource ();
};

#endif
