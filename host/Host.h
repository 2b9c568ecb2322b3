#ifndef HOST_H
#define HOST_H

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

#endif
