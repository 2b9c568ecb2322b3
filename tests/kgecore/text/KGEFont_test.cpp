/*
 * Follows a font from the request for a glyph to its rendering. AffirmGlyphs queues a code in the
 * set of its size; ProcessGlyphs opens the reader once, renders what is queued, places it through
 * the cache, moves it to the set's rendered list and adds kerning. Recording readers show the
 * order of codes, the number of passes and the pairs asked. Other tests check which set stands in
 * for a size and how the default size is chosen.
 */
#include "support/GlyphLists.h"
#include "support/GfxDeviceFixture.h"
#include "support/TestFont.h"

#include <cmath>
#include <vector>

namespace {

class KGEFontTest : public GfxDeviceFixture {};

//----------------------------------------------------------------//
TEST_F ( KGEFontTest, PendingGlyphsRenderInOnePassTheLatestFirst ) {

	KGEFont font;
	TestFontReader* reader = TestFontReader::Install ( font, true );
	font.AffirmGlyphs ( 12.0f, 'a' );
	font.AffirmGlyphs ( 12.0f, 'b' );
	font.AffirmGlyphs ( 16.0f, 'c' );
	// Asked for again, 'a' is neither queued twice nor moved ahead of 'b'.
	font.AffirmGlyphs ( 12.0f, 'a' );
	font.ProcessGlyphs ();

	// Sizes go in ascending order and codes within a size latest first: 'b' and 'a' of 12, then
	// 'c' of 16.
	EXPECT_EQ ( reader->mRendered, std::vector < u32 >({ 'b', 'a', 'c' }));
	EXPECT_EQ ( reader->mOpenCalls, 1u );
	EXPECT_EQ ( reader->mCloseCalls, 1u );
	KGEGlyphSet* set = font.GetGlyphSet ( 12.0f );
	ASSERT_TRUE ( set );
	EXPECT_EQ ( set->mPending, nullptr );
	// Each rendered glyph goes to the front of this list, so it reads in the reverse of the
	// rendering order.
	EXPECT_EQ ( GlyphListCodes ( set->mGlyphs ), std::vector < u32 >({ 'a', 'b' }));
	EXPECT_EQ ( set->mAscent, 9.0f );
	EXPECT_EQ ( set->GetGlyph ( 'b' ).GetPageID (), 0u );
	EXPECT_EQ ( set->GetGlyph ( 'a' ).mSrcX, 8u );
	EXPECT_TRUE ( font.GetGlyphTexture ( set->GetGlyph ( 'a' )));

	// Nothing pending, no pass.
	font.AffirmGlyphs ( 12.0f, 'b' );
	font.ProcessGlyphs ();
	EXPECT_EQ ( reader->mOpenCalls, 1u );
}

//----------------------------------------------------------------//
// A pass renders the sets glyphs were asked for in, in ascending size, and
// looks at no other: a glyph put into another set directly, behind the
// font's back, stays pending. So a font of many sizes costs a pass only
// what was asked for.
TEST_F ( KGEFontTest, APassVisitsOnlyTheSizesAskedFor ) {

	KGEFont font;
	TestFontReader* reader = TestFontReader::Install ( font, true );
	for ( float size = 1.0f; size <= 64.0f; size += 1.0f ) {
		font.AffirmGlyphs ( size, 'a' );
	}
	font.ProcessGlyphs ();
	// Only the list of codes is cleared; mOpenCalls runs on, so the three passes of this test add
	// up to 3.
	reader->mRendered.clear ();

	font.AffirmGlyphSet ( 8.0f ).AffirmGlyph ( 'z' );
	font.AffirmGlyphs ( 40.0f, 'x' );
	font.AffirmGlyphs ( 20.0f, 'y' );
	font.AffirmGlyphs ( 40.0f, 'w' );
	font.ProcessGlyphs ();
	EXPECT_EQ ( reader->mRendered, std::vector < u32 >({ 'y', 'w', 'x' }));
	EXPECT_EQ ( GlyphListCodes ( font.GetGlyphSet ( 8.0f )->mPending ), std::vector < u32 >({ 'z' }));

	// A later pass renders only what was asked for since.
	font.AffirmGlyphs ( 20.0f, 'v' );
	font.ProcessGlyphs ();
	EXPECT_EQ ( reader->mRendered, std::vector < u32 >({ 'y', 'w', 'x', 'v' }));
	EXPECT_EQ ( reader->mOpenCalls, 3u );
}

//----------------------------------------------------------------//
TEST_F ( KGEFontTest, WithoutAReaderGlyphsStayPendingAndAStaticCacheAsksForNone ) {

	KGEFont font;
	TestFontReader::Install ( font, true );
	// The dynamic cache stays, so the glyph is queued, but no reader is left to render it.
	font.SetReader ( nullptr );
	font.AffirmGlyphs ( 12.0f, 'a' );
	font.ProcessGlyphs ();
	EXPECT_EQ ( GlyphListCodes ( font.GetGlyphSet ( 12.0f )->mPending ), std::vector < u32 >({ 'a' }));

	KGEFont fixed;
	// With false the font gets a static cache, which takes no new glyphs, so AffirmGlyphs does not
	// even make a set.
	TestFontReader* reader = TestFontReader::Install ( fixed, false );
	fixed.AffirmGlyphs ( 12.0f, 'a' );
	fixed.ProcessGlyphs ();
	EXPECT_EQ ( fixed.GetGlyphSet ( 12.0f ), nullptr );
	EXPECT_EQ ( reader->mOpenCalls, 0u );
}

} // namespace

namespace {

//================================================================//
// KerningReader
//================================================================//
// Every pair kerns, by the codes' difference; counts the pairs asked.
class KerningReader : public TestFontReader {
public:

	// Drives both the answer of GetKernVec and that of HasKerning.
	bool            mKerns = true;
	u32             mAsked = 0;

	bool GetKernVec ( const KGEGlyph& glyph, const KGEGlyph& next, KGEGlyphKern& kern ) override {
		++mAsked;
		// The casts come before the subtraction because u32 codes would wrap when next is the
		// smaller: 'c' (99) followed by 'b' (98) gives -1.
		kern = KGEGlyphKern {( float )next.mCode - ( float )glyph.mCode, 1.0f, next.mCode };
		return mKerns;
	}
	bool HasKerning () override { return mKerns; }
};

//----------------------------------------------------------------//
std::vector < u32 > KernCodes ( const KGEGlyph& glyph ) {
	std::vector < u32 > codes;
	for ( u32 i = 0; i < glyph.mKernTable.Size (); ++i ) {
		// The offset encodes the pair, so an entry that belongs to another glyph shows here.
		EXPECT_EQ ( glyph.mKernTable [ i ].mX, ( float )glyph.mKernTable [ i ].mName - ( float )glyph.mCode );
		codes.push_back ( glyph.mKernTable [ i ].mName );
	}
	return codes;
}

typedef std::vector < u32 > Codes;

//----------------------------------------------------------------//
TEST ( KGEFontSetsTest, TheNearestSetDrawsASizeTheSmallerOnTies ) {

	KGEFont font;
	EXPECT_EQ ( font.GetGlyphSet ( 12.0f ), nullptr );
	// The larger size is made first, so the cases rest on size and not on the order of creation;
	// being first, it also becomes the default size checked at the end.
	font.AffirmGlyphSet ( 16.0f );
	font.AffirmGlyphSet ( 12.0f );

	// 14 is 2 away from both sets and goes to 12, while 15 is nearer to 16; sizes beyond either
	// end take the outermost set.
	struct Case { float mAsked, mGiven; } cases [] = {
		{ 12.0f, 12.0f }, { 14.0f, 12.0f }, { 15.0f, 16.0f }, { 0.0f, 12.0f }, { -3.0f, 12.0f }, { 100.0f, 16.0f },
	};
	for ( const Case& test : cases ) {
		KGEGlyphSet* set = font.GetGlyphSet ( test.mAsked );
		ASSERT_TRUE ( set );
		EXPECT_EQ ( set->mSize, test.mGiven ) << test.mAsked;
	}
	EXPECT_EQ ( font.GetDefaultSize (), 16.0f );
}

//----------------------------------------------------------------//
TEST_F ( KGEFontTest, TheFirstSizeAskedBecomesTheDefaultUnlessOneIsSet ) {

	KGEFont font;
	TestFontReader::Install ( font, true );
	font.AffirmGlyphs ( 12.0f, 'a' );
	font.AffirmGlyphs ( 16.0f, 'a' );
	EXPECT_EQ ( font.GetDefaultSize (), 12.0f );

	KGEFont preset;
	TestFontReader::Install ( preset, true );
	preset.SetDefaultSize ( 10.0f );
	preset.AffirmGlyphs ( 12.0f, 'a' );
	EXPECT_EQ ( preset.GetDefaultSize (), 10.0f );

	// A size that is no number names no set.
	preset.AffirmGlyphs ( std::nanf ( "" ), 'a' );
	EXPECT_EQ ( preset.GetGlyphSets ().size (), 1u );
}

//----------------------------------------------------------------//
// New glyphs kern against the rendered ones and each other; rendered ones
// gain entries for the new codes only.
TEST_F ( KGEFontTest, KerningIsBuiltForTheNewPairsOfEachPass ) {

	KGEFont font;
	KerningReader* reader = new KerningReader ();
	font.SetReader ( reader );
	font.SetCache ( new KGEGlyphCache ());

	font.AffirmGlyphs ( 12.0f, 'b' );
	font.AffirmGlyphs ( 12.0f, 'c' );
	font.ProcessGlyphs ();
	KGEGlyphSet& set = *font.GetGlyphSet ( 12.0f );
	// 'c' was queued last and so is rendered first, which puts it first in both tables; each glyph
	// also kerns with itself.
	EXPECT_EQ ( KernCodes ( set.GetGlyph ( 'b' )), Codes ({ 'c', 'b' }));
	EXPECT_EQ ( KernCodes ( set.GetGlyph ( 'c' )), Codes ({ 'c', 'b' }));

	font.AffirmGlyphs ( 12.0f, 'd' );
	font.ProcessGlyphs ();
	EXPECT_EQ ( KernCodes ( set.GetGlyph ( 'b' )), Codes ({ 'c', 'b', 'd' }));
	EXPECT_EQ ( KernCodes ( set.GetGlyph ( 'd' )), Codes ({ 'b', 'c', 'd' }));
	// The first pass asks 2 x 2 = 4 pairs; the second asks b and c against d, then d against b, c
	// and itself.
	EXPECT_EQ ( reader->mAsked, 4u + 2u + 3u );

	// Without the flag, no kerning is built.
	font.SetFlags ( 0 );
	font.AffirmGlyphs ( 12.0f, 'e' );
	font.ProcessGlyphs ();
	EXPECT_TRUE ( KernCodes ( set.GetGlyph ( 'e' )).empty ());

	// A rebuild asks every rendered pair afresh.
	font.RebuildKerning ( 12.0f );
	// The rebuild ignores the flag cleared above, so 'e' gets its pairs too, and the tables follow
	// the rendered list, newest first.
	EXPECT_EQ ( KernCodes ( set.GetGlyph ( 'b' )), Codes ({ 'e', 'd', 'b', 'c' }));
	EXPECT_EQ ( KernCodes ( set.GetGlyph ( 'e' )), Codes ({ 'e', 'd', 'b', 'c' }));
}

//----------------------------------------------------------------//
TEST_F ( KGEFontTest, OnePassGathersAtMostTheKernTableSizeForAGlyph ) {

	KGEFont font;
	font.SetReader ( new KerningReader ());
	font.SetCache ( new KGEGlyphCache ());
	// Without a limit, 600 glyphs in one pass would give 600 pairs each; the test means something
	// only while MAX_KERN_TABLE_SIZE is below that.
	for ( u32 code = 0x4E00; code < 0x4E00 + 600; ++code ) {
		font.AffirmGlyphs ( 12.0f, code );
	}
	font.ProcessGlyphs ();
	KGEGlyphSet& set = *font.GetGlyphSet ( 12.0f );
	EXPECT_EQ ( set.GetGlyph ( 0x4E00 ).mKernTable.Size (), KGEGlyph::MAX_KERN_TABLE_SIZE );
}

//----------------------------------------------------------------//
// Every size opens the reader even when it has no kerning; one size only
// when it has.
TEST_F ( KGEFontTest, RebuildingWithoutKerningOpensTheReaderForAllSizesOnly ) {

	KGEFont font;
	KerningReader* reader = new KerningReader ();
	reader->mKerns = false;
	font.SetReader ( reader );
	font.SetCache ( new KGEGlyphCache ());
	// The font has no sets yet, so there is no size to open the reader for.
	font.RebuildKerning ();
	EXPECT_EQ ( reader->mOpenCalls, 0u );

	font.AffirmGlyphSet ( 12.0f );
	font.RebuildKerning ( 12.0f );
	EXPECT_EQ ( reader->mOpenCalls, 0u );
	font.RebuildKerning ();
	EXPECT_EQ ( reader->mOpenCalls, 1u );
	EXPECT_EQ ( reader->mCloseCalls, 1u );
	EXPECT_EQ ( reader->mAsked, 0u );
}

} // namespace
