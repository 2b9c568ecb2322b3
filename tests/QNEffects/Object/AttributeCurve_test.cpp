/*
 * Pins down how an attribute curve is stored, evaluated, packed and built from keys. A curve has
 * three quartic pieces that meet at two split times, and a spread of the same shape that is scaled
 * by a random factor and added to the value. The early tests set coefficients directly and take
 * the scalar Evaluate, called through At, as the reference for the lane forms. The builder tests
 * start from keys and compare the fitted curve with the Hermite spans that Spline makes from the
 * same keys. Faulty keys are checked through captured asserts, captured standard output and the
 * curve that results.
 */
#include "QNEffects/Src/Math/Random.h"
#include "QNEffects/Src/Object/AttributeCurve.h"
#include "support/AssertCapture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

namespace {

//----------------------------------------------------------------//
float At ( const AttributeCurve& curve, float t, float r ) {
	// The caller supplies the powers of t. Their grouping matters: float products are not
	// associative, and the bit-for-bit test below forms its lane powers in the same order.
	return curve.Evaluate ( t, t * t, t * ( t * t ), t * ( t * ( t * t )), r );
}

//----------------------------------------------------------------//
u32 Bits ( float f ) {
	// Comparing bits lets a NaN equal the same NaN and tells 0 from -0, neither of which a float
	// comparison does.
	u32 bits;
	memcpy ( &bits, &f, sizeof ( bits ));
	return bits;
}

//----------------------------------------------------------------//
// Three pieces of constant 10, 20 and 30 that meet at 0.25 and 0.75, with
// c4 of piece 1's spread at 1.
AttributeCurve ThreePieces () {
	// Row k holds coefficient k of pieces 0, 1 and 2 in its first three columns. The fourth column
	// holds, from the top, the first split, the second split, the lower limit and the upper limit.
	AttributeCurve::Rows rows = {
		{ 10.0f, 20.0f, 30.0f, 0.25f },
		{ 0.0f, 0.0f, 0.0f, 0.75f },
		{ 0.0f, 0.0f, 0.0f, 10.0f },
		{ 0.0f, 0.0f, 0.0f, 31.0f },
		{ 0.0f, 0.0f, 0.0f, 0.0f },
	};
	AttributeCurve::Spread spread = {};
	// 0x3F80 is the upper half of the bits of 1.0f. Positions 3, 7 and 11 hold c4 of pieces 0, 1
	// and 2, so this one belongs to piece 1.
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
	// The loop above also filled the fourth column, so the splits have to be written after it. The
	// limits keep their arbitrary numbers.
	rows [ 0 ][ 3 ] = s1;
	// The second split is a share of what remains after the first, which keeps s1 <= s2 <= 1: with
	// s1 = 0.4 and a draw of 0.5 it is 0.7.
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
	// Both splits at 1 put all of [ 0, 1 ] in piece 0. A time of 2 falls in the last piece, which
	// is zero as well.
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
	// The spread of such a curve is 0, so the lower and upper limits coincide.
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
	// Value plus r times spread: 2 + 0.5 = 2.5 at the start, 4 - 1.5 = 2.5 at the end with r = -1,
	// and 3 + 1 = 4 halfway. The limits are the extremes over both ends, 2 - 0.5 and 4 + 1.5.
	EXPECT_EQ ( At ( spread, 0.0f, 1.0f ), 2.5f );
	EXPECT_EQ ( At ( spread, 1.0f, -1.0f ), 2.5f );
	EXPECT_EQ ( At ( spread, 0.5f, 1.0f ), 4.0f );
	EXPECT_EQ ( spread.GetLimits ().mZ, 1.5f );
	EXPECT_EQ ( spread.GetLimits ().mW, 5.5f );
}

TEST ( AttributeCurve, EachTimeTakesThePieceItsSplitsChoose ) {
	AttributeCurve curve = ThreePieces ();
	// Times past 1 are not wrapped or cut off: 1.5 simply lies after the second split and takes
	// piece 2.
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
	// The time 0.8 lies in piece 2, whose spread is all zero, so the random factor changes
	// nothing.
	EXPECT_EQ ( At ( curve, 0.8f, 1.0f ), 30.0f );
}

TEST ( AttributeCurve, SpreadCoefficientsAreTheUpperHalvesOfFloats ) {
	// The stored half keeps the sign, the exponent and the top 7 mantissa bits, and expanding it
	// fills the lower 16 bits with zeros. Values such as 1, -1 and -2 therefore survive unchanged.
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
		// The factors 10 and 100, and 2 and 4, give each piece its own numbers, so a swapped row
		// or column shows. The spreads are small whole numbers that fit in an upper half without
		// loss.
		float f = ( float )( k + 1 );
		values.Add ({ f, 10.0f * f, 100.0f * f });
		spreads.Add ({ f, 2.0f * f, 4.0f * f });
	}
	// Starting from a constant curve of 7 gives the fourth column known contents, which the
	// packing must not overwrite.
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
	// Position 15 belongs to no coefficient and stays 0.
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
	// Each call reports once, under the name of its own parameter, and returns before writing
	// anything, as the byte comparison below shows.
	EXPECT_EQ ( asserts.Expressions (), ( std::vector < std::string > { "c.Num() == 5", "v.Num() == 5" }));
	AttributeCurve zero;
	EXPECT_EQ ( memcmp ( &curve, &zero, sizeof ( AttributeCurve )), 0 );
}

TEST ( AttributeCurve, LimitsAreTheFourthColumn ) {
	AttributeCurve curve;
	// The order is first split, second split, lower limit, upper limit, and they go to rows 0 to 3
	// of the last column.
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
		// The first two times are exactly the splits of curve 0, where a wrong < or <= would pick
		// another piece. The last lies past the end, or is NaN in each third round.
		float t [ 4 ] = { s1, s2, RandomNumberGenerator::ToUnitFloat ( rng.Next ()), round % 3 == 0 ? nan : 1.25f };
		float r [ 4 ];
		for ( float& value : r ) {
			value = RandomNumberGenerator::ToUnitFloat ( rng.Next ()) * 2.0f - 1.0f;
		}

		USFloat4 vT = USFloat4::Load ( t );
		USFloat4 vR = USFloat4::Load ( r );
		float lanes [ 4 ];
		float four [ 4 ];
		// EvaluateLanes runs one curve at four times and needs the powers passed in, grouped as in
		// At. Evaluate4 runs four curves, one per lane, and takes only the time and the random
		// factor.
		curves [ 0 ].EvaluateLanes ( vT, vT * vT, vT * ( vT * vT ), vT * ( vT * ( vT * vT )), vR ).Store ( lanes );
		AttributeCurve::Evaluate4 ( vT, vR, curves [ 0 ], curves [ 1 ], curves [ 2 ], curves [ 3 ]).Store ( four );

		for ( u32 i = 0; i < 4; ++i ) {
			// Compared through Bits because the NaN lane would fail a plain float comparison even
			// with identical results.
			EXPECT_EQ ( Bits ( lanes [ i ]), Bits ( At ( curves [ 0 ], t [ i ], r [ i ]))) << round << " lane " << i;
			EXPECT_EQ ( Bits ( four [ i ]), Bits ( At ( curves [ i ], t [ i ], r [ i ]))) << round << " curve " << i;
		}
	}
}

// Evaluate4 picks each lane's own piece: the same time falls in another
// piece of each curve.
TEST ( AttributeCurve, FourCurvesEachTakeTheirOwnPiece ) {
	AttributeCurve pieces = ThreePieces ();
	// The first three lanes hit pieces 0, 1 and 2 of the same curve. The fourth repeats the time
	// 0.5 on a constant curve, so the lanes cannot be sharing one choice of piece.
	USFloat4 x = USFloat4::Of ( 0.1f, 0.5f, 0.9f, 0.5f );
	float result [ 4 ];
	AttributeCurve::Evaluate4 ( x, USFloat4::Splat ( 0.0f ), pieces, pieces, pieces, AttributeCurve ( 3.0f )).Store ( result );
	EXPECT_EQ ( result [ 0 ], 10.0f );
	EXPECT_EQ ( result [ 1 ], 20.0f );
	EXPECT_EQ ( result [ 2 ], 30.0f );
	EXPECT_EQ ( result [ 3 ], 3.0f );
}

//================================================================//
// The curve builder
//================================================================//

//----------------------------------------------------------------//
void Keys ( Array < CurveKey >& keys, std::initializer_list < CurveKey > list ) {
	// The braces of a key give t, value, slope and spread, in that order. Keys are appended as
	// listed, without sorting or merging, which lets the tests feed in disordered and duplicate
	// ones.
	for ( const CurveKey& key : list ) {
		keys.Add ( key );
	}
}

//----------------------------------------------------------------//
// Spans and knots as the builder makes them from ordered keys.
struct Spline {

	// For n keys there are n - 1 spans in each list and n knots; span i runs from knot i to knot i
	// + 1.
	Array < HermiteSpan >   values;
	Array < HermiteSpan >   spreads;
	Array < float >         knots;

	Spline ( const Array < CurveKey >& keys ) {
		for ( u32 i = 0; i < keys.Num (); ++i ) {
			if ( i + 1 < keys.Num ()) {
				// A span is start, end, start tangent, end tangent. The slopes go in without
				// scaling by the length of the span, so they count per span and not per unit of t.
				this->values.Add ({ keys [ i ].value, keys [ i + 1 ].value, keys [ i ].slope, keys [ i + 1 ].slope });
				// Keys have no slope for the spread, so its tangents are 0 and it eases between
				// keys rather than running straight.
				this->spreads.Add ({ keys [ i ].spread, keys [ i + 1 ].spread, 0.0f, 0.0f });
			}
			this->knots.Add ( keys [ i ].t );
		}
	}

	USMetaVec3D < float > At ( float t ) const {
		// The result holds the time in mX, the value in mY and the spread in mZ.
		return AttributeCurve::SampleSpans ( t, this->values, this->spreads, this->knots );
	}
};

TEST ( CurveBuilder, ConstantAndStraightKeysAreWrittenDirectly ) {
	// Equal values with zero slopes give a constant, and slopes that match the rise give a line.
	// In the fourth row the value runs from 3 to 1 and the spread from 1 to 0.5, so c1 is -2, the
	// spread's c1 is -0.5 ( 0xBF00 ) and the limits are 1 - 0.5 and 3 + 1. A single key holds over
	// the whole range, wherever its time is.
	const struct { std::vector < CurveKey > keys; float c0, c1; u16 sp0, sp4; float mMin, mMax; } cases [] = {
		{{{ 0, 2, 0, 0 }, { 1, 2, 0, 0 }}, 2, 0, 0, 0, 2, 2 },
		{{{ 0.3f, 5, 0, 0.5f }}, 5, 0, 0x3F00, 0, 4.5f, 5.5f },
		{{{ 0, 0, 1, 0 }, { 1, 1, 1, 0 }}, 0, 1, 0, 0, 0, 1 },
		{{{ 0, 3, -2, 1 }, { 1, 1, -2, 0.5f }}, 3, -2, 0x3F80, 0xBF00, 0.5f, 4 },
		// the near-duplicate second key goes, which leaves a constant
		{{{ 0, 1, 0, 0 }, { 0.0005f, 1, 0, 0 }, { 1, 1, 0, 0 }}, 1, 0, 0, 0, 1, 1 },
	};
	for ( const auto& c : cases ) {
		Array < CurveKey > keys;
		for ( const CurveKey& key : c.keys ) {
			keys.Add ( key );
		}
		const AttributeCurve curve ( keys );
		EXPECT_EQ ( curve.GetRows () [ 0 ][ 0 ], c.c0 );
		EXPECT_EQ ( curve.GetRows () [ 1 ][ 0 ], c.c1 );
		EXPECT_EQ ( curve.GetRows () [ 2 ][ 0 ], 0.0f );
		EXPECT_EQ ( curve.GetSpread () [ 0 ], c.sp0 );
		// Position 4 of the spread is c1 of piece 0, as position 0 is its c0.
		EXPECT_EQ ( curve.GetSpread () [ 4 ], c.sp4 );
		const USMetaVec4D < float > limits = curve.GetLimits ();
		// Splits at 1 leave the whole range to piece 0, the only piece these curves need.
		EXPECT_EQ ( limits.mX, 1.0f );
		EXPECT_EQ ( limits.mY, 1.0f );
		EXPECT_EQ ( limits.mZ, c.mMin );
		EXPECT_EQ ( limits.mW, c.mMax );
	}
}

TEST ( CurveBuilder, AnEaseWithFlatEndsIsFittedInThirds ) {
	Array < CurveKey > keys;
	// The slopes are 0 while the value rises by 1, so this is no straight line and goes through
	// the fit. There is no inner key to split at, hence the thirds.
	Keys ( keys, {{ 0, 0, 0, 0 }, { 1, 1, 0, 0.25f }});
	const AttributeCurve curve ( keys );
	const USMetaVec4D < float > limits = curve.GetLimits ();
	EXPECT_EQ ( limits.mX, 0.33333334f );
	EXPECT_EQ ( limits.mY, 0.6666667f );
	EXPECT_EQ ( limits.mZ, 0.0f );
	EXPECT_EQ ( limits.mW, 1.25f );
	EXPECT_EQ ( curve.GetRows () [ 4 ][ 3 ], 0.0f );
	for ( float t = 0.0f; t <= 1.0f; t += 0.05f ) {
		// With zero tangents the Hermite span from 0 to 1 reduces to 3t^2 - 2t^3.
		float ease = 3 * t * t - 2 * t * t * t;
		EXPECT_NEAR ( At ( curve, t, 0 ), ease, 1e-4f ) << t;
		// the spread eases from 0 to 0.25 too (its spans have no tangents),
		// its coefficients cut to upper halves
		EXPECT_NEAR ( At ( curve, t, 1 ) - At ( curve, t, 0 ), 0.25f * ease, 5e-3f ) << t;
	}

	// every piece holds the cubic: the fit's error is about 0
	AttributeCurve again;
	const Spline spline ( keys );
	// FitPieces also sets the splits of the curve it is called on and returns the error of the
	// fit. A quartic can hold a cubic exactly, so only rounding is left.
	EXPECT_NEAR ( again.FitPieces ( keys, spline.values, spline.spreads, spline.knots ), 0.0, 1e-12 );
	EXPECT_EQ ( again.GetLimits ().mX, 0.33333334f );
}

TEST ( CurveBuilder, SplitsFollowTheKeyCount ) {
	// One inner key becomes a split and the longer side is halved: 0.75 gives 0.75 / 2 = 0.375,
	// while 0.25 gives ( 0.25 + 1 ) / 2 = 0.625. Two inner keys are used as the splits themselves.
	const struct { std::vector < CurveKey > keys; float s1, s2; } cases [] = {
		{{{ 0, 0, 0, 0 }, { 0.75f, 1, 0, 0 }, { 1, 0, 0, 0 }}, 0.375f, 0.75f },
		{{{ 0, 0, 0, 0 }, { 0.25f, 1, 0, 0 }, { 1, 0, 0, 0 }}, 0.25f, 0.625f },
		{{{ 0, 0, 0, 0 }, { 0.2f, 1, 0, 0 }, { 0.7f, -1, 0, 0 }, { 1, 0, 0, 0 }}, 0.2f, 0.7f },
	};
	for ( const auto& c : cases ) {
		Array < CurveKey > keys;
		for ( const CurveKey& key : c.keys ) {
			keys.Add ( key );
		}
		const AttributeCurve curve ( keys );
		EXPECT_FLOAT_EQ ( curve.GetLimits ().mX, c.s1 );
		EXPECT_FLOAT_EQ ( curve.GetLimits ().mY, c.s2 );
		const Spline spline ( keys );
		for ( float t = 0.0f; t <= 1.0f; t += 0.05f ) {
			// Each inner key is a split here, so no piece crosses a knot and each one follows a
			// single cubic span.
			EXPECT_NEAR ( At ( curve, t, 0 ), spline.At ( t ).mY, 2e-2f ) << t;
		}
	}
}

// From five keys on, the pair of inner keys whose pieces fit best.
TEST ( CurveBuilder, ManyKeysTakeTheBestPairOfInnerKeys ) {
	Array < CurveKey > keys;
	Keys ( keys, {{ 0, 0, 0, 0 }, { 0.1f, 1, 0, 0 }, { 0.3f, -1, 0, 0 }, { 0.5f, 1, 0, 0 }, { 0.8f, -1, 0, 0 }, { 1, 0, 0, 0 }});
	const AttributeCurve curve ( keys );
	const Spline spline ( keys );

	float s1 = curve.GetLimits ().mX;
	float s2 = curve.GetLimits ().mY;
	double best = 1e30;
	float bestS1 = 0.0f;
	float bestS2 = 0.0f;
	Array < double > value;
	Array < double > spread;
	// Repeats the search by hand over the pairs of inner keys, six of them here, leaving out the
	// first and last key, which cannot be splits.
	for ( u32 i = 1; i + 1 < keys.Num (); ++i ) {
		for ( u32 j = i + 1; j + 1 < keys.Num (); ++j ) {
			float ti = keys [ i ].t;
			float tj = keys [ j ].t;
			// The error of a pair is the sum over its three pieces, each fitted on 30 samples with
			// none beyond its ends. The coefficients that come back in value and spread are not
			// used.
			double error =
				AttributeCurve::FitPiece ( 30, 0, 0.0f, ti, spline.values, spline.spreads, spline.knots, value, spread ) +
				AttributeCurve::FitPiece ( 30, 0, ti, tj, spline.values, spline.spreads, spline.knots, value, spread ) +
				AttributeCurve::FitPiece ( 30, 0, tj, 1.0f, spline.values, spline.spreads, spline.knots, value, spread );
			// A strict comparison keeps the first pair when two have equal errors.
			if ( error < best ) {
				best = error;
				bestS1 = ti;
				bestS2 = tj;
			}
		}
	}
	// Exact equality works because a split is a key's time taken over unchanged.
	EXPECT_EQ ( s1, bestS1 );
	EXPECT_EQ ( s2, bestS2 );
	// The tolerance is wider than in the tests above: with four inner keys and two splits, two
	// knots lie inside pieces, and one quartic can only approximate the spans on both sides of a
	// knot.
	EXPECT_NEAR ( At ( curve, s1, 0 ), spline.At ( s1 ).mY, 0.1f );
}

TEST ( CurveBuilder, KeysOffTheEndsOrDuplicatedAreReported ) {
	Array < CurveKey > keys;
	Keys ( keys, {{ 0.1f, 0, 0, 0 }, { 0.9f, 1, 0, 0 }});
	::testing::internal::CaptureStdout ();
	const AttributeCurve moved ( keys );
	// The text ends without a newline, and the comparison covers all that was printed.
	EXPECT_EQ ( ::testing::internal::GetCapturedStdout (), "First/last keyframes don't start/end at 0,1!" );
	// the keys were moved to 0 and 1: the same curve as from there
	Array < CurveKey > placed;
	Keys ( placed, {{ 0, 0, 0, 0 }, { 1, 1, 0, 0 }});
	const AttributeCurve fromEnds ( placed );
	// Equal bytes mean that the splits, limits and spread agree too, not just the values.
	EXPECT_EQ ( memcmp ( &moved, &fromEnds, sizeof ( AttributeCurve )), 0 );

	Array < CurveKey > twins;
	// Three keys lie within 0.001 of each other. The first stays and the others go.
	Keys ( twins, {{ 0, 0, 0, 0 }, { 0.5f, 1, 0, 0 }, { 0.5005f, 2, 0, 0 }, { 0.5009f, 1, 0, 0 }, { 1, 0, 0, 0 }});
	::testing::internal::CaptureStdout ();
	AttributeCurve::RemoveDuplicateKeys ( twins );
	// One report only: 0.5005 has value 2 against the kept 1, while 0.5009 has value 1 again. Each
	// key is thus compared with the one that was kept, not with its removed neighbour.
	EXPECT_EQ ( ::testing::internal::GetCapturedStdout (), "duplicate knots at 0.500000 have different values!" );
	ASSERT_EQ ( twins.Num (), 3u );
	EXPECT_EQ ( twins [ 1 ].value, 1.0f );
	EXPECT_EQ ( twins [ 2 ].t, 1.0f );
}

TEST ( CurveBuilder, BadKeyListsReportAndFallBack ) {
	AssertCapture asserts;
	const Array < CurveKey > none;
	const AttributeCurve empty ( none );
	const AttributeCurve zero;
	// An empty list reports once and leaves the curve in its default state, splits at 1 and all
	// else zero.
	EXPECT_EQ ( memcmp ( &empty, &zero, sizeof ( AttributeCurve )), 0 );
	EXPECT_EQ ( asserts.Expressions (), std::vector < std::string > { "keys.Num () > 0" });

	// keys out of order: the split checks fail and the thirds are used
	Array < CurveKey > unordered;
	// Four keys make the inner two the splits, in list order: 0.8 and then 0.3, which breaks s1 <
	// s2.
	Keys ( unordered, {{ 0, 0, 0, 0 }, { 0.8f, 1, 0, 0 }, { 0.3f, -1, 0, 0 }, { 1, 0, 0, 0 }});
	const AttributeCurve curve ( unordered );
	// The capture has been alive since the start of the test, so the report of the empty list
	// still comes first.
	EXPECT_EQ ( asserts.Expressions (), ( std::vector < std::string > { "keys.Num () > 0", "s1_T < s2_T" }));
	EXPECT_EQ ( curve.GetLimits ().mX, 0.33333334f );
	EXPECT_EQ ( curve.GetLimits ().mY, 0.6666667f );
	for ( float t = 0.0f; t <= 1.0f; t += 0.1f ) {
		// Only finite values are asked for, since a disordered list has no meaningful curve to
		// compare with.
		EXPECT_TRUE ( std::isfinite ( At ( curve, t, 1 ))) << t;
	}

	// inner keys before the start or after the end break the other checks
	const struct { float t1, t2; const char* mReport; } splits [] = {
		{ -0.5f, 0.5f, "s1_T > 0.f" },
		{ 0.3f, 1.5f, "s2_T < 1.f" },
	};
	for ( const auto& k : splits ) {
		// A capture of its own for each round, so that it holds this round's single report. In
		// both rows the splits are in order, which leaves only the one bound broken.
		AssertCapture reports;
		Array < CurveKey > outside;
		Keys ( outside, {{ 0, 0, 0, 0 }, { k.t1, 1, 0, 0 }, { k.t2, -1, 0, 0 }, { 1, 0, 0, 0 }});
		const AttributeCurve fallback ( outside );
		EXPECT_EQ ( reports.Expressions (), std::vector < std::string > { k.mReport });
		EXPECT_EQ ( fallback.GetLimits ().mX, 0.33333334f ) << k.mReport;
	}

	// a key that is not a number spoils the values, nothing else
	Array < CurveKey > spoiled;
	Keys ( spoiled, {{ 0, 0, 0, 0 }, { 0.5f, std::numeric_limits < float >::quiet_NaN (), 0, 0 }, { 1, 1, 0, 0 }});
	const AttributeCurve nan ( spoiled );
	// The splits depend on key times alone, so a NaN value does not reach them. With the inner key
	// exactly in the middle the second half is the one divided: 0.5 and ( 0.5 + 1 ) / 2 = 0.75.
	EXPECT_EQ ( nan.GetLimits ().mX, 0.5f );
	EXPECT_EQ ( nan.GetLimits ().mY, 0.75f );
}

TEST ( CurveBuilder, ReparametrizeRewritesTheQuarticInT ) {
	Array < double > c;
	for ( double v : { 0.0, 1.0, 0.0, 0.0, 0.0 }) {
		c.Add ( v );
	}
	// The coefficients describe the function u. On [ 0.5, 1 ], u = ( t - 0.5 ) / 0.5 = 2t - 1,
	// hence c0 = -1 and c1 = 2.
	AttributeCurve::Reparametrize ( 0.5, 1.0, c );
	EXPECT_DOUBLE_EQ ( c [ 0 ], -1.0 );
	EXPECT_DOUBLE_EQ ( c [ 1 ], 2.0 );
	EXPECT_DOUBLE_EQ ( c [ 2 ], 0.0 );

	// a full quartic: the same values at matching u and t
	Array < double > q;
	const double a [ 5 ] = { 0.3, -1.2, 2.5, 0.7, -1.9 };
	for ( double v : a ) {
		q.Add ( v );
	}
	AttributeCurve::Reparametrize ( 0.2, 0.7, q );
	// Both forms are the same polynomial, so they must agree outside the interval as well: u = 1.5
	// is t = 0.95, past the end 0.7.
	for ( double u : { 0.0, 0.25, 1.0, 1.5 }) {
		double t = 0.2 + u * 0.5;
		double inU = a [ 0 ] + u * ( a [ 1 ] + u * ( a [ 2 ] + u * ( a [ 3 ] + u * a [ 4 ])));
		double inT = q [ 0 ] + t * ( q [ 1 ] + t * ( q [ 2 ] + t * ( q [ 3 ] + t * q [ 4 ])));
		EXPECT_NEAR ( inT, inU, 1e-12 ) << u;
	}

	AssertCapture asserts;
	// An interval of no length would mean a division by zero. The call reports it and leaves the
	// coefficients alone, so c1 is still 2.
	AttributeCurve::Reparametrize ( 1.0, 1.0, c );
	EXPECT_DOUBLE_EQ ( c [ 1 ], 2.0 );
	c.RemoveAt ( 4 );
	AttributeCurve::Reparametrize ( 0.0, 1.0, c );
	EXPECT_EQ ( asserts.Expressions (), ( std::vector < std::string > { "end > start", "coeff.Num() == 5" }));

	Array < double > value;
	Array < double > spread;
	Array < CurveKey > keys;
	Keys ( keys, {{ 0, 0, 0, 0 }, { 1, 1, 0, 0 }});
	const Spline spline ( keys );
	// One sample is too few for a fit. The result is -1, which no sum of squared errors can be,
	// and the output arrays stay empty.
	EXPECT_EQ ( AttributeCurve::FitPiece ( 1, 0, 0.0f, 1.0f, spline.values, spline.spreads, spline.knots, value, spread ), -1.0 );
	EXPECT_EQ ( value.Num (), 0u );
	// extra samples beyond the ends are fitted but not counted in the error
	EXPECT_NEAR ( AttributeCurve::FitPiece ( 10, 3, 0.2f, 0.6f, spline.values, spline.spreads, spline.knots, value, spread ), 0.0, 1e-12 );
	// Five coefficients, c0 to c4, of the fitted quartic.
	EXPECT_EQ ( value.Num (), 5u );
}

TEST ( CurveBuilder, SampleSpansFollowsTheHermiteSpans ) {
	Array < CurveKey > keys;
	Keys ( keys, {{ 0, 1, 0, 0 }, { 0.5f, 3, 2, 1 }, { 1, 2, 0, 0 }});
	const Spline spline ( keys );
	EXPECT_EQ ( spline.At ( 0.0f ).mY, 1.0f );
	// The time 0.5 is the knot both spans share, and either way the value and spread are those of
	// the key.
	EXPECT_EQ ( spline.At ( 0.5f ).mY, 3.0f );
	EXPECT_EQ ( spline.At ( 0.5f ).mZ, 1.0f );
	EXPECT_EQ ( spline.At ( 1.0f ).mY, 2.0f );
	// u = 0.5 in the first span: ( start + end ) / 2 + ( tangents ) / 8
	EXPECT_FLOAT_EQ ( spline.At ( 0.25f ).mY, 2.0f - 2.0f / 8.0f );
	// Halfway through the span the eased spread is halfway too, between 0 and 1.
	EXPECT_FLOAT_EQ ( spline.At ( 0.25f ).mZ, 0.5f );
	EXPECT_EQ ( spline.At ( 0.25f ).mX, 0.25f );
}

TEST ( CurveBuilder, TheDumpIsTheTextOfTheTwoArrays ) {
	Array < CurveKey > keys;
	Keys ( keys, {{ 0, 2, 0, 0.5f }, { 1, 2, 0, 0.5f }});
	std::string text = "curve:\n";
	DumpCurve ( AttributeCurve ( keys ), text );
	// The row count 5 comes first, then the five rows with the split or limit last, then 16 and
	// the spread halves as decimal integers. 16128 is 0x3F00, the upper half of 0.5f, and the
	// limits are 2 - 0.5 and 2 + 0.5. The text is appended, so the heading stays in front.
	std::string expected = "curve:\n5\n2, 0, 0, 1\n0, 0, 0, 1\n0, 0, 0, 1.5\n0, 0, 0, 2.5\n0, 0, 0, 0\n16\n16128\n";
	for ( int i = 1; i < 16; ++i ) {
		expected += "0\n";
	}
	EXPECT_EQ ( text, expected );

	// nine digits read back to the same float
	std::string third;
	DumpCurve ( AttributeCurve ( 1.0f / 3.0f ), third );
	// The first 26 characters cover the count, the whole first row and the start of the second.
	EXPECT_EQ ( third.substr ( 0, 26 ), "5\n0.333333343, 0, 0, 1\n0, " );
}

TEST ( CurveBuilder, UnpackersGiveRowsAndExpandedSpreadInOneShape ) {
	AttributeCurve curve = ThreePieces ();
	// Both unpackers fill five vectors, one per coefficient, with x, y and z for pieces 0, 1 and
	// 2.
	USMetaVec4D < float > rows [ 5 ];
	USMetaVec4D < float > spread [ 5 ];
	curve.UnpackCoefficients ( rows );
	curve.UnpackSpread ( spread );
	EXPECT_EQ ( rows [ 0 ].mX, 10.0f );
	EXPECT_EQ ( rows [ 0 ].mZ, 30.0f );
	EXPECT_EQ ( rows [ 0 ].mW, 0.0f );
	// Row 3 of the curve holds the upper limit 31 in its fourth column, but the unpacked w is 0:
	// splits and limits are left out.
	EXPECT_EQ ( rows [ 3 ].mW, 0.0f );
	// position 7 is c4 of piece 1: row 4, second column
	EXPECT_EQ ( spread [ 4 ].mY, 1.0f );
	EXPECT_EQ ( spread [ 1 ].mW, 0.0f );
	EXPECT_EQ ( spread [ 0 ].mX, 0.0f );
}

TEST ( CurveColors, HSVSectorsGreysAndIntegers ) {
	// Hue runs from 0 to 1 over six sectors. 1/12 is halfway through the first, where red is full
	// and green has risen to 0.5. The row { 2, -1, 5 } is held to hue 1, saturation 0 and value 1,
	// which is white.
	const struct { float h, s, v, r, g, b; } cases [] = {
		{ 0, 1, 1, 1, 0, 0 }, { 1.0f / 3.0f, 1, 1, 0, 1, 0 }, { 2.0f / 3.0f, 1, 1, 0, 0, 1 },
		{ 0.5f, 1, 0.5f, 0, 0.5f, 0.5f }, { 0.25f, 0, 0.4f, 0.4f, 0.4f, 0.4f },
		// hue 1 wraps to red; everything is held to [ 0, 1 ] first
		{ 1, 1, 1, 1, 0, 0 }, { 2, -1, 5, 1, 1, 1 },
		{ 1.0f / 12.0f, 1, 1, 1, 0.5f, 0 },
	};
	for ( const auto& c : cases ) {
		const USMetaVec3D < float > rgb = HSVToRGB ( c.h, c.s, c.v );
		EXPECT_NEAR ( rgb.mX, c.r, 1e-5f ) << c.h;
		EXPECT_NEAR ( rgb.mY, c.g, 1e-5f ) << c.h;
		EXPECT_NEAR ( rgb.mZ, c.b, 1e-5f ) << c.h;
	}

	const USMetaVec4D < float > zero = ColorFromInteger ( 0 );
	EXPECT_NEAR ( zero.mX, 0.95f, 1e-5f );
	EXPECT_NEAR ( zero.mY, 0.0f, 1e-5f );
	EXPECT_NEAR ( zero.mZ, 0.5253456f, 1e-5f );
	EXPECT_EQ ( zero.mW, 1.0f );
	const USMetaVec4D < float > one = ColorFromInteger ( 1 );
	// Neighbouring integers must differ in at least one of the three colour channels.
	EXPECT_FALSE ( one.mX == zero.mX && one.mY == zero.mY && one.mZ == zero.mZ );
}

} // namespace
