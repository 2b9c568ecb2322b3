/*
 * Holds a box as one corner and three edge vectors, so an affine transform can turn or skew it
 * without working out eight corners. Init sets up the axis-aligned case, and the transforms then
 * update it in place.
 */
#include "uslscore/math/USPrism.h"
#include "uslscore/math/USAffine3D.h"
#include "uslscore/math/USBox.h"
#include "uslscore/math/USMatrix4x4.h"

//================================================================//
// USPrism
//================================================================//

//----------------------------------------------------------------//
void USPrism::Init ( const USBox& box ) {
	this->mLoc = box.mMin;
	this->mXAxis.Init ( box.mMax.mX - box.mMin.mX, 0.0f, 0.0f );
	this->mYAxis.Init ( 0.0f, box.mMax.mY - box.mMin.mY, 0.0f );
	this->mZAxis.Init ( 0.0f, 0.0f, box.mMax.mZ - box.mMin.mZ );
}

//----------------------------------------------------------------//
USMetaVec3D < float > USPrism::GetCenter () const {
	// From the corner, half the sum of the three edges reaches the middle, for skewed prisms too.
	return this->mLoc + (( this->mXAxis + this->mYAxis + this->mZAxis ) * 0.5f );
}

//----------------------------------------------------------------//
void USPrism::Transform ( const USAffine3D& mtx ) {
	mtx.Transform ( this->mLoc );
	// Edges are differences between points, so they take TransformVec; adding the translation
	// would bend them.
	mtx.TransformVec ( this->mXAxis );
	mtx.TransformVec ( this->mYAxis );
	mtx.TransformVec ( this->mZAxis );
}

//----------------------------------------------------------------//
void USPrism::TransformByMtx4x4 ( const USMatrix4x4& mtx ) {
	mtx.TransformPoint ( this->mLoc );
	mtx.TransformVec ( this->mXAxis );
	mtx.TransformVec ( this->mYAxis );
	mtx.TransformVec ( this->mZAxis );
}
