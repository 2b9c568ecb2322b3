#include "QNEffects/Src/Math/Vector.h"
#include "support/AssertCapture.h"
#include "MathExpect.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

// The normalize rule on every kind of input: a unit result and the old
// length, short vectors left alone, non-finite ones carried through
// without a crash.
TEST ( Vector3D, NormalizeScalesToUnitOrLeavesShortVectors ) {
	const struct {
		const char* mName;
		Vector3D    mIn;
		float       mLength;
		Vector3D    mOut;
	} cases [] = {
		{ "zero", { 0, 0, 0 }, 0.0f, { 0, 0, 0 }},
		{ "three four five", { 3, 0, 4 }, 5.0f, { 0.6f, 0, 0.8f }},
		{ "just below epsilon", { 9e-6f, 0, 0 }, 9e-6f, { 9e-6f, 0, 0 }},
		{ "just above epsilon", { 0, -1.1e-5f, 0 }, 1.1e-5f, { 0, -1, 0 }},
		{ "huge", { 0, 0, -3e18f }, 3e18f, { 0, 0, -1 }},
	};
	for ( const auto& c : cases ) {
		Vector3D v = c.mIn;
		EXPECT_FLOAT_EQ ( v.Normalize (), c.mLength ) << c.mName;
		EXPECT_V3_NEAR ( v, c.mOut.x, c.mOut.y, c.mOut.z, 1e-6f );

		Vector3D copy { 7, 7, 7 };
		float fLength = -1.0f;
		c.mIn.GetNormalized ( copy, &fLength );
		EXPECT_EQ ( std::memcmp ( &copy, &v, sizeof ( v )), 0 ) << c.mName;
		EXPECT_FLOAT_EQ ( fLength, c.mLength );
	}

	Vector3D nan { kNaN, 0, 0 };
	EXPECT_TRUE ( std::isnan ( nan.Normalize ()));
	Vector3D inf { kInf, 0, 0 };
	EXPECT_EQ ( inf.Normalize (), kInf );
	EXPECT_EQ ( inf.y, 0.0f );
}

TEST ( Vector2D, NormalizeFollowsTheSameRule ) {
	Vector2D v { 3, 4 };
	EXPECT_FLOAT_EQ ( v.Normalize (), 5.0f );
	EXPECT_FLOAT_EQ ( v.x, 0.6f );
	EXPECT_FLOAT_EQ ( v.y, 0.8f );

	Vector2D tiny { 1e-6f, 0 };
	EXPECT_FLOAT_EQ ( tiny.Normalize (), 1e-6f );
	EXPECT_EQ ( tiny.x, 1e-6f );

	const Vector2D a { 1, 2 };
	const Vector2D b { 3, -1 };
	Vector2D out;
	EXPECT_EQ ( a.Cross ( b ), -7.0f );
	EXPECT_EQ ( a.Dot ( b ), 1.0f );
	EXPECT_EQ ( a.Sub ( b, out ).x, -2.0f );
	EXPECT_EQ ( a.Add ( b, out ).y, 1.0f );
	EXPECT_EQ ( a.Scale ( 2, out ).y, 4.0f );
}

TEST ( Vector3D, NormalizeOrFallsBackOnMinusZ ) {
	const struct { Vector3D mIn; Vector3D mOut; } cases [] = {
		{{ 0, 0, 0 }, { 0, 0, -1 }},
		{{ 9e-6f, 0, 0 }, { 0, 0, -1 }},
		{{ 0, 2, 0 }, { 0, 1, 0 }},
		{{ 1.1e-5f, 0, 0 }, { 1, 0, 0 }},
	};
	for ( const auto& c : cases ) {
		Vector3D out;
		float fLength = -1.0f;
		c.mIn.NormalizeOr ( out, &fLength );
		EXPECT_V3_NEAR ( out, c.mOut.x, c.mOut.y, c.mOut.z, 1e-6f );
		EXPECT_FLOAT_EQ ( fLength, c.mIn.Length ());
	}
}

TEST ( Vector3D, CrossIsRightHanded ) {
	const Vector3D x { 1, 0, 0 };
	const Vector3D y { 0, 1, 0 };
	Vector3D z;
	EXPECT_V3_NEAR ( x.Cross ( y, z ), 0, 0, 1, 0 );
	EXPECT_V3_NEAR ( y.Cross ( x, z ), 0, 0, -1, 0 );

	Vector3D v { 1, 2, 3 };
	v += { 1, 1, 1 };
	v -= { 0, 1, 0 };
	v *= 2.0f;
	v /= 4.0f;
	EXPECT_V3_NEAR ( v, 1.0f, 1.0f, 2.0f, 0 );
	EXPECT_EQ ( v.DistanceSquared ({ 1, 1, 0 }), 4.0f );
}

TEST ( Vector3D, PerpendicularUnitFallsBackOnAnAxisForParallelInput ) {
	AssertCapture asserts;
	const Vector3D z { 0, 0, 1 };
	Vector3D out;

	const float r = std::sqrt ( 0.5f );
	EXPECT_V3_NEAR ( z.PerpendicularUnit ( out, { 0, r, r }), 0, 1, 0, 1e-6f );
	// parallel or opposite: the axis picked from the test normal
	EXPECT_V3_NEAR ( z.PerpendicularUnit ( out, z ), 1, 0, 0, 0 );
	EXPECT_V3_NEAR ( z.PerpendicularUnit ( out, { 0, 0, -1 }), 1, 0, 0, 0 );
	const Vector3D x { 1, 0, 0 };
	EXPECT_V3_NEAR ( x.PerpendicularUnit ( out, x ), 0, 1, 0, 0 );
	EXPECT_TRUE ( asserts.Expressions ().empty ());

	z.PerpendicularUnit ( out, { 0, 2, 0 });
	Vector3D({ 0, 0, 3 }).PerpendicularUnit ( out, x );
	ASSERT_EQ ( asserts.Expressions ().size (), 2u );
	EXPECT_EQ ( asserts.Expressions () [ 0 ], "Equal(vTestNormal.LengthSquared(), 1.f, LARGE_EPSILON)" );
	EXPECT_EQ ( asserts.Expressions () [ 1 ], "Equal(this->LengthSquared(), 1.f, LARGE_EPSILON)" );
}

TEST ( Vector3D, CrossUnitFallsBackOnAnAxisForParallelInput ) {
	const Vector3D x { 1, 0, 0 };
	Vector3D out;
	EXPECT_V3_NEAR ( x.CrossUnit ( out, { 0, 3, 0 }), 0, 0, 1, 0 );
	// x x x is zero: x x ( 0, 1, 0 ) instead
	EXPECT_V3_NEAR ( x.CrossUnit ( out, x ), 0, 0, 1, 0 );
	const Vector3D y { 0, 1, 0 };
	// y x y is zero: y x ( 1, 0, 0 )
	EXPECT_V3_NEAR ( y.CrossUnit ( out, y ), 0, 0, -1, 0 );
	const Vector3D zero { 0, 0, 0 };
	EXPECT_V3_NEAR ( zero.CrossUnit ( out, x ), 0, 0, 0, 0 );
}

TEST ( SignedAngleAbout, MeasuresAboutTheAxisWithoutItsPart ) {
	const Vector3D z { 0, 0, 1 };
	const struct { Vector3D mA, mB; float mAngle; } cases [] = {
		{{ 1, 0, 0 }, { 0, 1, 0 }, 90.0f },
		{{ 1, 0, 0 }, { 0, -1, 0 }, -90.0f },
		{{ 1, 0, 0 }, { -1, 0, 0 }, 180.0f },
		{{ 1, 0, 0 }, { -1, -1, 0 }, -135.0f },
		{{ 1, 0, 5 }, { 1, 1, -3 }, 45.0f },
		// a part shorter than EPSILON: no angle
		{{ 0, 0, 1 }, { 0, 1, 0 }, 0.0f },
	};
	for ( const auto& c : cases ) {
		EXPECT_NEAR ( SignedAngleAbout ( c.mA, c.mB, z ), c.mAngle, 1e-4f ) << c.mAngle;
	}
}

TEST ( DirectionToEuler, GivesPitchAndYaw ) {
	const struct { Vector3D mDir; float mPitch, mYaw; } cases [] = {
		{{ 0, 0, 1 }, 0, 0 },
		{{ 1, 0, 0 }, 0, 90 },
		{{ 0, 0, -2 }, 0, 180 },
		{{ 0, 1, 0 }, -90, 0 },
		{{ 0, -1, 1 }, 45, 0 },
	};
	for ( const auto& c : cases ) {
		Vector3D angles;
		DirectionToEuler ( c.mDir, angles );
		// the horizontal length comes from FastInvSqrt
		EXPECT_NEAR ( angles.x, c.mPitch, 1e-3f );
		EXPECT_NEAR ( angles.y, c.mYaw, 1e-4f );
		EXPECT_EQ ( angles.z, 0.0f );
	}
}

} // namespace
