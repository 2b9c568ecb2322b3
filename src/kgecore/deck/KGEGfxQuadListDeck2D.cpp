/*
 * Draws sprites built from several pieces, held in four tables: a list names a run of pairs, and a
 * pair names one UV quad and one vertex quad. An index is resolved by ListFor to a list, whose
 * pairs are then walked to describe quads, to add up bounds or to test a point. The tables are
 * sized separately from Lua, so the links between them are plain 0-based numbers that are tested
 * again at each read. From Lua, setPair needs the quad tables sized first, and setList needs both
 * the list and pair tables to have entries.
 */
#include "kgecore/deck/KGEGfxQuadListDeck2D.h"
#include "kgecore/deck/KGEDeckQuads.h"
#include "kgecore/deck/KGEDeckRemapper.h"

namespace {

//----------------------------------------------------------------//
// Every corner at the origin.
USQuad ZeroQuad () {
	USQuad zero;
	zero.Init ( 0.0f, 0.0f, 0.0f, 0.0f );
	return zero;
}

} // namespace

//================================================================//
// KGEGfxQuadListDeck2D
//================================================================//

//----------------------------------------------------------------//
struct KGEGfxQuadListDeck2D::Quads {

	static constexpr bool INDEXED = true;

	static USLeanArray < USQuad >& Table ( KGEGfxQuadListDeck2D& self, bool uv ) {
		return uv ? self.mUVQuads : self.mQuads;
	}

	// The two tables have their own sizes, so a slot valid for one may be out of range for the
	// other; count and access have to use the same flag.
	static u32 Count ( KGEGfxQuadListDeck2D& self, bool uv ) {
		return Table ( self, uv ).Size ();
	}

	static USQuad& At ( KGEGfxQuadListDeck2D& self, bool uv, u32 slot ) {
		return Table ( self, uv )[ slot ];
	}
};

//----------------------------------------------------------------//
// The union of the list's quads, pairs taken as stored; the zero box when
// none of them is there.
void KGEGfxQuadListDeck2D::ComputeBounds ( USBox& bounds, u32 index ) {

	// Set first, so that the early return and a list without usable quads both leave a defined
	// box.
	bounds = ZeroBox ();
	const KGEQuadList* list = this->ListFor ( index );
	if ( !list ) return;

	bool found = false;
	USRect total;
	for ( u32 i = 0; i < list->mTotalPairs; ++i ) {
		const USQuad* quad = this->ListQuad ( *list, i );
		if ( !quad ) continue;
		USRect rect;
		quad->GetBounds ( rect );
		// The first quad replaces total instead of growing it. Growing from a zero rectangle would
		// pull the origin into the bounds of a sprite that lies away from it.
		if ( found ) {
			total.Grow ( rect );
		}
		else {
			total = rect;
			found = true;
		}
	}
	if ( found ) {
		bounds = FlatBox ( total );
	}
}

//----------------------------------------------------------------//
// Every quad of the table, used or not, grown from the origin.
void KGEGfxQuadListDeck2D::ComputeMaxBounds ( USBox& bounds ) {
	bounds = FlatBoxFromOrigin ( this->mQuads, []( const USQuad& quad ) {
		USRect rect;
		quad.GetBounds ( rect );
		return rect;
	});
}

//----------------------------------------------------------------//
// The run wraps round the pair table; a pair whose quads a later reserve
// took away is passed over.
bool KGEGfxQuadListDeck2D::DescribeQuads ( u32 index, u32 first, KGEDeckQuads& quads ) const {

	const KGEQuadList* list = this->ListFor ( index );
	u32 pairCount = this->mPairs.Size ();
	// The pair count is tested as well as the list, since it is the divisor of the modulo below.
	if ( !( list && pairCount )) return false;

	for ( u32 i = first; i < list->mTotalPairs; ++i ) {
		// The sum is taken in 64 bits so that it can't overflow before the modulo. With 10 pairs,
		// a base of 8 and i = 3, it reads pair 11 % 10 = 1.
		const KGEQuadPair& pair = this->mPairs [( u32 )((( u64 )list->mBasePair + i ) % pairCount )];
		if (( pair.mUVQuadID >= this->mUVQuads.Size ()) || ( pair.mQuadID >= this->mQuads.Size ())) continue;
		// The quad is numbered by i, its place in the list, so pairs passed over leave gaps and
		// don't shift the numbers after them. A walk can therefore start again at any such number
		// through first. A false result from Add ends the walk.
		if ( !quads.Add ( i, this->mQuads [ pair.mQuadID ].mV, this->mUVQuads [ pair.mUVQuadID ].mV )) break;
	}
	return true;
}

//----------------------------------------------------------------//
// The quads themselves are tested, not their bounds; flips don't mirror
// the test.
bool KGEGfxQuadListDeck2D::Inside ( u32 word, KGEDeckRemapper* remapper, const USMetaVec2D < float >& point ) {

	// The remapper gets the whole word, before the mask cuts it down to the index; the word it
	// returns may carry bits outside the mask too.
	if ( remapper ) {
		word = remapper->Remap ( word );
	}
	const KGEQuadList* list = this->ListFor ( word & TILE_CODE_MASK );
	if ( !list ) return false;

	for ( u32 i = 0; i < list->mTotalPairs; ++i ) {
		const USQuad* quad = this->ListQuad ( *list, i );
		if ( quad && quad->Contains ( point.mX, point.mY )) return true;
	}
	return false;
}

//----------------------------------------------------------------//
KGEGfxQuadListDeck2D::KGEGfxQuadListDeck2D () {
	RTTI_BEGIN
		RTTI_EXTEND ( KGEDeck )
	RTTI_END

	this->mContentMask = 1;
	this->mQuadForms = QUAD_FORMS_PLAIN;
}

//----------------------------------------------------------------//
KGEGfxQuadListDeck2D::~KGEGfxQuadListDeck2D () {
}

//----------------------------------------------------------------//
const KGEQuadList* KGEGfxQuadListDeck2D::ListFor ( u32 index ) const {
	u32 count = this->mLists.Size ();
	// The index is 1-based: with 4 lists, index 6 gives ( 6 - 1 ) % 4 = 1, the second list. An
	// empty table must not reach the modulo.
	return count ? &this->mLists [( index - 1 ) % count ] : nullptr;
}

//----------------------------------------------------------------//
const USQuad* KGEGfxQuadListDeck2D::ListQuad ( const KGEQuadList& list, u32 i ) const {

	u32 pairID = list.mBasePair + i;
	// The first test catches a u32 overflow of the sum, which would come out smaller than the
	// base. The second ends the run at the table: with 10 pairs and a base of 8, i = 2 gives 10
	// and yields null.
	if (( pairID < list.mBasePair ) || ( pairID >= this->mPairs.Size ())) return nullptr;
	u32 quadID = this->mPairs [ pairID ].mQuadID;
	return quadID < this->mQuads.Size () ? &this->mQuads [ quadID ] : nullptr;
}

//================================================================//
// KGEGfxQuadListDeck2D: Lua
//================================================================//

//----------------------------------------------------------------//
void KGEGfxQuadListDeck2D::RegisterClassTable ( KGELuaState& state ) {
	KGEDeck::RegisterClassTable ( state );
}

//----------------------------------------------------------------//
void KGEGfxQuadListDeck2D::RegisterInterfaceTable ( KGELuaState& state ) {

	KGEDeck::RegisterInterfaceTable ( state );

	static const luaL_Reg methods [] = {
		{ "reserveLists",       _reserveLists },
		{ "reservePairs",       _reservePairs },
		{ "reserveQuads",       _reserveQuads },
		{ "reserveUVQuads",     _reserveUVQuads },
		{ "setList",            _setList },
		{ "setPair",            _setPair },
		{ nullptr, nullptr },
	};
	KGELuaClass::SetFunctions ( state, methods );
	KGEQuadMethods < KGEGfxQuadListDeck2D, Quads >::Register ( state );
}

//----------------------------------------------------------------//
// lua: deck:reserveLists ( [ count ])
// New lists are empty runs.
int KGEGfxQuadListDeck2D::_reserveLists ( lua_State* L ) {
	KGE_LUA_SETUP ( KGEGfxQuadListDeck2D, "UN" )
	ReserveArg ( state, 2, self->mLists, KGEQuadList { 0, 0 });
	return 0;
}

//----------------------------------------------------------------//
// lua: deck:reservePairs ( [ count ])
int KGEGfxQuadListDeck2D::_reservePairs ( lua_State* L ) {
	// A new pair names the first UV quad and the first quad, so it already draws once both tables
	// have an entry.
	KGE_LUA_SETUP ( KGEGfxQuadListDeck2D, "UN" )
	ReserveArg ( state, 2, self->mPairs, KGEQuadPair { 0, 0 });
	return 0;
}

//----------------------------------------------------------------//
// lua: deck:reserveQuads ( [ count ])
// New quads are all zero.
int KGEGfxQuadListDeck2D::_reserveQuads ( lua_State* L ) {
	KGE_LUA_SETUP ( KGEGfxQuadListDeck2D, "UN" )
	ReserveArg ( state, 2, self->mQuads, ZeroQuad ());
	return 0;
}

//----------------------------------------------------------------//
// lua: deck:reserveUVQuads ( [ count ])
int KGEGfxQuadListDeck2D::_reserveUVQuads ( lua_State* L ) {
	KGE_LUA_SETUP ( KGEGfxQuadListDeck2D, "UN" )
	ReserveArg ( state, 2, self->mUVQuads, ZeroQuad ());
	return 0;
}

//----------------------------------------------------------------//
// lua: deck:setList ( [ index, firstPair, pairCount ])
// Index and first pair wrap round their tables, untested. A run longer than
// a table can hold is refused: drawing it would only repeat pairs.
int KGEGfxQuadListDeck2D::_setList ( lua_State* L ) {
	KGE_LUA_SETUP ( KGEGfxQuadListDeck2D, "UNNN" )
	u32 listCount = self->mLists.Size ();
	u32 pairCount = self->mPairs.Size ();
	// Both counts are divisors below, so neither table may be empty. The call then changes
	// nothing.
	if ( !( listCount && pairCount )) return 0;

	u32 totalPairs = 0;
	// Read before anything is stored, so a refused count leaves the old list as it was.
	if ( !KGELogMessages::ReadCount ( state, 4, MAX_ENTRIES, totalPairs )) return 0;

	u32 slot = ( state.ValueOr < u32 >( 2, 1 ) - 1 ) % listCount;
	// Wrapped against the pair table as it is now, and stored 0-based: with 10 pairs, a first pair
	// of 12 becomes ( 12 - 1 ) % 10 = 1. A later reservePairs doesn't revise the stored base,
	// which is why readers test or wrap it again.
	u32 basePair = ( state.ValueOr < u32 >( 3, 1 ) - 1 ) % pairCount;
	self->mLists [ slot ] = { basePair, totalPairs };
	return 0;
}

//----------------------------------------------------------------//
// lua: deck:setPair ( [ index, uvQuadID, quadID ])
int KGEGfxQuadListDeck2D::_setPair ( lua_State* L ) {
	KGE_LUA_SETUP ( KGEGfxQuadListDeck2D, "UNNN" )
	u32 slot, uvQuadID, quadID;
	// All three arguments are checked before the write, so one bad index leaves the pair
	// untouched. Unlike setList, nothing wraps here.
	if ( !CheckSlotArg ( state, 2, self->mPairs.Size (), slot )) return 0;
	if ( !CheckSlotArg ( state, 3, self->mUVQuads.Size (), uvQuadID )) return 0;
	if ( !CheckSlotArg ( state, 4, self->mQuads.Size (), quadID )) return 0;

	// The UV quad comes first, matching the field order of KGEQuadPair; both members have the same
	// type, so a swap would compile unnoticed.
	self->mPairs [ slot ] = { uvQuadID, quadID };
	return 0;
}
