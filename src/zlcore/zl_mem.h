#ifndef ZL_MEM_H
#define ZL_MEM_H

#include <cstddef>

// The engine's allocation functions. Every engine allocation, and the global
// operator new and delete of the whole program, goes through them.
extern "C" {
void*   zl_malloc       ( size_t size );
void*   zl_calloc       ( size_t count, size_t size );
void*   zl_realloc      ( void* ptr, size_t size );
void    zl_free         ( void* ptr );
}

#endif
