/*
 * Starts, joins, detaches and sleeps threads on top of POSIX threads. Start hands a heap record to
 * the new thread, which reports its id, names itself, runs USThread::ThreadMain and stores the
 * result as its exit code. Both sides share one ExitCell of atomics, so the getters need no lock.
 * Join keeps the platform data, so the exit code stays readable until Close or another Start drops
 * it.
 */
#include "uslscore/thread/USThread.h"

#include "zlcore/ZLAssert.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <limits.h>
#include <memory>
#include <pthread.h>
#include <sched.h>
#include <sys/syscall.h>
#include <time.h>
#include <unistd.h>

namespace {

// Linux thread names hold 15 characters and the terminator.
const size_t kPlatformNameLength = 16;

// What the platform thread reports back: its id as its first act, its exit
// code as its last; shared so that it may outlive the thread object when an
// owner forgets to join.
struct ExitCell {
	// Stays 0 until the new thread has run its first step, so GetThreadID may still answer 0 just
	// after Start returns.
	std::atomic < u32 > mID { 0 };
	std::atomic < u32 > mCode { USThreadImpl::STILL_ACTIVE };
};

// The argument of the new thread. The thread object is held by plain pointer, so it must still
// exist when Run reads its name and enters ThreadMain.
struct StartRecord {
	USThread*                   mThread;
	std::shared_ptr < ExitCell > mExit;
};

// Any nonzero value makes Start fail with that error, without calling pthread_create.
std::atomic < int > sStartRefusal { 0 };

} // namespace

//================================================================//
// USThreadImpl::Platform
//================================================================//
struct USThreadImpl::Platform {
	pthread_t                   mHandle;
	bool                        mJoinable = false;
	std::shared_ptr < ExitCell > mExit = std::make_shared < ExitCell >();
};

//================================================================//
// USThreadImpl
//================================================================//

//----------------------------------------------------------------//
void USThreadImpl::Close () {

	if ( !this->mThread ) return;
	// A joined handle is spent and must not be detached; an unjoined one is detached so that the
	// system frees the thread when it ends.
	if ( this->mThread->mJoinable ) {
		pthread_detach ( this->mThread->mHandle );
	}
	delete this->mThread;
	this->mThread = nullptr;
}

//----------------------------------------------------------------//
u32 USThreadImpl::GetExitCode () const {
	return this->mThread ? this->mThread->mExit->mCode.load () : 0;
}

//----------------------------------------------------------------//
u32 USThreadImpl::GetThreadID () const {
	return this->mThread ? this->mThread->mExit->mID.load () : 0;
}

//----------------------------------------------------------------//
void USThreadImpl::Join () {

	if ( !( this->mThread && this->mThread->mJoinable )) return;
	pthread_join ( this->mThread->mHandle, nullptr );
	// Makes a second Join return at once and keeps Close from detaching the joined handle.
	this->mThread->mJoinable = false;
}

//----------------------------------------------------------------//
int USThreadImpl::Start ( USThread& thread, u32 stackSize ) {

	if ( this->mThread ) {
		KGE_ASSERT ( !this->IsRunning ());
		this->Close ();
	}

	struct Entry {
		static void* Run ( void* arg ) {
			std::unique_ptr < StartRecord > record ( static_cast < StartRecord* >( arg ));
			record->mExit->mID.store (( u32 )syscall ( SYS_gettid ));

			char name [ kPlatformNameLength ];
			// Copies at most 15 characters; strncpy adds no terminator to a longer name, so the
			// next line writes it.
			strncpy ( name, record->mThread->GetName ().GetText (), sizeof ( name ) - 1 );
			name [ sizeof ( name ) - 1 ] = 0;
			if ( name [ 0 ]) {
				pthread_setname_np ( pthread_self (), name );
			}
			record->mExit->mCode.store ( USThread::ThreadMain ( *record->mThread ));
			return nullptr;
		}
	};

	// A std::bad_alloc out of these leaves nothing behind.
	std::unique_ptr < Platform > platform ( new Platform ());
	std::unique_ptr < StartRecord > record ( new StartRecord { &thread, platform->mExit });

	pthread_attr_t attr;
	pthread_attr_init ( &attr );
	if ( stackSize ) {
		pthread_attr_setstacksize ( &attr, std::max < size_t >( stackSize, PTHREAD_STACK_MIN ));
	}
	int error = sStartRefusal.load ();
	if ( !error ) {
		error = pthread_create ( &platform->mHandle, &attr, Entry::Run, record.get ());
	}
	pthread_attr_destroy ( &attr );
	if ( error ) return error;

	// Run deletes the record through its own unique_ptr; keeping it here too would free it twice.
	record.release ();      // the platform thread's now
	platform->mJoinable = true;
	this->mThread = platform.release ();
	return 0;
}

//----------------------------------------------------------------//
void USThreadImpl::SetStartRefusal ( int error ) {
	sStartRefusal.store ( error );
}

//================================================================//
// USThread
//================================================================//

//----------------------------------------------------------------//
void USThread::Sleep ( bool oneMillisecond ) {

	if ( !oneMillisecond ) {
		sched_yield ();
		return;
	}
	timespec delay = { 0, 1000000 };
	// A signal ends nanosleep early with the time left written to delay, so the loop sleeps only
	// the remainder.
	while ( nanosleep ( &delay, &delay ) != 0 ) {}
}
