#ifndef KGE_DECK_REMAPPER_H
#define KGE_DECK_REMAPPER_H

#include "kgecore/node/KGENode.h"
#include "uslscore/util/USLeanArray.h"

//================================================================//
// KGEDeckRemapper
//================================================================//
// Maps index words to other words before a deck sees them. Entry i answers
// for the word whose index is i + 1; the slots below the base and past the
// table pass unchanged. Each entry is also an attribute (its 1-based index,
// without a class part), so links can animate the table.
class KGEDeckRemapper :
	public virtual KGENode {
private:

	u32                     mBase = 0;
	USLeanArray < u32 >     mRemap;

	//----------------------------------------------------------------//
	static int      _reserve                ( lua_State* L );
	static int      _setBase                ( lua_State* L );
	static int      _setRemap               ( lua_State* L );

public:

	// The most remapped tile codes a script may reserve: far more than any
	// tile sheet holds, and 4 MB of entries at the most.
	static constexpr u32 MAX_REMAP = 0x100000;

	KGE_LUA_FACTORY_CLASS ( KGEDeckRemapper )

	//----------------------------------------------------------------//
	bool            ApplyAttr               ( u32 attrID, KGEAttrValue& value, u32 op ) override;

	u32             Remap                   ( u32 word ) const;
	void            Reserve                 ( u32 size );
	void            SetBase                 ( u32 base ) { this->mBase = base; }
	void            SetRemap                ( u32 slot, u32 word );

	void            RegisterInterfaceTable  ( KGELuaState& state ) override;

	                KGEDeckRemapper         ();
	                ~KGEDeckRemapper        () override;
};

#endif
