/*
 * Runs the given work between two frame starts with profiling on, then flattens the profiler's
 * report into strings a test can compare.
 */
#ifndef TESTS_PROFILER_ZONES_H
#define TESTS_PROFILER_ZONES_H

#include "uslscore/profile/USProfiler.h"

#include <functional>
#include <string>
#include <vector>

//----------------------------------------------------------------//
// The profiler zones a frame that does the work entered, as "depth:name".
// Profiling is on for that frame only.
inline std::vector < std::string > ProfilerZonesOf ( const std::function < void () >& work ) {

	struct Lister {
		static u32 Visit ( USProfileEntryBase& base, void* userData ) {
			USProfileEntry& entry = static_cast < USProfileEntry& >( base );
			// Entries with a call count of zero are left out; a called one at depth 2 named Draw
			// gives "2:Draw".
			if ( entry.mCalls ) {
				static_cast < std::vector < std::string >* >( userData )->push_back (
					std::to_string ( entry.mDepth ) + ":" + entry.mName.GetText ());
			}
			return USProfileReportBase::VISIT_CONTINUE;
		}
	};
	USProfiler& profiler = USProfiler::Get ();
	profiler.EnableProfiling ( true );
	profiler.BeginFrame ();
	work ();
	profiler.BeginFrame ();
	std::vector < std::string > zones;
	// Names are copied into the strings while the report is locked, so the list outlives the
	// unlock; a null report leaves it empty.
	USProfileReport* report = profiler.LockProfileReport ( 0 );
	if ( report ) {
		report->VisitEntries ( Lister::Visit, &zones );
	}
	profiler.UnlockProfileReport ( 0 );
	profiler.EndFrame ();
	profiler.EnableProfiling ( false );
	return zones;
}

#endif
