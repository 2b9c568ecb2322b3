#ifndef HOST_DISPLAY_H
#define HOST_DISPLAY_H

// Whether a display server can be reached; freeglut ends the process when it
// cannot. A reachable display keeps the probe's connection open until it is
// released: a display server whose last client leaves resets itself, and
// refuses the connection freeglut makes while it does.
bool    HostProbeDisplay            ();
// Once freeglut holds its own connection.
void    HostReleaseDisplayProbe     ();

#endif
