/*
 * Finds or creates glyphs by code and carries the whole set to and from a Lua table. Each of the
 * three lookups adds a missing code to the map; they differ in which list, if any, the new glyph
 * is linked into. Loading fills the map first and links afterwards, so the lists follow from the
 * map and each glyph's page alone.
 */
#include "kgecore/lua/KGELuaState.h"
#include "kgecore/text/KGEGlyphSet.h"

namespace {

//----------------------------------------------------------------//
void PushFront ( KGEGlyph*& list, KGEGlyph& glyph ) {
	// The glyph must be in neither list when it comes here: its old mNext is overwritten, which
	// would cut off whatever followed it.
	glyph.mNext = list;
	list = &glyph;
}

} // namespace

//================================================================//
// KGEGlyphSet
//================================================================//

//----------------------------------------------------------------//
void KGEGlyphSet::AffirmGlyph ( u32 code ) {

	auto inserted = this->mGlyphMap.try_emplace ( code );
	if ( !inserted.second ) return;

	KGEGlyph& glyph = inserted.first->second;
	glyph.mCode = code;
	PushFront ( this->mPending, glyph );
}

//----------------------------------------------------------------//
KGEGlyph& KGEGlyphSet::EditGlyph ( u32 code ) {

	auto inserted = this->mGlyphMap.try_emplace ( code );
	KGEGlyph& glyph = inserted.first->second;
	if ( inserted.second ) {
		glyph.mCode = code;
		PushFront ( this->mGlyphs, glyph );
	}
	return glyph;
}

//----------------------------------------------------------------//
KGEGlyph& KGEGlyphSet::GetGlyph ( u32 code ) {
	return this->mGlyphMap [ code ];
}

//----------------------------------------------------------------//
// Glyphs are read in the table's own order; the lists are rebuilt in
// ascending code order, so both end up descending.
void KGEGlyphSet::SerializeIn ( KGELuaState& state ) {

	if ( !state.IsTableOrUserdata ( -1 )) return;

	this->mSize = state.FieldValueOr < float >( -1, "mSize", this->mSize );
	this->mHeight = state.FieldValueOr < float >( -1, "mHeight", this->mHeight );
	this->mAscent = state.FieldValueOr < float >( -1, "mAscent", this->mAscent );

	if ( state.PushFieldOfType ( -1, "mGlyphMap", LUA_TTABLE )) {
		int table = state.BeginTableIteration ( -1 );
		while ( state.NextTableEntry ( table )) {
			u32 code = state.ValueOr < u32 >( -2, 0 );
			this->GetGlyph ( code ).SerializeIn ( state );
		}
		state.PopValues ( 1 );
	}

	// Both heads are dropped and every glyph in the map is linked again, so no old mNext survives,
	// even in glyphs the table did not name. With codes 65, 66 and 67 and only 66 unplaced,
	// mPending holds 66 and mGlyphs runs 67, 65.
	this->mPending = nullptr;
	this->mGlyphs = nullptr;
	for ( auto& entry : this->mGlyphMap ) {
		KGEGlyph& glyph = entry.second;
		PushFront ( glyph.mPageID == KGEGlyph::NO_PAGE ? this->mPending : this->mGlyphs, glyph );
	}
}

//----------------------------------------------------------------//
void KGEGlyphSet::SerializeOut ( KGELuaState& state ) const {

	if ( !state.IsTableOrUserdata ( -1 )) return;

	state.PushFloat ( this->mSize );
	lua_setfield ( state, -2, "mSize" );
	state.PushFloat ( this->mHeight );
	lua_setfield ( state, -2, "mHeight" );
	state.PushFloat ( this->mAscent );
	lua_setfield ( state, -2, "mAscent" );

	lua_newtable ( state );
	for ( const auto& entry : this->mGlyphMap ) {
		state.PushU32 ( entry.first );
		lua_newtable ( state );
		entry.second.SerializeOut ( state );
		// Takes the key and the glyph's table off the stack, which leaves the map's table on top
		// for the next entry.
		lua_settable ( state, -3 );
	}
	lua_setfield ( state, -2, "mGlyphMap" );
}
