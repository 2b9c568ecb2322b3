#include "uslscore/util/USCallback.h"
#include "uslscore/thread/USTask.h"
#include "uslscore/thread/USTaskThread.h"

#include "support/TestClock.h"
#include "support/AssertCapture.h"
#include "support/FailingHeap.h"
#include "support/RefusedThreadStarts.h"
#include "zlcore/ZLMemoryReserve.h"

#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <new>
#include <string>
#include <vector>

namespace {

typedef std::vector < std::string > Events;

struct TestTask : public USTask < TestTask > {
	static std::atomic < int > sAlive;

	std::string         mName;
	Events*             mEvents;
	std::mutex*         mEventsMutex;
	u64                 mPublishMicroseconds = 0;   // what the completion costs on the clock
	bool                mFindsNoMemory = false;     // Execute throws std::bad_alloc

	TestTask () { ++sAlive; }
	~TestTask () override { --sAlive; }

	void Execute () override {
		if ( this->mFindsNoMemory ) throw std::bad_alloc ();
		USThread* thread = USThread::GetCurrentThread ();
		this->Record ( "execute " + this->mName + " on " + ( thread ? thread->GetName ().GetText () : "main" ));
	}

	void Fail ( const char* cause ) override {
		this->Record ( "fail " + this->mName + ": " + cause );
	}

	void Record ( const std::string& event ) {
		std::lock_guard < std::mutex > lock ( *this->mEventsMutex );
		this->mEvents->push_back ( event );
	}
};

std::atomic < int > TestTask::sAlive { 0 };

struct MarkerTask : public USTask < MarkerTask > {
	void Execute () override {}
	void Fail ( const char* cause ) override {}
};

// Owns the task thread and receives every completion.
class USTaskThreadTest : public ::testing::Test {
public:

	TestClock::Scope         mClock;
	std::mutex          mEventsMutex;
	Events              mEvents;
	USSemaphore         mDrained;
	USTaskThread        mThread { USHashedString ( "IO Thread" ), false };

	void OnDone ( TestTask* task ) {
		std::lock_guard < std::mutex > lock ( this->mEventsMutex );
		USThread* thread = USThread::GetCurrentThread ();
		this->mEvents.push_back ( "publish " + task->mName + ( thread ? " on task thread" : "" ));
		TestClock::AdvanceMicroseconds ( task->mPublishMicroseconds );
	}

	void OnDrained ( MarkerTask* ) { this->mDrained.Signal ( 1 ); }

	TestTask* Push ( const char* name, s32 priority, u64 publishMilliseconds = 0, bool findsNoMemory = false ) {
		TestTask* task = this->Make ( name, priority );
		task->mPublishMicroseconds = publishMilliseconds * 1000;
		task->mFindsNoMemory = findsNoMemory;
		task->SetCallback ( this, &USTaskThreadTest::OnDone );
		task->Start ();
		return task;
	}

	TestTask* Make ( const char* name, s32 priority ) {
		TestTask* task = new TestTask ();
		task->mName = name;
		task->mEvents = &this->mEvents;
		task->mEventsMutex = &this->mEventsMutex;
		task->mThread = &this->mThread;
		task->mPriority = priority;
		return task;
	}

	// Tasks run in push order, so once a later task has published on the task
	// thread every earlier one sits in its publish list.
	void WaitUntilExecuted () {
		MarkerTask* marker = new MarkerTask ();
		marker->mThread = &this->mThread;
		marker->mPriority = USTaskBase::PRIORITY_ON_TASK_THREAD;
		marker->SetCallback ( this, &USTaskThreadTest::OnDrained );
		marker->Start ();
		this->mDrained.Wait ( USSemaphore::INFINITE_WAIT );
	}

	Events TakeEvents () {
		std::lock_guard < std::mutex > lock ( this->mEventsMutex );
		Events events;
		events.swap ( this->mEvents );
		return events;
	}
};

TEST_F ( USTaskThreadTest, PriorityDecidesWhereCompletionRuns ) {
	this->Push ( "a", 0 );
	this->Push ( "b", 1 );
	this->Push ( "c", 2 );
	this->Push ( "d", 5 );
	this->WaitUntilExecuted ();
	EXPECT_EQ ( this->TakeEvents (), ( Events {
		"execute a on IO Thread", "publish a on task thread",
		"execute b on IO Thread", "execute c on IO Thread", "execute d on IO Thread",
	}));

	this->mThread.Publish ();
	EXPECT_EQ ( this->TakeEvents (), ( Events { "publish b", "publish d", "publish c" }));
	EXPECT_EQ ( TestTask::sAlive.load (), 0 );
}

// A task that finds no memory ends as a script's memory error does: memory
// is said to have run out, and the task is published all the same, so its
// owner hears that it ended. The thread goes on with the next task.
TEST_F ( USTaskThreadTest, ATaskThatFindsNoMemoryEndsAndIsPublished ) {
	ZLMemoryReserve::Uninstall ();
	for ( s32 priority : { 0, 1 }) {
		this->Push ( "starved", priority, 0, true );
	}
	this->Push ( "next", 1 );
	this->WaitUntilExecuted ();
	EXPECT_TRUE ( ZLMemoryReserve::HasRunOut ());
	ZLMemoryReserve::Uninstall ();

	this->mThread.Publish ();
	EXPECT_EQ ( this->TakeEvents (), ( Events {
		"fail starved: not enough memory", "publish starved on task thread",
		"fail starved: not enough memory", "execute next on IO Thread",
		"publish starved", "publish next",
	}));
	EXPECT_EQ ( TestTask::sAlive.load (), 0 );
}

TEST_F ( USTaskThreadTest, BudgetedTasksShareOneTenthOfASecondPerStep ) {
	this->Push ( "a", 2, 60 );
	this->Push ( "b", 2, 60 );
	this->Push ( "c", 2, 60 );
	this->WaitUntilExecuted ();
	this->TakeEvents ();

	this->mThread.Publish ();       // 0 and 60 ms elapsed before a and b; 120 before c
	EXPECT_EQ ( this->TakeEvents (), ( Events { "publish a", "publish b" }));
	this->mThread.Publish ();
	EXPECT_EQ ( this->TakeEvents (), ( Events { "publish c" }));
}

TEST_F ( USTaskThreadTest, SlowImmediateTasksLeaveNoBudget ) {
	this->Push ( "late", 2 );
	this->Push ( "a", 1, 100 );
	this->Push ( "b", 1, 50 );
	this->WaitUntilExecuted ();
	this->TakeEvents ();

	this->mThread.Publish ();
	EXPECT_EQ ( this->TakeEvents (), ( Events { "publish a", "publish b" }));
	this->mThread.Publish ();
	EXPECT_EQ ( this->TakeEvents (), ( Events { "publish late" }));
}

TEST_F ( USTaskThreadTest, CompletionOnTheMainThreadMayPushMoreTasks ) {
	struct Chain {
		USTaskThreadTest* mTest;
		void OnDone ( TestTask* task ) { this->mTest->Push ( "next", 1 ); }
	} chain { this };

	TestTask* first = this->Make ( "first", 1 );
	first->SetCallback ( &chain, &Chain::OnDone );
	first->Start ();
	this->WaitUntilExecuted ();
	this->mThread.Publish ();
	this->WaitUntilExecuted ();
	this->mThread.Publish ();
	EXPECT_EQ ( this->TakeEvents (), ( Events { "execute first on IO Thread", "execute next on IO Thread", "publish next" }));
}

// While the platform refuses the thread every task fails where it is pushed,
// in one line of its own, and is published all the same; the first push the
// platform lets start runs on the thread again.
TEST_F ( USTaskThreadTest, TasksOfAThreadThatCannotStartFailAndArePublished ) {
	{
		RefusedThreadStarts refused;
		testing::internal::CaptureStdout ();
		this->Push ( "a", 1 );
		this->Push ( "b", 0 );
		EXPECT_EQ ( testing::internal::GetCapturedStdout (), std::string (
			"USThread: \"IO Thread\" could not start: Resource temporarily unavailable\n"
			"USThread: \"IO Thread\" could not start: Resource temporarily unavailable\n" ));
		this->mThread.Publish ();
	}
	EXPECT_EQ ( this->TakeEvents (), ( Events {
		"fail a: its thread could not start", "fail b: its thread could not start", "publish b", "publish a",
	}));

	this->Push ( "c", 1 );
	this->WaitUntilExecuted ();
	this->mThread.Publish ();
	EXPECT_EQ ( this->TakeEvents (), ( Events { "execute c on IO Thread", "publish c" }));
	EXPECT_EQ ( TestTask::sAlive.load (), 0 );
}

// A start that finds no memory (its first block refused) fails as a refused
// one: the tasks pending fail and are published, and a later push starts
// the thread.
TEST_F ( USTaskThreadTest, TasksOfAThreadWhoseStartFindsNoMemoryFailAndArePublished ) {
	if ( !FailingHeap::Works ()) GTEST_SKIP () << "this build's operator new does not reach malloc";
	ZLMemoryReserve::Uninstall ();
	TestTask* task = this->Make ( "a", 1 );
	task->SetCallback ( static_cast < USTaskThreadTest* >( this ), &USTaskThreadTest::OnDone );
	testing::internal::CaptureStdout ();
	{
		FailingHeap failing ( FailingHeap::Nth { 1 });
		task->Start ();
		EXPECT_TRUE ( failing.Failed ());
	}
	EXPECT_EQ ( testing::internal::GetCapturedStdout (), "USThread: \"IO Thread\" could not start: Cannot allocate memory\n" );
	EXPECT_TRUE ( ZLMemoryReserve::HasRunOut ());
	ZLMemoryReserve::Uninstall ();
	this->mThread.Publish ();
	EXPECT_EQ ( this->TakeEvents (), ( Events { "fail a: its thread could not start", "publish a" }));

	this->Push ( "b", 1 );
	this->WaitUntilExecuted ();
	this->mThread.Publish ();
	EXPECT_EQ ( this->TakeEvents (), ( Events { "execute b on IO Thread", "publish b" }));
	EXPECT_EQ ( TestTask::sAlive.load (), 0 );
}

// A thread started before the platform refuses threads runs what comes later.
TEST_F ( USTaskThreadTest, AThreadStartedAheadRunsTasksPushedWhileStartsAreRefused ) {
	ASSERT_TRUE ( this->mThread.StartThread ());
	RefusedThreadStarts refused;
	this->Push ( "a", 1 );
	this->WaitUntilExecuted ();
	this->mThread.Publish ();
	EXPECT_EQ ( this->TakeEvents (), ( Events { "execute a on IO Thread", "publish a" }));
}

TEST_F ( USTaskThreadTest, TaskWithoutThreadIsRefused ) {
	AssertCapture asserts;
	TestTask* task = this->Make ( "lost", 1 );
	task->mThread = nullptr;
	task->Start ();
	EXPECT_EQ ( asserts.Expressions (), std::vector < std::string > { "this->mThread" });
	delete task;
}

// A task that holds its thread until the thread is told to stop.
struct BlockingTask : public TestTask {
	USSemaphore* mStarted;
	void Execute () override {
		this->mStarted->Signal ( 1 );
		while ( USThread::GetCurrentThread ()->IsRunning ()) {
			USThread::Sleep ( true );
		}
	}
};

TEST ( USTaskThread, DestroyingDropsPendingTasksUnrun ) {
	std::mutex eventsMutex;
	Events events;
	USSemaphore started;
	USTaskThread* thread = new USTaskThread ( USHashedString ( "Task Thread" ), false );

	BlockingTask* blocker = new BlockingTask ();
	blocker->mStarted = &started;
	blocker->mThread = thread;
	blocker->Start ();
	started.Wait ( USSemaphore::INFINITE_WAIT );

	for ( int i = 0; i < 3; ++i ) {
		TestTask* task = new TestTask ();
		task->mEvents = &events;
		task->mEventsMutex = &eventsMutex;
		task->mThread = thread;
		task->Start ();
	}
	delete thread;

	EXPECT_TRUE ( events.empty ());
	EXPECT_EQ ( TestTask::sAlive.load (), 0 );
}

// A task that holds its thread until the stop begins, then pushes the next
// task onto that thread, as a finished load queues its publishing.
struct PushingTask : public BlockingTask {
	TestTask* mNext = nullptr;
	void Execute () override {
		BlockingTask::Execute ();
		if ( this->mNext ) {
			this->mNext->Start ();
		}
	}
};

// Once its stop has begun a task thread never starts again: a task pushed
// while it stops (from the thread itself) or after, also by a thread that
// never ran, waits unrun and is dropped with the task thread. No assertion.
TEST ( USTaskThread, APushOnceTheStopHasBegunIsDroppedUnrun ) {
	enum When { WHILE_STOPPING, AFTER_THE_STOP, AFTER_A_STOP_BEFORE_ANY_PUSH };
	for ( When when : { WHILE_STOPPING, AFTER_THE_STOP, AFTER_A_STOP_BEFORE_ANY_PUSH }) {
		AssertCapture asserts;
		std::mutex eventsMutex;
		Events events;
		USTaskThread* thread = new USTaskThread ( USHashedString ( "IO Thread" ), false );

		TestTask* late = new TestTask ();
		late->mName = "late";
		late->mEvents = &events;
		late->mEventsMutex = &eventsMutex;
		late->mThread = thread;

		USSemaphore started;
		if ( when != AFTER_A_STOP_BEFORE_ANY_PUSH ) {
			PushingTask* first = new PushingTask ();
			first->mStarted = &started;
			first->mThread = thread;
			first->mNext = when == WHILE_STOPPING ? late : nullptr;
			first->Start ();
			started.Wait ( USSemaphore::INFINITE_WAIT );
		}
		thread->Stop ();
		if ( when != WHILE_STOPPING ) {
			late->Start ();
		}
		delete thread;

		EXPECT_TRUE ( events.empty ()) << "case " << when << ": " << events.front ();
		EXPECT_TRUE ( asserts.Expressions ().empty ()) << "case " << when << ": " << asserts.Expressions ().front ();
		EXPECT_EQ ( TestTask::sAlive.load (), 0 ) << "case " << when;
	}
}

TEST ( USTaskThread, DestroyingBeforeAnyPushEndsCleanly ) {
	USTaskThread thread ( USHashedString ( "RenderTask" ), true );
}

//----------------------------------------------------------------//
TEST ( USCallback, InvokeAllSkipsEmptyEntriesInOrder ) {
	struct Calls {
		static void Record ( void* userData ) { static_cast < std::string* >( userData )->push_back ( '+' ); }
		static void Mark ( void* userData ) { static_cast < std::string* >( userData )->push_back ( '|' ); }
	};
	std::string calls;
	std::list < USCallback > callbacks {
		{ Calls::Record, &calls }, { nullptr, &calls }, { Calls::Mark, &calls }, { Calls::Record, &calls },
	};
	USCallback::InvokeAll ( callbacks );
	EXPECT_EQ ( calls, "+|+" );
}

} // namespace
