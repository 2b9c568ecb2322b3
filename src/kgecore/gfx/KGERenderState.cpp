/*
 * Keeps a copy of GL state in sShadow so that calls which would change nothing need not be sent.
 * Immediate states, such as framebuffer, viewport and depth settings, are compared with the copy
 * and go to GL at once when they differ. Deferred states (program, blending, capabilities, buffers
 * and vertex attributes) are normally just written to mPending, and ApplyPending sends what
 * differs from mApplied, so it has to run before a draw that relies on them. The copy stays right
 * only while changes to these states come through here. Reset makes it forget what it knew.
 */
#include "kgecore/gfx/KGERenderState.h"
#include "kgecore/core/KGELogMgr.h"
#include "zlcore/ZLAssert.h"

#include <cstring>
#include <limits>
#include <vector>

namespace {

typedef KGERenderState::VertexAttrib VertexAttrib;

const u32 NO_BINDING = 0xffffffff;      // forces the next apply to bind again
const u32 NO_UNIT = 0xffffffff;         // no texture unit selected yet

// An entry's position is its index in mCaps: GetCapIndex searches this table and ApplyPending
// walks it beside the flags, so the two must keep the same order.
const u32 CAP_ENUMS [ KGERenderState::TOTAL_CAPS ] = {
	GL_BLEND, GL_CULL_FACE, GL_DEPTH_TEST, GL_SCISSOR_TEST, GL_TEXTURE_2D,
};

//================================================================//
// the shadow state
//================================================================//
struct DeferredState {
	// The struct is cleared with memset and copied whole by Reset, so its members must stay plain
	// data.
	u32             mProgram;
	u32             mBlendSource;
	u32             mBlendDestination;
	u32             mBlendEquation;
	// Each flag is 0 for disabled, 1 for enabled or FLAG_UNKNOWN when nobody has set it yet.
	u8              mCaps [ KGERenderState::TOTAL_CAPS ];
	// 0 is GL's default array, whose attributes are sent one by one. With another name the array
	// object supplies them.
	u32             mVertexArray;
	u32             mBuffers [ KGERenderState::BUFFER_COUNT ];
	VertexAttrib    mAttribs [ KGERenderState::VERTEX_ATTRIB_COUNT ];
};

struct Shadow {
	// mPending is what callers asked for and mApplied is what GL was last told. An apply sends the
	// difference and copies it across.
	DeferredState       mPending;
	DeferredState       mApplied;
	// The loops over attributes include this index, so attribute 0 is checked even before a
	// pointer was given.
	u32                 mHighestAttrib;
	// Set when mApplied.mAttribs may no longer describe the array GL has bound. The next attribute
	// pass then trusts no enabled record and clears the flag.
	bool                mAttribsUnknown;
	bool                mBufferedState = true;      // kept by Reset

	float               mClearColor [ 4 ];
	u32                 mFramebuffer;
	u32                 mRenderbuffer;
	float               mLineWidth;
	float               mPointSize;
	u32                 mCullFace;
	u32                 mDepthFunc;
	u8                  mDepthMask;
	s32                 mViewport [ 4 ];
	s32                 mScissor [ 4 ];
	// ActiveTexture changes only the pending unit; BindTexture brings the applied one in line.
	u32                 mPendingUnit;
	u32                 mAppliedUnit;
	std::vector < u32 > mTextures;                  // bound name per unit

	const char*         mDrawCallName;
	u32                 mDrawCallDetail;

	Shadow () { this->Reset ( KGERenderState::DEFAULT_TEXTURE_UNITS ); }

	//----------------------------------------------------------------//
	void Reset ( u32 textureUnits ) {
		memset ( &this->mPending, 0, sizeof ( DeferredState ));
		// 0 would claim that the capabilities are disabled. With the unknown value the first
		// Enable or Disable of each one reaches GL.
		memset ( this->mPending.mCaps, KGERenderState::FLAG_UNKNOWN, sizeof ( this->mPending.mCaps ));
		// With both copies equal, an apply straight after a reset sends nothing until a caller
		// changes something.
		this->mApplied = this->mPending;
		this->mHighestAttrib = 0;
		this->mAttribsUnknown = false;

		// a NaN never compares equal, so the first clear colour always reaches GL
		for ( float& channel : this->mClearColor ) {
			channel = std::numeric_limits < float >::quiet_NaN ();
		}
		// 0 is what a new GL context has bound, so binding 0 first needs no call.
		this->mFramebuffer = 0;
		this->mRenderbuffer = 0;
		// No valid width, size, cull mode or depth function has these start values, so the first
		// real one is sent.
		this->mLineWidth = -1.0f;
		this->mPointSize = -1.0f;
		this->mCullFace = 0;
		this->mDepthFunc = 0;
		this->mDepthMask = KGERenderState::FLAG_UNKNOWN;
		memset ( this->mViewport, 0, sizeof ( this->mViewport ));
		memset ( this->mScissor, 0, sizeof ( this->mScissor ));
		this->mPendingUnit = 0;
		// This differs from pending unit 0, so the first texture bind selects its unit explicitly.
		this->mAppliedUnit = NO_UNIT;
		// At least one entry is kept, because pending unit 0 indexes this list: Reset ( 0 ) still
		// leaves one unit.
		this->mTextures.assign ( textureUnits > 0 ? textureUnits : 1, 0 );
		this->mDrawCallName = nullptr;
		this->mDrawCallDetail = 0;
	}
};

// The one copy shared by the functions below. Nothing locks it, so calls belong on the thread that
// owns the GL context.
Shadow sShadow;

//----------------------------------------------------------------//
u32 BufferSlot ( u32 target ) {
	if ( target == GL_ARRAY_BUFFER ) return KGERenderState::ARRAY_BUFFER_SLOT;
	if ( target == GL_ELEMENT_ARRAY_BUFFER ) return KGERenderState::ELEMENT_BUFFER_SLOT;
	// One past the last slot, which CheckBufferSlot reports and turns down.
	return KGERenderState::BUFFER_COUNT;
}

//----------------------------------------------------------------//
// Programming errors that reach the cache are reported and refused, so no
// shadow array is indexed out of range.
bool CheckAttribIndex ( u32 index ) {
	if ( index < KGERenderState::VERTEX_ATTRIB_COUNT ) return true;
	KGELogMgr::Log ( KGELogMgr::LOG_ERROR, "KGERenderState: vertex attribute %u is beyond the %u the cache tracks", index, KGERenderState::VERTEX_ATTRIB_COUNT );
	return false;
}

//----------------------------------------------------------------//
bool CheckBufferSlot ( u32 slot, u32 target ) {
	if ( slot < KGERenderState::BUFFER_COUNT ) return true;
	KGELogMgr::Log ( KGELogMgr::LOG_ERROR, "KGERenderState: buffer target 0x%x is not an array or element buffer", target );
	return false;
}

//----------------------------------------------------------------//
bool SameAttribFields ( const VertexAttrib& a, const VertexAttrib& b ) {
	// mEnabled is left out on purpose: callers compare it separately, since the other fields
	// matter only for an enabled array.
	return ( a.mCount == b.mCount ) && ( a.mType == b.mType ) && ( a.mNormalized == b.mNormalized ) &&
		( a.mStride == b.mStride ) && ( a.mPointer == b.mPointer );
}

//----------------------------------------------------------------//
// Nothing to send: same array buffer and, up to the highest index used,
// the same enables and (for enabled arrays) the same records.
bool AttribsUpToDate ( bool forced ) {

	const DeferredState& pending = sShadow.mPending;
	const DeferredState& applied = sShadow.mApplied;

	if ( pending.mBuffers [ KGERenderState::ARRAY_BUFFER_SLOT ] != applied.mBuffers [ KGERenderState::ARRAY_BUFFER_SLOT ]) return false;
	for ( u32 i = 0; i <= sShadow.mHighestAttrib; ++i ) {
		const VertexAttrib& want = pending.mAttribs [ i ];
		const VertexAttrib& have = applied.mAttribs [ i ];
		if ( want.mEnabled != have.mEnabled ) return false;
		// When forced, or with buffered state off, an enabled array counts as out of date even if
		// its record matches. With no array enabled, even a forced pass can find nothing to do.
		if ( want.mEnabled && ( forced || !sShadow.mBufferedState || !SameAttribFields ( want, have ))) return false;
	}
	return true;
}

//----------------------------------------------------------------//
void DeleteNamed ( u32 count, const u32* names, u32& cached, void ( *glDelete )( GLsizei, const GLuint* )) {
	// Deleting the bound object makes GL fall back to binding 0, and the cached name follows: with
	// 7 cached, deleting 5 and 7 leaves 0. Otherwise a new object that was given the name 7 would
	// never be bound.
	for ( u32 i = 0; i < count; ++i ) {
		if ( names [ i ] == cached ) {
			cached = 0;
		}
	}
	glDelete (( GLsizei )count, names );
}

//----------------------------------------------------------------//
void SetCap ( u32 cap, u8 value ) {
	u32 index = KGERenderState::GetCapIndex ( cap );
	if ( index == KGERenderState::CAP_NONE ) {
		KGELogMgr::Log ( KGELogMgr::LOG_ERROR, "KGERenderState: capability 0x%x is not cached", cap );
		return;
	}
	// Only the pending flag changes; ApplyPending makes the GL call.
	sShadow.mPending.mCaps [ index ] = value;
}

} // namespace

//================================================================//
// KGERenderState: immediate states
//================================================================//

//----------------------------------------------------------------//
// Only recorded: the next texture bind selects the unit.
void KGERenderState::ActiveTexture ( u32 unit ) {

	// The argument is the GL enum, so GL_TEXTURE0 + 2 gives index 2. A smaller value wraps round
	// in the unsigned subtraction, so the next test also checks the enum itself. A refused call
	// leaves the earlier unit pending.
	u32 index = unit - GL_TEXTURE0;
	if (( unit < GL_TEXTURE0 ) || ( index >= sShadow.mTextures.size ())) {
		KGELogMgr::Log ( KGELogMgr::LOG_ERROR, "KGERenderState: texture unit 0x%x is beyond the %u units of the context", unit, ( u32 )sShadow.mTextures.size ());
		return;
	}
	sShadow.mPendingUnit = index;
}

//----------------------------------------------------------------//
void KGERenderState::BindFramebuffer ( u32 target, u32 name ) {

	// The cache holds one name without its target, so only this target fits it.
	KGE_ASSERT ( target == GL_FRAMEBUFFER );
	if ( sShadow.mFramebuffer == name ) return;
	g_kgeGL.BindFramebuffer ( target, name );
	sShadow.mFramebuffer = name;
}

//----------------------------------------------------------------//
void KGERenderState::BindRenderbuffer ( u32 target, u32 name ) {

	KGE_ASSERT ( target == GL_RENDERBUFFER );
	if ( sShadow.mRenderbuffer == name ) return;
	g_kgeGL.BindRenderbuffer ( target, name );
	sShadow.mRenderbuffer = name;
}

//----------------------------------------------------------------//
void KGERenderState::BindTexture ( u32 target, u32 name ) {

	KGE_ASSERT ( target == GL_TEXTURE_2D );
	if ( target != GL_TEXTURE_2D ) return;

	// GL binds to the active unit, so the unit is switched before the name is compared. It is
	// switched even if the texture turns out to be bound there already.
	if ( sShadow.mAppliedUnit != sShadow.mPendingUnit ) {
		g_kgeGL.ActiveTexture ( GL_TEXTURE0 + sShadow.mPendingUnit );
		sShadow.mAppliedUnit = sShadow.mPendingUnit;
	}
	// The index is in range because ActiveTexture refuses units beyond the list and Reset goes
	// back to unit 0.
	u32& bound = sShadow.mTextures [ sShadow.mAppliedUnit ];
	if ( bound == name ) return;
	g_kgeGL.BindTexture ( target, name );
	bound = name;
}

//----------------------------------------------------------------//
// The slot's buffer is bound at once, since the data goes to what is bound.
void KGERenderState::BufferData ( u32 target, size_t size, const void* data, u32 usage ) {

	u32 slot = BufferSlot ( target );
	if ( !CheckBufferSlot ( slot, target )) return;
	u32 name = sShadow.mPending.mBuffers [ slot ];
	g_kgeGL.BindBuffer ( target, name );
	// The bind above has already changed GL, so the applied name must follow or later comparisons
	// would use an old binding.
	sShadow.mApplied.mBuffers [ slot ] = name;
	g_kgeGL.BufferData ( target, ( GLsizeiptr )size, data, usage );
}

//----------------------------------------------------------------//
void KGERenderState::ClearColor ( float r, float g, float b, float a ) {

	float* cached = sShadow.mClearColor;
	if (( cached [ 0 ] == r ) && ( cached [ 1 ] == g ) && ( cached [ 2 ] == b ) && ( cached [ 3 ] == a )) return;
	g_kgeGL.ClearColor ( r, g, b, a );
	cached [ 0 ] = r;
	cached [ 1 ] = g;
	cached [ 2 ] = b;
	cached [ 3 ] = a;
}

//----------------------------------------------------------------//
void KGERenderState::CullFace ( u32 mode ) {

	if ( sShadow.mCullFace == mode ) return;
	g_kgeGL.CullFace ( mode );
	sShadow.mCullFace = mode;
}

//----------------------------------------------------------------//
// A deleted buffer that is, or is about to be, bound is unbound at the next apply.
void KGERenderState::DeleteBuffers ( u32 count, const u32* names ) {
	// The counter moves on when vertex state may have changed, so a count taken earlier no longer
	// matches.
	++sVertexGeneration;

	for ( u32 i = 0; i < count; ++i ) {
		for ( u32 slot = 0; slot < BUFFER_COUNT; ++slot ) {
			u32& pending = sShadow.mPending.mBuffers [ slot ];
			if (( sShadow.mApplied.mBuffers [ slot ] == names [ i ]) || ( pending == names [ i ])) {
				pending = 0;
			}
		}
	}
	g_kgeGL.DeleteBuffers (( GLsizei )count, names );
}

//----------------------------------------------------------------//
void KGERenderState::DeleteFramebuffers ( u32 count, const u32* names ) {
	DeleteNamed ( count, names, sShadow.mFramebuffer, g_kgeGL.DeleteFramebuffers );
}

//----------------------------------------------------------------//
// A program that is pending but not applied yet stays pending.
void KGERenderState::DeleteProgram ( u32 name ) {

	// GL keeps a deleted program alive while it is in use. Making 0 pending lets the next apply
	// release it. If another program is already pending, that apply switches away anyway.
	if (( sShadow.mApplied.mProgram == name ) && ( sShadow.mPending.mProgram == name )) {
		sShadow.mPending.mProgram = 0;
	}
	g_kgeGL.DeleteProgram ( name );
}

//----------------------------------------------------------------//
void KGERenderState::DeleteRenderbuffers ( u32 count, const u32* names ) {
	DeleteNamed ( count, names, sShadow.mRenderbuffer, g_kgeGL.DeleteRenderbuffers );
}

//----------------------------------------------------------------//
// GL may reuse a deleted name at once, so every unit holding one forgets it.
void KGERenderState::DeleteTextures ( u32 count, const u32* names ) {

	// Suppose unit 1 holds texture 7 and 7 is deleted. If a new texture is then given the name 7,
	// BindTexture would take it for bound and skip the call, had the entry not been set to 0.
	for ( u32 i = 0; i < count; ++i ) {
		for ( u32& bound : sShadow.mTextures ) {
			if ( bound == names [ i ]) {
				bound = 0;
			}
		}
	}
	g_kgeGL.DeleteTextures (( GLsizei )count, names );
}

//----------------------------------------------------------------//
void KGERenderState::DeleteVertexArrays ( u32 count, const u32* names ) {
	++sVertexGeneration;

	for ( u32 i = 0; i < count; ++i ) {
		if ( names [ i ] == sShadow.mApplied.mVertexArray ) {
			sShadow.mPending.mVertexArray = 0;
		}
	}
	g_kgeGL.DeleteVertexArrays (( GLsizei )count, names );
	// Deleting the bound array object puts GL back on array 0, whose attributes the applied
	// records may not describe.
	sShadow.mAttribsUnknown = true;
}

//----------------------------------------------------------------//
void KGERenderState::DepthFunc ( u32 func ) {

	if ( sShadow.mDepthFunc == func ) return;
	g_kgeGL.DepthFunc ( func );
	sShadow.mDepthFunc = func;
}

//----------------------------------------------------------------//
void KGERenderState::DepthMask ( bool flag ) {

	// The flag is kept as a number because the cached value has a third state, FLAG_UNKNOWN, which
	// equals neither 0 nor 1.
	u8 value = flag ? 1 : 0;
	if ( sShadow.mDepthMask == value ) return;
	g_kgeGL.DepthMask ( flag ? GL_TRUE : GL_FALSE );
	sShadow.mDepthMask = value;
}

//----------------------------------------------------------------//
// The blend factors are answered from the pending state, which is what the
// next draw will use.
void KGERenderState::GetIntegerv ( u32 name, s32* value ) {

	// After BlendFunc these answers are right even before an apply. Other names are asked of GL,
	// so a deferred state such as the current program is reported as last applied, not as pending.
	if ( name == GL_BLEND_SRC ) {
		*value = ( s32 )sShadow.mPending.mBlendSource;
	}
	else if ( name == GL_BLEND_DST ) {
		*value = ( s32 )sShadow.mPending.mBlendDestination;
	}
	else {
		g_kgeGL.GetIntegerv ( name, value );
	}
}

//----------------------------------------------------------------//
void KGERenderState::LineWidth ( float width ) {

	if ( sShadow.mLineWidth == width ) return;
	g_kgeGL.LineWidth ( width );
	sShadow.mLineWidth = width;
}

//----------------------------------------------------------------//
void KGERenderState::PointSize ( float size ) {

	if ( sShadow.mPointSize == size ) return;
	g_kgeGL.PointSize ( size );
	sShadow.mPointSize = size;
}

//----------------------------------------------------------------//
void KGERenderState::Scissor ( s32 x, s32 y, s32 width, s32 height ) {

	s32* cached = sShadow.mScissor;
	if (( cached [ 0 ] == x ) && ( cached [ 1 ] == y ) && ( cached [ 2 ] == width ) && ( cached [ 3 ] == height )) return;
	g_kgeGL.Scissor ( x, y, width, height );
	cached [ 0 ] = x;
	cached [ 1 ] = y;
	cached [ 2 ] = width;
	cached [ 3 ] = height;
}

//----------------------------------------------------------------//
void KGERenderState::Viewport ( s32 x, s32 y, s32 width, s32 height ) {

	s32* cached = sShadow.mViewport;
	if (( cached [ 0 ] == x ) && ( cached [ 1 ] == y ) && ( cached [ 2 ] == width ) && ( cached [ 3 ] == height )) return;
	g_kgeGL.Viewport ( x, y, width, height );
	cached [ 0 ] = x;
	cached [ 1 ] = y;
	cached [ 2 ] = width;
	cached [ 3 ] = height;
}

//================================================================//
// KGERenderState: deferred states
//================================================================//

//----------------------------------------------------------------//
void KGERenderState::ApplyPending () {

	DeferredState& pending = sShadow.mPending;
	DeferredState& applied = sShadow.mApplied;

	ApplyVertexArray ();
	ApplyProgram ();

	if (( pending.mBlendSource != applied.mBlendSource ) || ( pending.mBlendDestination != applied.mBlendDestination )) {
		g_kgeGL.BlendFunc ( pending.mBlendSource, pending.mBlendDestination );
		applied.mBlendSource = pending.mBlendSource;
		applied.mBlendDestination = pending.mBlendDestination;
	}

	if ( pending.mBlendEquation != applied.mBlendEquation ) {
		g_kgeGL.BlendEquation ( pending.mBlendEquation );
		applied.mBlendEquation = pending.mBlendEquation;
	}

	for ( u32 i = 0; i < TOTAL_CAPS; ++i ) {
		u8 want = pending.mCaps [ i ];
		// After a reset, Enable ( GL_BLEND ) makes want 1 while the applied flag is unknown, so
		// Enable is sent and 1 stored; the next apply skips it. If want itself is unknown, neither
		// branch below runs and GL keeps its setting.
		if (( applied.mCaps [ i ] != FLAG_UNKNOWN ) && ( applied.mCaps [ i ] == want )) continue;
		if ( want == 1 ) {
			g_kgeGL.Enable ( CAP_ENUMS [ i ]);
		}
		else if ( want == 0 ) {
			g_kgeGL.Disable ( CAP_ENUMS [ i ]);
		}
		applied.mCaps [ i ] = want;
	}
}

//----------------------------------------------------------------//
void KGERenderState::ApplyProgram () {

	if ( sShadow.mPending.mProgram == sShadow.mApplied.mProgram ) return;
	g_kgeGL.UseProgram ( sShadow.mPending.mProgram );
	sShadow.mApplied.mProgram = sShadow.mPending.mProgram;
}

//----------------------------------------------------------------//
// A vertex array object keeps its own array buffer and attribute records;
// only its element buffer may need binding again.
void KGERenderState::ApplyVertexArray () {

	DeferredState& pending = sShadow.mPending;
	DeferredState& applied = sShadow.mApplied;
	u32& pendingElements = pending.mBuffers [ ELEMENT_BUFFER_SLOT ];
	u32& appliedElements = applied.mBuffers [ ELEMENT_BUFFER_SLOT ];

	// Taken before the array changes; a switch to another array object overrides it below.
	bool rebindElements = pendingElements != appliedElements;
	if ( pending.mVertexArray != applied.mVertexArray ) {
		g_kgeGL.BindVertexArray ( pending.mVertexArray );
		applied.mVertexArray = pending.mVertexArray;
		if ( applied.mVertexArray == 0 ) {
			// The records were last compared before an array object was bound, so returning to
			// array 0 sends the enabled ones again.
			sShadow.mAttribsUnknown = true;
			ApplyVertexAttribs ( false );
			return;
		}
		// The element binding belongs to the array object. Going from array 3 to array 5 with
		// element buffer 8 wanted throughout, the two names match, yet 8 still has to be bound for
		// array 5.
		rebindElements = true;
	}

	if ( applied.mVertexArray == 0 ) {
		ApplyVertexAttribs ( false );
	}
	else if ( rebindElements ) {
		g_kgeGL.BindBuffer ( GL_ELEMENT_ARRAY_BUFFER, pendingElements );
		appliedElements = pendingElements;
	}
}

//----------------------------------------------------------------//
void KGERenderState::ApplyVertexAttribs ( bool force ) {

	DeferredState& pending = sShadow.mPending;
	DeferredState& applied = sShadow.mApplied;
	// With buffered state off, each pass that gets beyond the check below sends the enabled arrays
	// and all enable flags again, whatever the records say.
	bool fullResend = !sShadow.mBufferedState;
	bool forced = force || sShadow.mAttribsUnknown;

	if ( AttribsUpToDate ( forced )) {
		// Reached with the flag set only when no array is enabled and the flags agree, so no
		// doubtful record is in use.
		sShadow.mAttribsUnknown = false;
		return;
	}

	// a forced pass unbinds the element buffer while it rebinds the arrays
	// and leaves it to the next apply
	u32 savedElements = pending.mBuffers [ ELEMENT_BUFFER_SLOT ];
	// This tests force, not forced: a pass caused only by mAttribsUnknown keeps the element buffer
	// bound.
	if ( force && savedElements ) {
		g_kgeGL.BindBuffer ( GL_ELEMENT_ARRAY_BUFFER, 0 );
		pending.mBuffers [ ELEMENT_BUFFER_SLOT ] = 0;
		applied.mBuffers [ ELEMENT_BUFFER_SLOT ] = 0;
	}
	// VertexAttribPointer ties an attribute to the array buffer bound at that moment, so the bind
	// has to come before the loop.
	g_kgeGL.BindBuffer ( GL_ARRAY_BUFFER, pending.mBuffers [ ARRAY_BUFFER_SLOT ]);
	applied.mBuffers [ ARRAY_BUFFER_SLOT ] = pending.mBuffers [ ARRAY_BUFFER_SLOT ];
	g_kgeGL.BindBuffer ( GL_ELEMENT_ARRAY_BUFFER, pending.mBuffers [ ELEMENT_BUFFER_SLOT ]);
	applied.mBuffers [ ELEMENT_BUFFER_SLOT ] = pending.mBuffers [ ELEMENT_BUFFER_SLOT ];
	if ( force ) {
		pending.mBuffers [ ELEMENT_BUFFER_SLOT ] = savedElements;
	}

	for ( u32 i = 0; i <= sShadow.mHighestAttrib; ++i ) {
		const VertexAttrib& want = pending.mAttribs [ i ];
		VertexAttrib& have = applied.mAttribs [ i ];

		bool changed = want.mEnabled && ( fullResend || forced || !SameAttribFields ( want, have ));
		if ( changed ) {
			g_kgeGL.VertexAttribPointer ( i, ( GLint )want.mCount, want.mType, want.mNormalized ? GL_TRUE : GL_FALSE, ( GLsizei )want.mStride, want.mPointer );
		}
		// The enable flag can change alone: if attribute 2 was enabled, is now disabled and
		// nothing is forced, only DisableVertexAttribArray ( 2 ) is sent for it.
		if ( fullResend || forced || changed || ( want.mEnabled != have.mEnabled )) {
			if ( want.mEnabled ) {
				g_kgeGL.EnableVertexAttribArray ( i );
			}
			else {
				g_kgeGL.DisableVertexAttribArray ( i );
			}
			have.mEnabled = want.mEnabled;
		}
		// The record of a disabled array is not copied, so it still tells what GL last received
		// and can be compared when the array is enabled again.
		if ( changed ) {
			have = want;
		}
	}
	sShadow.mAttribsUnknown = false;
}

//----------------------------------------------------------------//
void KGERenderState::BindBuffer ( u32 target, u32 name, bool force ) {

	u32 slot = BufferSlot ( target );
	if ( !CheckBufferSlot ( slot, target )) return;
	// Asking again for the pending name without force changes nothing, so the counter stays as it
	// is.
	if (( sShadow.mPending.mBuffers [ slot ] != name ) || force ) {
		++sVertexGeneration;
	}
	sShadow.mPending.mBuffers [ slot ] = name;
	if ( force ) {
		sShadow.mApplied.mBuffers [ slot ] = NO_BINDING;
	}
}

//----------------------------------------------------------------//
void KGERenderState::BindVertexArray ( u32 name, bool now ) {
	++sVertexGeneration;

	// Recorded for an immediate bind too, or the next apply would switch back to the array that
	// was pending before.
	sShadow.mPending.mVertexArray = name;
	if ( now ) {
		g_kgeGL.BindVertexArray ( name );
		sShadow.mApplied.mVertexArray = name;
		// the attribute records describe the array object left behind
		sShadow.mAttribsUnknown = true;
	}
}

//----------------------------------------------------------------//
void KGERenderState::BlendEquation ( u32 mode ) {
	sShadow.mPending.mBlendEquation = mode;
}

//----------------------------------------------------------------//
void KGERenderState::BlendFunc ( u32 source, u32 destination ) {
	// Only the last pair before an apply counts: switching to another pair and back in between
	// costs no GL call.
	sShadow.mPending.mBlendSource = source;
	sShadow.mPending.mBlendDestination = destination;
}

//----------------------------------------------------------------//
void KGERenderState::Disable ( u32 cap ) {
	SetCap ( cap, 0 );
}

//----------------------------------------------------------------//
void KGERenderState::DisableVertexAttribArray ( u32 index ) {
	++sVertexGeneration;
	if ( !CheckAttribIndex ( index )) return;
	// The rest of the record stays, so enabling the array later uses the same pointer and format.
	sShadow.mPending.mAttribs [ index ].mEnabled = false;
}

//----------------------------------------------------------------//
void KGERenderState::DisableVertexAttribArrays () {
	++sVertexGeneration;
	for ( VertexAttrib& attrib : sShadow.mPending.mAttribs ) {
		attrib.mEnabled = false;
	}
}

//----------------------------------------------------------------//
void KGERenderState::Enable ( u32 cap ) {
	SetCap ( cap, 1 );
}

//----------------------------------------------------------------//
void KGERenderState::EnableVertexAttribArray ( u32 index ) {
	++sVertexGeneration;
	if ( !CheckAttribIndex ( index )) return;
	// This does not raise the highest index. An apply looks at this attribute only once
	// VertexAttribPointer has been given this index or a higher one.
	sShadow.mPending.mAttribs [ index ].mEnabled = true;
}

//----------------------------------------------------------------//
// A type of 0 matches no pending record, so every enabled one goes again.
void KGERenderState::InvalidateVertexAttribPointers () {
	++sVertexGeneration;
	// mEnabled is left alone because it still matches GL, so disabled arrays cause no calls.
	for ( VertexAttrib& attrib : sShadow.mApplied.mAttribs ) {
		attrib.mType = 0;
	}
}

//----------------------------------------------------------------//
void KGERenderState::UseProgram ( u32 name ) {
	sShadow.mPending.mProgram = name;
}

//----------------------------------------------------------------//
// The highest index only grows, so later applies keep checking arrays a
// previous format enabled.
void KGERenderState::VertexAttribPointer ( u32 index, u32 count, u32 type, bool normalized, u32 stride, const void* pointer ) {
	++sVertexGeneration;

	if ( !CheckAttribIndex ( index )) return;
	VertexAttrib& attrib = sShadow.mPending.mAttribs [ index ];
	attrib.mCount = count;
	attrib.mType = type;
	attrib.mNormalized = normalized;
	attrib.mStride = stride;
	// Only the address is kept. When the record is sent, it goes with the array buffer pending at
	// the apply, not the one pending at this call, so attributes sent in one pass share one
	// buffer. With a buffer bound, GL reads the value as a byte offset.
	attrib.mPointer = pointer;
	if ( index > sShadow.mHighestAttrib ) {
		sShadow.mHighestAttrib = index;
	}
}

//================================================================//
// KGERenderState: settings and diagnostics
//================================================================//

//----------------------------------------------------------------//
void KGERenderState::EnableBufferedState ( bool enable ) {
	++sVertexGeneration;
	// Passes keep mApplied up to date while this is off, so comparing can resume when it is turned
	// on again.
	sShadow.mBufferedState = enable;
}

//----------------------------------------------------------------//
u32 KGERenderState::GetCapIndex ( u32 cap ) {
	for ( u32 i = 0; i < TOTAL_CAPS; ++i ) {
		if ( CAP_ENUMS [ i ] == cap ) return i;
	}
	return CAP_NONE;
}

//----------------------------------------------------------------//
u32 KGERenderState::GetDrawCallDetail () {
	return sShadow.mDrawCallDetail;
}

//----------------------------------------------------------------//
const char* KGERenderState::GetDrawCallName () {
	return sShadow.mDrawCallName;
}

//----------------------------------------------------------------//
u32 KGERenderState::GetTextureUnitCount () {
	return ( u32 )sShadow.mTextures.size ();
}

//----------------------------------------------------------------//
void KGERenderState::Reset ( u32 textureUnits ) {
	// The counter is moved on rather than cleared, so counts taken before the reset do not match.
	// No GL call is made; only the copy is forgotten.
	++sVertexGeneration;
	sShadow.Reset ( textureUnits );
}

//----------------------------------------------------------------//
void KGERenderState::SetDrawCallName ( const char* name, u32 detail ) {
	// The text is not copied, so it must stay valid for as long as GetDrawCallName may hand it
	// out.
	sShadow.mDrawCallName = name;
	sShadow.mDrawCallDetail = detail;
}
