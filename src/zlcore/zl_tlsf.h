#ifndef ZL_TLSF_H
#define ZL_TLSF_H

#include <cstddef>

// A two-level segregated fit allocator over one caller-owned block of memory.
// Free blocks sit in size classes found through two levels of bitmaps, so every
// operation takes constant time. The pool takes no lock.
//
// Figures for x86_64: sizes and pointers are aligned to 16 bytes, so small
// blocks are listed in 16-byte steps below 512 bytes and the 24 first-level
// classes reach 2^32. A block carries a 16-byte header (back pointer and size
// word); the back pointer has its own slot, because overlaying it on the end
// of the previous payload would leave every other payload 8 bytes off.

typedef void* tlsf_t;

// Called for every block by tlsf_walk_heap: user pointer, payload size, used flag.
typedef void ( *tlsf_walker )( void* ptr, size_t size, int used, void* user );

enum : size_t {
	TLSF_ALIGN_SIZE         = 16,
	TLSF_BLOCK_OVERHEAD     = 16,
	TLSF_BLOCK_SIZE_MIN     = 16,
	// The largest aligned payload below 2^32: a block of exactly 2^32 would map
	// one first-level class past the tables.
	TLSF_BLOCK_SIZE_MAX     = (( size_t )1 << 32 ) - TLSF_ALIGN_SIZE,
};

// Control structure plus the headers of the first block and the end sentinel.
size_t  tlsf_pool_overhead      ();
size_t  tlsf_pool_size_min      ();
size_t  tlsf_pool_size_max      ();

// Formats memory (aligned to TLSF_ALIGN_SIZE) as a pool; null when the size is out of range.
tlsf_t  tlsf_create             ( void* mem, size_t bytes );
void    tlsf_destroy            ( tlsf_t tlsf );

void*   tlsf_malloc             ( tlsf_t tlsf, size_t bytes );
void*   tlsf_memalign           ( tlsf_t tlsf, size_t align, size_t bytes );
void*   tlsf_realloc            ( tlsf_t tlsf, void* ptr, size_t bytes );
void    tlsf_free               ( tlsf_t tlsf, void* ptr );

void    tlsf_walk_heap          ( tlsf_t tlsf, tlsf_walker walker, void* user );
int     tlsf_check_heap         ( tlsf_t tlsf );
size_t  tlsf_block_size         ( void* ptr );

#endif
