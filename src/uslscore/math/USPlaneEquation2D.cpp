/*
 * Builds a line equation from two points; with a unit normal, n·p + d is the signed distance.
 */
#include "uslscore/math/USPlaneEquation2D.h"

//================================================================//
// USPlaneEquation2D
//================================================================//

//----------------------------------------------------------------//
void USPlaneEquation2D::Init ( const USMetaVec2D < float >& p0, const USMetaVec2D < float >& p1 ) {
	// From (0, 0) to (1, 0) this gives (0, -1).
	this->mNorm.Init ( p1.mY - p0.mY, -( p1.mX - p0.mX ));
	this->mNorm.Normalize ();
	this->mDist = -this->mNorm.Dot ( p0 );
}
