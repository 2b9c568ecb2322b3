#include "uslscore/thread/USThreadPool.h"

#include "uslscore/profile/USProfiler.h"
#include "zlcore/ZLAssert.h"
#include "zlcore/ZLMemoryReserve.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <new>

//================================================================//
// USThreadPool
//================================================================//

//----------------------------------------------------------------//
// Under the pool's lock: a parked worker for every queued job beyond those
// a worker is on its way for, as many as the wake-ups hold; the caller
// sends them once it has let go of the lock.
void USThreadPool::PickForQueued ( Wakes& wakes ) {

	while (( wakes.mCount < MAX_WORKERS ) && ( this->mJobs.Count () > this->mWaking )) {
		Worker* parked = this->PickParked ();
		if ( !parked ) return;
		wakes.mWorkers [ wakes.mCount++ ] = parked;
	}
}

//----------------------------------------------------------------//
// Under the pool's lock, once the job has run or was dropped: the waiter
// wakes under the lock, so a group may go as soon as its wait sees it done.
void USThreadPool::FinishGroupJob ( Job& job ) {

	Group& group = *job.mGroup;
	group.mSpare.PushBack ( job.mGroupLink );
	if ( --group.mOutstanding == 0 ) {
		group.mSettled.notify_all ();
	}
}

//----------------------------------------------------------------//
u32 USThreadPool::GetWorkerCount ( u32 processorCount ) {
	return std::min ( std::max ( processorCount, MIN_WORKERS ), MAX_WORKERS );
}

//----------------------------------------------------------------//
// Under the pool's lock: parks the worker until a push picks it (and takes
// it off the line) or the pool stops. The predicate is read under the lock
// that every push and the stop write under, so no wake-up is lost, whenever
// the worker got here.
void USThreadPool::Park ( Worker& worker, std::unique_lock < std::mutex >& lock ) {

	worker.mWoken = false;
	worker.mNextParked = nullptr;
	( this->mParked ? this->mLastParked->mNextParked : this->mParked ) = &worker;
	this->mLastParked = &worker;
	worker.mWake.wait ( lock, [ & ] { return worker.mWoken || this->mStopping; });
	if ( worker.mWoken ) {
		--this->mWaking;
	}
}

//----------------------------------------------------------------//
// Under the pool's lock: the worker parked longest, taken off the line and
// counted on its way; null when none is parked. The one parked longest is
// the least likely to have last run where the waking thread runs now, which
// a scheduler short of idle processors would put it, to wait its turn.
USThreadPool::Worker* USThreadPool::PickParked () {

	Worker* parked = this->mParked;
	if ( parked ) {
		this->mParked = parked->mNextParked;
		parked->mWoken = true;
		++this->mWaking;
	}
	return parked;
}

//----------------------------------------------------------------//
void USThreadPool::PushTask ( Callback callback, void* userData ) {

	KGE_ASSERT ( callback );
	if ( !callback ) return;

	Job* job = new Job;
	job->mCallback = callback;
	job->mUserData = userData;
	Wakes wakes;
	{
		std::lock_guard < std::mutex > lock ( this->mMutex );
		this->mJobs.PushBack ( job->mLink );
		this->PickForQueued ( wakes );
	}
	wakes.Send ();
}

//----------------------------------------------------------------//
// Runs a job TakeJob handed out, outside the pool's lock; a ticket's job
// is not touched once its ticket is finished. A job that finds no memory
// ends there, finished for its waiter, and the main thread's next frame
// point decides on the memory.
void USThreadPool::RunTakenJob ( Job& job ) {

	try {
		job.mCallback ( *this, job.mUserData );
	}
	catch ( const std::bad_alloc& ) {
		ZLMemoryReserve::RanOut ();
	}

	if ( job.mTicket ) {
		job.mTicket->Finish ();
	}
	else if ( job.mGroup ) {
		std::lock_guard < std::mutex > lock ( this->mMutex );
		this->FinishGroupJob ( job );
	}
	else {
		delete &job;
	}
}

//----------------------------------------------------------------//
// Under the pool's lock: the front job, out of its group's queued jobs, its
// ticket marked running.
USThreadPool::Job* USThreadPool::TakeJob () {

	USLinkedListNode < Job* >* node = this->mJobs.PopFront ();
	if ( !node ) return nullptr;

	Job* job = node->Item ();
	if ( job->mGroup ) {
		job->mGroup->mQueued.Remove ( job->mGroupLink );
	}
	if ( job->mTicket ) {
		Ticket& ticket = *job->mTicket;
		std::lock_guard < std::mutex > lock ( ticket.mMutex );
		ticket.mQueuedIn = nullptr;
		ticket.mState = Ticket::RUNNING;
	}
	return job;
}

//----------------------------------------------------------------//
// One wake-up drains the queue; a stop ends the draining.
void USThreadPool::ThreadMain ( void* param, USThread& ) {

	Worker& worker = *static_cast < Worker* >( param );
	USThreadPool& self = *worker.mPool;
	std::unique_lock < std::mutex > lock ( self.mMutex );

	for ( ;; ) {
		while ( !self.mStopping && self.mJobs.IsEmpty ()) {
			self.Park ( worker, lock );
		}
		if ( self.mStopping ) break;

		if ( self.mProfile ) {
			lock.unlock ();
			USProfiler::Get ().BeginFrame ();
			lock.lock ();
		}

		while ( !self.mStopping ) {
			Job* job = self.TakeJob ();
			if ( !job ) break;
			Wakes wakes;
			self.PickForQueued ( wakes );
			lock.unlock ();
			wakes.Send ();
			self.RunTakenJob ( *job );
			lock.lock ();
		}

		if ( self.mProfile ) {
			lock.unlock ();
			USProfiler::Get ().EndFrame ();
			lock.lock ();
		}
	}
}

//================================================================//
// USThreadPool::Wakes
//================================================================//

//----------------------------------------------------------------//
// Outside the pool's lock; the workers live as long as the pool.
void USThreadPool::Wakes::Send () {
	for ( u32 i = 0; i < this->mCount; ++i ) {
		this->mWorkers [ i ]->mWake.notify_all ();
	}
}

//----------------------------------------------------------------//
USThreadPool::USThreadPool ( u32 threadCount, const char* name, bool profile ) :
	mProfile ( profile ),
	mWorkers ( new Worker [ threadCount ]),
	mThreadCount ( threadCount ) {

	KGE_ASSERT ( !name || ((strlen ( name ) + 4) < kMaxThreadNameLength) );

	for ( u32 i = 0; i < threadCount; ++i ) {
		char threadName [ kMaxThreadNameLength ] = "";
		if ( name ) {
			snprintf ( threadName, sizeof ( threadName ), "%s #%i", name, ( int )i );
		}
		Worker& worker = this->mWorkers [ i ];
		worker.mPool = this;
		worker.mThread.SetName ( USHashedString ( threadName ));
		worker.mThread.Start ( USThreadPool::ThreadMain, &worker, 0 );
	}
}

//----------------------------------------------------------------//
// Jobs still queued are dropped without being run: their groups count them
// finished and let go of the pool, and their tickets are done. A job that
// runs when the pool goes may watch its thread's running state.
USThreadPool::~USThreadPool () {

	for ( u32 i = 0; i < this->mThreadCount; ++i ) {
		this->mWorkers [ i ].mThread.Stop ();
	}
	{
		std::lock_guard < std::mutex > lock ( this->mMutex );
		this->mStopping = true;
		for ( u32 i = 0; i < this->mThreadCount; ++i ) {
			this->mWorkers [ i ].mWake.notify_all ();
		}
	}
	for ( u32 i = 0; i < this->mThreadCount; ++i ) {
		this->mWorkers [ i ].mThread.Join ();
	}
	delete [] this->mWorkers;

	std::lock_guard < std::mutex > lock ( this->mMutex );
	while ( Job* job = this->TakeJob ()) {
		if ( job->mTicket ) {
			Ticket& ticket = *job->mTicket;
			std::lock_guard < std::mutex > ticketLock ( ticket.mMutex );
			ticket.mState = Ticket::DONE;
			ticket.mFinished.notify_all ();
		}
		else if ( job->mGroup ) {
			job->mGroup->mPool = nullptr;
			this->FinishGroupJob ( *job );
		}
		else {
			delete job;
		}
	}
}

//================================================================//
// USThreadPool::Group
//================================================================//

//----------------------------------------------------------------//
u32 USThreadPool::Group::CountOutstanding () {

	USThreadPool* pool = this->mPool;
	if ( !pool ) return 0;
	std::lock_guard < std::mutex > lock ( pool->mMutex );
	return this->mOutstanding;
}

//----------------------------------------------------------------//
void USThreadPool::Group::Push ( USThreadPool& pool, Callback callback, void* userData ) {
	this->Push ( pool, callback, &userData, 1 );
}

//----------------------------------------------------------------//
// One lock for the lot, and the wake-ups once every job is queued: the
// pushing thread is not held up by the workers it wakes while it still has
// jobs to queue. The pool is set only while none of the group's jobs is
// out: a job pushing into its own group finds it set and leaves it be.
void USThreadPool::Group::Push ( USThreadPool& pool, Callback callback, void* const* userData, u32 count ) {

	KGE_ASSERT ( callback );
	if ( !callback ) return;
	USThreadPool* current = nullptr;
	if ( !this->mPool.compare_exchange_strong ( current, &pool )) {
		KGE_ASSERT ( current == &pool );
		if ( current != &pool ) return;
	}

	Wakes wakes;
	{
		std::lock_guard < std::mutex > lock ( pool.mMutex );
		for ( u32 i = 0; i < count; ++i ) {
			USLinkedListNode < Job* >* spare = this->mSpare.PopFront ();
			Job* job = spare ? spare->Item () : new Job;
			job->mCallback = callback;
			job->mUserData = userData [ i ];
			job->mGroup = this;
			this->mQueued.PushBack ( job->mGroupLink );
			++this->mOutstanding;
			pool.mJobs.PushBack ( job->mLink );
		}
		pool.PickForQueued ( wakes );
	}
	wakes.Send ();
}

//----------------------------------------------------------------//
void USThreadPool::Group::Wait () {

	USThreadPool* pool = this->mPool;
	if ( !pool ) return;

	std::unique_lock < std::mutex > lock ( pool->mMutex );
	for ( ;; ) {
		if ( USLinkedListNode < Job* >* node = this->mQueued.PopFront ()) {
			Job& job = *node->Item ();
			pool->mJobs.Remove ( job.mLink );
			lock.unlock ();
			job.mCallback ( *pool, job.mUserData );
			lock.lock ();
			pool->FinishGroupJob ( job );
			continue;
		}
		if ( !this->mOutstanding ) break;
		this->mSettled.wait ( lock );
	}
	this->mPool = nullptr;
}

//----------------------------------------------------------------//
USThreadPool::Group::~Group () {

	this->Wait ();
	while ( USLinkedListNode < Job* >* node = this->mSpare.PopFront ()) {
		delete node->Item ();
	}
}

//================================================================//
// USThreadPool::Ticket
//================================================================//

//----------------------------------------------------------------//
// A queued job is taken back under the pool's lock, which the worker takes
// it under too; between the two locks a worker may have taken it first.
bool USThreadPool::Ticket::Claim () {

	std::unique_lock < std::mutex > lock ( this->mMutex );
	for ( ;; ) {
		if ( this->mState == DONE ) return false;
		if ( this->mState == RUNNING ) {
			this->mFinished.wait ( lock );
			continue;
		}
		USThreadPool* pool = this->mQueuedIn;
		if ( !pool ) break;

		lock.unlock ();
		std::lock_guard < std::mutex > poolLock ( pool->mMutex );
		lock.lock ();
		if ( this->mQueuedIn == pool ) {
			pool->mJobs.Remove ( this->mJob.mLink );
			this->mQueuedIn = nullptr;
			break;
		}
	}
	this->mState = RUNNING;
	return true;
}

//----------------------------------------------------------------//
// The waiters wake under the lock, so the ticket may go as soon as a
// claim sees it finished.
void USThreadPool::Ticket::Finish () {

	std::lock_guard < std::mutex > lock ( this->mMutex );
	KGE_ASSERT ( this->mState == RUNNING );
	this->mState = DONE;
	this->mFinished.notify_all ();
}

//----------------------------------------------------------------//
void USThreadPool::Ticket::Open () {

	std::lock_guard < std::mutex > lock ( this->mMutex );
	KGE_ASSERT ( this->mState == DONE );
	this->mState = OPEN;
}

//----------------------------------------------------------------//
// Work still out is settled first.
void USThreadPool::Ticket::Push ( USThreadPool& pool, Callback callback, void* userData ) {

	KGE_ASSERT ( callback );
	if ( !callback ) return;
	this->Settle ();

	this->mJob.mCallback = callback;
	this->mJob.mUserData = userData;
	Wakes wakes;
	{
		std::lock_guard < std::mutex > poolLock ( pool.mMutex );
		std::lock_guard < std::mutex > lock ( this->mMutex );
		this->mState = OPEN;
		this->mQueuedIn = &pool;
		pool.mJobs.PushBack ( this->mJob.mLink );
		pool.PickForQueued ( wakes );
	}
	wakes.Send ();
}

//----------------------------------------------------------------//
void USThreadPool::Ticket::Wait () {

	std::unique_lock < std::mutex > lock ( this->mMutex );
	this->mFinished.wait ( lock, [ this ] { return this->mState == DONE; });
}

//----------------------------------------------------------------//
USThreadPool::Ticket::Ticket () {
	this->mJob.mTicket = this;
}

//----------------------------------------------------------------//
USThreadPool::Ticket::~Ticket () {
	this->Settle ();
}
