#ifndef US_PROFILER_SCOPE_H
#define US_PROFILER_SCOPE_H

#include "uslscore/profile/USProfiler.h"
#include "uslscore/profile/USProfilerZone.h"

//================================================================//
// USProfilerScope
//================================================================//
// Times the enclosing block as a zone of the calling thread's frame. Engine
// code names it by a function-level static USProfilerZone; a name already
// interned (USHashedString) serves as well.
class USProfilerScope {
private:

	const USProfilerZone*   mZone;
	const USHashedString*   mName;      // when not named by a zone

	// Out of line: the inline ends then only pass the names on, and the
	// compiler keeps them as the constants they are, in no memory.
	static void             Enter           ( const USProfilerZone* zone, const USHashedString* name );
	static void             Leave           ( const USProfilerZone* zone, const USHashedString* name );

public:

	// While nothing records, a scope costs a load and a branch on each end:
	// the profiler is not even looked up, and a zone's name is not interned.
	explicit USProfilerScope ( const USProfilerZone& zone ) : mZone ( &zone ), mName ( nullptr ) {
		if ( USProfileContext::IsAnyRecording ()) {
			Enter ( this->mZone, this->mName );
		}
	}

	explicit USProfilerScope ( const USHashedString& name ) : mZone ( nullptr ), mName ( &name ) {
		if ( USProfileContext::IsAnyRecording ()) {
			Enter ( this->mZone, this->mName );
		}
	}

	// Inlined on the unwinding path too: a call there would take the scope's
	// address and keep its names in memory on every path.
	[[ gnu::always_inline ]] ~USProfilerScope () {
		if ( USProfileContext::IsAnyRecording ()) {
			Leave ( this->mZone, this->mName );
		}
	}

	// The scope keeps the name's address: a temporary name would be gone
	// before the zone is left.
	USProfilerScope ( const USHashedString&& ) = delete;
	USProfilerScope ( const USProfilerScope& ) = delete;
	USProfilerScope& operator = ( const USProfilerScope& ) = delete;

	// Runs work as the zone while anything records, else as a plain call:
	// for work done by the thousand in a frame, one load and branch in all,
	// and a call that ends the work stays a tail call.
	template < typename WORK >
	static void Run ( const USProfilerZone& zone, WORK work ) {
		if ( USProfileContext::IsAnyRecording ()) {
			USProfilerScope scope ( zone );
			work ();
			return;
		}
		work ();
	}
};

#endif
