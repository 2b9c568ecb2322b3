/*
 * Reads memory figures from the /proc tables and tunes the C allocator's hold on freed memory.
 * Both readers load a whole table with ReadStatusTable and pick their lines with
 * ParseKibibyteField. The allocator settings apply to the whole process.
 */
#include "uslscore/system/USProcessMemory.h"

#include <cstdio>
#include <malloc.h>

namespace {

// blocks under this size come from the heap rather than mappings of their own
const int HEAP_BLOCK_LIMIT = 32 << 20;
// free memory at the heap's top is handed back only beyond this much
const int HEAP_KEPT_FREE = 64 << 20;

} // namespace

//----------------------------------------------------------------//
bool USProcessMemory::ReadStatusTable ( const char* path, std::string& text ) {

	FILE* file = fopen ( path, "r" );
	if ( !file ) return false;

	char buffer [ 1024 ];
	size_t size;
	// Files under /proc report a size of zero, so the text is read in pieces until nothing comes.
	// It is appended: what the caller had in text stays, and a failed read may leave part of the
	// table.
	while (( size = fread ( buffer, 1, sizeof ( buffer ), file )) > 0 ) {
		text.append ( buffer, size );
	}
	bool result = !ferror ( file );
	fclose ( file );
	return result;
}

//================================================================//
// USProcessMemory
//================================================================//

//----------------------------------------------------------------//
void USProcessMemory::KeepFreedHeap () {
	// Setting either value also stops glibc from adjusting both thresholds by itself.
	mallopt ( M_MMAP_THRESHOLD, HEAP_BLOCK_LIMIT );
	mallopt ( M_TRIM_THRESHOLD, HEAP_KEPT_FREE );
}

//----------------------------------------------------------------//
void USProcessMemory::ReturnFreedHeap () {
	// Zero asks for no spare room to be kept at the heap's top.
	malloc_trim ( 0 );
}

//----------------------------------------------------------------//
bool USProcessMemory::ReadAvailableMemory ( u64& bytes ) {
	std::string text;
	return USProcessMemory::ReadStatusTable ( "/proc/meminfo", text ) && ParseKibibyteField ( text, "MemAvailable:", bytes );
}

//----------------------------------------------------------------//
bool USProcessMemory::ReadProcessCounters ( u64& virtualBytes, u64& residentBytes ) {
	std::string text;
	if ( !USProcessMemory::ReadStatusTable ( "/proc/self/status", text )) return false;
	u64 size = 0;
	u64 resident = 0;
	if ( !ParseKibibyteField ( text, "VmSize:", size ) || !ParseKibibyteField ( text, "VmRSS:", resident )) return false;
	// Written only when both figures were read, so the caller never gets one without the other.
	virtualBytes = size;
	residentBytes = resident;
	return true;
}
