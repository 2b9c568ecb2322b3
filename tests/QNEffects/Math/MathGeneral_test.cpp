#include "QNEffects/Inc/Math/MathGeneral.h"
#include "support/AssertCapture.h"
#include "MathExpect.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

TEST ( WrapAngle180, LandsInTheHalfOpenTurn ) {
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
	for ( float x : { 1e-6f, 0.01f, 0.5f, 1.0f, 2.0f, 3.0f, 100.0f, 12345.0f, 1e8f }) {
		EXPECT_NEAR ( FastInvSqrt ( x ) * std::sqrt ( x ), 1.0f, 5e-6f ) << x;
	}
}

TEST ( TruncateToInt, SaturatesWhereAPlainConversionWouldBeUndefined ) {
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
	EXPECT_EQ ( AcosDeg ( 1.0000001f ), 0.0f );
	EXPECT_FLOAT_EQ ( AsinDeg ( -2.0f ), -90.0f );
	EXPECT_FLOAT_EQ ( Atan2Deg ( 1.0f, 0.0f ), 90.0f );
	EXPECT_NEAR ( SinDeg ( 30.0f ), 0.5f, 1e-6f );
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

	r.Set ( kNaN, 1.0f );
	ASSERT_EQ ( asserts.Expressions ().size (), 1u );
	EXPECT_EQ ( asserts.Expressions () [ 0 ], "min <= max" );
}

TEST ( Range, OverlapIsTheCommonPartTouchingIncluded ) {
	const Range a { 0.0f, 1.0f };
	Range common { -7.0f, -7.0f };
	EXPECT_TRUE ( a.Overlap ({ 1.0f, 2.0f }, &common ));
	EXPECT_EQ ( common.min, 1.0f );
	EXPECT_EQ ( common.max, 1.0f );
	EXPECT_TRUE ( a.Overlap ({ -1.0f, 0.5f }, nullptr ));

	common = { -7.0f, -7.0f };
	EXPECT_FALSE ( a.Overlap ({ 1.5f, 2.0f }, &common ));
	EXPECT_EQ ( common.min, -7.0f );
}

} // namespace
