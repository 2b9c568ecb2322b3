#ifndef KGE_GRID_DECK_2D_H
#define KGE_GRID_DECK_2D_H

#include "kgecore/deck/KGEDeck.h"

class KGEGrid;

//================================================================//
// KGEGridDeckBrush
//================================================================//
// A rectangle of cells, 0-based with both maxima inclusive, and where its
// lower-left corner goes.
struct KGEGridDeckBrush {
	s32     mXMin;
	s32     mYMin;
	s32     mXMax;
	s32     mYMax;
	float   mXOff;
	float   mYOff;
};

//================================================================//
// KGEGridDeck2D
//================================================================//
// Each index is a block of a grid's tiles, drawn through another deck, so
// that a block can be placed as one item.
class KGEGridDeck2D :
	public KGEDeck {
private:

	USLeanArray < KGEGridDeckBrush >    mBrushes;
	KGELuaSharedPtr < KGEGrid >         mGrid;
	KGELuaSharedPtr < KGEDeck >         mDeck;
	KGELuaSharedPtr < KGEDeckRemapper > mRemapper;
	// set while the deck draws or answers for its state, so that a chain of
	// grid decks holding each other ends instead of recurring for ever
	bool                                mBusy = false;

	//----------------------------------------------------------------//
	const KGEGridDeckBrush* BrushFor        ( u32 index ) const;

	//----------------------------------------------------------------//
	static int      _reserveBrushes         ( lua_State* L );
	static int      _setBrush               ( lua_State* L );
	static int      _setDeck                ( lua_State* L );
	static int      _setGrid                ( lua_State* L );
	static int      _setRemapper            ( lua_State* L );

public:

	KGE_LUA_FACTORY_CLASS ( KGEGridDeck2D )

	// The most cells one brush may span on an axis.
	static constexpr s32 MAX_BRUSH_CELLS    = 4096;

	//----------------------------------------------------------------//
	void            ComputeBounds           ( USBox& bounds, u32 index ) override;
	void            ComputeMaxBounds        ( USBox& bounds ) override;
	void            DrawIndex               ( u32 index, float xOff, float yOff, float zOff, float xScale, float yScale, float zScale, const u32* color ) override;
	// The held deck's state, then this deck's own shader and texture.
	void            GetGfxState             ( KGEDeckGfxState& state ) override;

	void            RegisterClassTable      ( KGELuaState& state ) override;
	void            RegisterInterfaceTable  ( KGELuaState& state ) override;

	                KGEGridDeck2D           ();
	                ~KGEGridDeck2D          () override;
};

#endif
