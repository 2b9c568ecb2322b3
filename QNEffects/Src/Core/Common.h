#ifndef QN_EFFECTS_COMMON_H
#define QN_EFFECTS_COMMON_H

#include <cstddef>

// The effects library's aligned blocks, for records with SIMD members
// (instances, particle blocks; alignment 16). The memory comes from the
// engine's allocator; the block's start is kept in the pointer-sized word
// just below the aligned address. Null for a zero or non-power-of-two
// alignment or a size that cannot be allocated.
void*   AlignedAlloc            ( size_t uSize, size_t uAlignment );
// Null is ignored.
void    AlignedFree             ( void* pPointer );

// Takes the C runtime's math routines off their SSE2 code when asked to, on
// a runtime that can switch them; start-up asks before anything else.
void    SetRuntimeSSE2Math      ( bool bDisable );

#endif
