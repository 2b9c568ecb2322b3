#ifndef KGE_PATH_TERRAIN_DECK_H
#define KGE_PATH_TERRAIN_DECK_H

#include "kgecore/lua/KGELuaClass.h"
#include "uslscore/util/USLeanArray.h"

//================================================================//
// KGEPathTerrainDeck
//================================================================//
// The terrain of tile codes 1 .. deck size for path finding: per code a
// mask that decides whether a finder may enter cells of that code, and a
// vector of numbers from which a finder derives the extra cost of a step
// between two codes. A finder enters a cell when the mask of its code
// shares a bit with the finder's terrain mask, which has every bit set, so
// exactly when the mask is not 0. A code the deck does not describe (0, or
// beyond its size) has a mask of 0 and no vector. It draws nothing.
class KGEPathTerrainDeck :
	public KGELuaObject {
public:

	// Sizes from scripts are held to these, which keeps a deck's vectors
	// within 64 MB.
	static constexpr u32 MAX_CODES          = 0x100000;
	static constexpr u32 MAX_VECTOR_SIZE    = 0x10000;
	static constexpr u64 MAX_COMPONENTS     = 0x1000000;

private:

	USLeanArray < u32 >     mMasks;
	USLeanArray < float >   mVectors;
	u32                     mDeckSize = 0;
	u32                     mVectorSize = 0;

	//----------------------------------------------------------------//
	static bool     ReadCode                ( KGELuaState& state, KGEPathTerrainDeck& deck, u32& code );

	//----------------------------------------------------------------//
	static int      _getMask                ( lua_State* L );
	static int      _getTerrainVec          ( lua_State* L );
	static int      _reserve                ( lua_State* L );
	static int      _setMask                ( lua_State* L );
	static int      _setTerrainVec          ( lua_State* L );

public:

	KGE_LUA_FACTORY_CLASS ( KGEPathTerrainDeck )

	//----------------------------------------------------------------//
	u32             GetDeckSize             () const { return this->mDeckSize; }
	u32             GetMask                 ( u32 code ) const;
	// The code's vector-size components; null for a code without an entry.
	const float*    GetTerrainVector        ( u32 code ) const;
	u32             GetVectorSize           () const { return this->mVectorSize; }
	bool            HasCode                 ( u32 code ) const { return ( code >= 1 ) && ( code <= this->mDeckSize ); }
	// Every code passable, every vector 0.
	void            Reserve                 ( u32 deckSize, u32 vectorSize );
	void            SetMask                 ( u32 code, u32 mask );
	// The first count components of the code's vector.
	void            SetTerrainVector        ( u32 code, const float* values, u32 count );

	void            RegisterInterfaceTable  ( KGELuaState& state ) override;

	                KGEPathTerrainDeck      ();
	                ~KGEPathTerrainDeck     () override;
};

#endif
