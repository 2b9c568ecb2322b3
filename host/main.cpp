#include "Host.h"

#ifdef KGE_DEV_BUILD
	#include "kgecore/profile/KGEGpuProfiler.h"
#endif

// Both builds start here; failed assertions and runtime errors already report
// on standard error, so there is no error mode to set. Only the development
// build serves GPU captures and key presses to a local profiler client: the
// release build opens no port.
int main ( int argc, char** argv ) {
	#ifdef KGE_DEV_BUILD
		KGEGpuProfiler::SetServerPort ( KGEGpuProfiler::DEFAULT_PORT );
	#endif
	return HostMain ( argc, argv );
}
