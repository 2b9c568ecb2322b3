#ifndef US_THREAD_POOL_H
#define US_THREAD_POOL_H

#include "uslscore/util/USLinkedList.h"
#include "uslscore/thread/USMutex.h"
#include "uslscore/thread/USSemaphore.h"
#include "uslscore/thread/USThread.h"

//================================================================//
// USThreadPool
//================================================================//
// Identical workers taking (callback, user data) jobs from one FIFO queue, for
// fork-join work inside a frame. Callers wait for their jobs themselves.
class USThreadPool {
public:

	typedef void ( *Callback )( USThreadPool& pool, void* userData );

	static constexpr u32 kMaxThreadNameLength    = 32;   // bytes, with the terminator
	static constexpr u32 MIN_WORKERS             = 2;
	static constexpr u32 MAX_WORKERS             = 8;

private:

	struct Job {
		Callback                        mCallback;
		void*                           mUserData;
		USLinkedListNode < Job* >       mLink { this };
	};

	bool                    mProfile;
	USThread*               mThreads;
	u32                     mThreadCount;
	USLinkedList < Job* >   mJobs;
	USMutex                 mMutex;         // guards the job list
	USSemaphore             mSemaphore;     // counts pushed jobs

	static void         ThreadMain          ( void* param, USThread& thread );
	Job*                TakeJob             ();

public:

	// The engine's pool gets one worker per processor, two to eight of them.
	static u32          GetProcessorCount   ();
	static u32          GetWorkerCount      ( u32 processorCount );

	const USThread&     GetThread           ( u32 index ) const { return this->mThreads [ index ]; }
	u32                 GetThreadCount      () const { return this->mThreadCount; }
	void                PushTask            ( Callback callback, void* userData );

	                    USThreadPool        ( u32 threadCount, const char* name, bool profile );
	                    USThreadPool        ( const USThreadPool& ) = delete;
	USThreadPool&       operator =          ( const USThreadPool& ) = delete;
	                    ~USThreadPool       ();
};

#endif
