#ifndef HOST_ALLOCATION_FAILURE_H
#define HOST_ALLOCATION_FAILURE_H

// The engine's allocations failed on purpose, for tests of memory running
// out in every place (ZLAllocationFailure); a game's run sets none of this.
// The environment's KGE_FAIL_ALLOCATION says what, counting the engine's
// allocations from the start of a frame (the first frame is 1):
//   "FRAME:N"      the Nth fails, and no other;
//   "FRAME:N+"     the Nth and every one after it fail;
//   "FRAME:count"  nothing fails: once the frame is over its allocations are
//                  printed, "allocations in frame FRAME: COUNT".
// Any other setting is refused with a line on standard error.
void    HostAllocationFailureInit       ( const char* setting );
// The start of each frame the window system runs.
void    HostAllocationFailureOnFrame    ();

#endif
