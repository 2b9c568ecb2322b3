#include "kgecore/gfx/KGEQuadBrush.h"
#include "kgecore/gfx/KGEGfxDevice.h"
#include "kgecore/gfx/KGEVertexFormatMgr.h"

namespace {

//----------------------------------------------------------------//
void BindPreset ( u32 preset ) {
	KGEGfxDevice* device = KGEGfxDevice::Find ();
	if ( !device ) return;
	device->UseVertexFormatPreset ( preset );
	device->SetPrimType ( GL_TRIANGLES );
}

//----------------------------------------------------------------//
u32 ColorOr ( const KGEGfxDevice& device, const u32* color ) {
	return color ? *color : device.GetFinalColor32 ();
}

//----------------------------------------------------------------//
void CopyCorners ( USQuad& quad, const USMetaVec2D < float >* v0, const USMetaVec2D < float >* v1, const USMetaVec2D < float >* v2, const USMetaVec2D < float >* v3 ) {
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
void KGEQuadBrush::BindVertexFormat () {
	BindPreset ( KGEVertexFormatMgr::XYZWUVC );
}

//----------------------------------------------------------------//
void KGEQuadBrush::BindVertexFormatTwoUV () {
	BindPreset ( KGEVertexFormatMgr::XYZWUVCUV );
}

//----------------------------------------------------------------//
void KGEQuadBrush::Draw () const {
	this->DrawScaled ( 0.0f, 0.0f, 0.0f, 1.0f, 1.0f, nullptr );
}

//----------------------------------------------------------------//
void KGEQuadBrush::DrawOffset ( float xOff, float yOff, float zOff, const u32* color ) const {
	this->DrawScaled ( xOff, yOff, zOff, 1.0f, 1.0f, color );
}

//----------------------------------------------------------------//
void KGEQuadBrush::DrawScaled ( float xOff, float yOff, float zOff, float xScale, float yScale, const u32* color ) const {
	KGEGfxDevice* device = KGEGfxDevice::Find ();
	if ( !device ) return;
	KGEGfxBatch::Quad quad = this->QuadAt ( xOff, yOff, zOff, xScale, yScale );
	quad.mColor = ColorOr ( *device, color );
	device->GetBatch ().WriteQuad ( quad );
}

//----------------------------------------------------------------//
void KGEQuadBrush::DrawScaledCornerColors ( float xOff, float yOff, float zOff, float xScale, float yScale, const u32* colors ) const {
	KGEGfxDevice* device = KGEGfxDevice::Find ();
	if ( !device ) return;
	KGEGfxBatch::Quad quad = this->QuadAt ( xOff, yOff, zOff, xScale, yScale );
	quad.mCornerColors = colors;
	device->GetBatch ().WriteQuad ( quad );
}

//----------------------------------------------------------------//
void KGEQuadBrush::DrawScaledTwoUV ( float xOff, float yOff, float zOff, float xScale, float yScale, u32 color, const USMetaVec2D < float >* uv0, const USMetaVec2D < float >* uv1, const USMetaVec2D < float >* uv2, const USMetaVec2D < float >* uv3 ) const {
	KGEGfxDevice* device = KGEGfxDevice::Find ();
	if ( !device ) return;
	const USMetaVec2D < float > uvs2 [ 4 ] = { *uv0, *uv1, *uv2, *uv3 };
	KGEGfxBatch::Quad quad = this->QuadAt ( xOff, yOff, zOff, xScale, yScale );
	quad.mColor = color;
	quad.mSecondUVs = uvs2;
	device->GetBatch ().WriteQuad ( quad );
}

//----------------------------------------------------------------//
void KGEQuadBrush::DrawScaledWithRect ( float xOff, float yOff, float zOff, float xScale, float yScale, const u32* color, const USRect* rect ) const {
	KGEGfxDevice* device = KGEGfxDevice::Find ();
	if ( !device || !rect ) return;
	USMetaVec2D < float > uvs2 [ 4 ];
	RectUVs ( *rect, uvs2 );
	KGEGfxBatch::Quad quad = this->QuadAt ( xOff, yOff, zOff, xScale, yScale );
	quad.mColor = ColorOr ( *device, color );
	quad.mSecondUVs = uvs2;
	device->GetBatch ().WriteQuad ( quad );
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
KGEGfxBatch::Quad KGEQuadBrush::QuadAt ( float xOff, float yOff, float zOff, float xScale, float yScale ) const {
	KGEGfxBatch::Quad quad = PlacedQuad ( xOff, yOff, zOff, xScale, yScale );
	quad.mCorners = this->mVtx.mV;
	quad.mUVs = this->mUV.mV;
	return quad;
}

//----------------------------------------------------------------//
void KGEQuadBrush::RectUVs ( const USRect& rect, USMetaVec2D < float > uvs [ 4 ]) {
	uvs [ 0 ].Init ( rect.mXMin, rect.mYMin );
	uvs [ 1 ].Init ( rect.mXMax, rect.mYMin );
	uvs [ 2 ].Init ( rect.mXMax, rect.mYMax );
	uvs [ 3 ].Init ( rect.mXMin, rect.mYMax );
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
	this->mVtx.Init ( x0, y0, x1, y1 );
}

//----------------------------------------------------------------//
void KGEQuadBrush::TransformUVs ( const USAffine3D& mtx ) {
	this->mUV.Transform ( mtx );
}

//----------------------------------------------------------------//
void KGEQuadBrush::TransformVerts ( const USAffine3D& mtx ) {
	this->mVtx.Transform ( mtx );
}
