/*
 * Checks what a resize keeps, when it frees, and what survives a failed allocation. Both helper
 * classes override the virtual storage calls that Resize goes through: one counts them, the other
 * can be told to throw. The tests then compare size, elements and data pointer.
 */
#include "uslscore/util/USLeanArray.h"

#include <gtest/gtest.h>

#include <new>

namespace {

// Counts storage operations to show Resize frees the old block once.
class CountingArray : public USLeanArray < int > {
public:
	int mAllocs = 0;
	int mFrees = 0;
	void Alloc ( u32 size ) override { ++this->mAllocs; USLeanArray < int >::Alloc ( size ); }
	void Free () override { ++this->mFrees; USLeanArray < int >::Free (); }
};

TEST ( USLeanArray, ResizeKeepsTheLeadingElements ) {
	CountingArray array;
	array.Resize ( 4 );
	for ( u32 i = 0; i < 4; ++i ) array [ i ] = ( int )i + 10;
	array.Resize ( 2 );
	EXPECT_EQ ( array.Size (), 2u );
	EXPECT_EQ ( array [ 0 ], 10 );
	EXPECT_EQ ( array [ 1 ], 11 );
	array.Resize ( 3 );
	EXPECT_EQ ( array [ 1 ], 11 );
	// Sizes 4, 2 and 3 each took a new block, but the first had no old one to free, hence 3 and 2.
	EXPECT_EQ ( array.mAllocs, 3 );
	EXPECT_EQ ( array.mFrees, 2 );
	array.Resize ( 0 );
	EXPECT_EQ ( array.Size (), 0u );
	EXPECT_EQ ( array.Data (), nullptr );
	EXPECT_EQ ( array.mFrees, 3 );
	array.Clear ();
	EXPECT_EQ ( array.mFrees, 3 );
}

// Storage that cannot be had: the array keeps what it holds.
class RefusingArray : public USLeanArray < int > {
public:
	bool mRefuse = false;
	void Alloc ( u32 size ) override {
		if ( this->mRefuse ) throw std::bad_alloc ();
		USLeanArray < int >::Alloc ( size );
	}
};

TEST ( USLeanArray, AResizeThatCannotAllocateKeepsTheArray ) {
	RefusingArray array;
	array.Resize ( 2 );
	array [ 0 ] = 5;
	array [ 1 ] = 6;
	const int* data = array.Data ();
	array.mRefuse = true;
	// An unchanged data pointer afterwards shows that the old block is released only once the new
	// one exists.
	EXPECT_THROW ( array.Resize ( 1024 ), std::bad_alloc );
	EXPECT_EQ ( array.Size (), 2u );
	EXPECT_EQ ( array.Data (), data );
	EXPECT_EQ ( array [ 1 ], 6 );
}

} // namespace
