/*
 * Keeps a table of brushes, each holding a vertex quad and a UV quad, and draws one of them for a
 * deck index. Drawing and per-index bounds both go through BrushFor, which turns the 1-based index
 * into a slot and wraps it, while the Lua getters refuse an index outside the table. The table has
 * to be sized with reserve before there is anything to draw, and the methods added by
 * KGEQuadMethods reach the stored quads by way of Quads. An empty table is a valid state with zero
 * bounds and no quad.
 */
#include "kgecore/deck/KGEGfxQuadDeck2D.h"
#include "kgecore/deck/KGEDeckQuads.h"

namespace {

//----------------------------------------------------------------//
// A unit square centred on the origin with v = 0 along its upper edge.
KGEQuadBrush UnitBrush () {
	KGEQuadBrush brush;
	brush.SetVerts ( -0.5f, -0.5f, 0.5f, 0.5f );
	// The second and fourth values are swapped against SetVerts, so the lower edge gets v = 1 and
	// the upper edge v = 0.
	brush.SetUVs ( 0.0f, 1.0f, 1.0f, 0.0f );
	return brush;
}

} // namespace

//================================================================//
// KGEGfxQuadDeck2D
//================================================================//

//----------------------------------------------------------------//
struct KGEGfxQuadDeck2D::Quads {

	static constexpr bool INDEXED = true;

	// The flag is ignored because one brush carries both quads, so there are as many UV quads as
	// vertex quads.
	static u32 Count ( KGEGfxQuadDeck2D& self, bool ) {
		return self.mQuads.Size ();
	}

	static USQuad& At ( KGEGfxQuadDeck2D& self, bool uv, u32 slot ) {
		return self.mQuads [ slot ].QuadOf ( uv );
	}
};

//----------------------------------------------------------------//
const KGEQuadBrush* KGEGfxQuadDeck2D::BrushFor ( u32 index ) const {
	u32 count = this->mQuads.Size ();
	// Indices are 1-based: with 3 brushes, index 5 gives ( 5 - 1 ) % 3 = 1, the second brush. The
	// test of count also keeps the modulo from dividing by zero.
	return count ? &this->mQuads [( index - 1 ) % count ] : nullptr;
}

//----------------------------------------------------------------//
void KGEGfxQuadDeck2D::ComputeBounds ( USBox& bounds, u32 index ) {

	const KGEQuadBrush* brush = this->BrushFor ( index );
	if ( !brush ) {
		bounds = ZeroBox ();
		return;
	}
	USRect rect;
	brush->GetVertsBounds ( rect );
	bounds = FlatBox ( rect );
}

//----------------------------------------------------------------//
// Grown from the origin, so the origin always lies inside.
void KGEGfxQuadDeck2D::ComputeMaxBounds ( USBox& bounds ) {
	bounds = FlatBoxFromOrigin ( this->mQuads, []( const KGEQuadBrush& brush ) {
		USRect rect;
		brush.GetVertsBounds ( rect );
		return rect;
	});
}

//----------------------------------------------------------------//
// Every draw sets the device up, even with an empty table.
bool KGEGfxQuadDeck2D::DescribeQuads ( u32 index, u32, KGEDeckQuads& quads ) const {

	const KGEQuadBrush* brush = this->BrushFor ( index );
	// One index has one quad at most, so the first argument goes unused. With no brush, quads is
	// left as it came in.
	if ( brush ) {
		quads.SetOnlyQuad ( brush->mVtx.mV, brush->mUV.mV );
	}
	return true;
}

//----------------------------------------------------------------//
KGEGfxQuadDeck2D::KGEGfxQuadDeck2D () {
	RTTI_BEGIN
		RTTI_EXTEND ( KGEDeck )
	RTTI_END

	this->mContentMask = 1;
	this->mQuadForms = QUAD_FORMS_ALL;
}

//----------------------------------------------------------------//
KGEGfxQuadDeck2D::~KGEGfxQuadDeck2D () {
}

//================================================================//
// KGEGfxQuadDeck2D: Lua
//================================================================//

//----------------------------------------------------------------//
void KGEGfxQuadDeck2D::RegisterClassTable ( KGELuaState& state ) {
	KGEDeck::RegisterClassTable ( state );
}

//----------------------------------------------------------------//
void KGEGfxQuadDeck2D::RegisterInterfaceTable ( KGELuaState& state ) {

	KGEDeck::RegisterInterfaceTable ( state );

	static const luaL_Reg methods [] = {
		{ "getRect",            _getRect },
		{ "getUVQuad",          _getUVQuad },
		{ "reserve",            _reserve },
		{ nullptr, nullptr },
	};
	KGELuaClass::SetFunctions ( state, methods );
	KGEQuadMethods < KGEGfxQuadDeck2D, Quads >::Register ( state );
}

//----------------------------------------------------------------//
// lua: xMin, yMin, xMax, yMax = deck:getRect ( [ index ])
// Nothing, and no log, for an index outside the table.
int KGEGfxQuadDeck2D::_getRect ( lua_State* L ) {
	KGE_LUA_SETUP ( KGEGfxQuadDeck2D, "UN" )
	u32 slot = state.ValueOr < u32 >( 2, 1 ) - 1;
	// An absent index reads as 1 and so means slot 0. Index 0 underflows to the largest u32, so
	// this single comparison refuses it along with those past the end.
	if ( slot >= self->mQuads.Size ()) return 0;

	USRect rect;
	self->mQuads [ slot ].GetVertsBounds ( rect );
	state.PushFloat ( rect.mXMin );
	state.PushFloat ( rect.mYMin );
	state.PushFloat ( rect.mXMax );
	state.PushFloat ( rect.mYMax );
	return 4;
}

//----------------------------------------------------------------//
// lua: u0, v0, u1, v1, u2, v2, u3, v3 = deck:getUVQuad ( [ index ])
int KGEGfxQuadDeck2D::_getUVQuad ( lua_State* L ) {
	KGE_LUA_SETUP ( KGEGfxQuadDeck2D, "UN" )
	u32 slot;
	if ( !CheckSlotArg ( state, 2, self->mQuads.Size (), slot )) return 0;

	USMetaVec2D < float > uv [ 4 ];
	self->mQuads [ slot ].GetUVQuad ( uv [ 0 ], uv [ 1 ], uv [ 2 ], uv [ 3 ]);
	// Four corners of u then v make the 8 results promised by the return value.
	for ( const USMetaVec2D < float >& corner : uv ) {
		state.PushFloat ( corner.mX );
		state.PushFloat ( corner.mY );
	}
	return 8;
}

//----------------------------------------------------------------//
// lua: deck:reserve ( [ count ])
// Every new brush is the unit square.
int KGEGfxQuadDeck2D::_reserve ( lua_State* L ) {
	KGE_LUA_SETUP ( KGEGfxQuadDeck2D, "UN" )
	ReserveArg ( state, 2, self->mQuads, UnitBrush ());
	return 0;
}
