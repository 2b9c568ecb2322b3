/*
 * Copies the device's vertex transforms slot by slot on construction and writes them back on
 * destruction, so transforms set in between last only for this object's scope. The device is held
 * by reference and must outlive it.
 */
#include "kgecore/gfx/KGESavedVertexTransforms.h"

//================================================================//
// KGESavedVertexTransforms
//================================================================//

//----------------------------------------------------------------//
KGESavedVertexTransforms::KGESavedVertexTransforms ( KGEGfxDevice& device ) :
	mDevice ( device ) {

	for ( u32 i = 0; i < KGEGfxDevice::TOTAL_VTX_TRANSFORMS; ++i ) {
		this->mTransforms [ i ] = device.GetVertexTransform ( i );
	}
}

//----------------------------------------------------------------//
KGESavedVertexTransforms::~KGESavedVertexTransforms () {
	for ( u32 i = 0; i < KGEGfxDevice::TOTAL_VTX_TRANSFORMS; ++i ) {
		this->mDevice.SetVertexTransform ( i, this->mTransforms [ i ]);
	}
}
