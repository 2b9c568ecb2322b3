/*
 * Translates index words through a table that scripts fill and attribute links can animate.
 * Reserve sizes the table, SetRemap and ApplyAttr change single entries, and Remap reads them for
 * each word. Reserve has to come first, because a write outside the table is dropped.
 */
#include "kgecore/deck/KGEDeckRemapper.h"
#include "kgecore/core/KGELogMessages.h"
#include "kgecore/deck/KGEDeck.h"

#include <cmath>

//================================================================//
// KGEDeckRemapper
//================================================================//

//----------------------------------------------------------------//
// The attribute id is the 1-based entry itself; entries below the base are
// not offered.
bool KGEDeckRemapper::ApplyAttr ( u32 attrID, KGEAttrValue& value, u32 op ) {

	// Index 0 wraps to 0xffffffff here and so fails the size test below.
	u32 slot = AttrIndex ( attrID ) - 1;
	if ( AttrClassID ( attrID ) || ( slot < this->mBase ) || ( slot >= this->mRemap.Size ())) {
		return KGENode::ApplyAttr ( attrID, value, op );
	}
	// The entry passes through a float and its fraction is cut off: an animated 2.9 is stored as
	// 2, and 0.9 as 0, a word the deck draws nothing for.
	float result = value.ApplyFloat (( float )this->mRemap [ slot ], op, ATTR_FLAG_READ | ATTR_FLAG_WRITE );
	// a negative or unreadable value would be undefined as an unsigned word
	this->mRemap [ slot ] = std::isfinite ( result ) && ( result > 0.0f ) ? ( u32 )std::trunc ( result ) : 0;
	return true;
}

//----------------------------------------------------------------//
KGEDeckRemapper::KGEDeckRemapper () {
	RTTI_BEGIN
		RTTI_EXTEND ( KGENode )
	RTTI_END
}

//----------------------------------------------------------------//
KGEDeckRemapper::~KGEDeckRemapper () {
}

//----------------------------------------------------------------//
// The entry's own flag bits stay; the word's flips toggle them and its hide
// bit joins them. The word's dim bit is dropped.
u32 KGEDeckRemapper::Remap ( u32 word ) const {

	// Flags are masked off before the lookup. With a base of 2, indices 1 and 2 pass unchanged and
	// index 3 (slot 2) is the first looked up; index 0 wraps past the end and passes too.
	u32 slot = ( word & KGEDeck::TILE_CODE_MASK ) - 1;
	if (( slot < this->mBase ) || ( slot >= this->mRemap.Size ())) return word;

	u32 entry = this->mRemap [ slot ];
	// If the entry is 0x20000005 and the word 0x20000003, the two X flips cancel and the result is
	// 5.
	return ( entry ^ ( word & KGEDeck::TILE_FLIP_MASK )) | ( word & KGEDeck::TILE_HIDE );
}

//----------------------------------------------------------------//
void KGEDeckRemapper::Reserve ( u32 size ) {

	this->mRemap.Clear ();
	this->mRemap.Resize ( size );
	for ( u32 i = 0; i < size; ++i ) {
		// A fresh table maps each index to itself: a size of 3 gives 1, 2, 3. The base is kept
		// from before.
		this->mRemap [ i ] = i + 1;
	}
}

//----------------------------------------------------------------//
void KGEDeckRemapper::SetRemap ( u32 slot, u32 word ) {
	if ( slot < this->mRemap.Size ()) {
		this->mRemap [ slot ] = word;
	}
}

//================================================================//
// KGEDeckRemapper: Lua
//================================================================//

//----------------------------------------------------------------//
void KGEDeckRemapper::RegisterInterfaceTable ( KGELuaState& state ) {

	KGENode::RegisterInterfaceTable ( state );

	static const luaL_Reg methods [] = {
		{ "reserve",            _reserve },
		{ "setBase",            _setBase },
		{ "setRemap",           _setRemap },
		{ nullptr, nullptr },
	};
	KGELuaClass::SetFunctions ( state, methods );
}

//----------------------------------------------------------------//
// lua: remapper:reserve ( [ size ])
int KGEDeckRemapper::_reserve ( lua_State* L ) {
	KGE_LUA_SETUP ( KGEDeckRemapper, "U" )

	u32 size = 0;
	// A refused size leaves the old table as it was.
	if ( KGELogMessages::ReadCount ( state, 2, MAX_REMAP, size )) {
		self->Reserve ( size );
	}
	return 0;
}

//----------------------------------------------------------------//
// lua: remapper:setBase ( [ base ])
int KGEDeckRemapper::_setBase ( lua_State* L ) {
	// A base at or past the table's size makes every word pass unchanged.
	KGE_LUA_SETUP ( KGEDeckRemapper, "U" )
	self->SetBase ( state.ValueOr < u32 >( 2, 0 ));
	return 0;
}

//----------------------------------------------------------------//
// lua: remapper:setRemap ( index, [ remap ])
int KGEDeckRemapper::_setRemap ( lua_State* L ) {
	KGE_LUA_SETUP ( KGEDeckRemapper, "UN" )
	u32 index = state.ValueOr < u32 >( 2, 1 );
	// Without a third argument the entry goes back to its own index, so index 4 alone puts 4 into
	// slot 3.
	self->SetRemap ( index - 1, state.ValueOr < u32 >( 3, index ));
	return 0;
}
