#ifndef DEBUG_PLATFORM_H
#define DEBUG_PLATFORM_H

#include <atomic>
#include <cstdint>
#include <string>

// What the script debugger needs of the system, one file per platform.

struct DebugLock;
struct DebugThread;

// libevent's thread support; false when the network cannot be used.
bool            NetworkStartup          ();
std::string     GetExecutablePath       ();
// The absolute form of a file name, relative ones resolved against the working directory.
std::string     GetFullPath             ( const char* name );
// A diagnostic line for whoever watches the process, never the game's log.
void            DebugOutputLine         ( const char* text );

DebugThread*    StartThread             ( void ( *entry )( void* ), void* arg );
// Waits up to the time given; on success the handle is gone and the answer is true.
bool            JoinThread              ( DebugThread* thread, double seconds );

// The previous value; both threads write the debugger's pending flag this way.
int32_t         AtomicExchange          ( std::atomic < int32_t >& target, int32_t value );

// A lock as the system's critical section: the thread holding it may enter
// it again, and leaves it as often as it entered.
DebugLock*      CreateLock              ();
void            Lock                    ( DebugLock* lock );
void            Unlock                  ( DebugLock* lock );
void            DestroyLock             ( DebugLock* lock );

//================================================================//
// ScopedLock
//================================================================//
// Enters the lock for as long as it lives.
class ScopedLock {
private:

	DebugLock*      mLock;

public:

	explicit        ScopedLock              ( DebugLock* lock ) : mLock ( lock ) { Lock ( lock ); }
	                ~ScopedLock             () { Unlock ( this->mLock ); }
	                ScopedLock              ( const ScopedLock& ) = delete;
	ScopedLock&     operator =              ( const ScopedLock& ) = delete;
};

// Handles the window's pending events without running a frame: while it runs,
// DebugIsPumpingWindow answers true and the host's frame callbacks stand still.
void            PumpWindowMessages      ();
bool            DebugIsPumpingWindow    ();

#endif
