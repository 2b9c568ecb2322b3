#include "HostDisplay.h"

#include <X11/Xlib.h>

//----------------------------------------------------------------//
bool HostProbeDisplay () {
	Display* display = XOpenDisplay ( nullptr );
	if ( !display ) return false;
	XCloseDisplay ( display );
	return true;
}
