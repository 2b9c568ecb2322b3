/*
 * Tests rays and lines against circles, spheres, planes and boxes, and sorts solids by which side
 * of a plane they lie on. The ray tests take an origin p and a direction d and answer with
 * parameters t along p + d * t, so t is measured in lengths of d, which need not be normalised.
 * Circles and spheres share one quadratic, lines and planes one division, and the box narrows a
 * single interval of t axis by axis. The classifiers reduce each solid to its centre and its reach
 * along the plane's normal.
 */
#include "uslscore/math/USIntersect.h"
#include "uslscore/math/USBox.h"
#include "uslscore/math/USDistance.h"
#include "uslscore/math/USParallelogram3D.h"
#include "uslscore/math/USPlaneEquation2D.h"
#include "uslscore/math/USPlaneEquation3D.h"
#include "uslscore/math/USPrism.h"
#include "zlcore/ZLAssert.h"

#include <cfloat>
#include <cmath>
#include <utility>

namespace {

//----------------------------------------------------------------//
// Shared by circles and spheres. A zero or non-finite direction and a
// non-finite discriminant answer a miss rather than parameters that are not numbers.
template < typename VEC >
int RayRound ( const VEC& p, const VEC& d, const VEC& centre, float radius, float& t0, float& t1 ) {

	// Putting p + d * t into the circle's equation gives A t² + B t + C = 0. With p = (-3, 0), d =
	// (1, 0) and radius 1 about the origin, A = 1, B = -6, C = 8 and D = 4, so t0 = 2 and t1 = 4.
	// Hits behind the origin are reported too, as negative parameters.
	VEC a = p - centre;
	float A = d.Dot ( d );
	float B = 2.0f * a.Dot ( d );
	float C = a.Dot ( a ) - ( radius * radius );
	float D = ( B * B ) - ( 4.0f * A * C );

	// Written as a negation so that a NaN in A is caught along with zero.
	if ( !( A > 0.0f ) || !std::isfinite ( A ) || !std::isfinite ( D )) return USIntersect::MISS;
	if ( D < 0.0f ) return USIntersect::MISS;

	float twoA = 2.0f * A;
	// A tangent ray: unlike RayFlat's DEGENERATE, this one does set its parameters, both to the
	// touching point.
	if ( D == 0.0f ) {
		t0 = t1 = -B / twoA;
		return USIntersect::DEGENERATE;
	}

	float root = std::sqrt ( D );
	t0 = ( -B - root ) / twoA;
	t1 = ( root - B ) / twoA;
	KGE_ASSERT ( t0 < t1 );
	return USIntersect::HIT;
}

//----------------------------------------------------------------//
// Shared by lines and planes; t is left alone when the ray runs parallel.
template < typename VEC, typename PLANE >
int RayFlat ( const VEC& p, const VEC& d, const PLANE& plane, float& t ) {
	// Solves n · ( p + d * t ) + mDist = 0. With n = (0, 0, 1), mDist = -5, p.z = 1 and d.z = 2, t
	// = (1 - 5) / -2 = 2. Only an exact zero counts as parallel, and t may be negative.
	float den = d.Dot ( plane.mNorm );
	if ( den == 0.0f ) return USIntersect::DEGENERATE;
	t = ( p.Dot ( plane.mNorm ) + plane.mDist ) / -den;
	return USIntersect::HIT;
}

//----------------------------------------------------------------//
int Classify ( float s, float r ) {
	// Touching from either side, s equal to r or -r, straddles. So does a NaN, which fails both
	// comparisons; USFrustum, culling only on results above 0, then keeps the shape.
	if ( s > r ) return USIntersect::POSITIVE;
	if ( s < -r ) return USIntersect::NEGATIVE;
	return USIntersect::STRADDLES;
}

} // namespace

//================================================================//
// USIntersect
//================================================================//

//----------------------------------------------------------------//
int USIntersect::RayCircle2D ( const USMetaVec2D < float >& p, const USMetaVec2D < float >& d, const USMetaVec2D < float >& centre, float radius, float& t0, float& t1 ) {
	return RayRound ( p, d, centre, radius, t0, t1 );
}

//----------------------------------------------------------------//
int USIntersect::RaySphere ( const USMetaVec3D < float >& p, const USMetaVec3D < float >& d, const USMetaVec3D < float >& centre, float radius, float& t0, float& t1 ) {
	return RayRound ( p, d, centre, radius, t0, t1 );
}

//----------------------------------------------------------------//
int USIntersect::RayUnitCircle2D ( const USMetaVec2D < float >& p, const USMetaVec2D < float >& d, float& t0, float& t1 ) {
	return RayRound ( p, d, { 0.0f, 0.0f }, 1.0f, t0, t1 );
}

//----------------------------------------------------------------//
int USIntersect::RayUnitSphere ( const USMetaVec3D < float >& p, const USMetaVec3D < float >& d, float& t0, float& t1 ) {
	return RayRound ( p, d, { 0.0f, 0.0f, 0.0f }, 1.0f, t0, t1 );
}

//----------------------------------------------------------------//
int USIntersect::LineXAtY2D ( float y, const USPlaneEquation2D& plane, float& x ) {
	// The line runs along x, so no single x answers; x is left as it was.
	if ( plane.mNorm.mX == 0.0f ) return DEGENERATE;
	x = -(( plane.mNorm.mY * y ) + plane.mDist ) / plane.mNorm.mX;
	return HIT;
}

//----------------------------------------------------------------//
int USIntersect::LineYAtX2D ( float x, const USPlaneEquation2D& plane, float& y ) {
	if ( plane.mNorm.mY == 0.0f ) return DEGENERATE;
	y = -(( plane.mNorm.mX * x ) + plane.mDist ) / plane.mNorm.mY;
	return HIT;
}

//----------------------------------------------------------------//
int USIntersect::RayPlane2D ( const USMetaVec2D < float >& p, const USMetaVec2D < float >& d, const USPlaneEquation2D& plane, float& t ) {
	return RayFlat ( p, d, plane, t );
}

//----------------------------------------------------------------//
int USIntersect::RayPlane ( const USMetaVec3D < float >& p, const USMetaVec3D < float >& d, const USPlaneEquation3D& plane, float& t ) {
	return RayFlat ( p, d, plane, t );
}

//----------------------------------------------------------------//
int USIntersect::RayPlanePoint ( const USMetaVec3D < float >& p, const USMetaVec3D < float >& d, const USPlaneEquation3D& plane, float& t, USMetaVec3D < float >& point ) {
	int result = RayPlane ( p, d, plane, t );
	// On DEGENERATE t was never set, so point must not be computed from it.
	if ( result == HIT ) {
		point = p + ( d * t );
	}
	return result;
}

//----------------------------------------------------------------//
// One axis of the slab test. A direction that is nearly parallel keeps the ray
// only when its origin lies strictly inside the slab. Parameters that are not
// numbers clip the ray away.
bool USIntersect::ClipRayToSlab ( float min, float max, float origin, float dir, float& tNear, float& tFar ) {

	// The limit is absolute, not relative to the length of d: a very short direction counts as
	// parallel to all three slabs of a box.
	if ( std::fabs ( dir ) < 1e-5f ) {
		return ( min < origin ) && ( origin < max );
	}

	float tA = ( min - origin ) / dir;
	float tB = ( max - origin ) / dir;
	// A negative dir meets max first; after the swap tA is the entry and tB the exit.
	if ( tB < tA ) std::swap ( tA, tB );

	// This must come before the updates: a NaN would fail both comparisons below, leave the
	// interval unchanged and pass as a hit.
	if ( !( tNear <= tB ) || !( tFar >= tA )) return false;

	if ( tA > tNear ) tNear = tA;
	if ( tB < tFar ) tFar = tB;
	return tNear <= tFar;
}

//----------------------------------------------------------------//
int USIntersect::RayBox ( const USBox& box, const USMetaVec3D < float >& p, const USMetaVec3D < float >& d, float& t ) {

	// Starting at 0 drops boxes behind the origin and gives t = 0 from inside. For a box from 0 to
	// 1 on each axis, p = (-2, 0.5, 0.5) and d = (1, 0, 0), x narrows the interval to 2 up to 3, y
	// and z leave it, and t = 2.
	float tNear = 0.0f;
	float tFar = FLT_MAX;

	if ( !ClipRayToSlab ( box.mMin.mX, box.mMax.mX, p.mX, d.mX, tNear, tFar )) return MISS;
	if ( !ClipRayToSlab ( box.mMin.mY, box.mMax.mY, p.mY, d.mY, tNear, tFar )) return MISS;
	if ( !ClipRayToSlab ( box.mMin.mZ, box.mMax.mZ, p.mZ, d.mZ, tNear, tFar )) return MISS;

	t = tNear < tFar ? tNear : tFar;
	return HIT;
}

//----------------------------------------------------------------//
int USIntersect::ClassifyBox ( const USBox& box, const USPlaneEquation3D& plane ) {

	USMetaVec3D < float > half = ( box.mMax - box.mMin ) * 0.5f;
	USMetaVec3D < float > centre = box.mMin + half;
	const USMetaVec3D < float >& n = plane.mNorm;

	// The absolute values pick the corner farthest along the normal without visiting all eight.
	// Half sizes (1, 2, 3) and n = (0, 0, 1) give r = 3, so a centre 3 from the plane still
	// straddles.
	float r = std::fabs ( n.mX * half.mX ) + std::fabs ( n.mY * half.mY ) + std::fabs ( n.mZ * half.mZ );
	return Classify ( USDistance::SignedToPlane ( centre, plane ), r );
}

//----------------------------------------------------------------//
int USIntersect::ClassifyPrism ( const USPrism& prism, const USPlaneEquation3D& plane ) {
	const USMetaVec3D < float >& n = plane.mNorm;
	// Each axis is projected whole, since a prism's edges may be skewed; the factor 0.5 treats
	// them as full edges, reaching half to each side of the centre.
	float r = ( std::fabs ( n.Dot ( prism.mXAxis )) + std::fabs ( n.Dot ( prism.mYAxis )) + std::fabs ( n.Dot ( prism.mZAxis ))) * 0.5f;
	return Classify ( USDistance::SignedToPlane ( prism.GetCenter (), plane ), r );
}

//----------------------------------------------------------------//
int USIntersect::ClassifyParallelogram ( const USParallelogram3D& shape, const USPlaneEquation3D& plane ) {
	const USMetaVec3D < float >& n = plane.mNorm;
	// With no thickness, r is 0 when the shape is parallel to the plane; it then straddles only at
	// distance 0.
	float r = ( std::fabs ( n.Dot ( shape.mXAxis )) + std::fabs ( n.Dot ( shape.mYAxis ))) * 0.5f;
	return Classify ( USDistance::SignedToPlane ( shape.GetCenter (), plane ), r );
}
