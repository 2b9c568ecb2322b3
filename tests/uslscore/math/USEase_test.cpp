/*
 * Checks the easing curves and the interpolation built on them. A table pins single values, two
 * sweeps check what whole groups of curves share, namely their end values and their mirror
 * symmetry, and a fine scan finds how far the overshooting curves leave the range 0 to 1. The last
 * test carries curve values into ranges and blends. The tests share no state, so they can run in
 * any order.
 */
#include "uslscore/math/USEase.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

struct CurvePoint {
	u32     mType;
	float   mT;
	float   mValue;
};

//----------------------------------------------------------------//
TEST ( USEaseTest, CurvesAtChosenTimes ) {

	// At t = 0.5 the power curves give 0.5^n or 1 - 0.5^n: 0.9375 is 1 - 0.5^4, while the sharp
	// pair's 1 - 1/256 and 1/64 match the powers 8 and 6. The last two rows hold types outside the
	// enum, which give 0 even at t = 1, where every real curve gives 1.
	const CurvePoint points [] = {
		{ USEase::SMOOTH, 0.5f, 0.5f },
		{ USEase::SOFT_SMOOTH, 0.5f, 0.5f },
		{ USEase::SHARP_SMOOTH, 0.5f, 0.5f },
		{ USEase::EASE_IN, 0.5f, 0.9375f },         // settles into the end
		{ USEase::EASE_OUT, 0.5f, 0.0625f },        // slow out of the start
		{ USEase::SOFT_EASE_IN, 0.5f, 0.75f },
		{ USEase::SOFT_EASE_OUT, 0.5f, 0.25f },
		{ USEase::SHARP_EASE_IN, 0.5f, 1.0f - 1.0f / 256.0f },
		{ USEase::SHARP_EASE_OUT, 0.5f, 1.0f / 64.0f },
		{ USEase::LINEAR, 0.5f, 0.5f },
		{ USEase::FLAT, 0.5f, 0.0f },
		{ USEase::FLAT, 0.999f, 0.0f },
		{ USEase::BACK_EASE_IN, 0.75f, 1.1484375f },
		{ USEase::SMOOTH, 0.25f, 0.03125f },
		{ USEase::SMOOTH, 0.75f, 0.96875f },
		{ USEase::LINEAR, 2.0f, 2.0f },             // t is not clamped
		{ USEase::TOTAL_TYPES, 0.5f, 0.0f },
		{ 0xffffffff, 1.0f, 0.0f },
	};
	for ( const CurvePoint& point : points ) {
		EXPECT_FLOAT_EQ ( USEase::Curve ( point.mType, point.mT ), point.mValue ) << "type " << point.mType << " at " << point.mT;
	}
}

//----------------------------------------------------------------//
TEST ( USEaseTest, EveryCurveRunsFromZeroToOne ) {
	// FLAT passes too, because it holds 0 below t = 1 and jumps to 1 there.
	for ( u32 type = 0; type < USEase::TOTAL_TYPES; ++type ) {
		EXPECT_NEAR ( USEase::Curve ( type, 0.0f ), 0.0f, 1e-6f ) << type;
		EXPECT_NEAR ( USEase::Curve ( type, 1.0f ), 1.0f, 1e-5f ) << type;
	}
}

//----------------------------------------------------------------//
// Within the plain, soft, back and elastic families OUT ( t ) = 1 - IN ( 1 - t ).
TEST ( USEaseTest, OutCurvesMirrorTheirInCurves ) {

	// The sharp pair cannot join this list: mirroring 1 - 1/256 gives 1/256, but SHARP_EASE_OUT
	// gives 1/64.
	const u32 pairs [][ 2 ] = {
		{ USEase::EASE_IN, USEase::EASE_OUT },
		{ USEase::SOFT_EASE_IN, USEase::SOFT_EASE_OUT },
		{ USEase::BACK_EASE_IN, USEase::BACK_EASE_OUT },
		{ USEase::ELASTIC_IN, USEase::ELASTIC_OUT },
	};
	for ( const auto& pair : pairs ) {
		// The step 0.125 is exact in binary, so t reaches exactly 1.0 and the loop covers both
		// ends.
		for ( float t = 0.0f; t <= 1.0f; t += 0.125f ) {
			EXPECT_NEAR ( USEase::Curve ( pair [ 1 ], t ), 1.0f - USEase::Curve ( pair [ 0 ], 1.0f - t ), 2e-5f ) << pair [ 1 ] << " at " << t;
		}
	}
}

//----------------------------------------------------------------//
TEST ( USEaseTest, OvershootingCurvesLeaveTheRange ) {

	struct Extreme { u32 mType; float mExpected; bool mMaximum; };
	const Extreme extremes [] = {
		{ USEase::ELASTIC_IN, 1.17f, true },
		{ USEase::BACK_EASE_IN, 1.39f, true },
		{ USEase::SMALL_ELASTIC_IN, 1.05f, true },
		{ USEase::ELASTIC_OUT, -0.17f, false },
		{ USEase::BACK_EASE_OUT, -0.39f, false },
	};
	for ( const Extreme& extreme : extremes ) {
		// Starts well beyond the values expected, so the first sample always replaces it.
		float found = extreme.mMaximum ? -10.0f : 10.0f;
		for ( int i = 0; i <= 1000; ++i ) {
			float value = USEase::Curve ( extreme.mType, i / 1000.0f );
			found = extreme.mMaximum ? std::max ( found, value ) : std::min ( found, value );
		}
		EXPECT_NEAR ( found, extreme.mExpected, 0.01f ) << extreme.mType;
	}
}

//----------------------------------------------------------------//
TEST ( USEaseTest, InterpolationAndBlends ) {

	EXPECT_EQ ( USEase::Interpolate ( USEase::FLAT, 3.0f, 7.0f, 0.99f ), 3.0f );
	EXPECT_EQ ( USEase::Interpolate ( USEase::FLAT, 3.0f, 7.0f, 1.0f ), 7.0f );
	EXPECT_EQ ( USEase::Interpolate ( USEase::FLAT, 3.0f, 7.0f, 5.0f ), 7.0f );
	EXPECT_FLOAT_EQ ( USEase::Interpolate ( USEase::EASE_IN, 10.0f, 20.0f, 0.5f ), 19.375f );
	EXPECT_FLOAT_EQ ( USEase::CurveBlend ( USEase::EASE_OUT, 0.5f, 1.0f ), 0.0625f );
	EXPECT_FLOAT_EQ ( USEase::CurveBlend ( USEase::EASE_OUT, 0.5f, 0.0f ), 0.5f );
	// A weight of 0 is linear and 1 is the full curve, so half way is ( 0.5 + 0.0625 ) / 2 =
	// 0.28125; over the range 0 to 8 that becomes 2.25.
	EXPECT_FLOAT_EQ ( USEase::CurveBlend ( USEase::EASE_OUT, 0.5f, 0.5f ), 0.28125f );
	EXPECT_FLOAT_EQ ( USEase::InterpolateBlend ( USEase::EASE_OUT, 0.0f, 8.0f, 0.5f, 0.5f ), 2.25f );
	EXPECT_TRUE ( std::isnan ( USEase::Curve ( USEase::SMOOTH, NAN )));
}

} // namespace
