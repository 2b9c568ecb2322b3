#ifndef KGE_GFX_QUAD_LIST_DECK_2D_H
#define KGE_GFX_QUAD_LIST_DECK_2D_H

#include "kgecore/deck/KGEDeck.h"
#include "kgecore/deck/KGEQuadMethods.h"

//================================================================//
// KGEQuadPair
//================================================================//
// One UV quad drawn on one quad, both 0-based.
struct KGEQuadPair {
	u32     mUVQuadID;
	u32     mQuadID;
};

//================================================================//
// KGEQuadList
//================================================================//
// A run of consecutive pairs, the first 0-based.
struct KGEQuadList {
	u32     mBasePair;
	u32     mTotalPairs;
};

//================================================================//
// KGEGfxQuadListDeck2D
//================================================================//
// Sprites made of several pieces: index n draws every pair of list n, each
// pair one UV quad on one quad. Lists wrap round the list table and their
// runs round the pair table. The tables are reserved independently, so a
// pair or list may name entries a later reserve took away: such entries are
// passed over wherever they are read.
class KGEGfxQuadListDeck2D :
	public KGEDeck {
private:

	USLeanArray < USQuad >      mUVQuads;
	USLeanArray < USQuad >      mQuads;
	USLeanArray < KGEQuadPair > mPairs;
	USLeanArray < KGEQuadList > mLists;

	// Where KGEQuadMethods finds the quads: the quad or UV quad table.
	struct Quads;

	//----------------------------------------------------------------//
	// The list an index draws, wrapped; null for an empty table.
	const KGEQuadList* ListFor              ( u32 index ) const;
	// The quad of the list's i-th pair, taken as stored; null when the pair or
	// its quad lies beyond the tables.
	const USQuad*   ListQuad                ( const KGEQuadList& list, u32 i ) const;

	//----------------------------------------------------------------//
	static int      _reserveLists           ( lua_State* L );
	static int      _reservePairs           ( lua_State* L );
	static int      _reserveQuads           ( lua_State* L );
	static int      _reserveUVQuads         ( lua_State* L );
	static int      _setList                ( lua_State* L );
	static int      _setPair                ( lua_State* L );

public:

	KGE_LUA_FACTORY_CLASS ( KGEGfxQuadListDeck2D )

	//----------------------------------------------------------------//
	void            ComputeBounds           ( USBox& bounds, u32 index ) override;
	void            ComputeMaxBounds        ( USBox& bounds ) override;
	// A quad for each pair of the index's list, the pairs numbered from the
	// list's first; an index shows nothing without lists or pairs.
	bool            DescribeQuads           ( u32 index, u32 first, KGEDeckQuads& quads ) const override;
	bool            Inside                  ( u32 word, KGEDeckRemapper* remapper, const USMetaVec2D < float >& point ) override;

	void            RegisterClassTable      ( KGELuaState& state ) override;
	void            RegisterInterfaceTable  ( KGELuaState& state ) override;

	                KGEGfxQuadListDeck2D    ();
	                ~KGEGfxQuadListDeck2D   () override;
};

#endif
