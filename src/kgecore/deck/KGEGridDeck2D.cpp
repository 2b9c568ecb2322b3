/*
 * Draws a rectangular block of grid cells as one deck item, by handing each cell's tile to a
 * second deck. A brush picks the cells and an offset, the grid supplies tiles and positions, and
 * the held deck does the drawing, with an optional remapper passed along. Bounds need only the
 * brush and the grid, while drawing needs the held deck as well. Since the held deck may itself be
 * a grid deck that leads back here, drawing and state queries share one busy flag that stops the
 * recursion.
 */
#include "kgecore/deck/KGEGridDeck2D.h"
#include "kgecore/core/KGELogMgr.h"
#include "kgecore/deck/KGEDeckGfxState.h"
#include "kgecore/deck/KGEDeckRemapper.h"
#include "kgecore/space/KGEGrid.h"

#include <cmath>

namespace {

//================================================================//
// BusyScope
//================================================================//
// Marks a deck busy for one call; false when it already was.
class BusyScope {
private:

	bool&   mFlag;
	bool    mEntered;

public:

	// mEntered has to take the old value of the flag before the body sets it; the initialisers run
	// first, which ensures that.
	explicit BusyScope ( bool& flag ) : mFlag ( flag ), mEntered ( !flag ) { flag = true; }
	// Only the scope that found the flag clear resets it. If a nested scope did so, the outer call
	// would lose its mark while still running.
	~BusyScope () { if ( this->mEntered ) this->mFlag = false; }
	bool Entered () const { return this->mEntered; }
};

} // namespace

//================================================================//
// KGEGridDeck2D
//================================================================//

//----------------------------------------------------------------//
const KGEGridDeckBrush* KGEGridDeck2D::BrushFor ( u32 index ) const {
	u32 count = this->mBrushes.Size ();
	// Indices are 1-based and wrap: with 3 brushes, index 4 gives ( 4 - 1 ) % 3 = 0, the first
	// brush again.
	return count ? &this->mBrushes [( index - 1 ) % count ] : nullptr;
}

//----------------------------------------------------------------//
// The cells' rectangle with its lower-left corner at the brush offset.
void KGEGridDeck2D::ComputeBounds ( USBox& bounds, u32 index ) {

	const KGEGridDeckBrush* brush = this->BrushFor ( index );
	KGEGrid* grid = this->mGrid.Get ();
	if ( !( brush && grid )) {
		bounds = ZeroBox ();
		return;
	}
	USRect rect = grid->GetCellRangeRect ({ brush->mXMin, brush->mYMin }, { brush->mXMax, brush->mYMax });
	// The shift takes the rectangle from its place in the grid to the brush offset, size
	// unchanged. A range spanning x 64 to 128 with an offset of 10 has dx = -54 and ends up at 10
	// to 74.
	float dx = brush->mXOff - rect.mXMin;
	float dy = brush->mYOff - rect.mYMin;
	rect.Init ( rect.mXMin + dx, rect.mYMin + dy, rect.mXMax + dx, rect.mYMax + dy );
	bounds = FlatBox ( rect );
}

//----------------------------------------------------------------//
void KGEGridDeck2D::ComputeMaxBounds ( USBox& bounds ) {

	bounds = ZeroBox ();
	for ( u32 index = 1; index <= this->mBrushes.Size (); ++index ) {
		USBox box;
		this->ComputeBounds ( box, index );
		// The first box replaces the zero box, so the origin is not drawn into the union unless a
		// brush reaches it.
		if ( index == 1 ) {
			bounds = box;
		}
		else {
			bounds.Grow ( box );
		}
	}
}

//----------------------------------------------------------------//
// Each cell's tile is drawn at the unwrapped cell's tile centre, scaled to
// the grid's tile size; the held deck remaps, flips and hides by itself.
void KGEGridDeck2D::DrawIndex ( u32 index, float xOff, float yOff, float zOff, float xScale, float yScale, float, const u32* color ) {

	const KGEGridDeckBrush* brush = this->BrushFor ( index );
	KGEGrid* grid = this->mGrid.Get ();
	KGEDeck* deck = this->mDeck.Get ();
	// Its destructor clears the mark on the early return below as well as at the end. It lives
	// until the loops are done, so each nested DrawOffset runs under it.
	BusyScope busy ( this->mBusy );
	if ( !( brush && grid && deck && busy.Entered ())) return;

	float tileWidth = grid->GetTileWidth () * xScale;
	float tileHeight = grid->GetTileHeight () * yScale;
	// Takes away the block's own position in the grid, so the first cell lands at the draw offset
	// plus the brush offset. At scale 1, with tiles 32 wide, mXMin = 2, xOff = 100 and mXOff = 5,
	// ox is 100 - 64 + 5 = 41; a cell centre at 80 in the grid is then drawn at 121.
	float ox = xOff - ( brush->mXMin * tileWidth ) + brush->mXOff;
	float oy = yOff - ( brush->mYMin * tileHeight ) + brush->mYOff;

	for ( s32 y = brush->mYMin; y <= brush->mYMax; ++y ) {
		for ( s32 x = brush->mXMin; x <= brush->mXMax; ++x ) {
			// Wrapping is for the tile lookup only. If the wrapped cell were used for the position
			// too, the part of a block past the grid's edge would jump to the opposite side.
			CellCoord cell = grid->WrapCellCoord ( x, y );
			u32 tile = grid->GetTile ( cell.mX, cell.mY );
			USMetaVec2D < float > point = grid->GetTilePoint ( x, y, KGEGridSpace::TILE_CENTER );
			deck->DrawOffset ( tile, this->mRemapper.Get (), ox + ( point.mX * xScale ), oy + ( point.mY * yScale ), zOff, tileWidth, tileHeight, 1.0f, color );
		}
	}
}

//----------------------------------------------------------------//
// The grid deck's own material is not used.
void KGEGridDeck2D::GetGfxState ( KGEDeckGfxState& state ) {

	BusyScope busy ( this->mBusy );
	// On a nested call the held deck is not asked again, which ends a cycle, but this deck's
	// shader and texture are still set below.
	if ( this->mDeck.Get () && busy.Entered ()) {
		this->mDeck.Get ()->GetGfxState ( state );
	}
	state.SetShader ( this->mShader.Get ());
	state.SetTexture ( this->mTexture.Get ());
}

//----------------------------------------------------------------//
KGEGridDeck2D::KGEGridDeck2D () {
	RTTI_BEGIN
		RTTI_EXTEND ( KGEDeck )
	RTTI_END

	this->mContentMask = 1;
}

//----------------------------------------------------------------//
KGEGridDeck2D::~KGEGridDeck2D () {
	this->mGrid.Set ( *this, nullptr );
	this->mDeck.Set ( *this, nullptr );
	this->mRemapper.Set ( *this, nullptr );
}

//================================================================//
// KGEGridDeck2D: Lua
//================================================================//

//----------------------------------------------------------------//
void KGEGridDeck2D::RegisterClassTable ( KGELuaState& state ) {
	KGEDeck::RegisterClassTable ( state );
}

//----------------------------------------------------------------//
void KGEGridDeck2D::RegisterInterfaceTable ( KGELuaState& state ) {

	KGEDeck::RegisterInterfaceTable ( state );

	static const luaL_Reg methods [] = {
		{ "reserveBrushes",     _reserveBrushes },
		{ "setBrush",           _setBrush },
		{ "setDeck",            _setDeck },
		{ "setGrid",            _setGrid },
		{ "setRemapper",        _setRemapper },
		{ nullptr, nullptr },
	};
	KGELuaClass::SetFunctions ( state, methods );
}

//----------------------------------------------------------------//
// lua: deck:reserveBrushes ( [ count ])
int KGEGridDeck2D::_reserveBrushes ( lua_State* L ) {
	// The maxima are inclusive, so a new brush with all zeros covers one cell, the grid's first,
	// and not an empty block.
	KGE_LUA_SETUP ( KGEGridDeck2D, "UN" )
	ReserveArg ( state, 2, self->mBrushes, KGEGridDeckBrush { 0, 0, 0, 0, 0.0f, 0.0f });
	return 0;
}

//----------------------------------------------------------------//
// lua: deck:setBrush ( [ index, x, y ], width, height, xOff, yOff )
// A width or height of 0 leaves the last cell before the first: nothing is
// drawn. A block beyond MAX_BRUSH_CELLS on an axis is logged and refused.
int KGEGridDeck2D::_setBrush ( lua_State* L ) {
	KGE_LUA_SETUP ( KGEGridDeck2D, "UNNNNN" )
	u32 slot = state.ValueOr < u32 >( 2, 1 ) - 1;
	// Index 0 underflows to the largest u32 and is refused here with those past the end; setting
	// does not wrap, although drawing does.
	if ( slot >= self->mBrushes.Size ()) return 0;

	double x = state.ValueOr < double >( 3, 1.0 ) - 1.0;
	double y = state.ValueOr < double >( 4, 1.0 ) - 1.0;
	double width = state.ValueOr < double >( 5, 0.0 );
	double height = state.ValueOr < double >( 6, 0.0 );
	const double reach = KGEGridSpace::MAX_CELL_COORD;
	// Tested as doubles, before the casts, because converting a double outside the s32 range is
	// undefined. A NaN fails these comparisons and so is refused too.
	bool fits = ( std::fabs ( x ) <= reach ) && ( std::fabs ( y ) <= reach ) && ( width >= 0.0 ) && ( height >= 0.0 ) && ( width <= MAX_BRUSH_CELLS ) && ( height <= MAX_BRUSH_CELLS );
	if ( !fits ) {
		KGELogMgr::LogForState ( state, KGELogMgr::LOG_ERROR, "KGEGridDeck2D:setBrush: a block of %g x %g cells at (%g, %g) is refused", width, height, x + 1.0, y + 1.0 );
		return 0;
	}
	s32 xMin = ( s32 )x;
	s32 yMin = ( s32 )y;
	// The last cell is inclusive: x = 3 and width = 2 from Lua give xMin = 2 and xMax = 2 + 2 - 1
	// = 3.
	self->mBrushes [ slot ] = { xMin, yMin, xMin + ( s32 )width - 1, yMin + ( s32 )height - 1, state.ValueOr < float >( 7, 0.0f ), state.ValueOr < float >( 8, 0.0f )};
	self->SetBoundsDirty ();
	return 0;
}

//----------------------------------------------------------------//
// lua: deck:setDeck ( [ deck ])
int KGEGridDeck2D::_setDeck ( lua_State* L ) {
	KGE_LUA_SETUP ( KGEGridDeck2D, "U" )
	self->mDeck.Set ( *self, state.GetObjectArg < KGEDeck >( 2, true ));
	self->SetBoundsDirty ();
	return 0;
}

//----------------------------------------------------------------//
// lua: deck:setGrid ( [ grid ])
int KGEGridDeck2D::_setGrid ( lua_State* L ) {
	KGE_LUA_SETUP ( KGEGridDeck2D, "U" )
	self->mGrid.Set ( *self, state.GetObjectArg < KGEGrid >( 2, true ));
	// The brush rectangles are measured by the grid, so a different grid changes the bounds.
	self->SetBoundsDirty ();
	return 0;
}

//----------------------------------------------------------------//
// lua: deck:setRemapper ( [ remapper ])
int KGEGridDeck2D::_setRemapper ( lua_State* L ) {
	// The bounds stay valid, since they come from cell rectangles and don't depend on which tiles
	// are drawn.
	KGE_LUA_SETUP ( KGEGridDeck2D, "U" )
	self->mRemapper.Set ( *self, state.GetObjectArg < KGEDeckRemapper >( 2, true ));
	return 0;
}
