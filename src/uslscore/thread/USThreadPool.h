#ifndef US_THREAD_POOL_H
#define US_THREAD_POOL_H

#include "uslscore/util/USLinkedList.h"
#include "uslscore/thread/USThread.h"

#include <atomic>
#include <condition_variable>
#include <mutex>

//================================================================//
// USThreadPool
//================================================================//
// Identical workers taking (callback, user data) jobs from one FIFO queue, for
// fork-join work inside a frame. Work that somebody waits for is pushed
// through a Group (every job of a fork-join, waited for at once) or a Ticket
// (one job whose owner may take the work back); nobody waits any other way.
// A thread that waits runs the queued jobs it waits for itself, so a worker
// may wait too.
class USThreadPool {
public:

	typedef void ( *Callback )( USThreadPool& pool, void* userData );

	static constexpr u32 kMaxThreadNameLength    = 32;   // bytes, with the terminator
	static constexpr u32 MIN_WORKERS             = 2;
	static constexpr u32 MAX_WORKERS             = 8;

	class Group;
	class Ticket;

private:

	struct Job {
		Callback                        mCallback = nullptr;
		void*                           mUserData = nullptr;
		Group*                          mGroup = nullptr;
		Ticket*                         mTicket = nullptr;
		USLinkedListNode < Job* >       mLink { this };         // in the queue
		USLinkedListNode < Job* >       mGroupLink { this };    // in its group's queued or spare jobs
	};

	struct Worker;

	// The wake-ups picked under the pool's lock, sent after it.
	struct Wakes {
		Worker*     mWorkers [ MAX_WORKERS ];
		u32         mCount = 0;

		void        Send                ();
	};

	// A worker parks on a wake-up of its own: a push wakes exactly the
	// workers it picks, and every wake-up is a broadcast to one waiter. A
	// push, and a worker that takes a job, wake a parked worker for each job
	// queued beyond those a worker is on its way for.
	struct Worker {
		USThreadPool*                   mPool = nullptr;
		USThread                        mThread;
		std::condition_variable         mWake;
		bool                            mWoken = false;         // the pool's lock
		Worker*                         mNextParked = nullptr;  // the pool's lock
	};

	bool                        mProfile;
	bool                        mStopping = false;      // the pool's lock
	Worker*                     mWorkers;
	u32                         mThreadCount;
	USLinkedList < Job* >       mJobs;
	Worker*                     mParked = nullptr;      // in the order they parked, the first first
	Worker*                     mLastParked = nullptr;
	u32                         mWaking = 0;        // woken workers that have not looked at the queue yet
	std::mutex                  mMutex;         // guards the queue, the parked workers and every group's counts

	void                FinishGroupJob      ( Job& job );
	void                Park                ( Worker& worker, std::unique_lock < std::mutex >& lock );
	Worker*             PickParked          ();
	void                PickForQueued       ( Wakes& wakes );
	void                RunTakenJob         ( Job& job );
	Job*                TakeJob             ();
	static void         ThreadMain          ( void* param, USThread& thread );

public:

	//================================================================//
	// Group
	//================================================================//
	// Jobs pushed together and waited for together. Wait runs on the calling
	// thread every job of the group still queued, then sleeps until the ones
	// the workers took have finished. The group waits for its jobs when it
	// goes; it is waited for before its pool goes.
	class Group {
	private:

		friend class USThreadPool;

		// Of the jobs out; set while none is, read by its jobs pushing more.
		std::atomic < USThreadPool* > mPool { nullptr };
		u32                     mOutstanding = 0;   // pushed, not finished (the pool's lock)
		USLinkedList < Job* >   mQueued;            // the pool's lock
		USLinkedList < Job* >   mSpare;             // finished jobs kept for the next pushes
		std::condition_variable mSettled;           // the last job out finished

	public:

		u32         CountOutstanding    ();
		void        Push                ( USThreadPool& pool, Callback callback, void* userData );
		// A job for each of the user data, queued at once.
		void        Push                ( USThreadPool& pool, Callback callback, void* const* userData, u32 count );
		void        Wait                ();

		            Group               () = default;
		            Group               ( const Group& ) = delete;
		Group&      operator =          ( const Group& ) = delete;
		            ~Group              ();
	};

	//================================================================//
	// Ticket
	//================================================================//
	// One piece of work at a time, handed out once: to a pool worker (Push)
	// or to whichever thread claims it first (Open). Claim gives the work to
	// the caller while nobody has begun it, taking a queued job back from the
	// pool; otherwise it waits for whoever has it to finish and answers false.
	// The claimer calls Finish when done. Wait only waits: for work another
	// thread is to claim. The ticket settles its work when it goes, so no job
	// outlives it.
	class Ticket {
	private:

		friend class USThreadPool;

		enum State : u8 {
			DONE,       // nothing to do
			OPEN,       // work that nobody has begun
			RUNNING,    // claimed and not finished
		};

		Job                         mJob;
		std::mutex                  mMutex;
		std::condition_variable     mFinished;
		USThreadPool*               mQueuedIn = nullptr;    // both locks
		State                       mState = DONE;

	public:

		// True when the caller now has the work: nobody had begun it. False
		// once whoever had it has finished, or when there was none.
		bool        Claim               ();
		void        Finish              ();
		void        Open                ();
		void        Push                ( USThreadPool& pool, Callback callback, void* userData );
		// Takes queued work back undone, or waits for the running job.
		void        Settle              () { if ( this->Claim ()) this->Finish (); }
		// Waits until the work is finished by whoever claims it; never takes it.
		void        Wait                ();

		            Ticket              ();
		            Ticket              ( const Ticket& ) = delete;
		Ticket&     operator =          ( const Ticket& ) = delete;
		            ~Ticket             ();
	};

	// The engine's pool gets one worker per processor, two to eight of them.
	static u32          GetProcessorCount   ();
	static u32          GetWorkerCount      ( u32 processorCount );

	const USThread&     GetThread           ( u32 index ) const { return this->mWorkers [ index ].mThread; }
	u32                 GetThreadCount      () const { return this->mThreadCount; }
	// A job nobody waits for.
	void                PushTask            ( Callback callback, void* userData );

	                    USThreadPool        ( u32 threadCount, const char* name, bool profile );
	                    USThreadPool        ( const USThreadPool& ) = delete;
	USThreadPool&       operator =          ( const USThreadPool& ) = delete;
	                    ~USThreadPool       ();
};

#endif
