#include "debugger/Src/DebugPlatform.h"

#include <GL/freeglut.h>
#include <event2/thread.h>

#include <limits.h>
#include <pthread.h>
#include <signal.h>
#include <stdio.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

struct DebugLock {
	pthread_mutex_t mMutex;
};

struct DebugThread {
	pthread_t       mThread;
	void            ( *mEntry )( void* );
	void*           mArg;
};

namespace {

bool sPumping = false;

//----------------------------------------------------------------//
// The network thread writes to front ends that may hang up: with SIGPIPE
// blocked here (the signal goes to the thread whose write met the closed
// socket) the write fails with EPIPE and the connection counts as closed,
// where the signal would end the game.
void* DebugThreadEntry ( void* param ) {
	sigset_t pipe;
	sigemptyset ( &pipe );
	sigaddset ( &pipe, SIGPIPE );
	pthread_sigmask ( SIG_BLOCK, &pipe, nullptr );

	DebugThread* thread = ( DebugThread* )param;
	thread->mEntry ( thread->mArg );
	return nullptr;
}

//----------------------------------------------------------------//
// Drops "." and empty segments and resolves ".." against the segments before it.
std::string NormalizePath ( const std::string& path ) {

	std::vector < std::string > segments;
	size_t start = 1;
	while ( start <= path.size ()) {
		size_t end = path.find ( '/', start );
		if ( end == std::string::npos ) end = path.size ();
		std::string segment = path.substr ( start, end - start );
		if ( segment == ".." ) {
			if ( !segments.empty ()) segments.pop_back ();
		}
		else if ( !segment.empty () && segment != "." ) {
			segments.push_back ( segment );
		}
		start = end + 1;
	}
	std::string result;
	for ( const std::string& segment : segments ) {
		result += "/" + segment;
	}
	return result.empty () ? "/" : result;
}

} // namespace

//----------------------------------------------------------------//
int32_t AtomicExchange ( std::atomic < int32_t >& target, int32_t value ) {
	return target.exchange ( value );
}

//----------------------------------------------------------------//
DebugLock* CreateLock () {
	pthread_mutexattr_t attributes;
	pthread_mutexattr_init ( &attributes );
	pthread_mutexattr_settype ( &attributes, PTHREAD_MUTEX_RECURSIVE );
	DebugLock* lock = new DebugLock;
	pthread_mutex_init ( &lock->mMutex, &attributes );
	pthread_mutexattr_destroy ( &attributes );
	return lock;
}

//----------------------------------------------------------------//
void DebugOutputLine ( const char* text ) {
	fprintf ( stderr, "%s\n", text );
	fflush ( stderr );
}

//----------------------------------------------------------------//
bool DebugIsPumpingWindow () {
	return sPumping;
}

//----------------------------------------------------------------//
void DestroyLock ( DebugLock* lock ) {
	pthread_mutex_destroy ( &lock->mMutex );
	delete lock;
}

//----------------------------------------------------------------//
std::string GetExecutablePath () {
	char buffer [ PATH_MAX ];
	ssize_t length = readlink ( "/proc/self/exe", buffer, sizeof ( buffer ) - 1 );
	return length > 0 ? std::string ( buffer, ( size_t )length ) : std::string ();
}

//----------------------------------------------------------------//
std::string GetFullPath ( const char* name ) {
	std::string path = name;
	if ( path.empty () || path [ 0 ] != '/' ) {
		char cwd [ PATH_MAX ];
		path = ( getcwd ( cwd, sizeof ( cwd )) ? std::string ( cwd ) : std::string ()) + "/" + path;
	}
	return NormalizePath ( path );
}

//----------------------------------------------------------------//
bool JoinThread ( DebugThread* thread, double seconds ) {

	timespec deadline;
	clock_gettime ( CLOCK_REALTIME, &deadline );
	long long nanoseconds = deadline.tv_nsec + ( long long )( seconds * 1e9 );
	deadline.tv_sec += ( time_t )( nanoseconds / 1000000000 );
	deadline.tv_nsec = ( long )( nanoseconds % 1000000000 );

	if ( pthread_timedjoin_np ( thread->mThread, nullptr, &deadline ) != 0 ) return false;
	delete thread;
	return true;
}

//----------------------------------------------------------------//
void Lock ( DebugLock* lock ) {
	pthread_mutex_lock ( &lock->mMutex );
}

//----------------------------------------------------------------//
bool NetworkStartup () {
	return evthread_use_pthreads () == 0;
}

//----------------------------------------------------------------//
// Only a window system that was started has events; freeglut ends the process
// when its loop is driven before that.
void PumpWindowMessages () {
	if ( !glutGet ( GLUT_INIT_STATE )) return;
	sPumping = true;
	glutMainLoopEvent ();
	sPumping = false;
}

//----------------------------------------------------------------//
DebugThread* StartThread ( void ( *entry )( void* ), void* arg ) {
	DebugThread* thread = new DebugThread { pthread_t (), entry, arg };
	if ( pthread_create ( &thread->mThread, nullptr, DebugThreadEntry, thread ) != 0 ) {
		delete thread;
		return nullptr;
	}
	return thread;
}

//----------------------------------------------------------------//
void Unlock ( DebugLock* lock ) {
	pthread_mutex_unlock ( &lock->mMutex );
}
