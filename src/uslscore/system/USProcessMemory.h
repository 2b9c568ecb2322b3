#ifndef US_PROCESS_MEMORY_H
#define US_PROCESS_MEMORY_H

#include "zlcore/zl_types.h"

#include <cstddef>
#include <string>

//================================================================//
// USProcessMemory
//================================================================//
// The process's memory counters and the memory the system still has to give,
// in bytes. Each read answers false when the system gives nothing.
// KeepFreedHeap has the C allocator keep freed memory for later allocations
// rather than hand it back to the system at once: a renderer that frees and
// takes again the same megabytes every frame would otherwise have them
// cleared and mapped anew each time.
class USProcessMemory {
public:

	// Committed virtual bytes and resident bytes of this process.
	static bool     ReadProcessCounters     ( u64& virtualBytes, u64& residentBytes );
	static bool     ReadAvailableMemory     ( u64& bytes );
	static void     KeepFreedHeap           ();
	// Hands the free memory the C allocator keeps back to the system, as far
	// as it can: once a large amount was freed, for allocations of other
	// kinds (a block mapped of its own) that the system would refuse.
	static void     ReturnFreedHeap         ();

	// The whole text of a system status table such as /proc/meminfo.
	static bool     ReadStatusTable         ( const char* path, std::string& text );
	// The figure of a "Key:   123 kB" line of a status table, as written and in bytes.
	static bool     ParseKibibytes          ( const std::string& text, const char* key, u64& kibibytes );
	static bool     ParseKibibyteField      ( const std::string& text, const char* key, u64& bytes );
};

#endif
