/*
 * Checks distances, ray and line intersections, plane classification and frustum culling against
 * shapes whose answers can be worked out by hand. Small builders make the boxes, planes and two
 * frustums, and the table's checks use them, each run as its own parameterized test. Outputs are
 * often preset to -7, a value no correct answer here has, to prove that a miss or a degenerate
 * case leaves them untouched. Comparisons are exact where the arithmetic is, and carry a tolerance
 * elsewhere.
 */
#include "EdgeCaseTable.h"
#include "support/AssertCapture.h"

#include "uslscore/math/USAffine3D.h"
#include "uslscore/math/USBox.h"
#include "uslscore/math/USDistance.h"
#include "uslscore/math/USFrustum.h"
#include "uslscore/math/USIntersect.h"
#include "uslscore/math/USMatrix4x4.h"
#include "uslscore/math/USParallelogram3D.h"
#include "uslscore/math/USPlaneEquation2D.h"
#include "uslscore/math/USPlaneEquation3D.h"
#include "uslscore/math/USPrism.h"
#include "uslscore/math/USRect.h"

#include <cstring>

namespace {

USBox Box ( Vec3 min, Vec3 max ) {
	USBox box;
	box.mMin = min;
	box.mMax = max;
	return box;
}

// The box starts as a single point and grows by half on every side, so its edges are 2 * half
// long.
USBox CubeAt ( Vec3 centre, float half ) {
	USBox box;
	box.InitPoint ( centre );
	box.Inflate ( half );
	return box;
}

USPlaneEquation3D PlaneZ ( float z ) {     // z = const, normal +z
	USPlaneEquation3D plane;
	plane.Init ( V3 ( 0, 0, z ), V3 ( 0, 0, 1 ));
	return plane;
}

// The inverse of an orthographic projection: the clip cube scaled and moved.
USFrustum OrthoFrustum () {
	// The translation sits in elements 12 to 14, so a clip coordinate c maps to x = 4c + 1, y = 3c
	// + 2 and z = 5c - 10. With c from -1 to 1 that is x -3 to 5, y -1 to 5 and z -15 to -5. The
	// bottom row stays 0, 0, 0, 1, so w is 1 at every corner.
	USMatrix4x4 inv;
	inv.Ident ();
	inv.m [ 0 ] = 4; inv.m [ 5 ] = 3; inv.m [ 10 ] = 5;
	inv.m [ 12 ] = 1; inv.m [ 13 ] = 2; inv.m [ 14 ] = -10;
	USFrustum frustum;
	frustum.Init ( inv );
	return frustum;
}

// A camera at the origin looking down -z: 90 degrees, square, near n, far 10.
USFrustum PerspectiveFrustum ( float n = 0.5f ) {
	float f = 10.0f;
	USMatrix4x4 proj;
	proj.Ident ();
	proj.m [ 0 ] = 1;       // cot ( 45° )
	proj.m [ 5 ] = 1;
	// Elements 10 and 14 map z = -n to clip depth -1 and z = -f to 1 after the divide. Element 11
	// makes w equal to -z, which needs the identity's 1 in element 15 cleared.
	proj.m [ 10 ] = ( f + n ) / ( n - f );
	proj.m [ 11 ] = -1;
	proj.m [ 14 ] = ( 2.0f * f * n ) / ( n - f );
	proj.m [ 15 ] = 0;
	USMatrix4x4 inv;
	// ASSERT_TRUE cannot be used here, since it returns without a value and this function returns
	// a frustum. Init expects the inverse, because it carries the clip cube's corners back into
	// the world.
	EXPECT_TRUE ( inv.Inverse ( proj ));
	USFrustum frustum;
	frustum.Init ( inv );
	return frustum;
}

// One ray along +x against the unit circle at the origin, with the result and both parameters
// expected. The missing row expects -7, the preset value.
struct CircleRow {
	Vec2    mOrigin;
	int     mResult;
	float   mT0;
	float   mT1;
};

const EdgeCase kCases [] = {

	{ "PointDistancesSnapNearZero", [] {
		// A gap of 5e-7 counts as zero and one of 2e-6 does not, so the snapping limit lies
		// between them. The squared distance is returned as it is, even at 1e-8.
		EXPECT_EQ ( USDistance::PointToPoint ( V3 ( 1, 0, 0 ), V3 ( 1, 5e-7f, 0 )), 0.0f );
		EXPECT_NEAR ( USDistance::PointToPoint ( V3 ( 0, 0, 0 ), V3 ( 0, 0, 2e-6f )), 2e-6f, 1e-12f );
		EXPECT_EQ ( USDistance::PointToPoint2D ( V2 ( 0, 0 ), V2 ( 5e-7f, 0 )), 0.0f );
		EXPECT_EQ ( USDistance::PointToPointSquared ( V3 ( 0, 0, 0 ), V3 ( 1e-4f, 0, 0 )), 1e-4f * 1e-4f );   // no snap
		EXPECT_EQ ( USDistance::PointToPointSquared2D ( V2 ( 1, 1 ), V2 ( 4, 5 )), 25.0f );
		EXPECT_EQ ( USDistance::SignedToPlane ( V3 ( 0, 0, 2 + 5e-7f ), PlaneZ ( 2 )), 0.0f );
		EXPECT_EQ ( USDistance::SignedToPlane ( V3 ( 0, 0, -1 ), PlaneZ ( 2 )), -3.0f );
	}},

	{ "ProjectOntoPlane", [] {
		Vec3 on = V3 ( 4, 5, 2 );
		EXPECT_EQ ( USDistance::ProjectOntoPlane ( on, PlaneZ ( 2 )), 0.0f );
		EXPECT_EQ ( on, V3 ( 4, 5, 2 ));
		Vec3 above = V3 ( 4, 5, 5 );
		// The point is moved in place, and the signed distance it had before the move is returned:
		// z = 5 is 3 above the plane and lands on z = 2.
		EXPECT_EQ ( USDistance::ProjectOntoPlane ( above, PlaneZ ( 2 )), 3.0f );
		EXPECT_EQ ( above, V3 ( 4, 5, 2 ));

		USPlaneEquation2D line;
		line.Init ( V2 ( 0, 1 ), V2 ( 1, 1 ));     // normal (0, -1), through y = 1
		Vec2 p = V2 ( 7, -2 );
		// The normal points down, so y = -2 is on the positive side at distance 3, and moving back
		// against the normal ends at y = 1.
		EXPECT_EQ ( USDistance::ProjectOntoPlane2D ( p, line ), 3.0f );
		EXPECT_EQ ( p, V2 ( 7, 1 ));
	}},

	{ "RayCircleCrossTouchMiss", [] {
		const CircleRow rows [] = {
			{ V2 ( -2, 0 ), USIntersect::HIT, 1, 3 },
			{ V2 ( -2, 1 ), USIntersect::DEGENERATE, 2, 2 },
			{ V2 ( -2, 2 ), USIntersect::MISS, -7, -7 },
		};
		for ( const CircleRow& row : rows ) {
			// From x = -2 the ray enters at x = -1 and leaves at x = 1, so t is 1 and 3. One unit
			// higher it only touches, and both parameters are 2.
			float t0 = -7, t1 = -7;
			EXPECT_EQ ( USIntersect::RayCircle2D ( row.mOrigin, V2 ( 1, 0 ), V2 ( 0, 0 ), 1, t0, t1 ), row.mResult );
			EXPECT_EQ ( t0, row.mT0 );
			EXPECT_EQ ( t1, row.mT1 );
			float u0 = -7, u1 = -7;
			// The same rows serve the sphere, with the circle's y used as z, so the ray stays in a
			// plane through the centre and the results must match.
			EXPECT_EQ ( USIntersect::RayUnitSphere ( V3 ( row.mOrigin.mX, 0, row.mOrigin.mY ), V3 ( 1, 0, 0 ), u0, u1 ), row.mResult );
			EXPECT_EQ ( u0, row.mT0 );
		}
		float t0, t1;
		// Parameters count in lengths of the direction, which is not normalized. The sphere spans
		// z = -1 to 3, so from -5 with step 2 the hits are at 4 / 2 = 2 and 8 / 2 = 4.
		EXPECT_EQ ( USIntersect::RaySphere ( V3 ( 0, 0, -5 ), V3 ( 0, 0, 2 ), V3 ( 0, 0, 1 ), 2, t0, t1 ), USIntersect::HIT );
		EXPECT_EQ ( t0, 2.0f );
		EXPECT_EQ ( t1, 4.0f );
		EXPECT_EQ ( USIntersect::RayUnitCircle2D ( V2 ( 0, 0 ), V2 ( 0, 1 ), t0, t1 ), USIntersect::HIT );
		// An origin inside the circle still reports HIT, with the first crossing behind it at a
		// negative t.
		EXPECT_EQ ( t0, -1.0f );
	}},

	{ "RayRoundWithBadInputMisses", [] {
		AssertCapture asserts;
		float t0 = -7, t1 = -7;
		// A zero direction, a NaN and an infinity are ordinary misses: they raise no assert, as
		// the empty capture below shows, and leave both parameters alone.
		EXPECT_EQ ( USIntersect::RayCircle2D ( V2 ( 0, 0 ), V2 ( 0, 0 ), V2 ( 0, 0 ), 1, t0, t1 ), USIntersect::MISS );
		EXPECT_EQ ( USIntersect::RaySphere ( V3 ( kNaN, 0, 0 ), V3 ( 1, 0, 0 ), V3 ( 0, 0, 0 ), 1, t0, t1 ), USIntersect::MISS );
		EXPECT_EQ ( USIntersect::RaySphere ( V3 ( 0, 0, 0 ), V3 ( kInf, 0, 0 ), V3 ( 0, 0, 0 ), 1, t0, t1 ), USIntersect::MISS );
		EXPECT_EQ ( USIntersect::RayUnitSphere ( V3 ( -kInf, 0, 0 ), V3 ( 1, 0, 0 ), t0, t1 ), USIntersect::MISS );
		EXPECT_EQ ( t0, -7.0f );
		EXPECT_EQ ( t1, -7.0f );
		EXPECT_TRUE ( asserts.Expressions ().empty ());
	}},

	{ "LinesAtCoordinates", [] {
		USPlaneEquation2D line;
		line.Init ( V2 ( 0, 0 ), V2 ( 2, 2 ));     // y = x
		float v = -7;
		EXPECT_EQ ( USIntersect::LineXAtY2D ( 3, line, v ), USIntersect::HIT );
		EXPECT_NEAR ( v, 3.0f, 1e-6f );
		EXPECT_EQ ( USIntersect::LineYAtX2D ( -1, line, v ), USIntersect::HIT );
		EXPECT_NEAR ( v, -1.0f, 1e-6f );
		line.Init ( V2 ( 0, 1 ), V2 ( 5, 1 ));     // horizontal
		v = -7;
		// A horizontal line has no single x for a given y, so v keeps its value, while asking the
		// same line for y at an x still works.
		EXPECT_EQ ( USIntersect::LineXAtY2D ( 3, line, v ), USIntersect::DEGENERATE );
		EXPECT_EQ ( v, -7.0f );
		EXPECT_EQ ( USIntersect::LineYAtX2D ( 3, line, v ), USIntersect::HIT );
		EXPECT_EQ ( v, 1.0f );
	}},

	{ "RayPlaneParallelLeavesT", [] {
		float t = -7;
		// A ray parallel to the plane has no crossing to report, so t must not be written.
		EXPECT_EQ ( USIntersect::RayPlane ( V3 ( 0, 0, 5 ), V3 ( 1, 0, 0 ), PlaneZ ( 2 ), t ), USIntersect::DEGENERATE );
		EXPECT_EQ ( t, -7.0f );
		Vec3 point;
		EXPECT_EQ ( USIntersect::RayPlanePoint ( V3 ( 1, 1, 5 ), V3 ( 0, 0, -2 ), PlaneZ ( 2 ), t, point ), USIntersect::HIT );
		// Going from z = 5 to z = 2 with a step of 2 takes 3 / 2 = 1.5 steps.
		EXPECT_EQ ( t, 1.5f );
		EXPECT_EQ ( point, V3 ( 1, 1, 2 ));

		USPlaneEquation2D line;
		line.Init ( V2 ( 0, 1 ), V2 ( 1, 1 ));
		EXPECT_EQ ( USIntersect::RayPlane2D ( V2 ( 0, 5 ), V2 ( 1, 0 ), line, t ), USIntersect::DEGENERATE );
		// The line's normal is (0, -1), so this ray starts on its negative side. A crossing counts
		// from either side.
		EXPECT_EQ ( USIntersect::RayPlane2D ( V2 ( 0, 5 ), V2 ( 0, -1 ), line, t ), USIntersect::HIT );
		EXPECT_EQ ( t, 4.0f );
	}},

	{ "RayBox", [] {
		USBox box = Box ( V3 ( 0, 0, 0 ), V3 ( 2, 2, 2 ));
		float t = -7;
		EXPECT_EQ ( USIntersect::RayBox ( box, V3 ( 1, 1, 1 ), V3 ( 1, 0, 0 ), t ), USIntersect::HIT );
		// A ray that starts inside the box reports 0, not the distance to the wall it leaves
		// through.
		EXPECT_EQ ( t, 0.0f );
		EXPECT_EQ ( USIntersect::RayBox ( box, V3 ( -3, 1, 1 ), V3 ( 1, 0, 0 ), t ), USIntersect::HIT );
		EXPECT_EQ ( t, 3.0f );
		// The earlier hits wrote t, so it is preset again for the misses that follow.
		t = -7;
		EXPECT_EQ ( USIntersect::RayBox ( box, V3 ( -3, 2, 1 ), V3 ( 1, 0, 0 ), t ), USIntersect::MISS );   // in a face's plane
		EXPECT_EQ ( USIntersect::RayBox ( box, V3 ( -3, 1, 1 ), V3 ( -1, 0, 0 ), t ), USIntersect::MISS );  // pointing away
		EXPECT_EQ ( USIntersect::RayBox ( box, V3 ( -3, 1, 1 ), V3 ( kNaN, 0, 0 ), t ), USIntersect::MISS );
		EXPECT_EQ ( USIntersect::RayBox ( box, V3 ( kNaN, 1, 1 ), V3 ( 1, 0, 0 ), t ), USIntersect::MISS );
		EXPECT_EQ ( t, -7.0f );
	}},

	{ "ClipRayToSlab", [] {
		float tNear = 0, tFar = 100;
		// The slab runs from 1 to 3, the origin is 0 and the direction 2, so the crossings are at
		// 0.5 and 1.5. The call narrows the interval it is given, and the later calls start from
		// that narrowed interval.
		EXPECT_TRUE ( USIntersect::ClipRayToSlab ( 1, 3, 0, 2, tNear, tFar ));
		EXPECT_EQ ( tNear, 0.5f );
		EXPECT_EQ ( tFar, 1.5f );
		// This slab is entered at t = 5, after the interval has already ended at 1.5, so nothing
		// is left of it.
		EXPECT_FALSE ( USIntersect::ClipRayToSlab ( 5, 6, 0, 1, tNear, tFar ));
		EXPECT_TRUE ( USIntersect::ClipRayToSlab ( 1, 3, 2, 1e-6f, tNear, tFar ));    // parallel, inside
		EXPECT_EQ ( tNear, 0.5f );
		// The edge itself counts as outside for a parallel ray, which agrees with RayBox missing
		// when it runs in a face's plane.
		EXPECT_FALSE ( USIntersect::ClipRayToSlab ( 1, 3, 1, 0, tNear, tFar ));       // parallel, on the edge
	}},

	{ "ClassifyBoxPrismParallelogram", [] {
		USPlaneEquation3D plane = PlaneZ ( 2 );
		// The box reaches z = 2 exactly, and contact alone is enough to count as straddling.
		EXPECT_EQ ( USIntersect::ClassifyBox ( Box ( V3 ( 0, 0, 0 ), V3 ( 1, 1, 2 )), plane ), USIntersect::STRADDLES );   // touching
		EXPECT_EQ ( USIntersect::ClassifyBox ( Box ( V3 ( 0, 0, 3 ), V3 ( 1, 1, 4 )), plane ), USIntersect::POSITIVE );
		EXPECT_EQ ( USIntersect::ClassifyBox ( Box ( V3 ( 0, 0, -4 ), V3 ( 1, 1, 1 )), plane ), USIntersect::NEGATIVE );

		USPrism prism;
		prism.Init ( Box ( V3 ( 0, 0, 0 ), V3 ( 1, 1, 1 )));
		EXPECT_EQ ( USIntersect::ClassifyPrism ( prism, plane ), USIntersect::NEGATIVE );
		// Lengthening one axis from 1 to 3 carries the prism through the plane at z = 2, so
		// classification must follow the axes as they are now.
		prism.mZAxis = V3 ( 0, 0, 3 );
		EXPECT_EQ ( USIntersect::ClassifyPrism ( prism, plane ), USIntersect::STRADDLES );

		USRect rect;
		rect.Init ( 0, 0, 1, 1 );
		USParallelogram3D shape;
		// In the XZ layout the rectangle's second extent becomes z, so the shape spans z from 0 to
		// 1, below the plane.
		shape.InitXZ ( rect, 0 );
		EXPECT_EQ ( USIntersect::ClassifyParallelogram ( shape, plane ), USIntersect::NEGATIVE );
		shape.InitXY ( rect, 2.5f );
		EXPECT_EQ ( USIntersect::ClassifyParallelogram ( shape, plane ), USIntersect::POSITIVE );
	}},

	{ "OrthographicFrustumTestsBoundsOnly", [] {
		USFrustum frustum = OrthoFrustum ();
		// Without perspective the volume is an upright box here, so its bounds describe it exactly
		// and plane tests would add nothing.
		EXPECT_FALSE ( frustum.mUsePlanes );
		EXPECT_EQ ( frustum.mAABB.mMin, V3 ( -3, -1, -15 ));
		EXPECT_EQ ( frustum.mAABB.mMax, V3 ( 5, 5, -5 ));
		EXPECT_EQ ( frustum.mPoints [ USFrustum::NEAR_LT ], V3 ( -3, 5, -15 ));
		EXPECT_EQ ( frustum.mPoints [ USFrustum::FAR_RB ], V3 ( 5, -1, -5 ));
		EXPECT_NEAR ( frustum.GetVolume (), 8.0f * 6.0f * 10.0f, 1e-2f );
		// The four cubes lie inside, touching, beside and above in z, and for each of them Cull
		// must agree with the plain overlap test.
		for ( const USBox& box : { CubeAt ( V3 ( 0, 0, -10 ), 1 ), CubeAt ( V3 ( 6, 0, -10 ), 1 ), CubeAt ( V3 ( 7, 0, -10 ), 1 ), CubeAt ( V3 ( 0, 0, 0 ), 1 )}) {
			EXPECT_EQ ( frustum.Cull ( box ), !frustum.mAABB.Overlap ( box ));
		}
		// This cube spans x from 5 to 7 and the volume ends at x = 5, so touching keeps it
		// visible.
		EXPECT_FALSE ( frustum.Cull ( CubeAt ( V3 ( 6, 0, -10 ), 1 )));     // touching the side
		EXPECT_TRUE ( frustum.CullPoint ( V3 ( 0, 0, 0 )));
		EXPECT_FALSE ( frustum.CullPoint ( V3 ( 5, 5, -5 )));
	}},

	{ "PerspectiveFrustumCullsWithPlanes", [] {
		USFrustum frustum = PerspectiveFrustum ();
		EXPECT_TRUE ( frustum.mUsePlanes );
		// At 90 degrees the half width equals the depth, so the far end at 10 sets x and y to plus
		// and minus 10, and the near end sets the largest z to -0.5.
		EXPECT_VEC3_NEAR ( frustum.mAABB.mMin, -10, -10, -10, 1e-4f );
		EXPECT_VEC3_NEAR ( frustum.mAABB.mMax, 10, 10, -0.5f, 1e-4f );
		// A pyramid frustum: h / 3 × (A1 + A2 + sqrt (A1 A2)).
		EXPECT_NEAR ( frustum.GetVolume (), 9.5f / 3.0f * ( 1.0f + 400.0f + 20.0f ), 0.5f );

		EXPECT_FALSE ( frustum.Cull ( CubeAt ( V3 ( 0, 0, -5 ), 0.5f )));
		EXPECT_TRUE ( frustum.Cull ( CubeAt ( V3 ( 0, 0, 5 ), 0.5f )));         // behind the camera
		// At depth 1.5 the view reaches only x = 1.5. A cube at x = 8 passes the bounds test, so
		// only a plane test can reject it.
		EXPECT_TRUE ( frustum.Cull ( CubeAt ( V3 ( 8, 0, -1.5f ), 0.1f )));     // in the bounds, outside the side plane
		EXPECT_FALSE ( frustum.Cull ( CubeAt ( V3 ( 1.5f, 0, -1.5f ), 0.1f ))); // straddling it
		EXPECT_TRUE ( frustum.CullPoint ( V3 ( 8, 0, -1.5f )));
		EXPECT_FALSE ( frustum.CullPoint ( V3 ( 1, -1, -3 )));

		USPrism prism;
		// The prisms repeat two of the cubes above, so both paths must reach the same verdicts.
		prism.Init ( CubeAt ( V3 ( 8, 0, -1.5f ), 0.1f ));
		EXPECT_TRUE ( frustum.CullPrism ( prism ));
		prism.Init ( CubeAt ( V3 ( 0, 0, -5 ), 0.5f ));
		EXPECT_FALSE ( frustum.CullPrism ( prism ));
		USRect rect;
		rect.Init ( -1, -1, 1, 1 );
		USParallelogram3D shape;
		shape.InitXY ( rect, -4 );
		EXPECT_FALSE ( frustum.CullParallelogram ( shape ));
		// At z = -12 the shape lies behind the far end at 10 and is culled; at z = -4 it fits
		// inside the half width of 4.
		shape.InitXY ( rect, -12 );
		EXPECT_TRUE ( frustum.CullParallelogram ( shape ));
	}},

	{ "NearPlaneBeyondOneUnitKeepsTheInside", [] {
		// The undivided translation column, (0, 0, -1) here, lies between the
		// camera and the near plane; the planes must still face outward.
		USFrustum frustum = PerspectiveFrustum ( 2 );
		EXPECT_TRUE ( frustum.mUsePlanes );
		EXPECT_FALSE ( frustum.Cull ( CubeAt ( V3 ( 0, 0, -5 ), 0.1f )));
		EXPECT_FALSE ( frustum.CullPoint ( V3 ( 0, 0, -5 )));
		EXPECT_TRUE ( frustum.CullPoint ( V3 ( 0, 0, -1.5f )));    // in front of the near plane
		// An inside point must be on the negative side of every plane. One plane facing the wrong
		// way would cull everything in view.
		for ( const USPlaneEquation3D& plane : frustum.mPlanes ) {
			EXPECT_LT ( USDistance::SignedToPlane ( V3 ( 0, 0, -5 ), plane ), 0.0f );
		}
	}},

	{ "PlaneFootprint", [] {
		USFrustum frustum = PerspectiveFrustum ();
		USAffine3D worldToLocal;
		worldToLocal.Ident ();
		USRect footprint;
		footprint.Init ( -7, -7, -7, -7 );
		// With the identity the local plane is z = 0, which the frustum never reaches, so the call
		// fails and the rectangle keeps its contents.
		EXPECT_FALSE ( frustum.GetPlaneFootprint ( worldToLocal, footprint ));   // all at z < 0
		EXPECT_EQ ( footprint.mXMin, -7.0f );
		EXPECT_FALSE ( frustum.GetScreenRect ( worldToLocal, footprint ));
		EXPECT_EQ ( footprint.mXMin, -7.0f );

		// The affine matrix keeps its z translation in element 11, unlike the 4x4 matrix, which
		// has it in element 14.
		worldToLocal.m [ 11 ] = 5;      // local z = 0 is world z = -5
		ASSERT_TRUE ( frustum.GetPlaneFootprint ( worldToLocal, footprint ));
		// At depth 5 the half width is 5, which gives a square from -5 to 5.
		EXPECT_NEAR ( footprint.mXMin, -5.0f, 1e-3f );
		EXPECT_NEAR ( footprint.mXMax, 5.0f, 1e-3f );
		EXPECT_NEAR ( footprint.mYMin, -5.0f, 1e-3f );
		EXPECT_NEAR ( footprint.mYMax, 5.0f, 1e-3f );
		USRect screen;
		ASSERT_TRUE ( frustum.GetScreenRect ( worldToLocal, screen ));
		// The bytes are compared, so both functions must give the same bits and not just close
		// values.
		EXPECT_EQ ( memcmp ( &screen, &footprint, sizeof ( screen )), 0 );

		Vec2 point;
		// Both ends lie at z = 1, so the edge never meets the plane and has no crossing to return.
		EXPECT_FALSE ( USFrustum::ClipEdgeToXYPlane ( V3 ( 0, 0, 1 ), V3 ( 5, 5, 1 ), point ));
		EXPECT_TRUE ( USFrustum::ClipEdgeToXYPlane ( V3 ( 2, 4, 0 ), V3 ( 0, 0, 2 ), point ));   // a may be the crossing
		EXPECT_EQ ( point, V2 ( 2, 4 ));
		EXPECT_TRUE ( USFrustum::ClipEdgeToXYPlane ( V3 ( 0, 0, 2 ), V3 ( 2, 4, 0 ), point ));   // and so may b
		EXPECT_EQ ( point, V2 ( 2, 4 ));
	}},

	{ "PlaneFootprintOfAFaceOnThePlaneIsThatFace", [] {
		// The box from -3, -1 to 5, 5 with its near face at z = -15 and its
		// far face at z = -5: either face on the plane is the footprint.
		USFrustum frustum = OrthoFrustum ();
		for ( float faceZ : { -15.0f, -5.0f }) {
			USAffine3D worldToLocal;
			worldToLocal.Ident ();
			// Shifts the chosen face to local z = 0 and leaves the other face 10 units away on one
			// side, so the side edges meet the plane only at an endpoint.
			worldToLocal.m [ 11 ] = -faceZ;
			USRect footprint;
			ASSERT_TRUE ( frustum.GetPlaneFootprint ( worldToLocal, footprint )) << "face at z " << faceZ;
			EXPECT_EQ ( footprint.mXMin, -3.0f ) << "face at z " << faceZ;
			EXPECT_EQ ( footprint.mXMax, 5.0f ) << "face at z " << faceZ;
			EXPECT_EQ ( footprint.mYMin, -1.0f ) << "face at z " << faceZ;
			EXPECT_EQ ( footprint.mYMax, 5.0f ) << "face at z " << faceZ;
		}
	}},

	{ "SingularViewMatrixGivesNoPlaneTest", [] {
		USMatrix4x4 zero;
		for ( float& v : zero.m ) v = 0;
		USFrustum frustum;
		frustum.Init ( zero );      // every corner divides by w = 0
		EXPECT_FALSE ( frustum.mUsePlanes );
		// The results of these two calls are not checked; they only have to return without failing
		// on the corners made from w = 0.
		frustum.Cull ( CubeAt ( V3 ( 0, 0, 0 ), 1 ));
		frustum.CullPoint ( V3 ( 0, 0, 0 ));
		USRect footprint;
		USAffine3D identity;
		identity.Ident ();
		EXPECT_FALSE ( frustum.GetPlaneFootprint ( identity, footprint ));
	}},

	{ "QuadAreaOfDegenerateFaceIsZero", [] {
		EXPECT_NEAR ( USFrustum::QuadArea ( V3 ( 0, 0, 0 ), V3 ( 2, 0, 0 ), V3 ( 2, 3, 0 ), V3 ( 0, 3, 0 )), 6.0f, 1e-5f );
		// All four corners lie on one line, so the area is 0. The tolerance leaves room for
		// rounding, and the separate NaN check makes that kind of failure plain.
		float flat = USFrustum::QuadArea ( V3 ( 0, 0, 0 ), V3 ( 1, 0, 0 ), V3 ( 3, 0, 0 ), V3 ( 7, 0, 0 ));
		EXPECT_FALSE ( std::isnan ( flat ));
		EXPECT_NEAR ( flat, 0.0f, 1e-3f );
	}},
};

class USIntersectEdgeCases : public ::testing::TestWithParam < EdgeCase > {};

TEST_P ( USIntersectEdgeCases, Hold ) {
	GetParam ().mCheck ();
}

INSTANTIATE_TEST_SUITE_P ( Table, USIntersectEdgeCases, ::testing::ValuesIn ( kCases ), EdgeCaseName );

} // namespace
