/*
 * Builds a plane from a point and a normal, or from three points by deriving the normal and taking
 * the first route. The distance is chosen so that the given point solves n·p + d = 0.
 */
#include "uslscore/math/USPlaneEquation3D.h"

//================================================================//
// USPlaneEquation3D
//================================================================//

//----------------------------------------------------------------//
void USPlaneEquation3D::Init ( const USMetaVec3D < float >& point, const USMetaVec3D < float >& normal ) {
	this->mNorm = normal;
	this->mDist = -normal.Dot ( point );
}

//----------------------------------------------------------------//
void USPlaneEquation3D::InitFromPoints ( const USMetaVec3D < float >& p0, const USMetaVec3D < float >& p1, const USMetaVec3D < float >& p2 ) {
	USMetaVec3D < float > normal = p1 - p0;
	normal.Cross ( p2 - p0 );
	normal.Normalize ();
	this->Init ( p0, normal );
}

//----------------------------------------------------------------//
void USPlaneEquation3D::Flip () {
	// Negating both terms keeps the same points on the plane but swaps its sides.
	this->mNorm.Reverse ();
	this->mDist = -this->mDist;
}
