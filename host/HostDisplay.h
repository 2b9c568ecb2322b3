#ifndef HOST_DISPLAY_H
#define HOST_DISPLAY_H

// Whether a display server can be reached; freeglut ends the process when it cannot.
bool    HostProbeDisplay    ();

#endif
