/*
 * Sends both ends of a profiler scope to the process's one profiler, under the name of a zone or a
 * given interned name.
 */
#include "uslscore/profile/USProfilerScope.h"

namespace {

//----------------------------------------------------------------//
USHashedString NameOf ( const USProfilerZone* zone, const USHashedString* name ) {
	// The name is read only when there is no zone, so one of the two must be set.
	return zone ? zone->GetName () : *name;
}

} // namespace

//================================================================//
// USProfilerScope
//================================================================//

//----------------------------------------------------------------//
void USProfilerScope::Enter ( const USProfilerZone* zone, const USHashedString* name ) {
	USProfiler::Get ().EnterScope ( NameOf ( zone, name ));
}

//----------------------------------------------------------------//
void USProfilerScope::Leave ( const USProfilerZone* zone, const USHashedString* name ) {
	USProfiler::Get ().LeaveScope ( NameOf ( zone, name ));
}
