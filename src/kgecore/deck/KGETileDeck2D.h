#ifndef KGE_TILE_DECK_2D_H
#define KGE_TILE_DECK_2D_H

#include "kgecore/deck/KGEDeck.h"
#include "kgecore/deck/KGEQuadMethods.h"
#include "kgecore/space/KGEGridSpace.h"

//================================================================//
// KGETileDeck2D
//================================================================//
// A texture cut into a regular grid of tiles. Every index draws the same
// quad; the index only chooses the tile mapped onto it. The grid space is
// measured in texture coordinates. The brush's UV corners are relative to
// the chosen tile: (0, 0) is its centre, one unit its size, and v runs
// against the texture's v, so the tile's first texture row lands at the top
// of the quad.
class KGETileDeck2D :
	public KGEDeck,
	public KGEGridSpace {
private:

	KGEQuadBrush    mQuad;

	//----------------------------------------------------------------//
	// The brush's UVs placed on the tile of an index.
	void            PlaceTileUVs            ( u32 index, USMetaVec2D < float > uvs [ 4 ]) const;

	//----------------------------------------------------------------//
	static int      _setSize                ( lua_State* L );

public:

	KGE_LUA_FACTORY_CLASS ( KGETileDeck2D )

	//----------------------------------------------------------------//
	void            ComputeBounds           ( USBox& bounds, u32 index ) override;
	void            ComputeMaxBounds        ( USBox& bounds ) override;
	// Every index is the one quad, on the index's tile; no quad, though the
	// index shows, without tiles.
	bool            DescribeQuads           ( u32 index, u32 first, KGEDeckQuads& quads ) const override;
	// The texture rectangle an index shows, before the brush's UV corners
	// place the quad in it.
	USRect          GetTileRectFor          ( u32 index ) const;

	void            RegisterClassTable      ( KGELuaState& state ) override;
	void            RegisterInterfaceTable  ( KGELuaState& state ) override;
	void            ReadSerialized          ( KGELuaState& state, KGEDeserializer& deserializer ) override;
	void            WriteSerialized         ( KGELuaState& state, KGESerializer& serializer ) override;

	                KGETileDeck2D           ();
	                ~KGETileDeck2D          () override;
};

#endif
