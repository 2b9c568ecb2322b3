/*
 * Measures distances between points and from points to planes, and projects points onto planes.
 * The plain distances take the root of the squared ones and pass through Snap, which flushes tiny
 * results to zero. The projections reuse the signed plane distance, so they inherit that snapping.
 */
#include "uslscore/math/USDistance.h"
#include "uslscore/math/USPlaneEquation2D.h"
#include "uslscore/math/USPlaneEquation3D.h"

#include <cmath>

//================================================================//
// USDistance
//================================================================//

//----------------------------------------------------------------//
float USDistance::PointToPointSquared2D ( const USMetaVec2D < float >& a, const USMetaVec2D < float >& b ) {
	return ( b - a ).LengthSquared ();
}

//----------------------------------------------------------------//
float USDistance::PointToPointSquared ( const USMetaVec3D < float >& a, const USMetaVec3D < float >& b ) {
	return ( b - a ).LengthSquared ();
}

//----------------------------------------------------------------//
float USDistance::PointToPoint2D ( const USMetaVec2D < float >& a, const USMetaVec2D < float >& b ) {
	return USDistance::Snap ( std::sqrt ( PointToPointSquared2D ( a, b )));
}

//----------------------------------------------------------------//
float USDistance::PointToPoint ( const USMetaVec3D < float >& a, const USMetaVec3D < float >& b ) {
	return USDistance::Snap ( std::sqrt ( PointToPointSquared ( a, b )));
}

//----------------------------------------------------------------//
float USDistance::SignedToPlane2D ( const USMetaVec2D < float >& p, const USPlaneEquation2D& plane ) {
	// This is a true distance when mNorm has unit length; otherwise it is scaled by that length.
	// Points on the plane satisfy p · mNorm + mDist = 0.
	return USDistance::Snap ( p.Dot ( plane.mNorm ) + plane.mDist );
}

//----------------------------------------------------------------//
float USDistance::SignedToPlane ( const USMetaVec3D < float >& p, const USPlaneEquation3D& plane ) {
	return USDistance::Snap ( p.Dot ( plane.mNorm ) + plane.mDist );
}

//----------------------------------------------------------------//
float USDistance::ProjectOntoPlane2D ( USMetaVec2D < float >& p, const USPlaneEquation2D& plane ) {
	float s = SignedToPlane2D ( p, plane );
	// With mNorm (0, 1) and mDist -2, the point (3, 5) has s = 3 and moves to (3, 2). A point
	// whose distance snapped to zero stays where it is.
	p = p - ( plane.mNorm * s );
	return s;
}

//----------------------------------------------------------------//
float USDistance::ProjectOntoPlane ( USMetaVec3D < float >& p, const USPlaneEquation3D& plane ) {
	float s = SignedToPlane ( p, plane );
	p = p - ( plane.mNorm * s );
	return s;
}

//----------------------------------------------------------------//
float USDistance::Snap ( float value ) {
	// NaN fails both comparisons and is returned as it came.
	return (( value > -1e-6f ) && ( value < 1e-6f )) ? 0.0f : value;
}
