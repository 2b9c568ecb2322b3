/*
 * Makes, binds and deletes an off-screen render target and offers it to Lua. Init checks the size
 * against the device and records size and formats; CreateOnGPU later builds the GL objects from
 * those fields. The render buffers are attached and checked for completeness first, then a texture
 * takes over the colour attachment. BindAsTarget is the step before drawing, and may decline.
 * Depth buffers can be shared in two ways, by a name handed over through SetDepthBuffer or by a
 * master read in CreateOnGPU, and mOwnsDepthBuffer decides whether DeleteOnGPU deletes the name
 * held here.
 */
#include "kgecore/gfx/KGEFrameBuffer.h"
#include "kgecore/core/KGELogMessages.h"
#include "kgecore/core/KGELogMgr.h"
#include "kgecore/gfx/KGEGfxDevice.h"
#include "kgecore/gfx/KGERenderState.h"
#include "uslscore/math/USColorVec.h"

#include <algorithm>
#include <vector>

namespace {

// The frame buffers alive now, so a depth buffer name handed from one to
// another can be checked as one of ours. Never destroyed: frame buffers die
// with the context in the host's exit handler, after the statics made since
// the handler was registered.
std::vector < KGEFrameBuffer* >& LiveFrameBuffers () {
	// Only the reference is static, so no destructor runs for the vector at exit. It is made on
	// the first call, which also serves frame buffers constructed during static initialisation.
	static std::vector < KGEFrameBuffer* >& live = *new std::vector < KGEFrameBuffer* >();
	return live;
}

} // namespace

//================================================================//
// KGEFrameBuffer
//================================================================//

//----------------------------------------------------------------//
bool KGEFrameBuffer::BindAsTarget () {

	// False from here or from the frequency test means that this frame buffer was neither bound
	// for drawing nor cleared.
	if ( !this->AffirmGPU ()) return false;

	KGEGfxDevice* device = KGEGfxDevice::Find ();
	// With a frequency of 3, counter 7 gives 7 % 3 = 1 and is skipped, while counter 9 gives 0 and
	// goes on. Testing for more than 1 first keeps a frequency of 0 out of the modulo. Without a
	// device there is no counter, and nothing is skipped.
	if (( this->mRenderFrequency > 1 ) && device && ( device->GetRenderCounter () % this->mRenderFrequency )) return false;

	KGERenderState::BindFramebuffer ( GL_FRAMEBUFFER, this->mGLFrameBufferID );
	// With no clear flags the target keeps what was drawn into it before, and is still ready for
	// drawing.
	if ( !this->mClearFlags ) return true;

	if ( this->mClearFlags & GL_COLOR_BUFFER_BIT ) {
		USColorVec color;
		color.SetRGBA ( this->mClearColor );
		KGERenderState::ClearColor ( color.mR, color.mG, color.mB, color.mA );
	}
	g_kgeGL.Clear ( this->mClearFlags );
	return true;
}

//----------------------------------------------------------------//
// An incomplete frame buffer is logged and cleared; whatever the outcome
// the device's own target is bound again, so nothing is drawn into a frame
// buffer that is not the current target.
void KGEFrameBuffer::CreateOnGPU () {

	// Without a size or any format no name is made, so HasGPUHandle stays false.
	if ( !( this->mWidth && this->mHeight )) return;
	if ( !( this->mColorFormat || this->mDepthFormat || this->mStencilFormat )) return;

	g_kgeGL.GenFramebuffers ( 1, &this->mGLFrameBufferID );
	if ( !this->mGLFrameBufferID ) return;

	// When both formats are given they count only as non-zero: the packed format replaces them,
	// and mGLStencilBufferID stays 0.
	bool packed = this->mDepthFormat && this->mStencilFormat;
	this->mGLColorBufferID = this->CreateRenderBuffer ( this->mColorFormat );
	if ( packed || this->mDepthFormat ) {
		this->mGLDepthBufferID = this->CreateRenderBuffer ( packed ? GL_DEPTH24_STENCIL8 : this->mDepthFormat );
		this->mOwnsDepthBuffer = true;
	}
	if ( !packed ) {
		this->mGLStencilBufferID = this->CreateRenderBuffer ( this->mStencilFormat );
	}

	// The attachment calls below act on whatever frame buffer is bound, so this bind has to come
	// before them.
	KGERenderState::BindFramebuffer ( GL_FRAMEBUFFER, this->mGLFrameBufferID );
	if ( this->mGLColorBufferID ) {
		g_kgeGL.FramebufferRenderbuffer ( GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, this->mGLColorBufferID );
	}
	// A master's depth buffer is used only if the master already has one; otherwise this frame
	// buffer's own is attached. The master's name stays in the local variable and never reaches
	// mGLDepthBufferID, so DeleteOnGPU cannot delete it.
	KGEFrameBuffer* master = this->mMasterDepthFrameBuffer.Get ();
	u32 depth = this->mGLDepthBufferID;
	if ( master && master->mGLDepthBufferID ) {
		depth = master->mGLDepthBufferID;
		KGELogMgr::Print ( "binding master depth buffer id: %d\n", ( int )depth );
	}
	if ( depth ) {
		g_kgeGL.FramebufferRenderbuffer ( GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, depth );
	}
	// A packed buffer serves as stencil too, and it is this frame buffer's own even where the
	// depth comes from a master.
	u32 stencil = packed ? this->mGLDepthBufferID : this->mGLStencilBufferID;
	if ( stencil ) {
		g_kgeGL.FramebufferRenderbuffer ( GL_FRAMEBUFFER, GL_STENCIL_ATTACHMENT, GL_RENDERBUFFER, stencil );
	}

	KGEGfxDevice& device = *KGEGfxDevice::Get ();
	// Checked before the texture is made, so the failure path has no new texture name to give
	// back.
	GLenum status = g_kgeGL.CheckFramebufferStatus ( GL_FRAMEBUFFER );
	if ( status != GL_FRAMEBUFFER_COMPLETE ) {
		KGELogMgr::Print ( "KGEFrameBuffer: the frame buffer (%u x %u) is incomplete or unsupported (status 0x%04x)\n", this->mWidth, this->mHeight, ( u32 )status );
		this->Clear ();
		device.BindCurrentTarget ();
		return;
	}

	g_kgeGL.GenTextures ( 1, &this->mGLTexID );
	KGERenderState::BindTexture ( GL_TEXTURE_2D, this->mGLTexID );
	// The null pointer allocates storage with undefined contents. The texture is RGBA with 8 bits
	// a channel whatever mColorFormat says; that format shapes only the colour render buffer.
	g_kgeGL.TexImage2D ( GL_TEXTURE_2D, 0, GL_RGBA, ( GLsizei )this->mWidth, ( GLsizei )this->mHeight, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr );
	// An attachment point holds one image, so the texture displaces the colour render buffer and
	// drawing lands in the texture. The render buffer's name stays in mGLColorBufferID for
	// DeleteOnGPU.
	g_kgeGL.FramebufferTexture2D ( GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, this->mGLTexID, 0 );
	this->mGLFormat = GL_RGBA;
	this->mGLPixelType = GL_UNSIGNED_BYTE;
	// A new texture name starts with GL's default parameters, whose minifying filter expects
	// mipmaps that this texture has not got.
	this->mParamsDirty = true;
	device.BindCurrentTarget ();
}

//----------------------------------------------------------------//
u32 KGEFrameBuffer::CreateRenderBuffer ( u32 format ) {

	// Format 0 means no such buffer; the callers test the returned name for 0 before attaching it.
	if ( !format ) return 0;
	u32 name = 0;
	g_kgeGL.GenRenderbuffers ( 1, &name );
	KGERenderState::BindRenderbuffer ( GL_RENDERBUFFER, name );
	g_kgeGL.RenderbufferStorage ( GL_RENDERBUFFER, format, ( GLsizei )this->mWidth, ( GLsizei )this->mHeight );
	return name;
}

//----------------------------------------------------------------//
// A depth buffer handed over by another frame buffer is that one's to delete.
void KGEFrameBuffer::DeleteOnGPU () {

	this->QueueDelete ( KGEGfxDevice::DELETE_FRAMEBUFFER, this->mGLFrameBufferID );
	this->QueueDelete ( KGEGfxDevice::DELETE_RENDERBUFFER, this->mGLColorBufferID );
	// QueueDelete sets an owned name to 0 itself; a borrowed one is only forgotten, by the
	// assignment below.
	if ( this->mOwnsDepthBuffer ) {
		this->QueueDelete ( KGEGfxDevice::DELETE_RENDERBUFFER, this->mGLDepthBufferID );
	}
	this->mGLDepthBufferID = 0;
	this->QueueDelete ( KGEGfxDevice::DELETE_RENDERBUFFER, this->mGLStencilBufferID );
	KGETextureBase::DeleteOnGPU ();
}

//----------------------------------------------------------------//
void KGEFrameBuffer::ForgetGPUHandle () {

	// Drops the names without queueing them, so a later DeleteOnGPU finds zeros and queues nothing
	// for them.
	this->mGLFrameBufferID = 0;
	this->mGLColorBufferID = 0;
	this->mGLDepthBufferID = 0;
	this->mGLStencilBufferID = 0;
	KGETextureBase::ForgetGPUHandle ();
}

//----------------------------------------------------------------//
void KGEFrameBuffer::Init ( u32 width, u32 height, u32 colorFormat, u32 depthFormat, u32 stencilFormat ) {

	// The old target goes first, so a refused size or a missing device leaves the frame buffer
	// cleared, not as it was.
	this->Clear ();
	KGEGfxDevice* device = KGEGfxDevice::Find ();
	if ( !( device && device->GetCaps ().IsFramebufferSupported ())) {
		KGELogMgr::LogMessage ( nullptr, KGETexture_NoFramebuffer );
		return;
	}
	u32 most = device->GetCaps ().GetMaxTextureSize ();
	// The limit itself is allowed: with 4096, a width of 4096 passes and 4097 is refused. A size
	// of 0 passes here and stops in CreateOnGPU.
	if (( width > most ) || ( height > most )) {
		KGELogMgr::Print ( "KGEFrameBuffer: %u x %u is larger than the device's textures (%u)\n", width, height, most );
		return;
	}
	this->mWidth = width;
	this->mHeight = height;
	this->mColorFormat = colorFormat;
	this->mDepthFormat = depthFormat;
	this->mStencilFormat = stencilFormat;
	this->Load ();
}

//----------------------------------------------------------------//
void KGEFrameBuffer::QueueDelete ( u32 kind, u32& name ) {

	// The name is a reference and is zeroed once queued, so no name is queued twice through it.
	// The device is touched only for a real name.
	if ( name ) {
		KGEGfxDevice::Get ()->QueueGLDelete ( kind, name );
		name = 0;
	}
}

//----------------------------------------------------------------//
void KGEFrameBuffer::SetClearColor ( u32 color, bool clear ) {

	this->mClearColor = clear ? color : 0;
	// Only the colour bit changes; a depth clear that was asked for survives, as the colour bit
	// does in SetClearDepth.
	this->mClearFlags = clear ? ( this->mClearFlags | GL_COLOR_BUFFER_BIT ) : ( this->mClearFlags & ~GL_COLOR_BUFFER_BIT );
}

//----------------------------------------------------------------//
void KGEFrameBuffer::SetClearDepth ( bool clear ) {
	this->mClearFlags = clear ? ( this->mClearFlags | GL_DEPTH_BUFFER_BIT ) : ( this->mClearFlags & ~GL_DEPTH_BUFFER_BIT );
}

//----------------------------------------------------------------//
bool KGEFrameBuffer::SetDepthBuffer ( u32 name ) {

	const std::vector < KGEFrameBuffer* >& live = LiveFrameBuffers ();
	// Name 0 gives up the present depth buffer. Any other must belong to a different frame buffer
	// that owns it. This one's own name is refused, since the step below would queue it for
	// deletion and then keep it.
	bool ours = !name || std::any_of ( live.begin (), live.end (), [ this, name ]( KGEFrameBuffer* other ) {
		return ( other != this ) && other->mOwnsDepthBuffer && ( other->mGLDepthBufferID == name );
	});
	if ( !ours ) {
		KGELogMgr::Print ( "KGEFrameBuffer: depth buffer %u was not made by a frame buffer; refused\n", name );
		return false;
	}
	if ( this->mOwnsDepthBuffer ) {
		this->QueueDelete ( KGEGfxDevice::DELETE_RENDERBUFFER, this->mGLDepthBufferID );
	}
	// Only records the name, with no GL call. CreateOnGPU attaches it, unless a depth format makes
	// it create a buffer of its own.
	this->mGLDepthBufferID = name;
	this->mOwnsDepthBuffer = false;
	return true;
}

//----------------------------------------------------------------//
void KGEFrameBuffer::SetMasterDepthFrameBuffer ( KGEFrameBuffer* master ) {
	// Naming itself as master counts as none. The master is read in CreateOnGPU, so a change shows
	// only when the GL objects are next made.
	this->mMasterDepthFrameBuffer.Set ( *this, master != this ? master : nullptr );
}

//----------------------------------------------------------------//
KGEFrameBuffer::KGEFrameBuffer () {

	RTTI_BEGIN
		RTTI_EXTEND ( KGETextureBase )
	RTTI_END

	LiveFrameBuffers ().push_back ( this );
}

//----------------------------------------------------------------//
KGEFrameBuffer::~KGEFrameBuffer () {

	// Leaves the list first, so that SetDepthBuffer no longer looks into an object being
	// destroyed.
	std::vector < KGEFrameBuffer* >& live = LiveFrameBuffers ();
	live.erase ( std::remove ( live.begin (), live.end (), this ), live.end ());
	KGEGfxDevice* device = KGEGfxDevice::Find ();
	if ( device ) {
		device->ForgetFrameBuffer ( *this );
	}
	// Called here because in the base destructor virtual calls no longer reach this class's
	// DeleteOnGPU.
	this->Clear ();
	this->mMasterDepthFrameBuffer.Set ( *this, nullptr );
}

//================================================================//
// KGEFrameBuffer: Lua
//================================================================//

//----------------------------------------------------------------//
void KGEFrameBuffer::RegisterInterfaceTable ( KGELuaState& state ) {

	KGETextureBase::RegisterInterfaceTable ( state );

	static const luaL_Reg functions [] = {
		{ "getDepthBuffer",             _getDepthBuffer },
		{ "init",                       _init },
		{ "setClearColor",              _setClearColor },
		{ "setClearDepth",              _setClearDepth },
		{ "setDepthBuffer",             _setDepthBuffer },
		{ "setMasterDepthFrameBuffer",  _setMasterDepthFrameBuffer },
		{ "setRenderFrequency",         _setRenderFrequency },
		{ nullptr, nullptr },
	};
	KGELuaClass::SetFunctions ( state, functions );
}

//----------------------------------------------------------------//
// lua: name = frameBuffer:getDepthBuffer ()
int KGEFrameBuffer::_getDepthBuffer ( lua_State* L ) {
	// Gives the name held by this frame buffer itself, 0 if none, even when a master's depth
	// buffer is attached.
	KGE_LUA_SETUP ( KGEFrameBuffer, "U" )
	state.PushU32 ( self->mGLDepthBufferID );
	return 1;
}

//----------------------------------------------------------------//
// lua: frameBuffer:init ( width, height [, colorFormat [, depthFormat [, stencilFormat ]]])
int KGEFrameBuffer::_init ( lua_State* L ) {
	KGE_LUA_SETUP ( KGEFrameBuffer, "UNN" )
	u32 width, height;
	// A bad width or height returns before Init, so the present target stays as it is.
	if ( !state.IntegerArg < u32 >( 2, 0, width ) || !state.IntegerArg < u32 >( 3, 0, height )) return 0;
	// Read as 64 bits so that -1 can stand for a missing argument beside every 32-bit format. An
	// explicit 0 then still means no colour buffer, while a missing one becomes GL_RGBA8.
	s64 color = state.ValueOr < s64 >( 4, -1 );
	u32 depth = state.ValueOr < u32 >( 5, 0 );
	u32 stencil = state.ValueOr < u32 >( 6, 0 );
	self->Init ( width, height, color == -1 ? GL_RGBA8 : ( u32 )color, depth, stencil );
	return 0;
}

//----------------------------------------------------------------//
// lua: frameBuffer:setClearColor ([ r, g, b, a ])
int KGEFrameBuffer::_setClearColor ( lua_State* L ) {
	KGE_LUA_SETUP ( KGEFrameBuffer, "U" )
	bool clear = state.StackTop () > 1;
	// The stack top counts the frame buffer itself: 1 means no colour was given and turns the
	// colour clear off.
	self->SetClearColor ( clear ? state.ReadColor32 ( 2, 0.0f, 0.0f, 0.0f, 0.0f ) : 0, clear );
	return 0;
}

//----------------------------------------------------------------//
// lua: frameBuffer:setClearDepth ( clear )
int KGEFrameBuffer::_setClearDepth ( lua_State* L ) {
	KGE_LUA_SETUP ( KGEFrameBuffer, "U" )
	self->SetClearDepth ( state.ValueOr < bool >( 2, false ));
	return 0;
}

//----------------------------------------------------------------//
// lua: frameBuffer:setDepthBuffer ( name )
int KGEFrameBuffer::_setDepthBuffer ( lua_State* L ) {
	// Without an argument the name is 0, which gives up the depth buffer. A refusal reaches the
	// script only through the log.
	KGE_LUA_SETUP ( KGEFrameBuffer, "U" )
	self->SetDepthBuffer ( state.ValueOr < u32 >( 2, 0 ));
	return 0;
}

//----------------------------------------------------------------//
// lua: frameBuffer:setMasterDepthFrameBuffer ( master )
int KGEFrameBuffer::_setMasterDepthFrameBuffer ( lua_State* L ) {
	KGE_LUA_SETUP ( KGEFrameBuffer, "UU" )
	self->SetMasterDepthFrameBuffer ( state.GetObjectArg < KGEFrameBuffer >( 2, false ));
	return 0;
}

//----------------------------------------------------------------//
// lua: frameBuffer:setRenderFrequency ( frequency )
int KGEFrameBuffer::_setRenderFrequency ( lua_State* L ) {
	// The default of 1 renders every time, and 0 has the same effect in BindAsTarget.
	KGE_LUA_SETUP ( KGEFrameBuffer, "U" )
	self->SetRenderFrequency ( state.ValueOr < u32 >( 2, 1 ));
	return 0;
}
