#ifndef KGE_GFX_QUAD_DECK_2D_H
#define KGE_GFX_QUAD_DECK_2D_H

#include "kgecore/deck/KGEDeck.h"
#include "kgecore/deck/KGEQuadMethods.h"

//================================================================//
// KGEGfxQuadDeck2D
//================================================================//
// The usual deck of sprites cut from one texture: a table of brushes, index
// n drawing brush n. Indices past the table wrap round it.
class KGEGfxQuadDeck2D :
	public KGEDeck {
private:

	USLeanArray < KGEQuadBrush > mQuads;

	// Where KGEQuadMethods finds the brushes' quads: indexed by brush.
	struct Quads;

	//----------------------------------------------------------------//
	// The brush an index draws, wrapped; null for an empty table.
	const KGEQuadBrush* BrushFor            ( u32 index ) const;

	//----------------------------------------------------------------//
	static int      _getRect                ( lua_State* L );
	static int      _getUVQuad              ( lua_State* L );
	static int      _reserve                ( lua_State* L );

public:

	KGE_LUA_FACTORY_CLASS ( KGEGfxQuadDeck2D )

	//----------------------------------------------------------------//
	void            ComputeBounds           ( USBox& bounds, u32 index ) override;
	void            ComputeMaxBounds        ( USBox& bounds ) override;
	// The index's brush; none, though the index shows, for an empty table.
	bool            DescribeQuads           ( u32 index, u32 first, KGEDeckQuads& quads ) const override;
	u32             Size                    () const { return this->mQuads.Size (); }

	void            RegisterClassTable      ( KGELuaState& state ) override;
	void            RegisterInterfaceTable  ( KGELuaState& state ) override;

	                KGEGfxQuadDeck2D        ();
	                ~KGEGfxQuadDeck2D       () override;
};

#endif
