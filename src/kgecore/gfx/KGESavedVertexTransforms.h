#ifndef KGE_SAVED_VERTEX_TRANSFORMS_H
#define KGE_SAVED_VERTEX_TRANSFORMS_H

#include "kgecore/gfx/KGEGfxDevice.h"

//================================================================//
// KGESavedVertexTransforms
//================================================================//
// The device's world, view and projection as they were found, put back as
// this ends: for a drawing that sets transforms of its own in the middle of
// another's (a layer's props), which goes on with its own.
class KGESavedVertexTransforms {
private:

	KGEGfxDevice&   mDevice;
	USMatrix4x4     mTransforms [ KGEGfxDevice::TOTAL_VTX_TRANSFORMS ];

public:

	//----------------------------------------------------------------//
	const USMatrix4x4&  Get                 ( u32 id ) const { return this->mTransforms [ id ]; }

	explicit            KGESavedVertexTransforms    ( KGEGfxDevice& device );
	                    ~KGESavedVertexTransforms   ();
	                    KGESavedVertexTransforms    ( const KGESavedVertexTransforms& ) = delete;
	KGESavedVertexTransforms& operator=             ( const KGESavedVertexTransforms& ) = delete;
};

#endif
