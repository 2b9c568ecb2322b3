/*
 * Checks how a glyph set files each code in its map and in one of two linked lists, pending or
 * ready. A glyph joins a list at the front, so the expected lists read newest first. The
 * serialized tests pass a set through a Lua table on the stack: the lists are not carried over as
 * they stood but rebuilt from the glyph map, and each glyph's page decides its list.
 */
#include "kgecore/text/KGEGlyphSet.h"
#include "support/GlyphLists.h"
#include "support/LuaScriptFixture.h"

#include <vector>

namespace {

typedef std::vector < u32 > Codes;

//----------------------------------------------------------------//
TEST ( KGEGlyphSetTest, AffirmedCodesArePendingOnceAndEditedOnesReady ) {

	KGEGlyphSet set;
	set.AffirmGlyph ( 'a' );
	set.AffirmGlyph ( 'b' );
	// The second 'a' finds its glyph already in the map and changes nothing; moved or queued
	// again, it would stand before 'b'.
	set.AffirmGlyph ( 'a' );
	EXPECT_EQ ( GlyphListCodes ( set.mPending ), Codes ({ 'b', 'a' }));

	KGEGlyph& edited = set.EditGlyph ( 'c' );
	EXPECT_EQ ( edited.mCode, ( u32 )'c' );
	EXPECT_EQ ( &set.EditGlyph ( 'c' ), &edited );
	EXPECT_EQ ( GlyphListCodes ( set.mGlyphs ), Codes ({ 'c' }));
	set.AffirmGlyph ( 'c' );
	EXPECT_EQ ( GlyphListCodes ( set.mPending ), Codes ({ 'b', 'a' }));

	// A code only looked up stays blank, in no list, and is not pending later.
	KGEGlyph& blank = set.GetGlyph ( 'd' );
	EXPECT_EQ ( blank.mCode, 0xFFFFFFFFu );
	EXPECT_EQ ( &set.GetGlyph ( 'd' ), &blank );
	set.AffirmGlyph ( 'd' );
	EXPECT_EQ ( GlyphListCodes ( set.mPending ), Codes ({ 'b', 'a' }));
	EXPECT_EQ ( GlyphListCodes ( set.mGlyphs ), Codes ({ 'c' }));

	// Glyphs keep their addresses as the map grows.
	KGEGlyph* first = &set.GetGlyph ( 'a' );
	for ( u32 code = 1000; code < 1200; ++code ) set.AffirmGlyph ( code );
	EXPECT_EQ ( &set.GetGlyph ( 'a' ), first );
}

//================================================================//
// The serialized form
//================================================================//

class KGEGlyphSetSerialTest : public LuaScriptFixture {};

//----------------------------------------------------------------//
TEST_F ( KGEGlyphSetSerialTest, ASetReadsBackWithItsListsRebuiltFromThePages ) {

	KGEGlyphSet set;
	set.mSize = 12.0f;
	set.mHeight = 15.0f;
	set.mAscent = 9.0f;
	// The editing order is not the order expected back: taking codes 65 to 68 upward and putting
	// each in front gives 67, 65 for the glyphs without a page and 68, 66 for those on page 0,
	// which counts as placed.
	for ( u32 code : { 67u, 65u, 66u, 68u }) {
		KGEGlyph& glyph = set.EditGlyph ( code );
		glyph.mAdvanceX = ( float )code;
		glyph.mPageID = ( code == 66 || code == 68 ) ? 0 : KGEGlyph::NO_PAGE;
	}
	lua_newtable ( mState );
	set.SerializeOut ( mState );

	KGEGlyphSet read;
	read.SerializeIn ( mState );
	mState.SetStackTop ( 0 );
	EXPECT_EQ ( read.mSize, 12.0f );
	EXPECT_EQ ( read.mHeight, 15.0f );
	EXPECT_EQ ( read.mAscent, 9.0f );
	ASSERT_EQ ( read.mGlyphMap.size (), 4u );
	EXPECT_EQ ( read.GetGlyph ( 67 ).mAdvanceX, 67.0f );
	EXPECT_EQ ( GlyphListCodes ( read.mPending ), Codes ({ 67, 65 }));
	EXPECT_EQ ( GlyphListCodes ( read.mGlyphs ), Codes ({ 68, 66 }));
}

//----------------------------------------------------------------//
TEST_F ( KGEGlyphSetSerialTest, UnplacedGlyphsArePendingInDescendingOrderAndOddKeysReadAsZero ) {

	ASSERT_EQ ( Eval ( "return { mSize = 16, mGlyphMap = { [ 66 ] = { mCode = 66 }, [ 65 ] = { mCode = 65 }, [ 67 ] = { mCode = 67 }, x = { mCode = 120, mPageID = 2 }}}" ), 0 );
	KGEGlyphSet set;
	set.mHeight = 4.0f;
	set.AffirmGlyph ( 300 );
	set.SerializeIn ( mState );
	mState.SetStackTop ( 0 );

	EXPECT_EQ ( set.mSize, 16.0f );
	EXPECT_EQ ( set.mHeight, 4.0f );
	// The glyph under a key that is no number lands under code 0.
	EXPECT_EQ ( set.mGlyphMap.at ( 0 ).mCode, 120u );
	// Code 300 was pending before the read and still comes first, because the rebuild covers the
	// whole map: 0, 65, 66, 67, 300 upward, each put in front. The glyph under key 0 has a page,
	// so it goes to the other list.
	EXPECT_EQ ( GlyphListCodes ( set.mPending ), Codes ({ 300, 67, 66, 65 }));
	EXPECT_EQ ( GlyphListCodes ( set.mGlyphs ), Codes ({ 120 }));
}

} // namespace
