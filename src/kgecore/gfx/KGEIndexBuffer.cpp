/*
 * Keeps 16-bit indices in memory, makes a GL element array buffer from them, and checks spans of
 * indices against a vertex count so that a caller can refuse a draw. Reserve sizes and zeroes the
 * array and SetIndex fills it; CreateOnGPU uploads the whole array, and BindOnGPU selects the
 * buffer made from it. FitsVertices leans on a cached largest index that holds until
 * IndicesChanged drops it. The Lua functions at the end turn 1-based script numbers into the
 * 0-based ones used here.
 */
#include "kgecore/gfx/KGEIndexBuffer.h"
#include "kgecore/gfx/KGEGfxDevice.h"
#include "kgecore/gfx/KGERenderState.h"
#include "kgecore/core/KGELogMgr.h"

#include <algorithm>

//================================================================//
// KGEIndexBuffer
//================================================================//

//----------------------------------------------------------------//
void KGEIndexBuffer::BindOnGPU () {
	if ( this->mGLBufferID ) {
		KGERenderState::BindBuffer ( GL_ELEMENT_ARRAY_BUFFER, this->mGLBufferID );
	}
}

//----------------------------------------------------------------//
// Buffer objects come with GL 1.5; a context that cannot run the mesh
// shaders gets none.
void KGEIndexBuffer::CreateOnGPU () {

	KGEGfxDevice* device = KGEGfxDevice::Find ();
	// On any of these returns mGLBufferID stays 0, which HasGPUHandle reports as no buffer and
	// BindOnGPU passes over.
	if ( !( this->mIndices.Size () && device && device->GetCaps ().IsProgrammable ())) return;

	g_kgeGL.GenBuffers ( 1, &this->mGLBufferID );
	if ( !this->mGLBufferID ) return;
	// GL fills whichever buffer is bound to the target, so the bind comes first. The size below is
	// in bytes: 6 indices upload 12.
	KGERenderState::BindBuffer ( GL_ELEMENT_ARRAY_BUFFER, this->mGLBufferID );
	KGERenderState::BufferData ( GL_ELEMENT_ARRAY_BUFFER, this->mIndices.Size () * sizeof ( u16 ), this->mIndices.Data (), GL_STATIC_DRAW );
}

//----------------------------------------------------------------//
void KGEIndexBuffer::DeleteOnGPU () {
	if ( this->mGLBufferID ) {
		KGERenderState::DeleteBuffers ( 1, &this->mGLBufferID );
	}
	this->mGLBufferID = 0;
}

//----------------------------------------------------------------//
// The largest index is found once per change of the indices; only a buffer
// holding an index beyond the vertices has its span read at each draw.
bool KGEIndexBuffer::FitsVertices ( u32 first, u32 count, u32 totalVertices ) {

	if ( this->SpanFits ( first, count, totalVertices )) return true;
	// The span is logged 1-based, as scripts count: first 0 and count 6 read as indices 1 to 6.
	// The flag keeps a mesh refused at every frame from filling the log.
	if ( !this->mReportedBeyond ) {
		KGELogMgr::Log ( KGELogMgr::LOG_ERROR, "KGEIndexBuffer: indices %u to %u name vertices beyond the %u there are, or lie beyond the %u indices; nothing of them is drawn", first + 1, first + count, totalVertices, this->mIndices.Size ());
		this->mReportedBeyond = true;
	}
	return false;
}

//----------------------------------------------------------------//
void KGEIndexBuffer::FreeCPUData () {
	this->mIndices.Clear ();
	this->IndicesChanged ();
}

//----------------------------------------------------------------//
void KGEIndexBuffer::IndicesChanged () {
	this->mMaxIndexValid = false;
	this->mReportedBeyond = false;
}

//----------------------------------------------------------------//
KGEIndexBuffer::KGEIndexBuffer () {
	RTTI_BEGIN
		RTTI_EXTEND ( KGEGfxResource )
	RTTI_END
}

//----------------------------------------------------------------//
KGEIndexBuffer::~KGEIndexBuffer () {
	// Virtual calls made from here still reach this class's overrides; once the base destructor
	// runs they no longer would.
	this->Clear ();
}

//----------------------------------------------------------------//
bool KGEIndexBuffer::Reserve ( u32 count ) {

	// Tested before Clear, so a refused count leaves the old indices as they were.
	if ( count > MAX_INDICES ) {
		KGELogMgr::Log ( KGELogMgr::LOG_ERROR, "KGEIndexBuffer: %u indices asked for, at most %u can be reserved", count, MAX_INDICES );
		return false;
	}
	this->Clear ();
	this->mIndices.Init ( count );
	std::fill ( this->mIndices.Data (), this->mIndices.Data () + count, ( u16 )0 );
	this->Load ();
	return true;
}

//----------------------------------------------------------------//
bool KGEIndexBuffer::SpanFits ( u32 first, u32 count, u32 totalVertices ) {

	u32 size = this->mIndices.Size ();
	// Subtracting, rather than adding first and count, keeps the test from overflowing: with 6
	// indices, first 4 and count 3, 3 > 2 refuses the span. The first test keeps size - first from
	// wrapping below zero.
	if (( first > size ) || ( count > size - first )) return false;

	const u16* indices = this->mIndices.Data ();
	if ( !this->mMaxIndexValid ) {
		this->mMaxIndex = size ? *std::max_element ( indices, indices + size ) : 0;
		this->mMaxIndexValid = true;
	}
	// If the largest of all indices fits, so does the span. Otherwise the span itself decides:
	// with indices 0, 1, 2, 9 and 4 vertices, first 0 and count 3 still fits. An empty span must
	// return here, since max_element would give the end of the range, which must not be read.
	if (( this->mMaxIndex < totalVertices ) || !count ) return true;
	return *std::max_element ( indices + first, indices + first + count ) < totalVertices;
}

//----------------------------------------------------------------//
void KGEIndexBuffer::SetIndex ( u32 index, u16 value ) {
	// CreateOnGPU uploads the array changed here. The cached largest index may no longer hold
	// afterwards, so it is dropped.
	if ( index < this->mIndices.Size ()) {
		this->mIndices [ index ] = value;
		this->IndicesChanged ();
	}
}

//================================================================//
// KGEIndexBuffer: Lua
//================================================================//

//----------------------------------------------------------------//
// The resource's own functions (getAge, softRelease) are not offered here.
void KGEIndexBuffer::RegisterClassTable ( KGELuaState& state ) {
	KGEGfxState::RegisterClassTable ( state );
}

//----------------------------------------------------------------//
void KGEIndexBuffer::RegisterInterfaceTable ( KGELuaState& state ) {

	KGEGfxState::RegisterInterfaceTable ( state );

	static const luaL_Reg methods [] = {
		{ "release",            _release },
		{ "reserve",            _reserve },
		{ "setIndex",           _setIndex },
		{ nullptr, nullptr },
	};
	KGELuaClass::SetFunctions ( state, methods );
}

//----------------------------------------------------------------//
// lua: buffer:release ()
int KGEIndexBuffer::_release ( lua_State* L ) {
	KGE_LUA_SETUP ( KGEIndexBuffer, "U" )
	self->Clear ();
	return 0;
}

//----------------------------------------------------------------//
// lua: buffer:reserve ( count )
int KGEIndexBuffer::_reserve ( lua_State* L ) {
	KGE_LUA_SETUP ( KGEIndexBuffer, "UN" )
	self->Reserve ( state.ValueOr < u32 >( 2, 0 ));
	return 0;
}

//----------------------------------------------------------------//
// lua: buffer:setIndex ( index, value )
// Both 1-based; an index outside 1 .. count changes nothing.
int KGEIndexBuffer::_setIndex ( lua_State* L ) {
	// Index 0 wraps to 4294967295 and fails the bounds test in SetIndex. Values 1 to 65536 are
	// stored as 0 to 65535, the whole range of a u16.
	KGE_LUA_SETUP ( KGEIndexBuffer, "UNN" )
	self->SetIndex ( state.ValueOr < u32 >( 2, 1 ) - 1, ( u16 )( state.ValueOr < u32 >( 3, 1 ) - 1 ));
	return 0;
}
