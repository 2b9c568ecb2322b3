#include "kgecore/gfx/KGEGfxTransforms.h"
#include "kgecore/core/KGELogMgr.h"

#include <cstring>

namespace {

//----------------------------------------------------------------//
// a, then b.
USMatrix4x4 Then ( const USMatrix4x4& a, const USMatrix4x4& b ) {
	USMatrix4x4 mtx;
	mtx.Multiply ( a, b );
	return mtx;
}

//----------------------------------------------------------------//
bool SameMatrix ( const USMatrix4x4& a, const USMatrix4x4& b ) {
	return memcmp ( a.m, b.m, sizeof ( a.m )) == 0;
}

} // namespace

//================================================================//
// KGEGfxTransforms
//================================================================//

//----------------------------------------------------------------//
void KGEGfxTransforms::GetCPUUVFrames ( u32& input, u32& output ) const {
	input = this->mUVInputFrame;
	output = this->mUVOutputFrame;
}

//----------------------------------------------------------------//
void KGEGfxTransforms::GetCPUVertexFrames ( u32& input, u32& output ) const {
	input = this->mVertexInputFrame;
	output = this->mVertexOutputFrame;
}

//----------------------------------------------------------------//
// Cached until VIEW is set or the cache is dropped (ForgetInverseView).
const USMatrix4x4& KGEGfxTransforms::GetInverseViewMatrix () {

	if ( !this->mInverseViewValid ) {
		this->mInverseView.Inverse ( this->mVertexTransforms [ VTX_VIEW ]);
		this->mInverseViewValid = true;
	}
	return this->mInverseView;
}

//----------------------------------------------------------------//
// An id beyond the table reads WORLD rather than past the array.
const USMatrix4x4& KGEGfxTransforms::GetVertexTransform ( u32 id ) const {
	return this->mVertexTransforms [ id < TOTAL_VTX_TRANSFORMS ? id : ( u32 )VTX_WORLD ];
}

//----------------------------------------------------------------//
USMatrix4x4 KGEGfxTransforms::GetViewProjMatrix () const {
	return Then ( this->mVertexTransforms [ VTX_VIEW ], this->mVertexTransforms [ VTX_PROJ ]);
}

//----------------------------------------------------------------//
void KGEGfxTransforms::RebuildFrustum () {
	USMatrix4x4 inverse;
	inverse.Inverse ( this->GetViewProjMatrix ());
	this->mViewVolume.Init ( inverse );
}

//----------------------------------------------------------------//
void KGEGfxTransforms::ResetForDefaultView ( const USMatrix4x4& proj ) {

	this->mVertexTransforms [ VTX_WORLD ].Ident ();
	this->mVertexTransforms [ VTX_VIEW ].Ident ();
	this->mVertexTransforms [ VTX_PROJ ] = proj;

	this->mUVTransform.Ident ();
	this->mCpuVertexTransformMtx.Ident ();
	this->mBillboardMtx.Ident ();
	this->mVertexInputFrame = 0;
	this->mVertexOutputFrame = 0;
}

//----------------------------------------------------------------//
bool KGEGfxTransforms::SetCPUUVFrames ( u32 input, u32 output ) {

	if (( this->mUVInputFrame == input ) && ( this->mUVOutputFrame == output )) return false;
	this->mUVInputFrame = input;
	this->mUVOutputFrame = output;
	return true;
}

//----------------------------------------------------------------//
// Frames run from 0 (model) to 3 (clip); a range outside them is refused.
void KGEGfxTransforms::SetCPUVertexFrames ( u32 input, u32 output ) {

	if (( input > output ) || ( output > VTX_FRAME_CLIP )) {
		KGELogMgr::Log ( KGELogMgr::LOG_ERROR, "KGEGfxDevice: no vertex frame range %u to %u", input, output );
		return;
	}
	if (( this->mVertexInputFrame == input ) && ( this->mVertexOutputFrame == output )) return;

	this->mVertexInputFrame = input;
	this->mVertexOutputFrame = output;
	for ( u32 i = input; i < output; ++i ) {
		this->mPartialValid [ i ] = false;
	}
	this->UpdateCPUVertexMatrix ();
}

//----------------------------------------------------------------//
bool KGEGfxTransforms::SetUVTransform ( const USMatrix4x4& mtx ) {

	if ( SameMatrix ( mtx, this->mUVTransform )) return false;
	this->mUVTransform = mtx;
	return true;
}

//----------------------------------------------------------------//
bool KGEGfxTransforms::SetVertexTransform ( u32 id, const USMatrix4x4& mtx ) {

	KGE_ASSERT ( id < TOTAL_VTX_TRANSFORMS );
	if ( id >= TOTAL_VTX_TRANSFORMS ) {
		KGELogMgr::Log ( KGELogMgr::LOG_ERROR, "KGEGfxDevice: no vertex transform %u", id );
		return false;
	}
	this->SetVertexTransformChecked ( id, mtx );
	return true;
}

//----------------------------------------------------------------//
// Only the partial products that contain the changed transform are rebuilt.
void KGEGfxTransforms::SetVertexTransformChecked ( u32 id, const USMatrix4x4& mtx ) {

	if ( !SameMatrix ( mtx, this->mVertexTransforms [ id ])) {
		this->mVertexTransforms [ id ] = mtx;
		if ( id < this->mVertexOutputFrame ) {
			for ( u32 i = this->mVertexInputFrame; i <= id; ++i ) {
				this->mPartialValid [ i ] = false;
			}
			this->UpdateCPUVertexMatrix ();
		}
	}
	if ( id == VTX_VIEW ) {
		this->mInverseViewValid = false;
	}
}

//----------------------------------------------------------------//
// With the frames from model up and the view and projection's product
// valid, the world's product with it is formed again in place, as
// USMatrix4x4::Multiply forms it; otherwise the general setter takes the
// world.
// An affine world's last lanes are splat as the constants they are: the
// same products (x * 0, x * 1) without a shuffle each.
template < bool AFFINE >
bool KGEGfxTransforms::SetWorldColumns ( USFloat4 c0, USFloat4 c1, USFloat4 c2, USFloat4 c3 ) {

	if (( this->mVertexInputFrame != VTX_FRAME_MODEL ) || ( this->mVertexOutputFrame <= VTX_FRAME_WORLD ) || !this->mPartialValid [ VTX_FRAME_WORLD ]) {
		this->SetWorldMatrix ( c0, c1, c2, c3 );
		return true;
	}

	// The model frame's product is already this world's after the other
	// setters (each rebuilds every product of the frame range it touches),
	// so forming it again for the same world writes the same bits: no test
	// for a repeated world.
	const USFloat4 world [ 4 ] = { c0, c1, c2, c3 };
	const USMatrix4x4& viewProj = this->mPartialProducts [ VTX_FRAME_WORLD ];
	USFloat4 product [ 4 ];
	for ( u32 col = 0; col < 4; ++col ) {
		const USFloat4 w = AFFINE ? USFloat4::Splat ( col == 3 ? 1.0f : 0.0f ) : world [ col ].Lane < 3 >();
		product [ col ] = viewProj.Apply ( world [ col ].Lane < 0 >(), world [ col ].Lane < 1 >(), world [ col ].Lane < 2 >(), w );
	}
	// The model frame's partial product is this product: it is only ever
	// read by UpdateCPUVertexMatrix, and every change that leads there drops
	// the products from the input frame up, so it is left to be formed there.
	for ( u32 col = 0; col < 4; ++col ) {
		world [ col ].Store ( this->mVertexTransforms [ VTX_WORLD ].m + 4 * col );
		product [ col ].Store ( this->mCpuVertexTransformMtx.m + 4 * col );
	}
	this->mPartialValid [ VTX_FRAME_MODEL ] = false;
	this->mCpuVertexTransform = !this->mCpuVertexTransformMtx.IsIdentity ();
	return false;
}

//----------------------------------------------------------------//
void KGEGfxTransforms::SetWorldMatrix ( USFloat4 c0, USFloat4 c1, USFloat4 c2, USFloat4 c3 ) {

	USMatrix4x4 mtx;
	c0.Store ( mtx.m );
	c1.Store ( mtx.m + 4 );
	c2.Store ( mtx.m + 8 );
	c3.Store ( mtx.m + 12 );
	this->SetVertexTransformChecked ( VTX_WORLD, mtx );
}

//----------------------------------------------------------------//
// Drawing many props, the world changes for each: only its product with the
// view and projection is formed again.
bool KGEGfxTransforms::SetWorldTransform ( const USMatrix4x4& world ) {
	return this->SetWorldColumns < false >( USFloat4::Load ( world.m ), USFloat4::Load ( world.m + 4 ), USFloat4::Load ( world.m + 8 ), USFloat4::Load ( world.m + 12 ));
}

//----------------------------------------------------------------//
// The twelve floats as three loads: ( m0 m1 m2 m3 ) ( m4 m5 m6 m7 )
// ( m8 m9 m10 m11 ), the columns ( m0 m1 m2 0 ) ( m3 m4 m5 0 ) ( m6 m7 m8 0 )
// ( m9 m10 m11 1 ) picked from them, bits unchanged.
bool KGEGfxTransforms::SetWorldTransform ( const USAffine3D& world ) {

	const USFloat4 a = USFloat4::Load ( world.m );
	const USFloat4 b = USFloat4::Load ( world.m + 4 );
	const USFloat4 c = USFloat4::Load ( world.m + 8 );
	const USFloat4 zero = USFloat4::Splat ( 0.0f );
	const USFloat4 one = USFloat4::Splat ( 1.0f );
	return this->SetWorldColumns < true >(
		a.ShiftUp ().ShiftDown (),
		USFloat4::Pick < 3, 3, 0, 1 >( a, b ).ShiftDown (),
		USFloat4::Pick < 2, 3, 0, 2 >( b, USFloat4::Pick < 0, 0, 0, 0 >( c, zero )),
		USFloat4::Pick < 1, 2, 0, 2 >( c, USFloat4::Pick < 3, 3, 0, 0 >( c, one ))
	);
}

//----------------------------------------------------------------//
// Partial product i applies transforms i .. out - 1. The valid tail is
// reused; the products below it are rebuilt down to the input frame.
void KGEGfxTransforms::UpdateCPUVertexMatrix () {

	s32 input = ( s32 )this->mVertexInputFrame;
	s32 i = ( s32 )this->mVertexOutputFrame - 1;

	USMatrix4x4 product;
	product.Ident ();
	if (( i >= input ) && this->mPartialValid [ i ]) {
		while (( i >= input ) && this->mPartialValid [ i ]) {
			--i;
		}
		product = this->mPartialProducts [ i + 1 ];
	}
	for ( ; i >= input; --i ) {
		product = Then ( this->mVertexTransforms [ i ], product );
		this->mPartialProducts [ i ] = product;
		this->mPartialValid [ i ] = true;
	}
	this->mCpuVertexTransformMtx = product;
	this->mCpuVertexTransform = !product.IsIdentity ();
}

//----------------------------------------------------------------//
void KGEGfxTransforms::UpdateUVTransform () {
	this->mCpuUVTransform = ( this->mUVOutputFrame == 1 ) && !this->mUVTransform.IsIdentity ();
}

//----------------------------------------------------------------//
KGEGfxTransforms::KGEGfxTransforms () {

	for ( USMatrix4x4& mtx : this->mVertexTransforms ) {
		mtx.Ident ();
	}
	for ( USMatrix4x4& mtx : this->mPartialProducts ) {
		mtx.Ident ();
	}
	this->mCpuVertexTransformMtx.Ident ();
	this->mUVTransform.Ident ();
	this->mInverseView.Ident ();
	this->mBillboardMtx.Ident ();
	memset ( &this->mViewVolume, 0, sizeof ( this->mViewVolume ));
}
