#ifndef HOST_WINDOW_H
#define HOST_WINDOW_H

// The host's window side: the callbacks the engine reaches through the
// context's host-callback slots, and the freeglut callbacks behind the frame.

// Without a display no window can open: requests are refused with a log line.
void    HostSetDisplayAvailable     ( bool available );
bool    HostIsWindowOpened          ();

void    HostEnterFullscreen         ( bool gameMode );
void    HostExitFullscreen          ();
void    HostOpenWindow              ( const char* title, int width, int height );
void    HostShowCursor              ( bool visible );

// freeglut timer callback: one engine frame per tick.
void    HostOnFrame                 ( int value );

#endif
