#include "uslscore/profile/USProfilerScope.h"
#include "uslscore/thread/USThread.h"

#include "support/TestClock.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// A zone's name is the record USHashedString interns for the same text,
// whether the zone or the text was interned first, and stays it.
TEST ( USProfilerZoneTest, ANameIsTheRecordOfItsText ) {
	struct Case { const char* mText; bool mZoneFirst; };
	const Case cases [] = {
		{ "zone named before its text", true },
		{ "text named before its zone", false },
		{ "", true },
	};
	for ( const Case& test : cases ) {
		SCOPED_TRACE ( test.mText );
		USProfilerZone zone ( test.mText );
		const USHashedString::Record* first = test.mZoneFirst ? zone.GetName ().GetRecord () : nullptr;
		USHashedString text ( test.mText );
		EXPECT_EQ ( zone.GetName ().GetRecord (), text.GetRecord ());
		EXPECT_EQ ( zone.GetName ().GetRecord (), test.mZoneFirst ? first : text.GetRecord ());
		EXPECT_STREQ ( zone.GetName ().GetText (), test.mText );
	}
}

// Threads first recording one zone at once intern it to one record.
TEST ( USProfilerZoneTest, ThreadsNamingAZoneAtOnceGetOneRecord ) {
	struct Namer {
		static USProfilerZone&          Zone () { static USProfilerZone zone ( "named by many threads" ); return zone; }
		const USHashedString::Record*   mRecord = nullptr;
		USThread                        mThread;
		static void Main ( void* param, USThread& ) {
			static_cast < Namer* >( param )->mRecord = Zone ().GetName ().GetRecord ();
		}
	};
	Namer namers [ 6 ];
	for ( Namer& namer : namers ) {
		namer.mThread.Start ( Namer::Main, &namer, 0 );
	}
	for ( Namer& namer : namers ) {
		namer.mThread.Join ();
		EXPECT_EQ ( namer.mRecord, USHashedString ( "named by many threads" ).GetRecord ());
	}
}

// Zones named by USProfilerZone and by USHashedString nest in one frame as
// zones of either kind do. They are recorded on a thread of their own, into
// a report no other test reads.
TEST ( USProfilerZoneTest, ZonesOfBothKindsAreRecordedUnderTheirTexts ) {
	struct Recorder {
		static void Main ( void*, USThread& ) {
			static USProfilerZone sOuter ( "outer zone" );
			static const USHashedString sMiddle ( "middle zone" );
			static USProfilerZone sInner ( "inner zone" );
			USProfiler& profiler = USProfiler::Get ();
			{
				USProfilerScope ignored ( sOuter );     // before the frame: not recorded
			}
			profiler.BeginFrame ();
			for ( int i = 0; i < 2; ++i ) {
				USProfilerScope outer ( sOuter );
				TestClock::AdvanceMicroseconds ( 1 );
				USProfilerScope middle ( sMiddle );
				TestClock::AdvanceMicroseconds ( 2 );
				USProfilerScope inner ( sInner );
				TestClock::AdvanceMicroseconds ( 4 );
			}
			profiler.BeginFrame ();     // the recorded frame becomes the last completed one
			profiler.EndFrame ();
		}
	};
	TestClock::Scope clock;
	USProfiler& profiler = USProfiler::Get ();
	profiler.EnableProfiling ( true );
	USThread thread;
	thread.SetName ( USHashedString ( "zone recorder" ));
	thread.Start ( Recorder::Main, nullptr, 0 );
	thread.Join ();

	std::vector < std::string > entries;
	for ( u32 i = 0; i < profiler.GetNumProfileReports (); ++i ) {
		USProfileReport* report = profiler.LockProfileReport ( i );
		if ( report && ( report->GetName () == USHashedString ( "zone recorder" ))) {
			for ( USProfileEntryBase* entry = report->GetRootEntry ()->mFirstChild; entry; entry = entry->mFirstChild ) {
				const USProfileEntry& counted = static_cast < const USProfileEntry& >( *entry );
				entries.push_back ( std::to_string ( entry->mDepth ) + ":" + entry->mName.GetText () + " "
					+ std::to_string ( counted.mCalls ) + "x " + std::to_string ( counted.mTotal ) + " us, "
					+ std::to_string ( entry->mNumChildren ) + " below" );
			}
		}
		profiler.UnlockProfileReport ( i );
	}
	profiler.EnableProfiling ( false );

	EXPECT_EQ ( entries, ( std::vector < std::string > {
		"1:outer zone 2x 14 us, 1 below", "2:middle zone 2x 12 us, 1 below", "3:inner zone 2x 8 us, 0 below",
	}));
}

} // namespace
