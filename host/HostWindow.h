#ifndef HOST_WINDOW_H
#define HOST_WINDOW_H

// The host's window side: the callbacks the engine reaches through the
// context's host-callback slots, the freeglut callbacks that turn keyboard
// and mouse input into queued input events, and the frame timer.

// Without a display no window can open: requests are refused with a log line.
void    HostSetDisplayAvailable     ( bool available );
bool    HostIsWindowOpened          ();

// The host's frame points (after the update, before the render, before the
// swap, after a reshape's listeners) and its start call it: memory having
// run out, the engine collects its garbage and takes its reserve back. When
// it cannot, the game ends here (HostEndOutOfMemory), drawing nothing more.
void    HostRecoverMemoryOrEnd      ();

// the context's host callbacks
void    HostEnterFullscreen         ( bool gameMode );
void    HostExitFullscreen          ();
void    HostOpenWindow              ( const char* title, int width, int height );
void    HostShowCursor              ( bool visible );

// freeglut callbacks
void    HostOnDisplay               ();
void    HostOnFrame                 ( int value );
void    HostOnKeyDown               ( unsigned char key, int x, int y );
void    HostOnKeyUp                 ( unsigned char key, int x, int y );
void    HostOnMouseButton           ( int button, int state, int x, int y );
void    HostOnMouseMove             ( int x, int y );
void    HostOnReshape               ( int width, int height );
void    HostOnSpecialDown           ( int key, int x, int y );
void    HostOnSpecialUp             ( int key, int x, int y );

// input helpers of the callbacks
void    HostSpecialKeyEvent         ( int key, bool down );
void    HostSyncModifiers           ();

// The timer period of a simulation step: whole milliseconds, never negative.
unsigned int    HostFramePeriod     ( double step );

// Where the modifier bits come from; freeglut's glutGetModifiers unless
// replaced (null restores it). freeglut answers them only inside its input
// callbacks, so tests that call the callbacks directly supply their own.
void    HostSetModifierSource       ( int ( *source )());

#endif
