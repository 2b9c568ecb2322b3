#include "kgecore/gfx/KGETexture.h"
#include "kgecore/text/KGEFont.h"
#include "kgecore/text/KGEStaticGlyphCache.h"
#include "support/BitmapFontPageWriter.h"
#include "support/GfxDeviceFixture.h"
#include "support/TempDir.h"

#include <fstream>
#include <string>
#include <vector>

namespace {

//================================================================//
// KGEFontBMFontTest
//================================================================//
// Descriptions written into a temporary folder, with one page image
// "page.png" beside them.
class KGEFontBMFontTest : public GfxDeviceFixture {
protected:

	TempDir     mTemp;
	KGEFont     mFont;

	void SetUp () override {
		GfxDeviceFixture::SetUp ();
		BitmapFontPageWriter page ( 8, 8 );
		ASSERT_TRUE ( page.WritePNG ( Path ( "page.png" )));
	}

	std::string Path ( const char* name ) const {
		return mTemp.Path () + "/" + name;
	}

	void Load ( const std::string& text, std::vector < KGETexture* > textures = {}) {
		std::ofstream ( Path ( "font.fnt" ), std::ios::binary ) << text;
		mFont.InitWithBMFont ( Path ( "font.fnt" ).c_str (), ( u32 )textures.size (), textures.data ());
	}

	std::string Info () const {
		return "info face=\"Test\" size=32 bold=0\ncommon lineHeight=36 base=29 pages=1\npage id=0 file=\"" + Path ( "page.png" ) + "\"\n";
	}

	KGEStaticGlyphCache* Cache () {
		return dynamic_cast < KGEStaticGlyphCache* >( mFont.GetCache ());
	}

	KGEGlyph& Glyph ( u32 code ) {
		return mFont.GetGlyphSet ( 32.0f )->GetGlyph ( code );
	}
};

//----------------------------------------------------------------//
TEST_F ( KGEFontBMFontTest, ADescriptionGivesItsSizePagesGlyphsAndKerning ) {

	Load ( Info () +
		"chars count=1\n"
		"char id=65   x=10    y=20    width=18    height=22    xoffset=1     yoffset=7     xadvance=19    page=0  chnl=15\r\n"
		"kernings count=2\n"
		"kerning first=65  second=86  amount=-2\n"
		"kerning first=65  second=86  amount=-2\n"
		"kerning first=65  second=87  amount=0\n" );

	KGEGlyphSet* set = mFont.GetGlyphSet ( 32.0f );
	ASSERT_TRUE ( set );
	EXPECT_EQ ( set->mSize, 32.0f );
	EXPECT_EQ ( set->mHeight, 36.0f );
	EXPECT_EQ ( set->mAscent, 29.0f );
	EXPECT_EQ ( mFont.GetDefaultSize (), 32.0f );
	EXPECT_EQ ( mFont.GetReader (), nullptr );

	ASSERT_TRUE ( Cache ());
	ASSERT_EQ ( Cache ()->CountTextures (), 1u );
	ASSERT_TRUE ( Cache ()->GetTexture ( 0 ));
	EXPECT_NE ( Cache ()->GetTexture ( 0 )->GetFilename ().find ( "page.png" ), std::string::npos );

	KGEGlyph& glyph = Glyph ( 65 );
	EXPECT_EQ (( std::vector < float >{ glyph.mWidth, glyph.mHeight, glyph.mBearingX, glyph.mBearingY, glyph.mAdvanceX }),
		( std::vector < float >{ 18.0f, 22.0f, 1.0f, 22.0f, 19.0f }));
	EXPECT_EQ ( glyph.mSrcX, 10u );
	EXPECT_EQ ( glyph.mSrcY, 20u );
	EXPECT_EQ ( glyph.mPageID, 0u );
	EXPECT_EQ ( mFont.GetGlyphTexture ( glyph ), Cache ()->GetTexture ( 0 ));
	EXPECT_EQ ( set->mGlyphs, &glyph );
	EXPECT_EQ ( set->mPending, nullptr );

	ASSERT_EQ ( glyph.mKernTable.Size (), 2u );
	KGEGlyphKern kern = glyph.GetKerning ( 86 );
	EXPECT_EQ ( kern.mX, -2.0f );
	EXPECT_EQ ( kern.mY, 0.0f );
	EXPECT_EQ ( glyph.GetKerning ( 87 ).mName, 0xFFFFFFFFu );

	// Without char lines every code answers blank.
	Load ( "info size=32\n" );
	EXPECT_EQ ( Glyph ( 65 ).mAdvanceX, 19.0f );
	EXPECT_EQ ( Glyph ( 66 ).mCode, 0xFFFFFFFFu );
}

//----------------------------------------------------------------//
// Tags are matched as written, other keys in any case; a char before the
// common line has no ascent yet; quoted values keep blanks and lose their
// quotes.
TEST_F ( KGEFontBMFontTest, TheSpellingOfTagsKeysAndValues ) {

	Load ( "info size=32\n"
		"char id=65 yoffset=7\n"
		"COMMON lineHeight=1 base=2 pages=1\n"
		"common LINEHEIGHT=36 Base=29 pages=1\n"
		"CHAR id=66 width=5\n" );
	EXPECT_EQ ( Glyph ( 65 ).mBearingY, -7.0f );
	EXPECT_EQ ( mFont.GetGlyphSet ( 32.0f )->mHeight, 36.0f );
	EXPECT_EQ ( mFont.GetGlyphSet ( 32.0f )->mAscent, 29.0f );
	EXPECT_EQ ( Glyph ( 66 ).mCode, 0xFFFFFFFFu );

	BitmapFontPageWriter page ( 4, 4 );
	ASSERT_TRUE ( page.WritePNG ( Path ( "a page.png" )));
	Load ( "info size=32\ncommon pages=1\npage id=0 file=\"" + Path ( "a page.png" ) + "\"\n" );
	ASSERT_TRUE ( Cache ()->GetTexture ( 0 ));
	EXPECT_NE ( Cache ()->GetTexture ( 0 )->GetFilename ().find ( "/a page.png" ), std::string::npos );
}

//----------------------------------------------------------------//
// A texture handed over takes the place of the page file; a page the list
// lacks is reported and loaded from its file.
TEST_F ( KGEFontBMFontTest, TexturesHandedOverAreThePages ) {

	KGETexture* first = new KGETexture ();
	KGETexture* second = new KGETexture ();
	first->Retain ();
	second->Retain ();

	Load ( "info size=32\ncommon pages=3\npage id=1 file=missing.png\npage id=2 file=\"" + Path ( "page.png" ) + "\"\n", { first, second });
	EXPECT_EQ ( Cache ()->GetTexture ( 0 ), nullptr );
	EXPECT_EQ ( Cache ()->GetTexture ( 1 ), second );
	ASSERT_TRUE ( Cache ()->GetTexture ( 2 ));
	EXPECT_NE ( Cache ()->GetTexture ( 2 ), first );
	EXPECT_TRUE ( Logged ( "no texture was given for page 2" ));

	// A second description replaces the cache; the earlier pages go.
	Load ( "info size=16\n" );
	EXPECT_EQ ( Cache ()->CountTextures (), 0u );
	EXPECT_TRUE ( mFont.GetGlyphSet ( 32.0f ));
	EXPECT_TRUE ( mFont.GetGlyphSet ( 16.0f ));
	first->Release ();
	second->Release ();
}

//----------------------------------------------------------------//
// Damaged descriptions load what they can and read nothing outside.
TEST_F ( KGEFontBMFontTest, DamagedDescriptionsLoadWhatTheyCan ) {

	struct Case {
		std::string     mText;
		u32             mAdvance65;     // of glyph 65 at size 32, when the set exists
		u32             mPages;
		const char*     mLogged;
	} cases [] = {
		{ "common lineHeight=3 pages=1\nchar id=65 xadvance=4\n", 0, 1, "before an info line" },
		{ "char id=65 xadvance=4\ninfo size=32\nchar id=65 xadvance=5\n", 5, 0, "before an info line" },
		{ "info size=32\ncommon pages=1\npage id=7 file=x.png\npage id=-1 file=x.png\nchar id=65 xadvance=6\n", 6, 1, "names page 7 of 1" },
		{ "info size=32\npage id=0 file=x.png\n", 0, 0, "names page 0 of 0" },
		{ "info size=32\ncommon pages=99999999999\nchar id=65 xadvance=7\n", 7, 0, "gives 2147483647 pages" },
		{ "info size=32\ncommon pages=-5\n", 0, 0, "gives -5 pages" },
		{ "info size=32\nchar id=65 xadvance=8 file=\"open to the end\nchar id=65 xadvance=9 \"\"\" x", 9, 0, "" },
		{ std::string ( "info size=32\nchar id=65 xadvance=3" ) + '\0' + "char id=65 xadvance=9\n", 3, 0, "" },
		{ "", 0, 0, "" },
		{ std::string ( "\x01\x02info\x80size=32\xfe" ) + '\0' + "\x01" "char id=65 xadvance=4", 0, 0, "" },
		{ "info size=-32\nchar id=65 xadvance=1\n", 0, 0, "before an info line" },
		{ "info size=32\ninfo size=1e39\nchar id=65 xadvance=4\n", 4, 0, "has 1 lines with numbers that are not finite" },
		{ "info size=32\nchar id=65 xadvance=nan\nchar id=66 xadvance=2\n", 0, 0, "has 1 lines with numbers that are not finite" },
		{ "info size=32\ncommon lineHeight=NaN pages=1\nchar id=65 width=-inf xadvance=5\nkerning first=65 second=66 amount=inf\n", 0, 0,
			"has 3 lines with numbers that are not finite" },
	};
	for ( const Case& test : cases ) {
		KGEFont font;
		LuaReports::Lines ().clear ();
		std::ofstream ( Path ( "bad.fnt" ), std::ios::binary ) << test.mText;
		font.InitWithBMFont ( Path ( "bad.fnt" ).c_str (), 0, nullptr );

		KGEGlyphSet* set = font.GetGlyphSet ( 32.0f );
		u32 advance = set ? ( u32 )set->GetGlyph ( 65 ).mAdvanceX : 0;
		EXPECT_EQ ( advance, test.mAdvance65 ) << test.mText;
		auto* cache = dynamic_cast < KGEStaticGlyphCache* >( font.GetCache ());
		ASSERT_TRUE ( cache ) << test.mText;
		EXPECT_EQ ( cache->CountTextures (), test.mPages ) << test.mText;
		EXPECT_TRUE ( Logged ( test.mLogged )) << test.mText;
	}

	// A file that cannot be opened leaves the font as it was.
	KGEFont untouched;
	untouched.InitWithBMFont ( Path ( "missing.fnt" ).c_str (), 0, nullptr );
	EXPECT_EQ ( untouched.GetCache (), nullptr );
}

//----------------------------------------------------------------//
// A description cut short is named in one log line saying what shows the
// cut: a last line, unended, without a whole field its tag is read for,
// fewer char or kerning lines than the count lines announce, or no line
// after the info, common and page lines. What it holds is still loaded. A
// whole description that lacks only its last line break is not cut short.
TEST_F ( KGEFontBMFontTest, ADescriptionCutShortIsNamedOnce ) {

	const std::string head = "info size=32\ncommon lineHeight=36 base=29 pages=0\nchars count=2\n"
		"char id=65 x=0 y=0 width=4 height=4 xoffset=0 yoffset=0 xadvance=5 page=0\n";
	const std::string pairs = "kernings count=2\nkerning first=65 second=66 amount=-1\n";
	const std::string last = "char id=66 x=4 y=0 width=4 height=4 xoffset=0 yoffset=0 xadvance=5 page=0";
	const struct {
		std::string     mText;
		const char*     mSaid;      // after "is cut short: ", or null when whole
	} cases [] = {
		{ head + "char id=66 xadvance=5\n", nullptr },
		{ head + "char id=66 xadvance=5\r\n" + pairs + "kerning first=66 second=65 amount=-1\n", nullptr },
		{ head + last, nullptr },
		{ head + last + " chnl=15 \t", nullptr },
		{ head + last + "\n" + pairs + "kerning first=66 second=65 amount=-1", nullptr },
		{ head + "char id=66 x=0 y=0 wid", "its last line, a char line, ends without a whole width field" },
		{ head + "char id=66 x=4 y=0 width=4 height=4 xoffset=0 yoffset=0 xadvance=", "its last line, a char line, ends without a whole xadvance field" },
		{ head + last + "\n" + pairs + "kerning first=66 second=65", "its last line, a kerning line, ends without a whole amount field" },
		{ head + "char id=66 xadvance=5\ninfo si", "its last line, an info line, ends without a whole size field" },
		{ head, "it has 1 of the 2 char lines its chars line counts" },
		{ head + "char id=66 xadvance=5\n" + pairs, "it has 1 of the 2 kerning lines its kernings line counts" },
		{ head + "char id=66 xadvance=5\nchars count=3\nchar id=67 xadvance=5\n", "it has 3 of the 5 char lines its chars line counts" },
		{ head + "kernings count=2\nkern",
			"it has 1 of the 2 char lines its chars line counts; it has 0 of the 2 kerning lines its kernings line counts" },
		{ std::string ( "info size=32\nchar id=65 xadvance=5" ) + '\0' + "\nchar id=66\n", "its last line, a char line, ends without a whole x field" },
		{ Info (), "it ends before its chars line" },
		{ "info size=32\ncommon lineHeight=36 base=29 pages=1\npage id=0 file=\"page.pn",
			"its last line, a page line, ends without a whole file field; it ends before its chars line" },
	};
	for ( const auto& test : cases ) {
		LuaReports::Lines ().clear ();
		Load ( test.mText );
		std::vector < std::string > cut;
		for ( const std::string& line : LuaReports::Lines ()) {
			if ( line.find ( "cut short" ) != std::string::npos ) cut.push_back ( line );
		}
		if ( !test.mSaid ) {
			EXPECT_TRUE ( cut.empty ()) << test.mText << cut.front ();
			continue;
		}
		ASSERT_EQ ( cut.size (), 1u ) << test.mText;
		EXPECT_NE ( cut [ 0 ].find ( "'" + Path ( "font.fnt" ) + "' is cut short: " + test.mSaid ), std::string::npos ) << cut [ 0 ];
		EXPECT_EQ ( Glyph ( 65 ).mAdvanceX, 5.0f ) << test.mText;
	}

	// Cut before its chars line, a font keeps its size, metrics and pages
	// and has no glyphs: it draws nothing, as the line says.
	KGEFont font;
	std::ofstream ( Path ( "pages.fnt" ), std::ios::binary ) << Info ();
	font.InitWithBMFont ( Path ( "pages.fnt" ).c_str (), 0, nullptr );
	KGEGlyphSet* set = font.GetGlyphSet ( 32.0f );
	ASSERT_TRUE ( set );
	EXPECT_EQ ( set->mHeight, 36.0f );
	EXPECT_EQ ( set->mGlyphs, nullptr );
	auto* cache = dynamic_cast < KGEStaticGlyphCache* >( font.GetCache ());
	ASSERT_TRUE ( cache );
	EXPECT_TRUE ( cache->GetTexture ( 0 ));
}

} // namespace
