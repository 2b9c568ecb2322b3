/*
 * Checks that the zl_ allocation calls keep or clear bytes as expected, that operator new respects
 * large alignments and refuses impossible sizes, and that a plain assertion reports and returns
 * while a fatal one ends the process.
 */
#include "support/AssertCapture.h"
#include "zlcore/zl_mem.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <new>

namespace {

// The alignment pads the 100 bytes to a size of 128, so later elements of an array are aligned
// too.
struct alignas ( 64 ) Wide {
	char mBytes [ 100 ];
};

TEST ( ZLMem, CallocZeroFillsAndReallocKeepsBytes ) {
	char* block = static_cast < char* >( zl_calloc ( 16, 4 ));
	ASSERT_NE ( block, nullptr );
	for ( int i = 0; i < 64; ++i ) EXPECT_EQ ( block [ i ], 0 );
	memcpy ( block, "kavo", 5 );
	block = static_cast < char* >( zl_realloc ( block, 4096 ));
	ASSERT_NE ( block, nullptr );
	EXPECT_STREQ ( block, "kavo" );
	zl_free ( block );
	zl_free ( nullptr );
}

TEST ( ZLMem, OverAlignedNewHonoursAlignment ) {
	Wide* one = new Wide ();
	Wide* many = new Wide [ 3 ];
	EXPECT_EQ ( reinterpret_cast < uintptr_t >( one ) % 64, 0u );
	EXPECT_EQ ( reinterpret_cast < uintptr_t >( many ) % 64, 0u );
	delete one;
	delete [] many;
}

TEST ( ZLMem, ImpossibleSizeThrowsOrAnswersNull ) {
	// Rounding this size up to a multiple of 64 would wrap past zero. The volatile keeps the
	// compiler from judging the constant itself.
	volatile size_t huge = SIZE_MAX - 8;
	void* nothing = ::operator new ( huge, std::align_val_t ( 64 ), std::nothrow );
	EXPECT_EQ ( nothing, nullptr );
}

TEST ( ZLAssert, ReportsExpressionAndCarriesOn ) {
	AssertCapture capture;
	int carriedOn = 0;
	KGE_ASSERT ( 1 + 1 == 3 );
	++carriedOn;
	KGE_ASSERT ( carriedOn == 1 );
	// Stops the test here on a wrong count, so that index 0 below exists.
	ASSERT_EQ ( capture.Expressions ().size (), 1u );
	EXPECT_EQ ( capture.Expressions ()[ 0 ], "1 + 1 == 3" );
	EXPECT_EQ ( carriedOn, 1 );
}

TEST ( ZLAssertDeathTest, FatalAssertionEndsTheProcessAfterTheReport ) {
	EXPECT_DEATH ( KGE_ASSERT_FATAL ( false ), "Expression: false" );
}

} // namespace
