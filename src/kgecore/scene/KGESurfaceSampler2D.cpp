/*
 * Gathers line segments that may touch a query rectangle and stores them in the sampler's frame.
 * Init sets the rectangle and the world-to-sampler matrix; SetSourcePrim then derives a source's
 * own matrix and rectangle from them, so segments are tested in the coordinates they arrive in and
 * only the kept ones are transformed.
 */
#include "kgecore/scene/KGESurfaceSampler2D.h"
#include "kgecore/space/KGETransformBase.h"

namespace {

//----------------------------------------------------------------//
// The 2-D part of the matrix.
USMetaVec2D < float > Transform2D ( const USAffine3D& mtx, float x, float y ) {
	// The point is taken to lie at z = 0, so the z column adds nothing; elements 9 and 10 are the
	// translation.
	USMetaVec2D < float > point;
	point.Init (( mtx.m [ 0 ] * x ) + ( mtx.m [ 3 ] * y ) + mtx.m [ 9 ], ( mtx.m [ 1 ] * x ) + ( mtx.m [ 4 ] * y ) + mtx.m [ 10 ]);
	return point;
}

//----------------------------------------------------------------//
// Both ends on or beyond the same edge: the segment cannot cross the
// rectangle. One crossing it without an end inside is kept.
bool IsOutside ( const USRect& rect, float x0, float y0, float x1, float y1 ) {
	// The test is coarse: for a rectangle from 0 to 10 on both axes, the segment (-3, 8) to (3,
	// 14) passes the corner outside yet is kept. One lying exactly along an edge is dropped.
	return (( x0 <= rect.mXMin ) && ( x1 <= rect.mXMin ))
		|| (( x0 >= rect.mXMax ) && ( x1 >= rect.mXMax ))
		|| (( y0 <= rect.mYMin ) && ( y1 <= rect.mYMin ))
		|| (( y0 >= rect.mYMax ) && ( y1 >= rect.mYMax ));
}

} // namespace

//================================================================//
// KGESurfaceSampler2D
//================================================================//

//----------------------------------------------------------------//
void KGESurfaceSampler2D::AddSurface ( const USRect& rect, const USAffine3D& mtx, float x0, float y0, float x1, float y1 ) {

	// Once 256 are stored, further segments are dropped silently.
	if ( this->mCount >= MAX_SURFACES ) return;
	if ( IsOutside ( rect, x0, y0, x1, y1 )) return;

	Entry& entry = this->mSurfaces [ this->mCount++ ];
	// The segment is stored whole, not cut at the rectangle.
	entry.mSurface.Init ( Transform2D ( mtx, x0, y0 ), Transform2D ( mtx, x1, y1 ));
	entry.mSource = this->mSource;
}

//----------------------------------------------------------------//
void KGESurfaceSampler2D::AddSurfaceFromLocal ( float x0, float y0, float x1, float y1 ) {
	this->AddSurface ( this->mLocalRect, this->mSourceToSampler, x0, y0, x1, y1 );
}

//----------------------------------------------------------------//
void KGESurfaceSampler2D::AddSurfaceFromWorld ( float x0, float y0, float x1, float y1 ) {
	this->AddSurface ( this->mWorldRect, this->mWorldToSampler, x0, y0, x1, y1 );
}

//----------------------------------------------------------------//
void KGESurfaceSampler2D::Init ( const USAffine3D& worldToSampler, const USRect& worldRect ) {
	this->mCount = 0;
	this->mWorldToSampler = worldToSampler;
	this->mWorldRect = worldRect;
	// Must follow the assignments above, since it copies them.
	this->ResetSourceFrame ();
}

//----------------------------------------------------------------//
KGESurfaceSampler2D::KGESurfaceSampler2D () {
	this->mWorldRect.Init ( 0.0f, 0.0f, 0.0f, 0.0f );
	this->mWorldToSampler.Ident ();
	this->ResetSourceFrame ();
}

//----------------------------------------------------------------//
void KGESurfaceSampler2D::ResetSourceFrame () {
	this->mSourceToSampler = this->mWorldToSampler;
	this->mLocalRect = this->mWorldRect;
}

//----------------------------------------------------------------//
void KGESurfaceSampler2D::SetSourcePrim ( KGETransformBase* source ) {

	this->mSource = source;
	if ( !source ) {
		this->ResetSourceFrame ();
		return;
	}
	// Source to world comes first, then world to sampler.
	this->mSourceToSampler.Multiply ( source->GetLocalToWorldMtx (), this->mWorldToSampler );
	// Copied afresh for each source because TransformRect changes it in place.
	this->mLocalRect = this->mWorldRect;
	source->GetWorldToLocalMtx ().TransformRect ( this->mLocalRect );
}
