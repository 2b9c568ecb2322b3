#ifndef US_TASK_THREAD_H
#define US_TASK_THREAD_H

#include "uslscore/thread/USMutex.h"
#include "uslscore/thread/USSemaphore.h"
#include "uslscore/thread/USTaskBase.h"
#include "uslscore/thread/USThread.h"

//================================================================//
// USTaskThread
//================================================================//
// A named thread executing tasks one at a time in push order. Finished tasks
// wait in two lists for the main thread's publishing step; the platform thread
// starts with the first push and runs until the task thread is stopped. A
// task pushed once the stop has begun waits unrun, and is dropped with the
// task thread. While the platform refuses the thread, every push tries to
// start it again and fails the tasks pending, which are published as ever.
class USTaskThread {
private:

	USTaskList      mPending;
	USTaskList      mImmediate;
	USTaskList      mBudgeted;
	USThread        mThread;
	USMutex         mMutex;         // guards the three lists
	USSemaphore     mSemaphore;     // counts pushed tasks
	bool            mStopped = false;   // guarded by mMutex: no push starts the thread again
	bool            mProfile;
	double          mLatency = 0.1; // seconds of budgeted publishing per step

	void                DeleteTasks     ( USTaskList& list );
	void                Execute         ( USTaskBase& task );
	void                FailPending     ( const char* cause );
	void                Finish          ( USTaskBase& task );
	static void         ThreadMain      ( void* param, USThread& thread );
	USTaskBase*         TakeFirst       ( USTaskList& list, bool* more = nullptr );

public:

	void                Publish         ();
	void                PushTask        ( USTaskBase& task );
	// Starts the platform thread now, before a push needs it, while there is
	// room for its stack; false when the platform refused it.
	bool                StartThread     ();
	void                Stop            ();

	                    USTaskThread    ( const USHashedString& name, bool profile );
	                    USTaskThread    ( const USTaskThread& ) = delete;
	USTaskThread&       operator =      ( const USTaskThread& ) = delete;
	                    ~USTaskThread   ();
};

#endif
