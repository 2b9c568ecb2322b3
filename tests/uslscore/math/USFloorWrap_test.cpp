#include "EdgeCaseTable.h"

#include "uslscore/math/USFloorWrap.h"
#include "uslscore/math/USRand.h"

#include <cfloat>
#include <cmath>
#include <cstring>

namespace {

//----------------------------------------------------------------//
// The floor of value / size in double precision, when the quotient is
// above -2^31 and below 2^31: what both lanes of Floor must answer, and when.
bool ReferenceFloor ( float value, float size, s64& floor ) {
	double quotient = ( double )value / size;
	if ( !(( quotient > -2147483648.0 ) && ( quotient < 2147483648.0 ))) return false;
	floor = ( s64 )std::floor ( quotient );
	return true;
}

//----------------------------------------------------------------//
// The floor wrapped into 0 .. count - 1 when it lies within one turn of it.
bool ReferenceWrap ( float value, float size, u32 count, u32& wrapped ) {
	s64 floor;
	if ( !ReferenceFloor ( value, size, floor )) return false;
	if (( floor < -( s64 )count ) || ( floor >= ( s64 )count )) return false;
	wrapped = ( u32 )( floor < 0 ? floor + count : floor );
	return true;
}

//----------------------------------------------------------------//
// Both helpers on ( a, b ) against the reference formulas, lane by lane.
void ExpectAsReference ( float a, float b, float size, u32 countA, u32 countB ) {

	USFloorWrap grid;
	grid.Init ( size, countA, countB );
	const USFloat4 point = USFloat4::Of ( a, b, 7.0f, -7.0f );

	s64 fa = 0, fb = 0;
	const bool floors = ReferenceFloor ( a, size, fa ) && ReferenceFloor ( b, size, fb );
	s32 ga = -1, gb = -1;
	ASSERT_EQ ( grid.Floor ( point, ga, gb ), floors ) << a << ", " << b << " over " << size;
	if ( floors ) {
		EXPECT_EQ ( ga, fa ) << a << " over " << size;
		EXPECT_EQ ( gb, fb ) << b << " over " << size;
	}

	u32 wa = 0, wb = 0;
	const bool wraps = ReferenceWrap ( a, size, countA, wa ) && ReferenceWrap ( b, size, countB, wb );
	u32 ca = 99, cb = 99;
	ASSERT_EQ ( grid.FloorWrap ( point, ca, cb ), wraps ) << a << ", " << b << " over " << size << " in " << countA << " x " << countB;
	if ( wraps ) {
		EXPECT_EQ ( ca, wa ) << a << " over " << size << " in " << countA;
		EXPECT_EQ ( cb, wb ) << b << " over " << size << " in " << countB;
	}
	else {
		EXPECT_EQ ( ca, 99u ) << "nothing set";
		EXPECT_EQ ( cb, 99u ) << "nothing set";
	}
}

const EdgeCase kCases [] = {

	// Cell edges, signed zeros, the ends of one turn either way, the 32-bit
	// range of the quotients and values that are not numbers.
	{ "EdgesAgreeWithTheReference", [] {
		const float values [] = {
			0.0f, -0.0f, 0.5f, -0.5f, 3.99f, 4.0f, -4.0f, -4.01f, 15.99f, 16.0f, -16.0f, -16.5f, 31.9f, 32.0f,
			1e-40f, -1e-40f, 1e12f, -1e12f, 8589934592.0f, -8589934592.0f, -8589933568.0f, 8589933568.0f,
			FLT_MAX, -FLT_MAX, kInf, -kInf, kNaN,
		};
		for ( float a : values ) {
			for ( float b : { 0.0f, -0.5f, 5.0f }) {
				ExpectAsReference ( a, b, 4.0f, 4, 2 );
				ExpectAsReference ( b, a, 4.0f, 4, 2 );
			}
		}
	}},

	// A size that is no power of two divides inexactly: the floor is still
	// the double quotient's, and a count of one wraps only its own cell.
	{ "InexactSizesAndSmallGrids", [] {
		for ( float a : { 0.3f, -0.3f, 0.9f, -0.9f, 0.6f, 2.7f, -2.7f, 1e6f }) {
			ExpectAsReference ( a, -a, 0.3f, 1, 3 );
			ExpectAsReference ( a, a, 0.1f, 7, 1 );
		}
	}},

	// Random bit patterns of every kind, over a few sizes and counts.
	{ "RandomBitsAgreeWithTheReference", [] {
		USRand::Seed ( 23 );
		auto randomFloat = [] {
			u32 bits = (( u32 )USRand::Next () << 17 ) ^ (( u32 )USRand::Next () << 2 ) ^ ( u32 )USRand::Next ();
			float f;
			memcpy ( &f, &bits, sizeof ( f ));
			return f;
		};
		auto nearFloat = [] {
			return ( float )( USRand::Next () - USRand::MAX / 2 ) * 0.01f;
		};
		for ( int i = 0; i < 3000; ++i ) {
			ExpectAsReference ( randomFloat (), nearFloat (), 4.0f, 16, 5 );
			ExpectAsReference ( nearFloat (), nearFloat (), 1.5f, 64, 64 );
			ExpectAsReference ( nearFloat (), randomFloat (), 1e-3f, 1 << 12, 1 << 12 );
		}
	}},
};

class USFloorWrapEdgeCases : public ::testing::TestWithParam < EdgeCase > {};

TEST_P ( USFloorWrapEdgeCases, Hold ) {
	GetParam ().mCheck ();
}

INSTANTIATE_TEST_SUITE_P ( Table, USFloorWrapEdgeCases, ::testing::ValuesIn ( kCases ), EdgeCaseName );

} // namespace
