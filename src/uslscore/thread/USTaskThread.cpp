#include "uslscore/thread/USTaskThread.h"

#include "uslscore/system/USClock.h"
#include "uslscore/profile/USProfiler.h"
#include "zlcore/ZLMemoryReserve.h"

#include <new>

namespace {

const char* const THREAD_NOT_STARTED = "its thread could not start";
const char* const NO_MEMORY = "not enough memory";

} // namespace

//================================================================//
// USTaskThread
//================================================================//

//----------------------------------------------------------------//
// Tasks left behind at destruction are dropped without being run or published.
void USTaskThread::DeleteTasks ( USTaskList& list ) {

	while ( USTaskList::Node* node = list.PopFront ()) {
		delete node->Item ();
	}
}

//----------------------------------------------------------------//
// Outside the lock: a task published here may push another.
void USTaskThread::FailPending ( const char* cause ) {

	while ( USTaskBase* task = this->TakeFirst ( this->mPending )) {
		task->Fail ( cause );
		this->Finish ( *task );
	}
}

//----------------------------------------------------------------//
// A task that finds no memory ends as a script that does: memory is said to
// have run out, the task fails with its line, and it is published all the
// same, so its owner hears that it ended.
void USTaskThread::Execute ( USTaskBase& task ) {

	try {
		task.Execute ();
	}
	catch ( const std::bad_alloc& ) {
		ZLMemoryReserve::RanOut ();
		task.Fail ( NO_MEMORY );
	}
}

//----------------------------------------------------------------//
void USTaskThread::Finish ( USTaskBase& task ) {

	if ( task.mPriority == USTaskBase::PRIORITY_ON_TASK_THREAD ) {
		task.Publish ();
		return;
	}
	USScopedLock lock ( this->mMutex );
	USTaskList& list = ( task.mPriority == USTaskBase::PRIORITY_BUDGETED ) ? this->mBudgeted : this->mImmediate;
	list.PushBack ( task.mLink );
}

//----------------------------------------------------------------//
// Publishing runs outside the lock, so a task may push further tasks here.
void USTaskThread::Publish () {

	double start = USClock::GetSeconds ();

	while ( USTaskBase* task = this->TakeFirst ( this->mImmediate )) {
		task->Publish ();
	}

	double elapsed = USClock::GetSeconds () - start;
	while ( elapsed < this->mLatency ) {
		USTaskBase* task = this->TakeFirst ( this->mBudgeted );
		if ( !task ) break;
		task->Publish ();
		elapsed = USClock::GetSeconds () - start;
	}
}

//----------------------------------------------------------------//
// Append, then signal: a woken worker always finds the task. The stop is
// read under the same lock as it is set, so a push from another thread (a
// task finishing on its own thread while the owner stops it) either comes
// before the stop and is joined with the thread, or waits unrun.
// A platform thread that cannot start leaves no worker to run the task, nor
// the ones pending before it: they fail here.
void USTaskThread::PushTask ( USTaskBase& task ) {

	{
		USScopedLock lock ( this->mMutex );
		this->mPending.PushBack ( task.mLink );
		if ( this->mStopped ) return;

		this->mSemaphore.Signal ( 1 );
		if ( this->mThread.Start ( USTaskThread::ThreadMain, this, 0 )) return;
	}
	this->FailPending ( THREAD_NOT_STARTED );
}

//----------------------------------------------------------------//
bool USTaskThread::StartThread () {

	USScopedLock lock ( this->mMutex );
	return !this->mStopped && this->mThread.Start ( USTaskThread::ThreadMain, this, 0 );
}

//----------------------------------------------------------------//
void USTaskThread::Stop () {

	{
		USScopedLock lock ( this->mMutex );
		this->mStopped = true;
	}
	this->mThread.Stop ();
	this->mSemaphore.Signal ( 1 );
	this->mThread.Join ();
}

//----------------------------------------------------------------//
USTaskBase* USTaskThread::TakeFirst ( USTaskList& list, bool* more ) {

	USScopedLock lock ( this->mMutex );
	USTaskList::Node* node = list.PopFront ();
	if ( more ) {
		*more = !list.IsEmpty ();
	}
	return node ? node->Item () : nullptr;
}

//----------------------------------------------------------------//
// One wake-up runs the burst of tasks queued behind each other; each task
// after the first takes its own count from the semaphore. A stop ends the
// burst, leaving the remaining tasks pending.
void USTaskThread::ThreadMain ( void* param, USThread& thread ) {

	USTaskThread& self = *static_cast < USTaskThread* >( param );

	while ( thread.IsRunning ()) {

		self.mSemaphore.Wait ( USSemaphore::INFINITE_WAIT );
		if ( !thread.IsRunning ()) break;

		if ( self.mProfile ) {
			USProfiler::Get ().BeginFrame ();
		}

		bool more = true;
		while ( more && thread.IsRunning ()) {
			USTaskBase* task = self.TakeFirst ( self.mPending, &more );
			if ( !task ) break;
			self.Execute ( *task );
			self.Finish ( *task );
			if ( more ) {
				self.mSemaphore.Wait ( 0 );
			}
		}

		if ( self.mProfile ) {
			USProfiler::Get ().EndFrame ();
		}
	}
}

//----------------------------------------------------------------//
USTaskThread::USTaskThread ( const USHashedString& name, bool profile ) :
	mProfile ( profile ) {

	this->mThread.SetName ( name );
}

//----------------------------------------------------------------//
USTaskThread::~USTaskThread () {

	this->Stop ();
	this->DeleteTasks ( this->mPending );
	this->DeleteTasks ( this->mImmediate );
	this->DeleteTasks ( this->mBudgeted );
}
