/*
 * Parses one setting into a frame number and a mode, then counts frames and arms
 * ZLAllocationFailure when the chosen one starts. The parsed values are shared statics, so init
 * must precede the first frame call.
 */
#include "HostAllocationFailure.h"

#include "zlcore/ZLAllocationFailure.h"

#include <cinttypes>
#include <cstdio>
#include <cstring>

namespace {

enum Mode { OFF, ONLY, ONWARD, COUNT };

Mode        sMode = OFF;
uint64_t    sFrame = 0;         // the frame to count from
uint64_t    sNth = 0;
uint64_t    sFramesRun = 0;

//----------------------------------------------------------------//
// The mode the text after "FRAME:" gives, its N read into nth.
Mode ReadMode ( const char* text, uint64_t& nth ) {
	if ( strcmp ( text, "count" ) == 0 ) return COUNT;
	int length = 0;
	// For "12+" this reads 12 and sets length to 2, leaving the plus. A leading minus is refused
	// because sscanf would wrap it to a huge unsigned value.
	if ( sscanf ( text, "%" SCNu64 "%n", &nth, &length ) != 1 || nth == 0 || text [ 0 ] == '-' ) return OFF;
	if ( text [ length ] == '\0' ) return ONLY;
	return strcmp ( text + length, "+" ) == 0 ? ONWARD : OFF;
}

} // namespace

//----------------------------------------------------------------//
void HostAllocationFailureInit ( const char* setting ) {

	if ( !setting ) return;
	int length = 0;
	// Without the colon %n is not reached and length stays 0, which rejects a bare "5".
	if ( sscanf ( setting, "%" SCNu64 ":%n", &sFrame, &length ) == 1 && length && sFrame && setting [ 0 ] != '-' ) {
		sMode = ReadMode ( setting + length, sNth );
	}
	if ( sMode == OFF ) {
		fprintf ( stderr, "KGE_FAIL_ALLOCATION: \"%s\" is not FRAME:N, FRAME:N+ or FRAME:count\n", setting );
	}
}

//----------------------------------------------------------------//
void HostAllocationFailureOnFrame () {

	if ( sMode == OFF ) return;
	++sFramesRun;
	if ( sFramesRun == sFrame ) {
		ZLAllocationFailure::Arm ( sMode == COUNT ? 0 : sNth, sMode == ONWARD );
	}
	else if (( sMode == COUNT ) && ( sFramesRun == sFrame + 1 )) {
		// With sFrame 3 this runs as frame 4 starts, so a run ending in frame 3 prints no count.
		ZLAllocationFailure::Disarm ();
		printf ( "allocations in frame %" PRIu64 ": %" PRIu64 "\n", sFrame, ZLAllocationFailure::Counted ());
	}
}
