/*
 * Places a rect on one of the axis planes as a corner and two edge vectors, then derives bounds,
 * centre and plane from those three values. The other corners are not stored but summed when
 * needed, so moving the shape means updating only the corner and the edges.
 */
#include "uslscore/math/USParallelogram3D.h"
#include "uslscore/math/USBox.h"
#include "uslscore/math/USMatrix4x4.h"
#include "uslscore/math/USPlaneEquation3D.h"
#include "uslscore/math/USRect.h"

//================================================================//
// USParallelogram3D
//================================================================//

//----------------------------------------------------------------//
void USParallelogram3D::InitXY ( const USRect& rect, float z ) {
	// The corner is the rect's minimum and the edges are its extents: x from 2 to 5 gives an x
	// edge of (3, 0, 0). With positive extents GetPlane faces +z.
	this->mLoc.Init ( rect.mXMin, rect.mYMin, z );
	this->mXAxis.Init ( rect.mXMax - rect.mXMin, 0.0f, 0.0f );
	this->mYAxis.Init ( 0.0f, rect.mYMax - rect.mYMin, 0.0f );
}

//----------------------------------------------------------------//
void USParallelogram3D::InitXZ ( const USRect& rect, float y ) {
	// The rect's y runs along z here. The edges are x then z, so with positive extents the normal
	// from GetPlane points to -y.
	this->mLoc.Init ( rect.mXMin, y, rect.mYMin );
	this->mXAxis.Init ( rect.mXMax - rect.mXMin, 0.0f, 0.0f );
	this->mYAxis.Init ( 0.0f, 0.0f, rect.mYMax - rect.mYMin );
}

//----------------------------------------------------------------//
void USParallelogram3D::InitYZ ( const USRect& rect, float x ) {
	// The rect's x runs along z and its y along y, so with positive extents the normal points to
	// -x.
	this->mLoc.Init ( x, rect.mYMin, rect.mXMin );
	this->mXAxis.Init ( 0.0f, 0.0f, rect.mXMax - rect.mXMin );
	this->mYAxis.Init ( 0.0f, rect.mYMax - rect.mYMin, 0.0f );
}

//----------------------------------------------------------------//
void USParallelogram3D::GetBounds ( USBox& bounds ) const {
	// The edges may slant any way, so all four corners have to be visited. Edges (1, 1, 0) and
	// (-1, 1, 0) from the origin reach their lowest x at the end of the second and their highest
	// at the end of the first.
	USMetaVec3D < float > far = this->mLoc + this->mXAxis;
	bounds.InitPoint ( this->mLoc );
	bounds.GrowToPoint ( far );
	bounds.GrowToPoint ( far + this->mYAxis );
	bounds.GrowToPoint ( this->mLoc + this->mYAxis );
}

//----------------------------------------------------------------//
USMetaVec3D < float > USParallelogram3D::GetCenter () const {
	// Half of both edges from the corner is where the diagonals cross: corner (2, 0, 0) with edges
	// (4, 0, 0) and (0, 6, 0) gives (4, 3, 0).
	return this->mLoc + (( this->mXAxis + this->mYAxis ) * 0.5f );
}

//----------------------------------------------------------------//
void USParallelogram3D::GetPlane ( USPlaneEquation3D& plane ) const {
	// Works on a copy, because Cross overwrites its left operand and the edge must survive.
	// Swapping the edges would turn the plane to face the other way.
	USMetaVec3D < float > normal = this->mXAxis;
	normal.Cross ( this->mYAxis );
	// The edges must be non-zero and not parallel, or the cross product has no length to divide
	// by.
	normal.Normalize ();
	plane.Init ( this->mLoc, normal );
}

//----------------------------------------------------------------//
void USParallelogram3D::TransformByMtx4x4 ( const USMatrix4x4& mtx ) {
	// An edge is the difference of two corners, so the translation cancels out of it; adding it
	// there would stretch the shape. The linear part keeps opposite edges parallel, so three
	// vectors still describe the result.
	mtx.TransformPoint ( this->mLoc );
	mtx.TransformVec ( this->mXAxis );
	mtx.TransformVec ( this->mYAxis );
}
