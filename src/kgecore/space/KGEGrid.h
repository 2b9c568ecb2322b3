/*
 * Stores per-cell tile words and colours on top of the base class's grid geometry, and exposes
 * them to Lua. The base's set-up methods store a new size and then call OnResize, which rebuilds
 * both arrays through ResetCells. Coordinate reads and writes pass through CellIndex, which
 * rejects cells outside the grid before GetCellAddr could wrap them onto another cell. Most Lua
 * methods turn 1-based arguments into 0-based ones and then use the public methods.
 */
#ifndef KGE_GRID_H
#define KGE_GRID_H

#include "kgecore/space/KGEGridSpace.h"
#include "uslscore/util/USLeanArray.h"

#include <vector>

class USStream;

//================================================================//
// KGEGrid
//================================================================//
// A grid space holding one tile word (a deck index in the low 28 bits,
// flags above) and one packed colour per cell, both row-major by cell
// address. Both arrays have a slot per cell, or none at all; cells without
// a slot read as 0 and ignore writes.
class KGEGrid :
	public KGEGridSpace {
private:

	// Cell (3, 2) of a grid 10 wide lies in slot 2 * 10 + 3 = 23.
	USLeanArray < u32 >     mData;
	USLeanArray < u32 >     mColors;

	//----------------------------------------------------------------//
	bool            CellIndex               ( s32 x, s32 y, u32 size, u32& index ) const;
	// The result of edit is stored as the whole word, so edit must itself carry over the bits that
	// should survive.
	static int      EditTile                ( lua_State* L, u32 ( *edit )( u32 tile, u32 operand ));
	static int      StreamTiles             ( lua_State* L, u32 ( KGEGrid::*transfer )( USStream& ));
	// The cells must already have their final size, because the data inflates straight into the
	// array's memory.
	static void     ReadCellArray           ( KGELuaState& state, const char* key, USLeanArray < u32 >& cells, u32 fill );
	void            ResetCells              ();
	static void     WriteCellArray          ( KGELuaState& state, const char* key, const USLeanArray < u32 >& cells );

	//----------------------------------------------------------------//
	static int      _checkTileFlag          ( lua_State* L );
	static int      _clearTileFlags         ( lua_State* L );
	static int      _fill                   ( lua_State* L );
	static int      _fillColor              ( lua_State* L );
	static int      _getMatchingTiles       ( lua_State* L );
	static int      _getTile                ( lua_State* L );
	static int      _getTileColor           ( lua_State* L );
	static int      _getTileColorRaw        ( lua_State* L );
	static int      _getTileFlags           ( lua_State* L );
	static int      _getTileValue           ( lua_State* L );
	// Words start at Lua argument 3, which goes to column 0.
	static int      _setRow                 ( lua_State* L );
	static int      _setTile                ( lua_State* L );
	static int      _setTileColor           ( lua_State* L );
	static int      _setTileColorRaw        ( lua_State* L );
	static int      _setTileFlags           ( lua_State* L );
	static int      _setTileValue           ( lua_State* L );
	static int      _streamTilesIn          ( lua_State* L );
	static int      _streamTilesOut         ( lua_State* L );
	static int      _toggleTileFlags        ( lua_State* L );

public:

	KGE_LUA_FACTORY_CLASS ( KGEGrid )

	static constexpr u32 DEFAULT_COLOR = 0xffffffff;     // opaque white
	static constexpr int DEFLATE_LEVEL = 9;

	//----------------------------------------------------------------//
	void            Fill                    ( u32 word, u32 x0, u32 y0, u32 x1, u32 y1 );
	void            FillColor               ( u32 color );
	const USLeanArray < u32 >& GetColors    () const { return this->mColors; }
	// The 1-based addresses of the cells around (x, y) whose code is one of
	// the given codes, column by column; the window is held to the grid.
	void            GetMatchingTiles        ( s32 x, s32 y, u32 xRadius, u32 yRadius, const std::vector < s32 >& codes, std::vector < s32 >& addresses ) const;
	const USLeanArray < u32 >& GetTiles     () const { return this->mData; }
	u32             GetTile                 ( s32 x, s32 y ) const;
	u32             GetTileColor            ( s32 x, s32 y ) const;
	bool            IsValidCoord            ( s32 x, s32 y ) const;
	// With keepFlags only the low 28 bits change: 0x20000005 given code 7 becomes 0x20000007.
	// Without it, code replaces the whole word.
	void            SetTile                 ( s32 x, s32 y, u32 code, bool keepFlags );
	// The 0-based address wraps: with 12 cells, address 14 writes slot 2.
	void            SetTileAtAddr           ( u32 address, u32 word );
	void            SetTileColor            ( s32 x, s32 y, u32 color );
	// Counts bytes, not tiles: 10 cells take up to 40.
	u32             StreamTilesIn           ( USStream& stream );
	u32             StreamTilesOut          ( USStream& stream );

	// Earlier tiles and colours are lost, even when the size stays the same.
	void            OnResize                () override;
	void            RegisterClassTable      ( KGELuaState& state ) override;
	void            RegisterInterfaceTable  ( KGELuaState& state ) override;
	// The base must read the size first, since it does not call OnResize here and ResetCells
	// allocates from that size.
	void            ReadSerialized          ( KGELuaState& state, KGEDeserializer& deserializer ) override;
	void            WriteSerialized         ( KGELuaState& state, KGESerializer& serializer ) override;

	                KGEGrid                 ();
	                ~KGEGrid                () override;
};

#endif
