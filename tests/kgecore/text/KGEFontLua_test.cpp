/*
 * Drives the font classes through their Lua bindings and checks the outcome from C++. A typical
 * script loads a page image into a reader, joins reader and cache in a font and preloads glyphs;
 * objects left in globals are then fetched with Global, and their glyph metrics, pages and
 * textures are compared with what was drawn. Log lines are checked too, so the log is cleared
 * before the call whose report is wanted.
 */
#include "kgecore/image/KGEImage.h"
#include "kgecore/gfx/KGETexture.h"
#include "kgecore/serial/KGEDeserializer.h"
#include "kgecore/serial/KGESerializer.h"
#include "kgecore/text/KGEBitmapFontReader.h"
#include "kgecore/text/KGEFont.h"
#include "kgecore/text/KGEGlyphCache.h"
#include "kgecore/text/KGEStaticGlyphCache.h"
#include "support/BitmapFontPageWriter.h"
#include "support/GfxDeviceFixture.h"
#include "support/TempDir.h"

#include <fstream>

namespace {

//================================================================//
// KGEFontLuaTest
//================================================================//
// Scripts with the font classes, a page image "page.png" in the global
// folder (cells A and B on one baseline row, A 7 x 13 pixels of opaque
// white standing 12 rows above the baseline, B blank and 15 wide).
class KGEFontLuaTest : public GfxDeviceFixture {
protected:

	TempDir     mTemp;

	void SetUp () override {
		GfxDeviceFixture::SetUp ();
		RegisterClass < KGEBitmapFontReader >();
		RegisterClass < KGEDeserializer >();
		RegisterClass < KGEFont >();
		RegisterClass < KGEGlyphCache >();
		RegisterClass < KGEImage >();
		RegisterClass < KGESerializer >();
		RegisterClass < KGEStaticGlyphCache >();
		RegisterClass < KGETexture >();
		RegisterLogFunctions ();

		BitmapFontPageWriter page ( 40, 32 );
		// Marker columns bound the cells: B lies between 14 and 30, so it is 30 - 14 - 1 = 15
		// wide, and that width is the advance expected of it below.
		page.CellRow ( 20, 5, 26, { 3, 14, 30 });
		// Right and bottom edges are exclusive: 12 - 5 = 7 columns and 21 - 8 = 13 rows, starting
		// 20 - 8 = 12 rows above the baseline at row 20.
		page.Fill ( 5, 8, 12, 21 );
		ASSERT_TRUE ( page.WritePNG ( mTemp.Path () + "/page.png" ));
		Script ( "folder = '" + mTemp.Path () + "/'" );
	}
};

//----------------------------------------------------------------//
TEST_F ( KGEFontLuaTest, AReaderPageRendersPreloadedGlyphsIntoTheCache ) {

	// 9 points at 96 dpi make 9 x 96 / 72 = 12, so the page answers the preload at size 12. The
	// colour format must be set before the preload: a page takes its format when it is opened, and
	// RGBA pixels do not copy into the default A_8. The 13 rows of A need 15, so the page grows
	// from 8 to 16; white covers columns 0 to 6 and rows 0 to 12, which the colour checks probe
	// from both sides.
	Script ( R"(
		reader = KGEBitmapFontReader.new ()
		reader:loadPage ( folder .. 'page.png', 'AB', 9, 96 )
		font = KGEFont.new ()
		font:setReader ( reader )
		local cache = KGEGlyphCache.new ()
		cache:setColorFormat ( KGEImage.COLOR_FMT_RGBA_8888 )
		font:setCache ( cache )
		assert ( font:getDefaultSize () == 0 )

		font:preloadGlyphs ( 'AB', 12 )
		assert ( font:getDefaultSize () == 12 )
		local image = font:getImage ()
		local width, height = image:getSize ()
		assert ( width == 1024 and height == 16, height )
		assert ( image:getColor32 ( 0, 0 ) == 0xffffffff and image:getColor32 ( 6, 12 ) == 0xffffffff )
		assert ( image:getColor32 ( 7, 0 ) == 0 and image:getColor32 ( 0, 13 ) == 0 )

		-- an image for a dynamic cache is ignored; a font without a cache cuts one
		font:setImage ( image )
		assert ( font:getImage ())
		restored = KGEFont.new ()
		restored:setImage ( image )
		assert ( restored:getImage () == nil )
	)" );

	KGEFont* font = Global < KGEFont >( "font" );
	ASSERT_TRUE ( font );
	KGEGlyphSet* set = font->GetGlyphSet ( 12.0f );
	ASSERT_TRUE ( set );
	EXPECT_EQ ( set->mAscent, 12.0f );
	const KGEGlyph& a = set->GetGlyph ( 'A' );
	EXPECT_EQ ( a.mWidth, 7.0f );
	EXPECT_EQ ( a.mHeight, 13.0f );
	EXPECT_EQ ( a.mBearingY, 12.0f );
	EXPECT_EQ ( a.mPageID, 0u );
	EXPECT_EQ ( set->GetGlyph ( 'B' ).mAdvanceX, 15.0f );

	KGEFont* restored = Global < KGEFont >( "restored" );
	ASSERT_TRUE ( restored );
	// No cache was given to restored, so the image must have made it a static one; 16 rows are
	// fewer than the 1024 columns, which makes a single band and thus one texture.
	auto* cache = dynamic_cast < KGEStaticGlyphCache* >( restored->GetCache ());
	ASSERT_TRUE ( cache );
	EXPECT_EQ ( cache->CountTextures (), 1u );
}

//----------------------------------------------------------------//
// The glyph sets and the stacked image of the pages bring a font back.
TEST_F ( KGEFontLuaTest, AFontSerializedAndLoadedBackDrawsFromItsImage ) {

	// The second page gives the same cells to the codes in reverse, so at size 16 B has the shape
	// drawn for A. Flags of 0 differ from the default, which shows that they travel with the text.
	// The cache does not, so the copy must be handed the image before its glyphs have a texture.
	Script ( R"(
		local reader = KGEBitmapFontReader.new ()
		reader:loadPage ( folder .. 'page.png', 'AB', 12 )
		reader:loadPage ( folder .. 'page.png', 'BA', 16 )
		local font = KGEFont.new ()
		font:setReader ( reader )
		font:setCache ( KGEGlyphCache.new ())
		font:preloadGlyphs ( 'A', 12 )
		font:preloadGlyphs ( 'B', 16 )
		font:setFlags ( 0 )

		local text = assert ( KGESerializer.serializeToString ( font ))
		assert ( text:find ( 'mGlyphSets' ) and not text:find ( 'KGEGlyphCache' ))
		copy = assert ( loadstring ( text )) ()
		assert ( copy:getFlags () == 0 and copy:getDefaultSize () == 12 )
		copy:setImage ( font:getImage ())
	)" );

	KGEFont* copy = Global < KGEFont >( "copy" );
	ASSERT_TRUE ( copy );
	ASSERT_EQ ( copy->GetGlyphSets ().size (), 2u );
	const KGEGlyph& a = copy->GetGlyphSet ( 12.0f )->GetGlyph ( 'A' );
	// A code the set lacks is answered with a blank glyph whose mCode is 0xFFFFFFFF, so this tells
	// a restored A from a blank.
	EXPECT_EQ ( a.mCode, ( u32 )'A' );
	EXPECT_EQ ( a.mWidth, 7.0f );
	EXPECT_EQ ( a.mPageID, 0u );
	EXPECT_TRUE ( copy->GetGlyphTexture ( a ));
	EXPECT_EQ ( copy->GetGlyphSet ( 16.0f )->GetGlyph ( 'B' ).mBearingY, 12.0f );
}

//----------------------------------------------------------------//
// A page loaded without points is the page of size 0; points or a file
// name of the wrong kind, and sizes that are not finite, are refused.
TEST_F ( KGEFontLuaTest, AReaderPageWithoutPointsIsThePageOfSizeZero ) {

	// The listed calls have, in turn, a number as file name, a table as codes, a size of 0 / 0,
	// and 1e30 points at 1e30 dpi, each finite but with a product too large for a float. Clearing
	// the log in each round keeps an earlier report from passing for a later one.
	Script ( R"(
		reader = KGEBitmapFontReader.new ()
		reader:loadPage ( folder .. 'page.png', 'AB' )
		font = KGEFont.new ()
		font:setReader ( reader )
		font:setCache ( KGEGlyphCache.new ())
		font:preloadGlyphs ( 'A', 0 )

		for _, call in ipairs {{ 12, 'AB', 12 }, { folder .. 'page.png', {}, 12 }, { folder .. 'page.png', 'AB', 0 / 0 }, { folder .. 'page.png', 'AB', 1e30, 1e30 }} do
			clearLog ()
			reader:loadPage ( unpack ( call ))
			assert ( logged ( 'mismatch' ) or logged ( 'finite' ), tostring ( call [ 3 ]))
		end
	)" );
	KGEFont* font = Global < KGEFont >( "font" );
	ASSERT_TRUE ( font );
	ASSERT_TRUE ( font->GetGlyphSet ( 0.0f ));
	EXPECT_EQ ( font->GetGlyphSet ( 0.0f )->GetGlyph ( 'A' ).mWidth, 7.0f );
}

//----------------------------------------------------------------//
// Every page load says in one line what it found: how many cells took a
// code, that there were none, or why the image could not be read.
TEST_F ( KGEFontLuaTest, LoadingAPageLogsTheCellsItFound ) {

	ASSERT_TRUE ( BitmapFontPageWriter ( 8, 8 ).WritePNG ( mTemp.Path () + "/blank.png" ));
	const std::string folder = mTemp.Path () + "/";
	// The second case counts 1 although the page has two cells, since only one code was given. A
	// missing file is reported by the image alone; the reader adds no line.
	struct Case { const char* mFile; const char* mCodes; std::string mLine; } cases [] = {
		{ "page.png", "AB", "KGEBitmapFontReader: cells found in " + folder + "page.png: 2" },
		{ "page.png", "A", "KGEBitmapFontReader: cells found in " + folder + "page.png: 1" },
		{ "blank.png", "AB", "KGEBitmapFontReader: no cells found in " + folder + "blank.png: no row that starts with a marker colour has marker pixels closing a cell" },
		{ "missing.png", "AB", "KGEImage: cannot open '" + folder + "missing.png'" },
	};
	for ( const Case& test : cases ) {
		LuaReports::Lines ().clear ();
		Script ( std::string ( "KGEBitmapFontReader.new ():loadPage ( folder .. '" ) + test.mFile + "', '" + test.mCodes + "', 12 )" );
		EXPECT_EQ ( LuaReports::Lines (), std::vector < std::string >{ test.mLine }) << test.mFile;
	}
}

//----------------------------------------------------------------//
// Glyphs asked for at a size without a page, or for a character without a
// cell, draw nothing, and say so once.
TEST_F ( KGEFontLuaTest, PreloadingGlyphsLogsWhatThePageLacks ) {

	Script ( R"(
		local reader = KGEBitmapFontReader.new ()
		reader:loadPage ( folder .. 'page.png', 'AB', 12 )
		font = KGEFont.new ()
		font:setReader ( reader )
		font:setCache ( KGEGlyphCache.new ())
	)" );
	// The order matters, as the cases share one font: the third repeats the second and must be
	// silent because Z, character 90, has been dealt with. At size 10 one line covers both glyphs.
	struct Case { const char* mText; float mPoints; std::vector < std::string > mLines; } cases [] = {
		{ "AB", 12.0f, {}},
		{ "AZ", 12.0f, { "KGEBitmapFontReader: the page of size 12 has no cell for character 90" }},
		{ "AZ", 12.0f, {}},
		{ "AB", 10.0f, { "KGEBitmapFontReader: no page of size 10 was loaded; glyphs of that size draw nothing" }},
	};
	for ( const Case& test : cases ) {
		LuaReports::Lines ().clear ();
		Script ( std::string ( "font:preloadGlyphs ( '" ) + test.mText + "', " + std::to_string (( int )test.mPoints ) + " )" );
		EXPECT_EQ ( LuaReports::Lines (), test.mLines ) << test.mText << " at " << test.mPoints;
	}
}

//----------------------------------------------------------------//
TEST_F ( KGEFontLuaTest, FlagsFileNamesSizesAndWrongArguments ) {

	// Calling setFlags without an argument restores the default of 1. An existing file is accepted
	// by load even if it is no font, while a missing one leaves the name as it was. The last three
	// calls have no assertion; they must only not stop the script.
	Script ( R"(
		local font = KGEFont.new ()
		assert ( font:getFlags () == KGEFont.DEFAULT_FLAGS and KGEFont.FONT_AUTOLOAD_KERNING == 1 )
		font:setFlags ( 0 )
		assert ( font:getFlags () == 0 )
		font:setFlags ()
		assert ( font:getFlags () == 1 )

		assert ( font:getFilename () == '' )
		font:load ( folder .. 'missing.ttf' )
		assert ( font:getFilename () == '' )
		font:load ( folder .. 'page.png' )
		assert ( font:getFilename ():match ( '^/.*[^/]/page%.png$' ), font:getFilename ())

		font:setDefaultSize ( 9, 96 )
		assert ( font:getDefaultSize () == 12 )

		-- no cache: nothing is asked for, nothing is drawn
		font:preloadGlyphs ( 'A', 12 )
		assert ( font:getImage () == nil )
		font:rebuildKerningTables ()
		font:rebuildKerningTables ( 12 )

		clearLog ()
		font:setCache ( KGEBitmapFontReader.new ())
		assert ( logged ( 'KGEBitmapFontReader' ))
		font:setReader ( font )
		font:setImage ( KGEGlyphCache.new ())
		font:preloadGlyphs ( 'A', 0 / 0 )
	)" );
}

//----------------------------------------------------------------//
TEST_F ( KGEFontLuaTest, ABMFontDescriptionLoadsPagesAndKerning ) {

	// The stream is a temporary, so the file is flushed and closed at the end of this statement,
	// before the script opens it.
	std::ofstream ( mTemp.Path () + "/font.fnt" ) <<
		"info size=32\ncommon lineHeight=36 base=29 pages=2\n"
		"page id=0 file=\"page.png\"\npage id=1 file=\"page.png\"\n"
		"char id=65 x=1 y=2 width=3 height=4 xoffset=0 yoffset=1 xadvance=5 page=1\n"
		"kerning first=65 second=86 amount=-2\n";

	// List entry 1 stands for page 0 and entry 2 for page 1. An image is no texture, so page 0
	// counts as not given. Dropping given and collecting garbage leaves the font's cache as the
	// only holder of page 1.
	Script ( R"(
		local given = KGETexture.new ()
		font = KGEFont.new ()
		clearLog ()
		font:loadFromBMFont ( folder .. 'font.fnt', { KGEImage.new (), given })
		assert ( logged ( 'KGEImage' ) and logged ( 'no texture was given for page 0' ))
		assert ( font:getDefaultSize () == 32 )
		given = nil
		collectgarbage ()
	)" );

	KGEFont* font = Global < KGEFont >( "font" );
	ASSERT_TRUE ( font );
	const KGEGlyph& glyph = font->GetGlyphSet ( 32.0f )->GetGlyph ( 65 );
	// The bearing runs from the baseline up to the glyph's top: base 29 - yoffset 1 = 28.
	EXPECT_EQ ( glyph.mBearingY, 28.0f );
	EXPECT_EQ ( glyph.GetKerning ( 86 ).mX, -2.0f );
	KGETextureBase* texture = font->GetGlyphTexture ( glyph );
	ASSERT_TRUE ( texture );
	EXPECT_EQ ( dynamic_cast < KGETexture* >( texture )->GetFilename (), "" );
}

} // namespace
