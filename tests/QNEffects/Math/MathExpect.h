/*
 * Gives the effects math tests their shared checks: bit-exact views of a float, per-component
 * tolerance macros, and predicates for whole matrices and rotations. The predicates return an
 * AssertionResult, so a failing EXPECT_TRUE prints the element or the two quaternions that differ.
 */
#ifndef TESTS_QN_EFFECTS_MATH_EXPECT_H
#define TESTS_QN_EFFECTS_MATH_EXPECT_H

#include "QNEffects/Src/Math/Matrix.h"
#include "QNEffects/Src/Math/Quaternion.h"

#include <gtest/gtest.h>

#include <cstring>
#include <limits>

// Checks shared by the effects math tests.

const float kNaN = std::numeric_limits < float >::quiet_NaN ();
const float kInf = std::numeric_limits < float >::infinity ();

inline u32 Bits ( float f ) {
	u32 bits;
	memcpy ( &bits, &f, sizeof ( bits ));
	return bits;
}

inline float FromBits ( u32 bits ) {
	float f;
	memcpy ( &f, &bits, sizeof ( f ));
	return f;
}

// The macro names v three times, so a call passed as v runs three times and must give the same
// result each time.
#define EXPECT_V3_NEAR(v, ex, ey, ez, tol) \
	do { EXPECT_NEAR (( v ).x, ( ex ), ( tol )); EXPECT_NEAR (( v ).y, ( ey ), ( tol )); EXPECT_NEAR (( v ).z, ( ez ), ( tol )); } while ( 0 )

#define EXPECT_Q_NEAR(q, ex, ey, ez, ew, tol) \
	do { EXPECT_NEAR (( q ).x, ( ex ), ( tol )); EXPECT_NEAR (( q ).y, ( ey ), ( tol )); \
		EXPECT_NEAR (( q ).z, ( ez ), ( tol )); EXPECT_NEAR (( q ).w, ( ew ), ( tol )); } while ( 0 )

// Every element within tol.
inline ::testing::AssertionResult MatricesNear ( const Matrix4x4& a, const Matrix4x4& b, float tol ) {
	for ( int i = 0; i < 16; ++i ) {
		// Written as a negated <= so that a NaN difference fails; a plain > would be false for NaN
		// and let it pass.
		if ( !( std::fabs ( a.m [ i ] - b.m [ i ]) <= tol )) {
			return ::testing::AssertionFailure () << "element " << i << ": " << a.m [ i ] << " vs " << b.m [ i ];
		}
	}
	return ::testing::AssertionSuccess ();
}

inline Matrix4x4 Identity () {
	Matrix4x4 m;
	return m.SetIdentity ();
}

// q and -q are the same rotation.
inline ::testing::AssertionResult SameRotation ( const Quaternion& a, const Quaternion& b, float tol ) {
	// Holds for unit quaternions, whose dot is 1 for equal ones and -1 for q and -q.
	float d = std::fabs ( a.Dot ( b ));
	if ( std::fabs ( d - 1.0f ) <= tol ) return ::testing::AssertionSuccess ();
	return ::testing::AssertionFailure () << "( " << a.x << ", " << a.y << ", " << a.z << ", " << a.w << " ) vs ( "
		<< b.x << ", " << b.y << ", " << b.z << ", " << b.w << " )";
}

#endif
