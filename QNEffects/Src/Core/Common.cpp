/*
 * Carves aligned blocks out of ordinary engine allocations by over-allocating and rounding up, and
 * finds the raw start again on free.
 */
#include "QNEffects/Src/Core/Common.h"
#include "zlcore/ZLAssert.h"
#include "zlcore/zl_mem.h"

#include <cstdint>
#include <cstring>

namespace {

// A whole pointer is kept below the block: a narrower word would cut a
// 64-bit address.
constexpr size_t kuStartWord = sizeof ( void* );

} // namespace

//----------------------------------------------------------------//
void* AlignedAlloc ( size_t uSize, size_t uAlignment ) {

	bool bPowerOfTwo = uAlignment != 0 && ( uAlignment & ( uAlignment - 1 )) == 0;
	KGE_ASSERT ( bPowerOfTwo );
	size_t uExtra = uAlignment + kuStartWord - 1;
	// Without the size test the sum below could wrap round to a tiny allocation.
	if ( !bPowerOfTwo || uSize > SIZE_MAX - uExtra ) return nullptr;

	void* pStart = zl_malloc ( uSize + uExtra );
	if ( !pStart ) return nullptr;

	// With 8-byte pointers and alignment 16, uExtra is 23: a start of 1000 gives 1023, rounded
	// down to 1008, leaving 8 bytes for the start word.
	uintptr_t uAligned = (( uintptr_t )pStart + uExtra ) & ~( uintptr_t )( uAlignment - 1 );
	char* pResult = ( char* )pStart + ( uAligned - ( uintptr_t )pStart );
	memcpy ( pResult - kuStartWord, &pStart, kuStartWord );
	return pResult;
}

//----------------------------------------------------------------//
void AlignedFree ( void* pPointer ) {

	if ( !pPointer ) return;
	void* pStart;
	memcpy ( &pStart, ( const char* )pPointer - kuStartWord, kuStartWord );
	zl_free ( pStart );
}
