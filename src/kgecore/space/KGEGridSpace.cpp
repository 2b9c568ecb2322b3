#include "kgecore/core/KGELogMgr.h"
#include "kgecore/lua/KGELuaClass.h"
#include "kgecore/lua/KGENumberArgs.h"
#include "kgecore/space/KGEGridSpace.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

//----------------------------------------------------------------//
// x mod size, made non-negative; size must be above 0.
s32 WrapIndex ( s32 value, s32 size ) {
	s32 wrapped = value % size;
	return wrapped < 0 ? wrapped + size : wrapped;
}

//----------------------------------------------------------------//
// Lua coordinates count from 1; huge ones wrap instead of overflowing.
s32 ToLuaIndex ( s32 value ) {
	return ( s32 )(( u32 )value + 1u );
}

//----------------------------------------------------------------//
void ClampToSize ( s32& value, s32 size ) {
	value = std::min ( std::max ( value, 0 ), size - 1 );
}

const char* const SAVED_GRID = "KGEGridSpace: reading a saved grid";

//----------------------------------------------------------------//
// One line for a saved value its field cannot hold, and what came of it.
// A NaN is named without its sign.
void LogRefused ( const char* key, double value, const char* wanted, const char* outcome ) {
	KGELogMgr::Log ( KGELogMgr::LOG_ERROR, "%s: %s is %g, not %s; %s\n", SAVED_GRID, key, std::isnan ( value ) ? std::fabs ( value ) : value, wanted, outcome );
}

//----------------------------------------------------------------//
// A saved float beyond a float's range (infinities and NaN too) is refused:
// the field keeps its value, as the setters keep it for such arguments.
float SavedFloat ( KGELuaState& state, const char* key, float current ) {
	double value = state.FieldValueOr < double >( -1, key, current );
	if ( std::fabs ( value ) <= std::numeric_limits < float >::max ()) return ( float )value;
	LogRefused ( key, value, std::isfinite ( value ) ? "a number within a float's range" : "a finite number", "it stays as it was" );
	return current;
}

//----------------------------------------------------------------//
// A saved whole number from 0 to max, fractions cut off; anything else is
// refused and the field keeps its value.
u32 SavedU32 ( KGELuaState& state, const char* key, u32 current, u32 max ) {
	double value = state.FieldValueOr < double >( -1, key, current );
	if (( value >= 0.0 ) && ( value < ( double )max + 1.0 )) return ( u32 )value;
	LogRefused ( key, value, max == 0xffffffff ? "an unsigned 32-bit number" : "one of the repeat flags", "it stays as it was" );
	return current;
}

//----------------------------------------------------------------//
// A saved size that is no finite number is refused: false, as for a size
// beyond the limit.
bool SavedSize ( KGELuaState& state, const char* key, s32 current, s64& size ) {
	double value = state.FieldValueOr < double >( -1, key, current );
	if ( !std::isfinite ( value )) {
		LogRefused ( key, value, "a finite number", "the grid has no cells" );
		return false;
	}
	size = USFloat::TruncateToS64 ( value );
	return true;
}

} // namespace

//================================================================//
// KGEGridSpace
//================================================================//

//----------------------------------------------------------------//
bool KGEGridSpace::CheckSize ( s64 width, s64 height, const char* caller ) {

	bool fits = ( width >= 0 ) && ( height >= 0 ) && ( width <= MAX_CELLS ) && ( height <= MAX_CELLS ) && (( width * height ) <= MAX_CELLS );
	if ( !fits ) {
		KGELogMgr::Log ( KGELogMgr::LOG_ERROR, "%s: a grid of %lld x %lld cells is refused (at most %lld cells)\n",
			caller, ( long long )width, ( long long )height, ( long long )MAX_CELLS );
	}
	return fits;
}

//----------------------------------------------------------------//
s32 KGEGridSpace::GetCellAddr ( s32 x, s32 y ) const {

	if ( !this->HasCells ()) return 0;
	s64 address = WrapIndex ( x, this->mWidth ) + (( s64 )this->mWidth * WrapIndex ( y, this->mHeight ));
	return ( s32 )address;
}

//----------------------------------------------------------------//
// Signed division and remainder, as the address came: a negative address
// gives a negative column.
CellCoord KGEGridSpace::GetCellCoord ( s32 address ) const {

	if ( !this->HasCells ()) return { 0, 0 };
	return { address % this->mWidth, ( address / this->mWidth ) % this->mHeight };
}

//----------------------------------------------------------------//
USMetaVec2D < float > KGEGridSpace::GetCellPoint ( s32 x, s32 y, u32 position ) const {

	float cellX = ( this->mCellWidth * ( float )x ) + this->RowShift ( y );
	float cellY = ( this->mCellHeight * ( float )y ) - ( this->mCellHeight / 2.0f );
	return GetRectPoint ( cellX, cellY, this->mCellWidth, 2.0f * this->mCellHeight, position );
}

//----------------------------------------------------------------//
// The margin is given in cells on each side; the half-step and oblique
// shapes reach one cell further, since their tiles overhang their cells.
void KGEGridSpace::GetCellRange ( USRect rect, USRect margin, CellCoord& first, CellCoord& last ) const {

	rect.Bless ();
	margin.Bless ();

	first.mX = ToCell ( std::floor (( rect.mXMin / this->mCellWidth ) - (( 2.0f * margin.mXMax ) - 1.0f )));
	first.mY = ToCell ( std::floor (( rect.mYMin / this->mCellHeight ) - (( 2.0f * margin.mYMax ) - 1.0f )));
	last.mX = ToCell ( std::floor (( rect.mXMax / this->mCellWidth ) - ( 2.0f * margin.mXMin ) - 1.0f ));
	last.mY = ToCell ( std::floor (( rect.mYMax / this->mCellHeight ) - ( 2.0f * margin.mYMin ) - 1.0f ));

	if ( this->IsHalfStepShape ()) {
		first.mX -= 1;
		first.mY -= 1;
		last.mY += 1;
	}
	else if ( this->mShape == OBLIQUE_SHAPE ) {
		first.mX -= 1;
	}

	if ( !( this->mRepeat & REPEAT_X )) {
		ClampToSize ( first.mX, this->mWidth );
		ClampToSize ( last.mX, this->mWidth );
	}
	if ( !( this->mRepeat & REPEAT_Y )) {
		ClampToSize ( first.mY, this->mHeight );
		ClampToSize ( last.mY, this->mHeight );
	}
}

//----------------------------------------------------------------//
USRect KGEGridSpace::GetCellRangeRect ( CellCoord c0, CellCoord c1 ) const {

	USRect rect = this->GetCellRect ( c0.mX, c0.mY );
	USRect other = this->GetCellRect ( c1.mX, c1.mY );
	rect.mXMin = std::min ( rect.mXMin, other.mXMin );
	rect.mXMax = std::max ( rect.mXMax, other.mXMax );
	rect.mYMin = std::min ( rect.mYMin, other.mYMin );
	rect.mYMax = std::max ( rect.mYMax, other.mYMax );

	if ( this->IsHalfStepShape ()) {
		rect.mXMax += this->mCellWidth / 2.0f;
		rect.mYMin -= this->mCellHeight / 2.0f;
		rect.mYMax += this->mCellHeight / 2.0f;
	}
	return rect;
}

//----------------------------------------------------------------//
// On a shifted row the rectangle is one and a half cells wide.
USRect KGEGridSpace::GetCellRect ( s32 x, s32 y ) const {

	float shift = this->RowShift ( y );
	USRect rect;
	rect.mXMin = ( this->mCellWidth * ( float )x ) + shift;
	rect.mYMin = this->mCellHeight * ( float )y;
	rect.mXMax = rect.mXMin + this->mCellWidth + shift;
	rect.mYMax = rect.mYMin + this->mCellHeight;
	return rect;
}

//----------------------------------------------------------------//
USRect KGEGridSpace::GetGridRect () const {

	USRect rect;
	rect.Init ( 0.0f, 0.0f, ( float )this->mWidth * this->mCellWidth, ( float )this->mHeight * this->mCellHeight );
	if ( this->IsHalfStepShape ()) {
		rect.mXMax += this->mCellWidth / 2.0f;
		rect.mYMin = -this->mCellHeight / 2.0f;
		rect.mYMax += this->mCellHeight / 2.0f;
	}
	return rect;
}

//----------------------------------------------------------------//
USMetaVec2D < float > KGEGridSpace::GetRectPoint ( float x, float y, float w, float h, u32 position ) {

	switch ( position ) {
		case TILE_LEFT_TOP:         return { x, y };
		case TILE_RIGHT_TOP:        return { x + w, y };
		case TILE_LEFT_BOTTOM:      return { x, y + h };
		case TILE_RIGHT_BOTTOM:     return { x + w, y + h };
		case TILE_LEFT_CENTER:      return { x, y + ( h / 2.0f )};
		case TILE_RIGHT_CENTER:     return { x + w, y + ( h / 2.0f )};
		case TILE_TOP_CENTER:       return { x + ( w / 2.0f ), y };
		case TILE_BOTTOM_CENTER:    return { x + ( w / 2.0f ), y + h };
	}
	return { x + ( w / 2.0f ), y + ( h / 2.0f )};
}

//----------------------------------------------------------------//
USMetaVec2D < float > KGEGridSpace::GetTilePoint ( s32 x, s32 y, u32 position ) const {

	USRect tile = this->GetTileRect ( x, y );
	return GetRectPoint ( tile.mXMin, tile.mYMin, this->mTileWidth, this->mTileHeight, position );
}

//----------------------------------------------------------------//
USRect KGEGridSpace::GetTileRect ( s32 x, s32 y ) const {

	USRect rect;
	rect.mXMin = ( this->mCellWidth * ( float )x ) + this->mXOff + this->RowShift ( y );
	rect.mYMin = ( this->mCellHeight * ( float )y ) + this->mYOff;
	rect.mXMax = rect.mXMin + this->mTileWidth;
	rect.mYMax = rect.mYMin + this->mTileHeight;
	return rect;
}

//----------------------------------------------------------------//
void KGEGridSpace::Init ( s32 width, s32 height, float cellWidth, float cellHeight ) {

	this->mWidth = width;
	this->mHeight = height;
	this->mCellWidth = cellWidth;
	this->mCellHeight = cellHeight;
	this->mXOff = 0.0f;
	this->mYOff = 0.0f;
	this->mTileWidth = cellWidth;
	this->mTileHeight = cellHeight;
}

//----------------------------------------------------------------//
KGEGridSpace::KGEGridSpace () {
	RTTI_BEGIN
		RTTI_EXTEND ( KGELuaObject )
	RTTI_END
}

//----------------------------------------------------------------//
KGEGridSpace::~KGEGridSpace () {
}

//----------------------------------------------------------------//
CellCoord KGEGridSpace::LocToCellCoord ( float x, float y ) const {

	switch ( this->mShape ) {
		case RECT_SHAPE:
			return { ToCell ( std::floor ( x / this->mCellWidth )), ToCell ( std::floor ( y / this->mCellHeight ))};
		case OBLIQUE_SHAPE:
			return this->LocToObliqueCoord ( x, y );
		case DIAMOND_SHAPE:
			return this->LocToHalfStepCoord ( x, y, 0.0f, 4.0f );
		case HEX_SHAPE:
			return this->LocToHalfStepCoord ( x, y, 2.0f, 10.0f );
	}
	return { 0, 0 };
}

//----------------------------------------------------------------//
// The cell's box spans a + b units across and -1 .. 1 down; its corners
// left of a + 1 and right of b - 1 belong to the neighbours on the rows
// above and below, whose columns depend on whether this row is shifted.
CellCoord KGEGridSpace::LocToHalfStepCoord ( float x, float y, float a, float b ) const {

	float sx = x / this->mCellWidth;
	float sy = y / this->mCellHeight;
	float rowFloor = std::floor ( sy );
	s32 row = ToCell ( rowFloor );

	bool odd = ( row & 1 ) != 0;
	if ( odd ) {
		sx -= 0.5f;
	}
	s32 low = odd ? 0 : -1;
	s32 high = odd ? 1 : 0;

	float columnFloor = std::floor ( sx );
	s32 column = ToCell ( columnFloor );
	float across = ( sx - columnFloor ) * ( a + b );
	float down = ( 2.0f * ( sy - rowFloor )) - 1.0f;

	if ( across < ( a + 1.0f )) {
		if (( down < 0.0f ) && ( down < ( a - across ))) return { column + low, row - 1 };
		if (( down >= 0.0f ) && ( down > ( across - a ))) return { column + low, row + 1 };
	}
	else if ( across > ( b - 1.0f )) {
		if (( down < 0.0f ) && ( down < ( across - b ))) return { column + high, row - 1 };
		if (( down >= 0.0f ) && ( down > ( b - across ))) return { column + high, row + 1 };
	}
	return { column, row };
}

//----------------------------------------------------------------//
CellCoord KGEGridSpace::LocToObliqueCoord ( float x, float y ) const {

	float sx = x / this->mCellWidth;
	float sy = y / this->mCellHeight;
	float columnFloor = std::floor ( sx );
	float rowFloor = std::floor ( sy );

	CellCoord coord = { ToCell ( columnFloor ), ToCell ( rowFloor )};
	if (( sx - columnFloor ) < ( sy - rowFloor )) {
		coord.mX -= 1;
	}
	return coord;
}

//----------------------------------------------------------------//
void KGEGridSpace::OnResize () {
}

//----------------------------------------------------------------//
float KGEGridSpace::RowShift ( s32 y ) const {
	return ( this->IsHalfStepShape () && ( y & 1 )) ? this->mCellWidth / 2.0f : 0.0f;
}

//----------------------------------------------------------------//
// A whole float as a cell index; NaN gives 0 and anything beyond
// MAX_CELL_COORD is held there.
s32 KGEGridSpace::ToCell ( float value ) {

	if ( std::isnan ( value )) return 0;
	float limit = ( float )MAX_CELL_COORD;
	return ( s32 )std::min ( std::max ( value, -limit ), limit );
}

//----------------------------------------------------------------//
CellCoord KGEGridSpace::WrapCellCoord ( s32 x, s32 y ) const {

	if ( !this->HasCells ()) return { x, y };
	return { WrapIndex ( x, this->mWidth ), WrapIndex ( y, this->mHeight )};
}

//================================================================//
// KGEGridSpace: serialization
//================================================================//

//----------------------------------------------------------------//
// Each key keeps the current value when it is missing or no number, and,
// logged, when its number is one the field cannot hold. A size that is not
// finite or beyond the limit leaves a grid without cells.
void KGEGridSpace::ReadSerialized ( KGELuaState& state, KGEDeserializer& deserializer ) {

	if ( !state.IsTableOrUserdata ( -1 )) return;

	this->mXOff = SavedFloat ( state, "mXOff", this->mXOff );
	this->mYOff = SavedFloat ( state, "mYOff", this->mYOff );
	this->mCellWidth = SavedFloat ( state, "mCellWidth", this->mCellWidth );
	this->mCellHeight = SavedFloat ( state, "mCellHeight", this->mCellHeight );
	this->mTileWidth = SavedFloat ( state, "mTileWidth", this->mTileWidth );
	this->mTileHeight = SavedFloat ( state, "mTileHeight", this->mTileHeight );
	s64 width = 0;
	s64 height = 0;
	bool fits = SavedSize ( state, "mWidth", this->mWidth, width ) && SavedSize ( state, "mHeight", this->mHeight, height ) && CheckSize ( width, height, SAVED_GRID );
	this->mShape = SavedU32 ( state, "mShape", this->mShape, 0xffffffff );
	this->mRepeat = SavedU32 ( state, "mRepeat", this->mRepeat, REPEAT_X | REPEAT_Y );

	this->mWidth = fits ? ( s32 )width : 0;
	this->mHeight = fits ? ( s32 )height : 0;
}

//----------------------------------------------------------------//
void KGEGridSpace::WriteSerialized ( KGELuaState& state, KGESerializer& serializer ) {

	if ( !state.IsTableOrUserdata ( -1 )) return;

	const struct { const char* mKey; float mValue; } floats [] = {
		{ "mXOff", this->mXOff },
		{ "mYOff", this->mYOff },
		{ "mCellWidth", this->mCellWidth },
		{ "mCellHeight", this->mCellHeight },
		{ "mTileWidth", this->mTileWidth },
		{ "mTileHeight", this->mTileHeight },
	};
	for ( const auto& field : floats ) {
		state.PushFloat ( field.mValue );
		lua_setfield ( state, -2, field.mKey );
	}
	state.PushInt ( this->mWidth );
	lua_setfield ( state, -2, "mWidth" );
	state.PushInt ( this->mHeight );
	lua_setfield ( state, -2, "mHeight" );
	state.PushU32 ( this->mShape );
	lua_setfield ( state, -2, "mShape" );
	state.PushU32 ( this->mRepeat );
	lua_setfield ( state, -2, "mRepeat" );
}

//================================================================//
// KGEGridSpace: Lua
//================================================================//

//----------------------------------------------------------------//
// Returns the coordinate, 1-based.
int KGEGridSpace::PushCoord ( KGELuaState& state, CellCoord coord ) {
	state.PushInt ( ToLuaIndex ( coord.mX ));
	state.PushInt ( ToLuaIndex ( coord.mY ));
	return 2;
}

//----------------------------------------------------------------//
// The rect, oblique and diamond set-ups: the tile size gives the cell step
// (a diamond's rows are half a tile apart, an oblique tile spans two
// cells), the gutters shrink the tile and centre it in its place.
int KGEGridSpace::InitGutteredGrid ( lua_State* L, u32 shape, const char* caller ) {
	KGE_LUA_SETUP ( KGEGridSpace, "UNN" )
	s32 width, height;
	if ( !ReadLayout ( state, 7, width, height, caller )) return 0;

	float tileWidth = state.ValueOr < float >( 4, 1.0f );
	float tileHeight = state.ValueOr < float >( 5, 1.0f );
	float xGutter = state.ValueOr < float >( 6, 0.0f );
	float yGutter = state.ValueOr < float >( 7, 0.0f );

	self->Init ( width, height, tileWidth, shape == DIAMOND_SHAPE ? tileHeight / 2.0f : tileHeight );
	self->mShape = shape;
	self->mXOff = xGutter / 2.0f;
	self->mYOff = yGutter / 2.0f;
	self->mTileWidth = ( shape == OBLIQUE_SHAPE ? 2.0f * tileWidth : tileWidth ) - xGutter;
	self->mTileHeight = tileHeight - yGutter;
	self->OnResize ();
	return 0;
}

//----------------------------------------------------------------//
// False, logged, for a coordinate a 32-bit read would wrap onto another cell.
bool KGEGridSpace::ReadCoordArgs ( KGELuaState& state, int index, CellCoord& coord ) {
	return ReadIndexArg ( state, index, coord.mX ) && ReadIndexArg ( state, index + 1, coord.mY );
}

//----------------------------------------------------------------//
bool KGEGridSpace::ReadIndexArg ( KGELuaState& state, int index, s32& value ) {
	s32 read;
	if ( !state.IntegerArg < s32 >( index, 1, read )) return false;
	value = ( s32 )(( u32 )read - 1u );
	return true;
}

//----------------------------------------------------------------//
// The width and height of a set-up method (arguments 2 and 3), read in 64
// bits so that no huge or negative size wraps into range; its number
// arguments up to the last must be finite.
bool KGEGridSpace::ReadLayout ( KGELuaState& state, int last, s32& width, s32& height, const char* caller ) {

	if ( !KGENumberArgs::AreFinite ( state, 2, last )) return false;
	s64 wide = state.ValueOr < s64 >( 2, 0 );
	s64 high = state.ValueOr < s64 >( 3, 0 );
	if ( !CheckSize ( wide, high, caller )) return false;
	width = ( s32 )wide;
	height = ( s32 )high;
	return true;
}

//----------------------------------------------------------------//
void KGEGridSpace::RegisterClassTable ( KGELuaState& state ) {
	RegisterGridConstants ( state );
}

//----------------------------------------------------------------//
// Shared with the classes that lay tiles out on a grid space.
void KGEGridSpace::RegisterGridConstants ( KGELuaState& state ) {

	static const struct { const char* mName; u32 mValue; } constants [] = {
		{ "TILE_X_FLIP",            TILE_X_FLIP },
		{ "TILE_Y_FLIP",            TILE_Y_FLIP },
		{ "TILE_XY_FLIP",           TILE_XY_FLIP },
		{ "TILE_HIDE",              TILE_HIDE },
		{ "TILE_DIM",               TILE_DIM },
		{ "TILE_CODE_MASK",         TILE_CODE_MASK },
		{ "TILE_FLAGS_MASK",        TILE_FLAGS_MASK },
		{ "TILE_FLIP_MASK",         TILE_FLIP_MASK },
		{ "TILE_LEFT_TOP",          TILE_LEFT_TOP },
		{ "TILE_RIGHT_TOP",         TILE_RIGHT_TOP },
		{ "TILE_LEFT_BOTTOM",       TILE_LEFT_BOTTOM },
		{ "TILE_RIGHT_BOTTOM",      TILE_RIGHT_BOTTOM },
		{ "TILE_LEFT_CENTER",       TILE_LEFT_CENTER },
		{ "TILE_RIGHT_CENTER",      TILE_RIGHT_CENTER },
		{ "TILE_TOP_CENTER",        TILE_TOP_CENTER },
		{ "TILE_BOTTOM_CENTER",     TILE_BOTTOM_CENTER },
		{ "TILE_CENTER",            TILE_CENTER },
		{ "RECT_SHAPE",             RECT_SHAPE },
		{ "DIAMOND_SHAPE",          DIAMOND_SHAPE },
		{ "OBLIQUE_SHAPE",          OBLIQUE_SHAPE },
		{ "HEX_SHAPE",              HEX_SHAPE },
	};
	for ( const auto& constant : constants ) {
		state.SetConstant ( -1, constant.mName, constant.mValue );
	}
}

//----------------------------------------------------------------//
void KGEGridSpace::RegisterInterfaceTable ( KGELuaState& state ) {

	static const luaL_Reg methods [] = {
		{ "cellAddrToCoord",    _cellAddrToCoord },
		{ "getCellAddr",        _getCellAddr },
		{ "getCellSize",        _getCellSize },
		{ "getOffset",          _getOffset },
		{ "getShape",           _getShape },
		{ "getSize",            _getSize },
		{ "getTileLoc",         _getTileLoc },
		{ "getTileSize",        _getTileSize },
		{ "initDiamondGrid",    _initDiamondGrid },
		{ "initHexGrid",        _initHexGrid },
		{ "initObliqueGrid",    _initObliqueGrid },
		{ "initRectGrid",       _initRectGrid },
		{ "locToCellAddr",      _locToCellAddr },
		{ "locToCoord",         _locToCoord },
		{ "setRepeat",          _setRepeat },
		{ "setShape",           _setShape },
		{ "setSize",            _setSize },
		{ "wrapCoord",          _wrapCoord },
		{ nullptr, nullptr },
	};
	KGELuaClass::SetFunctions ( state, methods );
}

//----------------------------------------------------------------//
// lua: x, y = grid:cellAddrToCoord ( [ address ])
// Nothing on a grid without cells.
int KGEGridSpace::_cellAddrToCoord ( lua_State* L ) {
	KGE_LUA_SETUP ( KGEGridSpace, "UN" )
	s32 address;
	if ( !self->HasCells () || !ReadIndexArg ( state, 2, address )) return 0;
	return PushCoord ( state, self->GetCellCoord ( address ));
}

//----------------------------------------------------------------//
// lua: address = grid:getCellAddr ( [ x, y ])
int KGEGridSpace::_getCellAddr ( lua_State* L ) {
	KGE_LUA_SETUP ( KGEGridSpace, "UNN" )
	CellCoord coord;
	if ( !ReadCoordArgs ( state, 2, coord )) return 0;
	state.PushInt ( ToLuaIndex ( self->GetCellAddr ( coord.mX, coord.mY )));
	return 1;
}

//----------------------------------------------------------------//
// lua: width, height = grid:getCellSize ()
int KGEGridSpace::_getCellSize ( lua_State* L ) {
	KGE_LUA_SETUP ( KGEGridSpace, "U" )
	state.PushFloat ( self->mCellWidth );
	state.PushFloat ( self->mCellHeight );
	return 2;
}

//----------------------------------------------------------------//
// lua: x, y = grid:getOffset ()
int KGEGridSpace::_getOffset ( lua_State* L ) {
	KGE_LUA_SETUP ( KGEGridSpace, "U" )
	state.PushFloat ( self->mXOff );
	state.PushFloat ( self->mYOff );
	return 2;
}

//----------------------------------------------------------------//
// lua: shape = grid:getShape ()
int KGEGridSpace::_getShape ( lua_State* L ) {
	KGE_LUA_SETUP ( KGEGridSpace, "U" )
	state.PushU32 ( self->mShape );
	return 1;
}

//----------------------------------------------------------------//
// lua: width, height = grid:getSize ()
int KGEGridSpace::_getSize ( lua_State* L ) {
	KGE_LUA_SETUP ( KGEGridSpace, "U" )
	state.PushInt ( self->mWidth );
	state.PushInt ( self->mHeight );
	return 2;
}

//----------------------------------------------------------------//
// lua: x, y = grid:getTileLoc ( [ x, y, position ])
int KGEGridSpace::_getTileLoc ( lua_State* L ) {
	KGE_LUA_SETUP ( KGEGridSpace, "UNN" )
	CellCoord coord;
	if ( !ReadCoordArgs ( state, 2, coord )) return 0;
	USMetaVec2D < float > point = self->GetTilePoint ( coord.mX, coord.mY, state.ValueOr < u32 >( 4, TILE_CENTER ));
	state.PushFloat ( point.mX );
	state.PushFloat ( point.mY );
	return 2;
}

//----------------------------------------------------------------//
// lua: width, height = grid:getTileSize ()
int KGEGridSpace::_getTileSize ( lua_State* L ) {
	KGE_LUA_SETUP ( KGEGridSpace, "U" )
	state.PushFloat ( self->mTileWidth );
	state.PushFloat ( self->mTileHeight );
	return 2;
}

//----------------------------------------------------------------//
// lua: grid:initDiamondGrid ( [ width, height, tileWidth, tileHeight, xGutter, yGutter ])
int KGEGridSpace::_initDiamondGrid ( lua_State* L ) {
	return InitGutteredGrid ( L, DIAMOND_SHAPE, "KGEGridSpace:initDiamondGrid" );
}

//----------------------------------------------------------------//
// lua: grid:initHexGrid ( [ width, height, radius, xGutter, yGutter ])
// Every intermediate is a float; 3.4641016 is 2 * sqrt ( 3 ) as a float.
int KGEGridSpace::_initHexGrid ( lua_State* L ) {
	KGE_LUA_SETUP ( KGEGridSpace, "UNN" )
	s32 width, height;
	if ( !ReadLayout ( state, 6, width, height, "KGEGridSpace:initHexGrid" )) return 0;

	float radius = state.ValueOr < float >( 4, 1.0f );
	float xGutter = state.ValueOr < float >( 5, 0.0f );
	float yGutter = state.ValueOr < float >( 6, 0.0f );
	float half = radius / 2.0f;
	float edge = half * 3.4641016f;

	self->Init ( width, height, 6.0f * half, edge / 2.0f );
	self->mShape = HEX_SHAPE;
	self->mXOff = half + ( xGutter / 2.0f );
	self->mYOff = ( yGutter / 2.0f ) - ( edge / 4.0f );
	self->mTileWidth = ( 4.0f * half ) - xGutter;
	self->mTileHeight = edge - yGutter;
	self->OnResize ();
	return 0;
}

//----------------------------------------------------------------//
// lua: grid:initObliqueGrid ( [ width, height, tileWidth, tileHeight, xGutter, yGutter ])
int KGEGridSpace::_initObliqueGrid ( lua_State* L ) {
	return InitGutteredGrid ( L, OBLIQUE_SHAPE, "KGEGridSpace:initObliqueGrid" );
}

//----------------------------------------------------------------//
// lua: grid:initRectGrid ( [ width, height, tileWidth, tileHeight, xGutter, yGutter ])
int KGEGridSpace::_initRectGrid ( lua_State* L ) {
	return InitGutteredGrid ( L, RECT_SHAPE, "KGEGridSpace:initRectGrid" );
}

//----------------------------------------------------------------//
// lua: address = grid:locToCellAddr ( [ x, y ])
int KGEGridSpace::_locToCellAddr ( lua_State* L ) {
	KGE_LUA_SETUP ( KGEGridSpace, "UNN" )
	CellCoord coord = self->LocToCellCoord ( state.ValueOr < float >( 2, 0.0f ), state.ValueOr < float >( 3, 0.0f ));
	state.PushInt ( ToLuaIndex ( self->GetCellAddr ( coord.mX, coord.mY )));
	return 1;
}

//----------------------------------------------------------------//
// lua: x, y = grid:locToCoord ( [ x, y ])
int KGEGridSpace::_locToCoord ( lua_State* L ) {
	KGE_LUA_SETUP ( KGEGridSpace, "UNN" )
	return PushCoord ( state, self->LocToCellCoord ( state.ValueOr < float >( 2, 0.0f ), state.ValueOr < float >( 3, 0.0f )));
}

//----------------------------------------------------------------//
// lua: grid:setRepeat ( [ repeatX, repeatY ])
int KGEGridSpace::_setRepeat ( lua_State* L ) {
	KGE_LUA_SETUP ( KGEGridSpace, "U" )
	bool repeatX = state.ValueOr < bool >( 2, true );
	bool repeatY = state.ValueOr < bool >( 3, repeatX );
	self->mRepeat = ( repeatY ? REPEAT_Y : 0 ) | ( repeatX ? REPEAT_X : 0 );
	return 0;
}

//----------------------------------------------------------------//
// lua: grid:setShape ( [ shape ])
int KGEGridSpace::_setShape ( lua_State* L ) {
	KGE_LUA_SETUP ( KGEGridSpace, "U" )
	self->mShape = state.ValueOr < u32 >( 2, RECT_SHAPE );
	return 0;
}

//----------------------------------------------------------------//
// lua: grid:setSize ( [ width, height, cellWidth, cellHeight, xOff, yOff, tileWidth, tileHeight ])
int KGEGridSpace::_setSize ( lua_State* L ) {
	KGE_LUA_SETUP ( KGEGridSpace, "UNN" )
	s32 width, height;
	if ( !ReadLayout ( state, 9, width, height, "KGEGridSpace:setSize" )) return 0;

	float cellWidth = state.ValueOr < float >( 4, 1.0f );
	float cellHeight = state.ValueOr < float >( 5, 1.0f );

	self->Init ( width, height, cellWidth, cellHeight );
	self->mXOff = state.ValueOr < float >( 6, 0.0f );
	self->mYOff = state.ValueOr < float >( 7, 0.0f );
	self->mTileWidth = state.ValueOr < float >( 8, cellWidth );
	self->mTileHeight = state.ValueOr < float >( 9, cellHeight );
	self->OnResize ();
	return 0;
}

//----------------------------------------------------------------//
// lua: x, y = grid:wrapCoord ( [ x, y ])
// Nothing on a grid without cells.
int KGEGridSpace::_wrapCoord ( lua_State* L ) {
	KGE_LUA_SETUP ( KGEGridSpace, "UNN" )
	if ( !self->HasCells ()) return 0;
	CellCoord coord;
	if ( !ReadCoordArgs ( state, 2, coord )) return 0;
	return PushCoord ( state, self->WrapCellCoord ( coord.mX, coord.mY ));
}
