#include "kgecore/deck/KGEStretchPatch2D.h"
#include "kgecore/gfx/KGEQuadBrush.h"
#include "kgecore/gfx/KGEGfxDevice.h"

#include <cmath>

namespace {

// the UV rect of an index with none of its own: the whole texture, v = 1
// along the lower edge
const USRect DEFAULT_UV_RECT = { 0.0f, 1.0f, 1.0f, 0.0f };

} // namespace

//================================================================//
// KGEStretchPatch2D
//================================================================//

//----------------------------------------------------------------//
void KGEStretchPatch2D::ComputeBounds ( USBox& bounds, u32 ) {
	bounds = FlatBox ( this->mRect );
}

//----------------------------------------------------------------//
void KGEStretchPatch2D::ComputeMaxBounds ( USBox& bounds ) {
	this->ComputeBounds ( bounds, 0 );
}

//----------------------------------------------------------------//
// Growing, the fixed spans keep their native size and the stretching ones
// share the rest; shrinking, every span scales alike. When nothing can
// stretch, or the axis has no native size, every span scales alike too:
// there is nothing to share the growth between.
KGEStretchPatch2D::SpanScales KGEStretchPatch2D::ComputeScales ( float native, float stretch, float fixedSum, float stretchSum ) {

	float target = native * stretch;
	if (( target > native ) && ( stretchSum > 0.0f )) {
		return { 1.0f, ( target - ( fixedSum * native )) / ( native * stretchSum )};
	}
	return { stretch, stretch };
}

//----------------------------------------------------------------//
// The world transform loses its scale for the time of the draw; the patch
// is laid out at the scaled size instead, so fixed spans keep their size in
// world units. A transform that flattens x or y leaves nothing to see.
void KGEStretchPatch2D::DrawIndex ( u32 index, float, float, float, float, float, float, const u32* ) {

	KGEGfxDevice* device = KGEGfxDevice::Find ();
	if ( !device || !BindQuadDraw ( false )) return;

	const USMatrix4x4 world = device->GetVertexTransform ( KGEGfxDevice::VTX_WORLD );
	float scales [ 3 ];
	for ( u32 axis = 0; axis < 3; ++axis ) {
		const float* column = &world.m [ axis * 4 ];
		scales [ axis ] = std::sqrt (( column [ 0 ] * column [ 0 ]) + ( column [ 1 ] * column [ 1 ]) + ( column [ 2 ] * column [ 2 ]));
	}
	if ( !( std::isnormal ( scales [ 0 ]) && std::isnormal ( scales [ 1 ]))) return;

	USMatrix4x4 unscaled = world;
	for ( u32 axis = 0; axis < 3; ++axis ) {
		// a flat z axis stays flat: there is no scale to take out of it
		float inverse = std::isnormal ( scales [ axis ]) ? 1.0f / scales [ axis ] : 1.0f;
		for ( u32 row = 0; row < 4; ++row ) {
			unscaled.m [( axis * 4 ) + row ] *= inverse;
		}
	}
	device->SetVertexTransform ( KGEGfxDevice::VTX_WORLD, unscaled );
	this->UpdateSums ();
	this->DrawPatch ( index, scales [ 0 ], scales [ 1 ]);
	device->SetVertexTransform ( KGEGfxDevice::VTX_WORLD, world );
}

//----------------------------------------------------------------//
// Rows from the bottom up, columns from left to right, each quad taking its
// share of the UV rect walked in the same order.
void KGEStretchPatch2D::DrawPatch ( u32 index, float xStretch, float yStretch ) {

	u32 uvCount = this->mUVRects.Size ();
	const USRect& uvRect = uvCount ? this->mUVRects [( index - 1 ) % uvCount ] : DEFAULT_UV_RECT;

	float width = std::fabs ( this->mRect.mXMax - this->mRect.mXMin );
	float height = std::fabs ( this->mRect.mYMax - this->mRect.mYMin );
	SpanScales colScales = ComputeScales ( width, xStretch, this->mColFixedSum, this->mColStretchSum );
	SpanScales rowScales = ComputeScales ( height, yStretch, this->mRowFixedSum, this->mRowStretchSum );

	float uvWidth = uvRect.mXMax - uvRect.mXMin;
	float uvHeight = uvRect.mYMax - uvRect.mYMin;
	float x0 = this->mRect.mXMin * xStretch;
	float y = this->mRect.mYMin * yStretch;
	float v = uvRect.mYMin;

	KGEQuadBrush brush;
	for ( u32 r = 0; r < this->mRows.Size (); ++r ) {
		const KGEStretchPatchSpan& row = this->mRows [ r ];
		float rowHeight = row.mPercent * height * ( row.mCanStretch ? rowScales.mStretch : rowScales.mFixed );
		float vStep = row.mPercent * uvHeight;
		float x = x0;
		float u = uvRect.mXMin;

		for ( u32 c = 0; c < this->mCols.Size (); ++c ) {
			const KGEStretchPatchSpan& col = this->mCols [ c ];
			float colWidth = col.mPercent * width * ( col.mCanStretch ? colScales.mStretch : colScales.mFixed );
			float uStep = col.mPercent * uvWidth;
			brush.SetVerts ( x, y, x + colWidth, y + rowHeight );
			brush.SetUVs ( u, v, u + uStep, v + vStep );
			brush.Draw ();
			x += colWidth;
			u += uStep;
		}
		y += rowHeight;
		v += vStep;
	}
}

//----------------------------------------------------------------//
KGEStretchPatch2D::KGEStretchPatch2D () {
	RTTI_BEGIN
		RTTI_EXTEND ( KGEDeck )
	RTTI_END

	this->mContentMask = 1;
}

//----------------------------------------------------------------//
KGEStretchPatch2D::~KGEStretchPatch2D () {
}

//----------------------------------------------------------------//
void KGEStretchPatch2D::UpdateSums () {

	if ( !this->mNeedsUpdate ) return;

	const struct { USLeanArray < KGEStretchPatchSpan >* mSpans; float* mFixed; float* mStretch; } axes [] = {
		{ &this->mRows, &this->mRowFixedSum, &this->mRowStretchSum },
		{ &this->mCols, &this->mColFixedSum, &this->mColStretchSum },
	};
	for ( const auto& axis : axes ) {
		*axis.mFixed = 0.0f;
		*axis.mStretch = 0.0f;
		for ( u32 i = 0; i < axis.mSpans->Size (); ++i ) {
			const KGEStretchPatchSpan& span = ( *axis.mSpans )[ i ];
			*( span.mCanStretch ? axis.mStretch : axis.mFixed ) += span.mPercent;
		}
	}
	this->mNeedsUpdate = false;
}

//================================================================//
// KGEStretchPatch2D: Lua
//================================================================//

//----------------------------------------------------------------//
void KGEStretchPatch2D::RegisterClassTable ( KGELuaState& state ) {
	KGEDeck::RegisterClassTable ( state );
}

//----------------------------------------------------------------//
void KGEStretchPatch2D::RegisterInterfaceTable ( KGELuaState& state ) {

	KGEDeck::RegisterInterfaceTable ( state );

	static const luaL_Reg methods [] = {
		{ "reserveColumns",     _reserveColumns },
		{ "reserveRows",        _reserveRows },
		{ "reserveUVRects",     _reserveUVRects },
		{ "setColumn",          _setColumn },
		{ "setRect",            _setRect },
		{ "setRow",             _setRow },
		{ "setUVRect",          _setUVRect },
		{ nullptr, nullptr },
	};
	KGELuaClass::SetFunctions ( state, methods );
}

//----------------------------------------------------------------//
// patch:setColumn and patch:setRow ( [ index, percent, canStretch ])
int KGEStretchPatch2D::SetSpanArg ( lua_State* L, USLeanArray < KGEStretchPatchSpan > KGEStretchPatch2D::*spans ) {
	KGE_LUA_SETUP ( KGEStretchPatch2D, "UNNB" )
	USLeanArray < KGEStretchPatchSpan >& table = self->*spans;
	u32 slot;
	if ( !CheckSlotArg ( state, 2, table.Size (), slot )) return 0;

	table [ slot ] = { state.ValueOr < float >( 3, 0.0f ), state.ValueOr < bool >( 4, false )};
	self->mNeedsUpdate = true;
	return 0;
}

//----------------------------------------------------------------//
// lua: patch:reserveColumns ( [ count ])
// New spans have no share and keep their size.
int KGEStretchPatch2D::_reserveColumns ( lua_State* L ) {
	KGE_LUA_SETUP ( KGEStretchPatch2D, "UN" )
	if ( ReserveArg ( state, 2, self->mCols, KGEStretchPatchSpan { 0.0f, false })) {
		self->mNeedsUpdate = true;
	}
	return 0;
}

//----------------------------------------------------------------//
// lua: patch:reserveRows ( [ count ])
int KGEStretchPatch2D::_reserveRows ( lua_State* L ) {
	KGE_LUA_SETUP ( KGEStretchPatch2D, "UN" )
	if ( ReserveArg ( state, 2, self->mRows, KGEStretchPatchSpan { 0.0f, false })) {
		self->mNeedsUpdate = true;
	}
	return 0;
}

//----------------------------------------------------------------//
// lua: patch:reserveUVRects ( [ count ])
int KGEStretchPatch2D::_reserveUVRects ( lua_State* L ) {
	KGE_LUA_SETUP ( KGEStretchPatch2D, "UN" )
	ReserveArg ( state, 2, self->mUVRects, DEFAULT_UV_RECT );
	return 0;
}

//----------------------------------------------------------------//
// lua: patch:setColumn ( [ index, percent, canStretch ])
int KGEStretchPatch2D::_setColumn ( lua_State* L ) {
	return SetSpanArg ( L, &KGEStretchPatch2D::mCols );
}

//----------------------------------------------------------------//
// lua: patch:setRect ( xMin, yMin, xMax, yMax )
int KGEStretchPatch2D::_setRect ( lua_State* L ) {
	KGE_LUA_SETUP ( KGEStretchPatch2D, "UNNNN" )
	self->mRect = state.ReadRect ( 2 );
	self->SetBoundsDirty ();
	return 0;
}

//----------------------------------------------------------------//
// lua: patch:setRow ( [ index, percent, canStretch ])
int KGEStretchPatch2D::_setRow ( lua_State* L ) {
	return SetSpanArg ( L, &KGEStretchPatch2D::mRows );
}

//----------------------------------------------------------------//
// lua: patch:setUVRect ( [ index ], xMin, yMin, xMax, yMax )
int KGEStretchPatch2D::_setUVRect ( lua_State* L ) {
	KGE_LUA_SETUP ( KGEStretchPatch2D, "UNNNNN" )
	u32 slot;
	if ( !CheckSlotArg ( state, 2, self->mUVRects.Size (), slot )) return 0;
	self->mUVRects [ slot ] = state.ReadRect ( 3 );
	return 0;
}
