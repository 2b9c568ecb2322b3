/*
 * Keeps a 32-bit mask and a vector of floats for each terrain code and lets Lua scripts read and
 * write them. Reserve sets the number of codes and the vector length and fills in defaults, so it
 * has to come before the setters, and calling it again discards what they stored. The Lua
 * functions check their arguments first and then go through the same C++ methods, which ignore
 * codes the deck does not have.
 */
#include "kgecore/core/KGELogMessages.h"
#include "kgecore/core/KGELogMgr.h"
#include "kgecore/lua/KGEDefaultArgs.h"
#include "kgecore/lua/KGENumberArgs.h"
#include "kgecore/pathfinder/KGEPathTerrainDeck.h"

#include <algorithm>
#include <cmath>
#include <vector>

//================================================================//
// KGEPathTerrainDeck
//================================================================//

//----------------------------------------------------------------//
u32 KGEPathTerrainDeck::GetMask ( u32 code ) const {
	// Codes start at 1 and slots at 0, so code 1 reads slot 0. An unknown code gives a mask with
	// no bits set, unlike a reserved but unset one, which has them all.
	return this->HasCode ( code ) ? this->mMasks [ code - 1 ] : 0;
}

//----------------------------------------------------------------//
const float* KGEPathTerrainDeck::GetTerrainVector ( u32 code ) const {
	// With a vector size of 0 there is no element to point at, so even a known code gives null and
	// callers must test for it.
	if ( !this->HasCode ( code ) || !this->mVectorSize ) return nullptr;
	// Vectors lie end to end: with 3 components each, code 2 starts at element 3. The pointer
	// leads into the deck's own array, so it should not be kept across a Reserve.
	return &this->mVectors [( code - 1 ) * this->mVectorSize ];
}

//----------------------------------------------------------------//
KGEPathTerrainDeck::KGEPathTerrainDeck () {
	RTTI_BEGIN
		RTTI_EXTEND ( KGELuaObject )
	RTTI_END
}

//----------------------------------------------------------------//
KGEPathTerrainDeck::~KGEPathTerrainDeck () {
}

//----------------------------------------------------------------//
void KGEPathTerrainDeck::Reserve ( u32 deckSize, u32 vectorSize ) {

	this->mDeckSize = deckSize;
	this->mVectorSize = vectorSize;

	this->mMasks.Init ( deckSize );
	std::fill_n ( this->mMasks.Data (), deckSize, 0xffffffff );

	// This product is taken in 32 bits, so a C++ caller must keep it in range; _reserve checks it
	// beforehand for scripts.
	u32 components = deckSize * vectorSize;
	this->mVectors.Init ( components );
	std::fill_n ( this->mVectors.Data (), components, 0.0f );
}

//----------------------------------------------------------------//
void KGEPathTerrainDeck::SetMask ( u32 code, u32 mask ) {
	if ( this->HasCode ( code )) {
		this->mMasks [ code - 1 ] = mask;
	}
}

//----------------------------------------------------------------//
void KGEPathTerrainDeck::SetTerrainVector ( u32 code, const float* values, u32 count ) {
	if ( !this->HasCode ( code ) || !this->mVectorSize ) return;
	// Surplus values are dropped, and a short list leaves the remaining components as they were: 2
	// values for a vector of 3 keep the third.
	std::copy_n ( values, std::min ( count, this->mVectorSize ), &this->mVectors [( code - 1 ) * this->mVectorSize ]);
}

//================================================================//
// KGEPathTerrainDeck: Lua functions
//================================================================//

//----------------------------------------------------------------//
void KGEPathTerrainDeck::RegisterInterfaceTable ( KGELuaState& state ) {

	static const luaL_Reg methods [] = {
		{ "getMask",            _getMask },
		{ "getTerrainVec",      _getTerrainVec },
		{ "setMask",            _setMask },
		{ "setTerrainVec",      _setTerrainVec },
		{ "reserve",            _reserve },
		{ nullptr, nullptr },
	};
	KGELuaClass::SetFunctions ( state, methods );
}

//----------------------------------------------------------------//
// The 1-based code at argument 2 (default 1); false, silently, for a code
// the deck does not describe, so a script may read until nil.
bool KGEPathTerrainDeck::ReadCode ( KGELuaState& state, KGEPathTerrainDeck& deck, u32& code ) {
	code = state.ValueOr < u32 >( 2, 1 );
	return deck.HasCode ( code );
}

//----------------------------------------------------------------//
// lua: mask = deck:getMask ( index )
int KGEPathTerrainDeck::_getMask ( lua_State* L ) {
	KGE_LUA_SETUP ( KGEPathTerrainDeck, "UN" )

	u32 code;
	if ( !ReadCode ( state, *self, code )) return 0;
	state.PushU32 ( self->GetMask ( code ));
	return 1;
}

//----------------------------------------------------------------//
// lua: value, ... = deck:getTerrainVec ( index )
int KGEPathTerrainDeck::_getTerrainVec ( lua_State* L ) {
	KGE_LUA_SETUP ( KGEPathTerrainDeck, "UN" )

	u32 code;
	if ( !ReadCode ( state, *self, code )) return 0;
	u32 size = self->mVectorSize;
	// Each component becomes a separate Lua result, so room is checked before the first push.
	if ( !KGELuaClass::RoomForResults ( state, size, "KGEPathTerrainDeck:getTerrainVec" )) return 0;
	// This is null when the vector size is 0, but then the loop does not run and the script gets
	// no values.
	const float* vector = self->GetTerrainVector ( code );
	for ( u32 i = 0; i < size; ++i ) {
		state.PushFloat ( vector [ i ]);
	}
	return ( int )size;
}

//----------------------------------------------------------------//
// lua: deck:reserve ( deckSize, [ vectorSize ])
int KGEPathTerrainDeck::_reserve ( lua_State* L ) {
	KGE_LUA_SETUP ( KGEPathTerrainDeck, "UN" )

	u32 deckSize;
	u32 vectorSize;
	// Both counts and their product are checked before Reserve runs, so a refused call leaves the
	// deck's contents untouched.
	if ( !KGELogMessages::ReadCount ( state, 2, MAX_CODES, deckSize )) return 0;
	if ( !KGELogMessages::ReadCount ( state, 3, MAX_VECTOR_SIZE, vectorSize )) return 0;
	// Widening before the multiplication matters: 65536 times 65536 would wrap to 0 in 32 bits and
	// pass the check.
	if (( u64 )deckSize * vectorSize > MAX_COMPONENTS ) {
		KGELogMgr::LogForState ( L, KGELogMgr::LOG_ERROR, "KGEPathTerrainDeck:reserve: %u codes of %u components are more than %llu; nothing reserved",
			deckSize, vectorSize, ( unsigned long long )MAX_COMPONENTS );
		return 0;
	}
	self->Reserve ( deckSize, vectorSize );
	return 0;
}

//----------------------------------------------------------------//
// lua: deck:setMask ( index, mask )
int KGEPathTerrainDeck::_setMask ( lua_State* L ) {
	KGE_LUA_SETUP ( KGEPathTerrainDeck, "UNN" )

	u32 code;
	if ( !ReadCode ( state, *self, code )) return 0;
	// Reading a signed number and casting it keeps the bit pattern, so -1 from a script sets all
	// 32 bits.
	self->SetMask ( code, ( u32 )state.ValueOr < s32 >( 3, 0 ));
	return 0;
}

//----------------------------------------------------------------//
// lua: deck:setTerrainVec ( index, value, ... )
// A value that is no finite number gives 0 (one that is not finite would
// turn every cost of the code into one).
int KGEPathTerrainDeck::_setTerrainVec ( lua_State* L ) {
	KGE_LUA_SETUP ( KGEPathTerrainDeck, "UN" )

	u32 code;
	if ( !ReadCode ( state, *self, code )) return 0;

	// The deck and the code take the first two stack slots. Clamping at 0 keeps a negative
	// difference from turning into a huge unsigned count, and the vector size caps the rest: a
	// stack top of 5 with 2 components gives min ( 3, 2 ) = 2.
	u32 count = std::min < u32 >(( u32 )std::max ( state.StackTop () - 2, 0 ), self->mVectorSize );
	std::vector < float > values ( count );
	for ( u32 i = 0; i < count; ++i ) {
		values [ i ] = KGEDefaultArgs::Number < float >( state, ( int )i + 3, 0.0f );
	}
	self->SetTerrainVector ( code, values.data (), count );
	return 0;
}
