/*
 * Draws one run of a shared index buffer for each deck index and keeps a bounding box per run, so
 * bounds queries read no vertices. Reserve makes the ranges, then SetIndexRange fills them and
 * needs both buffers attached by then; a UV transform per range is optional. Drawing and per-index
 * bounds both look up their range through RangeFor, so they agree on which one an index means.
 */
#include "kgecore/deck/KGEMeshDeck.h"
#include "kgecore/core/KGELogMessages.h"
#include "kgecore/core/KGELogMgr.h"
#include "kgecore/gfx/KGEGfxDevice.h"
#include "kgecore/gfx/KGEIndexBuffer.h"
#include "kgecore/gfx/KGEShaderMgr.h"
#include "kgecore/gfx/KGEVertexBuffer.h"
#include "kgecore/space/KGETransform.h"

namespace {

const char* const DRAW_RANGE_NAME = "KGEMeshDeck::OnDrawIndexed";

} // namespace

//================================================================//
// KGEMeshDeck
//================================================================//

//----------------------------------------------------------------//
void KGEMeshDeck::ComputeBounds ( USBox& bounds, u32 index ) {
	// The box is the one SetIndexRange stored, so vertices edited since then do not change it
	// until the range is set again.
	KGEMeshDeckRange* range = this->RangeFor ( index );
	if ( range ) {
		bounds = range->mBounds;
	}
	else {
		bounds.Init ( 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f );
	}
}

//----------------------------------------------------------------//
// Grown from the zero box, so the origin is always inside.
void KGEMeshDeck::ComputeMaxBounds ( USBox& bounds ) {
	bounds.Init ( 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f );
	// A single range spanning x 10 to 20 therefore reports 0 to 20, and a reserved range not yet
	// set adds just its zero box.
	for ( u32 i = 0; i < this->mRanges.Size (); ++i ) {
		bounds.Grow ( this->mRanges [ i ].mBounds );
	}
}

//----------------------------------------------------------------//
KGEMeshDeck::KGEMeshDeck () {
	RTTI_BEGIN
		RTTI_EXTEND ( KGEMesh )
	RTTI_END

	this->mDefaultShader = KGEShaderMgr::MESH_DECK_SHADER;
}

//----------------------------------------------------------------//
KGEMeshDeck::~KGEMeshDeck () {
}

//----------------------------------------------------------------//
// The UV transform stays set when the index buffer cannot bind.
void KGEMeshDeck::OnDrawIndexed ( KGEGfxDevice& device, u32 index ) {

	KGEMeshDeckRange* range = this->RangeFor ( index );
	if ( !range ) return;

	// Ranges sharing the buffers can differ in UV transform, so it is set on each draw, ahead of
	// DrawElements.
	device.SetUVTransformAffine ( range->mUVTransform );

	KGEIndexBuffer* indexBuffer = this->mIndexBuffer.Get ();
	if ( !( indexBuffer && indexBuffer->Bind ())) return;

	// Both ends are inclusive: first 6 and last 11 give 6 indices, two triangles when the
	// primitive type is GL_TRIANGLES.
	u32 count = range->mLast + 1 - range->mFirst;
	if ( count ) {
		// The range was checked against the index buffer held when it was set; DrawElements checks
		// it against the one bound now.
		this->DrawElements ( device, *indexBuffer, DRAW_RANGE_NAME, range->mFirst, count );
	}
}

//----------------------------------------------------------------//
// Deck indices are 1-based and wrap around the ranges.
KGEMeshDeckRange* KGEMeshDeck::RangeFor ( u32 index ) {
	u32 count = this->mRanges.Size ();
	// With 4 ranges, index 1 gives slot 0 and index 6 gives 5 % 4, slot 1. The count test keeps an
	// empty deck from dividing by zero, and callers must handle the null.
	return count ? &this->mRanges [( index - 1 ) % count ] : nullptr;
}

//----------------------------------------------------------------//
bool KGEMeshDeck::Reserve ( u32 count ) {

	// Tested before Init, so a refused count leaves the existing ranges as they were.
	if ( count > MAX_RANGES ) {
		KGELogMgr::Log ( KGELogMgr::LOG_ERROR, "KGEMeshDeck: %u ranges asked for, at most %u can be reserved", count, MAX_RANGES );
		return false;
	}
	this->mRanges.Init ( count );
	return true;
}

//----------------------------------------------------------------//
bool KGEMeshDeck::SetIndexRange ( u32 range, u32 first, u32 last ) {

	KGEIndexBuffer* indexBuffer = this->mIndexBuffer.Get ();
	KGEVertexBuffer* vertexBuffer = this->mVertexBuffer.Get ();
	if ( !( indexBuffer && vertexBuffer && ( range < this->mRanges.Size ()))) return false;
	if ( !(( first < last ) && ( last < indexBuffer->GetIndexCount ()))) return false;

	KGEMeshDeckRange& entry = this->mRanges [ range ];
	entry.mFirst = first;
	entry.mLast = last;
	// GetIndices () + first skips to the range's own indices, so vertices used by other ranges do
	// not widen this box.
	entry.mBounds = vertexBuffer->ComputeIndexedBounds ( indexBuffer->GetIndices () + first, last - first + 1 );
	return true;
}

//================================================================//
// KGEMeshDeck: Lua
//================================================================//

//----------------------------------------------------------------//
void KGEMeshDeck::RegisterClassTable ( KGELuaState& state ) {
	KGEMesh::RegisterClassTable ( state );
}

//----------------------------------------------------------------//
void KGEMeshDeck::RegisterInterfaceTable ( KGELuaState& state ) {

	KGEMesh::RegisterInterfaceTable ( state );

	static const luaL_Reg methods [] = {
		{ "reserve",            _reserve },
		{ "setIndexRange",      _setIndexRange },
		{ "setUVTransform",     _setUVTransform },
		{ nullptr, nullptr },
	};
	KGELuaClass::SetFunctions ( state, methods );
}

//----------------------------------------------------------------//
// lua: deck:reserve ( count )
// Empties the ranges and makes count new ones.
int KGEMeshDeck::_reserve ( lua_State* L ) {
	KGE_LUA_SETUP ( KGEMeshDeck, "UN" )
	self->Reserve ( state.ValueOr < u32 >( 2, 0 ));
	return 0;
}

//----------------------------------------------------------------//
// lua: deck:setIndexRange ( range, first, last )
// All 1-based, last inclusive. Nothing happens without both buffers; a
// range reversed, of one index or beyond the index buffer is logged and
// refused.
int KGEMeshDeck::_setIndexRange ( lua_State* L ) {
	KGE_LUA_SETUP ( KGEMeshDeck, "UNNN" )
	if ( !( self->mIndexBuffer.Get () && self->mVertexBuffer.Get ())) return 0;

	u32 range = state.ValueOr < u32 >( 2, 1 ) - 1;
	if ( !KGELogMessages::CheckIndexPlusOne ( range, self->mRanges.Size (), state )) return 0;
	// A script's 0 wraps to the largest u32 here, which SetIndexRange refuses: as first it cannot
	// be below last, as last it is beyond the buffer.
	u32 first = state.ValueOr < u32 >( 3, 1 ) - 1;
	u32 last = state.ValueOr < u32 >( 4, 1 ) - 1;
	// Buffers and range number have passed by now, so false means the index pair was refused, and
	// the message can read the index buffer.
	if ( !self->SetIndexRange ( range, first, last )) {
		KGELogMgr::LogForState ( state, KGELogMgr::LOG_ERROR, "KGEMeshDeck: the index range %u to %u needs first below last and last within the %u indices; range %u stays", first + 1, last + 1, self->mIndexBuffer.Get ()->GetIndexCount (), range + 1 );
	}
	return 0;
}

//----------------------------------------------------------------//
// lua: deck:setUVTransform ( range, transform )
// The transform's matrix as it stands now; later moves don't reach the range.
int KGEMeshDeck::_setUVTransform ( lua_State* L ) {
	KGE_LUA_SETUP ( KGEMeshDeck, "UNU" )
	u32 range = state.ValueOr < u32 >( 2, 1 ) - 1;
	if ( !KGELogMessages::CheckIndexPlusOne ( range, self->mRanges.Size (), state )) return 0;
	KGETransform* transform = state.GetObjectArg < KGETransform >( 3, true );
	if ( transform ) {
		// Brings the matrix up to date before it is copied, so changes still pending on the
		// transform are included.
		transform->ForceUpdate ();
		self->mRanges [ range ].mUVTransform = transform->GetLocalToWorldMtx ();
	}
	return 0;
}
