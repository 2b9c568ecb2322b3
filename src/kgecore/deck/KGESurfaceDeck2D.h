/*
 * Declares a deck that holds edges in place of anything to draw, and the record it keeps for each
 * index. An index picks one KGESurfaceList2D, whose edges and rectangle are written together by
 * setSurface; other code reads them through GetLists.
 */
#ifndef KGE_SURFACE_DECK_2D_H
#define KGE_SURFACE_DECK_2D_H

#include "kgecore/deck/KGEDeck.h"
#include "uslscore/math/USEdge2D.h"
#include "uslscore/math/USRect.h"

//================================================================//
// KGESurfaceList2D
//================================================================//
// The edges of one index and the rectangle of their end points.
struct KGESurfaceList2D {
	USLeanArray < USEdge2D >    mEdges;
	// Kept up to date as edges are written, not derived on demand. Replacing an edge with a
	// shorter one does not shrink it, unless that edge is the first.
	USRect                              mBounds = { 0.0f, 0.0f, 0.0f, 0.0f };
};

//================================================================//
// KGESurfaceDeck2D
//================================================================//
// Lists of 2-D edges for surface queries, one list per index; draws
// nothing.
class KGESurfaceDeck2D :
	public virtual KGEDeck {
private:

	USLeanArray < KGESurfaceList2D >    mLists;

	//----------------------------------------------------------------//
	static int      _reserveSurfaceLists    ( lua_State* L );
	static int      _reserveSurfaces        ( lua_State* L );
	static int      _setSurface             ( lua_State* L );

public:

	KGE_LUA_FACTORY_CLASS ( KGESurfaceDeck2D )

	//----------------------------------------------------------------//
	void            ComputeBounds           ( USBox& bounds, u32 index ) override;
	void            ComputeMaxBounds        ( USBox& bounds ) override;
	// Gives the live array, not a copy, so later script calls show through the reference. Its
	// slots count from 0: deck index 1 is slot 0.
	const USLeanArray < KGESurfaceList2D >& GetLists () const { return this->mLists; }

	void            RegisterClassTable      ( KGELuaState& state ) override;
	void            RegisterInterfaceTable  ( KGELuaState& state ) override;

	                KGESurfaceDeck2D        ();
	                ~KGESurfaceDeck2D       () override;
};

#endif
