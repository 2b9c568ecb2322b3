#ifndef KGE_PROP_HOT_FIELDS_H
#define KGE_PROP_HOT_FIELDS_H

#include "kgecore/lua/KGELuaObject.h"
#include "kgecore/scene/KGEDrawKey.h"

class KGEDeck;
class KGEDeckRemapper;

//================================================================//
// KGEPropHotFields
//================================================================//
// What a prop's node update and a layer's draw read of every sprite, apart
// from its matrix and colour: the deck item, the flags and the draw key with
// when it was built. The prop takes it as the base right after its colour,
// so that the colour and the item share one cache line and the key fills the
// next (KGEProp pins both). Its partition filing takes a line of its own;
// its grid shares the node's.
class KGEPropHotFields {
public:

	static constexpr u32 FLAGS_OVERRIDE_BOUNDS  = 0x1;
	static constexpr u32 FLAGS_VISIBLE          = 0x2;
	static constexpr u32 FLAGS_EXPAND_FOR_SORT  = 0x4;
	static constexpr u32 FLAGS_BILLBOARD        = 0x8;

private:

	friend class KGEProp;

	// The key, with when it was built in the bytes its last field leaves.
	struct DrawKeyState : KGEDrawKey {
		bool                mDirty = true;
		u32                 mDeckVersion = 0;     // the deck's, when the key was built
	};

protected:

	KGELuaSharedPtr < KGEDeck >             mDeck;
	KGELuaSharedPtr < KGEDeckRemapper >     mRemapper;
	u32                     mFlags = FLAGS_VISIBLE;
	u32                     mIndex = 1;

private:

	DrawKeyState            mDrawKey;
};

#endif
