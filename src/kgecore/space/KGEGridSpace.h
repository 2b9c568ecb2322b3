#ifndef KGE_GRID_SPACE_H
#define KGE_GRID_SPACE_H

#include "kgecore/lua/KGELuaClass.h"
#include "uslscore/math/USMetaVec2D.h"
#include "uslscore/math/USRect.h"

//================================================================//
// CellCoord
//================================================================//
// A cell's column and row, 0-based.
struct CellCoord {
	s32     mX;
	s32     mY;
};

//================================================================//
// KGEGridSpace
//================================================================//
// The geometry of a grid of mWidth x mHeight cells: the cell step, where
// the tile drawn in a cell sits, the cell shape and whether the grid repeats.
// Converts between world locations, cell coordinates and cell addresses
// (x + mWidth * y, both from 0). Scripts count coordinates and addresses
// from 1: cell ( x, y ) has the address x + width * ( y - 1 ). In the
// half-step shapes (diamond and hex) every odd row is shifted half a cell
// towards +x.
class KGEGridSpace :
	public virtual KGELuaObject {
public:

	// cell shapes; the top bit marks the half-step shapes
	static constexpr u32 RECT_SHAPE         = 0;
	static constexpr u32 OBLIQUE_SHAPE      = 2;
	static constexpr u32 DIAMOND_SHAPE      = 0x80000001;
	static constexpr u32 HEX_SHAPE          = 0x80000003;
	static constexpr u32 HALF_STEP_SHAPE    = 0x80000000;

	// the flags of a tile word above its 28-bit code
	static constexpr u32 TILE_X_FLIP        = 0x20000000;
	static constexpr u32 TILE_Y_FLIP        = 0x40000000;
	static constexpr u32 TILE_XY_FLIP       = 0x60000000;
	static constexpr u32 TILE_HIDE          = 0x80000000;
	static constexpr u32 TILE_DIM           = 0x10000000;
	static constexpr u32 TILE_CODE_MASK     = 0x0fffffff;
	static constexpr u32 TILE_FLAGS_MASK    = 0xf0000000;
	static constexpr u32 TILE_FLIP_MASK     = 0x60000000;

	// points of a rectangle
	enum {
		TILE_LEFT_TOP,
		TILE_RIGHT_TOP,
		TILE_LEFT_BOTTOM,
		TILE_RIGHT_BOTTOM,
		TILE_LEFT_CENTER,
		TILE_RIGHT_CENTER,
		TILE_TOP_CENTER,
		TILE_BOTTOM_CENTER,
		TILE_CENTER,
	};

	static constexpr u32 REPEAT_X           = 1;
	static constexpr u32 REPEAT_Y           = 2;

	// Sizes from scripts and saved data are held to this many cells (4096 x
	// 4096), which keeps every address and both per-cell arrays of a grid
	// (64 MB each) within reach.
	static constexpr s64 MAX_CELLS          = s64 ( 1 ) << 24;

	// Locations are turned into cells no further out than this, so that the
	// neighbour steps of the shapes stay within 32 bits.
	static constexpr s32 MAX_CELL_COORD     = 1 << 30;

protected:

	float           mXOff = 0.0f;
	float           mYOff = 0.0f;
	float           mCellWidth = 1.0f;
	float           mCellHeight = 1.0f;
	float           mTileWidth = 0.0f;
	float           mTileHeight = 0.0f;
	s32             mWidth = 0;
	s32             mHeight = 0;
	u32             mShape = RECT_SHAPE;
	u32             mRepeat = 0;

	//----------------------------------------------------------------//
	// Both dimensions and their product within MAX_CELLS; a refused size is
	// logged, naming the caller.
	static bool     CheckSize               ( s64 width, s64 height, const char* caller );
	// The 1-based x and y at index and index + 1 (each 1 when missing), 0-based;
	// false, logged, for a number a 32-bit read would wrap.
	static bool     ReadCoordArgs           ( KGELuaState& state, int index, CellCoord& coord );
	// A 1-based index argument (1 when missing), 0-based; false as above.
	static bool     ReadIndexArg            ( KGELuaState& state, int index, s32& value );
	float           RowShift                ( s32 y ) const;
	static s32      ToCell                  ( float value );

private:

	//----------------------------------------------------------------//
	CellCoord       LocToHalfStepCoord      ( float x, float y, float a, float b ) const;
	CellCoord       LocToObliqueCoord       ( float x, float y ) const;
	static int      InitGutteredGrid        ( lua_State* L, u32 shape, const char* caller );
	static int      PushCoord               ( KGELuaState& state, CellCoord coord );
	static bool     ReadLayout              ( KGELuaState& state, int last, s32& width, s32& height, const char* caller );

	//----------------------------------------------------------------//
	static int      _cellAddrToCoord        ( lua_State* L );
	static int      _getCellAddr            ( lua_State* L );
	static int      _getCellSize            ( lua_State* L );
	static int      _getOffset              ( lua_State* L );
	static int      _getShape               ( lua_State* L );
	static int      _getSize                ( lua_State* L );
	static int      _getTileLoc             ( lua_State* L );
	static int      _getTileSize            ( lua_State* L );
	static int      _initDiamondGrid        ( lua_State* L );
	static int      _initHexGrid            ( lua_State* L );
	static int      _initObliqueGrid        ( lua_State* L );
	static int      _initRectGrid           ( lua_State* L );
	static int      _locToCellAddr          ( lua_State* L );
	static int      _locToCoord             ( lua_State* L );
	static int      _setRepeat              ( lua_State* L );
	static int      _setShape               ( lua_State* L );
	static int      _setSize                ( lua_State* L );
	static int      _wrapCoord              ( lua_State* L );

public:

	KGE_LUA_FACTORY_CLASS ( KGEGridSpace )

	//----------------------------------------------------------------//
	// Called after the Lua set-up methods change the size or the layout.
	virtual void    OnResize                ();

	s32             GetCellAddr             ( s32 x, s32 y ) const;
	CellCoord       GetCellCoord            ( s32 address ) const;
	USRect          GetCellRect             ( s32 x, s32 y ) const;
	USMetaVec2D < float > GetCellPoint      ( s32 x, s32 y, u32 position ) const;
	void            GetCellRange            ( USRect rect, USRect margin, CellCoord& first, CellCoord& last ) const;
	USRect          GetCellRangeRect        ( CellCoord c0, CellCoord c1 ) const;
	float           GetCellHeight           () const { return this->mCellHeight; }
	float           GetCellWidth            () const { return this->mCellWidth; }
	USRect          GetGridRect             () const;
	s32             GetHeight               () const { return this->mHeight; }
	static USMetaVec2D < float > GetRectPoint ( float x, float y, float w, float h, u32 position );
	u32             GetRepeat               () const { return this->mRepeat; }
	u32             GetShape                () const { return this->mShape; }
	float           GetTileHeight           () const { return this->mTileHeight; }
	USMetaVec2D < float > GetTilePoint      ( s32 x, s32 y, u32 position ) const;
	USRect          GetTileRect             ( s32 x, s32 y ) const;
	float           GetTileWidth            () const { return this->mTileWidth; }
	float           GetXOff                 () const { return this->mXOff; }
	float           GetYOff                 () const { return this->mYOff; }
	s32             GetWidth                () const { return this->mWidth; }
	bool            HasCells                () const { return ( this->mWidth > 0 ) && ( this->mHeight > 0 ); }
	void            Init                    ( s32 width, s32 height, float cellWidth, float cellHeight );
	bool            IsHalfStepShape         () const { return ( this->mShape & HALF_STEP_SHAPE ) != 0; }
	CellCoord       LocToCellCoord          ( float x, float y ) const;
	void            SetRepeat               ( u32 repeat ) { this->mRepeat = repeat; }
	void            SetShape                ( u32 shape ) { this->mShape = shape; }
	CellCoord       WrapCellCoord           ( s32 x, s32 y ) const;

	static void     RegisterGridConstants   ( KGELuaState& state );
	void            RegisterClassTable      ( KGELuaState& state ) override;
	void            RegisterInterfaceTable  ( KGELuaState& state ) override;
	void            ReadSerialized          ( KGELuaState& state, KGEDeserializer& deserializer ) override;
	void            WriteSerialized         ( KGELuaState& state, KGESerializer& serializer ) override;

	                KGEGridSpace            ();
	                ~KGEGridSpace           () override;
};

#endif
