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

	explicit USProfilerScope ( const USHashedString& name ) : mName ( &name ) {
		USProfiler::Get ().EnterScope ( name );
	}

	~USProfilerScope () {
		USProfiler::Get ().LeaveScope ( *this->mName );
	}

	// The scope keeps the name's address: a temporary name would be gone
	// before the zone is left.
	USProfilerScope ( const USHashedString&& ) = delete;
	USProfilerScope ( const USProfilerScope& ) = delete;
	USProfilerScope& operator = ( const USProfilerScope& ) = delete;
};

#endif
