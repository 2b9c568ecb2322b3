/*
 * Checks the four-lane vector operations against scalar formulas, one lane at a time. A table
 * pairs each lane operation with its scalar counterpart, and a parameterized test runs each entry
 * over inputs from LaneInputs, comparing through SameLanes. Results are compared as bits, so that
 * signed zeros and subnormals count, while any two NaNs are taken as equal. Shuffles, dot
 * products, whole-vector comparisons and square roots have separate tests, the last with a
 * tolerance because they start from an estimate.
 */
#include "QNEffects/Src/Math/Vector.h"
#include "MathExpect.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace {

// Lane values that tell operations apart: signed zeros, a subnormal, the
// largest float, infinities and NaN beside ordinary numbers.
const float kLaneValues [] = {
	0.0f, -0.0f, 1.0f, -2.5f, 3.75f, 1e-40f, -7e-3f, 3.4e38f, kInf, -kInf, kNaN, 123456.789f,
};
constexpr size_t kuNumLaneValues = sizeof ( kLaneValues ) / sizeof ( kLaneValues [ 0 ]);

// Every value in every lane of a, b and c, shifted against each other so
// every pair meets in some lane.
std::vector < Vector4D > LaneInputs ( size_t uShift ) {
	std::vector < Vector4D > inputs;
	for ( size_t i = 0; i < kuNumLaneValues; ++i ) {
		Vector4D v;
		// Walks the four lanes as an array, which requires x, y, z and w to be contiguous floats.
		float* lanes = &v.x;
		for ( size_t lane = 0; lane < 4; ++lane ) {
			// With a shift of 5, the first vector takes entries 0, 5, 10 and 15 % 12 = 3, that is
			// 0, 1e-40, NaN and -2.5.
			lanes [ lane ] = kLaneValues [( i + lane * uShift ) % kuNumLaneValues ];
		}
		inputs.push_back ( v );
	}
	return inputs;
}

// The same bits, or NaN in both (the library's scalar operations may fold
// a NaN's payload differently).
::testing::AssertionResult SameLanes ( const Vector4D& simd, const float scalar [ 4 ]) {
	const float* lanes = &simd.x;
	for ( int i = 0; i < 4; ++i ) {
		bool bothNaN = std::isnan ( lanes [ i ]) && std::isnan ( scalar [ i ]);
		// Comparing with == would accept 0 for -0 and reject two NaNs, so bits are compared and
		// NaN is handled first.
		if ( !bothNaN && Bits ( lanes [ i ]) != Bits ( scalar [ i ])) {
			return ::testing::AssertionFailure () << "lane " << i << ": " << lanes [ i ] << " ( 0x" << std::hex << Bits ( lanes [ i ])
				<< " ) vs scalar " << scalar [ i ] << " ( 0x" << Bits ( scalar [ i ]) << " )";
		}
	}
	return ::testing::AssertionSuccess ();
}

// Builds a comparison result for one lane, all bits set or none. All ones read as a float is a
// NaN, so it has to be made from bits rather than from a number.
float Mask ( bool set ) {
	return FromBits ( set ? 0xFFFFFFFF : 0 );
}

// A lane operation with its scalar formula for one lane.
struct LaneCase {
	const char* mName;
	// Takes three operands even where fewer are used, so that one signature fits the whole table.
	Vector4D    ( *mSimd )( const Vector4D&, const Vector4D&, const Vector4D& );
	float       ( *mScalar )( float, float, float );
};

// The scalar formulas fix the special cases too. Min and Max return b when either input is NaN or
// when the two are equal, so Min of 0 and -0 is -0. NegMulSub negates the difference, so equal
// terms give -0, where c - a * b would give 0.
const LaneCase kLaneCases [] = {
	{ "Add", []( const Vector4D& a, const Vector4D& b, const Vector4D& ) { return SimdAdd ( a, b ); }, []( float a, float b, float ) { return a + b; }},
	{ "Sub", []( const Vector4D& a, const Vector4D& b, const Vector4D& ) { return SimdSub ( a, b ); }, []( float a, float b, float ) { return a - b; }},
	{ "Mul", []( const Vector4D& a, const Vector4D& b, const Vector4D& ) { return SimdMul ( a, b ); }, []( float a, float b, float ) { return a * b; }},
	{ "Min", []( const Vector4D& a, const Vector4D& b, const Vector4D& ) { return SimdMin ( a, b ); }, []( float a, float b, float ) { return a < b ? a : b; }},
	{ "Max", []( const Vector4D& a, const Vector4D& b, const Vector4D& ) { return SimdMax ( a, b ); }, []( float a, float b, float ) { return a > b ? a : b; }},
	{ "MulAdd", []( const Vector4D& a, const Vector4D& b, const Vector4D& c ) { return SimdMulAdd ( a, b, c ); }, []( float a, float b, float c ) { return a * b + c; }},
	{ "NegMulSub", []( const Vector4D& a, const Vector4D& b, const Vector4D& c ) { return SimdNegMulSub ( a, b, c ); }, []( float a, float b, float c ) { return -( a * b - c ); }},
	{ "Abs", []( const Vector4D& a, const Vector4D&, const Vector4D& ) { return SimdAbs ( a ); }, []( float a, float, float ) { return FromBits ( Bits ( a ) & 0x7FFFFFFF ); }},
	{ "Or", []( const Vector4D& a, const Vector4D& b, const Vector4D& ) { return SimdOr ( a, b ); }, []( float a, float b, float ) { return FromBits ( Bits ( a ) | Bits ( b )); }},
	{ "CmpEq", []( const Vector4D& a, const Vector4D& b, const Vector4D& ) { return SimdCmpEq ( a, b ); }, []( float a, float b, float ) { return Mask ( a == b ); }},
	{ "CmpGt", []( const Vector4D& a, const Vector4D& b, const Vector4D& ) { return SimdCmpGt ( a, b ); }, []( float a, float b, float ) { return Mask ( a > b ); }},
	{ "CmpLt", []( const Vector4D& a, const Vector4D& b, const Vector4D& ) { return SimdCmpLt ( a, b ); }, []( float a, float b, float ) { return Mask ( a < b ); }},
	// a mask from a comparison picks b where it is set
	{ "SelectByLess", []( const Vector4D& a, const Vector4D& b, const Vector4D& c ) { return SimdSelect ( a, b, SimdCmpLt ( c, a )); }, []( float a, float b, float c ) { return c < a ? b : a; }},
};

class SimdLaneTest : public ::testing::TestWithParam < LaneCase > {};

TEST_P ( SimdLaneTest, EveryLaneHasTheBitsOfTheScalarFormula ) {
	const LaneCase& c = GetParam ();
	const std::vector < Vector4D > as = LaneInputs ( 1 );
	const std::vector < Vector4D > bs = LaneInputs ( 5 );
	const std::vector < Vector4D > cs = LaneInputs ( 7 );
	for ( size_t i = 0; i < as.size (); ++i ) {
		// Two nested loops over 12 vectors make 144 pairs, so in each lane every value of a meets
		// every value of b.
		for ( size_t j = 0; j < bs.size (); ++j ) {
			const Vector4D& a = as [ i ];
			const Vector4D& b = bs [ j ];
			// The third operand moves with i + j, which varies it without a third loop.
			const Vector4D& d = cs [( i + j ) % cs.size ()];
			float expected [ 4 ];
			for ( int lane = 0; lane < 4; ++lane ) {
				// Each lane is computed from the same lane of the inputs, so a result that mixes
				// lanes shows up as a mismatch.
				expected [ lane ] = c.mScalar (( &a.x )[ lane ], ( &b.x )[ lane ], ( &d.x )[ lane ]);
			}
			ASSERT_TRUE ( SameLanes ( c.mSimd ( a, b, d ), expected )) << c.mName << " of inputs " << i << ", " << j;
		}
	}
}

// Test names may not contain spaces or punctuation and must be unique within the suite, so the
// mName values have to keep to that.
std::string LaneCaseName ( const ::testing::TestParamInfo < LaneCase >& param ) {
	return param.param.mName;
}

INSTANTIATE_TEST_SUITE_P ( LaneOperations, SimdLaneTest, ::testing::ValuesIn ( kLaneCases ), LaneCaseName );

TEST ( SimdLanes, BuildersAndShufflesMoveLanesUnchanged ) {
	// Negative zero and NaN are included because a move done through arithmetic could change them.
	const Vector4D a = SimdSet ( 1.0f, -0.0f, kNaN, 4.0f );
	const Vector4D b = SimdSet ( 5.0f, 6.0f, 7.0f, -kInf );
	const float expectedSet [ 4 ] = { 1.0f, -0.0f, kNaN, 4.0f };
	EXPECT_TRUE ( SameLanes ( a, expectedSet ));
	const float expectedSplat [ 4 ] = { -0.0f, -0.0f, -0.0f, -0.0f };
	EXPECT_TRUE ( SameLanes ( SimdSplat ( -0.0f ), expectedSplat ));

	const Vector4D insert = SimdInsertW ( a, b );
	// The first three lanes come from a and only w from b.
	const float expectedInsert [ 4 ] = { 1.0f, -0.0f, kNaN, -kInf };
	EXPECT_TRUE ( SameLanes ( insert, expectedInsert ));

	// The low halves are interleaved as a.x, b.x, a.y, b.y; the high halves do the same with z and
	// w.
	const float expectedLow [ 4 ] = { 1.0f, 5.0f, -0.0f, 6.0f };
	EXPECT_TRUE ( SameLanes ( SimdUnpackLow ( a, b ), expectedLow ));
	const float expectedHigh [ 4 ] = { kNaN, 7.0f, 4.0f, -kInf };
	EXPECT_TRUE ( SameLanes ( SimdUnpackHigh ( a, b ), expectedHigh ));
}

TEST ( SimdLanes, DotProductsFillEveryLaneWithTheScalarSum ) {
	const Vector4D a = SimdSet ( 1.5f, -2.0f, 1e-3f, 1e7f );
	const Vector4D b = SimdSet ( 3.0f, 0.1f, 7.0f, 3.0f );

	// The w product, 3e7, would swamp this sum if it were included.
	const float dot3 = ( 1.5f * 3.0f + -2.0f * 0.1f ) + 1e-3f * 7.0f;
	// The lanes are added in pairs, x with y and z with w. The result is compared bit for bit, so
	// this grouping is part of what is required.
	const float dot4 = ( 1.5f * 3.0f + -2.0f * 0.1f ) + ( 1e-3f * 7.0f + 1e7f * 3.0f );
	const float expected3 [ 4 ] = { dot3, dot3, dot3, dot3 };
	const float expected4 [ 4 ] = { dot4, dot4, dot4, dot4 };
	EXPECT_TRUE ( SameLanes ( SimdDot3 ( a, b ), expected3 ));
	EXPECT_TRUE ( SameLanes ( SimdDot4 ( a, b ), expected4 ));
}

TEST ( SimdLanes, AllComparisonsNeedEveryLane ) {
	const Vector4D a = SimdSet ( 1, 2, 3, 4 );
	EXPECT_TRUE ( SimdAllEq ( a, a ));
	EXPECT_TRUE ( SimdAllLt ( a, SimdSplat ( 5 )));
	EXPECT_TRUE ( SimdAllGt ( a, SimdSplat ( 0 )));
	// One failing lane is enough: the x of 1 is not greater than 1, though the other three are.
	EXPECT_FALSE ( SimdAllGt ( a, SimdSplat ( 1 )));
	EXPECT_FALSE ( SimdAllLt ( a, SimdSet ( 2, 3, 4, 4 )));
	// NaN is unequal to itself, so even vectors built from the same values do not compare equal.
	EXPECT_FALSE ( SimdAllEq ( SimdSet ( 1, 2, 3, kNaN ), SimdSet ( 1, 2, 3, kNaN )));
	// This is numeric equality, not bit equality: the two zeros differ in their sign bit.
	EXPECT_TRUE ( SimdAllEq ( SimdSplat ( 0.0f ), SimdSplat ( -0.0f )));
}

// The estimate and the root built on it agree with the library's exact
// functions within the estimate's precision (about 12 bits, one Newton
// step roughly doubling that); the special lanes follow the formula.
TEST ( SimdLanes, SquareRootsAgreeWithTheScalarFunctionsWithinTolerance ) {
	for ( float x : { 1e-30f, 1e-6f, 0.25f, 1.0f, 2.0f, 3.0f, 1000.0f, 7e5f, 1.5e20f, 3e38f }) {
		// Scaling the lanes differently gives each one its own value, so a root copied from
		// another lane would be noticed.
		const Vector4D v = SimdSet ( x, x * 0.5f, x * 0.75f, x * 0.9f );
		const Vector4D estimate = SimdRsqrtEstimate ( v );
		const Vector4D root = SimdSqrt ( v );
		for ( int lane = 0; lane < 4; ++lane ) {
			float input = ( &v.x )[ lane ];
			float exactRsqrt = 1.0f / std::sqrt ( input );
			// Dividing by the exact value makes the error relative, so one bound serves from 1e-30
			// to 3e38.
			EXPECT_NEAR (( &estimate.x )[ lane ] / exactRsqrt, 1.0f, 1.5f / 4096.0f ) << input;
			// A Newton step turns a relative error e into about 1.5 * e * e. From 1.5 / 4096 =
			// 3.7e-4 that is about 2e-7, which leaves room for rounding within 2e-6.
			EXPECT_NEAR (( &root.x )[ lane ] / std::sqrt ( input ), 1.0f, 2e-6f ) << input;
		}
	}

	// Zero needs special care, because its reciprocal root is infinite and infinity times 0 would
	// be NaN. Both zeros must give positive zero, whereas std::sqrt keeps the sign of -0.
	const Vector4D special = SimdSqrt ( SimdSet ( 0.0f, -0.0f, -4.0f, kInf ));
	EXPECT_EQ ( Bits ( special.x ), 0u );
	EXPECT_EQ ( Bits ( special.y ), 0u );
	EXPECT_TRUE ( std::isnan ( special.z ));
	// the estimate of infinity is 0, and infinity times 0 is NaN
	EXPECT_TRUE ( std::isnan ( special.w ));
}

} // namespace
