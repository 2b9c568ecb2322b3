/* press_key <window title> <key name>: a press and a release of the key (an
 * X key name such as "a") sent to the window of that title on the display of
 * DISPLAY, which reaches the program as a key typed there does. Waits up to
 * a minute for the window to appear; answers 1 when it does not. */
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <stdio.h>
#include <string.h>
#include <time.h>

static Window FindWindow ( Display* display, Window window, const char* title ) {

	char* name = NULL;
	if ( XFetchName ( display, window, &name ) && name ) {
		int same = strcmp ( name, title ) == 0;
		XFree ( name );
		if ( same ) return window;
	}

	Window root, parent, *children = NULL;
	unsigned int count = 0;
	if ( !XQueryTree ( display, window, &root, &parent, &children, &count )) return 0;
	Window found = 0;
	for ( unsigned int i = 0; i < count && !found; ++i ) {
		found = FindWindow ( display, children [ i ], title );
	}
	if ( children ) XFree ( children );
	return found;
}

static void Send ( Display* display, Window window, int type, long mask, unsigned int keycode ) {

	XKeyEvent event;
	memset ( &event, 0, sizeof ( event ));
	event.type = type;
	event.display = display;
	event.window = window;
	event.root = DefaultRootWindow ( display );
	event.subwindow = None;
	event.time = CurrentTime;
	event.same_screen = True;
	event.keycode = keycode;
	XSendEvent ( display, window, True, mask, ( XEvent* )&event );
}

int main ( int argc, char** argv ) {

	if ( argc != 3 ) {
		fprintf ( stderr, "usage: press_key <window title> <key name>\n" );
		return 2;
	}
	Display* display = XOpenDisplay ( NULL );
	if ( !display ) {
		fprintf ( stderr, "press_key: no display\n" );
		return 1;
	}

	const struct timespec pause = { 0, 50 * 1000 * 1000 };
	Window window = 0;
	for ( int tries = 0; tries < 1200 && !window; ++tries ) {
		window = FindWindow ( display, DefaultRootWindow ( display ), argv [ 1 ]);
		if ( !window ) nanosleep ( &pause, NULL );
	}
	if ( !window ) {
		fprintf ( stderr, "press_key: no window \"%s\"\n", argv [ 1 ]);
		XCloseDisplay ( display );
		return 1;
	}

	unsigned int keycode = XKeysymToKeycode ( display, XStringToKeysym ( argv [ 2 ]));
	Send ( display, window, KeyPress, KeyPressMask, keycode );
	Send ( display, window, KeyRelease, KeyReleaseMask, keycode );
	XFlush ( display );
	XCloseDisplay ( display );
	return 0;
}
