/*
 * Shared kit for table-driven maths tests: a test file lists named checks in an array, and one
 * parameterised gtest runs each row's check, with the row's name as its test name.
 */
#ifndef TESTS_EDGE_CASE_TABLE_H
#define TESTS_EDGE_CASE_TABLE_H

#include "uslscore/math/USMetaVec2D.h"
#include "uslscore/math/USMetaVec3D.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <ostream>
#include <string>

// One row of a table of edge cases: a name and a check that runs its EXPECTs.
struct EdgeCase {
	const char*     mName;
	void            ( *mCheck )();
};

inline void PrintTo ( const EdgeCase& c, std::ostream* out ) {
	*out << c.mName;
}

// gtest accepts only letters, digits and underscores here, and the names within one table must
// differ.
inline std::string EdgeCaseName ( const ::testing::TestParamInfo < EdgeCase >& info ) {
	return info.param.mName;
}

typedef USMetaVec2D < float > Vec2;
typedef USMetaVec3D < float > Vec3;

const float kNaN = std::numeric_limits < float >::quiet_NaN ();
const float kInf = std::numeric_limits < float >::infinity ();

inline Vec2 V2 ( float x, float y ) { return { x, y }; }
inline Vec3 V3 ( float x, float y, float z ) { return { x, y, z }; }

// Evaluates v once per component, so pass a value or a call without side effects.
#define EXPECT_VEC2_NEAR(v, x, y, tol) \
	do { EXPECT_NEAR (( v ).mX, ( x ), ( tol )); EXPECT_NEAR (( v ).mY, ( y ), ( tol )); } while ( 0 )

#define EXPECT_VEC3_NEAR(v, x, y, z, tol) \
	do { EXPECT_NEAR (( v ).mX, ( x ), ( tol )); EXPECT_NEAR (( v ).mY, ( y ), ( tol )); EXPECT_NEAR (( v ).mZ, ( z ), ( tol )); } while ( 0 )

#endif
