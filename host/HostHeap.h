#ifndef HOST_HEAP_H
#define HOST_HEAP_H

// Whether the C allocator keeps the memory the program frees. A software
// OpenGL renderer frees and takes again its frame's megabytes every frame;
// handed back to the system, they are cleared and mapped anew each time, so
// with one the heap is kept. KGE_KEEP_FREED_HEAP decides instead when set:
// "1" keeps it whatever the renderer, "0" leaves the C library's default.
bool    HostKeepsFreedHeap      ( const char* setting, const char* renderer );
// Reads the setting from the environment and the renderer of the current
// OpenGL context, and keeps the freed heap when they say so.
void    HostChooseHeapPolicy    ();

#endif
