#include "uslscore/thread/USSemaphore.h"
#include "uslscore/thread/USThreadPool.h"

#include "support/AssertCapture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <future>
#include <memory>
#include <mutex>
#include <thread>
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

// A job holding the pool's only worker until the pool stops.
struct Blocker {
	USSemaphore mStarted;
	static void Run ( USThreadPool&, void* userData ) {
		static_cast < Blocker* >( userData )->mStarted.Signal ( 1 );
		while ( USThread::GetCurrentThread ()->IsRunning ()) {
			USThread::Sleep ( true );
		}
	}
};

TEST ( USThreadPool, DestroyingDropsQueuedJobsUnrun ) {
	Blocker blocker;
	Batch batch;
	USThreadPool* pool = new USThreadPool ( 1, "Doomed", false );
	pool->PushTask ( Blocker::Run, &blocker );
	blocker.mStarted.Wait ( USSemaphore::INFINITE_WAIT );
	batch.Push ( *pool, 5 );
	delete pool;
	EXPECT_TRUE ( batch.mOrder.empty ());
}

//================================================================//
// Gate
//================================================================//
// A job that tells it started and holds its worker until opened.
struct Gate {
	USSemaphore             mStarted;
	USSemaphore             mOpen;
	std::atomic < int >     mRuns { 0 };

	static void Run ( USThreadPool&, void* userData ) {
		Gate& gate = *static_cast < Gate* >( userData );
		gate.mStarted.Signal ( 1 );
		gate.mOpen.Wait ( USSemaphore::INFINITE_WAIT );
		++gate.mRuns;
	}
};

void Count ( USThreadPool&, void* userData ) {
	++*static_cast < std::atomic < int >* >( userData );
}

// Every worker of the pool held by a gate until the object goes.
class HeldWorkers {
public:
	Gate                    mGate;
	u32                     mWorkers;
	USThreadPool::Group     mHolds;

	explicit HeldWorkers ( USThreadPool& pool ) : mWorkers ( pool.GetThreadCount ()) {
		for ( u32 i = 0; i < this->mWorkers; ++i ) this->mHolds.Push ( pool, Gate::Run, &this->mGate );
		for ( u32 i = 0; i < this->mWorkers; ++i ) this->mGate.mStarted.Wait ( USSemaphore::INFINITE_WAIT );
	}
	~HeldWorkers () {
		this->mGate.mOpen.Signal ( this->mWorkers );
		this->mHolds.Wait ();
	}
};

TEST ( USThreadPool, AGroupWaitsForJobsThatFinishedBeforeTheWait ) {
	USThreadPool pool ( 2, nullptr, false );
	USThreadPool::Group group;
	group.Wait ();

	Gate gate;
	group.Push ( pool, Gate::Run, &gate );
	gate.mStarted.Wait ( USSemaphore::INFINITE_WAIT );
	gate.mOpen.Signal ( 1 );
	while ( gate.mRuns < 1 ) std::this_thread::yield ();
	group.Wait ();
	EXPECT_EQ ( group.CountOutstanding (), 0u );
	group.Wait ();
}

// The waiting thread runs the group's queued jobs itself: with every worker
// held, the wait still ends, and a job pushed again reuses a finished one.
TEST ( USThreadPool, AGroupWaitRunsItsQueuedJobsHere ) {
	USThreadPool pool ( 2, nullptr, false );
	std::atomic < int > runs { 0 };
	USThreadPool::Group group;
	{
		HeldWorkers held ( pool );
		for ( int i = 0; i < 10; ++i ) group.Push ( pool, Count, &runs );
		EXPECT_EQ ( group.CountOutstanding (), 10u );
		group.Wait ();
		EXPECT_EQ ( runs, 10 );
	}
	group.Push ( pool, Count, &runs );
	group.Wait ();
	EXPECT_EQ ( runs, 11 );
}

// A worker that waits for a group of its own never deadlocks, even as the
// pool's only worker.
TEST ( USThreadPool, AJobWaitsForAGroupOfItsOwn ) {
	struct Outer {
		std::atomic < int > mInner { 0 };
		static void Run ( USThreadPool& pool, void* userData ) {
			Outer& outer = *static_cast < Outer* >( userData );
			USThreadPool::Group inner;
			for ( int i = 0; i < 4; ++i ) inner.Push ( pool, Count, &outer.mInner );
			inner.Wait ();
		}
	} outer;
	USThreadPool pool ( 1, nullptr, false );
	USThreadPool::Group group;
	for ( int i = 0; i < 3; ++i ) group.Push ( pool, Outer::Run, &outer );
	group.Wait ();
	EXPECT_EQ ( outer.mInner, 12 );
}

// Jobs that push more jobs into their own group, on several workers at
// once, while the owner asks what is outstanding or waits: nothing is
// outstanding, and the wait ends, only once the whole tree has run.
TEST ( USThreadPool, JobsPushIntoTheirOwnGroup ) {
	struct Tree {
		USThreadPool::Group     mGroup;
		std::atomic < int >     mRuns { 0 };
		struct Node {
			Tree*   mTree;
			int     mDepth;
		} mNodes [ 1 << 6 ];

		static void Run ( USThreadPool& pool, void* userData ) {
			Node& node = *static_cast < Node* >( userData );
			Tree& tree = *node.mTree;
			int index = ( int )( &node - tree.mNodes );
			++tree.mRuns;
			if ( node.mDepth == 0 ) return;
			for ( int child = 2 * index; child < 2 * index + 2; ++child ) {
				tree.mNodes [ child ] = { &tree, node.mDepth - 1 };
				tree.mGroup.Push ( pool, Run, &tree.mNodes [ child ]);
			}
		}
	};
	USThreadPool pool ( 4, nullptr, false );
	for ( int round = 0; round < 50; ++round ) {
		Tree tree;
		tree.mNodes [ 1 ] = { &tree, 5 };
		tree.mGroup.Push ( pool, Tree::Run, &tree.mNodes [ 1 ]);
		while (( round % 2 ) && tree.mGroup.CountOutstanding ()) std::this_thread::yield ();
		tree.mGroup.Wait ();
		ASSERT_EQ ( tree.mRuns, ( 1 << 6 ) - 1 ) << "round " << round;
		EXPECT_EQ ( tree.mGroup.CountOutstanding (), 0u );
	}
}

// A group whose jobs are out in one pool takes no jobs for another; once
// waited for, it may go to any pool.
TEST ( USThreadPool, AGroupKeepsToOnePoolWhileItsJobsAreOut ) {
	USThreadPool first ( 1, nullptr, false );
	USThreadPool second ( 1, nullptr, false );
	std::atomic < int > runs { 0 };
	USThreadPool::Group group;
	{
		HeldWorkers held ( first );
		group.Push ( first, Count, &runs );
		AssertCapture asserts;
		group.Push ( second, Count, &runs );
		EXPECT_EQ ( asserts.Expressions (), std::vector < std::string > { "current == &pool" });
		EXPECT_EQ ( group.CountOutstanding (), 1u );
	}
	group.Wait ();
	group.Push ( second, Count, &runs );
	group.Wait ();
	EXPECT_EQ ( runs, 2 );
}

// Eight threads, each with its own groups, fork and join on one pool at once.
TEST ( USThreadPool, ManyGroupsAtOnce ) {
	USThreadPool pool ( 4, nullptr, false );
	std::vector < std::thread > threads;
	std::vector < int > wrong ( 8, 0 );
	for ( int t = 0; t < 8; ++t ) {
		threads.emplace_back ([ &pool, &wrong, t ]{
			USThreadPool::Group groups [ 2 ];
			for ( int round = 0; round < 50; ++round ) {
				std::atomic < int > runs [ 2 ] = { { 0 }, { 0 }};
				for ( int i = 0; i < 2 + round % 7; ++i ) {
					groups [ 0 ].Push ( pool, Count, &runs [ 0 ]);
					groups [ 1 ].Push ( pool, Count, &runs [ 1 ]);
				}
				groups [ 1 ].Wait ();
				groups [ 0 ].Wait ();
				wrong [ t ] += ( runs [ 0 ] != 2 + round % 7 ) + ( runs [ 1 ] != 2 + round % 7 );
			}
		});
	}
	for ( std::thread& thread : threads ) thread.join ();
	EXPECT_EQ ( wrong, std::vector < int > ( 8, 0 ));
}

// A ticket's job that finished before the claim: the claim answers false
// and returns at once; a ticket never pushed has nothing to claim.
TEST ( USThreadPool, ATicketWhoseJobFinishedHasNothingToClaim ) {
	USThreadPool pool ( 2, nullptr, false );
	USThreadPool::Ticket ticket;
	EXPECT_FALSE ( ticket.Claim ());

	Gate gate;
	ticket.Push ( pool, Gate::Run, &gate );
	gate.mStarted.Wait ( USSemaphore::INFINITE_WAIT );
	gate.mOpen.Signal ( 1 );
	while ( gate.mRuns < 1 ) std::this_thread::yield ();
	EXPECT_FALSE ( ticket.Claim ());
	EXPECT_EQ ( gate.mRuns, 1 );
}

// A queued job is taken back by the claim and never runs; a running one is
// waited for.
TEST ( USThreadPool, ATicketClaimTakesBackOrWaits ) {
	USThreadPool pool ( 2, nullptr, false );
	std::atomic < int > runs { 0 };
	USThreadPool::Ticket ticket;
	{
		HeldWorkers held ( pool );
		ticket.Push ( pool, Count, &runs );
		EXPECT_TRUE ( ticket.Claim ());
		ticket.Finish ();
		EXPECT_FALSE ( ticket.Claim ());
	}
	{
		HeldWorkers ran ( pool );
	}
	EXPECT_EQ ( runs, 0 );

	Gate gate;
	ticket.Push ( pool, Gate::Run, &gate );
	gate.mStarted.Wait ( USSemaphore::INFINITE_WAIT );
	std::future < bool > claim = std::async ( std::launch::async, [ &ticket ]{ return ticket.Claim (); });
	EXPECT_EQ ( claim.wait_for ( std::chrono::milliseconds ( 100 )), std::future_status::timeout );
	gate.mOpen.Signal ( 1 );
	EXPECT_FALSE ( claim.get ());
	EXPECT_EQ ( gate.mRuns, 1 );
}

// Work opened by hand goes to the first claimer; the others wait for it.
TEST ( USThreadPool, AnOpenedTicketGoesToOneClaimer ) {
	USThreadPool::Ticket ticket;
	ticket.Open ();
	std::atomic < int > winners { 0 };
	std::atomic < bool > finished { false };
	std::vector < std::thread > threads;
	for ( int i = 0; i < 4; ++i ) {
		threads.emplace_back ([ & ]{
			if ( ticket.Claim ()) {
				++winners;
				std::this_thread::sleep_for ( std::chrono::milliseconds ( 20 ));
				finished = true;
				ticket.Finish ();
			}
			else {
				EXPECT_TRUE ( finished );
			}
		});
	}
	for ( std::thread& thread : threads ) thread.join ();
	EXPECT_EQ ( winners, 1 );
}

// An owner whose destructor waits for its ticket's job: destroyed while the
// job is queued, it goes at once and the job never runs; destroyed while
// the job runs, it goes once the job has ended (under AddressSanitizer, a
// job outliving its owner would read freed memory).
TEST ( USThreadPool, AnOwnersDestructorWaitsForItsJob ) {
	struct Owner {
		Gate                    mGate;
		int                     mValue = 7;
		std::atomic < int >*    mSeen;
		USThreadPool::Ticket    mTicket;

		static void Run ( USThreadPool& pool, void* userData ) {
			Owner& owner = *static_cast < Owner* >( userData );
			Gate::Run ( pool, &owner.mGate );
			owner.mSeen->store ( owner.mValue );
		}
		~Owner () { this->mTicket.Settle (); }
	};
	USThreadPool pool ( 2, nullptr, false );
	std::atomic < int > seen { 0 };

	{
		HeldWorkers held ( pool );
		Owner* owner = new Owner;
		owner->mSeen = &seen;
		owner->mTicket.Push ( pool, Owner::Run, owner );
		delete owner;
	}
	{
		HeldWorkers ran ( pool );
	}
	EXPECT_EQ ( seen, 0 );

	Owner* owner = new Owner;
	owner->mSeen = &seen;
	owner->mTicket.Push ( pool, Owner::Run, owner );
	owner->mGate.mStarted.Wait ( USSemaphore::INFINITE_WAIT );
	std::future < void > gone = std::async ( std::launch::async, [ owner ]{ delete owner; });
	EXPECT_EQ ( gone.wait_for ( std::chrono::milliseconds ( 100 )), std::future_status::timeout );
	owner->mGate.mOpen.Signal ( 1 );
	gone.get ();
	EXPECT_EQ ( seen, 7 );
}

// Jobs pushed in one go reach every worker: each job holds its worker until
// all have started, so the burst ends only when every worker runs one at
// once, whichever worker was parked or awake when they were pushed.
TEST ( USThreadPool, ABurstOfJobsReachesEveryWorker ) {
	struct Meeting {
		USSemaphore             mArrived;
		USSemaphore             mOpen;
		std::atomic < bool >    mMet { true };
		static void Run ( USThreadPool&, void* userData ) {
			Meeting& meeting = *static_cast < Meeting* >( userData );
			meeting.mArrived.Signal ( 1 );
			if ( !meeting.mOpen.Wait ( 10000 )) {
				meeting.mMet = false;
			}
		}
	};
	for ( u32 workers : { 2u, 5u, USThreadPool::MAX_WORKERS }) {
		USThreadPool pool ( workers, nullptr, false );
		for ( int round = 0; round < 20; ++round ) {
			Meeting meeting;
			std::vector < void* > all ( workers, &meeting );
			USThreadPool::Group group;
			group.Push ( pool, Meeting::Run, all.data (), workers );
			for ( u32 i = 0; i < workers; ++i ) {
				ASSERT_TRUE ( meeting.mArrived.Wait ( 10000 )) << workers << " workers, round " << round;
			}
			meeting.mOpen.Signal ( workers );
			group.Wait ();
			EXPECT_TRUE ( meeting.mMet );
		}
	}
}

// Pools made and destroyed over and over: at once, while their workers may
// not have parked yet; right after a push, with jobs queued or running;
// and once every worker has parked after the jobs waited for. Each pool
// goes by itself; every wake-up reaches the worker it was meant for.
TEST ( USThreadPool, PoolsComeAndGo ) {
	std::atomic < int > runs { 0 };
	int pushed = 0;
	for ( int round = 0; round < 200; ++round ) {
		u32 workers = 1 + round % USThreadPool::MAX_WORKERS;
		{
			USThreadPool pool ( workers, nullptr, false );
		}
		{
			USThreadPool pool ( workers, nullptr, false );
			pool.PushTask ( Count, &runs );
		}
		USThreadPool pool ( workers, nullptr, false );
		USThreadPool::Group group;
		for ( int frame = 0; frame < 4; ++frame ) {
			for ( u32 i = 0; i < workers + 1; ++i ) group.Push ( pool, Count, &runs );
			pushed += workers + 1;
			group.Wait ();
		}
	}
	EXPECT_GE ( runs, pushed );
}

// Work another thread claims: a wait neither takes it nor ends before the
// claimer has finished, and returns at once when there is no work.
TEST ( USThreadPool, ATicketWaitWaitsForTheClaimer ) {
	USThreadPool::Ticket ticket;
	ticket.Wait ();

	ticket.Open ();
	std::atomic < bool > finished { false };
	std::future < void > wait = std::async ( std::launch::async, [ & ]{
		ticket.Wait ();
		EXPECT_TRUE ( finished );
	});
	EXPECT_EQ ( wait.wait_for ( std::chrono::milliseconds ( 50 )), std::future_status::timeout );
	ASSERT_TRUE ( ticket.Claim ());
	EXPECT_EQ ( wait.wait_for ( std::chrono::milliseconds ( 50 )), std::future_status::timeout );
	finished = true;
	ticket.Finish ();
	wait.get ();
}

// Destroying the pool drops its queued jobs: their groups and tickets are
// settled, not left waiting.
TEST ( USThreadPool, DestroyingSettlesQueuedGroupsAndTickets ) {
	std::atomic < int > runs { 0 };
	USThreadPool::Group group;
	USThreadPool::Ticket ticket;
	{
		Blocker blocker;
		USThreadPool pool ( 1, nullptr, false );
		pool.PushTask ( Blocker::Run, &blocker );
		blocker.mStarted.Wait ( USSemaphore::INFINITE_WAIT );
		group.Push ( pool, Count, &runs );
		ticket.Push ( pool, Count, &runs );
	}
	EXPECT_EQ ( group.CountOutstanding (), 0u );
	EXPECT_FALSE ( ticket.Claim ());
	group.Wait ();
	EXPECT_EQ ( runs, 0 );
}

} // namespace
