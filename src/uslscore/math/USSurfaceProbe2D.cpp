/*
 * Holds the setup and per-round clearing of a directional probe; Init leaves mBestDist unset, so
 * Reset must run before surfaces are tested.
 */
#include "uslscore/math/USSurfaceProbe2D.h"

//================================================================//
// USSurfaceProbe2D
//================================================================//

//----------------------------------------------------------------//
void USSurfaceProbe2D::Init ( float dx, float dy ) {
	this->mDirection.Init ( dx, dy );
	this->mDirection.NormalizeSafe ();
	this->mHit = false;
	this->mNewHit = false;
}

//----------------------------------------------------------------//
void USSurfaceProbe2D::Reset ( float maxDist ) {
	this->mBestDist = maxDist;
	// The old result must be saved before mHit is cleared, because USSurface2D::Probe derives
	// mNewHit from mPrevHit.
	this->mPrevHit = this->mHit;
	this->mHit = false;
	this->mNewHit = false;
	this->mReserved [ 0 ] = 0;
	this->mReserved [ 1 ] = 0;
}

//----------------------------------------------------------------//
void USSurfaceProbe2D::ScalePoint ( float sx, float sy ) {
	this->mContactPoint.Init ( this->mContactPoint.mX * sx, this->mContactPoint.mY * sy );
}
