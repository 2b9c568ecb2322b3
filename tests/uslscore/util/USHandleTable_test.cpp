#include "uslscore/util/USHandleTable.h"
#include "support/AssertCapture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

typedef USHandleTable < int > Table;

int sObjects [ 8 ];

//----------------------------------------------------------------//
// Steps on one table, each with the slot and serial it answers and what
// the table holds after it: "+n" stores object n, "-i.s" frees slot i at
// serial s (false for a refused free).
TEST ( USHandleTable, SlotsAreReusedMostRecentFirstUnderANewGeneration ) {

	const struct {
		const char*     mStep;
		u32             mIndex;     // the slot stored in, or whether the free took
		u32             mSerial;
		u32             mLive;
		u32             mSlots;
	} steps [] = {
		{ "+0",     0,  0,  1,  1 },
		{ "+1",     1,  0,  2,  2 },
		{ "+2",     2,  0,  3,  3 },
		{ "-0.0",   1,  0,  2,  3 },
		{ "-0.0",   0,  0,  2,  3 },    // twice
		{ "-2.0",   1,  0,  1,  3 },
		{ "-1.1",   0,  0,  1,  3 },    // a serial the slot never had
		{ "-9.0",   0,  0,  1,  3 },    // beyond the table
		{ "+3",     2,  1,  2,  3 },    // the last freed first
		{ "+4",     0,  1,  3,  3 },
		{ "+5",     3,  0,  4,  4 },
	};
	Table table;
	for ( const auto& step : steps ) {
		std::string what = step.mStep;
		if ( step.mStep [ 0 ] == '+' ) {
			u32 serial = 99;
			EXPECT_EQ ( table.Alloc ( &sObjects [ step.mStep [ 1 ] - '0' ], serial ), step.mIndex ) << what;
			EXPECT_EQ ( serial, step.mSerial ) << what;
		}
		else {
			EXPECT_EQ ( table.Free (( u32 )( step.mStep [ 1 ] - '0' ), ( u32 )( step.mStep [ 3 ] - '0' )), step.mIndex != 0 ) << what;
		}
		EXPECT_EQ ( table.GetNumAllocated (), step.mLive ) << what;
		EXPECT_EQ ( table.GetNumSlots (), step.mSlots ) << what;
	}

	// old handles find nothing, current ones their object, in index order
	const struct {
		u32     mIndex;
		u32     mSerial;
		int*    mObject;
	} lookups [] = {
		{ 0, 0, nullptr }, { 0, 1, &sObjects [ 4 ]}, { 1, 0, &sObjects [ 1 ]},
		{ 2, 0, nullptr }, { 2, 1, &sObjects [ 3 ]}, { 3, 0, &sObjects [ 5 ]}, { 4, 0, nullptr },
	};
	for ( const auto& lookup : lookups ) {
		EXPECT_EQ ( table.Get ( lookup.mIndex, lookup.mSerial ), lookup.mObject ) << lookup.mIndex << "." << lookup.mSerial;
	}
}

//----------------------------------------------------------------//
// FindLive passes over free slots; past the last live one it answers the
// slot count.
TEST ( USHandleTable, FindLiveSkipsFreeSlots ) {

	Table table;
	u32 serial = 0;
	for ( int i = 0; i < 5; ++i ) table.Alloc ( &sObjects [ i ], serial );
	table.Free ( 0, 0 );
	table.Free ( 3, 0 );
	table.Free ( 4, 0 );

	const u32 wanted [][ 2 ] = {{ 0, 1 }, { 1, 1 }, { 2, 2 }, { 3, 5 }, { 5, 5 }, { 9, 5 }};
	for ( const auto& row : wanted ) {
		EXPECT_EQ ( table.FindLive ( row [ 0 ]), row [ 1 ]) << "from " << row [ 0 ];
	}
	EXPECT_EQ ( Table ().FindLive ( 0 ), 0u );
}

//----------------------------------------------------------------//
// A handle forged with a free slot's next generation is reported and finds
// nothing; freeing through it changes nothing.
TEST ( USHandleTable, ForgedHandlesAreReportedAndFindNothing ) {

	Table table;
	u32 serial = 0;
	table.Alloc ( &sObjects [ 0 ], serial );
	table.Free ( 0, 0 );

	AssertCapture asserts;
	EXPECT_EQ ( table.Get ( 0, 1 ), nullptr );
	EXPECT_FALSE ( table.Free ( 0, 1 ));
	EXPECT_EQ ( asserts.Expressions (), std::vector < std::string > ( 2, "!(entry.IsFree())" ));
	EXPECT_EQ ( table.Alloc ( &sObjects [ 1 ], serial ), 0u );
	EXPECT_EQ ( serial, 1u );
}

} // namespace
