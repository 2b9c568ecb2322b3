#ifndef KGE_FRAME_BUFFER_H
#define KGE_FRAME_BUFFER_H

#include "kgecore/gfx/KGETextureBase.h"

//================================================================//
// KGEFrameBuffer
//================================================================//
// An off-screen render target: a GL frame buffer object whose colour lands
// in a texture of the same size, so what is drawn into it can be drawn
// again like any texture; optional colour, depth and stencil render
// buffers. It can render only every n-th frame, and take the depth buffer
// of a master frame buffer. Asked for depth and stencil both, it makes one
// packed depth24-stencil8 buffer, the one form every driver takes. Main
// thread only.
class KGEFrameBuffer :
	public KGETextureBase {
private:

	u32             mClearFlags = GL_COLOR_BUFFER_BIT;
	u32             mClearColor = 0;
	u32             mGLFrameBufferID = 0;
	u32             mGLColorBufferID = 0;
	u32             mGLDepthBufferID = 0;
	u32             mGLStencilBufferID = 0;
	u32             mColorFormat = 0;
	u32             mDepthFormat = 0;
	u32             mStencilFormat = 0;
	u32             mRenderFrequency = 1;
	bool            mOwnsDepthBuffer = false;       // false: handed over by another frame buffer
	KGELuaSharedPtr < KGEFrameBuffer > mMasterDepthFrameBuffer;

	//----------------------------------------------------------------//
	u32             CreateRenderBuffer      ( u32 format );
	void            QueueDelete             ( u32 kind, u32& name );

	//----------------------------------------------------------------//
	static int      _getDepthBuffer         ( lua_State* L );
	static int      _init                   ( lua_State* L );
	static int      _setClearColor          ( lua_State* L );
	static int      _setClearDepth          ( lua_State* L );
	static int      _setDepthBuffer         ( lua_State* L );
	static int      _setMasterDepthFrameBuffer ( lua_State* L );
	static int      _setRenderFrequency     ( lua_State* L );

protected:

	//----------------------------------------------------------------//
	bool            CanRebuild              () override { return true; }
	void            CreateOnGPU             () override;
	void            DeleteOnGPU             () override;
	void            ForgetGPUHandle         () override;
	bool            HasGPUHandle            () override { return this->mGLFrameBufferID != 0; }
	bool            LoadCPUData             () override { return true; }

public:

	KGE_LUA_FACTORY_CLASS ( KGEFrameBuffer )

	//----------------------------------------------------------------//
	bool            BindAsTarget            ();
	u32             GetClearFlags           () const { return this->mClearFlags; }
	u32             GetGLDepthBufferID      () const { return this->mGLDepthBufferID; }
	u32             GetGLFrameBufferID      () const { return this->mGLFrameBufferID; }
	u32             GetGLStencilBufferID    () const { return this->mGLStencilBufferID; }
	void            Init                    ( u32 width, u32 height, u32 colorFormat, u32 depthFormat, u32 stencilFormat );
	void            SetClearColor           ( u32 color, bool clear );
	void            SetClearDepth           ( bool clear );
	// Takes a depth buffer another frame buffer of ours made; false, with
	// nothing changed, for any other name.
	bool            SetDepthBuffer          ( u32 name );
	void            SetMasterDepthFrameBuffer ( KGEFrameBuffer* master );
	void            SetRenderFrequency      ( u32 frequency ) { this->mRenderFrequency = frequency; }

	void            RegisterInterfaceTable  ( KGELuaState& state ) override;

	                KGEFrameBuffer          ();
	                ~KGEFrameBuffer         () override;
};

#endif
