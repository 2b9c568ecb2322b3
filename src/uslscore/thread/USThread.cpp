#include "uslscore/thread/USThread.h"

#include "zlcore/ZLAssert.h"
#include "zlcore/ZLMemoryReserve.h"
#include "zlcore/zl_file.h"

#include <cerrno>
#include <cstring>
#include <new>

namespace {

// The current-thread slot: the USThread whose platform thread is running.
thread_local USThread* sCurrentThread = nullptr;

} // namespace

//================================================================//
// USThreadImpl
//================================================================//

//----------------------------------------------------------------//
bool USThreadImpl::IsRunning () const {

	return this->mThread && ( this->GetExitCode () == STILL_ACTIVE );
}

//----------------------------------------------------------------//
USThreadImpl::~USThreadImpl () {
	this->Close ();
}

//================================================================//
// USThread
//================================================================//

//----------------------------------------------------------------//
USThread* USThread::GetCurrentThread () {
	return sCurrentThread;
}

//----------------------------------------------------------------//
bool USThread::IsRunning () const {
	return this->mState.load ( std::memory_order_relaxed ) == STATE_RUNNING;
}

//----------------------------------------------------------------//
void USThread::Join () {
	if ( this->mImpl ) {
		this->mImpl->Join ();
	}
}

//----------------------------------------------------------------//
// A thread is started at most once. Starting again after Stop only reports:
// replacing the platform part would lose the first platform thread. A start
// the platform refused, or one that found no memory, leaves the thread as it
// was before it.
bool USThread::Start ( MainFunc mainFunc, void* param, u32 stackSize ) {

	if ( this->IsRunning ()) return true;

	if ( this->mImpl ) {
		KGE_ASSERT ( !this->mImpl );
		return false;
	}

	// Set before the platform thread exists, so it sees running from its first line.
	this->mState.store ( STATE_RUNNING, std::memory_order_relaxed );
	this->mMainFunc = mainFunc;
	this->mParam = param;

	// Memory that runs out before the platform thread exists refuses the
	// start as the platform would.
	int error = ENOMEM;
	try {
		this->mImpl = new USThreadImpl ();
		error = this->mImpl->Start ( *this, stackSize );
	}
	catch ( const std::bad_alloc& ) {
		ZLMemoryReserve::RanOut ();
	}
	if ( !error ) return true;

	delete this->mImpl;
	this->mImpl = nullptr;
	this->mState.store ( STATE_IDLE, std::memory_order_relaxed );
	zl_printf ( "USThread: \"%s\" could not start: %s\n", this->mName.GetText (), strerror ( error ));
	return false;
}

//----------------------------------------------------------------//
void USThread::Stop () {
	this->mState.store ( STATE_STOPPING, std::memory_order_relaxed );
}

//----------------------------------------------------------------//
u32 USThread::ThreadMain ( USThread& thread ) {

	sCurrentThread = &thread;
	if ( thread.mMainFunc ) {
		thread.mMainFunc ( thread.mParam, thread );
	}
	return 0;
}

//----------------------------------------------------------------//
USThread::~USThread () {
	delete this->mImpl;
}
