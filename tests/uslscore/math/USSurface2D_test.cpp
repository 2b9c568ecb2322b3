/*
 * Checks USSurface2D, a line segment that faces one side, against a table of named edge cases.
 * Each row of kCases pairs a name with a check that captures nothing, and one parameterised test
 * runs a single row at a time, so rows share no state. Surfaces are built from two ends whose
 * order decides the facing. The hit and probe structs are passed in and updated by the calls, so
 * what they hold beforehand decides what a call accepts.
 */
#include "EdgeCaseTable.h"

#include "uslscore/math/USSurface2D.h"
#include "uslscore/math/USSurfaceFloorHit2D.h"
#include "uslscore/math/USSurfaceProbe2D.h"
#include "uslscore/math/USSurfaceSweepHit2D.h"

#include <cstddef>

namespace {

// Nine floats: normal 2, distance 1, tangent 2, t range 2 and x range 2.
static_assert ( sizeof ( USSurface2D ) == 9 * sizeof ( float ), "USSurface2D layout" );
static_assert ( sizeof ( USSurfaceProbe2D ) == 32 && offsetof ( USSurfaceProbe2D, mContactPoint ) == 16, "USSurfaceProbe2D layout" );
static_assert ( sizeof ( USSurfaceFloorHit2D ) == 8 + sizeof ( USSurface2D ), "USSurfaceFloorHit2D layout" );

USSurface2D Surface ( Vec2 p0, Vec2 p1 ) {
	USSurface2D surface;
	surface.Init ( p0, p1 );
	return surface;
}

// The segment from x = 0 to x = 10 on y = 0, facing up.
USSurface2D Floor () {
	// The right end comes first: swapping the ends would turn the normal to (0, -1), and FindFloor
	// would no longer accept the surface.
	return Surface ( V2 ( 10, 0 ), V2 ( 0, 0 ));
}

// An empty result for FindFloor, which keeps the highest surface. The start value has to lie below
// every candidate, since a floor under the point has a negative height and would lose against 0.
USSurfaceFloorHit2D NoFloor () {
	USSurfaceFloorHit2D floor = {};
	floor.mBest = -1e9f;
	return floor;
}

USSurfaceProbe2D ProbeDown () {
	USSurfaceProbe2D probe = {};
	// Init scales (0, -3) to unit length; Reset then opens a round of probing.
	probe.Init ( 0, -3 );
	probe.Reset ( 2 );
	return probe;
}

const EdgeCase kCases [] = {

	{ "InitFromEndpoints", [] {
		USSurface2D s = Surface ( V2 ( 0, 0 ), V2 ( 10, 0 ));
		// Running towards +x, the normal is the direction turned clockwise, (0, -1). The tangent
		// is (-1, 0), so the ends project to t = -10 and t = 0 while x still runs from 0 to 10.
		EXPECT_EQ ( s.mNorm, V2 ( 0, -1 ));
		EXPECT_EQ ( s.mDist, 0.0f );
		EXPECT_EQ ( s.mTangent, V2 ( -1, 0 ));
		EXPECT_EQ ( s.mTMin, -10.0f );
		EXPECT_EQ ( s.mTMax, 0.0f );
		EXPECT_EQ ( s.mXMin, 0.0f );
		EXPECT_EQ ( s.mXMax, 10.0f );
		EXPECT_EQ ( Floor ().mNorm, V2 ( 0, 1 ));
		// EdgeNormal turns the other way than Init: going down from (0, 2) to (0, 0) gives +x, a
		// counter-clockwise turn.
		EXPECT_EQ ( USSurface2D::EdgeNormal ( V2 ( 0, 2 ), V2 ( 0, 0 )), V2 ( 1, 0 ));
	}},

	{ "OnSurfaceBandAndPaddedRange", [] {
		USSurface2D s = Floor ();
		// The range is padded past the ends by about 0.01, while the band across the line is much
		// thinner: 0.00005 is on it, 0.0002 is not.
		EXPECT_TRUE ( s.IsOnSurface ( V2 ( 10.009f, 0.00005f )));
		EXPECT_FALSE ( s.IsOnSurface ( V2 ( 10.011f, 0.00005f )));
		EXPECT_FALSE ( s.IsOnSurface ( V2 ( 5, 0.0002f )));
		// The two arguments add up to the tested point: (4, 1) + (1, -1) = (5, 0).
		EXPECT_TRUE ( s.IsOnSurfaceAt ( V2 ( 4, 1 ), V2 ( 1, -1 )));
		EXPECT_TRUE ( s.IsInXRange ( -0.01f ));
		EXPECT_FALSE ( s.IsInXRange ( -0.02f ));
		EXPECT_FALSE ( s.IsOnSurface ( V2 ( kNaN, 0 )));
	}},

	{ "Leaving", [] {
		USSurface2D s = Floor ();
		// Leaving needs both a place within a small margin of an end and a movement out through
		// that end; no movement is never leaving, even exactly at the end.
		EXPECT_TRUE ( s.IsLeaving ( 10 - 0.0005f, 1 ));
		EXPECT_FALSE ( s.IsLeaving ( 10 - 0.0005f, -1 ));
		EXPECT_FALSE ( s.IsLeaving ( 10, 0 ));
		EXPECT_TRUE ( s.IsLeaving ( 0.0005f, -1 ));
		EXPECT_FALSE ( s.IsLeaving ( 5, 1 ));
	}},

	{ "ClampPointLandsOnTheEnds", [] {
		USSurface2D s = Floor ();
		// The point is first dropped onto the line and then limited to the ends, so (15, 3)
		// becomes (15, 0) and then (10, 0).
		Vec2 p = V2 ( 15, 3 );
		s.ClampPoint ( p );
		EXPECT_EQ ( p, V2 ( 10, 0 ));
		p = V2 ( -4, -2 );
		s.ClampPoint ( p );
		EXPECT_EQ ( p, V2 ( 0, 0 ));
		p = V2 ( 3, 5 );
		s.ClampPoint ( p );
		EXPECT_EQ ( p, V2 ( 3, 0 ));
	}},

	{ "CastRay", [] {
		USSurface2D s = Floor ();
		// A value no hit here could give, so that an untouched result shows.
		float t = -7;
		EXPECT_TRUE ( s.CastRay ( V2 ( 5, 3 ), V2 ( 0, -1 ), 0, t ));
		EXPECT_EQ ( t, 3.0f );
		// The ray meets the line at x = 12, 2 past the end: padding of 1 is too little, 2.5 is
		// enough.
		EXPECT_FALSE ( s.CastRay ( V2 ( 12, 3 ), V2 ( 0, -1 ), 1, t ));
		EXPECT_TRUE ( s.CastRay ( V2 ( 12, 3 ), V2 ( 0, -1 ), 2.5f, t ));
		t = -7;
		EXPECT_FALSE ( s.CastRay ( V2 ( 5, 3 ), V2 ( 1, 0 ), 0, t ));
		EXPECT_EQ ( t, -7.0f );
	}},

	{ "ContactWithinReachInFront", [] {
		USSurface2D s = Floor ();
		Vec2 contact, normal;
		// The circle has radius 1 plus a slight tolerance, so a centre 1.0005 above touches and
		// one 1.002 above does not. A centre behind the surface has no contact however near it is.
		EXPECT_TRUE ( s.GetContact ( V2 ( 5, 1.0005f ), contact, normal ));
		EXPECT_EQ ( contact, V2 ( 5, 0 ));
		EXPECT_EQ ( normal, V2 ( 0, 1 ));
		EXPECT_FALSE ( s.GetContact ( V2 ( 5, 1.002f ), contact, normal ));
		EXPECT_FALSE ( s.GetContact ( V2 ( 5, -0.5f ), contact, normal ));
		EXPECT_TRUE ( s.GetContact ( V2 ( 10.5f, 0.5f ), contact, normal ));    // past the end, the corner within reach
		EXPECT_EQ ( contact, V2 ( 10, 0 ));
		// The corner is sqrt ( 1 + 0.25 ), about 1.12, away; from (10.5, 0.5) it was about 0.71.
		EXPECT_FALSE ( s.GetContact ( V2 ( 11, 0.5f ), contact, normal ));
	}},

	{ "CircleEntry", [] {
		USSurface2D s = Floor ();
		EXPECT_EQ ( s.GetCircleEntry ( V2 ( 5, 2 ), V2 ( 0, 1 )), 1.0f );
		EXPECT_EQ ( s.GetCircleEntry ( V2 ( 5, 2 ), V2 ( 1, 0 )), 0.0f );     // no crossing
		EXPECT_EQ ( s.GetCircleEntry ( V2 ( 5, 2 ), V2 ( 0, 0 )), 0.0f );     // no direction
	}},

	{ "SweepCircle", [] {
		USSurface2D s = Floor ();
		USSurfaceSweepHit2D hit = {};
		// mTime goes in as the limit and comes out as the hit: only an earlier contact replaces
		// it, and 1 stands for the whole move.
		hit.mTime = 1;
		EXPECT_TRUE ( s.SweepCircle ( V2 ( 5, 2 ), V2 ( 0, -2 ), hit ));
		// The centre touches at height 1, after 1 of the 2 units moved. mPoint is the centre at
		// that time, not the point on the floor.
		EXPECT_EQ ( hit.mTime, 0.5f );
		EXPECT_EQ ( hit.mPoint, V2 ( 5, 1 ));
		EXPECT_EQ ( hit.mNormal, V2 ( 0, 1 ));
		EXPECT_FALSE ( s.SweepCircle ( V2 ( 5, 2 ), V2 ( 0, -2 ), hit ));     // not earlier than the kept hit

		// Back to the full move, so that each refusal below has its own cause and not the kept
		// 0.5.
		hit.mTime = 1;
		EXPECT_FALSE ( s.SweepCircle ( V2 ( 5, 2 ), V2 ( 0, 2 ), hit ));      // moving away
		// It ends at height 2, and contact would need time 1.5.
		EXPECT_FALSE ( s.SweepCircle ( V2 ( 5, 4 ), V2 ( 0, -2 ), hit ));     // too far to reach
		EXPECT_FALSE ( s.SweepCircle ( V2 ( 5, -2 ), V2 ( 0, -2 ), hit ));    // behind
		EXPECT_FALSE ( s.SweepCircle ( V2 ( 5, 2 ), V2 ( 0, 0 ), hit ));      // no move
		EXPECT_FALSE ( s.SweepCircle ( V2 ( kNaN, 2 ), V2 ( 0, -2 ), hit ));
		EXPECT_EQ ( hit.mTime, 1.0f );
	}},

	{ "ProbeKeepsTheNearestInItsCone", [] {
		USSurface2D s = Floor ();
		USSurfaceProbe2D probe = ProbeDown ();
		EXPECT_EQ ( probe.mDirection, V2 ( 0, -1 ));
		EXPECT_TRUE ( s.Probe ( V2 ( 5, 0.5f ), probe ));
		EXPECT_EQ ( probe.mBestDist, 0.5f );
		EXPECT_EQ ( probe.mContactPoint, V2 ( 5, 0 ));
		EXPECT_TRUE ( probe.mHit );
		EXPECT_TRUE ( probe.mNewHit );
		EXPECT_FALSE ( s.Probe ( V2 ( 5, 0.5f ), probe ));     // not nearer

		// Reset moves mHit into mPrevHit. The next hit is then a continued one, which is why
		// mNewHit stays false.
		probe.Reset ( 2 );
		EXPECT_TRUE ( probe.mPrevHit );
		EXPECT_FALSE ( probe.mHit );
		EXPECT_TRUE ( s.Probe ( V2 ( 5, 0.75f ), probe ));
		EXPECT_FALSE ( probe.mNewHit );
		probe.ScalePoint ( 2, 3 );
		EXPECT_EQ ( probe.mContactPoint, V2 ( 10, 0 ));

		// The direction runs along the floor, at a right angle to its normal, and so lies outside
		// the cone.
		USSurfaceProbe2D sideways = {};
		sideways.Init ( 1, 0 );
		sideways.Reset ( 2 );
		EXPECT_FALSE ( s.Probe ( V2 ( 5, 0.5f ), sideways ));
		USSurfaceProbe2D none = {};
		// A zero direction stays zero instead of being divided by its length, and such a probe
		// hits nothing.
		none.Init ( 0, 0 );
		none.Reset ( 2 );
		EXPECT_EQ ( none.mDirection, V2 ( 0, 0 ));
		EXPECT_FALSE ( s.Probe ( V2 ( 5, 0.5f ), none ));
		EXPECT_FALSE ( s.Probe ( V2 ( 5, 1.5f ), probe ));     // out of reach
	}},

	{ "FindFloorTakesOnlyUpwardSurfaces", [] {
		USSurfaceFloorHit2D floor = NoFloor ();
		Vec2 p = V2 ( 5, 0 );
		USSurface2D::FindFloor ( Surface ( V2 ( 0, 1 ), V2 ( 10, 1 )), p, 5, V2 ( 1, 0 ), floor );   // a ceiling
		USSurface2D::FindFloor ( Surface ( V2 ( 5, -3 ), V2 ( 5, 3 )), p, 5, V2 ( 1, 0 ), floor );   // a wall
		EXPECT_FALSE ( floor.mFound );

		// Heights are measured from p: 2 is kept, -1 is lower, and 6 exceeds the reach of 5. The
		// hit holds its own copy of the surface, since these temporaries end with their
		// statements.
		USSurface2D::FindFloor ( Surface ( V2 ( 10, 2 ), V2 ( 0, 2 )), p, 5, V2 ( 1, 0 ), floor );
		USSurface2D::FindFloor ( Surface ( V2 ( 10, -1 ), V2 ( 0, -1 )), p, 5, V2 ( 1, 0 ), floor );
		USSurface2D::FindFloor ( Surface ( V2 ( 10, 6 ), V2 ( 0, 6 )), p, 5, V2 ( 1, 0 ), floor );  // above the reach
		EXPECT_TRUE ( floor.mFound );
		EXPECT_EQ ( floor.mBest, 2.0f );
		EXPECT_EQ ( floor.mSurface.mDist, -2.0f );
	}},

	{ "FindFloorBreaksTiesByDirection", [] {
		// Both lines pass x = 0 at height 1, so only the direction can decide between them.
		USSurface2D risingRight = Surface ( V2 ( 1, 2 ), V2 ( -1, 0 ));    // normal x < 0
		USSurface2D fallingRight = Surface ( V2 ( 1, 0 ), V2 ( -1, 2 ));   // normal x > 0
		Vec2 p = V2 ( 0, 0 );
		const float directions [] = { 1, -1, 0 };
		const USSurface2D* expected [] = { &risingRight, &fallingRight, &fallingRight };
		for ( int i = 0; i < 3; ++i ) {
			USSurfaceFloorHit2D floor = NoFloor ();
			// On a tie the surface whose normal points against the direction wins, the one leading
			// uphill. With direction 0 the first one offered stays, so the order of these two
			// calls matters.
			USSurface2D::FindFloor ( fallingRight, p, 5, V2 ( directions [ i ], 0 ), floor );
			USSurface2D::FindFloor ( risingRight, p, 5, V2 ( directions [ i ], 0 ), floor );
			EXPECT_EQ ( floor.mBest, 1.0f );
			EXPECT_EQ ( floor.mSurface.mNorm, expected [ i ]->mNorm ) << directions [ i ];
		}
	}},
};

class USSurface2DEdgeCases : public ::testing::TestWithParam < EdgeCase > {};

TEST_P ( USSurface2DEdgeCases, Hold ) {
	GetParam ().mCheck ();
}

INSTANTIATE_TEST_SUITE_P ( Table, USSurface2DEdgeCases, ::testing::ValuesIn ( kCases ), EdgeCaseName );

} // namespace
