#ifndef KGE_TEXTURE_BASE_H
#define KGE_TEXTURE_BASE_H

#include "kgecore/gfx/KGEGLFuncs.h"
#include "kgecore/gfx/KGEGfxResource.h"
#include "kgecore/image/KGEImage.h"
#include "kgecore/image/KGETextureFormat.h"
#include "uslscore/util/USHashedString.h"
#include "uslscore/util/USStringEx.h"

#include <string>

//================================================================//
// KGETextureBase
//================================================================//
// A 2-D GL texture: the name, what was uploaded into it (size, format,
// levels, bytes) and how it is sampled. Subclasses supply the CPU data and
// the creation step; this class uploads a KGEImage, a plain TEX file image
// or a DDS file image, and re-uploads rectangles of an image. Sampling
// parameters reach GL at the next bind after they change. The process-wide
// texture LOD (the largest mip levels of TEX and DDS data left out) and the
// debug switches live here too. Main thread only, with the context current.
class KGETextureBase :
	public KGEGfxResource {
private:

	static u32      sTextureLod;
	static bool     sMipMappingEnabled;
	static bool     sFilteringEnabled;
	static s32      sDebugBaseMipLevel;

	//----------------------------------------------------------------//
	// How the levels of a TEX or DDS image reach GL.
	struct LevelUpload {
		u32             mGLFormat;          // internal format
		u32             mUploadFormat;
		u32             mPixelType;
		bool            mCompressed;
		const char*     mLabel;             // for diagnostics; null: a GL error ends the upload
	};

	bool            ApplyDebugOverrides     ();
	bool            BeginUpload             ();
	void            FinishUpload            ( u32 uploaded );
	bool            GenTexture              ();
	static const char* GetFormatLabel       ( u32 glFormat );
	static u32      GetSkippedLevels        ( u32 levelCount );
	s32             UploadLevels            ( const u8* data, const KGETextureLevels& levels, u32 skip, const LevelUpload& upload );

	//----------------------------------------------------------------//
	static int      _getSize                ( lua_State* L );
	static int      _release                ( lua_State* L );
	static int      _setFilter              ( lua_State* L );
	static int      _setWrap                ( lua_State* L );

protected:

	std::string     mDebugName;
	USHashedString  mProfilerName;      // interned from the debug name at the first bind a capture sees
	u32             mGLTexID = 0;
	u32             mWidth = 0;
	u32             mHeight = 0;
	bool            mIsMipmapped = false;
	u32             mMinFilter = GL_LINEAR;
	u32             mMagFilter = GL_NEAREST;
	u32             mEffectiveMinFilter = GL_LINEAR;
	u32             mWrap = GL_CLAMP_TO_EDGE;
	s32             mMaxMipLevel = 0;
	u32             mGLFormat = 0;
	u32             mGLPixelType = 0;
	u32             mTextureSize = 0;
	bool            mParamsDirty = false;

	//----------------------------------------------------------------//
	bool            CanRebuild              () override { return false; }
	void            BindOnGPU               () override;
	void            FreeCPUData             () override;
	void            DeleteOnGPU             () override;
	void            ForgetGPUHandle         () override;
	bool            HasGPUHandle            () override { return this->mGLTexID != 0; }

	// Logs why data cannot become a texture and clears the resource.
	void            FailUpload              ( const char* format, const char* reason );

public:

	//----------------------------------------------------------------//
	bool            ApplyState              () override;
	bool            ApplyTexParams          ( u32 name );
	void            CreateTextureFromDDS    ( const void* data, u32 size );
	void            CreateTextureFromImage  ( const KGEImage& image );
	void            CreateTextureFromTEX    ( const void* data, u32 size );
	// The details of the GPU capture's bind event: name, label of the GL
	// format, size and highest mip level.
	USStringEx      FormatProfilerEvent     ();
	const std::string& GetDebugName         () const { return this->mDebugName; }
	u32             GetGLTexID              () const { return this->mGLTexID; }
	u32             GetHeight               () const { return this->mHeight; }
	s32             GetMaxMipLevel          () const { return this->mMaxMipLevel; }
	u32             GetTextureSize          () const { return this->mTextureSize; }
	u32             GetWidth                () const { return this->mWidth; }
	bool            IsMipmapped             () const { return this->mIsMipmapped; }
	void            SetDebugName            ( const std::string& name ) { this->mDebugName = name; }
	void            SetMinMagFilter         ( u32 min, u32 mag );
	void            SetWrap                 ( u32 wrap );
	void            UpdateTextureFromImage  ( const KGEImage& image, KGEIntRect rect );

	static s32      GetDebugBaseMipLevel    () { return sDebugBaseMipLevel; }
	static u32      GetTextureLod           () { return sTextureLod; }
	static bool     IsDebugFilteringEnabled () { return IsFilteringEnabled (); }
	static bool     IsDebugMipMappingEnabled () { return IsMipMappingEnabled (); }
	static bool     IsFilteringEnabled      () { return sFilteringEnabled; }
	static bool     IsMipMappingEnabled     () { return sMipMappingEnabled; }
	static void     SetDebugBaseMipLevel    ( s32 level ) { sDebugBaseMipLevel = level > 0 ? level : 0; }
	static void     SetDebugFilteringEnabled ( bool enabled ) { SetFilteringEnabled ( enabled ); }
	static void     SetDebugMipMappingEnabled ( bool enabled ) { SetMipMappingEnabled ( enabled ); }
	static void     SetFilteringEnabled     ( bool enabled ) { sFilteringEnabled = enabled; }
	static void     SetMipMappingEnabled    ( bool enabled ) { sMipMappingEnabled = enabled; }
	static void     SetTextureLod           ( u32 lod ) { sTextureLod = lod; }

	void            RegisterClassTable      ( KGELuaState& state ) override;
	void            RegisterInterfaceTable  ( KGELuaState& state ) override;

	                KGETextureBase          ();
	                ~KGETextureBase         () override;
};

#endif
