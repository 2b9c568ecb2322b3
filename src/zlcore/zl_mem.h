#ifndef ZL_MEM_H
#define ZL_MEM_H

#include <cstddef>

// The engine's allocation functions. Every engine allocation, and the global
// operator new and delete of the whole program (but in a thread sanitizer
// build, KGE_TSAN), goes through them; operator new calls the C++
// new-handler when they find no memory, as the standard's does.
extern "C" {
void*   zl_malloc       ( size_t size );
void*   zl_calloc       ( size_t count, size_t size );
void*   zl_realloc      ( void* ptr, size_t size );
void    zl_free         ( void* ptr );
}

// A TLSF pool over one block taken from the C runtime. While a pool is installed
// the allocation functions serve from it, without falling back to the C heap
// when it is exhausted. A block is always freed into the allocator that gave it,
// whatever is installed at the time, so memory from the C heap or from a pool
// that has since been uninstalled stays safe to free. Each pool has a lock, so
// every thread may allocate from it and free into it at once.
struct ZLTlsfPool;

// Null when the size is out of the pool's range or the C heap has no room.
ZLTlsfPool*     zl_tlsf_create_pool     ( size_t bytes );
// Also uninstalls the pool when it is installed. Blocks still out are lost.
void            zl_tlsf_destroy_pool    ( ZLTlsfPool* pool );
ZLTlsfPool*     zl_tlsf_get_pool        ();
void            zl_tlsf_set_pool        ( ZLTlsfPool* pool );
void*           zl_tlsf_get_handle      ( ZLTlsfPool* pool );

#endif
