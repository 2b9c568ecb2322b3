/*
 * Holds a quad's positions and UVs as two sets of four corners and writes them to the graphics
 * device as one quad. Setters and transforms overwrite the stored corners, and Draw sends whatever
 * they hold at that moment. The brush knows no deck, so code that changes the vertices must itself
 * mark any cached bounds dirty.
 */
#include "kgecore/deck/KGEQuadBrush.h"
#include "kgecore/gfx/KGEGfxDevice.h"
#include "kgecore/gfx/KGEVertexFormatMgr.h"

namespace {

//----------------------------------------------------------------//
void CopyCorners ( USQuad& quad, const USMetaVec2D < float >* v0, const USMetaVec2D < float >* v1, const USMetaVec2D < float >* v2, const USMetaVec2D < float >* v3 ) {
	// The pointers are read without a check, so all four must be valid; the corners are copied in
	// the order given.
	quad.mV [ 0 ] = *v0;
	quad.mV [ 1 ] = *v1;
	quad.mV [ 2 ] = *v2;
	quad.mV [ 3 ] = *v3;
}

} // namespace

//================================================================//
// KGEQuadBrush
//================================================================//

//----------------------------------------------------------------//
void KGEQuadBrush::BindVertexFormat ( KGEGfxDevice& device ) {

	// Draw does not call this, so the caller binds the format before drawing brushes.
	device.UseVertexFormatPreset ( KGEVertexFormatMgr::XYZWUVC );
	device.SetPrimType ( GL_TRIANGLES );
}

//----------------------------------------------------------------//
void KGEQuadBrush::Draw () const {

	KGEGfxDevice* device = KGEGfxDevice::Find ();
	if ( device ) {
		// Corner i of mVtx is paired with corner i of mUV, and the colour is read at each draw.
		device->WriteQuad2D ( this->mVtx.mV, this->mUV.mV, device->GetFinalColor32 ());
	}
}

//----------------------------------------------------------------//
void KGEQuadBrush::GetUVQuad ( USMetaVec2D < float >& v0, USMetaVec2D < float >& v1, USMetaVec2D < float >& v2, USMetaVec2D < float >& v3 ) const {
	v0 = this->mUV.mV [ 0 ];
	v1 = this->mUV.mV [ 1 ];
	v2 = this->mUV.mV [ 2 ];
	v3 = this->mUV.mV [ 3 ];
}

//----------------------------------------------------------------//
void KGEQuadBrush::GetVertsBounds ( USRect& bounds ) const {
	this->mVtx.GetBounds ( bounds );
}

//----------------------------------------------------------------//
void KGEQuadBrush::SetUVQuad ( const USMetaVec2D < float >* v0, const USMetaVec2D < float >* v1, const USMetaVec2D < float >* v2, const USMetaVec2D < float >* v3 ) {
	CopyCorners ( this->mUV, v0, v1, v2, v3 );
}

//----------------------------------------------------------------//
void KGEQuadBrush::SetUVs ( float u0, float v0, float u1, float v1 ) {
	this->mUV.Init ( u0, v0, u1, v1 );
}

//----------------------------------------------------------------//
void KGEQuadBrush::SetVertQuad ( const USMetaVec2D < float >* v0, const USMetaVec2D < float >* v1, const USMetaVec2D < float >* v2, const USMetaVec2D < float >* v3 ) {
	CopyCorners ( this->mVtx, v0, v1, v2, v3 );
}

//----------------------------------------------------------------//
void KGEQuadBrush::SetVerts ( float x0, float y0, float x1, float y1 ) {
	// SetVerts ( 0, 0, 2, 1 ) stores (0, 1), (2, 1), (2, 0), (0, 0).
	this->mVtx.Init ( x0, y0, x1, y1 );
}

//----------------------------------------------------------------//
void KGEQuadBrush::TransformUVs ( const USAffine3D& mtx ) {
	this->mUV.Transform ( mtx );
}

//----------------------------------------------------------------//
void KGEQuadBrush::TransformVerts ( const USAffine3D& mtx ) {
	// Results accumulate: scaling by 2 twice leaves the quad 4 times its size.
	this->mVtx.Transform ( mtx );
}
