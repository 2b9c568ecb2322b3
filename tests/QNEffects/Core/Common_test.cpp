#include "QNEffects/Src/Core/Common.h"
#include "support/AssertCapture.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>

namespace {

// Every size from 1 to 600 at the library's alignments: the block is
// aligned and wholly writable, and frees cleanly (the sanitizers see any
// write outside the allocation and any bad free).
TEST ( AlignedAlloc, AlignsAndFreesEverySize ) {
	for ( size_t alignment : { 1, 2, 4, 8, 16, 32, 64 }) {
		for ( size_t size = 1; size <= 600; ++size ) {
			void* block = AlignedAlloc ( size, alignment );
			ASSERT_NE ( block, nullptr );
			EXPECT_EQ (( uintptr_t )block % alignment, 0u ) << size << " at " << alignment;
			memset ( block, 0xA5, size );
			AlignedFree ( block );
		}
	}
}

TEST ( AlignedAlloc, RefusesAlignmentsThatAreNoPowerOfTwoAndHugeSizes ) {
	AssertCapture asserts;
	EXPECT_EQ ( AlignedAlloc ( 16, 0 ), nullptr );
	EXPECT_EQ ( AlignedAlloc ( 16, 24 ), nullptr );
	EXPECT_EQ ( asserts.Expressions ().size (), 2u );
	EXPECT_EQ ( AlignedAlloc ( SIZE_MAX - 8, 16 ), nullptr );
	AlignedFree ( nullptr );
}

} // namespace
