/*
 * Checks USQuaternion's conversions to and from Euler angles, axis and angle, and matrices,
 * together with slerp, products and normalizing. One parameterized suite sends rows of angles
 * through the quaternion and back. The other runs a table of named lambdas, each with its own
 * local quaternions, so the order of the tests does not matter. Since q and -q are the same
 * rotation, comparisons after a matrix conversion allow for the sign.
 */
#include "EdgeCaseTable.h"

#include "uslscore/math/USAffine3D.h"
#include "uslscore/math/USMatrix4x4.h"
#include "uslscore/math/USQuaternion.h"

#include <cmath>
#include <cstddef>

namespace {

// The scalar part comes first in memory, the same order as the arguments of Set.
static_assert ( sizeof ( USQuaternion ) == 4 * sizeof ( float ) && offsetof ( USQuaternion, mW ) == 0, "USQuaternion layout: w, x, y, z" );

USQuaternion Quat ( float w, float x, float y, float z ) {
	USQuaternion q;
	q.Set ( w, x, y, z );
	return q;
}

// Angles are in degrees, unlike the radians of USAffine3D::SetScaleRotateTranslate.
USQuaternion FromEuler ( float x, float y, float z ) {
	USQuaternion q;
	q.FromEuler ( x, y, z );
	return q;
}

void ExpectQuatNear ( const USQuaternion& q, float w, float x, float y, float z, float tol ) {
	EXPECT_NEAR ( q.mW, w, tol );
	EXPECT_NEAR ( q.mX, x, tol );
	EXPECT_NEAR ( q.mY, y, tol );
	EXPECT_NEAR ( q.mZ, z, tol );
}

// Prints all four components on failure, as one bad component usually needs the others to explain
// it.
void ExpectFinite ( const USQuaternion& q ) {
	EXPECT_TRUE ( std::isfinite ( q.mW ) && std::isfinite ( q.mX ) && std::isfinite ( q.mY ) && std::isfinite ( q.mZ ))
		<< q.mW << " " << q.mX << " " << q.mY << " " << q.mZ;
}

//----------------------------------------------------------------//
// Euler angles that come back unchanged through the quaternion.
struct EulerRow {
	float   mX, mY, mZ;
};

// Googletest finds this by argument-dependent lookup, so it has to stay in the same namespace as
// EulerRow.
void PrintTo ( const EulerRow& row, std::ostream* out ) {
	*out << "(" << row.mX << ", " << row.mY << ", " << row.mZ << ")";
}

class USQuaternionEulerRoundTrip : public ::testing::TestWithParam < EulerRow > {};

TEST_P ( USQuaternionEulerRoundTrip, ReturnsTheAngles ) {
	const EulerRow& row = GetParam ();
	float x, y, z;
	FromEuler ( row.mX, row.mY, row.mZ ).ToEuler ( x, y, z );
	EXPECT_NEAR ( x, row.mX, 1e-3f );
	EXPECT_NEAR ( y, row.mY, 1e-3f );
	EXPECT_NEAR ( z, row.mZ, 1e-3f );
}

// Only angles that come back as themselves belong here. y is recovered through an arcsine and must
// stay within -90..90; near those ends x and z can no longer be told apart, so the table stops at
// -89.
INSTANTIATE_TEST_SUITE_P ( Table, USQuaternionEulerRoundTrip, ::testing::Values (
	EulerRow { 0, 0, 0 },
	EulerRow { 90, 0, 0 },
	EulerRow { -40, 25, 70 },
	EulerRow { 10, 20, 30 },
	EulerRow { 170, -89, -170 },
	EulerRow { 0, 0, 180 }
));

//----------------------------------------------------------------//
const EdgeCase kCases [] = {

	{ "EulerZeroIsIdentity", [] {
		USQuaternion q = FromEuler ( 0, 0, 0 );
		EXPECT_EQ ( q.mW, 1.0f );
		EXPECT_EQ ( q.mX, 0.0f );
		EXPECT_EQ ( q.mY, 0.0f );
		EXPECT_EQ ( q.mZ, 0.0f );
		// The odd starting values show that ToEuler really writes all three outputs.
		float x = -7, y = -7, z = -7;
		Quat ( 1, 0, 0, 0 ).ToEuler ( x, y, z );
		EXPECT_EQ ( x, 0.0f );
		EXPECT_EQ ( y, 0.0f );
		EXPECT_EQ ( z, 0.0f );
	}},

	{ "EulerAxesLandInShiftedComponents", [] {
		// The x angle lands in mY, y in mZ and z in mX. A 90 degree turn has a half angle of 45,
		// hence 0.70711 twice.
		ExpectQuatNear ( FromEuler ( 90, 0, 0 ), 0.70711f, 0, 0.70711f, 0, 1e-5f );
		ExpectQuatNear ( FromEuler ( 0, 90, 0 ), 0.70711f, 0, 0, 0.70711f, 1e-5f );
		ExpectQuatNear ( FromEuler ( 0, 0, 90 ), 0.70711f, 0.70711f, 0, 0, 1e-5f );
		// Three nonzero angles also fix the order of the turns: the reverse order would give w =
		// 0.9516.
		ExpectQuatNear ( FromEuler ( 10, 20, 30 ), 0.9437f, 0.2685f, 0.1277f, 0.1449f, 1e-4f );
	}},

	{ "ToEulerClampsTheSine", [] {
		// 2 (w·z + y·x) lies just above 1 here.
		USQuaternion q = Quat ( 0.70711f, 0, 0, 0.70711f );
		float x, y, z;
		// 2 · 0.70711 · 0.70711 is about 1.000009, and an arcsine of that would be NaN without the
		// clamp.
		q.ToEuler ( x, y, z );
		EXPECT_EQ ( y, 90.0f );
		EXPECT_FALSE ( std::isnan ( x ) || std::isnan ( z ));
		Quat ( -0.70711f, 0, 0, 0.70711f ).ToEuler ( x, y, z );
		EXPECT_EQ ( y, -90.0f );
	}},

	{ "SlerpEqualReturnsFirst", [] {
		USQuaternion q = FromEuler ( 10, 20, 30 );
		USQuaternion r;
		// Equal inputs have an angle of 0 between them, and the usual weights would divide by its
		// sine.
		r.Slerp ( q, q, 0.7f );
		EXPECT_EQ ( r.mW, q.mW );
		EXPECT_EQ ( r.mX, q.mX );
		EXPECT_EQ ( r.mY, q.mY );
		EXPECT_EQ ( r.mZ, q.mZ );
	}},

	{ "SlerpEndsAndOrthogonalMidpoint", [] {
		USQuaternion q0 = Quat ( 1, 0, 0, 0 );
		USQuaternion q1 = Quat ( 0, 1, 0, 0 );
		USQuaternion r;
		// The dot product is 0, so the angle is 90 degrees and both weights are sin 45 / sin 90.
		r.Slerp ( q0, q1, 0.5f );
		float k = std::sin ( 3.14159265f / 4.0f );
		ExpectQuatNear ( r, k, k, 0, 0, 1e-6f );
		r.Slerp ( q0, q1, 0 );
		ExpectQuatNear ( r, 1, 0, 0, 0, 1e-6f );
		r.Slerp ( q0, q1, 1 );
		ExpectQuatNear ( r, 0, 1, 0, 0, 1e-6f );
	}},

	{ "SlerpAtTheAntipodeStaysFinite", [] {
		USQuaternion q = FromEuler ( 10, 20, 30 );
		USQuaternion antipode = q;
		// Opposite quaternions have a dot product near -1, where the sine of the angle is almost
		// 0. No single path between them is right, so only finite results are asked for.
		antipode.Scale ( -1 );
		USQuaternion beyond = antipode;
		beyond.Scale ( 1.0001f );      // dot product below -1
		for ( float t : { 0.0f, 0.25f, 0.5f, 1.0f }) {
			USQuaternion r;
			r.Slerp ( q, antipode, t );
			ExpectFinite ( r );
			r.Slerp ( q, beyond, t );
			ExpectFinite ( r );
		}
		USQuaternion r;
		r.Slerp ( Quat ( 1, 0, 0, 0 ), Quat ( -1, 0, 0, 0 ), 0.5f );
		ExpectFinite ( r );
	}},

	{ "AxisAngle", [] {
		Vec3 axis = V3 ( -7, -7, -7 );
		float degrees = -7;
		// The identity has no axis of its own; the y axis is returned with an angle of 0.
		Quat ( 1, 0, 0, 0 ).ToAxisAngle ( axis, degrees );
		EXPECT_EQ ( degrees, 0.0f );
		EXPECT_EQ ( axis, V3 ( 0, 1, 0 ));

		USQuaternion q;
		q.FromAxisAngle ( V3 ( 0, 0, 2 ), 60 );    // the axis is not normalized
		// The half angle is 30 degrees, so z is 2 · sin 30 = 1: an axis of length 2 gives a
		// quaternion that is not of unit length.
		ExpectQuatNear ( q, std::cos ( 0.5235988f ), 0, 0, 2 * 0.5f, 1e-6f );
		q.FromAxisAngle ( V3 ( 0, 0, 1 ), 60 );
		q.ToAxisAngle ( axis, degrees );
		EXPECT_NEAR ( degrees, 60.0f, 1e-4f );
		EXPECT_VEC3_NEAR ( axis, 0, 0, 1, 1e-6f );
	}},

	{ "MatrixConversions", [] {
		float identity [ 9 ] = { 1, 0, 0, 0, 1, 0, 0, 0, 1 };
		USQuaternion q;
		q.FromMatrix ( identity );
		ExpectQuatNear ( q, 1, 0, 0, 0, 0 );

		// Through every branch: small and large rotations about each axis.
		for ( const Vec3& angles : { V3 ( 10, 20, 30 ), V3 ( 170, 0, 0 ), V3 ( 0, 175, 0 ), V3 ( 0, 0, 178 ), V3 ( 120, -40, 160 )}) {
			USQuaternion start = FromEuler ( angles.mX, angles.mY, angles.mZ );
			USAffine3D affine;
			start.ToAffine ( affine );
			EXPECT_EQ ( affine.GetTranslation (), V3 ( 0, 0, 0 ));
			USQuaternion back;
			// Only the first nine floats are needed, and in USAffine3D these are the rotation; the
			// translation follows them.
			back.FromMatrix ( affine.m );
			// The conversion may return -q for q, so the sign is matched before comparing
			// components.
			if ( back.Dot ( start ) < 0 ) back.Scale ( -1 );
			ExpectQuatNear ( back, start.mW, start.mX, start.mY, start.mZ, 1e-5f );

			USMatrix4x4 mtx;
			start.ToMatrix4x4 ( mtx );
			EXPECT_EQ ( mtx.m [ 3 ], 0.0f );
			EXPECT_EQ ( mtx.m [ 12 ], 0.0f );
			EXPECT_EQ ( mtx.m [ 15 ], 1.0f );
			// Column 2, row 1 in both: 2 · 4 + 1 against 2 · 3 + 1.
			EXPECT_EQ ( mtx.m [ 9 ], affine.m [ 7 ]);
			USQuaternion back4;
			back4.FromMatrix4x4 ( mtx );
			EXPECT_NEAR ( std::fabs ( back4.Dot ( start )), 1.0f, 1e-5f );
		}
	}},

	{ "ArithmeticAndProduct", [] {
		USQuaternion q = Quat ( 1, 2, 3, 4 );
		USQuaternion p = q;
		p.Multiply ( Quat ( 1, 0, 0, 0 ));
		ExpectQuatNear ( p, 1, 2, 3, 4, 0 );
		EXPECT_EQ ( q.Dot ( Quat ( 1, 1, 1, 1 )), 10.0f );
		EXPECT_EQ ( q.LengthSquared (), 30.0f );
		// Step by step: (2, 3, 4, 5), then (0, 3, 4, 5), then doubled.
		q.Add ( Quat ( 1, 1, 1, 1 ));
		q.Sub ( Quat ( 2, 0, 0, 0 ));
		q.Scale ( 2 );
		ExpectQuatNear ( q, 0, 6, 8, 10, 0 );

		// q ⊗ this: the argument's rotation is applied after this one's.
		USQuaternion aboutX = FromEuler ( 0, 0, 90 );   // the z angle lands in x
		USQuaternion twice = aboutX;
		twice.Multiply ( aboutX );
		// Two quarter turns make a half turn, whose w is cos 90 = 0.
		ExpectQuatNear ( twice, 0, 1, 0, 0, 1e-6f );
		USQuaternion ij = Quat ( 0, 1, 0, 0 );
		ij.Multiply ( Quat ( 0, 0, 1, 0 ));             // j ⊗ i = -k
		ExpectQuatNear ( ij, 0, 0, 0, -1, 0 );
	}},

	{ "NormalizeZeroStaysFinite", [] {
		USQuaternion zero = Quat ( 0, 0, 0, 0 );
		zero.Normalize ();
		// A zero quaternion has no direction to keep, so only the absence of NaN and infinity is
		// required.
		ExpectFinite ( zero );
		USQuaternion q = Quat ( 0, 3, 0, 4 );
		q.Normalize ();
		ExpectQuatNear ( q, 0, 0.6f, 0, 0.8f, 1e-7f );
		q.Identity ();
		ExpectQuatNear ( q, 1, 0, 0, 0, 0 );
	}},
};

class USQuaternionEdgeCases : public ::testing::TestWithParam < EdgeCase > {};

TEST_P ( USQuaternionEdgeCases, Hold ) {
	GetParam ().mCheck ();
}

INSTANTIATE_TEST_SUITE_P ( Table, USQuaternionEdgeCases, ::testing::ValuesIn ( kCases ), EdgeCaseName );

} // namespace
