#include "QNEffects/Src/Math/Random.h"
#include "QNEffects/Src/Object/AttributeCurve.h"
#include "support/AssertCapture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>

namespace {

//----------------------------------------------------------------//
float At ( const AttributeCurve& curve, float t, float r ) {
	return curve.Evaluate ( t, t * t, t * ( t * t ), t * ( t * ( t * t )), r );
}

//----------------------------------------------------------------//
u32 Bits ( float f ) {
	u32 bits;
	memcpy ( &bits, &f, sizeof ( bits ));
	return bits;
}

//----------------------------------------------------------------//
// Three pieces of constant 10, 20 and 30 that meet at 0.25 and 0.75, with
// c4 of piece 1's spread at 1.
AttributeCurve ThreePieces () {
	AttributeCurve::Rows rows = {
		{ 10.0f, 20.0f, 30.0f, 0.25f },
		{ 0.0f, 0.0f, 0.0f, 0.75f },
		{ 0.0f, 0.0f, 0.0f, 10.0f },
		{ 0.0f, 0.0f, 0.0f, 31.0f },
		{ 0.0f, 0.0f, 0.0f, 0.0f },
	};
	AttributeCurve::Spread spread = {};
	spread [ 7 ] = 0x3F80;
	return AttributeCurve ( rows, spread );
}

//----------------------------------------------------------------//
// A curve of arbitrary coefficients, spreads and splits in [0, 1].
AttributeCurve RandomCurve ( RandomNumberGenerator& rng ) {
	AttributeCurve::Rows rows;
	AttributeCurve::Spread spread;
	for ( auto& row : rows ) {
		for ( float& value : row ) {
			value = RandomNumberGenerator::ToUnitFloat ( rng.Next ()) * 8.0f - 4.0f;
		}
	}
	float s1 = RandomNumberGenerator::ToUnitFloat ( rng.Next ());
	rows [ 0 ][ 3 ] = s1;
	rows [ 1 ][ 3 ] = s1 + ( 1.0f - s1 ) * RandomNumberGenerator::ToUnitFloat ( rng.Next ());
	for ( u16& half : spread ) {
		half = AttributeCurve::UpperHalf ( RandomNumberGenerator::ToUnitFloat ( rng.Next ()) * 2.0f - 1.0f );
	}
	return AttributeCurve ( rows, spread );
}

TEST ( AttributeCurve, ADefaultCurveIsZeroEverywhere ) {
	AttributeCurve curve;
	for ( float t : { 0.0f, 0.3f, 1.0f, 2.0f }) {
		for ( float r : { -1.0f, 0.0f, 1.0f }) {
			EXPECT_EQ ( At ( curve, t, r ), 0.0f );
		}
	}
	USMetaVec4D < float > limits = curve.GetLimits ();
	EXPECT_EQ ( limits.mX, 1.0f );
	EXPECT_EQ ( limits.mY, 1.0f );
	EXPECT_EQ ( limits.mZ, 0.0f );
	EXPECT_EQ ( limits.mW, 0.0f );
}

TEST ( AttributeCurve, AConstantCurveIsItsValueForAnyRandomFactor ) {
	AttributeCurve curve ( 5.0f );
	for ( float t : { 0.0f, 0.5f, 1.0f }) {
		for ( float r : { -1.0f, 0.25f, 1.0f }) {
			EXPECT_EQ ( At ( curve, t, r ), 5.0f );
		}
	}
	EXPECT_EQ ( curve.GetLimits ().mZ, 5.0f );
	EXPECT_EQ ( curve.GetLimits ().mW, 5.0f );
}

TEST ( AttributeCurve, ALinearCurveRunsFromItsFirstValueToItsSecond ) {
	AttributeCurve line ({ 0.0f, 1.0f }, { 0.0f, 0.0f });
	for ( float t : { 0.0f, 0.25f, 0.5f, 1.0f }) {
		EXPECT_EQ ( At ( line, t, 1.0f ), t );
	}

	// the spread goes from 0.5 to 1.5; the limits take value and spread
	AttributeCurve spread ({ 2.0f, 4.0f }, { 0.5f, 1.5f });
	EXPECT_EQ ( At ( spread, 0.0f, 1.0f ), 2.5f );
	EXPECT_EQ ( At ( spread, 1.0f, -1.0f ), 2.5f );
	EXPECT_EQ ( At ( spread, 0.5f, 1.0f ), 4.0f );
	EXPECT_EQ ( spread.GetLimits ().mZ, 1.5f );
	EXPECT_EQ ( spread.GetLimits ().mW, 5.5f );
}

TEST ( AttributeCurve, EachTimeTakesThePieceItsSplitsChoose ) {
	AttributeCurve curve = ThreePieces ();
	const struct {
		float   mT;
		float   mExpected;
	} cases [] = {
		{ 0.0f,     10.0f },
		{ 0.25f,    10.0f },    // a split belongs to the piece before it
		{ 0.5f,     20.0f },
		{ 0.75f,    20.0f },
		{ 0.8f,     30.0f },
		{ 1.5f,     30.0f },
	};
	for ( const auto& test : cases ) {
		EXPECT_EQ ( At ( curve, test.mT, 0.0f ), test.mExpected ) << test.mT;
	}
	// only piece 1 has a spread: c4 x t^4 at 0.5
	EXPECT_EQ ( At ( curve, 0.5f, 1.0f ), 20.0625f );
	EXPECT_EQ ( At ( curve, 0.8f, 1.0f ), 30.0f );
}

TEST ( AttributeCurve, SpreadCoefficientsAreTheUpperHalvesOfFloats ) {
	EXPECT_EQ ( AttributeCurve::ExpandSpread ( 0x3F80 ), 1.0f );
	EXPECT_EQ ( AttributeCurve::ExpandSpread ( 0xBF80 ), -1.0f );
	EXPECT_EQ ( AttributeCurve::ExpandSpread ( 0x0000 ), 0.0f );
	// truncated, not rounded: 1.005859375 has the bits 0x3F80C000
	EXPECT_EQ ( AttributeCurve::UpperHalf ( 1.005859375f ), 0x3F80 );
	EXPECT_EQ ( AttributeCurve::UpperHalf ( -2.0f ), 0xC000 );
}

TEST ( AttributeCurve, PackingWritesTheRowsAndTheSpreadLayout ) {
	Array < USMetaVec3D < float > > values;
	Array < USMetaVec3D < float > > spreads;
	for ( u32 k = 0; k < 5; ++k ) {
		float f = ( float )( k + 1 );
		values.Add ({ f, 10.0f * f, 100.0f * f });
		spreads.Add ({ f, 2.0f * f, 4.0f * f });
	}
	AttributeCurve curve ( 7.0f );
	curve.PackCoefficients ( values );
	curve.PackSpread ( spreads );

	for ( u32 k = 0; k < 5; ++k ) {
		EXPECT_EQ ( curve.GetRows ()[ k ][ 0 ], values [ k ].mX );
		EXPECT_EQ ( curve.GetRows ()[ k ][ 1 ], values [ k ].mY );
		EXPECT_EQ ( curve.GetRows ()[ k ][ 2 ], values [ k ].mZ );
	}
	EXPECT_EQ ( curve.GetLimits ().mZ, 7.0f );  // the fourth column stays

	// position: c0 c0 c0 c4 | c1 c1 c1 c4 | c2 c2 c2 c4 | c3 c3 c3 -
	// piece:     0  1  2  0 |  0  1  2  1 |  0  1  2  2 |  0  1  2 -
	const float expected [ 16 ] = {
		1.0f, 2.0f, 4.0f, 5.0f,
		2.0f, 4.0f, 8.0f, 10.0f,
		3.0f, 6.0f, 12.0f, 20.0f,
		4.0f, 8.0f, 16.0f, 0.0f,
	};
	for ( u32 i = 0; i < 16; ++i ) {
		EXPECT_EQ ( AttributeCurve::ExpandSpread ( curve.GetSpread ()[ i ]), expected [ i ]) << i;
	}
}

TEST ( AttributeCurve, PackingOtherThanFiveVectorsChangesNothing ) {
	Array < USMetaVec3D < float > > four;
	for ( u32 k = 0; k < 4; ++k ) {
		four.Add ({ 1.0f, 1.0f, 1.0f });
	}
	AttributeCurve curve;
	AssertCapture asserts;
	curve.PackCoefficients ( four );
	curve.PackSpread ( four );
	EXPECT_EQ ( asserts.Expressions ().size (), 2u );
	AttributeCurve zero;
	EXPECT_EQ ( memcmp ( &curve, &zero, sizeof ( AttributeCurve )), 0 );
}

TEST ( AttributeCurve, LimitsAreTheFourthColumn ) {
	AttributeCurve curve;
	curve.SetLimits ({ 0.25f, 0.5f, -3.0f, 9.0f });
	USMetaVec4D < float > limits = curve.GetLimits ();
	EXPECT_EQ ( limits.mX, 0.25f );
	EXPECT_EQ ( limits.mY, 0.5f );
	EXPECT_EQ ( limits.mZ, -3.0f );
	EXPECT_EQ ( limits.mW, 9.0f );
	EXPECT_EQ ( curve.GetRows ()[ 2 ][ 3 ], -3.0f );
}

// The lane forms give the bits the scalar evaluation gives, at the splits,
// inside, outside [0, 1] and for a time that is not a number.
TEST ( AttributeCurve, TheLaneFormsMatchTheScalarEvaluationBitForBit ) {
	RandomNumberGenerator rng;
	const float nan = std::numeric_limits < float >::quiet_NaN ();
	for ( u32 round = 0; round < 200; ++round ) {
		AttributeCurve curves [ 4 ] = { RandomCurve ( rng ), RandomCurve ( rng ), RandomCurve ( rng ), RandomCurve ( rng )};
		float s1 = curves [ 0 ].GetLimits ().mX;
		float s2 = curves [ 0 ].GetLimits ().mY;
		float t [ 4 ] = { s1, s2, RandomNumberGenerator::ToUnitFloat ( rng.Next ()), round % 3 == 0 ? nan : 1.25f };
		float r [ 4 ];
		for ( float& value : r ) {
			value = RandomNumberGenerator::ToUnitFloat ( rng.Next ()) * 2.0f - 1.0f;
		}

		USFloat4 vT = USFloat4::Load ( t );
		USFloat4 vR = USFloat4::Load ( r );
		float lanes [ 4 ];
		float four [ 4 ];
		curves [ 0 ].EvaluateLanes ( vT, vT * vT, vT * ( vT * vT ), vT * ( vT * ( vT * vT )), vR ).Store ( lanes );
		AttributeCurve::Evaluate4 ( vT, vR, curves [ 0 ], curves [ 1 ], curves [ 2 ], curves [ 3 ]).Store ( four );

		for ( u32 i = 0; i < 4; ++i ) {
			EXPECT_EQ ( Bits ( lanes [ i ]), Bits ( At ( curves [ 0 ], t [ i ], r [ i ]))) << round << " lane " << i;
			EXPECT_EQ ( Bits ( four [ i ]), Bits ( At ( curves [ i ], t [ i ], r [ i ]))) << round << " curve " << i;
		}
	}
}

// Evaluate4 picks each lane's own piece: the same time falls in another
// piece of each curve.
TEST ( AttributeCurve, FourCurvesEachTakeTheirOwnPiece ) {
	AttributeCurve pieces = ThreePieces ();
	USFloat4 x = USFloat4::Of ( 0.1f, 0.5f, 0.9f, 0.5f );
	float result [ 4 ];
	AttributeCurve::Evaluate4 ( x, USFloat4::Splat ( 0.0f ), pieces, pieces, pieces, AttributeCurve ( 3.0f )).Store ( result );
	EXPECT_EQ ( result [ 0 ], 10.0f );
	EXPECT_EQ ( result [ 1 ], 20.0f );
	EXPECT_EQ ( result [ 2 ], 30.0f );
	EXPECT_EQ ( result [ 3 ], 3.0f );
}

} // namespace
