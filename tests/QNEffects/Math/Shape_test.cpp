/*
 * Checks planes, boxes, spheres, segments, rays and triangles on small shapes whose answers can be
 * worked out by hand. Many calls fill an output argument, and some also return it, so one local
 * vector is often reused between checks. Transforms are tested by mapping sample points with
 * TransformPoint and comparing them with the transformed shape. Boundary points, NaN, empty input
 * and collinear triangles get their own cases, because the shapes differ in whether an edge counts
 * as inside.
 */
#include "QNEffects/Src/Math/Shape.h"
#include "support/AssertCapture.h"
#include "MathExpect.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Applies the matrix to p as a position: TransformDirection leaves the translation out, so it is
// added afterwards.
Vector3D TransformPoint ( const Matrix4x4& m, const Vector3D& p ) {
	Vector3D out;
	Vector3D t;
	m.TransformDirection ( out, p );
	return out += m.GetTranslation ( t );
}

// A turn, a uniform scale and a shift.
Matrix4x4 TurnScaleShift () {
	Matrix4x4 turn;
	Matrix4x4 scale;
	Matrix4x4 shift;
	Matrix4x4 m;
	turn.FromEuler ({ 20.0f, -35.0f, 50.0f });
	Matrix4x4::Multiply ( m, scale.Scaling ( 2.0f, 2.0f, 2.0f ), turn );
	// m is both the output and the last operand, so this relies on Multiply accepting an aliased
	// output.
	return Matrix4x4::Multiply ( m, shift.Translation ( 3.0f, -4.0f, 5.0f ), m );
}

TEST ( Plane, PointsStayOnTheirPlaneThroughATransform ) {
	Plane plane;
	plane.FromPoints ({ 0, 0, 1 }, { 1, 0, 1 }, { 0, 1, 1 });
	// ( p2 - p0 ) x ( p1 - p0 ): the normal points down
	EXPECT_V3_NEAR ( plane.normal, 0, 0, -1, 0 );
	EXPECT_EQ ( plane.Distance ({ 5, 5, 1 }), 0.0f );
	// The distance is signed along the normal: a point 2 above a plane facing down is at -2.
	EXPECT_EQ ( plane.Distance ({ 5, 5, 3 }), -2.0f );

	const Matrix4x4 m = TurnScaleShift ();
	Plane moved;
	plane.Transform ( moved, m );
	// The matrix scales by 2, so the normal has to be brought back to unit length for distances to
	// stay true.
	EXPECT_NEAR ( moved.normal.Length (), 1.0f, 1e-6f );
	// Three points with z = 1, all on the original plane.
	for ( const Vector3D& p : { Vector3D { 0, 0, 1 }, Vector3D { 4, -2, 1 }, Vector3D { -3, 7, 1 }}) {
		EXPECT_NEAR ( moved.Distance ( TransformPoint ( m, p )), 0.0f, 1e-4f );
	}
	// distances scale with the matrix
	EXPECT_NEAR ( moved.Distance ( TransformPoint ( m, { 1, 1, 3 })), -4.0f, 1e-4f );

	Plane same;
	// A different point of the same plane must give the same d, since it depends only on the
	// offset along the normal.
	same.FromNormalPoint ({ 0, 0, -1 }, { 9, 9, 1 });
	EXPECT_EQ ( same.d, plane.d );
}

TEST ( AABB, ExtendGrowsToHoldThePoint ) {
	AABB box;
	box.Set ({ 0, 0, 0 }, { 1, 1, 1 });
	// Each axis is handled separately: x pushes the maximum out, y pulls the minimum down, and z
	// already fits.
	box.Extend ({ 2, -1, 0.5f });
	EXPECT_V3_NEAR ( box.min, 0, -1, 0, 0 );
	EXPECT_V3_NEAR ( box.max, 2, 1, 1, 0 );

	// The bounds are inclusive: this point lies on a corner of the box.
	EXPECT_TRUE ( box.Contains ({ 2, -1, 0 }));
	EXPECT_FALSE ( box.Contains ({ 2.001f, 0, 0 }));
	// a NaN point neither grows the box nor is inside it
	box.Extend ({ kNaN, kNaN, kNaN });
	// Ordered comparisons with NaN are false, so no bound is replaced, and the containment test
	// fails for the same reason.
	EXPECT_V3_NEAR ( box.max, 2, 1, 1, 0 );
	EXPECT_FALSE ( box.Contains ({ kNaN, 0, 0 }));

	Vector3D v;
	EXPECT_V3_NEAR ( box.Center ( v ), 1, 0, 0.5f, 0 );
	EXPECT_V3_NEAR ( box.HalfExtents ( v ), 1, 1, 0.5f, 0 );
	AABB grown;
	box.Inflate ( grown, 0.5f );
	EXPECT_V3_NEAR ( grown.min, -0.5f, -1.5f, -0.5f, 0 );
	EXPECT_V3_NEAR ( grown.max, 2.5f, 1.5f, 1.5f, 0 );
	Sphere sphere;
	box.BoundingSphere ( sphere );
	EXPECT_V3_NEAR ( sphere.center, 1, 0, 0.5f, 0 );
	// The radius is the length of the half extents: sqrt ( 1 + 1 + 0.25 ) = 1.5.
	EXPECT_FLOAT_EQ ( sphere.radius, 1.5f );

	box.Clear ();
	EXPECT_EQ ( box.max.x, 0.0f );
	EXPECT_EQ ( box.min.w, 0.0f );
}

// The lane transform against the scalar formula of the same sums (bit for
// bit) and against the general answer, the box of the eight transformed
// corners.
TEST ( AABB, TransformSIMDMatchesTheScalarFormulaAndTheCornerBox ) {
	Matrix4x4 skew;
	// Stored by columns, with the translation 7, 8, -9 in elements 12 to 14. The negative entries
	// matter: without absolute values in the extent sum, some terms would cancel.
	const float skewValues [ 16 ] = { 1, 0.5f, 0, 0, -0.25f, 2, 0.1f, 0, 0.3f, 0, -1, 0, 7, 8, -9, 1 };
	skew.Set ( skewValues );
	const Matrix4x4 matrices [] = { Identity (), TurnScaleShift (), skew };

	AABB box;
	box.Set ({ -1.5f, 2, 0.25f }, { 3, 2.5f, 4 });
	for ( const Matrix4x4& m : matrices ) {
		AABB out;
		box.TransformSIMD ( out, m );

		Vector3D c;
		Vector3D e;
		box.Center ( c );
		box.HalfExtents ( e );
		const float cs [ 3 ] = { c.x, c.y, c.z };
		const float es [ 3 ] = { e.x, e.y, e.z };
		// Indexing from x reads y and z as the next floats, so this depends on the components
		// lying side by side.
		const float* outMin = &out.min.x;
		const float* outMax = &out.max.x;
		for ( int r = 0; r < 3; ++r ) {
			// The order of the additions is part of the check, because the result is compared bit
			// for bit and float addition is not associative.
			float center = (( m.m [ r ] * cs [ 0 ] + m.m [ 4 + r ] * cs [ 1 ]) + m.m [ 8 + r ] * cs [ 2 ]) + m.m [ 12 + r ];
			// Absolute values give the farthest reach over all corner signs, and the translation
			// is left out because it only moves the center. For row 0 of skew the center is 7.825
			// and the extent 2.25 + 0.0625 + 0.5625 = 2.875, so x runs from 4.95 to 10.7.
			float extent = ( std::fabs ( m.m [ r ]) * es [ 0 ] + std::fabs ( m.m [ 4 + r ]) * es [ 1 ]) + std::fabs ( m.m [ 8 + r ]) * es [ 2 ];
			EXPECT_EQ ( Bits ( outMin [ r ]), Bits ( center - extent )) << "row " << r;
			EXPECT_EQ ( Bits ( outMax [ r ]), Bits ( center + extent )) << "row " << r;

			// Starting from opposite infinities lets the first corner set both bounds.
			float lo = kInf;
			float hi = -kInf;
			// The three bits of corner choose maximum or minimum per axis: 5 is 101, so maximum x,
			// minimum y and maximum z.
			for ( int corner = 0; corner < 8; ++corner ) {
				Vector3D p {
					( corner & 1 ) ? box.max.x : box.min.x,
					( corner & 2 ) ? box.max.y : box.min.y,
					( corner & 4 ) ? box.max.z : box.min.z,
				};
				const Vector3D mapped = TransformPoint ( m, p );
				float coordinate = ( &mapped.x )[ r ];
				lo = std::min ( lo, coordinate );
				hi = std::max ( hi, coordinate );
			}
			// The corners are summed in a different order, so only a tolerance can be asked for
			// here.
			EXPECT_NEAR ( outMin [ r ], lo, 1e-4f );
			EXPECT_NEAR ( outMax [ r ], hi, 1e-4f );
		}
		EXPECT_EQ ( out.min.w, 1.0f );
		EXPECT_EQ ( out.max.w, 1.0f );

		// in place gives the same box
		AABB inPlace = box;
		// With output and input the same object, the transform must not read a bound it has
		// already overwritten.
		inPlace.TransformSIMD ( inPlace, m );
		// Comparing the raw bytes covers the w lanes too.
		EXPECT_EQ ( std::memcmp ( &inPlace, &out, sizeof ( out )), 0 );
	}
}

TEST ( BoundingSphereOfPoints, BoundsTheBoxOfStridedPoints ) {
	struct Particle {
		Vector3D    mPosition;
		float       mAge;
	};
	// The fourth particle lies beyond the count of 3 and would pull the sphere far away if it were
	// read.
	const Particle particles [] = {{{ 1, 1, 1 }, 9 }, {{ -1, 3, 1 }, 9 }, {{ 1, 1, 5 }, 9 }, {{ 100, 100, 100 }, 9 }};

	Sphere sphere;
	// The stride steps over mAge from one position to the next. The box runs from ( -1, 1, 1 ) to
	// ( 1, 3, 5 ), so the half extents 1, 1, 2 give the radius sqrt ( 6 ).
	BoundingSphereOfPoints ( &particles [ 0 ].mPosition, 3, sizeof ( Particle ), sphere );
	EXPECT_V3_NEAR ( sphere.center, 0, 2, 3, 0 );
	EXPECT_FLOAT_EQ ( sphere.radius, std::sqrt ( 6.0f ));

	// Filled beforehand, so that an empty input must reset the sphere rather than leave it
	// untouched.
	sphere.Set ({ 5, 5, 5 }, 5 );
	BoundingSphereOfPoints ( nullptr, 0, sizeof ( Particle ), sphere );
	EXPECT_V3_NEAR ( sphere.center, 0, 0, 0, 0 );
	EXPECT_EQ ( sphere.radius, 0.0f );
}

TEST ( Sphere, ContainsIsStrict ) {
	Sphere sphere;
	sphere.Set ({ 1, 0, 0 }, 2 );
	EXPECT_TRUE ( sphere.Contains ({ 2.9f, 0, 0 }));
	// This point is exactly one radius from the center, and that no longer counts as inside.
	EXPECT_FALSE ( sphere.Contains ({ 3, 0, 0 }));
}

TEST ( AABB2D, MeasuresFromTheClampedPoint ) {
	const AABB2D box {{ 0, 0 }, { 2, 1 }};
	Vector2D clamped;
	box.ClampPoint ( clamped, { 5, -3 });
	EXPECT_EQ ( clamped.x, 2.0f );
	EXPECT_EQ ( clamped.y, 0.0f );
	// From the clamped point ( 2, 0 ) the difference is ( 3, -3 ), hence 9 + 9 = 18. A point
	// inside clamps to itself and has distance 0.
	EXPECT_EQ ( box.DistanceSquared ({ 5, -3 }), 18.0f );
	EXPECT_EQ ( box.Distance ({ 5, 5 }), 5.0f );
	EXPECT_EQ ( box.Distance ({ 1, 0.5f }), 0.0f );
	EXPECT_TRUE ( box.Contains ({ 2, 1 }));
	EXPECT_FALSE ( box.Contains ({ 2, 1.01f }));
}

TEST ( Segments, PointsAlongThemFollowTheirParameters ) {
	LineSegment segment;
	segment.Set ({ 1, 1, 1 }, { 3, 5, 1 });
	Vector3D v;
	// The direction is end minus start, not normalized, so parameter 0 is the start and 1 is the
	// end.
	EXPECT_V3_NEAR ( segment.Direction ( v ), 2, 4, 0, 0 );
	EXPECT_V3_NEAR ( segment.PointAt ( 0.25f, v ), 1.5f, 2, 1, 0 );
	segment.FromPointDir ({ 0, 0, 0 }, { 0, 0, 2 });
	EXPECT_V3_NEAR ( segment.end, 0, 0, 2, 0 );

	Ray ray;
	ray.FromPoints ({ 1, 2, 3 }, { 1, 2, -1 });
	// Unlike a segment, a ray keeps a unit direction and holds its length separately.
	EXPECT_V3_NEAR ( ray.dir, 0, 0, -1, 0 );
	EXPECT_EQ ( ray.length, 4.0f );
	EXPECT_EQ ( ray.LengthSquared (), 16.0f );
	// a ray of two equal points keeps a zero direction and length
	ray.FromPoints ({ 1, 2, 3 }, { 1, 2, 3 });
	EXPECT_V3_NEAR ( ray.dir, 0, 0, 0, 0 );
	EXPECT_EQ ( ray.length, 0.0f );

	LineSegment2D segment2D;
	segment2D.FromPoints ({ 1, 1 }, { 4, 5 });
	Vector2D p;
	EXPECT_EQ ( segment2D.m_vDir.x, 3.0f );
	EXPECT_EQ ( segment2D.End ( p ).y, 5.0f );
	// The parameter is not clamped to the segment: 1 + 2 * 3 = 7 lies past the end.
	EXPECT_EQ ( segment2D.PointAt ( 2.0f, p ).x, 7.0f );

	Ray2D ray2D;
	ray2D.FromPoints ({ 1, 1 }, { 4, 5 });
	EXPECT_FLOAT_EQ ( ray2D.length, 5.0f );
	// End multiplies the unit direction back by the length, which can round, so near equality is
	// used.
	EXPECT_FLOAT_EQ ( ray2D.End ( p ).x, 4.0f );
	EXPECT_FLOAT_EQ ( ray2D.End ( p ).y, 5.0f );

	Triangle triangle;
	triangle.Set ({ 1, 1, 1 }, { 2, 1, 1 }, { 1, 3, 1 });
	TriangleBasis basis;
	basis.FromTriangle ( triangle );
	EXPECT_V3_NEAR ( basis.e1, 1, 0, 0, 0 );
	EXPECT_V3_NEAR ( basis.e2, 0, 2, 0, 0 );
}

TEST ( Triangle, BarycentricWeightsRebuildTheProjectedPoint ) {
	Triangle t;
	t.Set ({ 1, 1, 0 }, { 3, 1, 0 }, { 1, 5, 0 });
	Vector2D uv;
	// The z of 7 is off the triangle's plane and must not affect the weights. They belong to the
	// edges from p0: x = 1 + 0.5 * 2 and y = 1 + 0.25 * 4.
	t.Barycentric ( uv, { 2, 2, 7 });
	EXPECT_FLOAT_EQ ( uv.x, 0.5f );
	EXPECT_FLOAT_EQ ( uv.y, 0.25f );
	Vector3D p;
	EXPECT_V3_NEAR ( t.PointFromBarycentric ( p, uv ), 2, 2, 0, 1e-6f );

	Triangle2D flat { { 1, 1 }, { 3, 1 }, { 1, 5 }};
	flat.Barycentric ( uv, { 2, 2 });
	EXPECT_FLOAT_EQ ( uv.x, 0.5f );
	EXPECT_FLOAT_EQ ( uv.y, 0.25f );
	Vector2D q;
	flat.PointFromBarycentric ( q, uv );
	EXPECT_FLOAT_EQ ( q.x, 2.0f );
	EXPECT_FLOAT_EQ ( q.y, 2.0f );
	// a line of points: the weights go through the safe division
	Triangle2D line { { 0, 0 }, { 1, 1 }, { 2, 2 }};
	// The edges ( 1, 1 ) and ( 2, 2 ) have a cross product of 0, yet the weight stays finite.
	line.Barycentric ( uv, { 1, 0 });
	EXPECT_FLOAT_EQ ( uv.x, 2e9f );
}

TEST ( Triangle, CircumcenterAndEnclosingCircle ) {
	Triangle right;
	right.Set ({ 1, 1, 1 }, { 5, 1, 1 }, { 1, 4, 1 });
	Vector3D c;
	// Offsets are measured from p0. In a right triangle the center is the middle of the
	// hypotenuse, here half of ( 4, 3 ), and both functions agree.
	EXPECT_V3_NEAR ( right.CircumcenterOffset ( c ), 2, 1.5f, 0, 1e-5f );
	EXPECT_V3_NEAR ( right.EnclosingCircleCenterOffset ( c ), 2, 1.5f, 0, 1e-5f );

	// obtuse at p0: the middle of p1-p2; at p1 or p2: of the edges from p0
	const struct { Vector3D p1, p2, mOffset; } obtuse [] = {
		{{ 4, 1, 0 }, { -4, 1, 0 }, { 0, 1, 0 }},
		{{ 2, 0, 0 }, { 4, 1, 0 }, { 2, 0.5f, 0 }},
		{{ 4, 1, 0 }, { 2, 0, 0 }, { 2, 0.5f, 0 }},
	};
	// For an obtuse triangle the smallest enclosing circle is centered on the longest side. With
	// p0 at the origin, the offset equals that midpoint.
	for ( const auto& o : obtuse ) {
		Triangle t;
		t.Set ({ 0, 0, 0 }, o.p1, o.p2 );
		EXPECT_V3_NEAR ( t.EnclosingCircleCenterOffset ( c ), o.mOffset.x, o.mOffset.y, o.mOffset.z, 1e-6f );
	}

	Triangle line;
	line.Set ({ 0, 0, 0 }, { 1, 0, 0 }, { 2, 0, 0 });
	line.CircumcenterOffset ( c );
	// NaN is the only value unequal to itself, so finite values and NaN are accepted while
	// infinity is not.
	EXPECT_TRUE ( std::isfinite ( c.x ) || c.x != c.x );

	// Collects the assertions raised from here on: none for the valid triangle, exactly one for
	// the collinear one.
	AssertCapture asserts;
	Triangle2D flat { { 1, 1 }, { 5, 1 }, { 1, 4 }};
	Vector2D c2;
	flat.CircumcenterOffset ( c2 );
	EXPECT_NEAR ( c2.x, 2.0f, 1e-5f );
	EXPECT_NEAR ( c2.y, 1.5f, 1e-5f );
	EXPECT_TRUE ( asserts.Expressions ().empty ());
	Triangle2D collinear { { 0, 0 }, { 1, 1 }, { 2, 2 }};
	collinear.CircumcenterOffset ( c2 );
	EXPECT_EQ ( c2.x, 0.0f );
	EXPECT_EQ ( c2.y, 0.0f );
	EXPECT_EQ ( asserts.Expressions (), std::vector < std::string > { "bResult" });
}

TEST ( Triangle, ContainsProjectedCountsEdgesAndVertices ) {
	Triangle t;
	t.Set ({ 0, 0, 0 }, { 0, 4, 0 }, { 0, 0, 4 });
	const Vector3D n { 1, 0, 0 };
	// Axis -1 takes the axis from the largest component of the normal, here x, so the x of each
	// point is ignored. An explicit axis overrides that choice.
	const struct { Vector3D p; int mAxis; bool mInside; } cases [] = {
		{{ 9, 1, 1 }, -1, true },
		{{ 9, 0, 0 }, -1, true },
		{{ -3, 2, 2 }, -1, true },
		{{ 0, 2.1f, 2 }, -1, false },
		{{ 0, -0.1f, 1 }, -1, false },
		{{ 0, 1, 1 }, 0, true },
		// seen along z the triangle is a line x = 0
		{{ 0, 1, 1 }, 2, true },
		{{ 0.5f, 1, 1 }, 2, false },
	};
	for ( const auto& c : cases ) {
		EXPECT_EQ ( t.ContainsProjected ( c.p, n, c.mAxis ), c.mInside ) << c.p.x << " " << c.p.y << " " << c.p.z << " axis " << c.mAxis;
	}
	// equal components: y wins over x only when strictly larger
	Triangle slanted;
	slanted.Set ({ 0, 0, 0 }, { 1, 0, 1 }, { 0, 1, 1 });
	// On a tie x is dropped, leaving the corners ( 0, 0 ), ( 0, 1 ), ( 1, 1 ) in y and z, which
	// hold ( 0.25, 0.5 ).
	EXPECT_TRUE ( slanted.ContainsProjected ({ 99, 0.25f, 0.5f }, { 1, 1, 1 }, -1 ));
	// Dropping z instead would put ( 0.25, 0.25 ) inside, so this tells the two choices apart.
	EXPECT_FALSE ( slanted.ContainsProjected ({ 0.25f, 0.25f, 99 }, { 1, 1, 1 }, -1 ));
}

TEST ( Triangle, ProjectsOnAnAxisAndCountsSharedCorners ) {
	Triangle a;
	a.Set ({ 0, 0, 0 }, { 1, 0, 0 }, { 0, 2, 0 });
	float lo;
	float hi;
	a.ProjectOnAxis ({ 1, 1, 0 }, lo, hi );
	EXPECT_EQ ( lo, 0.0f );
	// The axis is not normalized: the corners give the plain dot products 0, 1 and 2.
	EXPECT_EQ ( hi, 2.0f );

	Triangle b;
	b.Set ({ 0, 2.001f, 0 }, { 1, 0, 0 }, { 5, 5, 5 });
	// Corners match regardless of their position in the triangle. The gap of 0.001 passes the
	// tolerance 0.01 but not 0.0001.
	EXPECT_EQ ( a.SharedVertexCount ( b, 0.01f ), 2u );
	EXPECT_EQ ( a.SharedVertexCount ( b, 0.0001f ), 1u );
	// A difference equal to the tolerance counts, so exact matches are found even at 0.
	EXPECT_EQ ( a.SharedVertexCount ( a, 0.0f ), 3u );
}

TEST ( Triangle2D, ContainsCountsTheEdgesAndEitherWinding ) {
	const Triangle2D ccw { { 0, 0 }, { 4, 0 }, { 0, 4 }};
	const Triangle2D cw { { 0, 0 }, { 0, 4 }, { 4, 0 }};
	// The points cover the interior, a vertex, two edges, the outside and a NaN coordinate.
	const struct { Vector2D p; bool mInside; } cases [] = {
		{{ 1, 1 }, true }, {{ 0, 0 }, true }, {{ 2, 2 }, true }, {{ 2, 0 }, true },
		{{ 3, 3 }, false }, {{ -0.1f, 1 }, false }, {{ kNaN, 1 }, false },
	};
	for ( const auto& c : cases ) {
		EXPECT_EQ ( ccw.Contains ( c.p ), c.mInside ) << c.p.x << " " << c.p.y;
	}
	// clockwise, an edge point's cross product of 0 counts as +1 beside the
	// two negative ones
	EXPECT_TRUE ( cw.Contains ({ 1, 1 }));
	EXPECT_FALSE ( cw.Contains ({ 2, 0 }));
}

} // namespace
