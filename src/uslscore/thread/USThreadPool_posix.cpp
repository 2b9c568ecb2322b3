#include "uslscore/thread/USThreadPool.h"

#include <unistd.h>

//----------------------------------------------------------------//
// Processors online; 1 when the system cannot tell.
u32 USThreadPool::GetProcessorCount () {

	long count = sysconf ( _SC_NPROCESSORS_ONLN );
	return count > 0 ? ( u32 )count : 1;
}
