/*
 * Checks the growable array's size policy and its edits by watching count, capacity and data
 * pointer from outside. The growth figures are pinned on the rule itself first, then met again as
 * elements are added, removed, resized and moved out of storage lent by the caller. The test that
 * feeds bad ranges puts an AssertCapture in scope first, so failed asserts are collected as text
 * and compared, and then reads the array again to show it unchanged.
 */
#include "QNEffects/Inc/Core/Array.h"
#include "support/AssertCapture.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

TEST ( Array, GrowsByItsRule ) {
	// From 32 up the figures fit n + 3n/8 + 16 with the fraction dropped: 32 + 12 + 16 = 60 and
	// 100 + 37 + 16 = 153.
	const struct { u32 mN; u32 mGrown; } cases [] = {
		{ 0, 4 }, { 3, 4 }, { 4, 8 }, { 7, 8 }, { 8, 16 }, { 15, 16 }, { 16, 32 }, { 31, 32 }, { 32, 60 }, { 100, 153 },
	};
	for ( const auto& test : cases ) {
		EXPECT_EQ ( Array < int >::Grow ( test.mN ), test.mGrown ) << test.mN;
	}
}

// The capacity seen after each add, recorded when it changes.
std::vector < u32 > CapacitiesWhileAdding ( Array < int >& array, u32 count ) {
	std::vector < u32 > capacities;
	for ( u32 i = 0; i < count; ++i ) {
		EXPECT_EQ ( array.Add (( int )i ), i );
		if ( capacities.empty () || capacities.back () != array.Max ()) {
			capacities.push_back ( array.Max ());
		}
	}
	return capacities;
}

TEST ( Array, AddingOneByOneGrowsGeometrically ) {
	Array < int > array;
	// The last step is 61, not the table's 60 for 32, because the rule is applied to the new
	// count: the 33rd add asks for 33 + 12 + 16.
	EXPECT_EQ ( CapacitiesWhileAdding ( array, 33 ), std::vector < u32 > ({ 4, 8, 16, 32, 61 }));
	for ( u32 i = 0; i < 33; ++i ) {
		EXPECT_EQ ( array [ i ], ( int )i );
	}
}

// From capacity 60 the array keeps its room until the unused part exceeds
// twice a growth step: it shrinks exactly to 15 at 15 elements, to 3 at 3,
// and frees its storage at 0.
TEST ( Array, RemovingOneByOneShrinksByItsRule ) {
	Array < int > array;
	array.SetCapacity ( 60, true );
	for ( int i = 0; i < 60; ++i ) array.Add ( i );

	std::vector < std::pair < u32, u32 >> shrinks;     // (count, capacity)
	u32 capacity = array.Max ();
	while ( array.Num () > 0 ) {
		array.RemoveAt ( array.Num () - 1, 1 );
		if ( array.Max () != capacity ) {
			capacity = array.Max ();
			shrinks.push_back ({ array.Num (), capacity });
		}
	}
	EXPECT_EQ ( shrinks, ( std::vector < std::pair < u32, u32 >> ({{ 15, 15 }, { 3, 3 }, { 0, 0 }})));
	EXPECT_EQ ( array.GetData (), nullptr );
}

TEST ( Array, TheNoShrinkBitKeepsTheRoom ) {
	Array < int > array;
	array.SetNoShrink ( true );
	for ( int i = 0; i < 40; ++i ) array.Add ( i );
	// Read after the adds, which have grown the room to 61; without the bit, removing all 40
	// elements would free the storage.
	u32 capacity = array.Max ();
	array.RemoveAt ( 0, 40 );
	EXPECT_EQ ( array.Num (), 0u );
	EXPECT_EQ ( array.Max (), capacity );
}

TEST ( Array, RemovalsKeepOrderOrSwapInTheLast ) {
	Array < int > array;
	for ( int i = 0; i < 6; ++i ) array.Add ( i );

	array.RemoveAt ( 1, 2 );                   // 0 3 4 5
	array.RemoveAtSwap ( 0 );                  // 5 3 4
	array.RemoveAtSwap ( 2 );                  // 5 3
	ASSERT_EQ ( array.Num (), 2u );
	EXPECT_EQ ( array [ 0 ], 5 );
	EXPECT_EQ ( array [ 1 ], 3 );
}

TEST ( Array, RemovalsBeyondTheCountAreReportedAndChangeNothing ) {
	Array < int > array;
	for ( int i = 0; i < 3; ++i ) array.Add ( i );

	AssertCapture asserts;
	array.RemoveAt ( 2, 2 );
	// Idx + Num wraps to 1 in 32 bits, which a plain comparison with the 3 elements would let
	// through, so this range must be reported too.
	array.RemoveAt ( 0xFFFFFFFF, 2 );
	array.RemoveAtSwap ( 3 );
	EXPECT_EQ ( asserts.Expressions (), ( std::vector < std::string > { "Idx+Num <= m_Used", "Idx+Num <= m_Used", "start >= 0 && start < (int)m_Used" }));
	EXPECT_EQ ( array.Num (), 3u );
	EXPECT_EQ ( array [ 2 ], 2 );
}

TEST ( Array, SetNumGrowsByRuleOrExactlyAndShrinksExactly ) {
	Array < int > array;
	array.SetNum ( 5, false );
	EXPECT_EQ ( array.Num (), 5u );
	EXPECT_EQ ( array.Max (), 8u );

	array.SetNum ( 9, true );
	EXPECT_EQ ( array.Max (), 9u );

	// Without the exact flag a smaller count keeps the room of 9; with it the room falls to the
	// count.
	array.SetNum ( 2, false );
	EXPECT_EQ ( array.Num (), 2u );
	EXPECT_EQ ( array.Max (), 9u );

	array.SetNum ( 1, true );
	EXPECT_EQ ( array.Max (), 1u );
}

// The owner's storage holds the first elements; growing beyond it moves
// them to the heap, and nothing frees the owner's storage.
TEST ( Array, InlineStorageMovesToTheHeapWhenOutgrown ) {
	// Declared before the array, so it outlives it; as stack memory it must not reach the heap's
	// free.
	int storage [ 32 ];
	Array < int > array ( storage, 32, 5 );
	for ( int i = 0; i < 32; ++i ) array.Add ( i );
	EXPECT_EQ ( array.GetData (), storage );

	array.RemoveAt ( 0, 32 );
	EXPECT_EQ ( array.GetData (), storage );   // inline storage only forgets
	for ( int i = 0; i < 33; ++i ) array.Add ( i );
	EXPECT_NE ( array.GetData (), storage );
	EXPECT_EQ ( array.Max (), 61u );
	EXPECT_EQ ( array [ 32 ], 32 );
	EXPECT_EQ ( array.GetTag (), 5u );

	array.Empty ();
	EXPECT_EQ ( array.Max (), 0u );
	EXPECT_EQ ( array.GetTag (), 5u );
}

} // namespace
