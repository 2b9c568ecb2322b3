/*
 * Checks the vector and direction math against results worked out by hand: normalising, cross
 * products, angles, rotations, blends and packed normals. Most tests walk a table of inputs and
 * expected results, and the functions mostly write through an out parameter that the test then
 * reads. The edge cases get as much room as the plain ones: zero, parallel, opposite and
 * out-of-range input. Where a function checks its input, an AssertCapture made earlier in the test
 * collects the text of each failed expression in order. Those texts are compared as strings, so
 * rewording an assert in the math code breaks a test here.
 */
#include "QNEffects/Src/Math/Random.h"
#include "QNEffects/Src/Math/Vector.h"
#include "support/AssertCapture.h"
#include "MathExpect.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace {

// The normalize rule on every kind of input: a unit result and the old
// length, short vectors left alone, non-finite ones carried through
// without a crash.
TEST ( Vector3D, NormalizeScalesToUnitOrLeavesShortVectors ) {
	// The two epsilon rows bracket the cutoff: 9e-6 keeps its components while 1.1e-5 becomes a
	// unit vector, and both return their true length. The huge row squares to 9e36, still under
	// the float maximum of about 3.4e38.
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

		// The sevens and the -1 show up if GetNormalized skips its outputs for a short vector. The
		// memcmp asks for the same bits as the in-place form, so even a zero of the other sign
		// would fail.
		Vector3D copy { 7, 7, 7 };
		float fLength = -1.0f;
		c.mIn.GetNormalized ( copy, &fLength );
		EXPECT_EQ ( std::memcmp ( &copy, &v, sizeof ( v )), 0 ) << c.mName;
		EXPECT_FLOAT_EQ ( fLength, c.mLength );
	}

	Vector3D nan { kNaN, 0, 0 };
	EXPECT_TRUE ( std::isnan ( nan.Normalize ()));
	// Only y is checked after the call: zero scaled down by an infinite length is still zero, but
	// infinity over infinity is not a number.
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
	// The 2D cross is the single number a.x * b.y - a.y * b.x, here 1 * -1 - 2 * 3 = -7. Swapping
	// the operands flips the sign.
	EXPECT_EQ ( a.Cross ( b ), -7.0f );
	EXPECT_EQ ( a.Dot ( b ), 1.0f );
	EXPECT_EQ ( a.Sub ( b, out ).x, -2.0f );
	EXPECT_EQ ( a.Add ( b, out ).y, 1.0f );
	EXPECT_EQ ( a.Scale ( 2, out ).y, 4.0f );
}

TEST ( Vector3D, NormalizeOrFallsBackOnMinusZ ) {
	// The first two rows are too short to have a direction and give ( 0, 0, -1 ), where Normalize
	// would leave them as they are. The cutoff is bracketed by the same lengths.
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
		// The length is the input's own even when the fallback is written, 9e-6 in the second row,
		// so a caller can tell a real direction from the replaced one.
		EXPECT_FLOAT_EQ ( fLength, c.mIn.Length ());
	}
}

TEST ( Vector3D, CrossIsRightHanded ) {
	const Vector3D x { 1, 0, 0 };
	const Vector3D y { 0, 1, 0 };
	Vector3D z;
	EXPECT_V3_NEAR ( x.Cross ( y, z ), 0, 0, 1, 0 );
	EXPECT_V3_NEAR ( y.Cross ( x, z ), 0, 0, -1, 0 );

	// Traced: ( 1, 2, 3 ) becomes ( 2, 3, 4 ), ( 2, 2, 4 ), ( 4, 4, 8 ) and then ( 1, 1, 2 ). Each
	// step is exact in floats, which is why the tolerance can be 0.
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

	// Taking the z part out of ( 0, r, r ) leaves ( 0, r, 0 ), which is then scaled to unit
	// length.
	const float r = std::sqrt ( 0.5f );
	EXPECT_V3_NEAR ( z.PerpendicularUnit ( out, { 0, r, r }), 0, 1, 0, 1e-6f );
	// parallel or opposite: the axis picked from the test normal
	EXPECT_V3_NEAR ( z.PerpendicularUnit ( out, z ), 1, 0, 0, 0 );
	EXPECT_V3_NEAR ( z.PerpendicularUnit ( out, { 0, 0, -1 }), 1, 0, 0, 0 );
	const Vector3D x { 1, 0, 0 };
	// For x the fallback is y, because the x axis itself would not be perpendicular to the vector.
	EXPECT_V3_NEAR ( x.PerpendicularUnit ( out, x ), 0, 1, 0, 0 );
	EXPECT_TRUE ( asserts.Expressions ().empty ());

	// Each call breaks one precondition only: first the test normal has squared length 4, then the
	// vector itself has 9. That fixes the order of the two texts below.
	z.PerpendicularUnit ( out, { 0, 2, 0 });
	Vector3D({ 0, 0, 3 }).PerpendicularUnit ( out, x );
	// ASSERT rather than EXPECT, since the next lines index the list and must not run when it is
	// shorter.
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
	// A zero vector makes the fallback cross zero too, so the result here is not a unit vector.
	EXPECT_V3_NEAR ( zero.CrossUnit ( out, x ), 0, 0, 0, 0 );
}

TEST ( SignedAngleAbout, MeasuresAboutTheAxisWithoutItsPart ) {
	const Vector3D z { 0, 0, 1 };
	// Positive angles turn from x towards y about +z. In the fifth row the z parts 5 and -3 drop
	// out, which leaves ( 1, 0 ) and ( 1, 1 ), 45 degrees apart.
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
	// Yaw grows from +z towards +x, and pitch is negative upwards: straight up is -90 with yaw 0.
	// The length does not matter, as ( 0, 0, -2 ) shows.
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

TEST ( AngleBetween, MeasuresFromTheCosineOrTheSine ) {
	const float s = std::sqrt ( 0.5f );
	// All inputs are unit vectors. The arccosine is imprecise where the cosine nears 1 or -1, and
	// the rows include both of those ends as well as both sides of 90.
	const struct { Vector3D a, b; float mDegrees; } cases [] = {
		{{ 1, 0, 0 }, { 1, 0, 0 }, 0 },
		{{ 1, 0, 0 }, { 0, 1, 0 }, 90 },
		{{ 1, 0, 0 }, { -1, 0, 0 }, 180 },
		{{ 1, 0, 0 }, { s, s, 0 }, 45 },
		{{ 1, 0, 0 }, { -s, s, 0 }, 135 },
		{{ 1, 0, 0 }, { 0.5f, std::sqrt ( 0.75f ), 0 }, 60 },
	};
	for ( const auto& c : cases ) {
		EXPECT_NEAR ( AngleBetween ( c.a, c.b ), c.mDegrees, 1e-3f ) << c.mDegrees;
	}
	EXPECT_NEAR ( AngleBetweenDirections ({ 5, 0, 0 }, { 0, 0, 3 }), 90.0f, 1e-4f );
	// a zero direction is taken as ( 0, 0, -1 )
	EXPECT_NEAR ( AngleBetweenDirections ({ 0, 0, 0 }, { 0, 0, 3 }), 180.0f, 1e-4f );
}

TEST ( RotationBetween, TurnsAboutTheCrossOrAnAxisAcrossParallelInput ) {
	AxisAngle turn;
	RotationBetween ( turn, { 1, 0, 0 }, { 0, 1, 0 });
	EXPECT_V3_NEAR ( turn, 0, 0, 1, 1e-6f );
	EXPECT_NEAR ( turn.angle, 90.0f, 1e-4f );

	RotationBetween ( turn, { 1, 0, 0 }, { -1, 0, 0 });
	EXPECT_EQ ( turn.angle, 180.0f );
	// h = ( 0, 1, 0 ) for |a.x| > 0.5: h x a = ( 0, 0, -1 )
	EXPECT_V3_NEAR ( turn, 0, 0, -1, 1e-6f );

	// Here a.x is 0, and the expected axis is what h = ( 1, 0, 0 ) gives: h x a = ( 0, -1, 0 ).
	// Even a turn of 0 degrees carries a unit axis.
	RotationBetween ( turn, { 0, 0, 1 }, { 0, 0, 1 });
	EXPECT_EQ ( turn.angle, 0.0f );
	EXPECT_V3_NEAR ( turn, 0, -1, 0, 1e-6f );

	RotationBetweenDirections ( turn, { 3, 0, 0 }, { -2, 2, 0 });
	EXPECT_NEAR ( turn.angle, 135.0f, 1e-3f );
	EXPECT_V3_NEAR ( turn, 0, 0, 1, 1e-6f );

	// The given axis is passed through, and the angle must equal that of SignedAngleAbout exactly.
	AxisAngleAbout ( turn, { 1, 0, 0 }, { 0, 0, -1 }, { 0, 1, 0 });
	EXPECT_V3_NEAR ( turn, 0, 1, 0, 0 );
	EXPECT_NEAR ( turn.angle, SignedAngleAbout ({ 1, 0, 0 }, { 0, 0, -1 }, { 0, 1, 0 }), 0 );
}

TEST ( SlerpDirection, BlendsAlongTheArcAndRotateTowardsStopsAtTheLimit ) {
	Vector3D out;
	SlerpDirection ( out, { 1, 0, 0 }, { 0, 1, 0 }, 0.5f, false );
	EXPECT_V3_NEAR ( out, std::sqrt ( 0.5f ), std::sqrt ( 0.5f ), 0, 1e-6f );
	SlerpDirection ( out, { 1, 0, 0 }, { 0, 1, 0 }, 1.0f / 3.0f, false );
	EXPECT_V3_NEAR ( out, CosDeg ( 30.0f ), SinDeg ( 30.0f ), 0, 1e-6f );
	// the lengths of the inputs carry into the blend
	SlerpDirection ( out, { 2, 0, 0 }, { 0, 2, 0 }, 0.5f, true );
	EXPECT_V3_NEAR ( out, 2 * std::sqrt ( 0.5f ), 2 * std::sqrt ( 0.5f ), 0, 1e-5f );
	// parallel and opposite directions give a as it is
	SlerpDirection ( out, { 1, 0, 0 }, { -1, 0, 0 }, 0.5f, false );
	// The sine of the angle is 0 here, so the usual slerp weights would divide by zero.
	EXPECT_V3_NEAR ( out, 1, 0, 0, 0 );

	RotateTowards ( out, { 1, 0, 0 }, { 0, 1, 0 }, 30.0f, false );
	EXPECT_V3_NEAR ( out, CosDeg ( 30.0f ), SinDeg ( 30.0f ), 0, 1e-6f );
	// At the limit or past it the target itself comes out, with no overshoot: 120 degrees allowed
	// on a 90 degree arc still ends at b.
	RotateTowards ( out, { 1, 0, 0 }, { 0, 1, 0 }, 90.0f, false );
	EXPECT_V3_NEAR ( out, 0, 1, 0, 0 );
	RotateTowards ( out, { 1, 0, 0 }, { 0, 0, 1 }, 120.0f, false );
	EXPECT_V3_NEAR ( out, 0, 0, 1, 0 );
}

TEST ( DirectionFunctions, ProjectElevateAndHeadAsTheAxesSay ) {
	Vector3D out { 9, 9, 9 };
	EXPECT_TRUE ( ProjectOntoPlaneUnit ( out, { 0.6f, 0.8f, 0 }, { 0, 1, 0 }));
	EXPECT_V3_NEAR ( out, 1, 0, 0, 1e-6f );
	EXPECT_FALSE ( ProjectOntoPlaneUnit ( out, { 0, -1, 0 }, { 0, 1, 0 }));
	// The direction lies along the normal, so nothing is left to scale. The call returns false and
	// out keeps the earlier result.
	EXPECT_V3_NEAR ( out, 1, 0, 0, 1e-6f );

	EXPECT_NEAR ( ElevationDeg ({ 1, 1, 0 }), 45.0f, 1e-4f );
	EXPECT_NEAR ( ElevationDeg ({ 0, -1, 0 }), -90.0f, 1e-4f );
	// Heading is 0 at -z and 90 at -x, unlike the yaw of DirectionToEuler, which is 0 at +z and 90
	// at +x.
	EXPECT_NEAR ( HeadingDeg ({ 0, 0, -1 }), 0.0f, 1e-4f );
	EXPECT_NEAR ( HeadingDeg ({ -1, 0, 0 }), 90.0f, 1e-4f );
	EXPECT_FLOAT_EQ ( HorizontalLength ({ 3, 100, 4 }), 5.0f );
	// The limit holds per component: the differences 0.1 and 0.05 pass, though the distance, about
	// 0.112, is over it.
	EXPECT_TRUE ( NearlyEqual3 ({ 1, 2, 3 }, { 1.1f, 2, 2.95f }, 0.1001f ));
	EXPECT_FALSE ( NearlyEqual3 ({ 1, 2, 3 }, { 1, 2.2f, 3 }, 0.1f ));
	EXPECT_FALSE ( NearlyEqual3 ({ kNaN, 2, 3 }, { 1, 2, 3 }, 0.1f ));
}

TEST ( RandomDirectionInCone, StaysWithinTheConeAboutX ) {
	AssertCapture asserts;
	RandomNumberGenerator rng;
	rng.Seed ( 7 );
	Vector3D out;
	for ( int i = 0; i < 200; ++i ) {
		RandomDirectionInCone ( out, rng, 1.0f, 1.0f );
		ASSERT_EQ ( out.x, 1.0f );
		ASSERT_NEAR ( out.y, 0.0f, 1e-6f );
		ASSERT_NEAR ( out.z, 0.0f, 1e-6f );
	}
	// Cosine falls as the angle grows, so the smaller angle gives the larger bound: x must lie
	// between about 0.766 and 0.985.
	const float cosMin = CosDeg ( 10.0f );
	const float cosMax = CosDeg ( 40.0f );
	for ( int i = 0; i < 200; ++i ) {
		RandomDirectionInCone ( out, rng, cosMin, cosMax );
		ASSERT_NEAR ( out.Length (), 1.0f, 1e-5f );
		ASSERT_LE ( out.x, cosMin + 1e-6f );
		ASSERT_GE ( out.x, cosMax - 1e-6f );
	}
	EXPECT_TRUE ( asserts.Expressions ().empty ());

	// The first call has its bounds in the wrong order, the second has them in order but outside [
	// -1, 1 ], so each reports one expression. The second still yields a unit vector.
	RandomDirectionInCone ( out, rng, 0.0f, 0.5f );
	RandomDirectionInCone ( out, rng, 2.0f, -2.0f );
	EXPECT_NEAR ( out.Length (), 1.0f, 1e-5f );
	EXPECT_EQ ( asserts.Expressions (), ( std::vector < std::string > { "fCosMin >= fCosMax", "fCosMin <= 1 && fCosMax >= -1" }));
}

TEST ( PackNormal, FieldsRoundTripWithinOneStep ) {
	// Fields are two's complement: -1 is -511 in 10 bits, 1024 - 511 = 513, and -1023 in 11 bits,
	// 2048 - 1023 = 1025.
	const struct { Vector3D v; u32 m101010; u32 m111110; } cases [] = {
		{{ 0, 0, 0 }, 0, 0 },
		{{ 1, -1, 1 }, 511u | ( 513u << 10 ) | ( 511u << 20 ), 1023u | ( 1025u << 11 ) | ( 511u << 22 )},
		// held to [ -1, 1 ] first; a NaN packs as 0
		{{ 5, -5, kNaN }, 511u | ( 513u << 10 ), 1023u | ( 1025u << 11 )},
	};
	for ( const auto& c : cases ) {
		EXPECT_EQ ( PackNormal101010 ( c.v ), c.m101010 );
		EXPECT_EQ ( PackNormal111110 ( c.v ), c.m111110 );
	}

	Vector3D back = UnpackNormal111110 ( PackNormal111110 ({ 1, -1, 1 }));
	EXPECT_V3_NEAR ( back, 1, -1, 1, 0 );
	back = UnpackNormal101010 ( PackNormal101010 ({ 1, -1, 1 }));
	EXPECT_V3_NEAR ( back, 1, -1, 1, 0 );

	const Vector3D v { 0.6f, -0.48f, 0.64f };
	back = UnpackNormal101010 ( PackNormal101010 ( v ));
	EXPECT_V3_NEAR ( back, v.x, v.y, v.z, 1.0f / 511.0f );
	back = UnpackNormal111110 ( PackNormal111110 ( v ));
	EXPECT_NEAR ( back.x, v.x, 1.0f / 1023.0f );
	EXPECT_NEAR ( back.y, v.y, 1.0f / 1023.0f );
	// z has 10 bits in this form against 11 for x and y, hence its coarser step.
	EXPECT_NEAR ( back.z, v.z, 1.0f / 511.0f );
	// bits 30 and 31 of the 10:10:10 form are ignored
	EXPECT_V3_NEAR ( UnpackNormal101010 ( 0xC0000000u | PackNormal101010 ( v )), back.x, back.y, back.z, 1.0f / 511.0f );
}

} // namespace
