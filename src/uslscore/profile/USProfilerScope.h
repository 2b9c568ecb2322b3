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

	USHashedString          GetName         () const { return this->mZone ? this->mZone->GetName () : *this->mName; }

public:

	// While nothing records, a scope costs a load and a branch on each end:
	// the profiler is not even looked up, and a zone's name is not interned.
	explicit USProfilerScope ( const USProfilerZone& zone ) : mZone ( &zone ), mName ( nullptr ) {
		if ( USProfileContext::IsAnyRecording ()) {
			USProfiler::Get ().EnterScope ( this->GetName ());
		}
	}

	explicit USProfilerScope ( const USHashedString& name ) : mZone ( nullptr ), mName ( &name ) {
		if ( USProfileContext::IsAnyRecording ()) {
			USProfiler::Get ().EnterScope ( name );
		}
	}

	~USProfilerScope () {
		if ( USProfileContext::IsAnyRecording ()) {
			USProfiler::Get ().LeaveScope ( this->GetName ());
		}
	}

	// The scope keeps the name's address: a temporary name would be gone
	// before the zone is left.
	USProfilerScope ( const USHashedString&& ) = delete;
	USProfilerScope ( const USProfilerScope& ) = delete;
	USProfilerScope& operator = ( const USProfilerScope& ) = delete;
};

#endif
