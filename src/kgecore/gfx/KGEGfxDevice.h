#ifndef KGE_GFX_DEVICE_H
#define KGE_GFX_DEVICE_H

#include "kgecore/core/KGEEventSource.h"
#include "kgecore/gfx/KGEBlendFactors.h"
#include "kgecore/gfx/KGEGfxBatch.h"
#include "kgecore/gfx/KGEGfxCaps.h"
#include "kgecore/gfx/KGEGfxResource.h"
#include "kgecore/gfx/KGEGfxTransforms.h"
#include "kgecore/lua/KGELuaClass.h"
#include "uslscore/math/USAffine3D.h"
#include "uslscore/math/USColorVec.h"
#include "uslscore/math/USMatrix4x4.h"
#include "uslscore/math/USMetaVec2D.h"
#include "uslscore/math/USMetaVec4D.h"
#include "uslscore/math/USRect.h"

#include <string>
#include <vector>

class KGEFrameBuffer;
class KGETextureBase;
class KGEImage;
class KGENode;
class KGEShader;
class KGEVertexFormat;

//================================================================//
// KGEGfxDevice
//================================================================//
// The single object through which the engine draws. It keeps the draw state
// (blend, cull, depth, pen width, scissor, viewport, textures, vertex format)
// and writes every change through KGERenderState, flushing its batch first
// only when the change really affects drawing. It holds the vertex batch
// (KGEGfxBatch), drawn from client memory with one glDrawArrays per flush,
// what the GL context can do (KGEGfxCaps) and the transform frames
// (KGEGfxTransforms), tracks the window size, owns the list of GPU
// resources and the queue of GL deletes run at the end of the frame, and is
// the Lua singleton KGEGfxDevice. Main thread only.
class KGEGfxDevice :
	public KGEGlobalClass < KGEGfxDevice, KGEGlobalEventSource >,
	private KGEGfxBatch::Drawer {
public:

	enum {
		VTX_WORLD               = KGEGfxTransforms::VTX_WORLD,
		VTX_VIEW                = KGEGfxTransforms::VTX_VIEW,
		VTX_PROJ                = KGEGfxTransforms::VTX_PROJ,
		TOTAL_VTX_TRANSFORMS    = KGEGfxTransforms::TOTAL_VTX_TRANSFORMS,
	};

	// vertex frames: transform i maps frame i to frame i + 1
	enum {
		VTX_FRAME_MODEL         = KGEGfxTransforms::VTX_FRAME_MODEL,
		VTX_FRAME_WORLD         = KGEGfxTransforms::VTX_FRAME_WORLD,
		VTX_FRAME_VIEW          = KGEGfxTransforms::VTX_FRAME_VIEW,
		VTX_FRAME_CLIP          = KGEGfxTransforms::VTX_FRAME_CLIP,
	};

	enum {
		DBG_NO_TRANSPARENCY,
		DBG_SHOW_OVERDRAW,
		DBG_WIREFRAME,
		DBG_DISABLED,
	};

	enum {
		EVENT_RESIZE,
	};

	// GL objects whose deletion waits for the end of the frame
	enum {
		DELETE_BUFFER,
		DELETE_FRAMEBUFFER,
		DELETE_PROGRAM,
		DELETE_SHADER,
		DELETE_TEXTURE,
		DELETE_RENDERBUFFER,
	};

	static constexpr u32 DELETE_QUEUE_CHUNK = 32;

private:

	struct QueuedDelete {
		u32         mName;
		u32         mKind;
	};

	// draw state
	u32                 mCullFunc = 0;
	u32                 mDepthFunc = 0;
	bool                mDepthMask = true;
	KGEBlendFactors     mBlendFactors;
	bool                mBlendEnabled = false;
	float               mPenWidth = 1.0f;
	float               mPointSize = 1.0f;
	USRect              mScissorRect;
	USRect              mViewRect;
	u32                 mDebugDrawMode = DBG_DISABLED;
	bool                mLandscape = false;
	float               mDeviceScale = 1.0f;
	u32                 mDefaultFrameBuffer = 0;
	KGEFrameBuffer*     mFrameBuffer = nullptr;         // the render target; null: the default one

	KGEVertexFormat*    mVertexFormat = nullptr;
	KGEShader*          mShader = nullptr;
	// what the last push of the transforms to the shader answered
	bool                mShaderTakesTransforms = false;
	const void*         mVertexFormatBuffer = nullptr;
	// the format's attributes were bound on the batch in vertex array 0, at
	// this vertex state generation of the render state
	bool                mBatchFormatBound = false;
	u32                 mBatchFormatGeneration = 0;

	// textures: what the device considers bound on each unit
	std::vector < KGEGfxResource* > mTextureUnits;
	u32                 mActiveTextures = 0;
	// bound in place of a texture that cannot bind
	KGELuaSharedPtr < KGETextureBase > mErrorTexture;

	// colours
	USColorVec          mTintColor { 1.0f, 1.0f, 1.0f, 1.0f };
	KGELuaSharedPtr < KGENode > mTintColorSource;     // a colour node (KGENode::GetNodeColor)
	bool                mTintApplies = false;
	USColorVec          mAmbientColor { 1.0f, 1.0f, 1.0f, 1.0f };
	USColorVec          mPenColor { 1.0f, 1.0f, 1.0f, 1.0f };
	USColorVec          mFinalColor { 1.0f, 1.0f, 1.0f, 1.0f };
	u32                 mFinalColor32 = 0xffffffff;

	KGEGfxTransforms    mTransforms;
	KGEGfxBatch         mBatch { mTransforms, *this };

	// context
	KGEGfxCaps          mCaps;
	u32                 mWidth = 0;
	u32                 mHeight = 0;
	u32                 mRenderCounter = 0;
	double              mRenderTime = 0.0;
	double              mFrameDelta = 0.0;

	// clearing
	u32                 mClearFlags = GL_COLOR_BUFFER_BIT;
	u32                 mClearColor = 0xff000000;
	KGELuaSharedPtr < KGENode > mClearColorNode;      // a colour node

	// resources
	KGEGfxResourceList  mResources;
	std::vector < QueuedDelete > mDeleteQueue;
	u32                 mTextureMemoryUsage = 0;
	u32                 mDefaultTexture = 0;

	static KGEBlendFactors sOverdrawSavedBlend;
	static u32          sOverdrawTexture;

	//----------------------------------------------------------------//
	void            AffirmOverdrawTexture   ();
	void            ApplyDebugDrawMode      ();
	u32             ColorOr                 ( const u32* color ) const { return color ? *color : this->mFinalColor32; }
	void            DrawBatch               ( u32 primType, u32 count ) override;
	void            ForgetTextureUnit       ( u32 unit );
	void            GetViewportSize         ( const USRect& pixels, s32& x, s32& y, s32& width, s32& height ) const;
	void            PushShaderTransforms    ();
	void            UndoDebugDrawMode       ();

	//----------------------------------------------------------------//
	// The colour node at the index; null for anything else.
	static KGENode* ColorNodeArg            ( KGELuaState& state, int index );
	static int      _getDeviceInfo          ( lua_State* L );
	static int      _getMaxTextureUnits     ( lua_State* L );
	static int      _getViewSize            ( lua_State* L );
	static int      _isProgrammable         ( lua_State* L );
	static int      _setClearColor          ( lua_State* L );
	static int      _setClearDepth          ( lua_State* L );
	static int      _setErrorTexture        ( lua_State* L );
	static int      _setPenColor            ( lua_State* L );
	static int      _setPenWidth            ( lua_State* L );
	static int      _setPointSize           ( lua_State* L );
	static int      _setTintColor           ( lua_State* L );

public:

	KGE_LUA_SINGLETON_CLASS ( KGEGfxDevice )

	//----------------------------------------------------------------//
	// batch
	void            BeginPrim               ( u32 primType ) { this->mBatch.BeginPrim ( primType ); }
	// The batch drawn with one glDrawArrays and kept; Flush empties it too.
	void            DrawPrims               () { this->mBatch.DrawPrims (); }
	void            EndPrim                 () { this->mBatch.EndPrim (); }
	void            Flush                   () { this->mBatch.Flush (); }
	KGEGfxBatch&    GetBatch                () { return this->mBatch; }
	u32             GetPrimCount            () const { return this->mBatch.GetPrimCount (); }
	u32             GetVertexTop            () const { return this->mBatch.GetVertexTop (); }
	void            RestartPrimBatch        () { this->mBatch.RestartPrimBatch (); }
	u32             SetPrimType             ( u32 primType ) { return this->mBatch.SetPrimType ( primType ); }
	template < typename TYPE >
	void            Write                   ( const TYPE& value ) { this->mBatch.Write ( value ); }
	void            WriteFinalColor4b       () { this->mBatch.Write ( this->mFinalColor32 ); }
	void            WriteVertex             ( float x, float y, float z ) { this->mBatch.WriteVertex ( x, y, z ); }
	// The final colour after the position just written: the vertex is done.
	void            WriteVertexColor        () { this->WriteFinalColor4b (); }

	// quads: two triangles of the quad vertex (position, UV, colour; the
	// two-UV forms add a second UV) into the batch, which the caller has
	// begun as GL_TRIANGLES; corners and UVs are four points each, and a
	// null colour is the final colour. The 2-D forms place each corner at
	// ( x * xScale + xOff, y * yScale + yOff, zOff, 1 ), scale 1 and offset 0
	// unless given; the rectangle forms take the second UVs from the corners
	// ( xMin, yMin ), ( xMax, yMin ), ( xMax, yMax ), ( xMin, yMax ).
	void            WriteQuad               ( const USMetaVec4D < float >* corners, const USMetaVec2D < float >* uvs, const u32* color = nullptr );
	void            WriteQuadCornerColors   ( const USMetaVec4D < float >* corners, const USMetaVec2D < float >* uvs, const u32* colors );
	void            WriteQuadTwoUV          ( const USMetaVec4D < float >* corners, const USMetaVec2D < float >* uvs, u32 color, const USMetaVec2D < float >* secondUVs );
	void            WriteQuadWithRect       ( const USMetaVec4D < float >* corners, const USMetaVec2D < float >* uvs, const u32* color, const USRect& rect );
	void            WriteQuad2D             ( const USMetaVec2D < float >* corners, const USMetaVec2D < float >* uvs, const u32* color = nullptr );
	void            WriteQuadOffset         ( const USMetaVec2D < float >* corners, const USMetaVec2D < float >* uvs, float xOff, float yOff, float zOff, const u32* color = nullptr );
	void            WriteQuadScaled         ( const USMetaVec2D < float >* corners, const USMetaVec2D < float >* uvs, float xOff, float yOff, float zOff, float xScale, float yScale, const u32* color = nullptr );
	void            WriteQuadScaledCornerColors ( const USMetaVec2D < float >* corners, const USMetaVec2D < float >* uvs, float xOff, float yOff, float zOff, float xScale, float yScale, const u32* colors );
	void            WriteQuadScaledTwoUV    ( const USMetaVec2D < float >* corners, const USMetaVec2D < float >* uvs, float xOff, float yOff, float zOff, float xScale, float yScale, u32 color, const USMetaVec2D < float >* secondUVs );
	void            WriteQuadScaledWithRect ( const USMetaVec2D < float >* corners, const USMetaVec2D < float >* uvs, float xOff, float yOff, float zOff, float xScale, float yScale, const u32* color, const USRect& rect );
	// The UVs scaled and offset too: ( u * uScale + uOff, v * vScale + vOff ).
	void            WriteQuadScaledUV       ( const USMetaVec2D < float >* corners, const USMetaVec2D < float >* uvs, float xOff, float yOff, float zOff, float xScale, float yScale, float uOff, float vOff, float uScale, float vScale, const u32* color = nullptr );

	// draw state
	void            ApplyGfxState           ( KGEGfxState* state );
	void            ClearVertexFormat       ();
	void            DisableBlend            ();
	void            DisableCulling          ();
	void            DisableDepthTest        ();
	void            DisableScissor          ();
	// A resource being destroyed leaves every texture unit that holds it.
	void            ForgetTexture           ( const KGEGfxResource& texture );
	// A format being destroyed stops being current; what the batch holds in
	// it is drawn first.
	void            ForgetVertexFormat      ( const KGEVertexFormat& format );
	KGEGfxResource* GetTextureOnUnit        ( u32 unit ) const;
	const KGEVertexFormat* GetVertexFormat  () const { return this->mVertexFormat; }
	void            ResetState              ();
	const KGEBlendFactors& GetBlendFactors  () const { return this->mBlendFactors; }
	bool            IsBlendEnabled          () const { return this->mBlendEnabled; }
	// Blending on with the factors, or off.
	void            RestoreBlend            ( bool enabled, const KGEBlendFactors& factors );
	void            SetBlendFactors         ( u32 source, u32 destination );
	void            SetBlendMode            ( const KGEBlendFactors& factors );
	void            SetCullMode             ( u32 cullFunc );
	void            SetDefaultView          ();
	void            SetDepthTest            ( u32 depthFunc );
	void            SetDepthWrite           ( bool depthMask );
	void            SetPenWidth             ( float penWidth );
	// A shader being destroyed stops being current.
	void            ForgetShader            ( KGEShader& shader );
	KGEShader*      GetShader               () const { return this->mShader; }
	// Binds the current shader again: with pushTransforms its bone palette
	// stays (the bone bit of the upload mask is cleared) and the vertex
	// transforms go to it.
	void            RebindShader            ( bool pushTransforms );
	// Accepted and ignored: nothing draws with a point size.
	void            SetPointSize            ( float pointSize ) {}
	// Nothing on a pipeline that is not programmable.
	void            SetShader               ( KGEShader* shader, bool bindNow );
	// The one upload of a bone palette, for every skinned drawing.
	void            SetShaderBones          ( const USAffine3D* bones, u32 count );
	void            UseBuiltInShader        ( u32 shaderID );
	void            SetScissorRect          ( const USRect& rect );
	// Binds the current target again: the current frame buffer, else the
	// default one.
	void            BindCurrentTarget       ();
	void            ForgetFrameBuffer       ( KGEFrameBuffer& frameBuffer );
	KGEFrameBuffer* GetFrameBuffer          () const { return this->mFrameBuffer; }
	// True when the frame buffer (or the default one, for null) is the
	// target now; false when the frame buffer declined, so its drawing can
	// be skipped.
	bool            SetFrameBuffer          ( KGEFrameBuffer* frameBuffer );
	// The frame buffer (or the default one, for null) is the target again,
	// bound without being cleared: an outer pass resumes after an inner one.
	void            ResumeFrameBuffer       ( KGEFrameBuffer* frameBuffer );
	// The leading textures, one a unit, at most as many as there are units;
	// the units past them are switched off.
	bool            SetMultiTexture         ( KGETextureBase* const* textures, u32 count );
	bool            SetTexture              ( KGEGfxResource* texture, u8 unit = 0 );
	void            SetVertexFormat         ( KGEVertexFormat* format, const void* vertices, bool alreadyBound );
	void            SetVertexFormatOnBatch  ( KGEVertexFormat* format );
	// A format grew: the batch's room follows when it is the current one.
	void            OnVertexFormatGrown     ( const KGEVertexFormat& format );
	void            SetViewport             ( const USRect& rect );
	void            SetViewportToWindow     ();
	bool            UnbindAllTextures       ();
	void            UseVertexFormatPreset   ( u32 presetID );

	// direct draws from the caller's own buffers
	void            BeginDrawCall           ( const char* name, u32 detail );
	void            EndDrawCall             ();

	// colours
	const USColorVec& GetFinalColor         () const { return this->mFinalColor; }
	u32             GetFinalColor32         () const { return this->mFinalColor32; }
	const USColorVec& GetPenColor           () const { return this->mPenColor; }
	// What the pen colour is multiplied by into the final colour: ambient × tint.
	USColorVec      GetPenColorScale        () const;
	USColorVec      GetTintColor            () const;
	void            RecomputeVertexColor    ();
	void            SetLayerTintColor       ( const USColorVec& color );
	void            SetLayerTintColorPacked ( u32 color );
	void            SetLayerTintColorRGBA   ( float r, float g, float b, float a );
	void            SetPenColor             ( const USColorVec& color );
	void            SetPenColorPacked       ( u32 color );
	void            SetPenColorRGBA         ( float r, float g, float b, float a );
	void            SetTintApplies          ( bool applies ) { this->mTintApplies = applies; }
	void            SetTintColorSource      ( KGENode* source );

	// transforms
	// the frames (KGEGfxTransforms), and what changes of them the shader takes
	const USMatrix4x4& GetBillboardMatrix   () const { return this->mTransforms.GetBillboardMatrix (); }
	void            GetCPUUVFrames          ( u32& input, u32& output ) const { this->mTransforms.GetCPUUVFrames ( input, output ); }
	void            GetCPUVertexFrames      ( u32& input, u32& output ) const { this->mTransforms.GetCPUVertexFrames ( input, output ); }
	const USMatrix4x4& GetCPUVertexMatrix   () const { return this->mTransforms.GetCPUVertexMatrix (); }
	const USMatrix4x4& GetInverseViewMatrix () { return this->mTransforms.GetInverseViewMatrix (); }
	USMatrix4x4     GetNormToWindowMatrix   () const;
	const USMatrix4x4& GetUVTransform       () const { return this->mTransforms.GetUVTransform (); }
	const USMatrix4x4& GetVertexTransform   ( u32 id ) const { return this->mTransforms.GetVertexTransform ( id ); }
	USMatrix4x4     GetViewProjMatrix       () const { return this->mTransforms.GetViewProjMatrix (); }
	const USFrustum& GetViewVolume          () const { return this->mTransforms.GetViewVolume (); }
	USMatrix4x4     GetWindowToNormMatrix   () const;
	USMatrix4x4     GetWindowToWorldMatrix  () const;
	USMatrix4x4     GetWorldToWindowMatrix  () const;
	bool            IsCPUVertexTransformOn  () const { return this->mTransforms.IsCPUVertexTransformOn (); }
	bool            IsCPUUVTransformOn      () const { return this->mTransforms.IsCPUUVTransformOn (); }
	void            RebuildFrustum          () { this->mTransforms.RebuildFrustum (); }
	void            ResetBillboardMatrix    () { this->mTransforms.ResetBillboardMatrix (); }
	void            SetBillboardMatrix      ( const USMatrix4x4& mtx ) { this->mTransforms.SetBillboardMatrix ( mtx ); }
	void            SetCPUUVFrames          ( u32 input, u32 output );
	void            SetCPUVertexFrames      ( u32 input, u32 output ) { this->mTransforms.SetCPUVertexFrames ( input, output ); }
	void            SetUVTransform          ( const USMatrix4x4& mtx );
	// The affine with the row 0, 0, 0, 1 below it, as the matrix form.
	void            SetUVTransformAffine    ( const USAffine3D& mtx );
	void            SetUVTransformIdentity  ();
	void            SetVertexTransform      ( u32 id, const USMatrix4x4& mtx );
	// The affine with the row 0, 0, 0, 1 below it, as the matrix form.
	void            SetVertexTransformAffine ( u32 id, const USAffine3D& mtx );
	void            SetVertexTransformIdentity ( u32 id );
	// SetVertexTransform ( VTX_WORLD, world ) for an affine world matrix.
	// pushToShader false leaves the shader's transforms as they are: for a
	// caller that knows the last push found nothing to take them and
	// nothing of the shader changed since (ShaderTakesTransforms).
	void            SetWorldTransform       ( const USMatrix4x4& world, bool pushToShader = true );
	// The affine world with the row 0, 0, 0, 1 below it, as the matrix form.
	void            SetWorldTransform       ( const USAffine3D& world, bool pushToShader = true );
	bool            ShaderTakesTransforms   () const { return this->mShaderTakesTransforms; }
	void            UpdateUVTransform       ();

	// window
	void            GetBufferSize           ( u32& width, u32& height ) const;
	float           GetDeviceScale          () const { return this->mDeviceScale; }
	u32             GetHeight               () const { return this->mHeight; }
	u32             GetWidth                () const { return this->mWidth; }
	USRect          GetWindowRect           () const;
	u32             GetDebugDrawMode        () const { return this->mDebugDrawMode; }
	void            SetDebugDrawMode        ( u32 mode ) { this->mDebugDrawMode = mode; }
	void            SetDefaultFrameBuffer   ( u32 name ) { this->mDefaultFrameBuffer = name; }
	void            SetDeviceScale          ( float scale ) { this->mDeviceScale = scale; }
	void            SetLandscape            ( bool landscape ) { this->mLandscape = landscape; }
	void            SetWindowSize           ( u32 width, u32 height );
	USRect          ToPixelRect             ( const USRect& rect ) const;

	// context
	// Copies the current frame buffer, top row first, as RGBA8888 rows.
	void            CaptureFrameBuffer      ( std::vector < u8 >& pixels );
	// The image becomes its own RGBA8888 copy of the frame.
	void            CaptureFrameBuffer      ( KGEImage& image );
	void            ClearColorBuffer        ( u32 color );
	void            ClearTargets            ();
	void            CreateDefaultTexture    ();
	void            DiscardGLErrors         ();
	KGEGfxState*    GetErrorTexture         () const;
	void            SetErrorTexture         ( KGETextureBase* texture );
	static const char* GetGLErrorName       ( u32 error );
	u32             GetRenderCounter        () const { return this->mRenderCounter; }
	// The render manager's clock: render time accumulated over the frames
	// and the last frame-to-frame interval, in seconds.
	double          GetFrameDelta           () const { return this->mFrameDelta; }
	double          GetRenderTime           () const { return this->mRenderTime; }
	void            SetRenderTime           ( double time, double frameDelta ) { this->mRenderTime = time; this->mFrameDelta = frameDelta; }
	u32             GetTextureMemoryUsage   () const { return this->mTextureMemoryUsage; }
	u32             GetTextureUnitCount     () const { return ( u32 )this->mTextureUnits.size (); }
	// What the context can do, as read by ReadContextCaps.
	const KGEGfxCaps& GetCaps               () const { return this->mCaps; }
	// Reads what the current context can do and starts the device afresh on
	// it: nothing issued to a lost context is trusted.
	void            ReadContextCaps         ();
	u32             ReportGLErrors          ();
	void            SetClearColor           ( u32 color );
	void            SetClearColorSource     ( KGENode* color );
	void            SetClearFlags           ( u32 flags ) { this->mClearFlags = flags; }
	// The render manager's frame count, by which resources tell their age.
	void            SetRenderCounter        ( u32 counter ) { this->mRenderCounter = counter; }
	void            AddTextureMemory        ( const char* name, u32 size );
	void            SubtractTextureMemory   ( const char* name, u32 size );

	// resources
	u32             CountResources          () const { return this->mResources.Count (); }
	void            QueueGLDelete           ( u32 kind, u32 name );
	void            RebuildResourcesAfterContextLoss ();
	void            RegisterResource        ( KGEGfxResource& resource );
	void            ReleaseAllGPUResources  ();
	void            ReleaseIdleResources    ( u32 age );
	void            ReloadAllResources      ();
	void            RunQueuedGLDeletes      ();
	void            UnregisterResource      ( KGEGfxResource& resource );

	void            RegisterClassTable      ( KGELuaState& state ) override;

	                KGEGfxDevice            ();
	                ~KGEGfxDevice           () override;
};

#endif
