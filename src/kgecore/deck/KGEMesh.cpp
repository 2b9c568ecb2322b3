/*
 * Draws a vertex buffer, with or without an index buffer, as a deck item whose geometry and bounds
 * are the same for every index. DrawIndex checks that the mesh can be drawn, flushes the device's
 * batch, binds the vertices and sets the device state. It then either issues an array draw itself
 * or goes through OnDrawIndexed and DrawElements. The order matters, because DrawElements relies
 * on buffers its callers have already bound. The primitive type comes from Lua unchecked and is
 * tested at draw time, with one log message for each setting.
 */
#include "kgecore/deck/KGEMesh.h"
#include "kgecore/gfx/KGEGfxDevice.h"
#include "kgecore/gfx/KGEGpuZoneScope.h"
#include "kgecore/gfx/KGEIndexBuffer.h"
#include "kgecore/gfx/KGERenderState.h"
#include "kgecore/gfx/KGEShaderMgr.h"
#include "kgecore/gfx/KGETexture.h"
#include "kgecore/gfx/KGEVertexBuffer.h"
#include "kgecore/core/KGELogMgr.h"

namespace {

const char* const DRAW_ARRAYS_NAME = "KGEMesh::DrawIndex";
const char* const DRAW_ELEMENTS_NAME = "KGEMesh::OnDrawIndexed";

} // namespace

//================================================================//
// KGEMesh
//================================================================//

//----------------------------------------------------------------//
// The vertex buffer's bounds, whatever the index.
void KGEMesh::ComputeBounds ( USBox& bounds, u32 ) {
	KGEVertexBuffer* vertexBuffer = this->mVertexBuffer.Get ();
	if ( vertexBuffer ) {
		bounds = vertexBuffer->GetBounds ();
	}
	else {
		bounds.Init ( 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f );
	}
}

//----------------------------------------------------------------//
void KGEMesh::ComputeMaxBounds ( USBox& bounds ) {
	// ComputeBounds ignores its index, so 0 serves here although deck indices start at 1.
	this->ComputeBounds ( bounds, 0 );
}

//----------------------------------------------------------------//
// The batch holds primitives drawn with its own attributes, so it is drawn
// before the buffer's replace them.
void KGEMesh::DrawIndex ( u32 index, float, float, float, float, float, float, const u32* ) {

	KGEVertexBuffer* vertexBuffer = this->mVertexBuffer.Get ();
	KGEGfxDevice* device = KGEGfxDevice::Find ();
	// These tests come before the flush, so a mesh that can't be drawn doesn't break up the
	// current batch. The primitive type is tested last, so a bad one is reported only once the
	// mesh could otherwise be drawn.
	if ( !( vertexBuffer && vertexBuffer->IsDrawable () && device && this->IsDrawablePrimType ())) return;

	device->Flush ();
	if ( !vertexBuffer->Bind ()) return;

	device->SetCPUVertexFrames ( 0, 0 );
	device->SetCPUUVFrames ( 0, 1 );
	device->ApplyGfxState ( this->mTexture.Get ());
	device->SetPenWidth ( this->mPenWidth );
	device->SetPointSize ( this->mPointSize );

	// With an index buffer set, the array draw below is never used, even if that buffer fails to
	// bind; the mesh then draws nothing.
	if ( this->mIndexBuffer.Get ()) {
		this->OnDrawIndexed ( *device, index );
		return;
	}

	u32 count = vertexBuffer->GetVertexCount ();
	device->BeginDrawCall ( DRAW_ARRAYS_NAME, 0 );
	zl_gpu_begin_draw_call ( KGEGpuEventSink::EVENT_DRAW_ARRAYS, this->mPrimType, count );
	// An array draw takes no indices, so the element buffer binding is cleared. This has to come
	// before ApplyPending, which is the last step ahead of the direct GL call.
	KGERenderState::BindBuffer ( GL_ELEMENT_ARRAY_BUFFER, 0 );
	KGERenderState::ApplyPending ();
	g_kgeGL.DrawArrays ( this->mPrimType, 0, ( GLsizei )count );
	zl_gpu_end_draw_call ();
	device->EndDrawCall ();
}

//----------------------------------------------------------------//
void KGEMesh::DrawElements ( KGEGfxDevice& device, KGEIndexBuffer& indexBuffer, const char* name, u32 first, u32 count ) {

	KGEVertexBuffer* vertexBuffer = this->mVertexBuffer.Get ();
	// GL would fetch vertices past the end of the buffer for an index that is too large, so the
	// range is tested against the vertex count before a draw call is opened. Leaving here keeps
	// the begin and end calls paired.
	if ( !( vertexBuffer && indexBuffer.FitsVertices ( first, count, vertexBuffer->GetVertexCount ()))) return;

	device.BeginDrawCall ( name, 0 );
	zl_gpu_begin_draw_call ( KGEGpuEventSink::EVENT_DRAW_ELEMENTS, this->mPrimType, count );
	KGERenderState::ApplyPending ();
	// With an element buffer bound, GL takes the pointer argument as a byte offset into it.
	// Indices are 16 bits wide, so first = 6 becomes an offset of 12. The caller must have bound
	// the index buffer already.
	g_kgeGL.DrawElements ( this->mPrimType, ( GLsizei )count, GL_UNSIGNED_SHORT, reinterpret_cast < const void* >(( uintptr_t )( first * sizeof ( u16 ))));
	zl_gpu_end_draw_call ();
	device.EndDrawCall ();
}

//----------------------------------------------------------------//
KGEMesh::KGEMesh () {
	RTTI_BEGIN
		RTTI_EXTEND ( KGEDeck )
	RTTI_END

	this->mContentMask = 1;
	this->mDefaultShader = KGEShaderMgr::MESH_SHADER;
}

//----------------------------------------------------------------//
KGEMesh::~KGEMesh () {
	// Both references are let go through Set, with this mesh named as their owner, just as the Lua
	// setters took them.
	this->mIndexBuffer.Set ( *this, nullptr );
	this->mVertexBuffer.Set ( *this, nullptr );
}

//----------------------------------------------------------------//
// The whole index buffer, for every index.
void KGEMesh::OnDrawIndexed ( KGEGfxDevice& device, u32 ) {

	KGEIndexBuffer* indexBuffer = this->mIndexBuffer.Get ();
	// The bind has to succeed before DrawElements, which passes only an offset and so reads
	// whatever element buffer is bound.
	if ( !( indexBuffer && indexBuffer->Bind ())) return;
	this->DrawElements ( device, *indexBuffer, DRAW_ELEMENTS_NAME, 0, indexBuffer->GetIndexCount ());
}

//----------------------------------------------------------------//
// GL would refuse the draw of another type with an error, and the GPU
// profiler counts no primitives of it: such a mesh is not drawn at all.
bool KGEMesh::IsDrawablePrimType () {

	switch ( this->mPrimType ) {
		case GL_POINTS:
		case GL_LINES:
		case GL_LINE_LOOP:
		case GL_LINE_STRIP:
		case GL_TRIANGLES:
		case GL_TRIANGLE_STRIP:
		case GL_TRIANGLE_FAN:
			return true;
	}
	// DrawIndex may come here for each draw, so the flag keeps a bad type from filling the log.
	if ( !this->mPrimTypeReported ) {
		KGELogMgr::Log ( KGELogMgr::LOG_ERROR, "%s: %u is no primitive type; the mesh draws nothing\n", this->TypeName (), this->mPrimType );
		this->mPrimTypeReported = true;
	}
	return false;
}

//----------------------------------------------------------------//
void KGEMesh::SetPrimType ( u32 primType ) {
	this->mPrimType = primType;
	// Cleared so that a newly set bad type is reported again, even if it equals the last one.
	this->mPrimTypeReported = false;
}

//================================================================//
// KGEMesh: Lua
//================================================================//

//----------------------------------------------------------------//
void KGEMesh::RegisterClassTable ( KGELuaState& state ) {

	KGEDeck::RegisterClassTable ( state );

	// The constants offered to Lua are the same seven types that IsDrawablePrimType accepts; a
	// change to one set needs the same change in the other.
	KGE_LUA_CONSTANT ( state, GL_POINTS );
	KGE_LUA_CONSTANT ( state, GL_LINES );
	KGE_LUA_CONSTANT ( state, GL_TRIANGLES );
	KGE_LUA_CONSTANT ( state, GL_LINE_LOOP );
	KGE_LUA_CONSTANT ( state, GL_LINE_STRIP );
	KGE_LUA_CONSTANT ( state, GL_TRIANGLE_FAN );
	KGE_LUA_CONSTANT ( state, GL_TRIANGLE_STRIP );
}

//----------------------------------------------------------------//
void KGEMesh::RegisterInterfaceTable ( KGELuaState& state ) {

	KGEDeck::RegisterInterfaceTable ( state );

	static const luaL_Reg methods [] = {
		{ "setIndexBuffer",     _setIndexBuffer },
		{ "setPenWidth",        _setPenWidth },
		{ "setPointSize",       _setPointSize },
		{ "setPrimType",        _setPrimType },
		{ "setVertexBuffer",    _setVertexBuffer },
		{ nullptr, nullptr },
	};
	KGELuaClass::SetFunctions ( state, methods );
}

//----------------------------------------------------------------//
// lua: mesh:setIndexBuffer ( [ indexBuffer ])
// Anything but an index buffer clears it.
int KGEMesh::_setIndexBuffer ( lua_State* L ) {
	// Clearing sends the mesh back to the array draw of all its vertices. The bounds aren't marked
	// dirty, since they come from the vertex buffer alone.
	KGE_LUA_SETUP ( KGEMesh, "U" )
	self->mIndexBuffer.Set ( *self, state.GetObjectArg < KGEIndexBuffer >( 2, true ));
	return 0;
}

//----------------------------------------------------------------//
// lua: mesh:setPenWidth ( width )
int KGEMesh::_setPenWidth ( lua_State* L ) {
	KGE_LUA_SETUP ( KGEMesh, "UN" )
	self->mPenWidth = state.ValueOr < float >( 2, 1.0f );
	return 0;
}

//----------------------------------------------------------------//
// lua: mesh:setPointSize ( size )
int KGEMesh::_setPointSize ( lua_State* L ) {
	KGE_LUA_SETUP ( KGEMesh, "UN" )
	self->mPointSize = state.ValueOr < float >( 2, 1.0f );
	return 0;
}

//----------------------------------------------------------------//
// lua: mesh:setPrimType ( primType )
// The number as an unsigned 32-bit value, as it is.
int KGEMesh::_setPrimType ( lua_State* L ) {
	// A missing argument gives 0, which is GL_POINTS. Going through SetPrimType rather than the
	// field also resets the report flag.
	KGE_LUA_SETUP ( KGEMesh, "UN" )
	self->SetPrimType ( state.ValueOr < u32 >( 2, 0 ));
	return 0;
}

//----------------------------------------------------------------//
// lua: mesh:setVertexBuffer ( [ vertexBuffer ])
int KGEMesh::_setVertexBuffer ( lua_State* L ) {
	KGE_LUA_SETUP ( KGEMesh, "U" )
	self->mVertexBuffer.Set ( *self, state.GetObjectArg < KGEVertexBuffer >( 2, true ));
	// ComputeBounds reads the vertex buffer, so bounds worked out from the previous one no longer
	// hold.
	self->SetBoundsDirty ();
	return 0;
}
