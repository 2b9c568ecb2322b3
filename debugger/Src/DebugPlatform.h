#ifndef DEBUG_PLATFORM_H
#define DEBUG_PLATFORM_H

#include <string>

// What the script debugger needs of the system, one file per platform.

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

// Handles the window's pending events without running a frame: while it runs,
// DebugIsPumpingWindow answers true and the host's frame callbacks stand still.
void            PumpWindowMessages      ();
bool            DebugIsPumpingWindow    ();

#endif
