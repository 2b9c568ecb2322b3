#include "kgecore/gfx/KGEVertexBuffer.h"
#include "kgecore/gfx/KGEGfxDevice.h"
#include "kgecore/gfx/KGERenderState.h"
#include "kgecore/gfx/KGEVertexFormat.h"
#include "kgecore/core/KGELogMgr.h"

namespace {

//----------------------------------------------------------------//
// The buffer a writing function may write; null, with the script's error
// logged, once the GL buffer is made.
KGEVertexBuffer* WritableSelf ( KGELuaState& state, KGEVertexBuffer* self ) {
	if ( self->CanWrite ()) return self;
	KGELogMgr::LogForState ( state, KGELogMgr::LOG_ERROR, "KGEVertexBuffer: vertices are written before the buffer is first bound; this write is refused" );
	return nullptr;
}

} // namespace

//================================================================//
// KGEVertexBuffer
//================================================================//

//----------------------------------------------------------------//
// Client-side vertices are pointed at in memory; nothing to do without bytes.
void KGEVertexBuffer::BindClientSide () {

	KGEGfxDevice* device = KGEGfxDevice::Find ();
	if ( this->mClientSide && this->mBytes.Size () && device ) {
		device->SetVertexFormat ( this->mFormat.Get (), this->mBytes.Data (), false );
	}
}

//----------------------------------------------------------------//
void KGEVertexBuffer::BindOnGPU () {

	if ( !this->mGLBufferID ) {
		this->BindClientSide ();
		return;
	}
	KGEGfxDevice* device = KGEGfxDevice::Find ();
	if ( !device->GetCaps ().IsVertexArraySupported ()) {
		// without array objects the layout goes to GL with every bind
		KGERenderState::BindBuffer ( GL_ARRAY_BUFFER, this->mGLBufferID );
		device->SetVertexFormat ( this->mFormat.Get (), nullptr, false );
		return;
	}
	if ( !this->mVertexArrayID ) {
		this->RecordVertexArray ();
	}
	this->BindVertexArray ();
}

//----------------------------------------------------------------//
void KGEVertexBuffer::BindVertexArray () {

	KGEGfxDevice::Get ()->SetVertexFormat ( this->mFormat.Get (), this, true );
	KGERenderState::BindVertexArray ( this->mVertexArrayID );
}

//----------------------------------------------------------------//
void KGEVertexBuffer::Bless () {

	this->mBounds.Init ( 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f );
	KGEVertexFormat* format = this->mFormat.Get ();
	if ( format ) {
		format->ComputeBounds ( this->mBytes.Data (), this->mStream.GetLength (), this->mBounds );
	}
}

//----------------------------------------------------------------//
USBox KGEVertexBuffer::ComputeIndexedBounds ( const u16* indices, u32 totalIndices ) {

	USBox bounds;
	bounds.Init ( 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f );
	KGEVertexFormat* format = this->mFormat.Get ();
	if ( format && this->GetVertexCount ()) {
		USBox computed;
		if ( format->ComputeBoundsIndexed ( this->mBytes.Data (), this->mStream.GetLength (), indices, totalIndices, computed )) {
			bounds = computed;
		}
	}
	return bounds;
}

//----------------------------------------------------------------//
// Buffer objects come with GL 1.5; a context that cannot run the mesh
// shaders gets none.
void KGEVertexBuffer::CreateOnGPU () {

	KGEGfxDevice* device = KGEGfxDevice::Find ();
	if ( !( this->mBytes.Size () && !this->mClientSide && device && device->GetCaps ().IsProgrammable ())) return;

	g_kgeGL.GenBuffers ( 1, &this->mGLBufferID );
	if ( !this->mGLBufferID ) return;
	KGERenderState::BindBuffer ( GL_ARRAY_BUFFER, this->mGLBufferID );
	KGERenderState::BufferData ( GL_ARRAY_BUFFER, this->mStream.GetLength (), this->mBytes.Data (), GL_STATIC_DRAW );
	KGERenderState::BindBuffer ( GL_ARRAY_BUFFER, 0 );
}

//----------------------------------------------------------------//
void KGEVertexBuffer::DeleteOnGPU () {

	if ( this->mGLBufferID ) {
		KGERenderState::DeleteBuffers ( 1, &this->mGLBufferID );
	}
	if ( this->mVertexArrayID ) {
		KGERenderState::DeleteVertexArrays ( 1, &this->mVertexArrayID );
	}
	this->ForgetGPUHandle ();
}

//----------------------------------------------------------------//
void KGEVertexBuffer::ForgetGPUHandle () {
	this->mGLBufferID = 0;
	this->mVertexArrayID = 0;
}

//----------------------------------------------------------------//
void KGEVertexBuffer::FreeCPUData () {
	this->mBytes.Clear ();
	this->mStream.SetBuffer ( nullptr, 0, 0 );
	this->mFormat.Set ( *this, nullptr );
}

//----------------------------------------------------------------//
u32 KGEVertexBuffer::GetVertexCount () {
	KGEVertexFormat* format = this->mFormat.Get ();
	u32 vertexSize = format ? format->GetVertexSize () : 0;
	return vertexSize ? this->mStream.GetLength () / vertexSize : 0;
}

//----------------------------------------------------------------//
bool KGEVertexBuffer::HasGPUHandle () {
	if ( !this->mFormat.Get ()) return false;
	return ( this->mClientSide && this->mBytes.Size ()) || this->mVertexArrayID || this->mGLBufferID;
}

//----------------------------------------------------------------//
bool KGEVertexBuffer::IsDrawable () {
	return this->mFormat.Get () && this->mStream.GetLength ();
}

//----------------------------------------------------------------//
KGEVertexBuffer::KGEVertexBuffer () {
	RTTI_BEGIN
		RTTI_EXTEND ( KGEGfxResource )
	RTTI_END

	this->mBounds.Init ( 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f );
}

//----------------------------------------------------------------//
KGEVertexBuffer::~KGEVertexBuffer () {
	this->Clear ();
}

//----------------------------------------------------------------//
// The format binds into a new array object over this buffer. The array
// object must not capture an index buffer, so the element binding is held
// at 0 while the attributes go in; the batch is drawn first, since its own
// attributes are about to be replaced.
void KGEVertexBuffer::RecordVertexArray () {

	KGEGfxDevice::Get ()->ClearVertexFormat ();

	g_kgeGL.GenVertexArrays ( 1, &this->mVertexArrayID );
	KGERenderState::BindVertexArray ( this->mVertexArrayID, true );
	KGERenderState::BindBuffer ( GL_ARRAY_BUFFER, this->mGLBufferID );
	this->mFormat.Get ()->Bind ( nullptr );
	KGERenderState::ApplyVertexAttribs ( true );
	KGERenderState::BindVertexArray ( 0, true );
}

//----------------------------------------------------------------//
// The resource state stays: a cleared buffer binds again only after the
// resources are reloaded.
bool KGEVertexBuffer::Reserve ( u32 size ) {

	if ( size > MAX_BYTES ) {
		KGELogMgr::Log ( KGELogMgr::LOG_ERROR, "KGEVertexBuffer: %u bytes asked for, at most %u can be reserved", size, MAX_BYTES );
		return false;
	}
	this->mBytes.Clear ();
	if ( size ) {
		this->mBytes.Resize ( size );
	}
	this->mStream.SetBuffer ( this->mBytes.Data (), size, 0 );
	return true;
}

//----------------------------------------------------------------//
void KGEVertexBuffer::Reset () {
	this->mStream.SetBuffer ( this->mBytes.Data (), this->mBytes.Size (), 0 );
}

//----------------------------------------------------------------//
// A format is given once by native owners.
void KGEVertexBuffer::SetFormat ( KGEVertexFormat* format ) {
	KGE_ASSERT_TEXT ( !this->mFormat.Get (), "!this->mFormat" );
	this->mFormat.Set ( *this, format );
}

//================================================================//
// KGEVertexBuffer: Lua
//================================================================//

//----------------------------------------------------------------//
// The resource's own functions (getAge, softRelease) are not offered here.
void KGEVertexBuffer::RegisterClassTable ( KGELuaState& state ) {
	KGEGfxState::RegisterClassTable ( state );
}

//----------------------------------------------------------------//
void KGEVertexBuffer::RegisterInterfaceTable ( KGELuaState& state ) {

	KGEGfxState::RegisterInterfaceTable ( state );

	static const luaL_Reg methods [] = {
		{ "bless",              _bless },
		{ "release",            _release },
		{ "reserve",            _reserve },
		{ "reserveVerts",       _reserveVerts },
		{ "reset",              _reset },
		{ "setFormat",          _setFormat },
		{ "writeColor32",       _writeColor32 },
		{ "writeFloat",         _writeFloat },
		{ "writeInt8",          _writeInt8 },
		{ "writeInt16",         _writeInt16 },
		{ "writeInt32",         _writeInt32 },
		{ nullptr, nullptr },
	};
	KGELuaClass::SetFunctions ( state, methods );
}

//----------------------------------------------------------------//
// Arguments 2 and on, each as a TYPE; what is not a number writes 0.
template < typename TYPE >
int KGEVertexBuffer::WriteNumbers ( lua_State* L ) {
	KGE_LUA_SETUP ( KGEVertexBuffer, "U" )
	if ( !WritableSelf ( state, self )) return 0;

	int top = state.StackTop ();
	for ( int i = 2; i <= top; ++i ) {
		self->mStream.Write < TYPE >( state.ValueOr < TYPE >( i, 0 ));
	}
	return 0;
}

//----------------------------------------------------------------//
// lua: buffer:bless ()
int KGEVertexBuffer::_bless ( lua_State* L ) {
	KGE_LUA_SETUP ( KGEVertexBuffer, "U" )
	self->Bless ();
	return 0;
}

//----------------------------------------------------------------//
// lua: buffer:release ()
// Frees the vertices and drops the format.
int KGEVertexBuffer::_release ( lua_State* L ) {
	KGE_LUA_SETUP ( KGEVertexBuffer, "U" )
	self->Clear ();
	return 0;
}

//----------------------------------------------------------------//
// lua: buffer:reserve ( bytes )
int KGEVertexBuffer::_reserve ( lua_State* L ) {
	KGE_LUA_SETUP ( KGEVertexBuffer, "UN" )
	self->Reserve ( state.ValueOr < u32 >( 2, 0 ));
	return 0;
}

//----------------------------------------------------------------//
// lua: buffer:reserveVerts ( count )
// Only with a format, which gives the vertex size.
int KGEVertexBuffer::_reserveVerts ( lua_State* L ) {
	KGE_LUA_SETUP ( KGEVertexBuffer, "UN" )
	KGEVertexFormat* format = self->mFormat.Get ();
	if ( !format ) return 0;
	u64 bytes = ( u64 )state.ValueOr < u32 >( 2, 0 ) * format->GetVertexSize ();
	self->Reserve ( bytes > MAX_BYTES ? MAX_BYTES + 1 : ( u32 )bytes );
	return 0;
}

//----------------------------------------------------------------//
// lua: buffer:reset ()
int KGEVertexBuffer::_reset ( lua_State* L ) {
	KGE_LUA_SETUP ( KGEVertexBuffer, "U" )
	self->Reset ();
	return 0;
}

//----------------------------------------------------------------//
// lua: buffer:setFormat ( [ format ])
// A format that changes under a made GL buffer makes it again at the next
// bind, in the new layout.
int KGEVertexBuffer::_setFormat ( lua_State* L ) {
	KGE_LUA_SETUP ( KGEVertexBuffer, "U" )
	KGEVertexFormat* format = state.GetObjectArg < KGEVertexFormat >( 2, true );
	if ( format == self->mFormat.Get ()) return 0;
	self->mFormat.Set ( *self, format );
	if ( self->GetState () == STATE_READY ) {
		self->Load ();
	}
	return 0;
}

//----------------------------------------------------------------//
// lua: buffer:writeColor32 ( [ r, g, b, a ])
// Each channel from 0 to 1, default 1; red in the first byte.
int KGEVertexBuffer::_writeColor32 ( lua_State* L ) {
	KGE_LUA_SETUP ( KGEVertexBuffer, "U" )
	if ( !KGENumberArgs::AreFinite ( state, 2, 5 )) return 0;
	if ( !WritableSelf ( state, self )) return 0;
	self->mStream.Write < u32 >( state.ReadColor32 ( 2, 1.0f, 1.0f, 1.0f, 1.0f ));
	return 0;
}

//----------------------------------------------------------------//
// lua: buffer:writeFloat ( ... )
int KGEVertexBuffer::_writeFloat ( lua_State* L ) {
	return WriteNumbers < float >( L );
}

//----------------------------------------------------------------//
// lua: buffer:writeInt8 ( ... )
int KGEVertexBuffer::_writeInt8 ( lua_State* L ) {
	return WriteNumbers < u8 >( L );
}

//----------------------------------------------------------------//
// lua: buffer:writeInt16 ( ... )
int KGEVertexBuffer::_writeInt16 ( lua_State* L ) {
	return WriteNumbers < u16 >( L );
}

//----------------------------------------------------------------//
// lua: buffer:writeInt32 ( ... )
int KGEVertexBuffer::_writeInt32 ( lua_State* L ) {
	return WriteNumbers < u32 >( L );
}
