/*
 * Checks quaternions against matrices built from the same angles, against hand-worked turns and
 * through round trips, then covers their packed 48 and 32 bit forms. Wrapper helpers return
 * results by value so that conversions can nest, and kAngleTable feeds both the Euler and the
 * packing tests. Rotations are mostly compared through a dot product that accepts q and -q alike;
 * component checks are used where the sign itself matters. Components are ordered x, y, z, w, and
 * public angles are in degrees, while Exp, Log and rotation vectors use radians.
 */
#include "QNEffects/Src/Math/Matrix.h"
#include "QNEffects/Src/Math/Quaternion.h"
#include "MathExpect.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

namespace {

Quaternion FromEuler ( const Vector3D& angles ) {
	Quaternion q;
	return q.FromEuler ( angles );
}

Quaternion FromAxisAngle ( const AxisAngle& a ) {
	Quaternion q;
	return q.FromAxisAngle ( a );
}

Vector3D Rotated ( const Quaternion& q, const Vector3D& v ) {
	Vector3D out;
	return q.Rotate ( out, v );
}

// Angles of every octant, the gimbal poles and the half turns.
const Vector3D kAngleTable [] = {
	{ 0, 0, 0 }, { 10, 20, 30 }, { -45, 60, -80 }, { 170, -30, 5 }, { 0, 90, 0 }, { 30, -90, 45 },
	{ 180, 0, 0 }, { 0, 180, 0 }, { 0, 0, 180 }, { -120, 200, 359 }, { 0.001f, -0.002f, 0.003f },
};

TEST ( Quaternion, NormalizeFallsBackOnTheIdentity ) {
	// Normalize returns the length from before the division. The second row, about 1.4e-6 long,
	// reports that length yet still becomes the identity, so a nonzero return does not mean the
	// direction was kept. A negative w keeps its sign.
	const struct { Quaternion mIn; float mLength; Quaternion mOut; } cases [] = {
		{{ 0, 0, 0, 0 }, 0.0f, { 0, 0, 0, 1 }},
		{{ 1e-6f, 0, -1e-6f, 0 }, std::sqrt ( 2e-12f ), { 0, 0, 0, 1 }},
		{{ 0, 0, 0, 2 }, 2.0f, { 0, 0, 0, 1 }},
		{{ 0, 0, 0, -3 }, 3.0f, { 0, 0, 0, -1 }},
		{{ 0, 3, 0, 4 }, 5.0f, { 0, 0.6f, 0, 0.8f }},
	};
	for ( const auto& c : cases ) {
		Quaternion q = c.mIn;
		EXPECT_FLOAT_EQ ( q.Normalize (), c.mLength );
		EXPECT_Q_NEAR ( q, c.mOut.x, c.mOut.y, c.mOut.z, c.mOut.w, 1e-6f );
	}
	Quaternion nan { kNaN, 0, 0, 1 };
	// Only the returned length is checked for NaN input; the components are left open.
	EXPECT_TRUE ( std::isnan ( nan.Normalize ()));
}

TEST ( Quaternion, FromEulerAgreesWithTheMatrixOfTheSameAngles ) {
	for ( const Vector3D& angles : kAngleTable ) {
		Matrix4x4 fromQuaternion;
		Matrix4x4 fromAngles;
		FromEuler ( angles ).ToMatrix ( fromQuaternion );
		EXPECT_TRUE ( MatricesNear ( fromQuaternion, fromAngles.FromEuler ( angles ), 2e-6f ))
			<< angles.x << " " << angles.y << " " << angles.z;

		// Turns an arbitrary vector by the quaternion itself and by the matrix, so Rotate is
		// checked apart from ToMatrix.
		const Vector3D v { 0.3f, -1.2f, 2.5f };
		Vector3D byMatrix;
		fromAngles.TransformDirection ( byMatrix, v );
		EXPECT_V3_NEAR ( Rotated ( FromEuler ( angles ), v ), byMatrix.x, byMatrix.y, byMatrix.z, 1e-5f );

		Vector3D back;
		Matrix4x4 rebuilt;
		FromEuler ( angles ).ToEuler ( back );
		// Table angles such as 200 and 359 may return as other triples, so the matrices are
		// compared rather than the angles.
		EXPECT_TRUE ( MatricesNear ( rebuilt.FromEuler ( back ), fromAngles, 1e-4f ));
	}
	// Fixes the direction of the turn with a worked value, which agreement between two conversions
	// could not do: 90 about Y takes X to minus Z.
	EXPECT_V3_NEAR ( Rotated ( FromEuler ({ 0, 90, 0 }), { 1, 0, 0 }), 0, 0, -1, 1e-6f );
}

TEST ( Quaternion, ProductsApplyTheRightFactorFirst ) {
	const Quaternion a = FromEuler ({ 10, 20, 30 });
	const Quaternion b = FromEuler ({ -50, 5, 70 });
	Quaternion ab;
	a.Multiply ( ab, b );
	const Vector3D v { 1, 2, 3 };
	// b turns the vector first and a second, the order a.Multiply ( ab, b ) must encode.
	const Vector3D expected = Rotated ( a, Rotated ( b, v ));
	EXPECT_V3_NEAR ( Rotated ( ab, v ), expected.x, expected.y, expected.z, 1e-5f );

	Quaternion inPlace = a;
	// The output is also the left operand, so the product has to be computed before a component is
	// overwritten.
	inPlace.Multiply ( inPlace, b );
	EXPECT_EQ ( std::memcmp ( &inPlace, &ab, sizeof ( ab )), 0 );
}

TEST ( Quaternion, FromMatrixTakesEachBranch ) {
	// The trace of a rotation is 1 + 2 cos ( angle ): about 2.53 at 40 degrees and -0.97 at 170.
	// Below 0 the largest diagonal element selects the branch, and the axis of each row decides
	// which one that is.
	const AxisAngle rotations [] = {
		{ 2.0f / 7.0f, 3.0f / 7.0f, 6.0f / 7.0f, 40.0f },  // trace above 0
		{ 1, 0, 0, 170 }, { 0, 1, 0, 170 }, { 0, 0, 1, 170 },   // each diagonal element largest
		{ 0.7071068f, 0.7071068f, 0, 180 },  // a tie of the first two
	};
	for ( const AxisAngle& a : rotations ) {
		const Quaternion q = FromAxisAngle ( a );
		Matrix4x4 m;
		Quaternion back;
		back.FromMatrixNormalized ( q.ToMatrix ( m ));
		// The branch taken may return -q for q, so the sign is ignored.
		EXPECT_TRUE ( SameRotation ( back, q, 1e-5f )) << a.angle;

		AxisAngle fromMatrix;
		fromMatrix.FromMatrix ( m );
		EXPECT_TRUE ( SameRotation ( FromAxisAngle ( fromMatrix ), q, 1e-5f ));
	}
}

TEST ( Quaternion, AxisAngleConversionsRoundTrip ) {
	AxisAngle out;
	Quaternion identity;
	identity.SetIdentity ().ToAxisAngle ( out );
	// The identity has no axis of its own; X with angle 0 is the fixed answer. The Quaternion here
	// merely carries four numbers into the macro.
	EXPECT_Q_NEAR ( Quaternion ({ out.x, out.y, out.z, out.angle }), 1, 0, 0, 0, 0 );

	FromAxisAngle ({ 0, 0, 1, 90 }).ToAxisAngle ( out );
	EXPECT_Q_NEAR ( Quaternion ({ out.x, out.y, out.z, out.angle }), 0, 0, 1, 90, 1e-4f );

	// a negative angle: the same rotation, every component negated
	const Quaternion negative = FromAxisAngle ({ 0, 1, 0, -90 });
	const Quaternion positive = FromAxisAngle ({ 0, -1, 0, 90 });
	// Compared component by component, because SameRotation would accept either sign and miss the
	// difference.
	EXPECT_Q_NEAR ( negative, -positive.x, -positive.y, -positive.z, -positive.w, 1e-6f );

	AxisAngle a;
	Vector3D angles;
	a.FromEuler ({ 10, 20, 30 }).ToEuler ( angles );
	EXPECT_V3_NEAR ( angles, 10, 20, 30, 1e-3f );

	Matrix4x4 m;
	Matrix4x4 viaQuaternion;
	FromAxisAngle ( a ).ToMatrix ( viaQuaternion );
	// Tolerance 0 requires the direct conversion and the one through a quaternion to agree
	// exactly.
	EXPECT_TRUE ( MatricesNear ( m.FromAxisAngle ( a ), viaQuaternion, 0 ));

	Quaternion log;
	log.LogFromAxisAngle ({ 0, 0, 1, 90 });
	// The logarithm is the axis times half the angle in radians: 90 degrees gives pi / 4 =
	// 0.7853982, with w at 0.
	EXPECT_Q_NEAR ( log, 0, 0, 0.7853982f, 0, 1e-6f );
}

TEST ( Quaternion, ExpAndLogUndoEachOther ) {
	const Vector3D v { 0.3f, -0.2f, 0.5f };
	Quaternion e;
	Quaternion log;
	// Exp takes a vector whose length is the half angle in radians, and Log gives that vector back
	// while the length stays below pi.
	e.Exp ( v ).Log ( log );
	EXPECT_Q_NEAR ( log, v.x, v.y, v.z, 0, 1e-6f );

	Quaternion byRotationVector;
	Vector3D half;
	// A rotation vector holds the full angle where Exp takes half of it, so v is doubled to reach
	// the same quaternion.
	byRotationVector.FromRotationVector ( v.Scale ( 2.0f, half ));
	EXPECT_Q_NEAR ( byRotationVector, e.x, e.y, e.z, e.w, 1e-6f );

	// the zero vector and the identity
	EXPECT_Q_NEAR ( e.Exp ({ 0, 0, 0 }), 0, 0, 0, 1, 0 );
	// A zero vector has no axis to divide out; the result must be the exact identity, not NaN.
	EXPECT_Q_NEAR ( byRotationVector.FromRotationVector ({ 0, 0, 0 }), 0, 0, 0, 1, 0 );
	EXPECT_Q_NEAR ( e.SetIdentity ().Log ( log ), 0, 0, 0, 0, 0 );
}

TEST ( Quaternion, FromToTakesTheShortestTurn ) {
	const float h = std::sqrt ( 0.5f );
	Quaternion q;
	// X to Y is a quarter turn about Z, and the sine and cosine of its half angle, 45 degrees, are
	// both sqrt ( 0.5 ).
	EXPECT_Q_NEAR ( q.FromTo ({ 1, 0, 0 }, { 0, 1, 0 }, { 0, 0, 1 }), 0, 0, h, h, 1e-6f );
	// opposite: half a turn about the fallback axis
	EXPECT_Q_NEAR ( q.FromTo ({ 1, 0, 0 }, { -1, 0, 0 }, { 0, 1, 0 }), 0, 1, 0, 0, 1e-6f );
	// opposite with a fallback along them: about an axis across them
	q.FromTo ({ 1, 0, 0 }, { -1, 0, 0 }, { 1, 0, 0 });
	// With the fallback along the vectors no one axis is prescribed, so only the image of the
	// vector is checked.
	EXPECT_V3_NEAR ( Rotated ( q, { 1, 0, 0 }), -1, 0, 0, 1e-6f );

	// The last pair has a dot of -0.998, near opposite but still above the cutoff, so it must
	// reach its target by the ordinary path.
	const Vector3D pairs [][ 2 ] = {
		{{ 0, 0, 1 }, { 0.6f, 0, 0.8f }}, {{ 0.48f, 0.6f, 0.64f }, { -0.6f, 0.8f, 0 }}, {{ 0, 1, 0 }, { 0, -0.998f, 0.06321f }},
	};
	for ( const auto& pair : pairs ) {
		q.FromTo ( pair [ 0 ], pair [ 1 ], { 0, 1, 0 });
		EXPECT_V3_NEAR ( Rotated ( q, pair [ 0 ]), pair [ 1 ].x, pair [ 1 ].y, pair [ 1 ].z, 1e-4f );
	}
	// below a dot of -0.99925 the pair counts as opposite
	q.FromTo ({ 0, 1, 0 }, { 0, -0.9999f, 0.01414f }, { 1, 0, 0 });
	// With a dot of -0.9999 the result is exactly the half turn about the fallback X. It sends Y
	// to minus Y and misses the requested target by about 0.014, the price of treating the pair as
	// opposite.
	EXPECT_Q_NEAR ( q, 1, 0, 0, 0, 1e-6f );

	// zero vectors turn nothing; NaN gives NaN without a crash
	EXPECT_Q_NEAR ( q.FromTo ({ 0, 0, 0 }, { 1, 0, 0 }, { 0, 1, 0 }), 0, 0, 0, 1, 1e-6f );
	q.FromTo ({ kNaN, 0, 0 }, { 1, 0, 0 }, { 0, 1, 0 });
	EXPECT_TRUE ( std::isnan ( q.w ));
}

TEST ( Quaternion, FromZToAndFromYToTurnTheirAxis ) {
	const Vector3D targets [] = {{ 1, 0, 0 }, { 0, 0.6f, -0.8f }, { 0, 0, 1 }, { 0, 0, -1 }, { 0, 1, 0 }, { 0, -1, 0 }};
	for ( const Vector3D& v : targets ) {
		Quaternion q;
		EXPECT_V3_NEAR ( Rotated ( q.FromZTo ( v ), { 0, 0, 1 }), v.x, v.y, v.z, 1e-6f );
		EXPECT_V3_NEAR ( Rotated ( q.FromYTo ( v ), { 0, 1, 0 }), v.x, v.y, v.z, 1e-6f );
	}
	Quaternion q;
	// Straight back there is no unique axis. The fixed choices are a half turn about Y for FromZTo
	// and one about Z for FromYTo.
	EXPECT_Q_NEAR ( q.FromZTo ({ 0, 0, -1 }), 0, 1, 0, 0, 0 );
	EXPECT_Q_NEAR ( q.FromYTo ({ 0, -1, 0 }), 0, 0, 1, 0, 0 );
}

TEST ( Quaternion, LookRotationAndAlignUpAimZAndLeanYTowardUp ) {
	// mExpectedUp is mUp with its part along the forward removed, then normalized. In the last row
	// ( 0, 1, 0 ) - 0.6 ( 0, 0.6, 0.8 ) = ( 0, 0.64, -0.48 ), which has length 0.8 and gives ( 0,
	// 0.8, -0.6 ).
	const struct { Vector3D mForward, mUp, mExpectedUp; } cases [] = {
		{{ 1, 0, 0 }, { 0, 1, 0 }, { 0, 1, 0 }},
		{{ 0, 0, -1 }, { 0, 1, 0 }, { 0, 1, 0 }},
		{{ 0, 0, 1 }, { 1, 1, 0 }, { 0.7071068f, 0.7071068f, 0 }},
		{{ 0, 0.6f, 0.8f }, { 0, 1, 0 }, { 0, 0.8f, -0.6f }},
	};
	for ( const auto& c : cases ) {
		Quaternion q;
		q.LookRotation ( c.mForward, c.mUp );
		EXPECT_V3_NEAR ( Rotated ( q, { 0, 0, 1 }), c.mForward.x, c.mForward.y, c.mForward.z, 1e-5f );
		EXPECT_V3_NEAR ( Rotated ( q, { 0, 1, 0 }), c.mExpectedUp.x, c.mExpectedUp.y, c.mExpectedUp.z, 1e-5f );

		Quaternion aligned;
		// AlignUp may only roll about the forward axis, so the forward direction before and after
		// has to match.
		FromEuler ({ 30, 40, 50 }).AlignUp ( c.mUp, aligned );
		const Vector3D forward = Rotated ( FromEuler ({ 30, 40, 50 }), { 0, 0, 1 });
		EXPECT_V3_NEAR ( Rotated ( aligned, { 0, 0, 1 }), forward.x, forward.y, forward.z, 1e-5f );
		Vector3D side;
		// The new Y has no part along the side vector, so it lies in the plane of the forward and
		// mUp. That leaves two opposite directions, and the sign check on the next line picks the
		// one toward mUp.
		EXPECT_NEAR ( Rotated ( aligned, { 0, 1, 0 }).Dot ( c.mUp.CrossUnit ( side, forward )), 0.0f, 1e-5f );
		EXPECT_GT ( Rotated ( aligned, { 0, 1, 0 }).Dot ( c.mUp ), 0.0f );
	}
}

TEST ( Quaternion, TwistKeepsTheTurnAboutTheAxis ) {
	const Quaternion aboutY = FromAxisAngle ({ 0, 1, 0, 30 });
	Quaternion q;
	// A turn about X applied after one about Y. The X turn adds nothing about Y, so the twist
	// about Y must give back the 30 degrees.
	FromAxisAngle ({ 1, 0, 0, 40 }).Multiply ( q, aboutY );
	Quaternion twist;
	q.Twist ( twist, { 0, 1, 0 });
	EXPECT_TRUE ( SameRotation ( twist, aboutY, 1e-6f ));
}

TEST ( Quaternion, FromDirectionAimsZ ) {
	const Vector3D directions [] = {{ 1, 0, 0 }, { 0, 0, -1 }, { 0.48f, 0.6f, 0.64f }, { 0, -1, 0 }};
	for ( const Vector3D& v : directions ) {
		Quaternion q;
		// Only the Z axis is checked; the roll about the direction is left open.
		EXPECT_V3_NEAR ( Rotated ( q.FromDirection ( v ), { 0, 0, 1 }), v.x, v.y, v.z, 1e-5f );
	}
}

// A pair at dot 0.9995 interpolates linearly (Nlerp, bit for bit); one at
// 0.998 by the sine weights, written out here.
TEST ( Quaternion, SlerpTakesTheLinearPathOnlyForClosePairs ) {
	Quaternion a;
	a.SetIdentity ();
	for ( float d : { 0.9995f, 0.998f }) {
		// a is the identity, so the dot of the pair is just the w of b. Building b from d puts the
		// pair on a chosen side of the threshold, and the ASSERT makes sure the dot is exact.
		const Quaternion b { std::sqrt ( 1.0f - d * d ), 0, 0, d };
		ASSERT_EQ ( a.Dot ( b ), d );
		const float t = 0.3f;

		Quaternion linear;
		a.Nlerp ( linear, b, t );
		const float fAngle = AcosDeg ( d );
		// The usual division of both weights by the sine of the whole angle is left out, as
		// Normalize cancels any common factor.
		const float w1 = SinDeg (( 1.0f - t ) * fAngle );
		const float w2 = SinDeg ( t * fAngle );
		Quaternion sine { a.x * w1 + b.x * w2, a.y * w1 + b.y * w2, a.z * w1 + b.z * w2, a.w * w1 + b.w * w2 };
		sine.Normalize ();
		ASSERT_NE ( std::memcmp ( &linear, &sine, sizeof ( sine )), 0 ) << "the two paths must differ to be told apart";

		Quaternion slerp;
		a.Slerp ( slerp, b, t, false );
		// A bitwise comparison, so Slerp has to compute its weights and sums in the same form as
		// above. The 0.999 merely sorts the two test values; the test shows that the real switch
		// lies between 0.998 and 0.9995.
		EXPECT_EQ ( std::memcmp ( &slerp, d > 0.999f ? &linear : &sine, sizeof ( slerp )), 0 ) << d;
	}
}

TEST ( Quaternion, SlerpFollowsTheArc ) {
	const Quaternion a = FromAxisAngle ({ 0, 0, 1, 0 });
	const Quaternion b = FromAxisAngle ({ 0, 0, 1, 90 });
	Quaternion out;
	EXPECT_TRUE ( SameRotation ( a.Slerp ( out, b, 0.5f, false ), FromAxisAngle ({ 0, 0, 1, 45 }), 1e-6f ));
	EXPECT_TRUE ( SameRotation ( a.Slerp ( out, b, 0.0f, false ), a, 1e-6f ));
	EXPECT_TRUE ( SameRotation ( a.Slerp ( out, b, 1.0f, false ), b, 1e-6f ));

	// the shorter way round: b = -a comes back as a
	const Quaternion q = FromEuler ({ 10, 20, 30 });
	const Quaternion minusQ { -q.x, -q.y, -q.z, -q.w };
	// The dot of q and -q is -1. With the flag set the second is negated first, so both ends are q
	// and the components return unchanged, sign included.
	EXPECT_Q_NEAR ( q.Slerp ( out, minusQ, 0.4f, true ), q.x, q.y, q.z, q.w, 1e-6f );
	EXPECT_TRUE ( SameRotation ( Quaternion::NlerpShortest ( out, q, minusQ, 0.5f, true ), q, 1e-6f ));
	// without it the halfway point of q and -q has no length: the identity
	EXPECT_Q_NEAR ( Quaternion::NlerpShortest ( out, q, minusQ, 0.5f, false ), 0, 0, 0, 1, 0 );

	// a 200 degree arc, the long way and the short way
	const Quaternion far = FromAxisAngle ({ 0, 0, 1, 200 });
	// A 200 degree turn has a negative w, so its dot with the identity is negative. Without the
	// flag the midpoint follows the long arc to 100 degrees; with it the arc runs 160 degrees the
	// other way and its midpoint is -80.
	EXPECT_TRUE ( SameRotation ( a.Slerp ( out, far, 0.5f, false ), FromAxisAngle ({ 0, 0, 1, 100 }), 1e-5f ));
	EXPECT_TRUE ( SameRotation ( a.Slerp ( out, far, 0.5f, true ), FromAxisAngle ({ 0, 0, 1, -80 }), 1e-5f ));
}

TEST ( Quaternion, SquadBarycentricAndScaleRotationStayOnTheirRotations ) {
	const Quaternion q0 = FromEuler ({ 10, 0, 0 });
	const Quaternion q1 = FromEuler ({ 0, 50, 0 });
	const Quaternion q2 = FromEuler ({ 0, 0, -70 });
	Quaternion out;

	EXPECT_TRUE ( SameRotation ( Quaternion::Squad ( out, q1, q1, q1, q1, 0.3f ), q1, 1e-6f ));
	// The last two arguments are both q2, so t = 1 must end there whichever of them acts as the
	// end point.
	EXPECT_TRUE ( SameRotation ( Quaternion::Squad ( out, q0, q1, q2, q2, 1.0f ), q2, 1e-6f ));

	// The two numbers weight q1 and q2: ( 1, 0 ) gives q1 alone and ( 0, 1 ) gives q2.
	EXPECT_TRUE ( SameRotation ( Quaternion::Barycentric ( out, q0, q1, q2, 1, 0 ), q1, 1e-6f ));
	EXPECT_TRUE ( SameRotation ( Quaternion::Barycentric ( out, q0, q1, q2, 0, 1 ), q2, 1e-6f ));
	// a degenerate sum stays at q0 instead of dividing 0 by 0
	EXPECT_TRUE ( SameRotation ( Quaternion::Barycentric ( out, q0, q1, q2, 0, 0 ), q0, 1e-6f ));
	// The weights 0.5 and -0.5 also sum to 0, without either being 0, so the guard has to look at
	// the sum.
	EXPECT_TRUE ( SameRotation ( Quaternion::Barycentric ( out, q0, q1, q2, 0.5f, -0.5f ), q0, 1e-6f ));

	const Quaternion quarter = FromAxisAngle ({ 0, 0, 1, 90 });
	EXPECT_TRUE ( SameRotation ( quarter.ScaleRotation ( out, 0.5f ), FromAxisAngle ({ 0, 0, 1, 45 }), 1e-6f ));
	EXPECT_TRUE ( SameRotation ( quarter.ScaleRotation ( out, 1.0f ), quarter, 1e-6f ));
	// Scaling by 0 gives the exact identity, whatever the axis was.
	EXPECT_Q_NEAR ( quarter.ScaleRotation ( out, 0.0f ), 0, 0, 0, 1, 0 );
}

TEST ( Matrix4x4, FromQuaternionTranslationScaleTurnsThenScalesThenShifts ) {
	const Quaternion q = FromEuler ({ 10, 20, 30 });
	Matrix4x4 m;
	m.FromQuaternionTranslationScale ( q, { 1, 2, 3 }, 2.0f );
	const Vector3D p { 0.5f, -1, 2 };
	Vector3D turned = Rotated ( q, p );
	Vector3D mapped;
	m.TransformDirection ( mapped, p );
	// TransformDirection leaves the translation out, so this sees only the turn and the scale of
	// 2; the shift is read from elements 12 to 14 and must not be scaled.
	EXPECT_V3_NEAR ( mapped, 2 * turned.x, 2 * turned.y, 2 * turned.z, 1e-5f );
	EXPECT_V3_NEAR ( Vector3D ({ m.m [ 12 ], m.m [ 13 ], m.m [ 14 ]}), 1, 2, 3, 0 );
	EXPECT_EQ ( m.m [ 15 ], 1.0f );

	Matrix4x4 unscaled;
	unscaled.FromQuaternionTranslation ( q, { 1, 2, 3 });
	EXPECT_NEAR ( unscaled.m [ 0 ] * 2.0f, m.m [ 0 ], 1e-6f );
}

//----------------------------------------------------------------//
// Packed quaternions

// Unit quaternions of every largest component and both of its signs.
std::vector < Quaternion > PackingQuaternions () {
	std::vector < Quaternion > quaternions;
	for ( const Vector3D& angles : kAngleTable ) {
		Quaternion q = FromEuler ( angles );
		quaternions.push_back ( q );
		// The negated copy describes the same rotation but flips the sign of the largest
		// component, which takes the packer down its other sign path.
		quaternions.push_back ({ -q.x, -q.y, -q.z, -q.w });
	}
	// Ties for the largest component: four equal values, then two of equal size and opposite sign.
	quaternions.push_back ({ 0.5f, 0.5f, 0.5f, 0.5f });
	quaternions.push_back ({ 0.7071068f, -0.7071068f, 0, 0 });
	return quaternions;
}

// The stored components come back within one step below their values (a
// truncation); the dropped one is rebuilt positive, so a quaternion whose
// largest component was negative comes back negated.
void ExpectRoundTrip ( const Quaternion& q, const Quaternion& back, float fStep ) {
	const float in [ 4 ] = { q.x, q.y, q.z, q.w };
	const float out [ 4 ] = { back.x, back.y, back.z, back.w };
	u32 uLargest = 0;
	for ( u32 i = 1; i < 4; ++i ) {
		// The strict comparison lets the first of equal components win. For ( 0.7071068,
		// -0.7071068, 0, 0 ) that is x; a packer that dropped y would return the opposite signs
		// and fail here.
		if ( std::fabs ( in [ i ]) > std::fabs ( in [ uLargest ])) uLargest = i;
	}
	// Mirrors the packer, which negates the whole quaternion when the dropped component is
	// negative so that its sign need not be stored.
	float fSign = in [ uLargest ] < 0.0f ? -1.0f : 1.0f;
	for ( u32 i = 0; i < 4; ++i ) {
		if ( i == uLargest ) {
			EXPECT_GT ( out [ i ], 0.0f );
			continue;
		}
		float fStored = fSign * in [ i ];
		// Truncation can only lower a stored value, so the result lies between one step below and
		// the value itself; the 1e-6 allows for float rounding.
		EXPECT_LE ( out [ i ], fStored + 1e-6f ) << "component " << i;
		EXPECT_GE ( out [ i ], fStored - fStep - 1e-6f ) << "component " << i;
	}
	EXPECT_TRUE ( SameRotation ( q, back, 4.0f * fStep ));
}

TEST ( PackedQuaternion, FortyEightBitsRoundTripWithinOneStep ) {
	for ( const Quaternion& q : PackingQuaternions ()) {
		PackedQuaternion48 packed = PackQuaternion48 ( q );
		// Two index bits and three 15 bit fields make 47 bits, so anything from bit 47 up would be
		// a field spilling over.
		EXPECT_EQ ( packed.m_uBits >> 47, 0u );
		Quaternion back;
		UnpackQuaternion48 ( packed.LowWord (), packed.HighWord (), back );
		ExpectRoundTrip ( q, back, 1.0f / 23169.767578125f );
	}
}

TEST ( PackedQuaternion, ThirtyTwoBitsRoundTripWithinOneStep ) {
	for ( const Quaternion& q : PackingQuaternions ()) {
		Quaternion back;
		// The fields here are 10 bits wide, at shifts 2, 12 and 22, so the step is about 0.0014
		// against 0.00004 in the 48 bit form.
		UnpackQuaternion32 ( PackQuaternion32 ( q ).m_uBits, back );
		ExpectRoundTrip ( q, back, 1.0f / 723.3702392578125f );
	}
}

TEST ( PackedQuaternion, TheIdentityStoresIndexThreeAndTruncatedHalves ) {
	Quaternion identity;
	identity.SetIdentity ();
	const PackedQuaternion48 packed = PackQuaternion48 ( identity );
	// Index 3 in the low two bits says that w was dropped. The other components are 0, the middle
	// of the range, which falls at 16383.5 and truncates to 16383. The last field needs the u64
	// cast, since shifting a 32 bit value by 32 is undefined.
	EXPECT_EQ ( packed.m_uBits, 3u | ( 16383u << 2 ) | ( 16383u << 17 ) | (( u64 )16383 << 32 ));
	EXPECT_EQ ( packed.LowWord (), 3u | ( 16383u << 2 ) | ( 16383u << 17 ));
	// The third field starts at bit 32, so it fills the high word alone.
	EXPECT_EQ ( packed.HighWord (), 16383u );
	Quaternion back;
	UnpackQuaternion48 ( packed.LowWord (), packed.HighWord (), back );
	// Losing half a step to truncation brings each zero back as -0.5 / 23169.77, about -2.16e-5,
	// so even the identity does not survive packing exactly.
	const float fOffset = -0.5f * ( 1.0f / 23169.767578125f );
	// w is 1 - 1.4e-9 before it rounds to a float
	EXPECT_Q_NEAR ( back, fOffset, fOffset, fOffset, 1.0f, 1e-9f );
	EXPECT_NEAR ( back.x, -2.16e-5f, 1e-7f );

	EXPECT_EQ ( PackQuaternion32 ( identity ).m_uBits, 3u | ( 511u << 2 ) | ( 511u << 12 ) | ( 511u << 22 ));
}

// Words that no unit quaternion packs to (the three stored values sum to
// more than 1) and quaternions that are not unit give finite values.
TEST ( PackedQuaternion, ForeignWordsAndQuaternionsStayFinite ) {
	Quaternion back;
	UnpackQuaternion48 ( 0xFFFFFFFF, 0xFFFFFFFF, back );
	// The low bits 11 select w for rebuilding. With all three fields at their maximum, 1 minus
	// their squares is negative, and w must become 0 instead of the root of a negative number.
	EXPECT_EQ ( back.w, 0.0f );
	EXPECT_TRUE ( std::isfinite ( back.x ) && std::isfinite ( back.y ) && std::isfinite ( back.z ));
	// The word ends in binary 10, index 2, so z is the component rebuilt here.
	UnpackQuaternion32 ( 0xFFFFFFFE, back );
	EXPECT_EQ ( back.z, 0.0f );

	for ( const Quaternion& q : { Quaternion { kNaN, kNaN, kNaN, kNaN }, Quaternion { 1e30f, -1e30f, 0, 5 }, Quaternion { 0, 0, 0, 0 }}) {
		PackedQuaternion48 packed = PackQuaternion48 ( q );
		// Oversized and NaN components must still be held to their 15 bits, or they would
		// overwrite neighbouring fields.
		EXPECT_EQ ( packed.m_uBits >> 47, 0u );
		UnpackQuaternion48 ( packed.LowWord (), packed.HighWord (), back );
		// A NaN or infinite component makes the sum non-finite too, so one check covers the four
		// of them.
		EXPECT_TRUE ( std::isfinite ( back.x + back.y + back.z + back.w ));
		UnpackQuaternion32 ( PackQuaternion32 ( q ).m_uBits, back );
		EXPECT_TRUE ( std::isfinite ( back.x + back.y + back.z + back.w ));
	}
}

} // namespace
