/*
 * Checks the 4x4 and 3x3 matrix builders, inverses, projections and camera matrices against points
 * worked out by hand and against one another. Matrices are stored by columns, with the axes at
 * elements 0, 4 and 8 and the translation at 12 to 14, and they act on column vectors. The small
 * helpers map points, form products by value and test whether a matrix is rigid. Tolerances of 0
 * and memcmp mark results that must be exact, so reordering the arithmetic in the library can
 * break those checks.
 */
#include "QNEffects/Src/Math/Matrix.h"
#include "QNEffects/Src/Math/Shape.h"
#include "support/AssertCapture.h"
#include "MathExpect.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

namespace {

// Adds the translation, which TransformDirection leaves out.
Vector3D TransformPoint ( const Matrix4x4& m, const Vector3D& p ) {
	Vector3D out;
	Vector3D t;
	m.TransformDirection ( out, p );
	return out += m.GetTranslation ( t );
}

// ( x', y', z', w' ) of a point, for projections.
Vector4D Project ( const Matrix4x4& m, const Vector3D& p ) {
	// The point has an implied w of 1, which is why elements 12 to 15 are added unscaled. Nothing
	// is divided here; perspective callers divide by w' themselves.
	const float* e = m.m;
	return {
		e [ 0 ] * p.x + e [ 4 ] * p.y + e [ 8 ] * p.z + e [ 12 ],
		e [ 1 ] * p.x + e [ 5 ] * p.y + e [ 9 ] * p.z + e [ 13 ],
		e [ 2 ] * p.x + e [ 6 ] * p.y + e [ 10 ] * p.z + e [ 14 ],
		e [ 3 ] * p.x + e [ 7 ] * p.y + e [ 11 ] * p.z + e [ 15 ],
	};
}

Matrix4x4 Product ( const Matrix4x4& a, const Matrix4x4& b ) {
	Matrix4x4 out;
	return Matrix4x4::Multiply ( out, a, b );
}

// An orthonormal rotation part: the rigid inverse is the inverse.
::testing::AssertionResult IsRigid ( const Matrix4x4& m ) {
	// With a scale of 2 in an axis the transpose would hold 2 where the true inverse holds 0.5, so
	// the two inverses part as soon as the axes are not orthonormal.
	Matrix4x4 rigid;
	Matrix4x4 general;
	if ( !m.Inverse ( general )) return ::testing::AssertionFailure () << "singular";
	return MatricesNear ( m.RigidInverse ( rigid ), general, 1e-5f );
}

TEST ( Matrix4x4, RotationsTurnRightHandedAndZeroIsExactlyTheIdentity ) {
	Matrix4x4 m;
	Vector3D v;
	// The macro rebuilds m on each of its evaluations, which does no harm because each builder
	// overwrites the whole matrix.
	EXPECT_V3_NEAR ( m.RotationZ ( 90 ).TransformDirection ( v, { 1, 0, 0 }), 0, 1, 0, 1e-6f );
	EXPECT_V3_NEAR ( m.RotationX ( 90 ).TransformDirection ( v, { 0, 1, 0 }), 0, 0, 1, 1e-6f );
	EXPECT_V3_NEAR ( m.RotationY ( 90 ).TransformDirection ( v, { 0, 0, 1 }), 1, 0, 0, 1e-6f );

	const Matrix4x4 identity = Identity ();
	// memcmp also tells -0.0f from 0.0f, so a turn by negative zero must not leave a negative zero
	// in the sine elements.
	for ( float zero : { 0.0f, -0.0f }) {
		EXPECT_EQ ( std::memcmp ( &m.RotationX ( zero ), &identity, sizeof ( m )), 0 );
		EXPECT_EQ ( std::memcmp ( &m.RotationY ( zero ), &identity, sizeof ( m )), 0 );
		EXPECT_EQ ( std::memcmp ( &m.RotationZ ( zero ), &identity, sizeof ( m )), 0 );
	}
}

// Multiply ( out, a, b ) applies b first; FromEuler is Rz Ry Rx.
TEST ( Matrix4x4, ProductsApplyTheRightFactorFirst ) {
	Matrix4x4 shift;
	Matrix4x4 turn;
	shift.Translation ( 10, 0, 0 );
	turn.RotationZ ( 90 );
	// The turn takes ( 1, 0, 0 ) to ( 0, 1, 0 ), then the shift gives ( 10, 1, 0 ). In the reverse
	// order below, the shift gives ( 11, 0, 0 ) and the turn ( 0, 11, 0 ).
	EXPECT_V3_NEAR ( TransformPoint ( Product ( shift, turn ), { 1, 0, 0 }), 10, 1, 0, 1e-5f );
	EXPECT_V3_NEAR ( TransformPoint ( Product ( turn, shift ), { 1, 0, 0 }), 0, 11, 0, 1e-5f );

	Matrix4x4 rx;
	Matrix4x4 ry;
	Matrix4x4 rz;
	Matrix4x4 euler;
	rx.RotationX ( 10 );
	ry.RotationY ( 20 );
	rz.RotationZ ( 30 );
	EXPECT_TRUE ( MatricesNear ( euler.FromEuler ({ 10, 20, 30 }), Product ( rz, Product ( ry, rx )), 1e-6f ));

	Matrix4x4 turned = shift;
	// RotateByEuler multiplies on the right, so the rotation acts before the existing shift and
	// the translation is not turned.
	turned.RotateByEuler ({ 10, 20, 30 });
	EXPECT_TRUE ( MatricesNear ( turned, Product ( shift, euler ), 1e-6f ));

	Vector3D v;
	// Forward is the Z axis of the Euler matrix, its third column, and must match exactly.
	EXPECT_V3_NEAR ( EulerToForward ({ 10, 20, 30 }, v ), euler.m [ 8 ], euler.m [ 9 ], euler.m [ 10 ], 0 );
	EXPECT_V3_NEAR ( EulerRotate ({ 10, 20, 30 }, v, { 0, 0, 1 }), euler.m [ 8 ], euler.m [ 9 ], euler.m [ 10 ], 0 );
	Matrix4x4 same;
	EXPECT_EQ ( std::memcmp ( &EulerToMatrix ({ 10, 20, 30 }, same ), &euler, sizeof ( euler )), 0 );
}

// Angles inside ToEuler's ranges come back as they went in; any others
// come back as angles of the same rotation.
TEST ( Matrix4x4, EulerAnglesSurviveARoundTrip ) {
	const Vector3D inRange [] = {{ 10, 20, 30 }, { -45, 60, -80 }, { 170, -30, 5 }, { 0, 0, 0 }, { -120, 75, 80 }};
	for ( const Vector3D& angles : inRange ) {
		Matrix4x4 m;
		Vector3D back;
		m.FromEuler ( angles ).ToEuler ( back );
		EXPECT_V3_NEAR ( back, angles.x, angles.y, angles.z, 2e-3f );
	}

	// These triples do not return as they went in, so only the rotations are compared. At a y of
	// 90 the x and z turns share one line, and many triples describe the same matrix.
	const Vector3D outOfRange [] = {{ 0, 0, 120 }, { 30, 100, 0 }, { 200, -170, -95 }, { 0, 90, 0 }};
	for ( const Vector3D& angles : outOfRange ) {
		Matrix4x4 m;
		Matrix4x4 rebuilt;
		Vector3D back;
		m.FromEuler ( angles ).ToEuler ( back );
		EXPECT_TRUE ( MatricesNear ( rebuilt.FromEuler ( back ), m, 1e-4f )) << angles.x << " " << angles.y << " " << angles.z;
	}
}

TEST ( Matrix4x4, InverseUndoesAndRefusesSingularMatrices ) {
	Matrix4x4 general;
	const float values [ 16 ] = { 2, 0.5f, -1, 0.1f, 0, 3, 0.25f, 0, 1, -2, 4, 0.2f, 5, 6, -7, 1 };
	general.Set ( values );
	Matrix4x4 inverse;
	float fDet = 0.0f;
	ASSERT_TRUE ( general.Inverse ( inverse, &fDet ));
	EXPECT_NE ( fDet, 0.0f );
	EXPECT_TRUE ( MatricesNear ( Product ( general, inverse ), Identity (), 1e-5f ));
	EXPECT_TRUE ( MatricesNear ( Product ( inverse, general ), Identity (), 1e-5f ));

	// in place
	Matrix4x4 self = general;
	// Source and destination are one object here, so Inverse may not overwrite an element it still
	// has to read.
	ASSERT_TRUE ( self.Inverse ( self ));
	EXPECT_EQ ( std::memcmp ( &self, &inverse, sizeof ( self )), 0 );

	Matrix4x4 singular = general;
	// A zero second column makes the determinant exactly 0.
	singular.m [ 4 ] = singular.m [ 5 ] = singular.m [ 6 ] = singular.m [ 7 ] = 0.0f;
	Matrix4x4 untouched;
	// Known values in the output show that a refused inversion writes nothing to it, though it
	// does store the determinant.
	untouched.Set ( values );
	fDet = 1.0f;
	EXPECT_FALSE ( singular.Inverse ( untouched, &fDet ));
	EXPECT_EQ ( fDet, 0.0f );
	EXPECT_EQ ( std::memcmp ( untouched.m, values, sizeof ( values )), 0 );
	EXPECT_TRUE ( MatricesNear ( singular.InverseOrIdentity ( untouched ), Identity (), 0.0f ));

	// a matrix of NaN answers NaN, no crash
	Matrix4x4 nan;
	for ( float& e : nan.m ) e = kNaN;
	// A NaN determinant does not compare equal to 0, so the call answers true. The return value
	// alone therefore cannot tell a caller that the result is usable.
	EXPECT_TRUE ( nan.Inverse ( untouched ));
	EXPECT_TRUE ( std::isnan ( untouched.m [ 0 ]));
}

TEST ( Matrix4x4, RigidInverseAndConjugatesAgreeWithTheGeneralInverse ) {
	Matrix4x4 rigid;
	rigid.FromEuler ({ 15, -40, 70 }).SetTranslation ({ 1, -2, 3 });
	Matrix4x4 fast;
	Matrix4x4 general;
	ASSERT_TRUE ( rigid.Inverse ( general ));
	EXPECT_TRUE ( MatricesNear ( rigid.RigidInverse ( fast ), general, 1e-5f ));
	Matrix4x4 inPlace = rigid;
	EXPECT_TRUE ( MatricesNear ( inPlace.RigidInverse ( inPlace ), general, 1e-5f ));

	Matrix4x4 a;
	// The scale makes this matrix non-rigid; only the matrix that conjugates has to be rigid.
	a.Scaling ( 2, 3, 4 ).SetTranslation ({ 5, 0, 0 });
	Matrix4x4 conjugated;
	Matrix4x4 back;
	// Forms rigid * a * inverse ( rigid ), as the last check spells out; InverseConjugate swaps
	// the two outer factors and so recovers a.
	rigid.Conjugate ( conjugated, a );
	EXPECT_TRUE ( MatricesNear ( rigid.InverseConjugate ( back, conjugated ), a, 1e-4f ));
	EXPECT_TRUE ( MatricesNear ( conjugated, Product ( Product ( rigid, a ), general ), 1e-5f ));
}

// Depth -near maps to 0 and -far to 1; the inverse undoes the projection.
TEST ( Matrix4x4, ProjectionsMapDepthZeroToOne ) {
	Matrix4x4 projection;
	Matrix4x4 inverse;
	projection.PerspectiveFov ( 60, 1.5f, 0.5f, 100 );
	inverse.PerspectiveFovInverse ( 60, 1.5f, 0.5f, 100 );
	// The camera looks down minus Z, so the near distance 0.5 lies at z = -0.5.
	const Vector4D nearPoint = Project ( projection, { 0, 0, -0.5f });
	const Vector4D farPoint = Project ( projection, { 0, 0, -100 });
	EXPECT_NEAR ( nearPoint.z / nearPoint.w, 0.0f, 1e-6f );
	EXPECT_NEAR ( farPoint.z / farPoint.w, 1.0f, 1e-5f );
	// 0.5235988 is 30 degrees in radians, half the field of view. At depth 10 the half height is
	// 10 tan ( 30 ), and the aspect 1.5 widens it to the right edge, where x / w is 1; the angle
	// is thus the vertical one.
	const Vector4D edge = Project ( projection, { std::tan ( 0.5235988f ) * 1.5f * 10, 0, -10 });
	EXPECT_NEAR ( edge.x / edge.w, 1.0f, 1e-5f );
	EXPECT_TRUE ( MatricesNear ( Product ( inverse, projection ), Identity (), 1e-5f ));

	// near = far and a zero aspect stay finite
	projection.PerspectiveFov ( 90, 0, 1, 1 );
	// The zero depth difference is replaced by -EPSILON and the zero aspect by EPSILON, which
	// gives large finite elements instead of infinities.
	EXPECT_FLOAT_EQ ( projection.m [ 10 ], 1.0f / -EPSILON );
	EXPECT_FLOAT_EQ ( projection.m [ 0 ], 1.0f / EPSILON );
	EXPECT_EQ ( projection.m [ 15 ], 0.0f );

	Matrix4x4 ortho;
	ortho.Ortho ( 8, 4, 1, 11 );
	inverse.OrthoInverse ( 8, 4, 1, 11 );
	// The volume is 8 wide and 4 high, so ( 4, 2 ) is its corner. w' stays 1 in this projection
	// and no division is needed.
	EXPECT_NEAR ( Project ( ortho, { 4, 2, -1 }).z, 0.0f, 1e-6f );
	EXPECT_NEAR ( Project ( ortho, { 4, 2, -11 }).z, 1.0f, 1e-6f );
	EXPECT_NEAR ( Project ( ortho, { 4, 2, -11 }).x, 1.0f, 1e-6f );
	EXPECT_TRUE ( MatricesNear ( Product ( inverse, ortho ), Identity (), 1e-6f ));
	ortho.Ortho ( 2, 2, 3, 3 );
	EXPECT_FLOAT_EQ ( ortho.m [ 10 ], 1.0f / -EPSILON );
}

TEST ( Matrix4x4, LookAtPutsTheEyeAtTheOriginLookingDownMinusZ ) {
	Matrix4x4 view;
	view.LookAt ({ 0, 0, 10 }, { 0, 0, 0 }, { 0, 3, 0 });
	EXPECT_V3_NEAR ( TransformPoint ( view, { 0, 0, 10 }), 0, 0, 0, 1e-5f );
	EXPECT_V3_NEAR ( TransformPoint ( view, { 0, 0, 0 }), 0, 0, -10, 1e-5f );
	// The up vector given has length 3, yet a point one unit above the eye stays one unit up:
	// LookAt normalizes its axes.
	EXPECT_V3_NEAR ( TransformPoint ( view, { 0, 1, 10 }), 0, 1, 0, 1e-5f );

	AssertCapture asserts;
	Matrix4x4 camera;
	camera.LookAtInverse ({ 0, 0, 10 }, { 0, 0, 0 }, { 0, 1, 0 });
	EXPECT_TRUE ( MatricesNear ( Product ( camera, view ), Identity (), 1e-5f ));
	EXPECT_TRUE ( asserts.Expressions ().empty ());

	// eye at the target: z falls back on ( 0, 0, -1 ), and the inverse
	// (which reports the case) stays the inverse
	view.LookAt ({ 1, 2, 3 }, { 1, 2, 3 }, { 0, 1, 0 });
	// Elements 2, 6 and 10 form the row that yields the view-space z, so they hold the camera's Z
	// axis.
	EXPECT_V3_NEAR ( Vector3D ({ view.m [ 2 ], view.m [ 6 ], view.m [ 10 ]}), 0, 0, -1, 0 );
	camera.LookAtInverse ({ 1, 2, 3 }, { 1, 2, 3 }, { 0, 1, 0 });
	EXPECT_TRUE ( MatricesNear ( Product ( camera, view ), Identity (), 1e-5f ));
	// Both LookAt and LookAtInverse ran on the coinciding points, but only one entry is recorded.
	ASSERT_EQ ( asserts.Expressions ().size (), 1u );
	EXPECT_EQ ( asserts.Expressions () [ 0 ], "vEyePt.DistanceSquared(vLookAtPt) > LARGE_EPSILON" );

	// an up along the view and a zero up still give a view
	for ( const Vector3D& up : { Vector3D { 0, 0, 1 }, Vector3D { 0, 0, 0 }}) {
		// Such an up leaves just the roll about the view line undecided, so the checks ask for a
		// rigid matrix and the right depth but not for particular X and Y axes.
		view.LookAt ({ 0, 0, 10 }, { 0, 0, 0 }, up );
		EXPECT_TRUE ( IsRigid ( view ));
		EXPECT_V3_NEAR ( TransformPoint ( view, { 0, 0, 0 }), 0, 0, -10, 1e-5f );
	}
}

TEST ( Matrix4x4, FromZAxisBuildsAnOrthonormalBasis ) {
	AssertCapture asserts;
	const float r = std::sqrt ( 1.0f / 3.0f );
	// One usable hint, then one parallel to the axis and one opposite to it and not of unit
	// length. The last two have a zero cross product with the axis and force another choice of
	// side vector.
	const Vector3D hints [] = {{ 0, 1, 0 }, { r, r, r }, { -2, -2, -2 }};
	for ( const Vector3D& hint : hints ) {
		Matrix4x4 m;
		m.FromZAxis ({ r, r, r }, hint );
		EXPECT_TRUE ( IsRigid ( m ));
		Vector3D x { m.m [ 0 ], m.m [ 1 ], m.m [ 2 ]};
		Vector3D y { m.m [ 4 ], m.m [ 5 ], m.m [ 6 ]};
		EXPECT_NEAR ( x.Length (), 1.0f, 1e-6f );
		EXPECT_NEAR ( y.Length (), 1.0f, 1e-6f );
		EXPECT_NEAR ( x.Dot ( y ), 0.0f, 1e-6f );
		// Tolerance 0: the Z axis is stored as given, not normalized again, which is why a
		// non-unit axis is reported below.
		EXPECT_V3_NEAR ( Vector3D ({ m.m [ 8 ], m.m [ 9 ], m.m [ 10 ]}), r, r, r, 0 );
	}
	EXPECT_TRUE ( asserts.Expressions ().empty ());

	Matrix4x4 m;
	m.FromZAxis ({ 0, 0, 2 }, { 0, 1, 0 });
	// The axis ( 0, 0, 2 ) has a squared length of 4, so the unit-length assert fires once.
	ASSERT_EQ ( asserts.Expressions ().size (), 1u );
	EXPECT_EQ ( asserts.Expressions () [ 0 ], "Abs(vZ.LengthSquared() - 1.f) < EPSILON_FOR_SQUARES" );
}

TEST ( Matrix4x4, ReflectionMirrorsAboutThePlane ) {
	AssertCapture asserts;
	// The plane is 2z - 10 = 0, that is z = 5, with a normal of length 2. Reflection has to allow
	// for that length: z = 3 is 2 below the plane and lands at 7.
	Plane plane { { 0, 0, 2 }, -10 };
	Matrix4x4 mirror;
	mirror.Reflection ( plane );
	EXPECT_V3_NEAR ( TransformPoint ( mirror, { 1, 2, 3 }), 1, 2, 7, 1e-5f );
	EXPECT_V3_NEAR ( TransformPoint ( mirror, { -4, 0, 5 }), -4, 0, 5, 1e-5f );
	EXPECT_TRUE ( MatricesNear ( Product ( mirror, mirror ), Identity (), 1e-5f ));
	EXPECT_TRUE ( asserts.Expressions ().empty ());

	// A zero normal has no direction to mirror along, and its length cannot be divided by; the
	// call reports this.
	mirror.Reflection ({{ 0, 0, 0 }, 1 });
	ASSERT_EQ ( asserts.Expressions ().size (), 1u );
	EXPECT_EQ ( asserts.Expressions () [ 0 ], "d < kfINFINITY" );
}

TEST ( Matrix4x4, OrthonormalizeKeepsTheYAxisDirection ) {
	Matrix4x4 m;
	// The columns are skewed axes of different lengths, then the translation 4, 5, 6, which must
	// survive unchanged.
	const float skewed [ 16 ] = { 2, 0.3f, 0.1f, 0, 0.2f, 3, 1e-6f, 0, 0, 0, 9, 0, 4, 5, 6, 1 };
	m.Set ( skewed ).Orthonormalize ();
	EXPECT_TRUE ( IsRigid ( m ));
	Vector3D y { 0.2f, 3, 0 };
	y.Normalize ();
	EXPECT_V3_NEAR ( Vector3D ({ m.m [ 4 ], m.m [ 5 ], m.m [ 6 ]}), y.x, y.y, y.z, 1e-6f );
	// Normalizing alone would leave about 3.3e-7 here; a component this small is expected to
	// become exactly 0.
	EXPECT_EQ ( m.m [ 6 ], 0.0f );
	EXPECT_V3_NEAR ( Vector3D ({ m.m [ 12 ], m.m [ 13 ], m.m [ 14 ]}), 4, 5, 6, 0 );
}

TEST ( Matrix4x4, BuildersPlaceTheirElements ) {
	Matrix4x4 m;
	Matrix4x4 t;
	m.FromAxes ({ 1, 2, 3 }, { 4, 5, 6 }, { 7, 8, 9 });
	// The same matrix given by rows: ( 1, 4, 7 ) holds the x components of the three axes passed
	// above.
	t.FromAxesTransposed ({ 1, 4, 7 }, { 2, 5, 8 }, { 3, 6, 9 });
	EXPECT_TRUE ( MatricesNear ( m, t, 0 ));
	EXPECT_EQ ( m.m [ 6 ], 6.0f );
	EXPECT_EQ ( m.m [ 15 ], 1.0f );

	Matrix3x3 r;
	const float rows [ 9 ] = { 1, 2, 3, 4, 5, 6, 7, 8, 9 };
	EXPECT_TRUE ( MatricesNear ( t.FromMatrix3x3 ( r.Set ( rows )), m, 0 ));

	// scale 3 along x + y, 1 across
	const float s = std::sqrt ( 0.5f );
	Vector3D v;
	m.AxisScale ({ s, s, 0 }, 3, 1 );
	// ( 1, 1, 0 ) lies along the axis and grows threefold, while ( 1, -1, 5 ) is perpendicular to
	// it and keeps its length.
	EXPECT_V3_NEAR ( m.TransformDirection ( v, { 1, 1, 0 }), 3, 3, 0, 1e-6f );
	EXPECT_V3_NEAR ( m.TransformDirection ( v, { 1, -1, 5 }), 1, -1, 5, 1e-6f );

	m.Scaling ({ 2, 3, 4 }).ScaleAxes ( 1, 2, 0.5f );
	EXPECT_V3_NEAR ( m.TransformDirection ( v, { 1, 1, 1 }), 2, 6, 2, 0 );
	EXPECT_V3_NEAR ( TransformPoint ( m.Translation ({ 1, 2, 3 }), { 1, 1, 1 }), 2, 3, 4, 0 );

	Vector4D a { 1, 2, 3, 4 };
	Vector4D b { 5, 6, 7, 8 };
	m.OuterProduct4 ( a, b );
	// The column comes from b and the row from a: column 2, row 1 is a.y * b.z = 2 * 7. The 3x3
	// and 2D versions use the same layout with strides of 3 and 2.
	EXPECT_EQ ( m.m [ 4 * 2 + 1 ], 2.0f * 7.0f );
	r.OuterProduct ({ 1, 2, 3 }, { 4, 5, 6 });
	EXPECT_EQ ( r.m [ 3 * 1 + 2 ], 3.0f * 5.0f );
	Matrix3x3 doubled;
	r.Scale ( doubled, 2.0f );
	r += r;
	// Adding a float to itself and doubling it give the same bits, so memcmp is a fair comparison.
	EXPECT_EQ ( std::memcmp ( &r, &doubled, sizeof ( r )), 0 );

	float outer [ 4 ];
	OuterProduct2D ({ 1, 2 }, { 3, 4 }, outer );
	EXPECT_EQ ( outer [ 0 ], 3.0f );
	EXPECT_EQ ( outer [ 1 ], 6.0f );
	EXPECT_EQ ( outer [ 2 ], 4.0f );
	EXPECT_EQ ( outer [ 3 ], 8.0f );
}

} // namespace
