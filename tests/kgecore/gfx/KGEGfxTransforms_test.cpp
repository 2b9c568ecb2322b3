/*
 * Checks the transform bookkeeping without a device or GL: the setters' answers, the stored world
 * matrix and the flag for transforming UVs on the CPU. The answers matter because a caller learns
 * from them whether there is something to pass on.
 */
#include "kgecore/gfx/KGEGfxTransforms.h"

#include <gtest/gtest.h>

namespace {

USMatrix4x4 Scaled ( float scale ) {
	USMatrix4x4 mtx;
	mtx.Ident ();
	mtx.m [ 0 ] = scale;
	mtx.m [ 5 ] = scale;
	return mtx;
}

//----------------------------------------------------------------//
// The world's own product is formed only with the frames from model to
// clip and their products valid; otherwise the general setter takes it and
// the answer says the shader is due the transforms.
TEST ( KGEGfxTransformsTest, TheWorldAloneAnswersWhetherTheGeneralSetterTookIt ) {

	struct Case { u32 from, to; bool general; };
	// Only the ranges starting at the model frame and going past the world frame, to view or clip,
	// answer false. Stopping at world, starting at world or an empty range sends the matrix to the
	// general setter.
	const Case cases [] = {
		{ KGEGfxTransforms::VTX_FRAME_MODEL, KGEGfxTransforms::VTX_FRAME_CLIP, false },
		{ KGEGfxTransforms::VTX_FRAME_MODEL, KGEGfxTransforms::VTX_FRAME_VIEW, false },
		{ KGEGfxTransforms::VTX_FRAME_MODEL, KGEGfxTransforms::VTX_FRAME_WORLD, true },
		{ KGEGfxTransforms::VTX_FRAME_WORLD, KGEGfxTransforms::VTX_FRAME_CLIP, true },
		{ KGEGfxTransforms::VTX_FRAME_MODEL, KGEGfxTransforms::VTX_FRAME_MODEL, true },
	};
	for ( const Case& c : cases ) {
		KGEGfxTransforms transforms;
		transforms.SetVertexTransform ( KGEGfxTransforms::VTX_VIEW, Scaled ( 2.0f ));
		transforms.SetCPUVertexFrames ( c.from, c.to );
		EXPECT_EQ ( transforms.SetWorldTransform ( Scaled ( 3.0f )), c.general ) << c.from << " " << c.to;
		// The world matrix is stored whichever way it was taken.
		EXPECT_EQ ( transforms.GetVertexTransform ( KGEGfxTransforms::VTX_WORLD ).m [ 0 ], 3.0f );
	}
}

//----------------------------------------------------------------//
TEST ( KGEGfxTransformsTest, UVSettersAnswerWhetherAnythingChanged ) {

	KGEGfxTransforms transforms;
	// A scale of 1 is the identity, which the UV transform already holds, so nothing changes.
	EXPECT_FALSE ( transforms.SetUVTransform ( Scaled ( 1.0f )));
	EXPECT_TRUE ( transforms.SetUVTransform ( Scaled ( 0.5f )));
	EXPECT_FALSE ( transforms.SetUVTransform ( Scaled ( 0.5f )));
	EXPECT_FALSE ( transforms.SetCPUUVFrames ( 0, 0 ));
	EXPECT_TRUE ( transforms.SetCPUUVFrames ( 0, 1 ));

	EXPECT_FALSE ( transforms.IsCPUUVTransformOn ());
	// Changing matrix and frames does not switch the CPU transform on; this update does.
	transforms.UpdateUVTransform ();
	EXPECT_TRUE ( transforms.IsCPUUVTransformOn ());
}

} // namespace
