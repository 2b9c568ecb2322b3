#include "uslscore/thread/USThreadPool.h"

#include "uslscore/profile/USProfiler.h"
#include "zlcore/ZLAssert.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

//================================================================//
// USThreadPool
//================================================================//

//----------------------------------------------------------------//
u32 USThreadPool::GetWorkerCount ( u32 processorCount ) {
	return std::min ( std::max ( processorCount, MIN_WORKERS ), MAX_WORKERS );
}

//----------------------------------------------------------------//
void USThreadPool::PushTask ( Callback callback, void* userData ) {

	KGE_ASSERT ( callback );
	if ( !callback ) return;

	Job* job = new Job { callback, userData };
	{
		USScopedLock lock ( this->mMutex );
		this->mJobs.PushBack ( job->mLink );
	}

	this->mSemaphore.Signal ( 1 );
}

//----------------------------------------------------------------//
USThreadPool::Job* USThreadPool::TakeJob () {

	USScopedLock lock ( this->mMutex );
	USLinkedListNode < Job* >* node = this->mJobs.PopFront ();
	return node ? node->Item () : nullptr;
}

//----------------------------------------------------------------//
// One wake-up drains the queue; after each job the worker takes one of the
// counts its jobs left, when there is one. A stop ends the draining.
void USThreadPool::ThreadMain ( void* param, USThread& thread ) {

	USThreadPool& self = *static_cast < USThreadPool* >( param );

	while ( thread.IsRunning ()) {

		self.mSemaphore.Wait ( USSemaphore::INFINITE_WAIT );
		if ( !thread.IsRunning ()) break;

		if ( self.mProfile ) {
			USProfiler::Get ().BeginFrame ();
		}

		while ( thread.IsRunning ()) {
			Job* job = self.TakeJob ();
			if ( !job ) break;
			job->mCallback ( self, job->mUserData );
			delete job;
			self.mSemaphore.Wait ( 0 );
		}

		if ( self.mProfile ) {
			USProfiler::Get ().EndFrame ();
		}
	}
}

//----------------------------------------------------------------//
USThreadPool::USThreadPool ( u32 threadCount, const char* name, bool profile ) :
	mProfile ( profile ),
	mThreads ( new USThread [ threadCount ]),
	mThreadCount ( threadCount ) {

	KGE_ASSERT ( !name || ((strlen ( name ) + 4) < kMaxThreadNameLength) );

	for ( u32 i = 0; i < threadCount; ++i ) {
		char threadName [ kMaxThreadNameLength ] = "";
		if ( name ) {
			snprintf ( threadName, sizeof ( threadName ), "%s #%i", name, ( int )i );
		}
		this->mThreads [ i ].SetName ( USHashedString ( threadName ));
		this->mThreads [ i ].Start ( USThreadPool::ThreadMain, this, 0 );
	}
}

//----------------------------------------------------------------//
// Jobs still queued are dropped without being run.
USThreadPool::~USThreadPool () {

	for ( u32 i = 0; i < this->mThreadCount; ++i ) {
		this->mThreads [ i ].Stop ();
	}
	this->mSemaphore.Signal ( this->mThreadCount );
	for ( u32 i = 0; i < this->mThreadCount; ++i ) {
		this->mThreads [ i ].Join ();
	}
	delete [] this->mThreads;

	while ( Job* job = this->TakeJob ()) {
		delete job;
	}
}
