/*
 * Runs USProfiler on the main thread, on worker threads and on a task thread, with a clock that
 * moves only when told to. Scopes are recorded between BeginFrame and EndFrame into the context of
 * the calling thread, and a frame reaches that thread's report when the next one begins, which is
 * why the tests begin another frame before reading. Reports are read between LockProfileReport and
 * UnlockProfileReport. Some tests use a profiler of their own; those with USProfilerScope go
 * through the shared USProfiler::Get () and switch profiling off again at the end.
 */
#include "uslscore/profile/USProfiler.h"
#include "uslscore/profile/USProfilerScope.h"
#include "uslscore/thread/USTask.h"
#include "uslscore/thread/USTaskThread.h"
#include "uslscore/thread/USThread.h"

#include "support/TestClock.h"
#include "support/AssertCapture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

typedef std::vector < std::string > Names;

// Lists "depth:name total" of a report, parents first.
Names Describe ( USProfileReport& report ) {
	struct Lister {
		// The total is in microseconds. The root itself is not visited, so the first depth listed
		// is 1.
		static u32 Visit ( USProfileEntryBase& base, void* userData ) {
			USProfileEntry& entry = static_cast < USProfileEntry& >( base );
			static_cast < Names* >( userData )->push_back (
				std::to_string ( entry.mDepth ) + ":" + entry.mName.GetText () + " " + std::to_string ( entry.mTotal ));
			return USProfileReportBase::VISIT_CONTINUE;
		}
	};
	Names names;
	// Visiting also sorts siblings by falling average, so the list shows the costliest first, not
	// the order of entering.
	report.VisitEntries ( Lister::Visit, &names );
	return names;
}

// The main thread's profiling against a clock that moves in microseconds.
class USProfilerTest : public ::testing::Test {
protected:

	// Declared before the profiler, so the test clock is in place when the profiler is built and
	// outlasts it.
	TestClock::Scope     mClock;
	USProfiler      mProfiler;

	// The zone lasts exactly the given time, since nothing else moves the clock between entering
	// and leaving.
	void Zone ( const char* name, u64 microseconds ) {
		this->mProfiler.EnterScope ( USHashedString ( name ));
		TestClock::AdvanceMicroseconds ( microseconds );
		this->mProfiler.LeaveScope ( USHashedString ( name ));
	}
};

TEST_F ( USProfilerTest, EnablingNests ) {
	// Enabling counts: 1, 2, then 1, which is still on.
	this->mProfiler.EnableProfiling ( true );
	this->mProfiler.EnableProfiling ( true );
	this->mProfiler.EnableProfiling ( false );
	EXPECT_TRUE ( this->mProfiler.IsProfilingEnabled ());
	this->mProfiler.EnableProfiling ( false );
	// One more switching off than on. Had the counter gone to -1, the enabling below would only
	// bring it back to 0 and leave profiling off.
	this->mProfiler.EnableProfiling ( false );
	EXPECT_FALSE ( this->mProfiler.IsProfilingEnabled ());
	this->mProfiler.EnableProfiling ( true );     // the counter stayed at 0
	EXPECT_TRUE ( this->mProfiler.IsProfilingEnabled ());
}

TEST_F ( USProfilerTest, NestedZonesReachTheReportInOrder ) {
	this->mProfiler.EnableProfiling ( true );
	this->mProfiler.BeginFrame ();
	this->mProfiler.EnterScope ( USHashedString ( "A" ));
	this->Zone ( "B", 20 );
	this->Zone ( "C", 30 );
	// Time of A itself, outside its children: 20 + 30 + 5 = 55.
	TestClock::AdvanceMicroseconds ( 5 );
	this->mProfiler.LeaveScope ( USHashedString ( "A" ));
	this->Zone ( "D", 100 );
	this->mProfiler.BeginFrame ();  // the next update makes this frame the last completed one

	ASSERT_EQ ( this->mProfiler.GetNumProfileReports (), 1u );
	USProfileReport* report = this->mProfiler.LockProfileReport ( 0 );
	ASSERT_NE ( report, nullptr );

	// Before any reading the tree keeps the order of entering.
	USProfileEntryBase* a = report->GetRootEntry ()->mFirstChild;
	EXPECT_EQ ( a->mName, USHashedString ( "A" ));
	EXPECT_EQ ( a->mNext->mName, USHashedString ( "D" ));
	EXPECT_EQ ( a->mFirstChild->mName, USHashedString ( "B" ));
	EXPECT_EQ ( a->mFirstChild->mNext->mName, USHashedString ( "C" ));

	// 100 comes before 55 and 30 before 20, both the reverse of the order entered above.
	EXPECT_EQ ( Describe ( *report ), ( Names { "1:D 100", "1:A 55", "2:C 30", "2:B 20" }));
	this->mProfiler.UnlockProfileReport ( 0 );
}

TEST_F ( USProfilerTest, UsesTheScopeGuardThroughTheProcessProfiler ) {
	// USProfilerScope takes only a zone and no profiler, so it can only be tested through the
	// shared one.
	USProfiler& profiler = USProfiler::Get ();
	static const USHashedString sZone ( "guarded" );
	profiler.EnableProfiling ( true );
	profiler.BeginFrame ();
	{
		// The block ends the scope before the next frame begins; otherwise the zone would still be
		// open when its frame is closed.
		USProfilerScope scope ( sZone );
		TestClock::AdvanceMicroseconds ( 42 );
	}
	profiler.BeginFrame ();         // ends the open frame and feeds it

	USProfileReport* report = profiler.LockProfileReport ( 0 );
	ASSERT_NE ( report, nullptr );
	EXPECT_EQ ( Describe ( *report ), ( Names { "1:guarded 42" }));
	profiler.UnlockProfileReport ( 0 );
	// Gives back the count taken above, because this profiler lives on into other tests of the
	// process.
	profiler.EnableProfiling ( false );
}

// Scopes are skipped cheaply while no context records: a context that stops
// recording, or goes away while recording, must not hide one that records.
TEST_F ( USProfilerTest, ZonesAreRecordedWhileOtherProfilersStopRecording ) {
	USProfiler stopping;
	stopping.EnableProfiling ( true );
	stopping.BeginFrame ();
	{
		// Destroyed at the end of the block with its frame still open.
		USProfiler dropped;
		dropped.EnableProfiling ( true );
		dropped.BeginFrame ();
	}
	this->mProfiler.EnableProfiling ( true );
	this->mProfiler.BeginFrame ();
	// Switched off while its frame is open and after mProfiler has begun to record. The two
	// BeginFrame calls make it meet the switched-off state twice, and neither may keep zone A from
	// being recorded.
	stopping.EnableProfiling ( false );
	stopping.BeginFrame ();
	stopping.BeginFrame ();
	this->Zone ( "A", 10 );
	this->mProfiler.BeginFrame ();

	USProfileReport* report = this->mProfiler.LockProfileReport ( 0 );
	ASSERT_NE ( report, nullptr );
	EXPECT_EQ ( Describe ( *report ), ( Names { "1:A 10" }));
	this->mProfiler.UnlockProfileReport ( 0 );
}

TEST_F ( USProfilerTest, FrameWithoutZonesLeavesTheReportAlone ) {
	this->mProfiler.EnableProfiling ( true );
	this->mProfiler.BeginFrame ();
	this->Zone ( "A", 10 );
	// Feeds the frame with A and opens an empty one, which EndFrame then completes. The report
	// still shows A, because the empty frame has not had its turn yet.
	this->mProfiler.BeginFrame ();
	this->mProfiler.EndFrame ();
	EXPECT_NE ( this->mProfiler.LockProfileReport ( 0 ), nullptr );
	this->mProfiler.UnlockProfileReport ( 0 );

	this->mProfiler.BeginFrame ();  // the last completed frame recorded nothing
	EXPECT_EQ ( this->mProfiler.LockProfileReport ( 0 ), nullptr );
	// Unlocking is also done where locking gave null.
	this->mProfiler.UnlockProfileReport ( 0 );
}

TEST_F ( USProfilerTest, SwitchedOffRecordsNothing ) {
	this->mProfiler.BeginFrame ();
	this->Zone ( "A", 10 );
	this->mProfiler.EndFrame ();
	EXPECT_EQ ( this->mProfiler.GetNumProfileReports (), 0u );
	EXPECT_EQ ( this->mProfiler.LockProfileReport ( 0 ), nullptr );

	this->mProfiler.EnableProfiling ( true );
	// Enabling alone makes nothing readable: no frame has been recorded since.
	EXPECT_EQ ( this->mProfiler.LockProfileReport ( 0 ), nullptr );
}

TEST_F ( USProfilerTest, MistakesAreReportedAndSurvived ) {
	AssertCapture asserts;
	this->mProfiler.EnableProfiling ( true );

	this->mProfiler.BeginFrame ();
	this->mProfiler.EnterScope ( USHashedString ( "A" ));
	// Reported as a wrong name, yet A is closed: "open" later shows up beside it at depth 1 and
	// not below it.
	this->mProfiler.LeaveScope ( USHashedString ( "B" ));
	this->mProfiler.EnterScope ( USHashedString ( "open" ));
	this->mProfiler.EndFrame ();

	this->mProfiler.BeginFrame ();
	// With the root closed, the rest of the frame is dropped: "ignored" brings no further report
	// at EndFrame and never appears in the tree.
	this->mProfiler.LeaveScope ( USHashedString ( "extra" ));   // closes the root itself
	this->mProfiler.EnterScope ( USHashedString ( "ignored" ));
	this->mProfiler.EndFrame ();

	// In order: leaving A as "B", ending the frame with "open" still entered, and leaving the root
	// as "extra".
	EXPECT_EQ ( asserts.Expressions (), ( Names {
		"this->mName == name", "curFrame.mCurrentScope == &curFrame.mRootScope", "this->mName == name",
	}));

	this->mProfiler.BeginFrame ();
	this->Zone ( "A", 3 );
	this->mProfiler.BeginFrame ();
	USProfileReport* report = this->mProfiler.LockProfileReport ( 0 );
	ASSERT_NE ( report, nullptr );
	// "open" is still in the tree from the first of these frames. Its total is 0 because the clock
	// did not move while it was entered.
	EXPECT_EQ ( Describe ( *report ), ( Names { "1:A 3", "1:open 0" }));
	this->mProfiler.UnlockProfileReport ( 0 );
}

//----------------------------------------------------------------//
// A worker thread that profiles two frames with one zone each, so that its
// report is readable afterwards.
struct Worker {
	USProfiler*     mProfiler = nullptr;
	USThread        mThread;
	// Written by the thread and read only after Join.
	bool            mHadContext = false;

	static void Main ( void* param, USThread& thread ) {
		Worker& worker = *static_cast < Worker* >( param );
		USProfiler& profiler = *worker.mProfiler;
		// Two frames, because the first one reaches the report only when the second begins.
		for ( int frame = 0; frame < 2; ++frame ) {
			profiler.BeginFrame ();
			profiler.EnterScope ( USHashedString ( "work" ));
			TestClock::AdvanceMicroseconds ( 7 );
			profiler.LeaveScope ( USHashedString ( "work" ));
			profiler.EndFrame ();
		}
		// Passing false asks for an existing context without making one, so null means the
		// profiler gave this thread none.
		worker.mHadContext = profiler.GetContext ( thread.GetName (), false ) != nullptr;
	}

	// Returns only when the thread has finished, so workers run one after another. The name is set
	// before the start because contexts are found by thread name.
	void Run ( const char* name ) {
		this->mThread.SetName ( USHashedString ( name ));
		this->mThread.Start ( Main, this, 0 );
		this->mThread.Join ();
	}
};

TEST_F ( USProfilerTest, ContextsAreMadeForThreadsEvenWhileSwitchedOff ) {
	Worker worker;
	worker.mProfiler = &this->mProfiler;
	worker.Run ( "Loader" );
	EXPECT_TRUE ( worker.mHadContext );
	// The context exists but is not enabled, and so it adds nothing to the number of reports.
	EXPECT_FALSE ( this->mProfiler.GetContext ( USHashedString ( "Loader" ), false )->IsEnabled ());
	EXPECT_EQ ( this->mProfiler.GetNumProfileReports (), 0u );
}

TEST_F ( USProfilerTest, NinthProfilingThreadIsIgnored ) {
	AssertCapture asserts;
	this->mProfiler.EnableProfiling ( true );
	Worker workers [ 8 ];
	for ( int i = 0; i < 8; ++i ) {
		workers [ i ].mProfiler = &this->mProfiler;
		// Each name is different, since threads of one name would share a context. Running in turn
		// also fixes which worker comes last.
		workers [ i ].Run (( "Worker " + std::to_string ( i )).c_str ());
	}
	for ( int i = 0; i < 7; ++i ) {
		// The main thread holds one of the 8 places, so 7 workers get a context. The eighth worker
		// is the ninth thread: its calls go through without effect and without a failed assertion.
		EXPECT_TRUE ( workers [ i ].mHadContext );
	}
	EXPECT_FALSE ( workers [ 7 ].mHadContext );
	EXPECT_EQ ( this->mProfiler.GetNumProfileReports (), 8u );
	EXPECT_TRUE ( asserts.Expressions ().empty ());
}

TEST_F ( USProfilerTest, WorkerReportLockedTwiceIsReleasedByOneUnlock ) {
	AssertCapture asserts;
	this->mProfiler.EnableProfiling ( true );
	Worker worker;
	worker.mProfiler = &this->mProfiler;
	worker.Run ( "Streamer" );

	ASSERT_EQ ( this->mProfiler.GetNumProfileReports (), 2u );
	// Index 0 is the report of the main thread; the worker's comes after it.
	USProfileReport* report = this->mProfiler.LockProfileReport ( 1 );
	ASSERT_NE ( report, nullptr );
	// The second lock is reported as a mistake but still returns the report. Locks are not
	// counted, so a single unlock has to be enough.
	EXPECT_EQ ( this->mProfiler.LockProfileReport ( 1 ), report );
	EXPECT_EQ ( asserts.Expressions (), Names { "!mReportIsLocked" });
	EXPECT_EQ ( Describe ( *report ), ( Names { "1:work 7" }));
	this->mProfiler.UnlockProfileReport ( 1 );

	// The worker feeds its report again: it would block if the lock were still held.
	USThread again;
	// The same name as the first worker leads to the same context and report. Join returning is
	// what shows that the lock was released.
	again.SetName ( USHashedString ( "Streamer" ));
	again.Start ( Worker::Main, &worker, 0 );
	again.Join ();
	EXPECT_TRUE ( worker.mHadContext );
}

//----------------------------------------------------------------//
// A task thread created with profiling frames each burst of its work.
struct ZoneTask : public USTask < ZoneTask > {
	void Execute () override {
		// The guard records into the shared profiler on whichever thread runs the task, so the
		// test has to enable that one.
		static const USHashedString sZone ( "decode" );
		USProfilerScope scope ( sZone );
		TestClock::AdvanceMicroseconds ( 11 );
	}
	void Fail ( const char* cause ) override {}
};

struct Completion {
	USSemaphore mDone;
	// Wakes the waiting test and leaves the task pointer unused.
	void OnDone ( ZoneTask* ) { this->mDone.Signal ( 1 ); }
};

TEST_F ( USProfilerTest, ProfiledTaskThreadFeedsItsOwnReport ) {
	USProfiler& profiler = USProfiler::Get ();
	profiler.EnableProfiling ( true );
	// Declared before the thread, so the semaphore is still there while the thread is being
	// destroyed.
	Completion completion;
	// The second argument turns on profiling for this thread; its name is also the name of its
	// report.
	USTaskThread thread ( USHashedString ( "RenderTask" ), true );
	for ( int i = 0; i < 2; ++i ) {       // a later burst makes the first frame the last completed one
		ZoneTask* task = new ZoneTask ();
		task->mThread = &thread;
		task->mPriority = USTaskBase::PRIORITY_ON_TASK_THREAD;
		task->SetCallback ( &completion, &Completion::OnDone );
		task->Start ();
		// Waiting here keeps the two tasks in separate bursts. In one burst they would share a
		// frame and the total would be 22 instead of 11.
		completion.mDone.Wait ( USSemaphore::INFINITE_WAIT );
	}
	thread.Stop ();

	USProfileContext* context = profiler.GetContext ( USHashedString ( "RenderTask" ), false );
	ASSERT_NE ( context, nullptr );
	// Without this flag the test would pass even if no report had the name, as the check inside
	// the loop would never run.
	bool found = false;
	// The shared profiler may hold contexts of other threads and tests, so the report is looked up
	// by name and not by a fixed index. Every index is unlocked again, matching or not.
	for ( u32 i = 0; i < profiler.GetNumProfileReports (); ++i ) {
		USProfileReport* report = profiler.LockProfileReport ( i );
		if ( report && report->GetName () == USHashedString ( "RenderTask" )) {
			EXPECT_EQ ( Describe ( *report ), ( Names { "1:decode 11" }));
			found = true;
		}
		profiler.UnlockProfileReport ( i );
	}
	EXPECT_TRUE ( found );
	profiler.EnableProfiling ( false );
}

} // namespace
