#ifndef BENCH_KEEP_FREED_HEAP_H
#define BENCH_KEEP_FREED_HEAP_H

#include "uslscore/system/USProcessMemory.h"

#include <cstdlib>
#include <cstring>

//----------------------------------------------------------------//
// KGE_KEEP_FREED_HEAP=1 in the environment has the C allocator keep freed
// memory, as the host does on a software renderer. Answers the setting as
// the figures name it.
inline const char* KeepFreedHeapIfAsked () {
	const char* keep = getenv ( "KGE_KEEP_FREED_HEAP" );
	if ( keep && ( strcmp ( keep, "1" ) == 0 )) {
		USProcessMemory::KeepFreedHeap ();
	}
	return keep ? keep : "(unset)";
}

#endif
