/*
 * Keeps a textured quad as four vertex corners and four matching UV corners, and hands both to the
 * graphics device to be batched. The setters and transforms change the stored corners; the draw
 * methods leave them alone and pass an offset, scale or second UV set along for that one draw.
 * Each draw looks the device up afresh and does nothing when there is none. The matching vertex
 * format has to be bound first, which is the two-UV format for draws that supply a second UV set.
 */
#include "kgecore/gfx/KGEQuadBrush.h"
#include "kgecore/gfx/KGEGfxDevice.h"
#include "kgecore/gfx/KGEVertexFormatMgr.h"

namespace {

//----------------------------------------------------------------//
void BindPreset ( u32 preset ) {
	// Triangles are set together with the preset because a quad reaches the batch as six vertices,
	// two triangles of three. Without a device nothing is bound.
	KGEGfxDevice* device = KGEGfxDevice::Find ();
	if ( !device ) return;
	device->UseVertexFormatPreset ( preset );
	device->SetPrimType ( GL_TRIANGLES );
}

//----------------------------------------------------------------//
void CopyCorners ( USQuad& quad, const USMetaVec2D < float >* v0, const USMetaVec2D < float >* v1, const USMetaVec2D < float >* v2, const USMetaVec2D < float >* v3 ) {
	// All four pointers must be valid. The copies run in order, so a pointer to a corner of this
	// same quad that was already written reads the new value, not the old one.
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
	if ( KGEGfxDevice* device = KGEGfxDevice::Find ()) {
		device->WriteQuad2D ( this->mVtx.mV, this->mUV.mV );
	}
}

//----------------------------------------------------------------//
void KGEQuadBrush::DrawOffset ( float xOff, float yOff, float zOff, const u32* color ) const {
	if ( KGEGfxDevice* device = KGEGfxDevice::Find ()) {
		device->WriteQuadOffset ( this->mVtx.mV, this->mUV.mV, xOff, yOff, zOff, color );
	}
}

//----------------------------------------------------------------//
void KGEQuadBrush::DrawScaled ( float xOff, float yOff, float zOff, float xScale, float yScale, const u32* color ) const {
	if ( KGEGfxDevice* device = KGEGfxDevice::Find ()) {
		device->WriteQuadScaled ( this->mVtx.mV, this->mUV.mV, xOff, yOff, zOff, xScale, yScale, color );
	}
}

//----------------------------------------------------------------//
void KGEQuadBrush::DrawScaledCornerColors ( float xOff, float yOff, float zOff, float xScale, float yScale, const u32* colors ) const {
	if ( KGEGfxDevice* device = KGEGfxDevice::Find ()) {
		device->WriteQuadScaledCornerColors ( this->mVtx.mV, this->mUV.mV, xOff, yOff, zOff, xScale, yScale, colors );
	}
}

//----------------------------------------------------------------//
void KGEQuadBrush::DrawScaledTwoUV ( float xOff, float yOff, float zOff, float xScale, float yScale, u32 color, const USMetaVec2D < float >* uv0, const USMetaVec2D < float >* uv1, const USMetaVec2D < float >* uv2, const USMetaVec2D < float >* uv3 ) const {
	if ( KGEGfxDevice* device = KGEGfxDevice::Find ()) {
		// The corners arrive as four separate pointers, but the device takes one array, so they
		// are gathered in corner order. The array lives only for this block, and the pointers are
		// read only when there is a device.
		const USMetaVec2D < float > secondUVs [ 4 ] = { *uv0, *uv1, *uv2, *uv3 };
		device->WriteQuadScaledTwoUV ( this->mVtx.mV, this->mUV.mV, xOff, yOff, zOff, xScale, yScale, color, secondUVs );
	}
}

//----------------------------------------------------------------//
void KGEQuadBrush::DrawScaledUV ( float xOff, float yOff, float zOff, float xScale, float yScale, float uOff, float vOff, float uScale, float vScale, const u32* color ) const {
	if ( KGEGfxDevice* device = KGEGfxDevice::Find ()) {
		device->WriteQuadScaledUV ( this->mVtx.mV, this->mUV.mV, xOff, yOff, zOff, xScale, yScale, uOff, vOff, uScale, vScale, color );
	}
}

//----------------------------------------------------------------//
void KGEQuadBrush::DrawScaledWithRect ( float xOff, float yOff, float zOff, float xScale, float yScale, const u32* color, const USRect* rect ) const {
	KGEGfxDevice* device = KGEGfxDevice::Find ();
	// The rectangle is passed on by reference, so a null one has to be caught here together with a
	// missing device.
	if ( device && rect ) {
		device->WriteQuadScaledWithRect ( this->mVtx.mV, this->mUV.mV, xOff, yOff, zOff, xScale, yScale, color, *rect );
	}
}

//----------------------------------------------------------------//
void KGEQuadBrush::GetUVQuad ( USMetaVec2D < float >& v0, USMetaVec2D < float >& v1, USMetaVec2D < float >& v2, USMetaVec2D < float >& v3 ) const {
	// The corners come out in the order SetUVQuad takes them, so a quad read here can be put back
	// unchanged.
	v0 = this->mUV.mV [ 0 ];
	v1 = this->mUV.mV [ 1 ];
	v2 = this->mUV.mV [ 2 ];
	v3 = this->mUV.mV [ 3 ];
}

//----------------------------------------------------------------//
void KGEQuadBrush::GetVertsBounds ( USRect& bounds ) const {
	// The bounds come from the stored corners, so an offset or scale given to a draw is not part
	// of them.
	this->mVtx.GetBounds ( bounds );
}

//----------------------------------------------------------------//
void KGEQuadBrush::RectUVs ( const USRect& rect, USMetaVec2D < float > uvs [ 4 ]) {
	// Corner 0 takes the minimum Y here, while SetUVs gives corner 0 its second V. To get the same
	// corners from SetUVs, swap the V values: SetUVs ( xMin, yMax, xMax, yMin ).
	uvs [ 0 ].Init ( rect.mXMin, rect.mYMin );
	uvs [ 1 ].Init ( rect.mXMax, rect.mYMin );
	uvs [ 2 ].Init ( rect.mXMax, rect.mYMax );
	uvs [ 3 ].Init ( rect.mXMin, rect.mYMax );
}

//----------------------------------------------------------------//
void KGEQuadBrush::ScaledUVs ( const USMetaVec2D < float >* uvs, float uOff, float vOff, float uScale, float vScale, USMetaVec2D < float > scaled [ 4 ]) {
	for ( u32 i = 0; i < 4; ++i ) {
		// Scale comes before offset, so the offset is not scaled: u = 0.5 with uScale 0.5 and uOff
		// 0.25 gives 0.5. Each corner is read before it is written, so input and output may be the
		// same array.
		scaled [ i ].Init (( uvs [ i ].mX * uScale ) + uOff, ( uvs [ i ].mY * vScale ) + vOff );
	}
}

//----------------------------------------------------------------//
void KGEQuadBrush::SetUVQuad ( const USMetaVec2D < float >* v0, const USMetaVec2D < float >* v1, const USMetaVec2D < float >* v2, const USMetaVec2D < float >* v3 ) {
	// UV corner i belongs to vertex corner i, so both quads must be given in the same order or the
	// texture turns or mirrors.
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
	// The result replaces the stored UVs, so transforms add up over repeated calls. Set the UVs
	// again to start from the untransformed ones.
	this->mUV.Transform ( mtx );
}

//----------------------------------------------------------------//
void KGEQuadBrush::TransformVerts ( const USAffine3D& mtx ) {
	this->mVtx.Transform ( mtx );
}
