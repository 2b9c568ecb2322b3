#include "debugger/Src/DebugPlatform.h"

#include <GL/freeglut.h>
#include <event2/thread.h>

#include <limits.h>
#include <pthread.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/mman.h>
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
	char*           mStack;
};

namespace {

bool sPumping = false;

// The network thread starts after the scripts of the command line, which may
// have filled the address space with a leak they dropped: the room it freed
// stays in the C heap, where a stack of the system's own would need address
// space anew. So the stack is a block of the heap, its lowest page a guard;
// the network loop asks far less than this.
const size_t STACK_BYTES = 1 << 20;

//----------------------------------------------------------------//
size_t PageBytes () {
	return ( size_t )sysconf ( _SC_PAGESIZE );
}

//----------------------------------------------------------------//
char* NewStack () {
	char* stack = static_cast < char* >( aligned_alloc ( PageBytes (), STACK_BYTES ));
	if ( stack && ( mprotect ( stack, PageBytes (), PROT_NONE ) != 0 )) {
		free ( stack );
		return nullptr;
	}
	return stack;
}

//----------------------------------------------------------------//
void DeleteStack ( char* stack ) {
	mprotect ( stack, PageBytes (), PROT_READ | PROT_WRITE );
	free ( stack );
}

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
	DeleteStack ( thread->mStack );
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
	DebugThread* thread = new DebugThread { pthread_t (), entry, arg, NewStack ()};
	int error = ENOMEM;
	if ( thread->mStack ) {
		pthread_attr_t attributes;
		pthread_attr_init ( &attributes );
		pthread_attr_setstack ( &attributes, thread->mStack, STACK_BYTES );
		error = pthread_create ( &thread->mThread, &attributes, DebugThreadEntry, thread );
		pthread_attr_destroy ( &attributes );
	}
	if ( error == 0 ) return thread;

	if ( thread->mStack ) {
		DeleteStack ( thread->mStack );
	}
	delete thread;
	return nullptr;
}

//----------------------------------------------------------------//
void Unlock ( DebugLock* lock ) {
	pthread_mutex_unlock ( &lock->mMutex );
}
