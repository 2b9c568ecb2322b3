#ifndef US_PROFILER_SCOPE_H
#define US_PROFILER_SCOPE_H

#include "uslscore/profile/USProfiler.h"

//================================================================//
// USProfilerScope
//================================================================//
// Times the enclosing block as a zone of the calling thread's frame. The name
// is normally a function-level static, interned once.
class USProfilerScope {
private:

	const USHashedString*   mName;

public:

	// While nothing records, a scope costs one load: the profiler is not
	// even looked up.
	explicit USProfilerScope ( const USHashedString& name ) : mName ( &name ) {
		if ( USProfileContext::IsAnyRecording ()) {
			USProfiler::Get ().EnterScope ( name );
		}
	}

	~USProfilerScope () {
		if ( USProfileContext::IsAnyRecording ()) {
			USProfiler::Get ().LeaveScope ( *this->mName );
		}
	}

	// The scope keeps the name's address: a temporary name would be gone
	// before the zone is left.
	USProfilerScope ( const USHashedString&& ) = delete;
	USProfilerScope ( const USProfilerScope& ) = delete;
	USProfilerScope& operator = ( const USProfilerScope& ) = delete;
};

#endif
