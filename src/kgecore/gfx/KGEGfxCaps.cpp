/*
 * Reads what the current GL context can do and keeps it as plain values, so later questions about
 * support and limits cost no GL call. Read loads the extension entry points first, then parses the
 * version string, then derives the support flags and limits. That order is needed, as the
 * extension queries rely on the load and the flags on the version. ReadInfo copies the description
 * strings and uses nothing that Read stores.
 */
#include "kgecore/gfx/KGEGfxCaps.h"
#include "kgecore/gfx/KGEGLFuncs.h"
#include "kgecore/core/KGELogMgr.h"

#include <algorithm>
#include <cctype>

namespace {

// "opengl es" is the prefix of an embedded-system version string.
const char* const GLES_PREFIX = "opengl es";
// Must equal the length of GLES_PREFIX, as ParseContextVersion cuts this many characters off the
// front.
const size_t GLES_PREFIX_LENGTH = 9;

} // namespace

// Shared by all instances. A failed load leaves it false, so the next Read tries again.
bool KGEGfxCaps::sExtensionsLoaded = false;

//================================================================//
// KGEGfxCaps
//================================================================//

//----------------------------------------------------------------//
// The engine draws from client-side arrays with fixed-function enables,
// which a core-profile context refuses.
void KGEGfxCaps::CheckProfile () const {

	// Profiles came with GL 3.2: version 3.1 gives false, 3.2 and 4.0 give true. Older contexts do
	// not know the mask queried below.
	bool hasProfiles = ( this->mMajorVersion > 3 ) || (( this->mMajorVersion == 3 ) && ( this->mMinorVersion >= 2 ));
	if ( this->mIsOpenGLES || !hasProfiles ) return;

	s32 mask = 0;
	g_kgeGL.GetIntegerv ( GL_CONTEXT_PROFILE_MASK, &mask );
	if ( mask & GL_CONTEXT_CORE_PROFILE_BIT ) {
		KGELogMgr::Log ( KGELogMgr::LOG_ERROR, "KGEGfxDevice: the GL context has the core profile; client-side vertex arrays and fixed-function states will fail" );
	}
}

//----------------------------------------------------------------//
// Desktop ("4.5 (Compatibility Profile) Mesa ...") and embedded ("OpenGL ES
// 2.0 vendor") forms: the major digit, a point and the minor digit. A string
// without them is not parsed.
KGEGfxCaps::ContextVersion KGEGfxCaps::ParseContextVersion ( const char* version ) {

	// Taken as 1.0 when the digits are missing; mIsOpenGLES can still be set then.
	ContextVersion parsed = { false, 1, 0, false };
	std::string text = version ? version : "";
	std::transform ( text.begin (), text.end (), text.begin (), []( unsigned char c ) { return ( char )tolower ( c ); });

	if ( text.find ( GLES_PREFIX ) != std::string::npos ) {
		parsed.mIsOpenGLES = true;
		// "opengl es 2.0 vendor" becomes " 2.0 vendor" and, cut after its first blank, "2.0
		// vendor".
		text = text.substr ( std::min ( text.size (), GLES_PREFIX_LENGTH ));
		size_t blank = text.find ( ' ' );
		if ( blank != std::string::npos ) {
			text = text.substr ( blank + 1 );
		}
	}

	if (( text.size () < 3 ) || !isdigit (( unsigned char )text [ 0 ]) || !isdigit (( unsigned char )text [ 2 ])) return parsed;
	parsed.mMajor = ( u32 )( text [ 0 ] - '0' );
	parsed.mMinor = ( u32 )( text [ 2 ] - '0' );
	parsed.mParsed = true;
	return parsed;
}

//----------------------------------------------------------------//
void KGEGfxCaps::Read () {

	this->mHasContext = true;
	if ( !sExtensionsLoaded ) {
		sExtensionsLoaded = g_kgeGL.InitExtensions ();
		if ( !sExtensionsLoaded ) {
			KGELogMgr::Log ( KGELogMgr::LOG_ERROR, "KGEGfxDevice: the GL extension entry points could not be loaded" );
		}
	}

	const char* versionText = ( const char* )g_kgeGL.GetString ( GL_VERSION );
	ContextVersion version = ParseContextVersion ( versionText );
	if ( !version.mParsed ) {
		KGELogMgr::Log ( KGELogMgr::LOG_ERROR, "KGEGfxDevice: the GL version \"%s\" has no version digits; taken as 1.0", versionText ? versionText : "" );
	}
	this->mIsOpenGLES = version.mIsOpenGLES;
	this->mMajorVersion = version.mMajor;
	this->mMinorVersion = version.mMinor;
	this->mIsProgrammable = version.mMajor > 1;
	this->mIsFramebufferSupported = true;

	// Desktop GL before 3 has frame buffers through the extension alone; other contexts keep the
	// true set above.
	if ( !this->mIsOpenGLES && ( this->mMajorVersion < 3 )) {
		if ( g_kgeGL.IsExtensionSupported ( "GL_EXT_framebuffer_object" )) {
			UseFramebufferExtension ();
		}
		else {
			this->mIsFramebufferSupported = false;
		}
	}
	this->CheckProfile ();
	// Version 2.1 with the extension gives true, 1.5 gives false even with it.
	this->mIsVertexArraySupported = ( this->mMajorVersion >= 3 ) || ( this->mIsProgrammable && g_kgeGL.IsExtensionSupported ( "GL_ARB_vertex_array_object" ));

	s32 units = 1;
	if ( this->mMajorVersion > 1 ) {
		g_kgeGL.GetIntegerv ( GL_MAX_TEXTURE_IMAGE_UNITS, &units );
	}
	// At least one unit, so callers can subtract 1 from the count.
	this->mTextureUnits = ( u32 )std::max ( units, 1 );

	s32 maxTextureSize = 0;
	g_kgeGL.GetIntegerv ( GL_MAX_TEXTURE_SIZE, &maxTextureSize );
	// A negative answer would turn into a huge unsigned size.
	this->mMaxTextureSize = ( u32 )std::max ( maxTextureSize, 0 );
}

//----------------------------------------------------------------//
void KGEGfxCaps::ReadInfo () {

	// In the order of the INFO_ constants, since one index serves both arrays.
	static const GLenum NAMES [ TOTAL_INFO_STRINGS ] = {
		GL_VENDOR, GL_RENDERER, GL_VERSION, GL_SHADING_LANGUAGE_VERSION, GL_EXTENSIONS,
	};
	for ( u32 i = 0; i < TOTAL_INFO_STRINGS; ++i ) {
		// GetString gives null for a name the context does not know, and a std::string must not be
		// assigned null.
		const char* text = ( const char* )g_kgeGL.GetString ( NAMES [ i ]);
		this->mInfo [ i ] = text ? text : "";
	}
}

//----------------------------------------------------------------//
// Before GL 3 the frame-buffer entry points may exist only in their EXT form.
void KGEGfxCaps::UseFramebufferExtension () {

	// Fills in just the entry points that are still null, so a loaded core function is kept and
	// callers use the core names in both cases.
	#define KGE_USE_EXT_ENTRY(name) if ( !__glew##name ) { __glew##name = __glew##name##EXT; }
	KGE_USE_EXT_ENTRY ( BindFramebuffer )
	KGE_USE_EXT_ENTRY ( BindRenderbuffer )
	KGE_USE_EXT_ENTRY ( CheckFramebufferStatus )
	KGE_USE_EXT_ENTRY ( DeleteFramebuffers )
	KGE_USE_EXT_ENTRY ( DeleteRenderbuffers )
	KGE_USE_EXT_ENTRY ( FramebufferRenderbuffer )
	KGE_USE_EXT_ENTRY ( FramebufferTexture1D )
	KGE_USE_EXT_ENTRY ( FramebufferTexture2D )
	KGE_USE_EXT_ENTRY ( FramebufferTexture3D )
	KGE_USE_EXT_ENTRY ( GenFramebuffers )
	KGE_USE_EXT_ENTRY ( GenRenderbuffers )
	KGE_USE_EXT_ENTRY ( GenerateMipmap )
	KGE_USE_EXT_ENTRY ( GetFramebufferAttachmentParameteriv )
	KGE_USE_EXT_ENTRY ( GetRenderbufferParameteriv )
	KGE_USE_EXT_ENTRY ( IsFramebuffer )
	KGE_USE_EXT_ENTRY ( IsRenderbuffer )
	KGE_USE_EXT_ENTRY ( RenderbufferStorage )
	#undef KGE_USE_EXT_ENTRY
}
