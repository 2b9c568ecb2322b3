#ifndef TESTS_GFX_DEVICE_FIXTURE_H
#define TESTS_GFX_DEVICE_FIXTURE_H

#include "kgecore/gfx/KGEGfxDevice.h"
#include "kgecore/gfx/KGEVertexFormatMgr.h"
#include "support/GLRecorder.h"
#include "support/LuaScriptFixture.h"

#include <memory>

// A context with the graphics device and the vertex-format presets, every GL
// call going through a recorder (mGL). Without a window the recorder answers
// the context queries itself, as a 4.5 compatibility context with 32 texture
// units; OpenContext runs the device's context set-up against it. GLFixture
// (tests/support/GLFixture.h) does the same over a real window.
class GfxDeviceFixture : public LuaScriptFixture {
protected:

	std::unique_ptr < GLRecorder >  mGL;
	KGEGfxDevice*                   mDevice = nullptr;

	void SetUp () override {
		LuaScriptFixture::SetUp ();
		this->StartDevice ( false );
	}

	// The recorder outlives the context: the device's tear-down still calls GL.
	void TearDown () override {
		LuaScriptFixture::TearDown ();
		mGL.reset ();
	}

	void StartDevice ( bool forward ) {
		mGL.reset ( new GLRecorder ( forward ));
		mDevice = KGEGlobals::GetOrCreate < KGEGfxDevice >();
		KGEGlobals::GetOrCreate < KGEVertexFormatMgr >();
	}

	// Context set-up and the window size; the recorder starts empty afterwards.
	void OpenContext ( u32 width, u32 height ) {
		mDevice->ReadContextCaps ();
		mDevice->SetWindowSize ( width, height );
		mGL->Clear ();
	}

	// Every vertex transform the identity and the frustum rebuilt from them:
	// world coordinates are clip coordinates.
	void IdentityTransforms () {
		for ( u32 id = 0; id < KGEGfxDevice::TOTAL_VTX_TRANSFORMS; ++id ) {
			mDevice->SetVertexTransformIdentity ( id );
		}
		mDevice->RebuildFrustum ();
	}
};

#endif
