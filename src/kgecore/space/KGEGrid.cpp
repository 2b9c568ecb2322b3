#include "kgecore/core/KGELogMgr.h"
#include "kgecore/data/KGEStream.h"
#include "kgecore/lua/KGELuaClass.h"
#include "kgecore/space/KGEGrid.h"
#include "uslscore/math/USColor.h"
#include "uslscore/stream/USBase64Reader.h"
#include "uslscore/stream/USByteStream.h"
#include "uslscore/stream/USZip.h"
#include "uslscore/util/USStringEx.h"

#include <algorithm>

namespace {

//----------------------------------------------------------------//
void FillCells ( USLeanArray < u32 >& cells, u32 value ) {
	std::fill ( cells.Data (), cells.Data () + cells.Size (), value );
}

//----------------------------------------------------------------//
// Tile edits of the Lua methods: the tile and the method's operand give
// the new tile.
u32 ClearFlags ( u32 tile, u32 mask )      { return tile & ~mask; }
u32 SetFlags ( u32 tile, u32 mask )        { return tile | mask; }
u32 ToggleFlags ( u32 tile, u32 mask )     { return tile ^ mask; }
u32 ReplaceWord ( u32 tile, u32 word )     { return word; }
u32 ReplaceCode ( u32 tile, u32 code ) {
	return ( tile & KGEGridSpace::TILE_FLAGS_MASK ) | ( code & KGEGridSpace::TILE_CODE_MASK );
}

} // namespace

//================================================================//
// KGEGrid
//================================================================//

//----------------------------------------------------------------//
// Whether the cell is in the grid and has a slot in an array of the size.
bool KGEGrid::CellIndex ( s32 x, s32 y, u32 size, u32& index ) const {

	if ( !this->IsValidCoord ( x, y )) return false;
	index = ( u32 )this->GetCellAddr ( x, y );
	return index < size;
}

//----------------------------------------------------------------//
// The end bounds are exclusive and held to the grid.
void KGEGrid::Fill ( u32 word, u32 x0, u32 y0, u32 x1, u32 y1 ) {

	x1 = std::min ( x1, ( u32 )std::max ( this->mWidth, 0 ));
	y1 = std::min ( y1, ( u32 )std::max ( this->mHeight, 0 ));
	for ( u32 y = y0; y < y1; ++y ) {
		for ( u32 x = x0; x < x1; ++x ) {
			this->SetTile (( s32 )x, ( s32 )y, word, false );
		}
	}
}

//----------------------------------------------------------------//
void KGEGrid::FillColor ( u32 color ) {
	FillCells ( this->mColors, color );
}

//----------------------------------------------------------------//
// Holding the window to the grid keeps a huge radius cheap, and keeps a
// cell outside the grid from being reported under the wrapped address of
// another cell.
void KGEGrid::GetMatchingTiles ( s32 x, s32 y, u32 xRadius, u32 yRadius, const std::vector < s32 >& codes, std::vector < s32 >& addresses ) const {

	addresses.clear ();
	if ( !this->HasCells ()) return;

	s64 x0 = std::max < s64 >(( s64 )x - xRadius, 0 );
	s64 x1 = std::min < s64 >(( s64 )x + xRadius, this->mWidth - 1 );
	s64 y0 = std::max < s64 >(( s64 )y - yRadius, 0 );
	s64 y1 = std::min < s64 >(( s64 )y + yRadius, this->mHeight - 1 );

	for ( s64 column = x0; column <= x1; ++column ) {
		for ( s64 row = y0; row <= y1; ++row ) {
			u32 word = this->GetTile (( s32 )column, ( s32 )row );
			if ( word & TILE_DIM ) continue;
			s64 code = word & TILE_CODE_MASK;
			if ( std::find ( codes.begin (), codes.end (), code ) != codes.end ()) {
				addresses.push_back ( this->GetCellAddr (( s32 )column, ( s32 )row ) + 1 );
			}
		}
	}
}

//----------------------------------------------------------------//
u32 KGEGrid::GetTile ( s32 x, s32 y ) const {
	u32 index;
	return this->CellIndex ( x, y, this->mData.Size (), index ) ? this->mData [ index ] : 0;
}

//----------------------------------------------------------------//
u32 KGEGrid::GetTileColor ( s32 x, s32 y ) const {
	u32 index;
	return this->CellIndex ( x, y, this->mColors.Size (), index ) ? this->mColors [ index ] : 0;
}

//----------------------------------------------------------------//
bool KGEGrid::IsValidCoord ( s32 x, s32 y ) const {
	return ( x >= 0 ) && ( x < this->mWidth ) && ( y >= 0 ) && ( y < this->mHeight );
}

//----------------------------------------------------------------//
KGEGrid::KGEGrid () {
	RTTI_BEGIN
		RTTI_EXTEND ( KGEGridSpace )
	RTTI_END
}

//----------------------------------------------------------------//
KGEGrid::~KGEGrid () {
}

//----------------------------------------------------------------//
void KGEGrid::OnResize () {
	this->ResetCells ();
}

//----------------------------------------------------------------//
// A slot per cell, codes 0 and colours opaque white; none for a size
// beyond the limit.
void KGEGrid::ResetCells () {

	this->mData.Clear ();
	this->mColors.Clear ();
	if ( !CheckSize ( this->mWidth, this->mHeight, "KGEGrid" )) return;

	u32 cells = ( u32 )(( s64 )this->mWidth * this->mHeight );
	this->mData.Resize ( cells );
	this->mColors.Resize ( cells );
	FillCells ( this->mData, 0 );
	FillCells ( this->mColors, DEFAULT_COLOR );
}

//----------------------------------------------------------------//
void KGEGrid::SetTile ( s32 x, s32 y, u32 code, bool keepFlags ) {

	u32 index;
	if ( !this->CellIndex ( x, y, this->mData.Size (), index )) return;
	this->mData [ index ] = keepFlags ? ReplaceCode ( this->mData [ index ], code ) : code;
}

//----------------------------------------------------------------//
void KGEGrid::SetTileAtAddr ( u32 address, u32 word ) {
	if ( !this->mData.Size ()) return;
	this->mData [ address % this->mData.Size ()] = word;
}

//----------------------------------------------------------------//
void KGEGrid::SetTileColor ( s32 x, s32 y, u32 color ) {
	u32 index;
	if ( !this->CellIndex ( x, y, this->mColors.Size (), index )) return;
	this->mColors [ index ] = color;
}

//----------------------------------------------------------------//
// The words as they lie in memory (little-endian); a short stream leaves
// the words after it as they were.
u32 KGEGrid::StreamTilesIn ( USStream& stream ) {
	if ( !this->mData.Size ()) return 0;
	return stream.ReadBytes ( this->mData.Data (), this->mData.Size () * sizeof ( u32 ));
}

//----------------------------------------------------------------//
u32 KGEGrid::StreamTilesOut ( USStream& stream ) {
	if ( !this->mData.Size ()) return 0;
	return stream.WriteBytes ( this->mData.Data (), this->mData.Size () * sizeof ( u32 ));
}

//================================================================//
// KGEGrid: serialization
//================================================================//

//----------------------------------------------------------------//
// The cells come as base64 text of their raw-deflated bytes. Data that is
// missing, no base64, does not inflate or inflates beyond the cells leaves
// every cell at the fill value, and is logged.
void KGEGrid::ReadCellArray ( KGELuaState& state, const char* key, USLeanArray < u32 >& cells, u32 fill ) {

	FillCells ( cells, fill );

	if ( !state.IsFieldOfType ( -1, key, LUA_TSTRING )) {
		KGELogMgr::Log ( KGELogMgr::LOG_ERROR, "KGEGrid: the saved grid has no text under '%s'\n", key );
		return;
	}
	std::string text = state.FieldAsString ( -1, key, "" );

	USByteStream textStream;
	textStream.SetBuffer ( &text [ 0 ], ( u32 )text.size (), ( u32 )text.size ());
	USBase64Reader base64;
	base64.Open ( &textStream );

	USByteStream output;
	output.SetBuffer ( cells.Data (), cells.Size () * sizeof ( u32 ), 0 );
	int result = USZip::InflateStream ( base64, output );

	if (( result != 0 ) || base64.HasFailed ()) {
		FillCells ( cells, fill );
		const char* reason = result == -1 ? "more than the grid's cells" : "no base64 text of deflated data";
		KGELogMgr::Log ( KGELogMgr::LOG_ERROR, "KGEGrid: '%s' of the saved grid holds %s\n", key, reason );
	}
}

//----------------------------------------------------------------//
// The arrays get a slot per cell of the size read; each is filled from its
// key.
void KGEGrid::ReadSerialized ( KGELuaState& state, KGEDeserializer& deserializer ) {

	KGEGridSpace::ReadSerialized ( state, deserializer );
	if ( !state.IsTableOrUserdata ( -1 )) return;

	this->ResetCells ();
	ReadCellArray ( state, "mData", this->mData, 0 );
	ReadCellArray ( state, "mColors", this->mColors, DEFAULT_COLOR );
}

//----------------------------------------------------------------//
void KGEGrid::WriteCellArray ( KGELuaState& state, const char* key, const USLeanArray < u32 >& cells ) {

	USLeanArray < u8 > deflated;
	int result = USZip::Deflate ( cells.Data (), cells.Size () * sizeof ( u32 ), deflated, DEFLATE_LEVEL );
	if ( result != 0 ) {
		KGELogMgr::Log ( KGELogMgr::LOG_ERROR, "KGEGrid: '%s' could not be compressed: %s\n", key, USZip::GetErrorString ( result ));
		return;
	}
	USStringEx text;
	text.Base64Encode ( deflated.Data (), deflated.Size ());
	state.PushBytes ( text.data (), text.size ());
	lua_setfield ( state, -2, key );
}

//----------------------------------------------------------------//
void KGEGrid::WriteSerialized ( KGELuaState& state, KGESerializer& serializer ) {

	KGEGridSpace::WriteSerialized ( state, serializer );
	if ( !state.IsTableOrUserdata ( -1 )) return;

	WriteCellArray ( state, "mData", this->mData );
	WriteCellArray ( state, "mColors", this->mColors );
}

//================================================================//
// KGEGrid: Lua
//================================================================//

//----------------------------------------------------------------//
// The tile at x, y (arguments 2 and 3) becomes edit ( tile, operand ), the
// operand being argument 4 (0 when missing).
int KGEGrid::EditTile ( lua_State* L, u32 ( *edit )( u32 tile, u32 operand )) {
	KGE_LUA_SETUP ( KGEGrid, "UNNN" )
	CellCoord coord;
	if ( !ReadCoordArgs ( state, 2, coord )) return 0;
	u32 operand = state.ValueOr < u32 >( 4, 0 );
	self->SetTile ( coord.mX, coord.mY, edit ( self->GetTile ( coord.mX, coord.mY ), operand ), false );
	return 0;
}

//----------------------------------------------------------------//
// The bytes moved through the stream object's stream (0 when it has none);
// nothing when argument 2 is no stream object.
int KGEGrid::StreamTiles ( lua_State* L, u32 ( KGEGrid::*transfer )( USStream& )) {
	KGE_LUA_SETUP ( KGEGrid, "UU" )
	KGEStream* stream = state.GetObjectArg < KGEStream >( 2, true );
	if ( !stream ) return 0;
	USStream* bytes = stream->GetUSStream ();
	state.PushU32 ( bytes ? ( self->*transfer )( *bytes ) : 0 );
	return 1;
}

//----------------------------------------------------------------//
void KGEGrid::RegisterClassTable ( KGELuaState& state ) {
	KGEGridSpace::RegisterClassTable ( state );
}

//----------------------------------------------------------------//
void KGEGrid::RegisterInterfaceTable ( KGELuaState& state ) {

	KGEGridSpace::RegisterInterfaceTable ( state );

	static const luaL_Reg methods [] = {
		{ "checkTileFlag",      _checkTileFlag },
		{ "clearTileFlags",     _clearTileFlags },
		{ "fill",               _fill },
		{ "fillColor",          _fillColor },
		{ "getMatchingTiles",   _getMatchingTiles },
		{ "getTile",            _getTile },
		{ "getTileColor",       _getTileColor },
		{ "getTileColorRaw",    _getTileColorRaw },
		{ "getTileFlags",       _getTileFlags },
		{ "getTileValue",       _getTileValue },
		{ "setRow",             _setRow },
		{ "setTile",            _setTile },
		{ "setTileColor",       _setTileColor },
		{ "setTileColorRaw",    _setTileColorRaw },
		{ "setTileFlags",       _setTileFlags },
		{ "setTileValue",       _setTileValue },
		{ "streamTilesIn",      _streamTilesIn },
		{ "streamTilesOut",     _streamTilesOut },
		{ "toggleTileFlags",    _toggleTileFlags },
		{ nullptr, nullptr },
	};
	KGELuaClass::SetFunctions ( state, methods );
}

//----------------------------------------------------------------//
// lua: set = grid:checkTileFlag ( x, y, [ mask ])
int KGEGrid::_checkTileFlag ( lua_State* L ) {
	KGE_LUA_SETUP ( KGEGrid, "UNNN" )
	CellCoord coord;
	if ( !ReadCoordArgs ( state, 2, coord )) return 0;
	state.PushBool (( self->GetTile ( coord.mX, coord.mY ) & state.ValueOr < u32 >( 4, 0 )) != 0 );
	return 1;
}

//----------------------------------------------------------------//
// lua: grid:clearTileFlags ( x, y, [ mask ])
int KGEGrid::_clearTileFlags ( lua_State* L ) {
	return EditTile ( L, ClearFlags );
}

//----------------------------------------------------------------//
// lua: grid:fill ( [ word, x0, y0, x1, y1 ])
// The bounds are 0-based, the ends exclusive.
int KGEGrid::_fill ( lua_State* L ) {
	KGE_LUA_SETUP ( KGEGrid, "UN" )
	u32 word = state.ValueOr < u32 >( 2, 0 );
	u32 x0 = state.ValueOr < u32 >( 3, 0 );
	u32 y0 = state.ValueOr < u32 >( 4, 0 );
	u32 x1 = state.ValueOr < u32 >( 5, ( u32 )self->mWidth );
	u32 y1 = state.ValueOr < u32 >( 6, ( u32 )self->mHeight );
	self->Fill ( word, x0, y0, x1, y1 );
	return 0;
}

//----------------------------------------------------------------//
// lua: grid:fillColor ( [ r, g, b, a ])
int KGEGrid::_fillColor ( lua_State* L ) {
	KGE_LUA_SETUP ( KGEGrid, "UNNNN" )
	self->FillColor ( USColor::PackRGBAFloat (
		state.ValueOr < float >( 2, 1.0f ),
		state.ValueOr < float >( 3, 1.0f ),
		state.ValueOr < float >( 4, 1.0f ),
		state.ValueOr < float >( 5, 1.0f )
	));
	return 0;
}

//----------------------------------------------------------------//
// lua: address, ... = grid:getMatchingTiles ( x, y, xRadius, yRadius, code, ... )
// More matches than a Lua call can return are logged and give no results.
int KGEGrid::_getMatchingTiles ( lua_State* L ) {
	KGE_LUA_SETUP ( KGEGrid, "UNNNN" )
	CellCoord coord;
	if ( !ReadCoordArgs ( state, 2, coord )) return 0;
	u32 xRadius = state.ValueOr < u32 >( 4, 0 );
	u32 yRadius = state.ValueOr < u32 >( 5, 0 );

	std::vector < s32 > codes;
	for ( int index = 6; index <= state.StackTop (); ++index ) {
		codes.push_back ( state.ValueOr < s32 >( index, 0 ));
	}
	std::vector < s32 > addresses;
	self->GetMatchingTiles ( coord.mX, coord.mY, xRadius, yRadius, codes, addresses );

	if ( !KGELuaClass::RoomForResults ( state, addresses.size (), "KGEGrid:getMatchingTiles" )) return 0;
	for ( s32 address : addresses ) {
		state.PushInt ( address );
	}
	return ( int )addresses.size ();
}

//----------------------------------------------------------------//
// lua: word = grid:getTile ( x, y )
int KGEGrid::_getTile ( lua_State* L ) {
	KGE_LUA_SETUP ( KGEGrid, "UNN" )
	CellCoord coord;
	if ( !ReadCoordArgs ( state, 2, coord )) return 0;
	state.PushU32 ( self->GetTile ( coord.mX, coord.mY ));
	return 1;
}

//----------------------------------------------------------------//
// lua: r, g, b, a = grid:getTileColor ( x, y )
int KGEGrid::_getTileColor ( lua_State* L ) {
	KGE_LUA_SETUP ( KGEGrid, "UNN" )
	CellCoord coord;
	if ( !ReadCoordArgs ( state, 2, coord )) return 0;
	USColorVec color = USColor::UnpackRGBA ( self->GetTileColor ( coord.mX, coord.mY ));
	state.PushFloat ( color.mR );
	state.PushFloat ( color.mG );
	state.PushFloat ( color.mB );
	state.PushFloat ( color.mA );
	return 4;
}

//----------------------------------------------------------------//
// lua: color = grid:getTileColorRaw ( x, y )
int KGEGrid::_getTileColorRaw ( lua_State* L ) {
	KGE_LUA_SETUP ( KGEGrid, "UNN" )
	CellCoord coord;
	if ( !ReadCoordArgs ( state, 2, coord )) return 0;
	state.PushU32 ( self->GetTileColor ( coord.mX, coord.mY ));
	return 1;
}

//----------------------------------------------------------------//
// lua: flags = grid:getTileFlags ( x, y, [ mask ])
int KGEGrid::_getTileFlags ( lua_State* L ) {
	KGE_LUA_SETUP ( KGEGrid, "UNNN" )
	CellCoord coord;
	if ( !ReadCoordArgs ( state, 2, coord )) return 0;
	state.PushU32 ( self->GetTile ( coord.mX, coord.mY ) & state.ValueOr < u32 >( 4, 0 ));
	return 1;
}

//----------------------------------------------------------------//
// lua: code = grid:getTileValue ( x, y )
int KGEGrid::_getTileValue ( lua_State* L ) {
	KGE_LUA_SETUP ( KGEGrid, "UNN" )
	CellCoord coord;
	if ( !ReadCoordArgs ( state, 2, coord )) return 0;
	state.PushU32 ( self->GetTile ( coord.mX, coord.mY ) & TILE_CODE_MASK );
	return 1;
}

//----------------------------------------------------------------//
// lua: grid:setRow ( [ row ], word, ... )
// Words beyond the grid's width are ignored.
int KGEGrid::_setRow ( lua_State* L ) {
	KGE_LUA_SETUP ( KGEGrid, "UN" )
	s32 row;
	if ( !ReadIndexArg ( state, 2, row )) return 0;
	s32 columns = std::min ( state.StackTop () - 2, self->mWidth );
	for ( s32 column = 0; column < columns; ++column ) {
		self->SetTile ( column, row, state.ValueOr < u32 >( column + 3, 0 ), false );
	}
	return 0;
}

//----------------------------------------------------------------//
// lua: grid:setTile ( x, y, [ word ])
int KGEGrid::_setTile ( lua_State* L ) {
	return EditTile ( L, ReplaceWord );
}

//----------------------------------------------------------------//
// lua: grid:setTileColor ( x, y, [ r, g, b, a ])
int KGEGrid::_setTileColor ( lua_State* L ) {
	KGE_LUA_SETUP ( KGEGrid, "UNNNNNN" )
	CellCoord coord;
	if ( !ReadCoordArgs ( state, 2, coord )) return 0;
	self->SetTileColor ( coord.mX, coord.mY, USColor::PackRGBAFloat (
		state.ValueOr < float >( 4, 1.0f ),
		state.ValueOr < float >( 5, 1.0f ),
		state.ValueOr < float >( 6, 1.0f ),
		state.ValueOr < float >( 7, 1.0f )
	));
	return 0;
}

//----------------------------------------------------------------//
// lua: grid:setTileColorRaw ( x, y, [ color ])
int KGEGrid::_setTileColorRaw ( lua_State* L ) {
	KGE_LUA_SETUP ( KGEGrid, "UNNN" )
	CellCoord coord;
	if ( !ReadCoordArgs ( state, 2, coord )) return 0;
	self->SetTileColor ( coord.mX, coord.mY, state.ValueOr < u32 >( 4, DEFAULT_COLOR ));
	return 0;
}

//----------------------------------------------------------------//
// lua: grid:setTileFlags ( x, y, [ mask ])
int KGEGrid::_setTileFlags ( lua_State* L ) {
	return EditTile ( L, SetFlags );
}

//----------------------------------------------------------------//
// lua: grid:setTileValue ( x, y, [ code ])
int KGEGrid::_setTileValue ( lua_State* L ) {
	return EditTile ( L, ReplaceCode );
}

//----------------------------------------------------------------//
// lua: count = grid:streamTilesIn ( stream )
int KGEGrid::_streamTilesIn ( lua_State* L ) {
	return StreamTiles ( L, &KGEGrid::StreamTilesIn );
}

//----------------------------------------------------------------//
// lua: count = grid:streamTilesOut ( stream )
int KGEGrid::_streamTilesOut ( lua_State* L ) {
	return StreamTiles ( L, &KGEGrid::StreamTilesOut );
}

//----------------------------------------------------------------//
// lua: grid:toggleTileFlags ( x, y, [ mask ])
int KGEGrid::_toggleTileFlags ( lua_State* L ) {
	return EditTile ( L, ToggleFlags );
}
