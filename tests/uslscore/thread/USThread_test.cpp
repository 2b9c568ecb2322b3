#include "uslscore/thread/USThread.h"
#include "uslscore/thread/USSemaphore.h"

#include "support/AssertCapture.h"
#include "support/FailingHeap.h"
#include "support/RefusedThreadStarts.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>

namespace {

// A worker that reports itself and then waits until the test lets it go.
struct Gate {
	USSemaphore         mStarted;
	USSemaphore         mRelease;
	std::atomic < int > mRuns { 0 };
	USThread*           mSeenAtStart = nullptr;
	bool                mSawRunning = false;

	static void Main ( void* param, USThread& thread ) {
		Gate& gate = *static_cast < Gate* >( param );
		gate.mSeenAtStart = USThread::GetCurrentThread ();
		gate.mSawRunning = thread.IsRunning ();
		++gate.mRuns;
		gate.mStarted.Signal ( 1 );
		gate.mRelease.Wait ( USSemaphore::INFINITE_WAIT );
	}
};

TEST ( USThread, FindsItselfFromItsFirstLineAndRunsOnce ) {
	Gate gate;
	USThread thread;
	thread.SetName ( USHashedString ( "Worker" ));
	thread.Start ( Gate::Main, &gate, 0 );
	gate.mStarted.Wait ( USSemaphore::INFINITE_WAIT );

	const USThreadImpl* impl = thread.GetImpl ();
	thread.Start ( Gate::Main, &gate, 0 );          // already running: nothing new
	EXPECT_EQ ( thread.GetImpl (), impl );

	gate.mRelease.Signal ( 1 );
	thread.Join ();
	EXPECT_EQ ( gate.mRuns.load (), 1 );
	EXPECT_EQ ( gate.mSeenAtStart, &thread );
	EXPECT_TRUE ( gate.mSawRunning );
	EXPECT_EQ ( USThread::GetCurrentThread (), nullptr );
	EXPECT_STREQ ( thread.GetName ().GetText (), "Worker" );
}

TEST ( USThread, ExitCodeIsStillActiveUntilTheMainReturns ) {
	Gate gate;
	USThread thread;
	thread.Start ( Gate::Main, &gate, 256 * 1024 );
	gate.mStarted.Wait ( USSemaphore::INFINITE_WAIT );

	EXPECT_EQ ( thread.GetImpl ()->GetExitCode (), USThreadImpl::STILL_ACTIVE );
	EXPECT_TRUE ( thread.GetImpl ()->IsRunning ());

	gate.mRelease.Signal ( 1 );
	thread.Join ();
	EXPECT_EQ ( thread.GetImpl ()->GetExitCode (), 0u );
	EXPECT_FALSE ( thread.GetImpl ()->IsRunning ());
	EXPECT_TRUE ( thread.IsRunning ());             // no Stop: the state stays running
}

// Two threads running at once have platform ids of their own, which stay
// after they end; a platform part without a thread has none.
TEST ( USThread, EachThreadKeepsAPlatformIDOfItsOwn ) {
	Gate firstGate, secondGate;
	USThread first, second;
	first.Start ( Gate::Main, &firstGate, 0 );
	second.Start ( Gate::Main, &secondGate, 0 );
	firstGate.mStarted.Wait ( USSemaphore::INFINITE_WAIT );
	secondGate.mStarted.Wait ( USSemaphore::INFINITE_WAIT );

	u32 firstID = first.GetImpl ()->GetThreadID ();
	EXPECT_NE ( firstID, 0u );
	EXPECT_NE ( second.GetImpl ()->GetThreadID (), 0u );
	EXPECT_NE ( second.GetImpl ()->GetThreadID (), firstID );

	firstGate.mRelease.Signal ( 1 );
	secondGate.mRelease.Signal ( 1 );
	first.Join ();
	second.Join ();
	EXPECT_EQ ( first.GetImpl ()->GetThreadID (), firstID );
	EXPECT_EQ ( USThreadImpl ().GetThreadID (), 0u );
}

TEST ( USThread, JoinWithoutStartReturnsAtOnce ) {
	USThread thread;
	thread.Join ();
	EXPECT_FALSE ( thread.IsRunning ());
	EXPECT_EQ ( thread.GetImpl (), nullptr );
}

TEST ( USThread, RestartAfterStopIsRefused ) {
	Gate gate;
	USThread thread;
	thread.Start ( Gate::Main, &gate, 0 );
	gate.mStarted.Wait ( USSemaphore::INFINITE_WAIT );
	thread.Stop ();
	EXPECT_FALSE ( thread.IsRunning ());
	gate.mRelease.Signal ( 1 );
	thread.Join ();

	AssertCapture asserts;
	thread.Start ( Gate::Main, &gate, 0 );
	thread.Join ();
	EXPECT_EQ ( asserts.Expressions (), std::vector < std::string > { "!this->mImpl" });
	EXPECT_EQ ( gate.mRuns.load (), 1 );
}

// The platform refusing a thread (no room for its stack) is said in one line,
// not an assertion, and leaves the thread idle: a later start may succeed.
TEST ( USThread, ARefusedStartSaysSoAndMayBeTriedAgain ) {
	AssertCapture asserts;
	Gate gate;
	USThread thread;
	thread.SetName ( USHashedString ( "IO Thread" ));
	{
		RefusedThreadStarts refused;
		testing::internal::CaptureStdout ();
		EXPECT_FALSE ( thread.Start ( Gate::Main, &gate, 0 ));
		EXPECT_EQ ( testing::internal::GetCapturedStdout (), "USThread: \"IO Thread\" could not start: Resource temporarily unavailable\n" );
		EXPECT_FALSE ( thread.IsRunning ());
		EXPECT_EQ ( thread.GetImpl (), nullptr );
		thread.Join ();
	}

	EXPECT_TRUE ( thread.Start ( Gate::Main, &gate, 0 ));
	gate.mStarted.Wait ( USSemaphore::INFINITE_WAIT );
	gate.mRelease.Signal ( 1 );
	thread.Join ();
	EXPECT_EQ ( gate.mRuns.load (), 1 );
	EXPECT_TRUE ( asserts.Expressions ().empty ());
}

// Memory that runs out inside the start, in whichever of its allocations,
// fails it as a refusal does: one line, the thread idle, a later start runs.
TEST ( USThread, AStartThatFindsNoMemorySaysSoAndMayBeTriedAgain ) {
	if ( !FailingHeap::Works ()) GTEST_SKIP () << "this build's operator new does not reach malloc";
	AssertCapture asserts;
	bool refused = true;
	for ( unsigned n = 1; refused; ++n ) {
		SCOPED_TRACE ( n );
		Gate gate;
		USThread thread;
		thread.SetName ( USHashedString ( "IO Thread" ));
		testing::internal::CaptureStdout ();
		bool started = false;
		{
			FailingHeap failing ( FailingHeap::Nth { n });
			started = thread.Start ( Gate::Main, &gate, 0 );
			refused = failing.Failed ();
		}
		std::string said = testing::internal::GetCapturedStdout ();
		if ( refused ) {
			EXPECT_FALSE ( started );
			EXPECT_EQ ( said, "USThread: \"IO Thread\" could not start: Cannot allocate memory\n" );
			EXPECT_FALSE ( thread.IsRunning ());
			EXPECT_EQ ( thread.GetImpl (), nullptr );
			EXPECT_TRUE ( thread.Start ( Gate::Main, &gate, 0 ));
		}
		else {
			EXPECT_GT ( n, 1u );        // the start allocates
			EXPECT_TRUE ( started );
			EXPECT_EQ ( said, "" );
		}
		gate.mStarted.Wait ( USSemaphore::INFINITE_WAIT );
		gate.mRelease.Signal ( 1 );
		thread.Join ();
		EXPECT_EQ ( gate.mRuns.load (), 1 );
	}
	EXPECT_TRUE ( asserts.Expressions ().empty ());
}

TEST ( USThread, SleepYieldsOrSleepsOneMillisecond ) {
	auto start = std::chrono::steady_clock::now ();
	USThread::Sleep ( true );
	EXPECT_GE ( std::chrono::steady_clock::now () - start, std::chrono::milliseconds ( 1 ));
	USThread::Sleep ( false );
}

//----------------------------------------------------------------//
TEST ( USSemaphore, ZeroWaitTakesOnlyWhatWasSignalled ) {
	USSemaphore semaphore;
	EXPECT_FALSE ( semaphore.Wait ( 0 ));
	semaphore.Signal ( 1 );
	EXPECT_TRUE ( semaphore.Wait ( 0 ));
	EXPECT_FALSE ( semaphore.Wait ( 0 ));
}

TEST ( USSemaphore, TimedWaitRunsOut ) {
	USSemaphore semaphore;
	auto start = std::chrono::steady_clock::now ();
	EXPECT_FALSE ( semaphore.Wait ( 50 ));
	EXPECT_GE ( std::chrono::steady_clock::now () - start, std::chrono::milliseconds ( 50 ));
}

TEST ( USSemaphore, CountBeyondTheMaximumIsRefused ) {
	AssertCapture asserts;
	USSemaphore semaphore;
	semaphore.Signal ( USSemaphore::MAX_COUNT );
	semaphore.Signal ( 1 );
	EXPECT_EQ ( asserts.Expressions (), std::vector < std::string > { "success" });
	EXPECT_TRUE ( semaphore.Wait ( 0 ));
}

TEST ( USSemaphore, WakesAWaitingThread ) {
	struct Waiter {
		USSemaphore mSemaphore;
		bool mTook = false;
		static void Main ( void* param, USThread& ) {
			Waiter& waiter = *static_cast < Waiter* >( param );
			waiter.mTook = waiter.mSemaphore.Wait ( USSemaphore::INFINITE_WAIT );
		}
	} waiter;
	USThread thread;
	thread.Start ( Waiter::Main, &waiter, 0 );
	waiter.mSemaphore.Signal ( 1 );
	thread.Join ();
	EXPECT_TRUE ( waiter.mTook );
}

// A worker signals each semaphore the test hands it; the test takes the
// count and deletes the semaphore at once, as an owner joining its jobs
// does, while the worker may still be inside Signal (a thread sanitizer
// build reports a semaphore woken after it was destroyed).
TEST ( USSemaphore, TheWaiterMayDestroyItAsSoonAsItsWaitReturns ) {
	static constexpr int ROUNDS = 20000;
	struct Handover {
		std::atomic < USSemaphore* > mNext { nullptr };
		static void Main ( void* param, USThread& ) {
			Handover& handover = *static_cast < Handover* >( param );
			for ( int i = 0; i < ROUNDS; ++i ) {
				USSemaphore* semaphore;
				while ( !( semaphore = handover.mNext.exchange ( nullptr ))) {
					USThread::Sleep ( false );
				}
				semaphore->Signal ( 1 );
			}
		}
	} handover;
	USThread worker;
	worker.Start ( Handover::Main, &handover, 0 );
	for ( int i = 0; i < ROUNDS; ++i ) {
		USSemaphore* semaphore = new USSemaphore ();
		handover.mNext.store ( semaphore );
		// polling returns the moment the count is there, as a blocking wait
		// need not
		while ( !semaphore->Wait ( 0 )) {}
		delete semaphore;
	}
	worker.Join ();
}

} // namespace
