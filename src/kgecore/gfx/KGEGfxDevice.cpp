/*
 * Keeps a CPU-side copy of the GL state that drawing depends on and turns quads, colours and
 * transforms into batched draws. Quads collect in the batch; setters of blend, cull, depth,
 * texture and shader state flush it before they change GL, so vertices are drawn under the state
 * they were written for. These setters skip values equal to the copy, so copy and GL must change
 * together. ReadContextCaps has to run for a context before textures are set, as it sizes the unit
 * table. GL objects to delete are queued by name and go in RunQueuedGLDeletes.
 */
#include "kgecore/gfx/KGEGfxDevice.h"
#include "zlcore/ZLMemoryReserve.h"

#include <new>
#include "kgecore/gfx/KGEGpuZoneScope.h"
#include "kgecore/gfx/KGEFrameBuffer.h"
#include "kgecore/gfx/KGEGLFuncs.h"
#include "kgecore/gfx/KGEQuadBrush.h"
#include "kgecore/image/KGEImage.h"
#include "kgecore/gfx/KGERenderState.h"
#include "kgecore/gfx/KGEShader.h"
#include "kgecore/gfx/KGEShaderMgr.h"
#include "kgecore/gfx/KGETextureBase.h"
#include "kgecore/gfx/KGEVertexFormat.h"
#include "kgecore/gfx/KGEVertexFormatMgr.h"
#include "kgecore/core/KGELogMessages.h"
#include "kgecore/core/KGELogMgr.h"
#include "kgecore/lua/KGELuaRuntime.h"
#include "kgecore/gfx/KGEViewport.h"
#include "kgecore/node/KGENode.h"
#include "uslscore/math/USColor.h"
#include "zlcore/ZLMemoryReserve.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

namespace {

const char* const UNKNOWN_INFO = "<unknown>";
const char* const DRAW_PRIMS_NAME = "KGEGfxDevice::DrawPrims";

const u8 OVERDRAW_TEXEL [ 4 ] = { 0x40, 0x40, 0x40, 0x40 };
const u8 DEFAULT_TEXEL [ 4 ] = { 0xff, 0xff, 0xff, 0xff };

//----------------------------------------------------------------//
USMatrix4x4 Identity () {
	USMatrix4x4 mtx;
	mtx.Ident ();
	return mtx;
}

//----------------------------------------------------------------//
USRect Sorted ( const USRect& rect ) {
	// Bless orders the corners in place, so it runs on a copy and the caller's rectangle stays as
	// given.
	USRect sorted = rect;
	sorted.Bless ();
	return sorted;
}

//----------------------------------------------------------------//
// A 1x1 RGBA texture with the given texel, left bound on the current unit.
u32 CreateTexel ( const u8* texel ) {
	// Stays 0 when GL hands out no name. The callers take 0 as "not made yet" and try again at
	// their next call.
	GLuint name = 0;
	g_kgeGL.GenTextures ( 1, &name );
	KGERenderState::BindTexture ( GL_TEXTURE_2D, name );
	// GL's initial minifying filter wants mipmaps, and a texture without them is incomplete.
	// GL_NEAREST makes the single level enough.
	g_kgeGL.TexParameteri ( GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST );
	g_kgeGL.TexParameteri ( GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST );
	g_kgeGL.TexImage2D ( GL_TEXTURE_2D, 0, GL_RGBA, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, texel );
	return name;
}

} // namespace

// Holds the blend factors from ApplyDebugDrawMode to UndoDebugDrawMode of one draw call. The pair
// here is GL's own initial one, which ReadContextCaps puts back for a new context.
KGEBlendFactors KGEGfxDevice::sOverdrawSavedBlend ( GL_ONE, GL_ZERO );
// 0 until the overdraw mode first needs it. The name means something in one context alone, so
// ReadContextCaps zeroes it without deleting the texture.
u32             KGEGfxDevice::sOverdrawTexture = 0;

//================================================================//
// KGEGfxDevice: batch
//================================================================//

//----------------------------------------------------------------//
// The batch in client memory, with one glDrawArrays.
void KGEGfxDevice::DrawBatch ( u32 primType, u32 count ) {

	// The debug mode's state goes in before ApplyPending and the draw, and comes out again once
	// the draw is issued.
	this->BeginDrawCall ( DRAW_PRIMS_NAME, 0 );
	zl_gpu_begin_draw_call ( KGEGpuEventSink::EVENT_DRAW_ARRAYS, primType, count );
	// While a buffer is bound, GL reads an attribute pointer as an offset into that buffer. Buffer
	// 0 is bound before the pending state goes out, so the batch's addresses count as client
	// memory.
	KGERenderState::BindBuffer ( GL_ARRAY_BUFFER, 0 );
	KGERenderState::ApplyPending ();
	g_kgeGL.DrawArrays ( primType, 0, ( GLsizei )count );
	zl_gpu_end_draw_call ();
	this->EndDrawCall ();
}

//================================================================//
// KGEGfxDevice: quads
//================================================================//

//----------------------------------------------------------------//
void KGEGfxDevice::WriteQuad ( const USMetaVec4D < float >* corners, const USMetaVec2D < float >* uvs, const u32* color ) {
	// The offsets and scales keep their defaults, since WriteQuadPoints does not read them. The
	// colour pointer is settled to one packed value here, so the quad holds no pointer to it.
	KGEGfxBatch::Quad look;
	look.mUVs = uvs;
	look.mColor = this->ColorOr ( color );
	this->mBatch.WriteQuadPoints ( corners, look );
}

//----------------------------------------------------------------//
void KGEGfxDevice::WriteQuadCornerColors ( const USMetaVec4D < float >* corners, const USMetaVec2D < float >* uvs, const u32* colors ) {
	KGEGfxBatch::Quad look;
	look.mUVs = uvs;
	// Four colours in the order of the corners. With a null array the quad falls back to mColor,
	// which is left at its default of opaque white here.
	look.mCornerColors = colors;
	this->mBatch.WriteQuadPoints ( corners, look );
}

//----------------------------------------------------------------//
void KGEGfxDevice::WriteQuadTwoUV ( const USMetaVec4D < float >* corners, const USMetaVec2D < float >* uvs, u32 color, const USMetaVec2D < float >* secondUVs ) {
	KGEGfxBatch::Quad look;
	look.mUVs = uvs;
	look.mColor = color;
	// The second pair is part of the vertex, so a two-UV vertex format must be current when this
	// is called; the method does not set one.
	look.mSecondUVs = secondUVs;
	this->mBatch.WriteQuadPoints ( corners, look );
}

//----------------------------------------------------------------//
void KGEGfxDevice::WriteQuadWithRect ( const USMetaVec4D < float >* corners, const USMetaVec2D < float >* uvs, const u32* color, const USRect& rect ) {
	// The rectangle becomes the second UV set, one pair a corner, and from there on the quad is an
	// ordinary two-UV one.
	USMetaVec2D < float > secondUVs [ 4 ];
	KGEQuadBrush::RectUVs ( rect, secondUVs );
	this->WriteQuadTwoUV ( corners, uvs, this->ColorOr ( color ), secondUVs );
}

//----------------------------------------------------------------//
void KGEGfxDevice::WriteQuad2D ( const USMetaVec2D < float >* corners, const USMetaVec2D < float >* uvs, const u32* color ) {
	// Offset 0 and scale 1 change nothing: the corner ( 10, 20 ) is placed at ( 10, 20, 0, 1 ).
	this->WriteQuadScaled ( corners, uvs, 0.0f, 0.0f, 0.0f, 1.0f, 1.0f, color );
}

//----------------------------------------------------------------//
void KGEGfxDevice::WriteQuadOffset ( const USMetaVec2D < float >* corners, const USMetaVec2D < float >* uvs, float xOff, float yOff, float zOff, const u32* color ) {
	// Scale 1 leaves just the offset at work: ( 10, 20 ) with the offset ( 5, -5, 2 ) is placed at
	// ( 15, 15, 2, 1 ).
	this->WriteQuadScaled ( corners, uvs, xOff, yOff, zOff, 1.0f, 1.0f, color );
}

//----------------------------------------------------------------//
void KGEGfxDevice::WriteQuadScaled ( const USMetaVec2D < float >* corners, const USMetaVec2D < float >* uvs, float xOff, float yOff, float zOff, float xScale, float yScale, const u32* color ) {
	// Scaling comes before the offset: the corner ( 10, 20 ) with scale ( 2, 3 ) and offset ( 5,
	// 1, 0 ) ends at ( 25, 61, 0, 1 ).
	KGEGfxBatch::Quad quad = KGEQuadBrush::PlacedQuad ( corners, uvs, xOff, yOff, zOff, xScale, yScale );
	quad.mColor = this->ColorOr ( color );
	this->mBatch.WriteQuad ( quad );
}

//----------------------------------------------------------------//
void KGEGfxDevice::WriteQuadScaledCornerColors ( const USMetaVec2D < float >* corners, const USMetaVec2D < float >* uvs, float xOff, float yOff, float zOff, float xScale, float yScale, const u32* colors ) {
	KGEGfxBatch::Quad quad = KGEQuadBrush::PlacedQuad ( corners, uvs, xOff, yOff, zOff, xScale, yScale );
	// Takes the place of mColor, which is why no single colour is settled here.
	quad.mCornerColors = colors;
	this->mBatch.WriteQuad ( quad );
}

//----------------------------------------------------------------//
void KGEGfxDevice::WriteQuadScaledTwoUV ( const USMetaVec2D < float >* corners, const USMetaVec2D < float >* uvs, float xOff, float yOff, float zOff, float xScale, float yScale, u32 color, const USMetaVec2D < float >* secondUVs ) {
	KGEGfxBatch::Quad quad = KGEQuadBrush::PlacedQuad ( corners, uvs, xOff, yOff, zOff, xScale, yScale );
	// The colour comes by value, already settled, so there is no null case as in the methods that
	// take a pointer.
	quad.mColor = color;
	quad.mSecondUVs = secondUVs;
	this->mBatch.WriteQuad ( quad );
}

//----------------------------------------------------------------//
void KGEGfxDevice::WriteQuadScaledWithRect ( const USMetaVec2D < float >* corners, const USMetaVec2D < float >* uvs, float xOff, float yOff, float zOff, float xScale, float yScale, const u32* color, const USRect& rect ) {
	USMetaVec2D < float > secondUVs [ 4 ];
	KGEQuadBrush::RectUVs ( rect, secondUVs );
	this->WriteQuadScaledTwoUV ( corners, uvs, xOff, yOff, zOff, xScale, yScale, this->ColorOr ( color ), secondUVs );
}

//----------------------------------------------------------------//
void KGEGfxDevice::WriteQuadScaledUV ( const USMetaVec2D < float >* corners, const USMetaVec2D < float >* uvs, float xOff, float yOff, float zOff, float xScale, float yScale, float uOff, float vOff, float uScale, float vScale, const u32* color ) {
	// The scaled UVs go into a local array, so the caller's set stays as it is and can serve
	// further quads with other offsets.
	USMetaVec2D < float > scaledUVs [ 4 ];
	KGEQuadBrush::ScaledUVs ( uvs, uOff, vOff, uScale, vScale, scaledUVs );
	this->WriteQuadScaled ( corners, scaledUVs, xOff, yOff, zOff, xScale, yScale, color );
}

//================================================================//
// KGEGfxDevice: draw state
//================================================================//

//----------------------------------------------------------------//
void KGEGfxDevice::ApplyGfxState ( KGEGfxState* state ) {
	// A null state is accepted and leaves everything as it is.
	if ( state ) {
		state->ApplyState ();
	}
}

//----------------------------------------------------------------//
void KGEGfxDevice::ClearVertexFormat () {

	// Must come first: the vertices in the batch can be drawn only while their format is bound and
	// the batch still knows their size.
	this->Flush ();
	if ( this->mVertexFormat ) {
		this->mVertexFormat->Unbind ();
	}
	this->mVertexFormat = nullptr;
	this->mVertexFormatBuffer = nullptr;
	this->mBatchFormatBound = false;
	// Size 0 tells the batch that there is no format, so it has nothing to draw until the next
	// SetVertexFormat.
	this->mBatch.SetVertexSize ( 0 );
	KGERenderState::BindVertexArray ( 0 );
}

//----------------------------------------------------------------//
void KGEGfxDevice::DisableBlend () {

	// Without this return a repeated call would flush for nothing and split the batch into more
	// draw calls.
	if ( !this->mBlendEnabled ) return;
	this->Flush ();
	KGERenderState::Disable ( GL_BLEND );
	this->mBlendEnabled = false;
}

//----------------------------------------------------------------//
void KGEGfxDevice::DisableCulling () {
	// 0 stands for culling switched off. GL's names for the faces are not 0, so the two cannot be
	// mixed up.
	if ( this->mCullFunc ) {
		this->SetCullMode ( 0 );
	}
}

//----------------------------------------------------------------//
void KGEGfxDevice::DisableDepthTest () {
	// 0 stands for no depth test, as with culling; GL's comparison functions, GL_NEVER among them,
	// are not 0.
	if ( this->mDepthFunc ) {
		this->SetDepthTest ( 0 );
	}
}

//----------------------------------------------------------------//
void KGEGfxDevice::DisableScissor () {
	// Goes before the Disable, because SetScissorRect switches the test on when the rectangle
	// changes. With the window recorded as the scissor, the next narrower rectangle counts as a
	// change and turns the test on again.
	this->SetScissorRect ( this->GetWindowRect ());
	KGERenderState::Disable ( GL_SCISSOR_TEST );
}

//----------------------------------------------------------------//
// No GL call: the texture's own deletion unbinds it there.
void KGEGfxDevice::ForgetTexture ( const KGEGfxResource& texture ) {
	// A texture can sit on several units, so the loop goes through them all. A record left behind
	// would make SetTexture skip the bind of a new texture that happens to get the same address.
	for ( KGEGfxResource*& bound : this->mTextureUnits ) {
		if ( bound == &texture ) {
			bound = nullptr;
		}
	}
}

//----------------------------------------------------------------//
void KGEGfxDevice::ForgetTextureUnit ( u32 unit ) {
	// The unit is not checked: callers stay below mActiveTextures, which does not exceed the
	// table's size. With its record null, the unit's next SetTexture binds whatever it is given.
	// The unit is left as the active one.
	KGERenderState::ActiveTexture ( GL_TEXTURE0 + unit );
	this->mTextureUnits [ unit ] = nullptr;
}

//----------------------------------------------------------------//
void KGEGfxDevice::ForgetShader ( KGEShader& shader ) {
	// Nothing is flushed or unbound. Dropping the record keeps a later shader at the same address
	// from being taken for the current one.
	if ( this->mShader == &shader ) {
		this->mShader = nullptr;
	}
}

//----------------------------------------------------------------//
void KGEGfxDevice::ForgetVertexFormat ( const KGEVertexFormat& format ) {
	// Goes through ClearVertexFormat, so vertices written in this format are drawn while it can
	// still be used.
	if ( &format == this->mVertexFormat ) {
		this->ClearVertexFormat ();
	}
}

//----------------------------------------------------------------//
KGEGfxResource* KGEGfxDevice::GetTextureOnUnit ( u32 unit ) const {
	// A unit beyond the context's answers null, just like an empty one.
	return unit < this->mTextureUnits.size () ? this->mTextureUnits [ unit ] : nullptr;
}

//----------------------------------------------------------------//
// A window rectangle as a GL box: corner truncated, size rounded.
void KGEGfxDevice::GetViewportSize ( const USRect& rect, s32& x, s32& y, s32& width, s32& height ) const {

	// For example, pixels from 3.7 to 14.3 give x = 3 and width = ( s32 )( 10.6 + 0.5 ) = 11. The
	// absolute value keeps the size from going negative, which GL refuses.
	USRect pixels = this->ToPixelRect ( rect );
	x = ( s32 )pixels.mXMin;
	y = ( s32 )pixels.mYMin;
	width = ( s32 )( fabsf ( pixels.mXMax - pixels.mXMin ) + 0.5f );
	height = ( s32 )( fabsf ( pixels.mYMax - pixels.mYMin ) + 0.5f );
}

//----------------------------------------------------------------//
// The start of each layer's drawing: vertices still in the batch are dropped.
void KGEGfxDevice::ResetState () {

	// Has to precede ClearVertexFormat below, which flushes: vertices left over would otherwise be
	// drawn in a half-reset state.
	this->mBatch.Drop ();
	// The table is empty until ReadContextCaps has sized it. Forgetting unit 0 makes the layer's
	// first SetTexture there bind again.
	if ( !this->mTextureUnits.empty ()) {
		this->mTextureUnits [ 0 ] = nullptr;
	}

	// GL state and copy are written together here instead of through the setters, which return
	// early when the copy already has the value. Both agree afterwards, whatever the copy held
	// before.
	KGERenderState::Disable ( GL_BLEND );
	KGERenderState::Disable ( GL_CULL_FACE );
	KGERenderState::Disable ( GL_DEPTH_TEST );
	this->mBlendEnabled = false;
	this->mCullFunc = 0;
	this->mDepthFunc = 0;
	this->mDepthMask = true;
	KGERenderState::DepthMask ( true );

	// The batch is empty by now, so the flush inside has nothing to draw.
	this->ClearVertexFormat ();

	this->mPenWidth = 1.0f;
	KGERenderState::LineWidth ( 1.0f );
	// The shader is not unbound; with the record null, the next SetShader takes even the same
	// shader as a change.
	this->mShader = nullptr;
	this->mPointSize = 1.0f;

	KGERenderState::Scissor ( 0, 0, ( s32 )this->mWidth, ( s32 )this->mHeight );
	this->mScissorRect = this->GetWindowRect ();
}

//----------------------------------------------------------------//
void KGEGfxDevice::RestoreBlend ( bool enabled, const KGEBlendFactors& factors ) {

	// Both ways go through the setters, so restoring a state that is still in force costs no
	// flush.
	if ( enabled ) {
		this->SetBlendMode ( factors );
	}
	else {
		this->DisableBlend ();
	}
}

//----------------------------------------------------------------//
void KGEGfxDevice::SetBlendFactors ( u32 source, u32 destination ) {
	this->SetBlendMode ( KGEBlendFactors ( source, destination ));
}

//----------------------------------------------------------------//
// The opaque pair switches blending off and keeps the stored factors.
void KGEGfxDevice::SetBlendMode ( const KGEBlendFactors& factors ) {

	if ( factors.IsOpaque ()) {
		this->DisableBlend ();
		return;
	}
	// Both tests are needed. DisableBlend keeps the factors, so on equal factors alone a call
	// after it would return with blending still off.
	if ( this->mBlendEnabled && ( factors == this->mBlendFactors )) return;

	this->Flush ();
	if ( !this->mBlendEnabled ) {
		KGERenderState::Enable ( GL_BLEND );
		this->mBlendEnabled = true;
	}
	this->mBlendFactors = factors;
	KGERenderState::BlendFunc ( factors.mSourceFactor, factors.mDestFactor );
}

//----------------------------------------------------------------//
void KGEGfxDevice::SetCullMode ( u32 cullFunc ) {

	if ( this->mCullFunc == cullFunc ) return;
	this->Flush ();
	this->mCullFunc = cullFunc;
	// With 0 the face last given to GL stays there unused; the next non-zero value sends its own
	// along with the enable.
	if ( cullFunc ) {
		KGERenderState::Enable ( GL_CULL_FACE );
		KGERenderState::CullFace ( cullFunc );
	}
	else {
		KGERenderState::Disable ( GL_CULL_FACE );
	}
}

//----------------------------------------------------------------//
// The start of each layer's render: window pixels with y down become clip
// space. The matrices are written directly; the CPU transform flags and
// partial products keep their state until the next setter.
void KGEGfxDevice::SetDefaultView () {

	USRect window = this->GetWindowRect ();
	this->SetViewport ( window );

	// a window not sized yet is taken as one pixel, so the matrix stays finite
	float width = ( float )( this->mWidth ? this->mWidth : 1 );
	float height = ( float )( this->mHeight ? this->mHeight : 1 );
	KGEViewport viewport;
	viewport.Init ( 0.0f, 0.0f, width, height );
	// The negative scale turns y over and the offset moves the origin to the top left corner. In a
	// window of 800 x 600, ( 0, 0 ) maps to ( -1, 1 ) and ( 800, 600 ) to ( 1, -1 ).
	viewport.SetScale ( width, -height );
	viewport.SetOffset ( -1.0f, 1.0f );

	this->mTransforms.ResetForDefaultView ( viewport.GetProjMtx ());
	// Lets the tint count again in GetTintColor. The final colour is not worked out here; it
	// follows at the next pen or layer colour.
	this->mTintApplies = true;
}

//----------------------------------------------------------------//
void KGEGfxDevice::SetDepthTest ( u32 depthFunc ) {

	// Calls that change nothing return before the flush, so objects drawn with one depth function
	// can share a batch.
	if ( this->mDepthFunc == depthFunc ) return;
	this->Flush ();
	this->mDepthFunc = depthFunc;
	if ( depthFunc ) {
		KGERenderState::Enable ( GL_DEPTH_TEST );
		KGERenderState::DepthFunc ( depthFunc );
	}
	else {
		KGERenderState::Disable ( GL_DEPTH_TEST );
	}
}

//----------------------------------------------------------------//
void KGEGfxDevice::SetDepthWrite ( bool depthMask ) {

	// GL updates the depth buffer only while the depth test is on, so the mask shows no effect
	// until SetDepthTest has switched it on.
	if ( this->mDepthMask == depthMask ) return;
	this->Flush ();
	this->mDepthMask = depthMask;
	KGERenderState::DepthMask ( depthMask );
}

//----------------------------------------------------------------//
void KGEGfxDevice::SetPenWidth ( float penWidth ) {

	// An exact comparison: a width that differs in its last bit counts as a change, which costs a
	// flush and nothing more.
	if ( this->mPenWidth == penWidth ) return;
	this->Flush ();
	this->mPenWidth = penWidth;
	KGERenderState::LineWidth ( penWidth );
}

//----------------------------------------------------------------//
// The scissor is compared sorted, so the same rectangle given with its
// corners swapped changes nothing.
void KGEGfxDevice::SetScissorRect ( const USRect& rect ) {

	USRect sorted = Sorted ( rect );
	USRect& current = this->mScissorRect;
	// mScissorRect is stored sorted, so comparing field by field is enough. An equal rectangle
	// returns before the Enable at the end, so the scissor test stays on or off as it was.
	if (( sorted.mXMin == current.mXMin ) && ( sorted.mXMax == current.mXMax ) && ( sorted.mYMin == current.mYMin ) && ( sorted.mYMax == current.mYMax )) return;

	this->Flush ();
	s32 x, y, width, height;
	this->GetViewportSize ( sorted, x, y, width, height );
	KGERenderState::Scissor ( x, y, width, height );
	this->mScissorRect = sorted;
	KGERenderState::Enable ( GL_SCISSOR_TEST );
}

//----------------------------------------------------------------//
void KGEGfxDevice::SetShader ( KGEShader* shader, bool bindNow ) {

	// The same shader passes just when it reports that it needs a rebind. Null over null returns
	// as well, and testing for null first keeps NeedsRebind from being called on it.
	if (( shader == this->mShader ) && ( !shader || !shader->NeedsRebind ())) return;
	// Without programmable stages the request is dropped before the flush, and the record stays as
	// it was.
	if ( !this->mCaps.IsProgrammable ()) return;

	this->Flush ();
	this->mShader = shader;
	// With bindNow false the shader is recorded and left unbound; RebindShader can bind the
	// recorded shader later.
	if ( shader && bindNow ) {
		shader->Bind ();
	}
}

//----------------------------------------------------------------//
void KGEGfxDevice::SetShaderBones ( const USAffine3D* bones, u32 count ) {
	// Without a current shader the bones are dropped. They are not kept for the next one, so the
	// shader has to be set first.
	if ( this->mShader ) {
		this->mShader->SetBones ( bones, count );
	}
}

//----------------------------------------------------------------//
void KGEGfxDevice::BindCurrentTarget () {

	// Without frame buffer support the window is the one target, and the entry point for the bind
	// may not exist.
	if ( !this->mCaps.IsFramebufferSupported ()) return;
	// A null mFrameBuffer stands for the default frame buffer, whose name is taken from a field
	// instead of being assumed to be 0.
	u32 name = this->mFrameBuffer ? this->mFrameBuffer->GetGLFrameBufferID () : this->mDefaultFrameBuffer;
	KGERenderState::BindFramebuffer ( GL_FRAMEBUFFER, name );
}

//----------------------------------------------------------------//
void KGEGfxDevice::ForgetFrameBuffer ( KGEFrameBuffer& frameBuffer ) {

	// Drawing returns to the default frame buffer at once, so the device keeps no pointer to this
	// one and GL does not go on drawing into it.
	if ( this->mFrameBuffer == &frameBuffer ) {
		this->mFrameBuffer = nullptr;
		this->BindCurrentTarget ();
	}
}

//----------------------------------------------------------------//
void KGEGfxDevice::ResumeFrameBuffer ( KGEFrameBuffer* frameBuffer ) {
	// Unlike SetFrameBuffer, this neither compares with the current target nor asks BindAsTarget:
	// it binds by name, even for the same target. Null resumes the default frame buffer. The flush
	// comes first, so waiting vertices land in the target they were meant for.
	this->Flush ();
	this->mFrameBuffer = frameBuffer;
	this->BindCurrentTarget ();
}

//----------------------------------------------------------------//
// A frame buffer that fails to bind always leaves the default one in use.
bool KGEGfxDevice::SetFrameBuffer ( KGEFrameBuffer* frameBuffer ) {

	// Comes before the comparison, so setting the current target again still draws what the batch
	// holds.
	this->Flush ();
	if ( frameBuffer == this->mFrameBuffer ) return true;

	if ( frameBuffer && frameBuffer->BindAsTarget ()) {
		this->mFrameBuffer = frameBuffer;
		return true;
	}
	if ( this->mFrameBuffer || !frameBuffer ) {
		this->mFrameBuffer = nullptr;
		this->BindCurrentTarget ();
	}
	// Null was asked for and is in place, so the answer is true; a frame buffer that gets this far
	// has failed to bind, so it is false.
	return !frameBuffer;
}

//----------------------------------------------------------------//
// Bind results are not looked at: a texture that fails stays recorded.
bool KGEGfxDevice::SetMultiTexture ( KGETextureBase* const* textures, u32 count ) {

	// A null array or a count of 0 is a request to clear the units, not an error.
	if ( !( textures && count )) return this->UnbindAllTextures ();

	// Counts the textures up to the first null, within the units of the context. { a, b, null, c }
	// with count 4 gives 2, and c is ignored.
	u32 bound = 0;
	while (( bound < count ) && ( bound < this->mTextureUnits.size ()) && textures [ bound ]) {
		++bound;
	}
	// Units used before and not wanted now are forgotten. With 3 active and 1 wanted, these are
	// units 1 and 2.
	if ( this->mActiveTextures > bound ) {
		this->Flush ();
		for ( u32 unit = bound; unit < this->mActiveTextures; ++unit ) {
			this->ForgetTextureUnit ( unit );
		}
	}
	for ( u32 unit = 0; unit < bound; ++unit ) {
		if ( this->mTextureUnits [ unit ] == textures [ unit ]) continue;
		// Flushed inside the loop, after the comparison, so a set of textures that is already in
		// place leaves the batch whole.
		this->Flush ();
		KGERenderState::ActiveTexture ( GL_TEXTURE0 + unit );
		this->mTextureUnits [ unit ] = textures [ unit ];
		textures [ unit ]->Bind ();
	}
	this->mActiveTextures = bound;
	return true;
}

//----------------------------------------------------------------//
// A texture that fails to bind stays recorded on its unit.
bool KGEGfxDevice::SetTexture ( KGEGfxResource* texture, u8 unit ) {

	// Null clears the record of every active unit, not just of the one given.
	if ( !texture ) return this->UnbindAllTextures ();

	if ( unit >= this->mTextureUnits.size ()) {
		KGELogMgr::Log ( KGELogMgr::LOG_ERROR, "KGEGfxDevice: texture unit %u is beyond the %u units of the context", ( u32 )unit, ( u32 )this->mTextureUnits.size ());
		return false;
	}
	// One more than the highest unit in use: unit 2 gives 3. It is not lowered here;
	// SetMultiTexture and UnbindAllTextures do that.
	this->mActiveTextures = std::max < u32 >( this->mActiveTextures, unit + 1 );
	if ( this->mTextureUnits [ unit ] == texture ) return true;

	// The waiting vertices belong to the texture bound so far, so they are drawn before the unit
	// gets another one.
	this->Flush ();
	KGERenderState::ActiveTexture ( GL_TEXTURE0 + unit );
	this->mTextureUnits [ unit ] = texture;
	return texture->Bind ();
}

//----------------------------------------------------------------//
// Binding the format on the batch again is skipped while nothing has
// touched the vertex arrays since the device bound it there; a buffer's
// layout is sent with every bind.
void KGEGfxDevice::SetVertexFormat ( KGEVertexFormat* format, const void* vertices, bool alreadyBound ) {

	if (( format == this->mVertexFormat ) && ( vertices == this->mVertexFormatBuffer )) {
		// The caller has the vertex arrays in place, and the record already names this format and
		// address, so nothing is left to do.
		if ( alreadyBound ) return;
		if ( this->mBatchFormatBound && ( this->mBatchFormatGeneration == KGERenderState::GetVertexStateGeneration ())) return;
	}

	if ( format != this->mVertexFormat ) {
		// Flushes with the old format and the old vertex size. The new size is therefore set after
		// it; the other way round, waiting vertices would be counted with the wrong size.
		this->ClearVertexFormat ();
		this->mVertexFormat = format;
		this->mBatch.SetVertexSize ( format ? format->GetVertexSize () : 0 );
	}
	// attributes bound here belong to vertex array 0, even when the format
	// stays the one a buffer's vertex array object was bound with
	if ( !alreadyBound ) {
		// The cached attribute pointers are thrown out before Bind, so none of those it sends is
		// held back as unchanged.
		KGERenderState::BindVertexArray ( 0 );
		KGERenderState::InvalidateVertexAttribPointers ();
		if ( format ) {
			format->Bind ( vertices );
		}
	}
	this->mVertexFormatBuffer = vertices;
	// True just when the device itself made the bind and made it on the batch's memory. A caller's
	// own binding does not count, so the next SetVertexFormatOnBatch binds again.
	this->mBatchFormatBound = !alreadyBound && ( vertices == this->mBatch.GetVertices ());
	// Read after the bind, which may itself move the generation on. A value from before it would
	// look like a foreign change at the next call and cause a needless bind.
	this->mBatchFormatGeneration = KGERenderState::GetVertexStateGeneration ();
}

//----------------------------------------------------------------//
void KGEGfxDevice::SetVertexFormatOnBatch ( KGEVertexFormat* format ) {
	// With alreadyBound false the bind is left to SetVertexFormat, which skips it when the format
	// is still in place on the batch.
	this->SetVertexFormat ( format, this->mBatch.GetVertices (), false );
}

//----------------------------------------------------------------//
void KGEGfxDevice::OnVertexFormatGrown ( const KGEVertexFormat& format ) {
	// The batch got the size when the format was set. If the format has grown since, the batch
	// must hear of it, or it would count its vertices with the old size.
	if ( &format == this->mVertexFormat ) {
		this->mBatch.SetVertexSize ( format.GetVertexSize ());
	}
}

//----------------------------------------------------------------//
// Takes effect with the next draw; the batch is not flushed.
void KGEGfxDevice::SetViewport ( const USRect& rect ) {

	s32 x, y, width, height;
	this->GetViewportSize ( rect, x, y, width, height );
	KGERenderState::Viewport ( x, y, width, height );
	// Kept in window units as given, neither sorted nor scaled: the matrices between normalised
	// and window coordinates are built from it.
	this->mViewRect = rect;
}

//----------------------------------------------------------------//
void KGEGfxDevice::SetViewportToWindow () {
	this->SetViewport ( this->GetWindowRect ());
}

//----------------------------------------------------------------//
// Forgets what the units hold; no GL binding changes.
bool KGEGfxDevice::UnbindAllTextures () {

	// With no active unit there is no flush. The constant true lets SetTexture and SetMultiTexture
	// pass the result on as their own.
	if ( this->mActiveTextures ) {
		this->Flush ();
		for ( u32 unit = 0; unit < this->mActiveTextures; ++unit ) {
			this->ForgetTextureUnit ( unit );
		}
		this->mActiveTextures = 0;
	}
	return true;
}

//----------------------------------------------------------------//
void KGEGfxDevice::UseBuiltInShader ( u32 shaderID ) {
	// Find can come back empty; the shader then stays what it was.
	KGEShaderMgr* shaders = KGEShaderMgr::Find ();
	if ( shaders ) {
		shaders->BindShader ( shaderID );
	}
}

//----------------------------------------------------------------//
void KGEGfxDevice::UseVertexFormatPreset ( u32 presetID ) {

	// Without a format manager the current format stays. Otherwise the preset goes onto the
	// batch's own memory, ready for writing.
	KGEVertexFormatMgr* formats = KGEVertexFormatMgr::Find ();
	if ( formats ) {
		this->SetVertexFormatOnBatch ( &formats->GetPreset ( presetID ));
	}
}

//================================================================//
// KGEGfxDevice: draw calls and debug draw modes
//================================================================//

//----------------------------------------------------------------//
void KGEGfxDevice::AffirmOverdrawTexture () {

	// The unit is selected before the texture is made, since CreateTexel leaves its texture bound
	// on the current unit.
	KGERenderState::ActiveTexture ( GL_TEXTURE0 );
	if ( !sOverdrawTexture ) {
		sOverdrawTexture = CreateTexel ( OVERDRAW_TEXEL );
	}
	KGERenderState::BindTexture ( GL_TEXTURE_2D, sOverdrawTexture );
}

//----------------------------------------------------------------//
void KGEGfxDevice::ApplyDebugDrawMode () {

	// A mode without a case here, DBG_DISABLED among them, draws with the state as it is.
	switch ( this->mDebugDrawMode ) {

		case DBG_NO_TRANSPARENCY:
			// The copy in mBlendEnabled is left alone in all modes: UndoDebugDrawMode learns from
			// it what to restore.
			if ( this->mBlendEnabled ) {
				KGERenderState::Disable ( GL_BLEND );
			}
			break;

		case DBG_SHOW_OVERDRAW: {
			if ( !this->mBlendEnabled ) {
				KGERenderState::Enable ( GL_BLEND );
			}
			// Read back from the render state instead of taken from mBlendFactors, so factors set
			// there without the device are restored as well.
			s32 source = 0;
			s32 destination = 0;
			KGERenderState::GetIntegerv ( GL_BLEND_SRC, &source );
			KGERenderState::GetIntegerv ( GL_BLEND_DST, &destination );
			sOverdrawSavedBlend.SetBlendFactors (( u32 )source, ( u32 )destination );
			// Adds the square of the source colour to what is there, so pixels grow brighter with
			// each layer drawn over them. A fragment of 0.5 adds 0.25, and four such layers reach
			// 1.
			KGERenderState::BlendFunc ( GL_SRC_COLOR, GL_ONE );
			this->AffirmOverdrawTexture ();
			break;
		}

		case DBG_WIREFRAME:
			g_kgeGL.PolygonMode ( GL_FRONT_AND_BACK, GL_LINE );
			break;
	}
}

//----------------------------------------------------------------//
void KGEGfxDevice::BeginDrawCall ( const char* name, u32 detail ) {
	// Must be paired with EndDrawCall, which undoes the mode applied here; mDebugDrawMode may not
	// change between the two.
	KGERenderState::SetDrawCallName ( name, detail );
	this->ApplyDebugDrawMode ();
}

//----------------------------------------------------------------//
void KGEGfxDevice::EndDrawCall () {
	this->UndoDebugDrawMode ();
}

//----------------------------------------------------------------//
// The overdraw texture stays bound.
void KGEGfxDevice::UndoDebugDrawMode () {

	// Mirrors ApplyDebugDrawMode case by case. A mode that changes state there needs its
	// counterpart here, or the change leaks into later draws.
	switch ( this->mDebugDrawMode ) {

		case DBG_NO_TRANSPARENCY:
			if ( this->mBlendEnabled ) {
				KGERenderState::Enable ( GL_BLEND );
			}
			break;

		case DBG_SHOW_OVERDRAW:
			if ( !this->mBlendEnabled ) {
				KGERenderState::Disable ( GL_BLEND );
			}
			KGERenderState::BlendFunc ( sOverdrawSavedBlend.mSourceFactor, sOverdrawSavedBlend.mDestFactor );
			break;

		case DBG_WIREFRAME:
			// GL_FILL is GL's initial mode. It is put back without reading what was set before the
			// draw.
			g_kgeGL.PolygonMode ( GL_FRONT_AND_BACK, GL_FILL );
			break;
	}
}

//================================================================//
// KGEGfxDevice: colours
//================================================================//

//----------------------------------------------------------------//
USColorVec KGEGfxDevice::GetTintColor () const {

	// White is the neutral factor: multiplied in, it leaves the other colours unchanged.
	if ( !this->mTintApplies ) return USColorVec ( 1.0f, 1.0f, 1.0f, 1.0f );
	// Starts as the plain tint, which a source node may overwrite. The node's answer is not looked
	// at: one that writes nothing leaves mTintColor in force.
	USColorVec color = this->mTintColor;
	KGENode* source = this->mTintColorSource.Get ();
	if ( source ) {
		source->GetNodeColor ( color );
	}
	return color;
}

//----------------------------------------------------------------//
USColorVec KGEGfxDevice::GetPenColorScale () const {

	// The pen colour is left out, so a caller with a colour of its own can multiply this scale
	// into it.
	USColorVec scale = this->mAmbientColor;
	scale.Modulate ( this->GetTintColor ());
	return scale;
}

//----------------------------------------------------------------//
// Once per colour change, not per vertex: ambient × tint × pen, packed.
void KGEGfxDevice::RecomputeVertexColor () {

	// The factors multiply channel by channel: a layer red of 0.5, a tint of 1 and a pen red of
	// 0.5 give 0.25.
	this->mFinalColor = this->GetPenColorScale ();
	this->mFinalColor.Modulate ( this->mPenColor );
	this->mFinalColor32 = this->mFinalColor.PackRGBA ();

	// The shader gets the colour unpacked. Vertices already in the batch carry the colour they
	// were written with, so nothing is flushed here.
	if ( this->mShader ) {
		this->mShader->UpdatePenColor ( this->mFinalColor.mR, this->mFinalColor.mG, this->mFinalColor.mB, this->mFinalColor.mA );
	}
}

//----------------------------------------------------------------//
void KGEGfxDevice::SetLayerTintColor ( const USColorVec& color ) {
	// The layer's tint is held in mAmbientColor, apart from mTintColor; GetPenColorScale
	// multiplies the two, so setting one does not replace the other.
	this->mAmbientColor = color;
	this->RecomputeVertexColor ();
}

//----------------------------------------------------------------//
void KGEGfxDevice::SetLayerTintColorPacked ( u32 color ) {
	this->mAmbientColor.SetRGBA ( color );
	this->RecomputeVertexColor ();
}

//----------------------------------------------------------------//
void KGEGfxDevice::SetLayerTintColorRGBA ( float r, float g, float b, float a ) {
	this->SetLayerTintColor ( USColorVec ( r, g, b, a ));
}

//----------------------------------------------------------------//
void KGEGfxDevice::SetPenColor ( const USColorVec& color ) {
	// The product is worked out again at once, so quads written from now on can use it. This is
	// also the moment when an earlier change of the tint takes effect.
	this->mPenColor = color;
	this->RecomputeVertexColor ();
}

//----------------------------------------------------------------//
void KGEGfxDevice::SetPenColorPacked ( u32 color ) {
	this->mPenColor.SetRGBA ( color );
	this->RecomputeVertexColor ();
}

//----------------------------------------------------------------//
void KGEGfxDevice::SetPenColorRGBA ( float r, float g, float b, float a ) {
	this->SetPenColor ( USColorVec ( r, g, b, a ));
}

//----------------------------------------------------------------//
void KGEGfxDevice::SetTintColorSource ( KGENode* source ) {
	// The reference is held in the device's name, and the destructor gives it back by setting
	// null. The final colour is not worked out again here.
	this->mTintColorSource.Set ( *this, source );
}

//================================================================//
// KGEGfxDevice: transforms
//================================================================//

//----------------------------------------------------------------//
// Normalised device coordinates to window pixels of the viewport rectangle.
USMatrix4x4 KGEGfxDevice::GetNormToWindowMatrix () const {
	KGEViewport viewport;
	// Only the rectangle part is assigned; the scale and offset of the fresh viewport keep their
	// initial values.
	static_cast < USRect& >( viewport ) = this->mViewRect;
	return viewport.GetNormToWndMtx ();
}

//----------------------------------------------------------------//
USMatrix4x4 KGEGfxDevice::GetWindowToNormMatrix () const {
	KGEViewport viewport;
	static_cast < USRect& >( viewport ) = this->mViewRect;
	return viewport.GetWndToNormMtx ();
}

//----------------------------------------------------------------//
USMatrix4x4 KGEGfxDevice::GetWindowToWorldMatrix () const {
	USMatrix4x4 inverse;
	inverse.Inverse ( this->GetViewProjMatrix ());
	USMatrix4x4 mtx;
	// The left factor acts on a point first: from the window to normalised coordinates, then back
	// through view and projection. GetWorldToWindowMatrix runs the same chain the other way.
	mtx.Multiply ( this->GetWindowToNormMatrix (), inverse );
	return mtx;
}

//----------------------------------------------------------------//
USMatrix4x4 KGEGfxDevice::GetWorldToWindowMatrix () const {
	USMatrix4x4 mtx;
	mtx.Multiply ( this->GetViewProjMatrix (), this->GetNormToWindowMatrix ());
	return mtx;
}

//----------------------------------------------------------------//
void KGEGfxDevice::PushShaderTransforms () {
	const KGEGfxTransforms& frames = this->mTransforms;
	// Without a shader the left side is false, so UpdateTransforms is not called and the flag is
	// cleared. With one, the flag keeps the shader's own answer.
	this->mShaderTakesTransforms = this->mShader && this->mShader->UpdateTransforms ( frames.GetVertexTransform ( VTX_WORLD ), frames.GetVertexTransform ( VTX_VIEW ), frames.GetVertexTransform ( VTX_PROJ ));
}

//----------------------------------------------------------------//
void KGEGfxDevice::RebindShader ( bool pushTransforms ) {

	if ( !this->mShader ) return;
	// Taken before Bind, which may change this global mask, and put back after it. When transforms
	// are pushed, the bones bit is left out of the restored mask. The push comes last, so what it
	// does to the mask stays.
	u32 mask = g_shaderUniformMask;
	this->mShader->Bind ();
	g_shaderUniformMask = pushTransforms ? ( mask & ~( u32 )KGEShaderUniform::MASK_BONES ) : mask;
	if ( pushTransforms ) {
		this->PushShaderTransforms ();
	}
}

//----------------------------------------------------------------//
void KGEGfxDevice::SetCPUUVFrames ( u32 input, u32 output ) {
	// The frames store the choice and answer whether the UV transform must be worked out again. On
	// false neither it nor the shader is touched.
	if ( this->mTransforms.SetCPUUVFrames ( input, output )) {
		this->UpdateUVTransform ();
	}
}

//----------------------------------------------------------------//
void KGEGfxDevice::SetUVTransform ( const USMatrix4x4& mtx ) {
	if ( this->mTransforms.SetUVTransform ( mtx )) {
		this->UpdateUVTransform ();
	}
}

//----------------------------------------------------------------//
void KGEGfxDevice::SetUVTransformAffine ( const USAffine3D& mtx ) {
	USMatrix4x4 widened;
	// Widened to four by four, so the affine and the general form share one setter and its test
	// for changes.
	widened.InitAffine ( mtx );
	this->SetUVTransform ( widened );
}

//----------------------------------------------------------------//
void KGEGfxDevice::SetUVTransformIdentity () {
	this->SetUVTransform ( Identity ());
}

//----------------------------------------------------------------//
void KGEGfxDevice::SetVertexTransform ( u32 id, const USMatrix4x4& mtx ) {
	// The frames take the matrix first and their answer decides on the push, so the shader is
	// handed the new value.
	if ( this->mTransforms.SetVertexTransform ( id, mtx )) {
		this->PushShaderTransforms ();
	}
}

//----------------------------------------------------------------//
// The world the general setter took goes to the shader whatever the caller
// asked.
void KGEGfxDevice::SetWorldTransform ( const USMatrix4x4& world, bool pushToShader ) {
	// The setter has to stand on the left of the ||. The other way round, a true pushToShader
	// would skip it, and the old world would be pushed.
	if ( this->mTransforms.SetWorldTransform ( world ) || pushToShader ) {
		this->PushShaderTransforms ();
	}
}

//----------------------------------------------------------------//
void KGEGfxDevice::SetWorldTransform ( const USAffine3D& world, bool pushToShader ) {
	if ( this->mTransforms.SetWorldTransform ( world ) || pushToShader ) {
		this->PushShaderTransforms ();
	}
}

//----------------------------------------------------------------//
// The world goes through the setter that forms only its own product.
void KGEGfxDevice::SetVertexTransformAffine ( u32 id, const USAffine3D& mtx ) {
	if ( id == VTX_WORLD ) {
		this->SetWorldTransform ( mtx );
		return;
	}
	// The other transforms have no affine setter of their own here, so they are widened and take
	// the general way.
	USMatrix4x4 widened;
	widened.InitAffine ( mtx );
	this->SetVertexTransform ( id, widened );
}

//----------------------------------------------------------------//
void KGEGfxDevice::SetVertexTransformIdentity ( u32 id ) {
	this->SetVertexTransform ( id, Identity ());
}

//----------------------------------------------------------------//
void KGEGfxDevice::UpdateUVTransform () {
	// The frames work out their transform first, so the shader receives the new one and not the
	// one from before the change.
	this->mTransforms.UpdateUVTransform ();
	if ( this->mShader ) {
		this->mShader->SetUVTransform ( this->mTransforms.GetUVTransform ());
	}
}

//================================================================//
// KGEGfxDevice: window
//================================================================//

//----------------------------------------------------------------//
void KGEGfxDevice::GetBufferSize ( u32& width, u32& height ) const {
	// Measures the target being drawn into, not simply the window. ToPixelRect turns y over with
	// this height, so the window's would misplace rectangles in a frame buffer of another size.
	width = this->mFrameBuffer ? this->mFrameBuffer->GetWidth () : this->mWidth;
	height = this->mFrameBuffer ? this->mFrameBuffer->GetHeight () : this->mHeight;
}

//----------------------------------------------------------------//
USRect KGEGfxDevice::GetWindowRect () const {
	USRect rect;
	rect.Init ( 0.0f, 0.0f, ( float )this->mWidth, ( float )this->mHeight );
	return rect;
}

//----------------------------------------------------------------//
// Scripts hear of real changes only.
void KGEGfxDevice::SetWindowSize ( u32 width, u32 height ) {

	if (( this->mWidth == width ) && ( this->mHeight == height )) return;
	// Stored before the listener runs, so a script that asks for the view size inside it gets the
	// new one. The viewport is not touched; SetDefaultView picks the size up when it next runs.
	this->mWidth = width;
	this->mHeight = height;

	KGELuaRuntime* runtime = KGELuaRuntime::FindOpen ();
	// Without an open script runtime the new size is kept and nobody is told.
	if ( !runtime ) return;
	KGELuaStateGuard state = runtime->ScopedState ();
	// The call happens just when there is a listener, which gets the width and then the height and
	// returns nothing.
	if ( this->PushListener ( EVENT_RESIZE, state )) {
		state.PushU32 ( width );
		state.PushU32 ( height );
		state.DebugCall ( 2, 0, "KGEGfxDevice's resize listener" );
	}
}

//----------------------------------------------------------------//
// Window units (y down) to GL pixels (y up) of the bound target, scaled by
// the device scale; in landscape the window is turned a quarter.
USRect KGEGfxDevice::ToPixelRect ( const USRect& rect ) const {

	u32 targetWidth, targetHeight;
	this->GetBufferSize ( targetWidth, targetHeight );
	USRect sorted = Sorted ( rect );
	USRect pixels;
	if ( this->mLandscape ) {
		// With a target 480 wide, the window rectangle from ( 10, 20 ) to ( 110, 70 ) becomes x 20
		// to 70 and y 370 to 470, as 480 - 110 = 370 and 480 - 10 = 470.
		float width = ( float )targetWidth;
		pixels.Init ( sorted.mYMin, width - sorted.mXMax, sorted.mYMax, width - sorted.mXMin );
	}
	else {
		// With a target 480 high, the rectangle from ( 10, 20 ) to ( 110, 70 ) keeps x 10 to 110
		// and gets y 410 to 460. The top edge becomes the larger y, so minimum and maximum change
		// places.
		float height = ( float )targetHeight;
		pixels.Init ( sorted.mXMin, height - sorted.mYMax, sorted.mXMax, height - sorted.mYMin );
	}
	// Scaled last, since the target's size above is unscaled; scaled edges subtracted from it
	// would be off. At a device scale of 2, y 410 to 460 becomes 820 to 920.
	pixels.mXMin *= this->mDeviceScale;
	pixels.mXMax *= this->mDeviceScale;
	pixels.mYMin *= this->mDeviceScale;
	pixels.mYMax *= this->mDeviceScale;
	return pixels;
}

//================================================================//
// KGEGfxDevice: context
//================================================================//

//----------------------------------------------------------------//
void KGEGfxDevice::AddTextureMemory ( const char* name, u32 size ) {
	this->mTextureMemoryUsage += size;
	// The total is in bytes and logged in megabytes. The cast to float before dividing keeps the
	// fraction: 1572864 bytes show as 1.5.
	KGELogMgr::LogMessage ( nullptr, KGETexture_MemoryUse_SDFS, "+", size, ( float )this->mTextureMemoryUsage / 1024.0f / 1024.0f, name ? name : "" );
}

//----------------------------------------------------------------//
// Rows come from GL bottom first; they are swapped so the top row is first.
// The grab reads the window, whatever target the frame ended in.
void KGEGfxDevice::CaptureFrameBuffer ( std::vector < u8 >& pixels ) {

	this->mFrameBuffer = nullptr;
	this->BindCurrentTarget ();

	// Four bytes a pixel, widened to size_t before multiplying, so the buffer size is not worked
	// out in 32 bits where size_t is wider.
	size_t rowSize = ( size_t )this->mWidth * 4;
	pixels.assign ( rowSize * this->mHeight, 0 );
	// A window that has no size yet gives an empty result and no read.
	if ( pixels.empty ()) return;

	g_kgeGL.ReadPixels ( 0, 0, ( GLsizei )this->mWidth, ( GLsizei )this->mHeight, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data ());
	// Half the rows are enough, as each swap settles two. With 5 rows, 0 and 4 then 1 and 3 change
	// places, and row 2 stays.
	for ( u32 i = 0; i < this->mHeight / 2; ++i ) {
		std::swap_ranges ( pixels.begin () + i * rowSize, pixels.begin () + ( i + 1 ) * rowSize, pixels.begin () + ( this->mHeight - 1 - i ) * rowSize );
	}
}

//----------------------------------------------------------------//
void KGEGfxDevice::CaptureFrameBuffer ( KGEImage& image ) {
	std::vector < u8 > pixels;
	this->CaptureFrameBuffer ( pixels );
	// The rows already run from the top down, and the format matches the four bytes a pixel that
	// the read asked GL for.
	image.InitFromBitmap ( pixels.data (), this->mWidth, this->mHeight, USColor::RGBA_8888 );
}

//----------------------------------------------------------------//
void KGEGfxDevice::ClearColorBuffer ( u32 color ) {
	USColorVec rgba;
	rgba.SetRGBA ( color );
	// The alpha of the colour given is ignored and 1 is used. GL clears the bound target, within
	// the scissor box when that test is on.
	KGERenderState::ClearColor ( rgba.mR, rgba.mG, rgba.mB, 1.0f );
	g_kgeGL.Clear ( GL_COLOR_BUFFER_BIT );
}

//----------------------------------------------------------------//
// The start of each frame, in the default frame buffer: a frame whose last
// layer drew into a frame buffer left that one bound.
void KGEGfxDevice::ClearTargets () {

	this->mFrameBuffer = nullptr;
	this->BindCurrentTarget ();

	if ( this->mClearFlags & GL_COLOR_BUFFER_BIT ) {
		KGENode* node = this->mClearColorNode.Get ();
		USColorVec color;
		// The node is asked first. The stored colour steps in when there is no node or when it has
		// no colour to give.
		if ( !node || !node->GetNodeColor ( color )) {
			color.SetRGBA ( this->mClearColor );
		}
		KGERenderState::ClearColor ( color.mR, color.mG, color.mB, color.mA );
	}
	// The flags hold colour and depth independently, so a depth clear works without a clear
	// colour, and with neither set the old contents stay.
	if ( this->mClearFlags ) {
		g_kgeGL.Clear ( this->mClearFlags );
	}
	this->mTransforms.ForgetInverseView ();
}

//----------------------------------------------------------------//
// Left bound on unit 7, where it is out of the way of ordinary textures.
void KGEGfxDevice::CreateDefaultTexture () {

	if ( this->mDefaultTexture ) return;
	// Unit 7, or the last one if there are fewer: 16 units give 7, 4 give 3 and a single one gives
	// 0.
	u32 lastUnit = std::min < u32 >( 7, this->GetTextureUnitCount () - 1 );
	KGERenderState::ActiveTexture ( GL_TEXTURE0 + lastUnit );
	this->mDefaultTexture = CreateTexel ( DEFAULT_TEXEL );
	// Unit 0 is made active again, so the texture just bound is not replaced by code that binds on
	// the active unit.
	KGERenderState::ActiveTexture ( GL_TEXTURE0 );
}

//----------------------------------------------------------------//
KGEGfxState* KGEGfxDevice::GetErrorTexture () const {
	return this->mErrorTexture.Get ();
}

//----------------------------------------------------------------//
void KGEGfxDevice::SetErrorTexture ( KGETextureBase* texture ) {
	this->mErrorTexture.Set ( *this, texture );
}

//----------------------------------------------------------------//
void KGEGfxDevice::DiscardGLErrors () {

	// GetError returns one recorded error and clears it, so it is called until none is left.
	// Without a context its answer means nothing and the loop might not end.
	if ( !this->mCaps.HasContext ()) return;
	while ( g_kgeGL.GetError () != GL_NO_ERROR );
}

//----------------------------------------------------------------//
const char* KGEGfxDevice::GetGLErrorName ( u32 error ) {

	// The names are literals, so nobody frees them. A code without a case gives an empty string
	// and not null, which ReportGLErrors can pass straight to the log.
	switch ( error ) {
		case GL_INVALID_ENUM:       return "GL_INVALID_ENUM";
		case GL_INVALID_VALUE:      return "GL_INVALID_VALUE";
		case GL_INVALID_OPERATION:  return "GL_INVALID_OPERATION";
		case GL_OUT_OF_MEMORY:      return "GL_OUT_OF_MEMORY";
	}
	return "";
}

//----------------------------------------------------------------//
// Runs every time a context is set up, with it current: nothing issued to a
// lost context is trusted and every resource is rebuilt lazily.
void KGEGfxDevice::ReadContextCaps () {

	this->mFrameBuffer = nullptr;
	// Read first, since the number of units just read sizes both the render state and the device's
	// own table.
	this->mCaps.Read ();
	u32 units = this->mCaps.GetTextureUnits ();
	KGERenderState::Reset ( units );
	this->mTextureUnits.assign ( units, nullptr );
	this->mActiveTextures = 0;

	// tightly packed image rows upload and read back unsheared
	g_kgeGL.PixelStorei ( GL_UNPACK_ALIGNMENT, 1 );
	// GL's initial alignment of 4 pads rows: five RGB pixels take 15 bytes but a row would span
	// 16. With 1 the rows follow each other without gaps.
	g_kgeGL.PixelStorei ( GL_PACK_ALIGNMENT, 1 );

	// Emptied without running. The queued names belong to the old context, and in the new one the
	// same numbers may stand for other objects.
	this->mDeleteQueue.clear ();
	// Comes after the render state and the unit table are reset, so what the resources do while
	// loading meets the new context's state.
	this->RebuildResourcesAfterContextLoss ();
	if ( KGEGpuEventSink* sink = KGEGpuEventSink::Find ()) sink->DropContextObjects ();
	this->mCaps.ReadInfo ();

	sOverdrawSavedBlend.SetBlendFactors ( GL_ONE, GL_ZERO );
	sOverdrawTexture = 0;
}

//----------------------------------------------------------------//
u32 KGEGfxDevice::ReportGLErrors () {

	if ( !this->mCaps.HasContext ()) return 0;
	u32 count = 0;
	// The next error is fetched in the loop head, so each one is logged and counted once, and the
	// count is 0 when nothing was recorded.
	for ( GLenum error = g_kgeGL.GetError (); error != GL_NO_ERROR; error = g_kgeGL.GetError ()) {
		KGELogMgr::LogMessage ( nullptr, KGEGfxDevice_OpenGLError_S, GetGLErrorName ( error ));
		++count;
	}
	return count;
}

//----------------------------------------------------------------//
void KGEGfxDevice::SetClearColor ( u32 color ) {
	// Sets the value alone. Whether colour is cleared at all depends on mClearFlags, and a colour
	// node goes before this value in ClearTargets.
	this->mClearColor = color;
}

//----------------------------------------------------------------//
void KGEGfxDevice::SetClearColorSource ( KGENode* color ) {
	// The flags stay as they are here too. Null takes the node away, and ClearTargets goes back to
	// the stored colour.
	this->mClearColorNode.Set ( *this, color );
}

//----------------------------------------------------------------//
void KGEGfxDevice::SubtractTextureMemory ( const char* name, u32 size ) {
	// The size must be the one given to AddTextureMemory for the same texture, or the total
	// drifts. It is lowered before the log line, which so shows what is left.
	this->mTextureMemoryUsage -= size;
	KGELogMgr::LogMessage ( nullptr, KGETexture_MemoryUse_SDFS, "-", size, ( float )this->mTextureMemoryUsage / 1024.0f / 1024.0f, name ? name : "" );
}

//================================================================//
// KGEGfxDevice: resources
//================================================================//

//----------------------------------------------------------------//
// Room grows in whole chunks of 32 entries. Resources are deleted by their
// destructors, which may not throw: with no room for the entry, memory ran
// out, and the object is left to the context.
void KGEGfxDevice::QueueGLDelete ( u32 kind, u32 name ) {

	// Counts the new entry and keeps room beyond it: with 30 entries ( 31 / 32 + 1 ) * 32 = 32,
	// with 31 already ( 32 / 32 + 1 ) * 32 = 64.
	size_t wanted = (( this->mDeleteQueue.size () + 1 ) / DELETE_QUEUE_CHUNK + 1 ) * DELETE_QUEUE_CHUNK;
	try {
		if ( wanted > this->mDeleteQueue.capacity ()) {
			this->mDeleteQueue.reserve ( wanted );
		}
	}
	catch ( const std::bad_alloc& ) {
		ZLMemoryReserve::RanOut ();
		return;
	}
	// The room is there by now, so this does not allocate and cannot throw out of a destructor.
	this->mDeleteQueue.push_back ({ name, kind });
}

//----------------------------------------------------------------//
// Objects of the old context are never deleted: every resource forgets its
// handle and reloads, to be created again at its next bind.
void KGEGfxDevice::RebuildResourcesAfterContextLoss () {

	if ( this->mDefaultTexture ) {
		KGERenderState::DeleteTextures ( 1, &this->mDefaultTexture );
		this->mDefaultTexture = 0;
	}
	// Next is read after both calls, so neither may take its resource out of the list. The same
	// holds for the other loops over this list.
	for ( KGEGfxResourceList::Node* node = this->mResources.Head (); node; node = node->Next ()) {
		node->Item ()->DropHandle ();
		node->Item ()->Load ();
	}
}

//----------------------------------------------------------------//
void KGEGfxDevice::RegisterResource ( KGEGfxResource& resource ) {
	// The link is a member of the resource, so the list points into it. A resource that goes
	// before the device has to unregister first.
	this->mResources.PushBack ( resource.mLink );
}

//----------------------------------------------------------------//
void KGEGfxDevice::ReleaseAllGPUResources () {
	// The resources stay in the list, so ReloadAllResources can reach them again afterwards.
	for ( KGEGfxResourceList::Node* node = this->mResources.Head (); node; node = node->Next ()) {
		node->Item ()->ReleaseGPU ();
	}
}

//----------------------------------------------------------------//
void KGEGfxDevice::ReleaseIdleResources ( u32 age ) {
	for ( KGEGfxResourceList::Node* node = this->mResources.Head (); node; node = node->Next ()) {
		// The age is handed on as it is, and each resource decides for itself whether it has been
		// idle long enough.
		node->Item ()->SoftRelease ( age );
	}
	// This is GL's own flush, which sends the commands issued so far on their way. It does not
	// draw the batch.
	g_kgeGL.Flush ();
}

//----------------------------------------------------------------//
void KGEGfxDevice::ReloadAllResources () {
	for ( KGEGfxResourceList::Node* node = this->mResources.Head (); node; node = node->Next ()) {
		node->Item ()->Load ();
	}
}

//----------------------------------------------------------------//
// Each name goes to the render state alone, so its caches forget it.
void KGEGfxDevice::RunQueuedGLDeletes () {

	// Needs a current context, as the names are deleted in whichever one that is.
	for ( const QueuedDelete& entry : this->mDeleteQueue ) {
		const u32* name = &entry.mName;
		switch ( entry.mKind ) {
			case DELETE_BUFFER:         KGERenderState::DeleteBuffers ( 1, name ); break;
			case DELETE_FRAMEBUFFER:    KGERenderState::DeleteFramebuffers ( 1, name ); break;
			case DELETE_PROGRAM:        KGERenderState::DeleteProgram ( *name ); break;
			// Shader objects are attached to programs and not bound, so there is no binding to
			// forget and the name goes straight to GL.
			case DELETE_SHADER:         g_kgeGL.DeleteShader ( *name ); break;
			case DELETE_TEXTURE:        KGERenderState::DeleteTextures ( 1, name ); break;
			case DELETE_RENDERBUFFER:   KGERenderState::DeleteRenderbuffers ( 1, name ); break;
		}
	}
	// Clearing a vector keeps its capacity, so the next entries need no new memory until they
	// outgrow it.
	this->mDeleteQueue.clear ();
}

//----------------------------------------------------------------//
void KGEGfxDevice::UnregisterResource ( KGEGfxResource& resource ) {
	this->mResources.Remove ( resource.mLink );
}

//================================================================//
// KGEGfxDevice: construction
//================================================================//

//----------------------------------------------------------------//
KGEGfxDevice::KGEGfxDevice () {

	RTTI_BEGIN
		RTTI_EXTEND ( KGEGlobalEventSource )
	RTTI_END

	this->mScissorRect.Init ( 0.0f, 0.0f, 0.0f, 0.0f );
	// With both rectangles empty at the start, the first scissor that has a size counts as a
	// change and reaches GL.
	this->mViewRect.Init ( 0.0f, 0.0f, 0.0f, 0.0f );
}

//----------------------------------------------------------------//
// Resources that outlive the device find it gone and only unlink themselves.
KGEGfxDevice::~KGEGfxDevice () {

	// The queue goes with the device, so whatever it still holds is deleted now; this needs a
	// current context.
	this->RunQueuedGLDeletes ();
	// The three references were taken in the device's name. Setting null gives them back while the
	// device is still whole.
	this->mTintColorSource.Set ( *this, nullptr );
	this->mClearColorNode.Set ( *this, nullptr );
	this->mErrorTexture.Set ( *this, nullptr );
	this->mResources.Clear ();
}

//================================================================//
// KGEGfxDevice: Lua
//================================================================//

//----------------------------------------------------------------//
void KGEGfxDevice::RegisterClassTable ( KGELuaState& state ) {

	// The base class fills the table first, and the entries set here come on top of its own.
	KGEGlobalEventSource::RegisterClassTable ( state );

	KGE_LUA_CONSTANT ( state, EVENT_RESIZE );
	KGE_LUA_CONSTANT ( state, DBG_NO_TRANSPARENCY );
	KGE_LUA_CONSTANT ( state, DBG_SHOW_OVERDRAW );
	KGE_LUA_CONSTANT ( state, DBG_WIREFRAME );
	KGE_LUA_CONSTANT ( state, DBG_DISABLED );

	// The pair of nulls marks the end; without it the list would be read past its last entry. A
	// new function goes above it.
	static const luaL_Reg functions [] = {
		{ "getDeviceInfo",          _getDeviceInfo },
		{ "getMaxTextureUnits",     _getMaxTextureUnits },
		{ "getViewSize",            _getViewSize },
		{ "isProgrammable",         _isProgrammable },
		{ "setClearColor",          _setClearColor },
		{ "setClearDepth",          _setClearDepth },
		{ "setErrorTexture",        _setErrorTexture },
		{ "setListener",            _setListenerOf < KGEGfxDevice >},
		{ "setPenColor",            _setPenColor },
		{ "setPenWidth",            _setPenWidth },
		{ "setPointSize",           _setPointSize },
		{ "setTintColor",           _setTintColor },
		{ nullptr, nullptr },
	};
	KGELuaClass::SetFunctions ( state, functions );
}

//----------------------------------------------------------------//
// lua: vendor, renderer, version, shadingLanguage, extensions = KGEGfxDevice.getDeviceInfo ()
// Each is "<unknown>" until the device has read a context.
int KGEGfxDevice::_getDeviceInfo ( lua_State* L ) {
	KGE_LUA_SETUP_SINGLETON ( KGEGfxDevice, "" )
	for ( u32 i = 0; i < KGEGfxCaps::TOTAL_INFO_STRINGS; ++i ) {
		// Pushed in the order of the INFO_ constants, which is the order of the script's results.
		// Reordering the constants would change what scripts receive.
		state.PushString ( self->mCaps.HasContext () ? self->mCaps.GetInfo ( i ).c_str () : UNKNOWN_INFO );
	}
	return KGEGfxCaps::TOTAL_INFO_STRINGS;
}

//----------------------------------------------------------------//
// lua: units = KGEGfxDevice.getMaxTextureUnits ()
int KGEGfxDevice::_getMaxTextureUnits ( lua_State* L ) {
	KGE_LUA_SETUP_SINGLETON ( KGEGfxDevice, "" )
	state.PushU32 ( self->GetTextureUnitCount ());
	return 1;
}

//----------------------------------------------------------------//
// lua: width, height = KGEGfxDevice.getViewSize ()
int KGEGfxDevice::_getViewSize ( lua_State* L ) {
	KGE_LUA_SETUP_SINGLETON ( KGEGfxDevice, "" )
	state.PushU32 ( self->mWidth );
	state.PushU32 ( self->mHeight );
	return 2;
}

//----------------------------------------------------------------//
// lua: programmable = KGEGfxDevice.isProgrammable ()
int KGEGfxDevice::_isProgrammable ( lua_State* L ) {
	KGE_LUA_SETUP_SINGLETON ( KGEGfxDevice, "" )
	state.PushBool ( self->mCaps.IsProgrammable ());
	return 1;
}

//----------------------------------------------------------------//
KGENode* KGEGfxDevice::ColorNodeArg ( KGELuaState& state, int index ) {
	// A node without a colour is turned away like a missing one, so callers go on to read numbers.
	// The colour fetched here is just a test; the node is asked again when its colour is used.
	KGENode* node = state.GetObjectArg < KGENode >( index, false );
	USColorVec color;
	return ( node && node->GetNodeColor ( color )) ? node : nullptr;
}

//----------------------------------------------------------------//
// lua: KGEGfxDevice.setClearColor ([ color | r, g, b, a ])
// No argument switches colour clearing off.
int KGEGfxDevice::_setClearColor ( lua_State* L ) {
	KGE_LUA_SETUP_SINGLETON ( KGEGfxDevice, "" )

	KGENode* color = ColorNodeArg ( state, 1 );
	if ( color ) {
		self->SetClearColorSource ( color );
		self->mClearFlags |= GL_COLOR_BUFFER_BIT;
		return 0;
	}

	// Node and flag are both cleared first, so a call without arguments ends with colour clearing
	// off. Numbers given below switch it on again.
	self->mClearFlags &= ~GL_COLOR_BUFFER_BIT;
	self->SetClearColorSource ( nullptr );
	if ( state.StackTop () > 0 ) {
		// Missing channels become 0 and a missing alpha 1: a call with just 0.5 gives ( 0.5, 0, 0,
		// 1 ).
		self->mClearColor = USColor::PackRGBAFloat (
			state.ValueOr < float >( 1, 0.0f ),
			state.ValueOr < float >( 2, 0.0f ),
			state.ValueOr < float >( 3, 0.0f ),
			state.ValueOr < float >( 4, 1.0f )
		);
		self->mClearFlags |= GL_COLOR_BUFFER_BIT;
	}
	return 0;
}

//----------------------------------------------------------------//
// lua: KGEGfxDevice.setClearDepth ([ clear ])
int KGEGfxDevice::_setClearDepth ( lua_State* L ) {
	KGE_LUA_SETUP_SINGLETON ( KGEGfxDevice, "" )
	if ( state.ValueOr < bool >( 1, false )) {
		// Only the depth bit changes, so colour clearing stays as setClearColor left it. A missing
		// argument counts as false.
		self->mClearFlags |= GL_DEPTH_BUFFER_BIT;
	}
	else {
		self->mClearFlags &= ~GL_DEPTH_BUFFER_BIT;
	}
	return 0;
}

//----------------------------------------------------------------//
// lua: KGEGfxDevice.setErrorTexture ([ texture ])
int KGEGfxDevice::_setErrorTexture ( lua_State* L ) {
	KGE_LUA_SETUP_SINGLETON ( KGEGfxDevice, "" )
	self->SetErrorTexture ( state.GetObjectArg < KGETextureBase >( 1, false ));
	return 0;
}

//----------------------------------------------------------------//
// lua: KGEGfxDevice.setPenColor ([ r, g, b, a ])
int KGEGfxDevice::_setPenColor ( lua_State* L ) {
	KGE_LUA_SETUP_SINGLETON ( KGEGfxDevice, "" )
	self->SetPenColorRGBA (
		state.ValueOr < float >( 1, 1.0f ),
		state.ValueOr < float >( 2, 1.0f ),
		state.ValueOr < float >( 3, 1.0f ),
		state.ValueOr < float >( 4, 1.0f )
	);
	return 0;
}

//----------------------------------------------------------------//
// lua: KGEGfxDevice.setPenWidth ([ width ])
int KGEGfxDevice::_setPenWidth ( lua_State* L ) {
	KGE_LUA_SETUP_SINGLETON ( KGEGfxDevice, "" )
	self->SetPenWidth ( state.ValueOr < float >( 1, 1.0f ));
	return 0;
}

//----------------------------------------------------------------//
// lua: KGEGfxDevice.setPointSize ([ size ])
int KGEGfxDevice::_setPointSize ( lua_State* L ) {
	KGE_LUA_SETUP_SINGLETON ( KGEGfxDevice, "" )
	self->SetPointSize ( state.ValueOr < float >( 1, 1.0f ));
	return 0;
}

//----------------------------------------------------------------//
// lua: KGEGfxDevice.setTintColor ([ color | r, g, b, a ])
// The final colour follows at the next pen or layer colour change.
int KGEGfxDevice::_setTintColor ( lua_State* L ) {
	KGE_LUA_SETUP_SINGLETON ( KGEGfxDevice, "" )

	KGENode* color = ColorNodeArg ( state, 1 );
	// The node is kept, not its colour of the moment: GetTintColor asks it anew each time. A call
	// without arguments changes neither the node nor the plain tint.
	if ( color ) {
		self->SetTintColorSource ( color );
	}
	else if ( state.StackTop () > 0 ) {
		// Missing channels are 0 here and not 1 as in setPenColor: a single 0.5 gives ( 0.5, 0, 0,
		// 1 ).
		self->mTintColor.Set (
			state.ValueOr < float >( 1, 0.0f ),
			state.ValueOr < float >( 2, 0.0f ),
			state.ValueOr < float >( 3, 0.0f ),
			state.ValueOr < float >( 4, 1.0f )
		);
	}
	return 0;
}
