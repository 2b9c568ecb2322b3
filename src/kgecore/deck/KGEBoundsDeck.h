#ifndef KGE_BOUNDS_DECK_H
#define KGE_BOUNDS_DECK_H

#include "kgecore/deck/KGEDeck.h"

//================================================================//
// KGEBoundsDeck
//================================================================//
// Per-index bounds for another deck: a table of boxes and a map from index
// to box number, both wrapped by their sizes. Draws nothing.
class KGEBoundsDeck :
	public KGEDeck {
private:

	USLeanArray < USBox >   mBoxes;
	USLeanArray < u32 >     mIndexMap;

	//----------------------------------------------------------------//
	static int      _reserveBounds          ( lua_State* L );
	static int      _reserveIndices         ( lua_State* L );
	static int      _setBounds              ( lua_State* L );
	static int      _setIndex               ( lua_State* L );

public:

	KGE_LUA_FACTORY_CLASS ( KGEBoundsDeck )

	//----------------------------------------------------------------//
	void            ComputeBounds           ( USBox& bounds, u32 index ) override;
	void            ComputeMaxBounds        ( USBox& bounds ) override;

	void            RegisterClassTable      ( KGELuaState& state ) override;
	void            RegisterInterfaceTable  ( KGELuaState& state ) override;

	                KGEBoundsDeck           ();
	                ~KGEBoundsDeck          () override;
};

#endif
