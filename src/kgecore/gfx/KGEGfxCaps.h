#ifndef KGE_GFX_CAPS_H
#define KGE_GFX_CAPS_H

#include "zlcore/zl_types.h"

#include <string>

//================================================================//
// KGEGfxCaps
//================================================================//
// What the current GL context can do, as read when it was set up: its
// version and whether it is an embedded-system one, the frame buffer and
// vertex array support, the texture units and the largest texture, and the
// context's own description strings. Nothing is known before the first Read.
// Main thread only.
class KGEGfxCaps {
public:

	enum {
		INFO_VENDOR,
		INFO_RENDERER,
		INFO_VERSION,
		INFO_SHADING_LANGUAGE,
		INFO_EXTENSIONS,
		TOTAL_INFO_STRINGS,
	};

	// What the version string of a context says.
	struct ContextVersion {
		bool        mIsOpenGLES;
		u32         mMajor;
		u32         mMinor;
		bool        mParsed;        // false: the string had no version digits
	};

private:

	bool                mHasContext = false;
	bool                mIsFramebufferSupported = false;
	bool                mIsOpenGLES = false;
	bool                mIsProgrammable = false;
	bool                mIsVertexArraySupported = false;
	u32                 mMajorVersion = 0;
	u32                 mMinorVersion = 0;
	u32                 mMaxTextureSize = 0;
	u32                 mTextureUnits = 1;
	std::string         mInfo [ TOTAL_INFO_STRINGS ];

	static bool         sExtensionsLoaded;

	//----------------------------------------------------------------//
	void            CheckProfile            () const;
	static void     UseFramebufferExtension ();

public:

	//----------------------------------------------------------------//
	// The context's string; "" until ReadInfo.
	const std::string& GetInfo              ( u32 id ) const { return this->mInfo [ id ]; }
	u32             GetMajorVersion         () const { return this->mMajorVersion; }
	u32             GetMaxTextureSize       () const { return this->mMaxTextureSize; }
	u32             GetMinorVersion         () const { return this->mMinorVersion; }
	// At least one.
	u32             GetTextureUnits         () const { return this->mTextureUnits; }
	bool            HasContext              () const { return this->mHasContext; }
	bool            IsFramebufferSupported  () const { return this->mIsFramebufferSupported; }
	bool            IsOpenGLES              () const { return this->mIsOpenGLES; }
	bool            IsProgrammable          () const { return this->mIsProgrammable; }
	// Vertex array objects: GL 3 and later, or the extension.
	bool            IsVertexArraySupported  () const { return this->mIsVertexArraySupported; }
	static ContextVersion ParseContextVersion ( const char* version );
	// Reads the current context's version, support and limits; loads the GL
	// extension entry points the first time.
	void            Read                    ();
	// Reads the current context's description strings.
	void            ReadInfo                ();
};

#endif
