/*
 * Pins down the scalar math functions at their edges: angle wrapping, conversion to int and to
 * half floats, ranges, polynomial roots and launch solvers. Tables of inputs and expected outputs
 * run through one function each, with the input streamed into the failure message. Where bad input
 * is reported by an assert, an AssertCapture stands before the call and the recorded expression
 * text is compared word for word, so rewording such an assert breaks a test. Outputs are preset to
 * sentinels such as -99 or -7 to show what a call wrote.
 */
#include "QNEffects/Inc/Math/MathGeneral.h"
#include "support/AssertCapture.h"
#include "MathExpect.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>
#include <string>

namespace {

TEST ( WrapAngle180, LandsInTheHalfOpenTurn ) {
	// The range excludes -180 and includes 180: 540 - 360 = 180, -180 + 360 = 180, and -750 + 720
	// = -30.
	const struct { float mIn, mOut; } cases [] = {
		{ 540.0f, 180.0f }, { -180.0f, 180.0f }, { 190.0f, -170.0f }, { 180.0f, 180.0f },
		{ -190.0f, 170.0f }, { 750.0f, 30.0f }, { -750.0f, -30.0f }, { 45.0f, 45.0f }, { 360.0f, 0.0f },
	};
	for ( const auto& c : cases ) {
		EXPECT_FLOAT_EQ ( WrapAngle180 ( c.mIn ), c.mOut ) << c.mIn;
	}
	EXPECT_TRUE ( std::isnan ( WrapAngle180 ( kNaN )));
	EXPECT_TRUE ( std::isnan ( WrapAngle180 ( kInf )));
}

// The bit-level start is a few percent off; two Newton steps leave about
// 5e-6 of it.
TEST ( FastInvSqrt, AgreesWithTheLibraryRoot ) {
	// Multiplying by the library root turns the error into a relative one, so a single tolerance
	// serves inputs from 1e-6 to 1e8.
	for ( float x : { 1e-6f, 0.01f, 0.5f, 1.0f, 2.0f, 3.0f, 100.0f, 12345.0f, 1e8f }) {
		EXPECT_NEAR ( FastInvSqrt ( x ) * std::sqrt ( x ), 1.0f, 5e-6f ) << x;
	}
}

TEST ( TruncateToInt, SaturatesWhereAPlainConversionWouldBeUndefined ) {
	// 2147483520 is 2^31 - 128, the largest float below 2^31, and must pass through unsaturated.
	// The smallest s32 is spelled -0x7FFFFFFF - 1 because its magnitude does not fit a signed
	// 32-bit literal.
	const struct { float mIn; s32 mOut; } cases [] = {
		{ 2.9f, 2 }, { -2.9f, -2 }, { 0.0f, 0 }, { kNaN, 0 },
		{ 1e10f, 0x7FFFFFFF }, { kInf, 0x7FFFFFFF }, { -1e10f, -0x7FFFFFFF - 1 }, { -kInf, -0x7FFFFFFF - 1 },
		{ -2147483648.0f, -0x7FFFFFFF - 1 }, { 2147483520.0f, 2147483520 },
	};
	for ( const auto& c : cases ) {
		EXPECT_EQ ( TruncateToInt ( c.mIn ), c.mOut ) << c.mIn;
	}
}

TEST ( ScalarFunctions, SignCountsZeroAsPositiveAndDegreeFunctionsClamp ) {
	EXPECT_EQ ( Sign ( 0.0f ), 1.0f );
	EXPECT_EQ ( Sign ( -0.0f ), 1.0f );
	EXPECT_EQ ( Sign ( -1e-30f ), -1.0f );
	// The argument rounds to a float just above 1, where the library acos would give NaN; clamping
	// it to 1 gives 0.
	EXPECT_EQ ( AcosDeg ( 1.0000001f ), 0.0f );
	EXPECT_FLOAT_EQ ( AsinDeg ( -2.0f ), -90.0f );
	EXPECT_FLOAT_EQ ( Atan2Deg ( 1.0f, 0.0f ), 90.0f );
	EXPECT_NEAR ( SinDeg ( 30.0f ), 0.5f, 1e-6f );
	// The two pairs bracket the tolerance: a difference of 0.0009 is equal, one of 0.0011 is not.
	EXPECT_TRUE ( Equal ( 1.0f, 1.0009f, LARGE_EPSILON ));
	EXPECT_FALSE ( Equal ( 1.0f, 1.0011f, LARGE_EPSILON ));
}

TEST ( Range, SetOrdersItsEnds ) {
	AssertCapture asserts;
	Range r;
	r.Set ( 5.0f, 2.0f );
	EXPECT_EQ ( r.min, 2.0f );
	EXPECT_EQ ( r.max, 5.0f );
	EXPECT_TRUE ( r.Contains ( 2.0f ));
	EXPECT_TRUE ( r.Contains ( 5.0f ));
	EXPECT_FALSE ( r.Contains ( 5.0001f ));
	EXPECT_TRUE ( asserts.Expressions ().empty ());

	// NaN cannot be ordered, so min <= max is false whichever end it lands in, and Set has to
	// report it.
	r.Set ( kNaN, 1.0f );
	ASSERT_EQ ( asserts.Expressions ().size (), 1u );
	EXPECT_EQ ( asserts.Expressions () [ 0 ], "min <= max" );
}

TEST ( Range, OverlapIsTheCommonPartTouchingIncluded ) {
	const Range a { 0.0f, 1.0f };
	// The -7 ends are sentinels that no overlap with [0, 1] could produce, so they tell a written
	// result from an untouched one.
	Range common { -7.0f, -7.0f };
	// [0, 1] and [1, 2] share just the point 1, which counts as an overlap of zero length.
	EXPECT_TRUE ( a.Overlap ({ 1.0f, 2.0f }, &common ));
	EXPECT_EQ ( common.min, 1.0f );
	EXPECT_EQ ( common.max, 1.0f );
	EXPECT_TRUE ( a.Overlap ({ -1.0f, 0.5f }, nullptr ));

	// Reset because the earlier call wrote to it; a miss must leave the output as it was.
	common = { -7.0f, -7.0f };
	EXPECT_FALSE ( a.Overlap ({ 1.5f, 2.0f }, &common ));
	EXPECT_EQ ( common.min, -7.0f );
}

TEST ( ScalarFunctions, RoundingDivisionAndSmallHelpersFollowTheirRules ) {
	// Halves round away from zero: 2.5 gives 3 and -2.5 gives -3. NaN and out-of-range input
	// follow the same rules as TruncateToInt.
	const struct { float mIn; s32 mOut; } rounds [] = {
		{ 2.5f, 3 }, { -2.5f, -3 }, { 2.49f, 2 }, { -0.4f, 0 }, { kNaN, 0 }, { 1e10f, 0x7FFFFFFF },
	};
	for ( const auto& c : rounds ) {
		EXPECT_EQ ( RoundToInt ( c.mIn ), c.mOut ) << c.mIn;
	}

	// A divisor too close to 0 gives 1e9 with the sign of the numerator, not of the quotient: -1 /
	// -1e-8 answers -1e9. 0 / 0 counts as positive. At 2e-7 the division is a real one again, 1 /
	// 2e-7 = 5e6.
	const struct { float mA, mB, mOut; } divisions [] = {
		{ 6.0f, 3.0f, 2.0f }, { 1.0f, 0.0f, 1e9f }, { -1.0f, 0.0f, -1e9f }, { 0.0f, 0.0f, 1e9f },
		{ 1.0f, 1e-8f, 1e9f }, { -1.0f, -1e-8f, -1e9f }, { 1.0f, 2e-7f, 5e6f },
	};
	for ( const auto& c : divisions ) {
		EXPECT_FLOAT_EQ ( SafeDivide ( c.mA, c.mB ), c.mOut ) << c.mA << " / " << c.mB;
	}

	EXPECT_EQ ( AbsInt ( -5 ), 5 );
	EXPECT_EQ ( AbsInt ( 7 ), 7 );
	// The smallest s32 has no positive counterpart in 32 bits, so it comes back unchanged and a
	// caller can still receive a negative number.
	EXPECT_EQ ( AbsInt ( -0x7FFFFFFF - 1 ), -0x7FFFFFFF - 1 );
	EXPECT_NEAR ( InvSqrtNearOne ( 1.02f ), 1.0f / std::sqrt ( 1.02f ), 1e-5f );
	EXPECT_FLOAT_EQ ( Cbrt ( -27.0f ), -3.0f );
	EXPECT_DOUBLE_EQ ( Cbrt ( 8.0 ), 2.0 );
	EXPECT_EQ ( Min3 ( 3.0f, -1.0f, 2.0f ), -1.0f );
	EXPECT_EQ ( Max3 ( 3.0f, -1.0f, 4.0f ), 4.0f );
	// A selector of 0 or more picks the second argument, a negative one the third.
	EXPECT_EQ ( Select ( 0.0f, 1.0f, 2.0f ), 1.0f );
	EXPECT_EQ ( Select ( -0.1f, 1.0f, 2.0f ), 2.0f );
	EXPECT_TRUE ( InUnitInterval ( 1.0f ));
	EXPECT_FALSE ( InUnitInterval ( kNaN ));
	double a = 1.0;
	double b = 2.0;
	Swap ( a, b );
	EXPECT_EQ ( a, 2.0 );
	EXPECT_EQ ( Max ( a, b ), 2.0 );
}

TEST ( HalfFloat, FloatToHalfRoundsHalfUpAndSaturates ) {
	// Neighbouring halves near 1 are 2^-10 apart, so 1 + 2^-11 lies midway and goes up to 0x3C01,
	// where rounding to even would give 0x3C00; 1 + 2^-12 is only a quarter step and goes down.
	// Likewise 2^-25, half of the smallest subnormal, rounds up to 0x0001. Negative values that
	// round to zero lose their sign.
	const struct { float mIn; u16 mOut; } cases [] = {
		{ 1.0f, 0x3C00 }, { 65504.0f, 0x7BFF }, { 1e6f, 0x7C00 }, { -1e-10f, 0x0000 },
		{ std::ldexp ( 1.0f, -24 ), 0x0001 }, { 1.0f + std::ldexp ( 1.0f, -11 ), 0x3C01 },
		{ 1.0f + std::ldexp ( 1.0f, -12 ), 0x3C00 }, { -2.0f, 0xC000 },
		// rounding carries into an exponent a half has no room for
		{ 65520.0f, 0x7C00 }, { kInf, 0x7C00 }, { -kInf, 0xFC00 }, { kNaN, 0x7C01 },
		{ std::ldexp ( 1.0f, -14 ), 0x0400 }, { std::ldexp ( 1.0f, -15 ), 0x0200 },
		{ std::ldexp ( 1.0f, -25 ), 0x0001 }, { std::ldexp ( 1.0f, -26 ), 0x0000 }, { -0.0f, 0x0000 },
		// the largest subnormal rounds up to the smallest normal
		{ std::ldexp ( 1.0f, -14 ) - std::ldexp ( 1.0f, -26 ), 0x0400 },
	};
	AssertCapture asserts;
	for ( const auto& c : cases ) {
		// FloatToHalf takes the bit pattern of the float, not its value, hence Bits.
		EXPECT_EQ ( FloatToHalf ( Bits ( c.mIn )), c.mOut ) << c.mIn;
	}
	EXPECT_TRUE ( asserts.Expressions ().empty ());
}

TEST ( HalfFloat, HalfToFloatKeepsEveryHalfButNegativeZeroAndNaN ) {
	// Compared as bits, since -0.0f == 0.0f would hide a sign that was kept.
	EXPECT_EQ ( Bits ( HalfToFloat ( 0x8000 )), 0u );
	EXPECT_EQ ( HalfToFloat ( 0xFC00 ), -kInf );
	// A half NaN is read as an ordinary number with exponent 16: ( 1 + 1 / 1024 ) * 65536 = 65600.
	// Only a zero mantissa, as in 0xFC00, gives infinity.
	EXPECT_EQ ( HalfToFloat ( 0x7C01 ), 65600.0f );
	EXPECT_EQ ( HalfToFloat ( 0x8001 ), -std::ldexp ( 1.0f, -24 ));
	EXPECT_EQ ( HalfToFloat ( 0x7BFF ), 65504.0f );

	// The counter is wider than u16 because a u16 would wrap from 0xFFFF to 0 and the loop would
	// never end.
	for ( u32 h = 0; h <= 0xFFFF; ++h ) {
		// NaN halves have every exponent bit set and a nonzero mantissa. They and negative zero
		// are skipped, as neither survives the trip; the remaining patterns must come back bit for
		// bit.
		bool bNaN = ( h & 0x7C00 ) == 0x7C00 && ( h & 0x3FF ) != 0;
		if ( bNaN || h == 0x8000 ) continue;
		ASSERT_EQ ( FloatToHalf ( Bits ( HalfToFloat (( u16 )h ))), h ) << std::hex << h;
	}
}

TEST ( HalfFloat, ArraysAndTheRecordConvertEachElement ) {
	const float floats [ 3 ] = { 1.0f, -0.5f, 65504.0f };
	u16 halves [ 3 ];
	FloatToHalfArray ( 3, floats, halves );
	EXPECT_EQ ( halves [ 0 ], 0x3C00 );
	EXPECT_EQ ( halves [ 1 ], 0xB800 );
	EXPECT_EQ ( halves [ 2 ], 0x7BFF );
	float back [ 3 ];
	HalfToFloatArray ( 3, halves, back );
	for ( int i = 0; i < 3; ++i ) {
		// Exact equality holds because the three inputs are representable as halves.
		EXPECT_EQ ( back [ i ], floats [ i ]);
	}
	Half half;
	// Not representable: the nearest half is 0x3555, about 0.333252.
	EXPECT_EQ ( half.Set ( 0.333333f ).ToFloat (), HalfToFloat ( 0x3555 ));
}

//----------------------------------------------------------------//
std::vector < double > Sorted ( const double* roots, int count ) {
	// A negative count gives an empty vector instead of a reversed range. Sorting lets the tests
	// ignore the order in which a solver writes its roots; repeated roots are kept.
	std::vector < double > v ( roots, roots + ( count > 0 ? count : 0 ));
	std::sort ( v.begin (), v.end ());
	return v;
}

TEST ( PolynomialRoots4, FindsTheRealRootsOfEachDegree ) {
	const double nan = std::numeric_limits < double >::quiet_NaN ();
	// Coefficients run from x^4 down to the constant: 1, 0, -5, 0, 4 is ( x^2 - 1 )( x^2 - 4 ).
	// Repeated roots do not come back with their full multiplicity: x^4 - 2x^3 has a triple root
	// at 0 that is listed twice, and x^3 lists its 0 once.
	const struct { double a, b, c, d, e; std::vector < double > mRoots; } cases [] = {
		{ 1, 0, -5, 0, 4, { -2, -1, 1, 2 }},
		{ 1, -10, 35, -50, 24, { 1, 2, 3, 4 }},
		{ 1, 0, 0, 0, -1, { -1, 1 }},
		{ 1, 0, 1, 0, 1, {}},
		{ 1, -2, 0, 0, 0, { 0, 0, 2 }},
		{ 0, 1, -6, 11, -6, { 1, 2, 3 }},
		{ 0, 1, 0, 0, -8, { 2 }},
		{ 0, 1, 0, 0, 0, { 0 }},
		{ 0, 0, 1, -3, 2, { 1, 2 }},
		{ 0, 0, 1, 0, 1, {}},
		// degenerate down to the line, then the constant
		{ 0, 0, 0, 2, -4, { 2 }},
		{ 0, 0, 0, 1, 1, { -1 }},
		{ 0, 0, 0, 0, 5, {}},
		{ 0, 0, 0, 0, 0, {}},
		{ nan, 1, 0, 0, 0, {}},
		{ 1, 0, nan, 0, 0, {}},
	};
	for ( const auto& c : cases ) {
		// A count larger than the number of roots written would carry a -99 into the comparison.
		double roots [ 4 ] = { -99, -99, -99, -99 };
		int count = PolynomialRoots4 ( c.a, c.b, c.c, c.d, c.e, roots );
		const std::vector < double > found = Sorted ( roots, count );
		// Stops the test on a mismatch, because the loop below indexes both vectors by the same
		// size.
		ASSERT_EQ ( found.size (), c.mRoots.size ()) << c.a << " " << c.b << " " << c.c << " " << c.d << " " << c.e;
		for ( size_t i = 0; i < found.size (); ++i ) {
			EXPECT_NEAR ( found [ i ], c.mRoots [ i ], 1e-6 ) << c.a << " " << c.b << " " << c.c << " " << c.d << " " << c.e;
		}
	}
}

TEST ( QuadraticRootsD, SeparatesTwoOneAndNoRootsByTheTolerance ) {
	double roots [ 2 ];
	// This solver takes the constant first: 2 - 3x + x^2, the reverse of PolynomialRoots4.
	EXPECT_EQ ( QuadraticRootsD ( 2, -3, 1, roots ), 2 );
	EXPECT_EQ ( Sorted ( roots, 2 ), ( std::vector < double > { 1, 2 }));
	EXPECT_EQ ( QuadraticRootsD ( 1, -2, 1, roots ), 1 );
	EXPECT_EQ ( roots [ 0 ], 1.0 );
	EXPECT_EQ ( QuadraticRootsD ( 1, 0, 1, roots ), 0 );
	// the discriminant within 1e-9 of 0 counts as one root
	EXPECT_EQ ( QuadraticRootsD ( 1.0 - 1e-10, -2, 1, roots ), 1 );
}

// Each double solver with a zero leading coefficient answers the roots of
// the polynomial one degree lower.
TEST ( PolynomialRoots4, ZeroLeadingCoefficientsFallToTheLowerDegree ) {
	// Each row lists the constant first and ends in a zero leading coefficient. Degree 3 with -4,
	// 2, 0, 0 drops two degrees to 2x - 4 = 0 and gives 2; 3, 0, 0 is a nonzero constant and has
	// no root.
	const struct { int mDegree; double c [ 5 ]; std::vector < double > mRoots; } cases [] = {
		{ 2, { -4, 2, 0 }, { 2 }},
		{ 2, { 3, 0, 0 }, {}},
		{ 3, { 2, -3, 1, 0 }, { 1, 2 }},
		{ 3, { -4, 2, 0, 0 }, { 2 }},
		{ 4, { -6, 11, -6, 1, 0 }, { 1, 2, 3 }},
		{ 4, { 0, 0, 0, 0, 0 }, {}},
	};
	for ( const auto& k : cases ) {
		double roots [ 4 ] = { -99, -99, -99, -99 };
		const double* c = k.c;
		int count = k.mDegree == 2 ? QuadraticRootsD ( c [ 0 ], c [ 1 ], c [ 2 ], roots )
			: k.mDegree == 3 ? CubicRootsD ( c [ 0 ], c [ 1 ], c [ 2 ], c [ 3 ], roots )
			: QuarticRootsD ( c [ 0 ], c [ 1 ], c [ 2 ], c [ 3 ], c [ 4 ], roots );
		const std::vector < double > found = Sorted ( roots, count );
		ASSERT_EQ ( found.size (), k.mRoots.size ()) << "degree " << k.mDegree << " c0 " << c [ 0 ];
		for ( size_t i = 0; i < found.size (); ++i ) {
			EXPECT_NEAR ( found [ i ], k.mRoots [ i ], 1e-6 ) << "degree " << k.mDegree << " c0 " << c [ 0 ];
		}
	}
}

TEST ( QuadraticRoots, CountsAndOrdersTheFloatRoots ) {
	// Coefficients are highest first and the larger root comes first: x^2 - 3x + 2 gives 2, then
	// 1. A double root counts as two here, -1 and -1 for x^2 + 2x + 1, while QuadraticRootsD
	// counts it once.
	const struct { float a, b, c; int mCount; float r0, r1; } cases [] = {
		{ 0, 0, 5, 0, 0, 0 },
		{ 0, 2, -4, 1, 2, 0 },
		{ 1, -3, 2, 2, 2, 1 },
		{ 1, 0, 1, 0, 0, 0 },
		{ 1, 2, 1, 2, -1, -1 },
		{ kNaN, 1, 1, 0, 0, 0 },
	};
	for ( const auto& c : cases ) {
		float r0 = -99.0f;
		float r1 = -99.0f;
		ASSERT_EQ ( QuadraticRoots ( c.a, c.b, c.c, r0, r1 ), c.mCount ) << c.a << " " << c.b << " " << c.c;
		// Only the roots covered by the count are compared; the table's zeros beyond it are
		// fillers.
		if ( c.mCount >= 1 ) {
			EXPECT_FLOAT_EQ ( r0, c.r0 );
		}
		if ( c.mCount == 2 ) {
			EXPECT_FLOAT_EQ ( r1, c.r1 );
		}
	}
}

TEST ( CubicRoots, FindsOneOrThreeRootsOrFallsBackOnTheQuadratic ) {
	Vector3D out;
	// ( x - 1 )( x - 2 )( x - 3 ). The three roots have no fixed order, so they are sorted before
	// the comparison.
	ASSERT_EQ ( CubicRoots ( 1, -6, 11, -6, out ), 3 );
	std::vector < float > roots = { out.x, out.y, out.z };
	std::sort ( roots.begin (), roots.end ());
	EXPECT_NEAR ( roots [ 0 ], 1.0f, 1e-4f );
	EXPECT_NEAR ( roots [ 1 ], 2.0f, 1e-4f );
	EXPECT_NEAR ( roots [ 2 ], 3.0f, 1e-4f );

	// Filled with 9 so that the zero expected in y below has to come from the call.
	out.Set ( 9, 9, 9 );
	ASSERT_EQ ( CubicRoots ( 2, 0, 0, -16, out ), 1 );
	EXPECT_NEAR ( out.x, 2.0f, 1e-5f );
	EXPECT_EQ ( out.y, 0.0f );

	// With a leading 0 the rest is x^2 - 3x + 2, and the roots keep the larger-first order of
	// QuadraticRoots.
	ASSERT_EQ ( CubicRoots ( 0, 1, -3, 2, out ), 2 );
	EXPECT_FLOAT_EQ ( out.x, 2.0f );
	EXPECT_FLOAT_EQ ( out.y, 1.0f );
	EXPECT_EQ ( CubicRootsMonic ( out, kNaN, 0, 0 ), 0 );
}

TEST ( SolveLaunchAngle, GivesTheLowerAngleRaisingTheSpeedUntilTheTargetIsInReach ) {
	AssertCapture asserts;
	const Vector3D start { 1, 2, 3 };
	float angle = -1.0f;
	float speed = 7.0f;
	// The target is straight above the start, so the horizontal distance is 0. The call succeeds
	// and sets both angle and speed to 0, overwriting the speed passed in.
	EXPECT_TRUE ( SolveLaunchAngle ( angle, speed, start, { 1, 50, 3 }, 10.0f, 5 ));
	EXPECT_EQ ( angle, 0.0f );
	EXPECT_EQ ( speed, 0.0f );

	// range d = v^2 sin ( 2 angle ) / g on level ground
	speed = 20.0f;
	// The offset 6, 8 is 10 long, so sin ( 2 angle ) = 10 * 10 / 400 = 0.25. Angles near 7.2 and
	// 82.8 degrees both satisfy this, and the lower is expected.
	ASSERT_TRUE ( SolveLaunchAngle ( angle, speed, { 0, 0, 0 }, { 6, 0, 8 }, 10.0f, 10 ));
	EXPECT_EQ ( speed, 20.0f );
	EXPECT_NEAR ( angle, 0.5 * std::asin ( 0.25 ), 1e-5 );

	// out of reach at 5: raised by 1 / 100 of itself per try, to the first
	// speed with a solution
	speed = 5.0f;
	ASSERT_TRUE ( SolveLaunchAngle ( angle, speed, { 0, 0, 0 }, { 10, 0, 0 }, 10.0f, 100 ));
	// Reaching 10 under gravity 10 needs a squared speed of at least 100. From 5 that takes 70
	// raises of 1 percent, within the 100 tries; the next line shows that the speed one raise
	// earlier was still too low.
	EXPECT_GE ( speed * speed, 100.0f );
	EXPECT_LT ( speed * speed / 1.01f / 1.01f, 100.0f );
	EXPECT_NEAR ( std::sin ( 2.0f * angle ), 100.0f / ( speed * speed ), 1e-4f );
	EXPECT_TRUE ( asserts.Expressions ().empty ());

	speed = 1.0f;
	// With one try the raise is 1 / 1 of the speed, so 1 becomes 2, far below the 31.6 needed. The
	// call fails but leaves the raised speed in the argument.
	EXPECT_FALSE ( SolveLaunchAngle ( angle, speed, { 0, 0, 0 }, { 100, 0, 0 }, 10.0f, 1 ));
	EXPECT_EQ ( speed, 2.0f );
}

TEST ( SolveLaunchAngle, ZeroIterationsOrSpeedReportAndFail ) {
	AssertCapture asserts;
	float angle = 0.5f;
	float speed = 10.0f;
	EXPECT_FALSE ( SolveLaunchAngle ( angle, speed, { 0, 0, 0 }, { 1, 0, 0 }, 10.0f, 0 ));
	EXPECT_EQ ( speed, 10.0f );
	speed = 0.0f;
	EXPECT_FALSE ( SolveLaunchAngle ( angle, speed, { 0, 0, 0 }, { 1, 0, 0 }, 10.0f, 3 ));
	// NaN fails fSpeed > 0.f just as 0 does, so it takes the same reporting path.
	speed = kNaN;
	EXPECT_FALSE ( SolveLaunchAngle ( angle, speed, { 0, 0, 0 }, { 1, 0, 0 }, 10.0f, 3 ));
	EXPECT_EQ ( angle, 0.5f );
	// One entry per refused call, in call order; the angle stays at 0.5 through all three.
	EXPECT_EQ ( asserts.Expressions (), ( std::vector < std::string > { "uMaxIterations > 0", "fSpeed > 0.f", "fSpeed > 0.f" }));
}

TEST ( SolveLaunchSpeed, GivesTheSpeedRaisingTheAngleUntilTheTargetIsBelowTheAim ) {
	AssertCapture asserts;
	float angle = 45.0f * DEG_TO_RAD;
	float speed = -1.0f;
	// On level ground v^2 = g d / sin ( 2 angle ) = 10 * 10 / 1, so the speed is 10.
	ASSERT_TRUE ( SolveLaunchSpeed ( angle, speed, { 0, 0, 0 }, { 0, 0, 10 }, 10.0f, 10 ));
	EXPECT_NEAR ( speed, 10.0f, 1e-4f );

	// aiming below the target: the angle grows until d tan ( angle ) > h
	angle = 20.0f * DEG_TO_RAD;
	ASSERT_TRUE ( SolveLaunchSpeed ( angle, speed, { 0, 0, 0 }, { 10, 5, 0 }, 10.0f, 20 ));
	// The aim must exceed atan ( 5 / 10 ), about 26.57 degrees. Each of the 20 tries may raise it
	// by 1 / 20: five raises of 20 degrees give 25.5, six give 26.8, so six are expected.
	EXPECT_NEAR ( angle, 20.0f * DEG_TO_RAD * std::pow ( 1.05f, 6.0f ), 1e-5f );
	float t = 10.0f / ( speed * std::cos ( angle ));
	// Puts the result back into the trajectory: at the time x reaches 10 the height must be 5. The
	// factor 5.0f is half of the gravity 10.
	EXPECT_NEAR ( speed * std::sin ( angle ) * t - 5.0f * t * t, 5.0f, 1e-3f );

	// A target straight below is the same zero-distance case as in SolveLaunchAngle: success with
	// angle and speed 0.
	EXPECT_TRUE ( SolveLaunchSpeed ( angle, speed, { 4, 0, 4 }, { 4, -3, 4 }, 10.0f, 3 ));
	EXPECT_EQ ( angle, 0.0f );
	EXPECT_EQ ( speed, 0.0f );
	EXPECT_TRUE ( asserts.Expressions ().empty ());

	angle = 10.0f * DEG_TO_RAD;
	// The aim needed is about 78.7 degrees, and two raises by half take 10 degrees no further than
	// 22.5. Running out of tries is an ordinary failure and records no assert.
	EXPECT_FALSE ( SolveLaunchSpeed ( angle, speed, { 0, 0, 0 }, { 10, 50, 0 }, 10.0f, 2 ));
	EXPECT_FALSE ( SolveLaunchSpeed ( angle, speed, { 0, 0, 0 }, { 10, 0, 0 }, 10.0f, 0 ));
	// 2 radians is about 114.6 degrees, outside the open range of -90 to 90. Only the report is
	// checked here, not the return value.
	angle = 2.0f;
	SolveLaunchSpeed ( angle, speed, { 0, 0, 0 }, { 10, 0, 0 }, 10.0f, 2 );
	EXPECT_EQ ( asserts.Expressions (), ( std::vector < std::string > {
		"uMaxIterations > 0", "fAngle < DEG_TO_RAD( 90.f ) && fAngle > DEG_TO_RAD( -90.f )" }));
}

} // namespace
