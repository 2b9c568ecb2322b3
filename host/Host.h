#ifndef HOST_H
#define HOST_H

#include <new>

// The host's start-up and shutdown: finds the game's data, builds the engine
// context, runs the command line and drives the main loop when a window opened.
int     HostMain            ( int argc, char** argv );
void    HostInitContext     ( int argc, char** argv );
// The start-up after freeglut and the engine are up: with no arguments the
// game's data decides what runs; then the context is built, the arguments run
// in order and the debugger and the folder watcher start, unless memory ran
// out for good.
void    HostRunCommandLine  ( int argc, char** argv );
void    HostShutdown        ();

// "-e" was given: the frame loop polls the folder watcher.
bool    HostIsLiveReloadOn  ();

// The program's status when memory ran out for good: not 1, which freeglut's
// and Xlib's fatal errors and a script's os.exit ( false ) give.
const int HOST_OUT_OF_MEMORY_STATUS = 3;

// The game cannot go on for want of memory: the engine's and the host's exit
// work is done (the debugger's shutdown, AKUFinalize, the folder watcher's),
// standard output and error are flushed, and the process ends at once with
// HOST_OUT_OF_MEMORY_STATUS. The other exit handlers do not run: the window
// system's teardown (freeglut's closing of the display) allocates, and ends
// the process when it finds nothing, which it may not once memory is out
// for good (an allocator that refuses every block while the process holds
// more than its limit). The window goes with the process.
[[noreturn]] void HostEndOutOfMemory ();

// The engine's own work found no memory outside any script: the end is
// decided at once (the line, the asked saves), then HostEndOutOfMemory.
[[noreturn]] void HostEndForMemory ();

// Runs the engine's work at an entry from the window system or the start.
// A script's memory error never reaches here (it is a Lua error, and the
// frame points decide whether the game goes on); a std::bad_alloc does only
// when the engine's own work found no memory once the reserve was spent,
// and may have left the engine's state half updated: the game ends, as a
// held leak ends it, never by std::terminate in the window system's frames.
template < typename WORK >
void HostRunEngineWork ( WORK work ) {
	try {
		work ();
	}
	catch ( const std::bad_alloc& ) {
		HostEndForMemory ();
	}
}

#endif
