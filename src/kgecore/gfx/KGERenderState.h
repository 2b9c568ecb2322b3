#ifndef KGE_RENDER_STATE_H
#define KGE_RENDER_STATE_H

#include "kgecore/gfx/KGEGLFuncs.h"
#include "zlcore/zl_types.h"

//================================================================//
// KGERenderState
//================================================================//
// The process-wide shadow of the OpenGL binding and enable state, and the
// only code that changes it. Simple states are issued at once, and only when
// the value differs from the last one issued. Draw-time states (program,
// blend, enables, vertex array, buffers, attribute arrays) are recorded as
// pending and sent by ApplyPending, right before each draw, where any number
// of changes between two draws collapse into at most one call each.
// Main thread only; Reset runs whenever a GL context is set up.
class KGERenderState {
public:

	enum {
		CAP_BLEND,
		CAP_CULL_FACE,
		CAP_DEPTH_TEST,
		CAP_SCISSOR_TEST,
		CAP_TEXTURE_2D,
		TOTAL_CAPS,
	};

	enum {
		ARRAY_BUFFER_SLOT,
		ELEMENT_BUFFER_SLOT,
		BUFFER_COUNT,
	};

	static constexpr u32 VERTEX_ATTRIB_COUNT = 8;
	// The texture units the cache tracks until a context reports its count.
	static constexpr u32 DEFAULT_TEXTURE_UNITS = 8;
	static constexpr u8 FLAG_UNKNOWN = 0xff;
	static constexpr u32 CAP_NONE = 0xffffffff;

	struct VertexAttrib {
		bool            mEnabled;
		u32             mCount;
		u32             mType;
		bool            mNormalized;
		u32             mStride;
		const void*     mPointer;
	};

	//----------------------------------------------------------------//
	// immediate states
	static void     ActiveTexture               ( u32 unit );
	static void     BindFramebuffer             ( u32 target, u32 name );
	static void     BindRenderbuffer            ( u32 target, u32 name );
	static void     BindTexture                 ( u32 target, u32 name );
	static void     BufferData                  ( u32 target, size_t size, const void* data, u32 usage );
	static void     ClearColor                  ( float r, float g, float b, float a );
	static void     CullFace                    ( u32 mode );
	static void     DeleteBuffers               ( u32 count, const u32* names );
	static void     DeleteFramebuffers          ( u32 count, const u32* names );
	static void     DeleteProgram               ( u32 name );
	static void     DeleteRenderbuffers         ( u32 count, const u32* names );
	static void     DeleteTextures              ( u32 count, const u32* names );
	static void     DeleteVertexArrays          ( u32 count, const u32* names );
	static void     DepthFunc                   ( u32 func );
	static void     DepthMask                   ( bool flag );
	static void     GetIntegerv                 ( u32 name, s32* value );
	static void     LineWidth                   ( float width );
	static void     PointSize                   ( float size );
	static void     Scissor                     ( s32 x, s32 y, s32 width, s32 height );
	static void     Viewport                    ( s32 x, s32 y, s32 width, s32 height );

	// deferred states
	static void     ApplyPending                ();
	static void     ApplyProgram                ();
	static void     ApplyVertexArray            ();
	static void     ApplyVertexAttribs          ( bool force );
	static void     BindBuffer                  ( u32 target, u32 name, bool force = false );
	static void     BindVertexArray             ( u32 name, bool now = false );
	static void     BlendEquation               ( u32 mode );
	static void     BlendFunc                   ( u32 source, u32 destination );
	static void     Disable                     ( u32 cap );
	static void     DisableVertexAttribArray    ( u32 index );
	static void     DisableVertexAttribArrays   ();
	static void     Enable                      ( u32 cap );
	static void     EnableVertexAttribArray     ( u32 index );
	static void     InvalidateVertexAttribPointers ();
	static void     UseProgram                  ( u32 name );
	static void     VertexAttribPointer         ( u32 index, u32 count, u32 type, bool normalized, u32 stride, const void* pointer );

	// the draw call being issued, for diagnostics
	static const char*  GetDrawCallName         ();
	static u32      GetDrawCallDetail           ();
	static void     SetDrawCallName             ( const char* name, u32 detail );

	static void     EnableBufferedState         ( bool enable );
	static u32      GetCapIndex                 ( u32 cap );
	static u32      GetTextureUnitCount         ();
	// Changes with every call that sets vertex array, array buffer or
	// attribute records (pending or applied, bar the sync before a draw).
	// Inline: a run of props asks for it once a prop.
	static u32      GetVertexStateGeneration    () { return sVertexGeneration; }
	// Forgets everything issued to a lost context; the texture cache tracks
	// the given number of units (at least one).
	static void     Reset                       ( u32 textureUnits = DEFAULT_TEXTURE_UNITS );

private:

	// kept by Reset, which bumps it
	static inline u32 sVertexGeneration = 0;
};

#endif
