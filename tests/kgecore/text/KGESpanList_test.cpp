#include "kgecore/text/KGESpanList.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

//----------------------------------------------------------------//
// Each span as base, size and whether it is occupied.
std::vector < std::vector < u32 >> Spans ( const KGESpanList <>& list ) {
	std::vector < std::vector < u32 >> spans;
	for ( KGESpanList <>::Span* span = list.GetHead (); span; span = span->mNext ) {
		spans.push_back ({ span->mBase, span->mSize, span->mOccupied ? 1u : 0u });
	}
	return spans;
}

//----------------------------------------------------------------//
TEST ( KGESpanListTest, AllocationIsFirstFitAndGrowthLengthensOrAppends ) {

	KGESpanList <> list;
	EXPECT_EQ ( list.Alloc ( 1 ), nullptr );
	list.Expand ( 8 );
	EXPECT_EQ ( list.Alloc ( 3 )->mBase, 0u );
	EXPECT_EQ ( list.Alloc ( 6 ), nullptr );
	EXPECT_EQ ( list.Alloc ( 5 )->mBase, 3u );
	EXPECT_EQ ( Spans ( list ), std::vector < std::vector < u32 >>({{ 0, 3, 1 }, { 3, 5, 1 }}));

	// An occupied tail: a free span is appended; a free tail grows.
	list.Expand ( 12 );
	list.Expand ( 16 );
	list.Expand ( 10 );
	EXPECT_EQ ( Spans ( list ), std::vector < std::vector < u32 >>({{ 0, 3, 1 }, { 3, 5, 1 }, { 8, 8, 0 }}));
	EXPECT_EQ ( list.GetTotal (), 16u );
	EXPECT_EQ ( list.Alloc ( 8 ), list.GetTail ());
}

//----------------------------------------------------------------//
// Allocations in a list of 10, one table row each: the base each gets, or
// none (-1) where no free span is long enough; cut spans are not merged.
TEST ( KGESpanListTest, FirstFitTakesTheLowestFreeSpanThatFits ) {

	const struct {
		std::vector < u32 >     mSizes;
		std::vector < int >     mBases;
	} rows [] = {
		{{ 10 },            { 0 }},
		{{ 11 },            { -1 }},
		{{ 4, 4, 4 },       { 0, 4, -1 }},
		{{ 4, 4, 2, 1 },    { 0, 4, 8, -1 }},
		{{ 0, 10 },         { 0, 0 }},     // an empty span is cut off the front
		{{ 3, 7, 1 },       { 0, 3, -1 }},
	};
	for ( const auto& row : rows ) {
		KGESpanList <> list;
		list.Expand ( 10 );
		for ( size_t i = 0; i < row.mSizes.size (); ++i ) {
			KGESpanList <>::Span* span = list.Alloc ( row.mSizes [ i ]);
			EXPECT_EQ ( span ? ( int )span->mBase : -1, row.mBases [ i ]) << "allocation " << i << " of " << row.mSizes [ i ];
		}
	}
}

} // namespace
