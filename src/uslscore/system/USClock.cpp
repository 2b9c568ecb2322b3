/*
 * Turns a raw tick counter into seconds and microseconds. Ticks and their rate both come from the
 * installed source, or from the platform's when none is set. The rate is cached after the first
 * read, and SetSource resets it.
 */
#include "uslscore/system/USClock.h"

#include <atomic>

namespace {

std::atomic < const USClockSource* > sSource { nullptr };
std::atomic < u64 > sFrequency { 0 };       // cached, 0 until first read

const USClockSource& Source () {
	const USClockSource* source = sSource.load ();
	return source ? *source : USClock::PlatformSource ();
}

u64 Frequency () {
	u64 frequency = sFrequency.load ();
	// A rate of 0 is not kept as an answer: the source is asked again on the next call.
	if ( !frequency ) {
		frequency = Source ().mFrequency ();
		sFrequency.store ( frequency );
	}
	return frequency;
}

} // namespace

//================================================================//
// USClock
//================================================================//

//----------------------------------------------------------------//
double USClock::GetSeconds () {
	double frequency = ( double )Frequency ();
	u64 ticks;
	if ( !( frequency > 0.0 ) || !USClock::GetTicks ( ticks )) return 0.0;
	return ( double )ticks / frequency;
}

//----------------------------------------------------------------//
bool USClock::GetTicks ( u64& ticks ) {
	if ( Source ().mReadCounter ( ticks )) return true;
	ticks = 0;
	return false;
}

//----------------------------------------------------------------//
void USClock::SetSource ( const USClockSource* source ) {
	// The pointer is stored, not the struct, so the source must outlive its use here.
	sSource.store ( source );
	// Without this, the new source's ticks would be divided by the old rate.
	sFrequency.store ( 0 );
}

//----------------------------------------------------------------//
u64 USClock::TicksToMicroseconds ( u64 ticks ) {
	u64 frequency = Frequency ();
	if ( !frequency ) return 0;
	// The fraction is dropped: 2500 ticks at 1000000000 per second give 2.
	return ( u64 )((( double )ticks / ( double )frequency ) * 1000000.0 );
}

//----------------------------------------------------------------//
u64 USClock::TicksToMicrosecondsInt ( u64 ticks ) {
	return USClock::TicksToMicroseconds ( ticks );
}
