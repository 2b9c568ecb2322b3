#include "Host.h"
#include "HostAllocationFailure.h"

#include "zlcore/ZLMemoryReserve.h"

#ifdef KGE_DEV_BUILD
	#include "kgecore/profile/KGEGpuProfiler.h"
#endif

#include <cstdlib>
#include <malloc.h>
#include <new>

namespace {

// Given back when memory runs out: room for the report of what failed (a
// line, a traceback, the debugger's message) and for the collection of its
// garbage, whose string table and finalizers allocate a little.
const size_t MEMORY_RESERVE = 4 << 20;
// Given back when the game cannot go on: room for closing the window, whose
// system allocates as it lets go, and for the exit handlers, which scripts
// still running before the end cannot have eaten.
const size_t END_RESERVE = 4 << 20;
// What must be free beyond the reserve, once the garbage is collected, for
// the game to go on: a frame of the software renderer takes and gives back
// buffers of the window's size (5 MiB each at 1280 x 1024), and the window
// system's own requests allocate besides.
const size_t FRAME_HEADROOM = 16 << 20;
// glibc gives threads arenas of their own (up to eight a core), each a new
// reservation of 64 MiB of address space. Once a leak the main thread
// dropped has filled the address space, the room it freed stays in the main
// arena, and a worker's arena made or grown then finds none: a save or a
// load fails with memory free beside it. One arena serves every thread from
// the same room; each thread's cache of small blocks spares it the lock.
const int MALLOC_ARENAS = 1;

} // namespace

// Both builds start here; failed assertions and runtime errors already report
// on standard error, so there is no error mode to set. Only the development
// build serves GPU captures and key presses to a local profiler client: the
// release build opens no port. The memory reserve and the new-handler that
// gives it back are the process's, and so are the C allocator's arena
// count, set before any thread starts, and the allocators' test mode that
// fails them on purpose (KGE_FAIL_ALLOCATION, never set in a game's run).
int main ( int argc, char** argv ) {
	mallopt ( M_ARENA_MAX, MALLOC_ARENAS );
	ZLMemoryReserve::Install ( MEMORY_RESERVE, END_RESERVE, FRAME_HEADROOM );
	std::set_new_handler ( ZLMemoryReserve::OnNewFailed );
	HostAllocationFailureInit ( getenv ( "KGE_FAIL_ALLOCATION" ));
	#ifdef KGE_DEV_BUILD
		KGEGpuProfiler::SetServerPort ( KGEGpuProfiler::DEFAULT_PORT );
	#endif
	return HostMain ( argc, argv );
}
