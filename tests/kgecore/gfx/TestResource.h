#ifndef TESTS_KGECORE_GFX_TEST_RESOURCE_H
#define TESTS_KGECORE_GFX_TEST_RESOURCE_H

#include "kgecore/gfx/KGEGfxDevice.h"
#include "kgecore/gfx/KGERenderState.h"

#include <string>

// A resource whose GL object is a texture name from the context, with
// switches for what its loads and creations answer. It notes each of its
// operations in mSteps ("load create bind ...").
class TestResource :
	public KGEGfxResource {
public:

	KGE_LUA_FACTORY_CLASS ( TestResource )

	bool            mCanRebuild = true;
	bool            mLoads = true;
	bool            mCreates = true;
	u32             mName = 0;
	std::string     mSteps;

	TestResource () {
		RTTI_BEGIN
			RTTI_EXTEND ( KGEGfxResource )
		RTTI_END
	}

protected:

	void Note ( const char* step ) { this->mSteps += this->mSteps.empty () ? step : std::string ( " " ) + step; }

	bool CanRebuild () override { return this->mCanRebuild; }
	void BindOnGPU () override {
		this->Note ( "bind" );
		KGERenderState::BindTexture ( GL_TEXTURE_2D, this->mName );
	}
	void FreeCPUData () override { this->Note ( "free" ); }
	void CreateOnGPU () override {
		this->Note ( "create" );
		if ( this->mCreates ) {
			g_kgeGL.GenTextures ( 1, &this->mName );
		}
	}
	void DeleteOnGPU () override {
		this->Note ( "delete" );
		KGEGfxDevice::Get ()->QueueGLDelete ( KGEGfxDevice::DELETE_TEXTURE, this->mName );
	}
	void ForgetGPUHandle () override { this->Note ( "forget" ); this->mName = 0; }
	bool LoadCPUData () override { this->Note ( "load" ); return this->mLoads; }
	bool HasGPUHandle () override { return this->mName != 0; }
};

#endif
