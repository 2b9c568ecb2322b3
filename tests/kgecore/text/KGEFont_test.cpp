#include "support/GlyphLists.h"
#include "support/GfxDeviceFixture.h"
#include "support/TestFont.h"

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
	font.AffirmGlyphs ( 12.0f, 'a' );
	font.ProcessGlyphs ();

	EXPECT_EQ ( reader->mRendered, std::vector < u32 >({ 'b', 'a', 'c' }));
	EXPECT_EQ ( reader->mOpenCalls, 1u );
	EXPECT_EQ ( reader->mCloseCalls, 1u );
	KGEGlyphSet* set = font.GetGlyphSet ( 12.0f );
	ASSERT_TRUE ( set );
	EXPECT_EQ ( set->mPending, nullptr );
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
TEST_F ( KGEFontTest, WithoutAReaderGlyphsStayPendingAndAStaticCacheAsksForNone ) {

	KGEFont font;
	TestFontReader::Install ( font, true );
	font.SetReader ( nullptr );
	font.AffirmGlyphs ( 12.0f, 'a' );
	font.ProcessGlyphs ();
	EXPECT_EQ ( GlyphListCodes ( font.GetGlyphSet ( 12.0f )->mPending ), std::vector < u32 >({ 'a' }));

	KGEFont fixed;
	TestFontReader* reader = TestFontReader::Install ( fixed, false );
	fixed.AffirmGlyphs ( 12.0f, 'a' );
	fixed.ProcessGlyphs ();
	EXPECT_EQ ( fixed.GetGlyphSet ( 12.0f ), nullptr );
	EXPECT_EQ ( reader->mOpenCalls, 0u );
}

} // namespace
