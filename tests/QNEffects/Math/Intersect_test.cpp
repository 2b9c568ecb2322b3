/*
 * Checks distances, ray hits, overlaps, contacts, sphere sweeps and frustum tests on shapes placed
 * so that each expected number can be worked out by hand. Small helpers build the shapes from
 * corner points, and most tests run a table of cases through one function, often repeating it
 * through a sibling overload that must agree. Outputs are preset to values such as -1 or -7, so a
 * result that was not written shows up. The cases also settle conventions that callers depend on:
 * whether touching counts, whether a parameter is a fraction or a distance, and what a miss leaves
 * in the outputs. Where bad input is expected to assert, an AssertCapture is in scope before the
 * call and its texts are compared afterwards.
 */
#include "QNEffects/Src/Math/Intersect.h"
#include "support/AssertCapture.h"
#include "MathExpect.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace {

//----------------------------------------------------------------//
AABB Box ( const Vector3D& lo, const Vector3D& hi ) {
	AABB box;
	return box.Set ( lo, hi );
}

//----------------------------------------------------------------//
Ray RayFrom ( const Vector3D& origin, const Vector3D& end ) {
	// The end point also bounds the ray: several tests below expect a miss because the target lies
	// beyond it.
	Ray ray;
	return ray.FromPoints ( origin, end );
}

//----------------------------------------------------------------//
LineSegment Segment ( const Vector3D& start, const Vector3D& end ) {
	LineSegment s;
	return s.Set ( start, end );
}

//----------------------------------------------------------------//
LineSegment2D Segment2D ( const Vector2D& a, const Vector2D& b ) {
	LineSegment2D s;
	return s.FromPoints ( a, b );
}

//----------------------------------------------------------------//
// A box as a frustum: outward planes -x, +x, -y, +y, -z, +z; corner i has
// x from bit 0, y from bit 1, z from bit 2.
Frustum BoxFrustum ( const Vector3D& lo, const Vector3D& hi ) {
	Frustum f;
	// Each plane holds normal . p + d, which is zero or less inside. With hi.x = 2, the +x plane
	// gives 1 - 2 = -1 for x = 1 and 3 - 2 = 1 for x = 3, outside.
	f.planes [ 0 ] = {{ -1, 0, 0 }, lo.x };
	f.planes [ 1 ] = {{ 1, 0, 0 }, -hi.x };
	f.planes [ 2 ] = {{ 0, -1, 0 }, lo.y };
	f.planes [ 3 ] = {{ 0, 1, 0 }, -hi.y };
	f.planes [ 4 ] = {{ 0, 0, -1 }, lo.z };
	f.planes [ 5 ] = {{ 0, 0, 1 }, -hi.z };
	for ( int i = 0; i < 8; ++i ) {
		// The corner order must match the planes' axes, as the tests that move single corners pick
		// them by these bits.
		f.corners [ i ].Set (( i & 1 ) ? hi.x : lo.x, ( i & 2 ) ? hi.y : lo.y, ( i & 4 ) ? hi.z : lo.z );
	}
	return f;
}

//----------------------------------------------------------------//
void Lanes ( const Frustum& f, Vector4D planes [ 6 ]) {
	for ( int i = 0; i < 6; ++i ) {
		// Packs each plane as normal in xyz and d in w, the form the plane-array tests take; the
		// plane order is kept.
		planes [ i ].Set ( f.planes [ i ].normal.x, f.planes [ i ].normal.y, f.planes [ i ].normal.z, f.planes [ i ].d );
	}
}

// With legs of length 1 along x and y, the barycentric pair of a hit equals its x and y, so the
// ray tests can compare uv with the origin directly.
const Triangle kUnitTriangle = {{ 0, 0, 0 }, { 1, 0, 0 }, { 0, 1, 0 }};

//================================================================//
// Distances
//================================================================//

TEST ( PointDistances, LineSegmentAndRayClampAsTheirKindsSay ) {
	// The line runs on past both ends while segment and ray stop at them. For ( 5, 0, 4 ) the line
	// gives 4 * 4 = 16 at t = 2.5, the others 3 * 3 + 4 * 4 = 25 at t = 1.
	const LineSegment s = Segment ({ 0, 0, 0 }, { 2, 0, 0 });
	const struct { Vector3D p; float mLine, mLineT, mSegment, mSegmentT; } cases [] = {
		{{ 1, 3, 0 }, 9, 0.5f, 9, 0.5f },
		{{ 5, 0, 4 }, 16, 2.5f, 25, 1.0f },
		{{ -1, 1, 0 }, 1, -0.5f, 2, 0.0f },
	};
	for ( const auto& c : cases ) {
		float t = -9.0f;
		EXPECT_FLOAT_EQ ( DistanceSquaredPointLine ( s, c.p, &t ), c.mLine );
		EXPECT_FLOAT_EQ ( t, c.mLineT );
		EXPECT_FLOAT_EQ ( DistanceSquaredPointSegment ( s, c.p, &t ), c.mSegment );
		EXPECT_FLOAT_EQ ( t, c.mSegmentT );
		// The ray's t is a fraction of the way to its end here, so it can share the segment's
		// expected values.
		EXPECT_FLOAT_EQ ( DistanceSquaredPointRay ( RayFrom ( s.start, s.end ), c.p, &t ), c.mSegment );
		EXPECT_FLOAT_EQ ( t, c.mSegmentT );
		EXPECT_FLOAT_EQ ( DistancePointSegment ( s, c.p ), std::sqrt ( c.mSegment ));
	}
	EXPECT_FLOAT_EQ ( DistancePointLine ( s, { 1, 3, 4 }), 5.0f );
	EXPECT_FLOAT_EQ ( DistancePointRay ( RayFrom ( s.start, s.end ), { 1, 3, 4 }), 5.0f );

	// a zero-length line: the safe division gives t = 1e9
	float t = 0.0f;
	DistanceSquaredPointLine ( Segment ({ 1, 1, 1 }, { 1, 1, 1 }), { 2, 1, 1 }, &t );
	EXPECT_EQ ( t, 1e9f );
	// Wherever the parameter ends up, a zero-length segment has one point, so the distance from (
	// 2, 1, 1 ) is 1.
	EXPECT_FLOAT_EQ ( DistanceSquaredPointSegment ( Segment ({ 1, 1, 1 }, { 1, 1, 1 }), { 2, 1, 1 }, &t ), 1.0f );
}

TEST ( LineDistances, SkewParallelAndClampedLines ) {
	const LineSegment xAxis = Segment ({ 0, 0, 0 }, { 1, 0, 0 });
	// This line stands at x = 3, y = 2 and runs along z, so it passes the x axis at distance 2. tA
	// counts lengths of the first line, giving 3; tB is halfway from z = -1 to z = 1.
	const LineSegment skew = Segment ({ 3, 2, -1 }, { 3, 2, 1 });
	float tA = 0.0f;
	float tB = 0.0f;
	EXPECT_NEAR ( DistanceSquaredLineLine ( xAxis, skew, &tA, &tB ), 4.0f, 1e-5f );
	EXPECT_NEAR ( tA, 3.0f, 1e-5f );
	EXPECT_NEAR ( tB, 0.5f, 1e-5f );
	EXPECT_NEAR ( DistanceLineLine ( xAxis, skew ), 2.0f, 1e-5f );
	EXPECT_NEAR ( DistanceSquaredLinesThroughPoints ( xAxis.start, xAxis.end, skew.start, skew.end ), 4.0f, 1e-5f );

	// parallel: tB = 0, tA from the projection of B's start
	const LineSegment parallel = Segment ({ 5, 3, 4 }, { 7, 3, 4 });
	// The offset across the axis is ( 3, 4 ), so the squared distance is 9 + 16 = 25 wherever it
	// is measured along the lines.
	EXPECT_NEAR ( DistanceSquaredLineLine ( xAxis, parallel, &tA, &tB ), 25.0f, 1e-4f );
	EXPECT_EQ ( tB, 0.0f );
	EXPECT_NEAR ( tA, 5.0f, 1e-5f );
	EXPECT_NEAR ( DistanceSquaredLinesThroughPoints ( xAxis.start, xAxis.end, parallel.start, parallel.end ), 25.0f, 1e-4f );
	EXPECT_NEAR ( DistanceSquaredLineSegment ( xAxis, parallel, &tA, &tB ), 25.0f, 1e-4f );

	// the segment's parameter is held to [ 0, 1 ], the line's is not
	const struct { LineSegment b; float mDist, mTA, mTB; } cases [] = {
		{ Segment ({ 3, 2, 1 }, { 3, 2, 3 }), 5, 3, 0 },
		{ Segment ({ 3, 2, -3 }, { 3, 2, -1 }), 5, 3, 1 },
		{ Segment ({ -4, 2, -1 }, { -4, 2, 1 }), 4, -4, 0.5f },
	};
	// In the first case the segment starts at z = 1, so its start is nearest and the squared
	// distance is 2 * 2 + 1 * 1 = 5. In the third, tA = -4 shows that the line is not cut at its
	// own start.
	for ( const auto& c : cases ) {
		EXPECT_NEAR ( DistanceSquaredLineSegment ( xAxis, c.b, &tA, &tB ), c.mDist, 1e-4f );
		EXPECT_NEAR ( tA, c.mTA, 1e-5f );
		EXPECT_FLOAT_EQ ( tB, c.mTB );
	}
}

// The region method against a dense search of the triangle.
TEST ( DistanceSquaredPointTriangle, AgreesWithASearchInEveryRegion ) {
	const Triangle t = {{ 1, 0, 0 }, { 4, 1, 0 }, { 0, 3, 1 }};
	const Vector3D points [] = {
		{ 1.5f, 1, -2 }, { -2, -2, 0 }, { 6, 0, 0 }, { -1, 5, 2 }, { 3, -2, 1 }, { 4, 4, 0 },
		{ -2, 1, 0 }, { 2, 2.5f, 3 }, { 1, 0, 0 }, { 2.5f, 0.5f, 0 }, { 0.5f, 1.5f, 0.5f }, { 0, 10, -3 },
	};
	for ( const Vector3D& p : points ) {
		float best = kfFloatMax;
		// Walks a grid over s and t with s + t at most 1, which covers the triangle and nothing
		// beyond it. Grid points can only overstate the true minimum, hence the wide tolerance
		// below.
		for ( int i = 0; i <= 400; ++i ) {
			for ( int j = 0; i + j <= 400; ++j ) {
				Vector3D q;
				Vector3D e1;
				Vector3D e2;
				// Builds q = p0 + e1 * i / 400 + e2 * j / 400. The chain relies on each call
				// returning the vector it has just written, and on inputs and output being allowed
				// to be the same object.
				t.p0.Add ( t.p1.Sub ( t.p0, e1 ).Scale ( i / 400.0f, e1 ), q ).Add ( t.p2.Sub ( t.p0, e2 ).Scale ( j / 400.0f, e2 ), q );
				best = std::min ( best, q.DistanceSquared ( p ));
			}
		}
		float s = -1.0f;
		float u = -1.0f;
		float found = DistanceSquaredPointTriangle ( t, p, &s, &u );
		EXPECT_NEAR ( found, best, 2e-2f * std::max ( 1.0f, best )) << p.x << " " << p.y << " " << p.z;
		EXPECT_GE ( s, 0.0f );
		EXPECT_GE ( u, 0.0f );
		EXPECT_LE ( s + u, 1.0f + 1e-6f );
		Vector3D q;
		Vector3D e1;
		Vector3D e2;
		// Rebuilds the point from the returned s and u and measures it again, so a right distance
		// with wrong parameters still fails.
		t.p0.Add ( t.p1.Sub ( t.p0, e1 ).Scale ( s, e1 ), q ).Add ( t.p2.Sub ( t.p0, e2 ).Scale ( u, e2 ), q );
		EXPECT_NEAR ( q.DistanceSquared ( p ), found, 1e-3f * std::max ( 1.0f, found ));
	}

	// below the interior: the plane distance
	float s;
	float u;
	EXPECT_NEAR ( DistanceSquaredPointTriangle ( kUnitTriangle, { 0.25f, 0.25f, -3 }, &s, &u ), 9.0f, 1e-5f );
	EXPECT_FLOAT_EQ ( s, 0.25f );
	EXPECT_FLOAT_EQ ( u, 0.25f );
	EXPECT_FLOAT_EQ ( DistancePointTriangle ( kUnitTriangle, { 0.25f, 0.25f, -3 }), 3.0f );
}

TEST ( BoxAndSphereDistances, MeasureTheGapsPerAxis ) {
	const AABB a = Box ({ 0, 0, 0 }, { 1, 1, 1 });
	// The gaps are 3 - 1 = 2 in x, none in y, where the ranges overlap, and 0 - ( -2 ) = 2 in z.
	EXPECT_EQ ( DistanceSquaredAABBAABB ( a, Box ({ 3, 0.5f, -4 }, { 4, 2, -2 })), 4.0f + 4.0f );
	EXPECT_EQ ( DistanceSquaredAABBAABB ( a, Box ({ 1, 1, 1 }, { 2, 2, 2 })), 0.0f );
	EXPECT_EQ ( DistanceAABBAABB ( a, Box ({ -4, 0, 0 }, { -3, 1, 1 })), 3.0f );
	EXPECT_EQ ( DistanceSquaredAABBPoint ( a, { 2, -1, 0.5f }), 2.0f );
	EXPECT_EQ ( DistanceAABBPoint ( a, { 0.5f, 0.5f, 0.5f }), 0.0f );
	Sphere sphere;
	sphere.Set ({ 0, 0, 0 }, 2 );
	EXPECT_EQ ( DistancePointSphere ( sphere, { 0, 5, 0 }), 3.0f );
	// Inside the sphere the distance is held at 0 and does not turn negative.
	EXPECT_EQ ( DistancePointSphere ( sphere, { 0, 1, 0 }), 0.0f );
}

TEST ( Distances2D, PointsSegmentsRaysAndTriangles ) {
	const LineSegment2D s = Segment2D ({ 0, 0 }, { 4, 0 });
	float t = -1.0f;
	EXPECT_EQ ( DistanceSquaredPointSegment2D ( s, { 2, 3 }, &t ), 9.0f );
	EXPECT_EQ ( t, 0.5f );
	// The nearest point is the end ( 4, 0 ), 3 and 4 away, so the squared distance is 25 and t
	// stays at 1.
	EXPECT_EQ ( DistanceSquaredPointSegment2D ( s, { 7, 4 }, &t ), 25.0f );
	EXPECT_EQ ( t, 1.0f );
	EXPECT_EQ ( DistanceSquaredPointSegment2D ( s, { -3, 4 }, &t ), 25.0f );
	EXPECT_EQ ( t, 0.0f );

	Ray2D ray;
	ray.FromPoints ({ 0, 0 }, { 4, 0 });
	EXPECT_EQ ( DistancePointRay2D ( ray, { 2, -3 }, &t ), 3.0f );
	EXPECT_EQ ( t, 0.5f );
	EXPECT_EQ ( DistancePointRay2D ( ray, { 7, 4 }, &t ), 5.0f );
	EXPECT_EQ ( t, 1.0f );
	// The line is not clamped: x = 8 is two lengths of the segment away, and the distance is the
	// height 2.
	EXPECT_EQ ( DistancePointLine2D ( s, { 8, -2 }, &t ), 2.0f );
	EXPECT_EQ ( t, 2.0f );

	// The second pair's lines cross at x = 3, but the first segment ends at x = 1, so the gap of 2
	// counts and gives 4. The parallel pairs need a path of their own in this table, because a
	// crossing parameter does not exist for them.
	const struct { LineSegment2D a, b; float mDistSq; } pairs [] = {
		{ Segment2D ({ 0, 0 }, { 4, 4 }), Segment2D ({ 0, 4 }, { 4, 0 }), 0 },
		{ Segment2D ({ 0, 0 }, { 1, 0 }), Segment2D ({ 3, -1 }, { 3, 1 }), 4 },
		{ Segment2D ({ 0, 0 }, { 4, 0 }), Segment2D ({ 2, 1 }, { 2, 5 }), 1 },
		// parallel, side by side and end to end
		{ Segment2D ({ 0, 0 }, { 4, 0 }), Segment2D ({ 1, 2 }, { 3, 2 }), 4 },
		{ Segment2D ({ 0, 0 }, { 4, 0 }), Segment2D ({ 6, 0 }, { 9, 0 }), 4 },
		{ Segment2D ({ 0, 0 }, { 4, 0 }), Segment2D ({ -3, 0 }, { -1, 0 }), 1 },
	};
	for ( const auto& c : pairs ) {
		EXPECT_FLOAT_EQ ( DistanceSquaredSegmentSegment2D ( c.a, c.b ), c.mDistSq ) << c.b.m_vOrigin.x << " " << c.b.m_vOrigin.y;
	}
	EXPECT_FLOAT_EQ ( DistanceSegmentSegment2D ( pairs [ 1 ].a, pairs [ 1 ].b ), 2.0f );

	const Triangle2D tri { { 0, 0 }, { 4, 0 }, { 0, 4 }};
	Vector2D closest { -9, -9 };
	// For a point inside, the closest point is the point itself; outside it lies on an edge.
	EXPECT_EQ ( DistancePointTriangle2D ( tri, { 1, 1 }, &closest ), 0.0f );
	EXPECT_EQ ( closest.x, 1.0f );
	EXPECT_EQ ( closest.y, 1.0f );
	EXPECT_FLOAT_EQ ( DistancePointTriangle2D ( tri, { 2, -3 }, &closest ), 3.0f );
	EXPECT_FLOAT_EQ ( closest.x, 2.0f );
	EXPECT_NEAR ( closest.y, 0.0f, 1e-6f );
	// The slanted edge is x + y = 4, so ( 3, 3 ) falls on ( 2, 2 ), one step away in each axis.
	EXPECT_NEAR ( DistancePointTriangle2D ( tri, { 3, 3 }, &closest ), std::sqrt ( 2.0f ), 1e-5f );
	EXPECT_NEAR ( closest.x, 2.0f, 1e-5f );
	EXPECT_NEAR ( closest.y, 2.0f, 1e-5f );
}

//================================================================//
// Rays
//================================================================//

TEST ( IntersectRayPlane, GivesTheSegmentParameterAndTheSide ) {
	const Plane ground {{ 0, 0, 1 }, 0 };
	// t is the start's height over the height lost along the segment, and is not clamped: 10 / (
	// 10 - 9 ) = 10, and 2 / ( 2 - 3 ) = -2 when the plane lies the other way. mBehind describes
	// the start, and a start on the plane is not behind.
	const struct { LineSegment s; float mT; bool mBehind; } cases [] = {
		{ Segment ({ 0, 0, 10 }, { 0, 0, 9 }), 10, false },
		{ Segment ({ 3, 4, 0 }, { 0, 0, 9 }), 0, false },
		{ Segment ({ 0, 0, -2 }, { 0, 0, 2 }), 0.5f, true },
		{ Segment ({ 0, 0, 2 }, { 0, 0, 3 }), -2, false },
	};
	for ( const auto& c : cases ) {
		float t = -99.0f;
		bool behind = true;
		IntersectRayPlane ( ground, c.s, t, behind );
		EXPECT_EQ ( t, c.mT );
		EXPECT_EQ ( behind, c.mBehind );
	}
	float t;
	bool behind;
	IntersectRayPlane ( ground, Segment ({ 0, 0, 1 }, { 5, 0, 1 }), t, behind );
	// The segment keeps its height of 1, so the division by zero height lost gives infinity;
	// callers must expect it from parallel segments.
	EXPECT_TRUE ( std::isinf ( t ));

	// Only a passage from the normal's side counts: the same ray reversed fails, one stopping at z
	// = 2 fails, and one ending exactly on the plane passes.
	EXPECT_TRUE ( RayCrossesPlane ( ground, RayFrom ({ 0, 0, 1 }, { 0, 0, -1 })));
	EXPECT_FALSE ( RayCrossesPlane ( ground, RayFrom ({ 0, 0, -1 }, { 0, 0, 1 })));
	EXPECT_FALSE ( RayCrossesPlane ( ground, RayFrom ({ 0, 0, 3 }, { 1, 0, 2 })));
	EXPECT_TRUE ( RayCrossesPlane ( ground, RayFrom ({ 0, 0, 3 }, { 1, 0, 0 })));
}

TEST ( IntersectRayTriangle, CodesSidesEdgesAndLimits ) {
	// mCode is the two-sided answer, mOneSided that of the one-sided variant. A ray travelling
	// along +z meets the face, one travelling along -z meets the back, which the one-sided variant
	// turns into a miss.
	const struct { Vector3D o, d; float mMax; u32 mCode, mOneSided; float mT; } cases [] = {
		{{ 0.2f, 0.3f, 1 }, { 0, 0, -1 }, 10, kCONTACT_FaceBack, kCONTACT_None, 1 },
		{{ 0.2f, 0.3f, -1 }, { 0, 0, 1 }, 10, kCONTACT_Face, kCONTACT_Face, 1 },
		// a vertex and an edge count; t exactly maxDist still hits
		{{ 0, 0, -1 }, { 0, 0, 1 }, 10, kCONTACT_Face, kCONTACT_Face, 1 },
		{{ 0.5f, 0.5f, -2 }, { 0, 0, 1 }, 2, kCONTACT_Face, kCONTACT_Face, 2 },
		{{ 0.5f, 0.5f, -2 }, { 0, 0, 1 }, 1.99f, kCONTACT_None, kCONTACT_None, 0 },
		{{ 0.6f, 0.6f, -1 }, { 0, 0, 1 }, 10, kCONTACT_None, kCONTACT_None, 0 },
		{{ 0.2f, 0.3f, 1 }, { 0, 0, 1 }, 10, kCONTACT_None, kCONTACT_None, 0 },
		// grazing the plane, and a zero direction
		{{ -1, 0.2f, 0 }, { 1, 0, 0 }, 10, kCONTACT_None, kCONTACT_None, 0 },
		{{ 0.2f, 0.2f, 1 }, { 0, 0, 0 }, 10, kCONTACT_None, kCONTACT_None, 0 },
		{{ 0.2f, 0.2f, 1 }, { kNaN, 0, -1 }, 10, kCONTACT_None, kCONTACT_None, 0 },
	};
	for ( const auto& c : cases ) {
		float t = -7.0f;
		Vector2D uv { -7, -7 };
		EXPECT_EQ ( IntersectRayTriangle ( kUnitTriangle, c.o, c.d, c.mMax, t, &uv ), c.mCode ) << c.o.x << " " << c.o.z << " " << c.mMax;
		// Outputs are compared for hits alone; after a miss this test asks nothing of t or uv.
		if ( c.mCode != kCONTACT_None ) {
			EXPECT_FLOAT_EQ ( t, c.mT );
			EXPECT_FLOAT_EQ ( uv.x, c.o.x );
			EXPECT_FLOAT_EQ ( uv.y, c.o.y );
		}
		EXPECT_EQ ( IntersectRayTriangleOneSided ( kUnitTriangle, c.o, c.d, c.mMax, t, &uv ), c.mOneSided ) << c.o.x << " " << c.o.z;
	}
	float t;
	EXPECT_TRUE ( IntersectRayTriangle ( kUnitTriangle, RayFrom ({ 0.2f, 0.3f, 1 }, { 0.2f, 0.3f, -1 }), t ));
	EXPECT_FLOAT_EQ ( t, 1.0f );
	EXPECT_FALSE ( IntersectRayTriangleOneSided ( kUnitTriangle, RayFrom ({ 0.2f, 0.3f, 1 }, { 0.2f, 0.3f, -1 }), t ));
	// The ray stops at z = 0.5, short of the triangle, so its own length replaces the maxDist
	// argument.
	EXPECT_FALSE ( IntersectRayTriangle ( kUnitTriangle, RayFrom ({ 0.2f, 0.3f, 1 }, { 0.2f, 0.3f, 0.5f }), t ));
}

TEST ( IntersectRayAABB, SlabsGiveEntryAndExitWithoutNaN ) {
	const Vector3D lo { 0, 0, 0 };
	const Vector3D hi { 1, 1, 1 };
	// mMax cuts the interval as well as deciding the hit: the box spans 1 to 2 along the first
	// ray, so a limit of 1.5 brings the exit down to 1.5 and a limit of 0.5 makes it a miss. An
	// origin inside gets entry 0.
	const struct { Vector3D o, d; float mMax; bool mHit; float mEnter, mExit; } cases [] = {
		{{ -1, 0.5f, 0.5f }, { 1, 0, 0 }, 10, true, 1, 2 },
		{{ 0.5f, 0.5f, 0.5f }, { 0, 1, 0 }, 10, true, 0, 0.5f },
		{{ -1, 0.5f, 0.5f }, { 1, 0, 0 }, 1.5f, true, 1, 1.5f },
		{{ -1, 0.5f, 0.5f }, { 1, 0, 0 }, 0.5f, false, 0, 0 },
		{{ 2, 0.5f, 0.5f }, { 1, 0, 0 }, 10, false, 0, 0 },
		{{ -1, 2, 0.5f }, { 1, 0, 0 }, 10, false, 0, 0 },
		// a zero direction component with the origin on that slab's face
		{{ -1, 1, 0.5f }, { 1, 0, 0 }, 10, true, 1, 2 },
		// on the min face the nudge makes the slab empty: no hit, no NaN
		{{ -1, 0, 0 }, { 1, 0, 0 }, 10, false, 0, 0 },
	};
	for ( const auto& c : cases ) {
		float enter = -7.0f;
		float exit = -7.0f;
		ASSERT_EQ ( IntersectRayAABB ( lo, hi, c.o, c.d, c.mMax, enter, exit ), c.mHit ) << c.o.x << " " << c.o.y << " " << c.mMax;
		if ( c.mHit ) {
			EXPECT_NEAR ( enter, c.mEnter, 1e-6f );
			EXPECT_NEAR ( exit, c.mExit, 1e-6f );
		}
	}
	float enter;
	float exit;
	// A ray answers in distance, 3 - 1 = 2. The segment below answers in fractions of its length
	// 4: entry at 2 / 4 = 0.5 and exit at 3 / 4 = 0.75.
	EXPECT_TRUE ( IntersectRayAABB ( Box ( lo, hi ), RayFrom ({ 0.5f, 3, 0.5f }, { 0.5f, -3, 0.5f }), enter, exit ));
	EXPECT_FLOAT_EQ ( enter, 2.0f );
	EXPECT_TRUE ( IntersectRayAABB ( Box ( lo, hi ), Segment ({ 0.5f, 3, 0.5f }, { 0.5f, -1, 0.5f }), enter, exit ));
	EXPECT_FLOAT_EQ ( enter, 0.5f );
	EXPECT_FLOAT_EQ ( exit, 0.75f );
}

TEST ( IntersectRaySphere, FromInsideAndForward ) {
	Sphere sphere;
	sphere.Set ({ 5, 0, 0 }, 1 );
	float t = -1.0f;
	EXPECT_TRUE ( IntersectRaySphere ( sphere, RayFrom ({ 0, 0, 0 }, { 10, 0, 0 }), t ));
	EXPECT_FLOAT_EQ ( t, 4.0f );
	// The ray ends at x = 3, before the sphere begins at x = 4; t must keep the 4 from the
	// previous hit.
	EXPECT_FALSE ( IntersectRaySphere ( sphere, RayFrom ({ 0, 0, 0 }, { 3, 0, 0 }), t ));
	EXPECT_FLOAT_EQ ( t, 4.0f );
	EXPECT_FALSE ( IntersectRaySphere ( sphere, RayFrom ({ 0, 2, 0 }, { 10, 2, 0 })));
	EXPECT_FALSE ( IntersectRaySphere ( sphere, RayFrom ({ 0, 0, 0 }, { -10, 0, 0 })));

	// from inside: t = 0, unless forward and pointing away from the center
	EXPECT_TRUE ( IntersectRaySphere ( sphere, RayFrom ({ 5.5f, 0, 0 }, { 10, 0, 0 }), t ));
	EXPECT_EQ ( t, 0.0f );
	EXPECT_FALSE ( IntersectRaySphereForward ( sphere, RayFrom ({ 5.5f, 0, 0 }, { 10, 0, 0 }), t ));
	// Inside too, but heading towards the center at x = 5, so the forward variant accepts it.
	EXPECT_TRUE ( IntersectRaySphereForward ( sphere, RayFrom ({ 4.5f, 0, 0 }, { 10, 0, 0 }), t ));
	EXPECT_EQ ( t, 0.0f );
}

TEST ( IntersectRayCylinder, SidesCapsAndParallelRays ) {
	const LineSegment axis = Segment ({ 0, 0, 0 }, { 0, 4, 0 });
	// The radius is 1 and the caps lie at y = 0 and y = 4. From x = -5 the side is 4 away, from y
	// = 9 the top cap is 5 away, and a start inside gives 0. A ray along the axis but 3 away from
	// it must miss although it never meets the side.
	const struct { Vector3D o, e; bool mHit; float mT; } cases [] = {
		{{ -5, 2, 0 }, { 5, 2, 0 }, true, 4 },
		{{ 0.5f, 9, 0 }, { 0.5f, -1, 0 }, true, 5 },
		{{ 0.5f, -3, 0 }, { 0.5f, 9, 0 }, true, 3 },
		{{ 0.5f, 2, 0 }, { 0.5f, 9, 0 }, true, 0 },
		{{ 3, 9, 0 }, { 3, -1, 0 }, false, 0 },
		{{ -5, 5, 0 }, { 5, 5, 0 }, false, 0 },
		{{ -5, 2, 3 }, { 5, 2, 3 }, false, 0 },
		// slanted through the top cap
		{{ -2, 6, 0 }, { 2, 2, 0 }, true, 2.8284271f },
	};
	for ( const auto& c : cases ) {
		float t = -1.0f;
		ASSERT_EQ ( IntersectRayCylinder ( axis, 1.0f, RayFrom ( c.o, c.e ), t ), c.mHit ) << c.o.x << " " << c.o.y;
		if ( c.mHit ) {
			EXPECT_NEAR ( t, c.mT, 1e-4f );
		}
	}

	// the capsule adds the end spheres; every hit is a distance
	float t = -1.0f;
	// The end sphere reaches y = 5, one radius beyond the axis end, so the ray from y = 9 hits
	// after 4.
	EXPECT_TRUE ( IntersectCapsuleRay ( axis, 1.0f, RayFrom ({ 0, 9, 0 }, { 0, -9, 0 }), t ));
	EXPECT_NEAR ( t, 4.0f, 1e-5f );
	EXPECT_TRUE ( IntersectCapsuleRay ( axis, 1.0f, RayFrom ({ -5, 2, 0 }, { 5, 2, 0 }), t ));
	EXPECT_NEAR ( t, 4.0f, 1e-5f );
	EXPECT_TRUE ( IntersectCapsuleRay ( axis, 1.0f, RayFrom ({ -5, 4.5f, 0 }, { 5, 4.5f, 0 }), t ));
	// At y = 4.5 the ray passes 0.5 above the sphere's center at y = 4, where the sphere is sqrt (
	// 1 - 0.25 ) wide on either side.
	EXPECT_NEAR ( t, 5.0f - std::sqrt ( 0.75f ), 1e-5f );
	EXPECT_FALSE ( IntersectCapsuleRay ( axis, 1.0f, RayFrom ({ -5, 5.5f, 0 }, { 5, 5.5f, 0 }), t ));
}

TEST ( IntersectRayTorus, GivesTheNearestCrossing ) {
	float t = -1.0f;
	// The ring has radius 3 and the tube radius 1, with the hole along y. The outer rim at x = 4
	// is 6 from x = 10, and the tube's top at y = 1 is 9 below y = 10.
	EXPECT_TRUE ( IntersectRayTorus ( 3.0f, 1.0f, RayFrom ({ 10, 0, 0 }, { -10, 0, 0 }), t ));
	EXPECT_NEAR ( t, 6.0f, 1e-3f );
	EXPECT_TRUE ( IntersectRayTorus ( 3.0f, 1.0f, RayFrom ({ 3, 10, 0 }, { 3, -10, 0 }), t ));
	EXPECT_NEAR ( t, 9.0f, 1e-3f );
	// through the hole, above the tube, and away from the whole torus
	EXPECT_FALSE ( IntersectRayTorus ( 3.0f, 1.0f, RayFrom ({ 0, 10, 0 }, { 0, -10, 0 }), t ));
	EXPECT_FALSE ( IntersectRayTorus ( 3.0f, 1.0f, RayFrom ({ 10, 1.5f, 0 }, { -10, 1.5f, 0 }), t ));
	EXPECT_FALSE ( IntersectRayTorus ( 3.0f, 1.0f, RayFrom ({ 10, 0, 10 }, { 20, 0, 10 }), t ));
}

TEST ( IntersectRayHull, HitsTheNearestFace ) {
	const Frustum hull = BoxFrustum ({ 0, 0, 0 }, { 2, 2, 2 });
	const struct { Vector3D o, e; bool mHit; float mT; } cases [] = {
		{{ 1, 1, -3 }, { 1, 1, 5 }, true, 3 },
		{{ 1, 1, 7 }, { 1, 1, -5 }, true, 5 },
		{{ -4, 0.5f, 0.5f }, { 4, 0.5f, 0.5f }, true, 4 },
		{{ 1, 5, 1 }, { 1, 3, 1 }, false, kfFloatMax },
		{{ 3, 3, -3 }, { 3, 3, 5 }, false, kfFloatMax },
	};
	for ( const auto& c : cases ) {
		float t = -1.0f;
		// Unlike the sphere test, a miss here does write t: it must read kfFloatMax, both when the
		// ray stops short and when it passes beside the hull.
		EXPECT_EQ ( IntersectRayHull ( hull, RayFrom ( c.o, c.e ), t ), c.mHit ) << c.o.x << " " << c.o.z;
		EXPECT_NEAR ( t, c.mT, 1e-5f );
	}
}

TEST ( IntersectSegmentAABB, SeparatingAxesAndTheInflatedBox ) {
	const AABB box = Box ({ 0, 0, 0 }, { 2, 2, 2 });
	// The fourth segment lies on x + y = 4.5, just past the box edge where x + y = 4, though its x
	// and y ranges both overlap the box. The fifth lies on x + y = 4 and touches that edge, which
	// counts.
	const struct { LineSegment s; bool mHit; } cases [] = {
		{ Segment ({ -1, 1, 1 }, { 3, 1, 1 }), true },
		{ Segment ({ 1, 1, 1 }, { 1.5f, 1.5f, 1.5f }), true },
		{ Segment ({ 3, 1, 1 }, { 5, 1, 1 }), false },
		// missed only along a cross axis
		{ Segment ({ 1, 3.5f, 1 }, { 3.5f, 1, 1 }), false },
		{ Segment ({ 1, 3, 1 }, { 3, 1, 1 }), true },
		{ Segment ({ 2, 2, 2 }, { 3, 3, 3 }), true },
	};
	for ( const auto& c : cases ) {
		EXPECT_EQ ( IntersectSegmentAABB ( box, c.s ), c.mHit ) << c.s.start.x << " " << c.s.start.y;
	}
	// The segment runs 0.5 above the box, so a radius of 0.4 misses and exactly 0.5 touches.
	EXPECT_FALSE ( IntersectSegmentInflatedAABB ( Segment ({ -1, 2.5f, 1 }, { 3, 2.5f, 1 }), 0.4f, box ));
	EXPECT_TRUE ( IntersectSegmentInflatedAABB ( Segment ({ -1, 2.5f, 1 }, { 3, 2.5f, 1 }), 0.5f, box ));
	float enter = -1.0f;
	EXPECT_TRUE ( IntersectSegmentInflatedAABBSlab ( Segment ({ -2, 1, 1 }, { 2, 1, 1 }), 1.0f, box, enter ));
	// Inflated by 1 the box begins at x = -1, one unit along a segment of length 4.
	EXPECT_FLOAT_EQ ( enter, 0.25f );
	EXPECT_FALSE ( IntersectSegmentInflatedAABBSlab ( Segment ({ -5, 1, 1 }, { -3, 1, 1 }), 1.0f, box, enter ));
}

TEST ( Lines2D, CrossingParametersAndParallelLines ) {
	float t = -1.0f;
	EXPECT_TRUE ( IntersectLines2D ( Segment2D ({ 0, 0 }, { 4, 0 }), Segment2D ({ 1, -1 }, { 1, 1 }), t ));
	EXPECT_FLOAT_EQ ( t, 0.25f );
	EXPECT_TRUE ( IntersectLines2D ( Segment2D ({ 0, 0 }, { 4, 0 }), Segment2D ({ 6, -1 }, { 6, 1 }), t ));
	// Neither input bounds the crossing: x = 6 lies beyond the first segment's end, and t is 6 / 4
	// along it.
	EXPECT_FLOAT_EQ ( t, 1.5f );
	t = -1.0f;
	EXPECT_FALSE ( IntersectLines2D ( Segment2D ({ 0, 0 }, { 4, 0 }), Segment2D ({ 0, 1 }, { 4, 1 }), t ));
	// Parallel lines leave t as it was.
	EXPECT_EQ ( t, -1.0f );

	EXPECT_TRUE ( IntersectLineRay2D ({ 0, 2 }, { 1, 2 }, Segment2D ({ 3, 0 }, { 3, 1 }), t ));
	// t runs along the last argument, which climbs from y = 0 by 1 per unit and so meets y = 2 at
	// 2; along the horizontal line the figure would be 3.
	EXPECT_FLOAT_EQ ( t, 2.0f );
	EXPECT_FALSE ( IntersectLineRay2D ({ 0, 2 }, { 1, 2 }, Segment2D ({ 3, 0 }, { 5, 0 }), t ));
}

//================================================================//
// Overlaps and contacts
//================================================================//

TEST ( BoxOverlaps, TouchingCountsAndTheRegionIsTheCommonBox ) {
	const AABB a = Box ({ 0, 0, 0 }, { 2, 2, 2 });
	EXPECT_TRUE ( IntersectAABBAABB ( a, Box ({ 2, 0, 0 }, { 3, 2, 2 })));
	EXPECT_FALSE ( IntersectAABBAABB ( a, Box ({ 2.001f, 0, 0 }, { 3, 2, 2 })));
	AABB region;
	// The region takes the larger minimum and the smaller maximum per axis: x from 1 to 2, y from
	// 0 to 1, z from 1.5 to 2.
	EXPECT_TRUE ( IntersectAABBAABBRegion ( a, Box ({ 1, -1, 1.5f }, { 3, 1, 5 }), region ));
	EXPECT_V3_NEAR ( region.min, 1, 0, 1.5f, 0 );
	EXPECT_V3_NEAR ( region.max, 2, 1, 2, 0 );
	EXPECT_FALSE ( IntersectAABBAABBRegion ( a, Box ({ 5, 5, 5 }, { 6, 6, 6 }), region ));

	EXPECT_TRUE ( IntersectCubeAABB ( SimdSet ( 2, 2, 2, 1 ), a ));
	EXPECT_FALSE ( IntersectCubeAABB ( SimdSet ( -2, 0, 0, 1.5f ), a ));

	Sphere s;
	// The nearest box point is ( 2, 2, 1 ), sqrt ( 2 ) or about 1.414 away, so 1.5 reaches it and
	// 1.4 does not.
	EXPECT_TRUE ( IntersectSphereAABB ( a, s.Set ({ 3, 3, 1 }, 1.5f )));
	EXPECT_FALSE ( IntersectSphereAABB ( a, s.Set ({ 3, 3, 1 }, 1.4f )));
	EXPECT_TRUE ( IntersectSphereAABB ( a, s.Set ({ 1, 1, 1 }, 0.1f )));
}

TEST ( CylinderOverlaps, SpansTouchAndCornersAreRound ) {
	// The fields are center, radius and half height, with the axis along y: this one spans y from
	// 0 to 2. The next has its bottom at 5 - 3 = 2 and touches, while one unit higher it is apart.
	const Cylinder a {{ 0, 1, 0 }, 5, 1 };
	EXPECT_TRUE ( IntersectCylinderCylinder ( a, {{ 0, 5, 0 }, 5, 3 }));
	EXPECT_FALSE ( IntersectCylinderCylinder ( a, {{ 0, 6, 0 }, 5, 3 }));
	EXPECT_TRUE ( IntersectCylinderCylinder ( a, {{ 10, 1, 0 }, 5, 1 }));
	EXPECT_FALSE ( IntersectCylinderCylinder ( a, {{ 10.01f, 1, 0 }, 5, 1 }));

	const AABB box = Box ({ 0, 0, 0 }, { 2, 2, 2 });
	// Beside the vertical edge the offsets are 0.6 and 0.6, and 0.36 + 0.36 = 0.72 is within the
	// squared radius 1; with 0.8 the sum is 1.28. Comparing each axis alone would accept both.
	const struct { Cylinder c; bool mHit; } cases [] = {
		{{{ 3, 1, 1 }, 1, 1 }, true },
		{{{ 3.1f, 1, 1 }, 1, 1 }, false },
		{{{ 1, 4, 1 }, 1, 1 }, false },
		{{{ 1, 3, 1 }, 1, 1 }, true },
		// beyond a vertical edge: the corner test
		{{{ 2.6f, 1, 2.6f }, 1, 1 }, true },
		{{{ 2.8f, 1, 2.8f }, 1, 1 }, false },
	};
	for ( const auto& c : cases ) {
		EXPECT_EQ ( IntersectCylinderAABB ( c.c, box ), c.mHit ) << c.c.center.x << " " << c.c.center.y;
	}
}

TEST ( SphereTriangle, OverlapAndTheContactFeature ) {
	const Triangle t = {{ 0, 0, 0 }, { 4, 0, 0 }, { 0, 4, 0 }};
	// The index of the vertex or edge is added to the base code: edge 0 runs from p0 to p1, edge 1
	// from p1 to p2, edge 2 from p2 to p0. A center over ( 2.5, 1.5 ) projects exactly onto x + y
	// = 4 and counts as edge 1, while ( 2, 1.9 ) is just inside and counts as the face.
	const struct { Vector3D c; u32 mCode; float mS, mT; } cases [] = {
		{{ 0, 0, 0.5f }, kCONTACT_Vertex, 0, 0 },
		{{ 1, 1, 0.5f }, kCONTACT_Face, 0.25f, 0.25f },
		{{ 2, -0.5f, 0 }, kCONTACT_Edge, 0.5f, 0 },
		{{ 4.5f, -0.5f, 0 }, kCONTACT_Vertex + 1, 1, 0 },
		{{ 2.3f, 2.3f, 0 }, kCONTACT_Edge + 1, 0.5f, 0.5f },
		{{ 2.5f, 1.5f, 0.5f }, kCONTACT_Edge + 1, 0.625f, 0.375f },
		{{ 2, 1.9f, 0.5f }, kCONTACT_Face, 0.5f, 0.475f },
		{{ -0.5f, 4.5f, 0 }, kCONTACT_Vertex + 2, 0, 1 },
		{{ -0.5f, 2, 0 }, kCONTACT_Edge + 2, 0, 0.5f },
	};
	for ( const auto& c : cases ) {
		Sphere sphere;
		sphere.Set ( c.c, 1.0f );
		float distSq = -1.0f;
		float s = -1.0f;
		float u = -1.0f;
		EXPECT_EQ ( SphereTriangleContact ( sphere, t, &distSq, &s, &u ), c.mCode ) << c.c.x << " " << c.c.y;
		EXPECT_NEAR ( s, c.mS, 1e-6f );
		EXPECT_NEAR ( u, c.mT, 1e-6f );
		EXPECT_TRUE ( IntersectSphereTriangle ( sphere, t.p0, t.p1, t.p2 ));
	}
	Sphere far;
	far.Set ({ 1, 1, 3 }, 1.0f );
	float distSq = -1.0f;
	EXPECT_EQ ( SphereTriangleContact ( far, t, &distSq ), kCONTACT_None );
	// A miss leaves the output alone, and the next call shows that the outputs may be left out.
	EXPECT_EQ ( distSq, -1.0f );
	EXPECT_EQ ( SphereTriangleContact ( far, t ), kCONTACT_None );
	EXPECT_FALSE ( IntersectSphereTriangle ( far, t.p0, t.p1, t.p2 ));
	// within reach of the plane but beside the triangle
	far.Set ({ 5, 5, 0.5f }, 1.0f );
	EXPECT_FALSE ( IntersectSphereTriangle ( far, t.p0, t.p1, t.p2 ));
	// a flat triangle fails unless a corner is inside
	far.Set ({ 2, 0.5f, 0 }, 1.0f );
	EXPECT_FALSE ( IntersectSphereTriangle ( far, { 0, 0, 0 }, { 4, 0, 0 }, { 8, 0, 0 }));
	EXPECT_TRUE ( IntersectSphereTriangle ( far, { 2, 0, 0 }, { 4, 0, 0 }, { 8, 0, 0 }));
}

TEST ( IntersectAABBTriangle, CornersEdgesAndFacesThroughTheBox ) {
	const AABB box = Box ({ 0, 0, 0 }, { 2, 2, 2 });
	// The last triangle's long edge lies on x + y = 4.5, past the box edge at x + y = 4, while its
	// x and y ranges cover the box, so comparing ranges alone would not separate them.
	const struct { Triangle t; bool mHit; } cases [] = {
		{{{ 1, 1, 1 }, { 5, 5, 5 }, { 5, 6, 5 }}, true },
		// an edge through the box
		{{{ -1, 1, 1 }, { 3, 1, 1 }, { 3, 5, 1 }}, true },
		// a large triangle slicing the box, no corner or edge inside
		{{{ -10, -10, 1 }, { 10, -10, 1 }, { 0, 20, 1 }}, true },
		{{{ 3, 0, 0 }, { 4, 0, 0 }, { 3, 1, 0 }}, false },
		// beside the box, not beyond one face
		{{{ 4.5f, 0, 1 }, { 0, 4.5f, 1 }, { 4, 4, 1 }}, false },
	};
	AssertCapture asserts;
	for ( const auto& c : cases ) {
		EXPECT_EQ ( IntersectAABBTriangle ( box, c.t ), c.mHit ) << c.t.p0.x;
		EXPECT_EQ ( IntersectAABBTriangleSAT ( box, c.t.p0, c.t.p1, c.t.p2 ), c.mHit ) << c.t.p0.x;
	}
	// Ten calls over five cases leave five reports, so one assert per pair of calls is part of the
	// expected behavior here.
	EXPECT_EQ ( asserts.Expressions (), std::vector < std::string > ( 5, "false" ));
}

TEST ( IntersectTriangleTriangle, CrossingSeparateAndCoplanar ) {
	const Triangle a = {{ 0, 0, 0 }, { 4, 0, 0 }, { 0, 4, 0 }};
	// The first triangle has an edge that pierces z = 0 at ( 1, 1 ), inside a. In the fourth that
	// edge pierces it at ( 3, 3 ), where x + y = 6 is beyond the slanted edge at 4. The last two
	// lie in a's own plane and need a flat overlap test.
	const struct { Triangle b; bool mHit; } cases [] = {
		{{{ 1, 1, -1 }, { 1, 1, 1 }, { 2, 2, 1 }}, true },
		{{{ 1, 1, 1 }, { 3, 1, 1 }, { 1, 3, 1 }}, false },
		{{{ 5, 5, -1 }, { 5, 5, 1 }, { 6, 6, 1 }}, false },
		// crossing the plane beside the triangle
		{{{ 3, 3, -1 }, { 3, 3, 1 }, { 4, 4, 1 }}, false },
		{{{ 1, 1, 0 }, { 6, 1, 0 }, { 1, 6, 0 }}, true },
		{{{ 3, 3, 0 }, { 6, 3, 0 }, { 3, 6, 0 }}, false },
	};
	for ( const auto& c : cases ) {
		EXPECT_EQ ( IntersectTriangleTriangle ( a, c.b ), c.mHit ) << c.b.p0.x << " " << c.b.p0.z;
		// The answer must not depend on which triangle comes first.
		EXPECT_EQ ( IntersectTriangleTriangle ( c.b, a ), c.mHit ) << c.b.p0.x << " " << c.b.p0.z;
	}
}

TEST ( SweptSphere, FaceEdgeAndVertexContacts ) {
	const Triangle t = {{ 0, 0, 0 }, { 4, 0, 0 }, { 0, 4, 0 }};
	Plane plane;
	// The points go in as p0, p2, p1 to get the normal along +z; the front codes below depend on
	// that side, so the assertion stops the test if it is otherwise.
	plane.FromPoints ( t.p0, t.p2, t.p1 );
	ASSERT_NEAR ( plane.normal.z, 1.0f, 1e-6f );

	// Face times are fractions of the sweep: falling from z = 5 over a length of 10, the center is
	// one radius above the face at z = 1, after 4 / 10. mT is compared for the two face codes
	// alone, so the zeros in edge and vertex rows are not expectations.
	const struct { LineSegment sweep; bool mTwoSided; u32 mCode; float mT; } cases [] = {
		// straight down on the face, and from behind (two-sided only)
		{ Segment ({ 1, 1, 5 }, { 1, 1, -5 }), false, kCONTACT_Face, 0.4f },
		{ Segment ({ 1, 1, -5 }, { 1, 1, 5 }), true, kCONTACT_FaceBack, 0.4f },
		{ Segment ({ 1, 1, -5 }, { 1, 1, 5 }), false, kCONTACT_None, 0 },
		// moving along the plane, and away from it
		{ Segment ({ 1, 1, 0.5f }, { 3, 1, 0.5f }), false, kCONTACT_None, 0 },
		{ Segment ({ 1, 1, 2 }, { 1, 1, 5 }), false, kCONTACT_None, 0 },
		// already within the radius over the face
		{ Segment ({ 1, 1, 0.5f }, { 1, 1, -5 }), false, kCONTACT_Face, 0 },
		// down beside edge 0 and beside vertex 1
		{ Segment ({ 2, -0.5f, 5 }, { 2, -0.5f, -5 }), false, kCONTACT_Edge, 0 },
		{ Segment ({ 4.5f, -0.5f, 5 }, { 4.5f, -0.5f, -5 }), false, kCONTACT_Vertex + 1, 0 },
		{ Segment ({ -0.5f, 2, 5 }, { -0.5f, 2, -5 }), false, kCONTACT_Edge + 2, 0 },
		{ Segment ({ 9, 9, 5 }, { 9, 9, -5 }), false, kCONTACT_None, 0 },
	};
	for ( const auto& c : cases ) {
		// best goes in as the latest time still of interest, here the whole sweep, and comes out
		// as the contact time; a miss must leave it at 1.
		float best = 1.0f;
		float u = -1.0f;
		u32 code = SweptSphereTriangle ( c.sweep, 1.0f, t, plane, c.mTwoSided, best, u );
		EXPECT_EQ ( code, c.mCode ) << c.sweep.start.x << " " << c.sweep.start.y << " " << c.sweep.start.z;
		if ( c.mCode == kCONTACT_Face || c.mCode == kCONTACT_FaceBack ) {
			EXPECT_NEAR ( best, c.mT, 1e-6f );
		}
		if ( c.mCode == kCONTACT_None ) {
			EXPECT_EQ ( best, 1.0f );
		}
	}

	// the edge sweep itself: the time the center comes within the radius
	float best = 1.0f;
	float u = -1.0f;
	EXPECT_EQ ( SweptSphereSegment ( Segment ({ 2, 5, 0 }, { 2, -5, 0 }), Segment ({ 0, 0, 0 }, { 4, 0, 0 }), 1.0f, best, u ), ( u32 )kCONTACT_Edge );
	// The center reaches y = 1, one radius from the edge, after 4 of 10 units, and stands over x =
	// 2, halfway along the edge's length of 4.
	EXPECT_NEAR ( best, 0.4f, 1e-6f );
	EXPECT_NEAR ( u, 0.5f, 1e-6f );
	// a later contact does not replace an earlier one
	best = 0.3f;
	EXPECT_EQ ( SweptSphereSegment ( Segment ({ 2, 5, 0 }, { 2, -5, 0 }), Segment ({ 0, 0, 0 }, { 4, 0, 0 }), 1.0f, best, u ), ( u32 )kCONTACT_None );
	// before the edge's start: the start point
	best = 1.0f;
	EXPECT_EQ ( SweptSphereSegment ( Segment ({ -2, 5, 0 }, { -2, -5, 0 }), Segment ({ 0, 0, 0 }, { 4, 0, 0 }), 5.0f, best, u ), ( u32 )kCONTACT_Vertex );
	EXPECT_NEAR ( best, 0.5f - 0.1f, 1e-5f );
	// parallel to the edge, within reach: at once
	best = 1.0f;
	EXPECT_EQ ( SweptSphereSegment ( Segment ({ 1, 0.5f, 0 }, { 3, 0.5f, 0 }), Segment ({ 0, 0, 0 }, { 4, 0, 0 }), 1.0f, best, u ), ( u32 )kCONTACT_Edge );
	// The start is 0.5 from the edge, already inside the radius, so contact is at time 0, at x = 1
	// of 4.
	EXPECT_EQ ( best, 0.0f );
	EXPECT_FLOAT_EQ ( u, 0.25f );

	// a sphere that does not move is reported and meets nothing
	AssertCapture asserts;
	best = 1.0f;
	EXPECT_EQ ( SweptSphereSegment ( Segment ({ 1, 0.5f, 0 }, { 1, 0.5f, 0 }), Segment ({ 0, 0, 0 }, { 4, 0, 0 }), 1.0f, best, u ), ( u32 )kCONTACT_None );
	EXPECT_EQ ( best, 1.0f );
	EXPECT_EQ ( SweptSphereSegment ( Segment ({ 1, 5, 0 }, { 1, 5, 0 }), Segment ({ 0, 0, 0 }, { 4, 0, 0 }), 1.0f, best, u ), ( u32 )kCONTACT_None );
	// One report for each unmoving sweep, whether it starts within the radius or 5 away.
	EXPECT_EQ ( asserts.Expressions (), std::vector < std::string > ( 2, "fKss > 0" ));
}

TEST ( IntersectCapsuleFrustumPlanes, OutsideOnlyWhenBothEndsClearOnePlane ) {
	const Frustum f = BoxFrustum ({ 0, 0, 0 }, { 2, 2, 2 });
	EXPECT_TRUE ( IntersectCapsuleFrustumPlanes ( f.planes, {{ 1, 1, 1 }, { 9, 9, 9 }, 0.1f }));
	// The ends lie 1 and 1.5 beyond the plane at x = 2. The nearer one decides: a radius of 1
	// touches the plane, 0.9 leaves both ends clear.
	EXPECT_TRUE ( IntersectCapsuleFrustumPlanes ( f.planes, {{ 3, 1, 1 }, { 3.5f, 1, 1 }, 1.0f }));
	EXPECT_FALSE ( IntersectCapsuleFrustumPlanes ( f.planes, {{ 3, 1, 1 }, { 3.5f, 1, 1 }, 0.9f }));
}

//================================================================//
// Frustum tests
//================================================================//

TEST ( FrustumTests, SpheresAndBoxesAgainstThePlanes ) {
	const Frustum f = BoxFrustum ({ 0, 0, 0 }, { 2, 2, 2 });
	Vector4D planes [ 6 ];
	Lanes ( f, planes );

	EXPECT_TRUE ( FrustumIntersectsSphere ( planes, { 1, 1, 1 }, 0.1f ));
	EXPECT_TRUE ( FrustumIntersectsSphere ( planes, { 3, 1, 1 }, 1.0f ));
	EXPECT_FALSE ( FrustumIntersectsSphere ( planes, { 3, 1, 1 }, 0.9f ));
	// the plane test alone passes a sphere beyond an edge
	EXPECT_TRUE ( FrustumIntersectsSphere ( planes, { 2.6f, 2.6f, 1 }, 0.7f ));

	Matrix4x4 m;
	Matrix4x4 scale;
	// The product scales first and then moves: x = -4 becomes -4 * 2 + 10 = 2. Swapped factors
	// would give ( -4 + 10 ) * 2 = 12 and break the cases below.
	Matrix4x4::Multiply ( m, m.Translation ( 10, 0, 0 ), scale.Scaling ( 2, 2, 2 ));
	Sphere s;
	EXPECT_TRUE ( FrustumIntersectsSphereTransformed ( planes, s.Set ({ -4, 1, 1 }, 1.0f ), m ));
	// The center lands at x = 4.2, which is 2.2 past the plane at 2. The radius must be scaled as
	// well: 1 becomes 2 and misses, 1.11 becomes 2.22 and reaches.
	EXPECT_FALSE ( FrustumIntersectsSphereTransformed ( planes, s.Set ({ -2.9f, 1, 1 }, 1.0f ), m ));
	EXPECT_TRUE ( FrustumIntersectsSphereTransformed ( planes, s.Set ({ -2.9f, 1, 1 }, 1.11f ), m ));

	EXPECT_TRUE ( FrustumIntersectsAABB ( planes, Box ({ 2, 2, 2 }, { 3, 3, 3 })));
	EXPECT_FALSE ( FrustumIntersectsAABB ( planes, Box ({ 2.01f, 0, 0 }, { 3, 3, 3 })));
	EXPECT_TRUE ( FrustumIntersectsAABB ( planes, Box ({ -5, -5, -5 }, { 5, 5, 5 })));

	AssertCapture asserts;
	// In x this box maps to -2 .. 2 and overlaps, while the next one maps to -2 .. -0.2 and stays
	// below the frustum's 0.
	const AABB moved = Box ({ -6, 0, 0 }, { -4, 1, 1 });
	EXPECT_TRUE ( FrustumIntersectsAABBTransformed ( planes, &moved.min, &moved.max, m ));
	const AABB away = Box ({ -6, 0, 0 }, { -5.1f, 1, 1 });
	EXPECT_FALSE ( FrustumIntersectsAABBTransformed ( planes, &away.min, &away.max, m ));
	EXPECT_TRUE ( asserts.Expressions ().empty ());

	// corners off their boundary are reported, then read all the same
	alignas ( 16 ) unsigned char bytes [ 2 * sizeof ( Vector4D ) + 4 ];
	// The buffer itself is aligned to 16, so an offset of 4 is sure to put both corners off that
	// boundary, whatever the stack layout.
	memcpy ( bytes + 4, &moved.min, sizeof ( Vector4D ));
	memcpy ( bytes + 4 + sizeof ( Vector4D ), &moved.max, sizeof ( Vector4D ));
	EXPECT_TRUE ( FrustumIntersectsAABBTransformed ( planes, reinterpret_cast < const Vector4D* >( bytes + 4 ), reinterpret_cast < const Vector4D* >( bytes + 4 + sizeof ( Vector4D )), m ));
	EXPECT_EQ ( asserts.Expressions (), std::vector < std::string > { "IS_ALIGNED(bboxMin, 16) && IS_ALIGNED(bboxMax, 16)" });
}

TEST ( FrustumTests, ExactBoxTestAndFrustumPairs ) {
	// a slanted frustum: the planes alone pass a box its corners show apart
	Frustum f = BoxFrustum ({ 0, 0, 0 }, { 2, 2, 2 });
	EXPECT_TRUE ( FrustumIntersectsAABBExact ( f, Box ({ 1, 1, 1 }, { 5, 5, 5 })));
	EXPECT_FALSE ( FrustumIntersectsAABBExact ( f, Box ({ 3, 0, 0 }, { 5, 5, 5 })));
	Frustum slanted = f;
	// Replaces the +x side by the plane x + y = 2, so the box becomes a wedge over the triangle (
	// 0, 0 ), ( 2, 0 ), ( 0, 2 ). Planes and corners are stored apart, so the corners have to be
	// moved by hand to match.
	slanted.planes [ 1 ] = {{ std::sqrt ( 0.5f ), std::sqrt ( 0.5f ), 0 }, -2.0f * std::sqrt ( 0.5f )};
	// The wedge has six distinct corners, so corners 1 and 3 coincide, as do 5 and 7; all eight
	// slots must still hold valid points.
	slanted.corners [ 3 ].Set ( 2, 0, 0 );
	slanted.corners [ 7 ].Set ( 2, 0, 2 );
	slanted.corners [ 1 ].Set ( 2, 0, 0 );
	slanted.corners [ 5 ].Set ( 2, 0, 2 );
	slanted.corners [ 2 ].Set ( 0, 2, 0 );
	slanted.corners [ 6 ].Set ( 0, 2, 2 );
	EXPECT_TRUE ( FrustumIntersectsAABBExact ( slanted, Box ({ 0.5f, 0.5f, 0.5f }, { 1, 1, 1 })));
	EXPECT_FALSE ( FrustumIntersectsAABBExact ( slanted, Box ({ -1, 2.1f, 0 }, { 0.4f, 3, 1 })));

	EXPECT_TRUE ( FrustumIntersectsFrustum ( f, f ));
	// Sharing the single corner ( 2, 2, 2 ) counts as an overlap.
	EXPECT_TRUE ( FrustumIntersectsFrustum ( f, BoxFrustum ({ 2, 2, 2 }, { 3, 3, 3 })));
	EXPECT_FALSE ( FrustumIntersectsFrustum ( f, BoxFrustum ({ 0, 0, 2.5f }, { 2, 2, 3 })));
	// The separated frustum comes first here and second above, so the gap must be found from
	// either argument.
	EXPECT_FALSE ( FrustumIntersectsFrustum ( BoxFrustum ({ -3, 0, 0 }, { -2.5f, 2, 2 }), f ));
}

//================================================================//
// Overlaps in 2-D
//================================================================//

TEST ( Segments2D, HorizontalAndVerticalCrossings ) {
	const LineSegment2D hor = Segment2D ({ 0, 1 }, { 4, 1 });
	// The fourth segment is a diagonal that crosses y = 1 at x = 1, and the fifth touches the end
	// ( 4, 1 ). A nearly horizontal segment is judged by height and by range: starting at x = 3 it
	// overlaps 0 .. 4, starting at x = 5 it does not.
	const struct { LineSegment2D other; bool mHit; } cases [] = {
		{ Segment2D ({ 2, 0 }, { 2, 3 }), true },
		{ Segment2D ({ 2, 2 }, { 2, 3 }), false },
		{ Segment2D ({ 5, 0 }, { 5, 3 }), false },
		{ Segment2D ({ 0, 0 }, { 2, 2 }), true },
		{ Segment2D ({ 4, 1 }, { 5, 3 }), true },
		// nearly horizontal: on the same line and overlapping
		{ Segment2D ({ 3, 1 }, { 6, 1.0001f }), true },
		{ Segment2D ({ 5, 1 }, { 6, 1.0001f }), false },
		{ Segment2D ({ 1, 1.5f }, { 3, 1.5f }), false },
	};
	AssertCapture asserts;
	for ( const auto& c : cases ) {
		EXPECT_EQ ( IntersectHorizontalSegment2D ( hor, c.other ), c.mHit ) << c.other.m_vOrigin.x << " " << c.other.m_vOrigin.y;
		// Swaps x and y in origin and direction, which turns the horizontal case into a vertical
		// one with the same answer, so one table serves both functions.
		const LineSegment2D vert { { hor.m_vOrigin.y, hor.m_vOrigin.x }, { hor.m_vDir.y, hor.m_vDir.x }};
		const LineSegment2D swapped { { c.other.m_vOrigin.y, c.other.m_vOrigin.x }, { c.other.m_vDir.y, c.other.m_vDir.x }};
		EXPECT_EQ ( IntersectVerticalSegment2D ( vert, swapped ), c.mHit );
	}
	EXPECT_TRUE ( asserts.Expressions ().empty ());
	// A slanted first argument breaks the precondition; the return value is ignored because the
	// report is what counts.
	IntersectHorizontalSegment2D ( Segment2D ({ 0, 0 }, { 1, 1 }), hor );
	IntersectVerticalSegment2D ( Segment2D ({ 0, 0 }, { 1, 1 }), hor );
	EXPECT_EQ ( asserts.Expressions (), ( std::vector < std::string > { "Equal(hor.m_vDir.y, 0.f, 0.00001f)", "Equal(vert.m_vDir.x, 0.f, 0.00001f)" }));
}

TEST ( IntersectTriangleAABB2D, CornersContainmentAndCrossingEdges ) {
	const AABB2D box {{ 0, 0 }, { 2, 2 }};
	// The second triangle holds the whole box: its slanted edge is x + y = 5 and the farthest box
	// corner gives 4. The third is a thin sliver from x = -1 to x = 3, found by its edges alone.
	// The last spans the box in y but begins at x = 2.5, past the side at 2.
	const struct { Triangle2D t; bool mHit; } cases [] = {
		{{{ 1, 1 }, { 5, 5 }, { 5, 6 }}, true },
		{{{ -5, -5 }, { 10, -5 }, { -5, 10 }}, true },
		// edges across the box, no corner inside either
		{{{ -1, 1 }, { 3, 0.5f }, { 3, 1.5f }}, true },
		{{{ 3, 3 }, { 5, 3 }, { 3, 5 }}, false },
		{{{ 2.5f, -1 }, { 4, -1 }, { 2.5f, 5 }}, false },
	};
	for ( const auto& c : cases ) {
		EXPECT_EQ ( IntersectTriangleAABB2D ( c.t, box ), c.mHit ) << c.t.p0.x << " " << c.t.p0.y;
	}
}

} // namespace
