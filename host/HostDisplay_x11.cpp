/*
 * Tests whether the default X display can be opened, and holds that single connection until it is
 * released or probed again.
 */
#include "HostDisplay.h"

#include <X11/Xlib.h>

namespace {

Display*    sProbe = nullptr;

} // namespace

//----------------------------------------------------------------//
bool HostProbeDisplay () {
	HostReleaseDisplayProbe ();
	sProbe = XOpenDisplay ( nullptr );
	return sProbe != nullptr;
}

//----------------------------------------------------------------//
void HostReleaseDisplayProbe () {
	if ( sProbe ) {
		XCloseDisplay ( sProbe );
		sProbe = nullptr;
	}
}
