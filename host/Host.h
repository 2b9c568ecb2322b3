#ifndef HOST_H
#define HOST_H

// The host's start-up and shutdown: finds the game's data, builds the engine
// context, runs the command line and drives the main loop when a window opened.
int     HostMain            ( int argc, char** argv );
void    HostInitContext     ( int argc, char** argv );
void    HostShutdown        ();

// "-e" was given: the frame loop polls the folder watcher.
bool    HostIsLiveReloadOn  ();

#endif
