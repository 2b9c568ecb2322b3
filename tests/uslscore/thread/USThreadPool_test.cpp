#include "uslscore/thread/USThreadPool.h"

#include "support/AssertCapture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <mutex>
#include <string>
#include <vector>

namespace {

TEST ( USThreadPool, WorkersAreNamedAndNumbered ) {
	USThreadPool pool ( 3, "Task Mgr.", false );
	ASSERT_EQ ( pool.GetThreadCount (), 3u );
	EXPECT_STREQ ( pool.GetThread ( 0 ).GetName ().GetText (), "Task Mgr. #0" );
	EXPECT_STREQ ( pool.GetThread ( 1 ).GetName ().GetText (), "Task Mgr. #1" );
	EXPECT_STREQ ( pool.GetThread ( 2 ).GetName ().GetText (), "Task Mgr. #2" );
}

TEST ( USThreadPool, OverlongNameIsReportedAndCut ) {
	AssertCapture asserts;
	std::string name ( 40, 'n' );
	USThreadPool pool ( 1, name.c_str (), false );
	EXPECT_EQ ( asserts.Expressions (), std::vector < std::string > { "!name || ((strlen ( name ) + 4) < kMaxThreadNameLength)" });
	EXPECT_EQ ( std::string ( pool.GetThread ( 0 ).GetName ().GetText ()), std::string ( 31, 'n' ));
}

TEST ( USThreadPool, UnnamedPoolHasUnnamedWorkers ) {
	USThreadPool pool ( 2, nullptr, false );
	EXPECT_STREQ ( pool.GetThread ( 1 ).GetName ().GetText (), "" );
}

TEST ( USThreadPool, WorkerCountFollowsProcessorsWithinTwoToEight ) {
	const u32 cases [][ 2 ] = {{ 0, 2 }, { 1, 2 }, { 2, 2 }, { 5, 5 }, { 8, 8 }, { 12, 8 }};
	for ( const auto& c : cases ) {
		EXPECT_EQ ( USThreadPool::GetWorkerCount ( c [ 0 ]), c [ 1 ]) << c [ 0 ] << " processors";
	}
	EXPECT_GE ( USThreadPool::GetProcessorCount (), 1u );
}

// Jobs record their number; the pool's user waits on its own semaphore.
struct Batch {
	struct Job {
		Batch*  mBatch;
		int     mNumber;
	};

	std::mutex              mMutex;
	std::vector < int >     mOrder;
	USSemaphore             mDone;
	Job                     mJobs [ 64 ];

	static void Run ( USThreadPool& pool, void* userData ) {
		Job& job = *static_cast < Job* >( userData );
		{
			std::lock_guard < std::mutex > lock ( job.mBatch->mMutex );
			job.mBatch->mOrder.push_back ( job.mNumber );
		}
		job.mBatch->mDone.Signal ( 1 );
	}

	void Push ( USThreadPool& pool, int count ) {
		for ( int i = 0; i < count; ++i ) {
			this->mJobs [ i ] = { this, i };
			pool.PushTask ( Run, &this->mJobs [ i ]);
		}
	}

	void Wait ( int count ) {
		for ( int i = 0; i < count; ++i ) {
			this->mDone.Wait ( USSemaphore::INFINITE_WAIT );
		}
	}
};

TEST ( USThreadPool, OneWorkerRunsJobsInPushOrder ) {
	Batch batch;
	USThreadPool pool ( 1, "Solo", false );
	batch.Push ( pool, 64 );
	batch.Wait ( 64 );
	std::vector < int > expected ( 64 );
	for ( int i = 0; i < 64; ++i ) expected [ i ] = i;
	EXPECT_EQ ( batch.mOrder, expected );
}

TEST ( USThreadPool, SeveralWorkersRunEveryJobOnce ) {
	Batch batch;
	USThreadPool pool ( 4, "Many", false );
	batch.Push ( pool, 64 );
	batch.Wait ( 64 );
	std::sort ( batch.mOrder.begin (), batch.mOrder.end ());
	EXPECT_EQ ( batch.mOrder.size (), 64u );
	EXPECT_EQ ( std::unique ( batch.mOrder.begin (), batch.mOrder.end ()), batch.mOrder.end ());
}

TEST ( USThreadPool, NullCallbackIsNotQueued ) {
	AssertCapture asserts;
	USThreadPool pool ( 1, nullptr, false );
	pool.PushTask ( nullptr, nullptr );
	EXPECT_EQ ( asserts.Expressions (), std::vector < std::string > { "callback" });
}

TEST ( USThreadPool, DestroyingDropsQueuedJobsUnrun ) {
	struct Blocker {
		USSemaphore mStarted;
		static void Run ( USThreadPool&, void* userData ) {
			static_cast < Blocker* >( userData )->mStarted.Signal ( 1 );
			while ( USThread::GetCurrentThread ()->IsRunning ()) {
				USThread::Sleep ( true );
			}
		}
	} blocker;

	Batch batch;
	USThreadPool* pool = new USThreadPool ( 1, "Doomed", false );
	pool->PushTask ( Blocker::Run, &blocker );
	blocker.mStarted.Wait ( USSemaphore::INFINITE_WAIT );
	batch.Push ( *pool, 5 );
	delete pool;
	EXPECT_TRUE ( batch.mOrder.empty ());
}

} // namespace
