#include "kgecore/text/KGEBitmapFontReader.h"
#include "kgecore/text/KGEFont.h"
#include "kgecore/text/KGEGlyphCache.h"
#include "support/BitmapFontPageWriter.h"
#include "support/GfxDeviceFixture.h"
#include "support/TempDir.h"

#include <fstream>
#include <memory>

namespace {

typedef BitmapFontPageWriter Page;

//----------------------------------------------------------------//
// Baseline row 20 with markers at 3, 14 and 30, borders at rows 5 and 26:
// cell A is columns 4-13, cell B columns 15-29, both rows 6-25. A holds
// content rows 8-20 and columns 5-11; B is blank.
void DrawTwoCells ( Page& page ) {
	page.CellRow ( 20, 5, 26, { 3, 14, 30 });
	page.Fill ( 5, 8, 12, 21 );
}

//----------------------------------------------------------------//
std::unique_ptr < KGEBitmapFontPage > Scan ( const Page& writer, const char* codes ) {
	std::unique_ptr < KGEBitmapFontPage > page ( new KGEBitmapFontPage ());
	page->mImage.Copy ( writer.mImage );
	page->Scan ( codes );
	return page;
}

//----------------------------------------------------------------//
TEST ( KGEBitmapFontPageTest, CellsAreFoundByMarkersAndMeasuredByContent ) {

	Page writer ( 40, 32 );
	DrawTwoCells ( writer );
	std::unique_ptr < KGEBitmapFontPage > pageHeld = Scan ( writer, "AB" );
	KGEBitmapFontPage& page = *pageHeld;
	ASSERT_EQ ( page.mGlyphs.size (), 2u );

	const KGEBitmapGlyph& a = page.mGlyphs [ 'A' ];
	EXPECT_FALSE ( a.mBlank );
	EXPECT_EQ (( std::vector < s32 >{ a.mX0, a.mY0, a.mX1, a.mY1, a.mBaseline }), ( std::vector < s32 >{ 5, 8, 12, 21, 12 }));

	const KGEBitmapGlyph& b = page.mGlyphs [ 'B' ];
	EXPECT_TRUE ( b.mBlank );
	EXPECT_EQ (( std::vector < s32 >{ b.mX0, b.mY0, b.mX1, b.mY1, b.mBaseline }), ( std::vector < s32 >{ 15, 6, 30, 26, 14 }));

	// Blank cells count towards neither metric.
	EXPECT_EQ ( page.mAscent, 12 );
	EXPECT_EQ ( page.mHeight, 13 );
}

//----------------------------------------------------------------//
// Codes run out (the rest of the cells ignored) or are left over; a code
// met twice takes the later cell, yet both count towards the metrics.
TEST ( KGEBitmapFontPageTest, CodeStringsShorterOrLongerThanTheCells ) {

	Page writer ( 40, 32 );
	writer.CellRow ( 20, 5, 26, { 3, 14, 24, 35 });
	writer.Fill ( 5, 8, 12, 21 );
	writer.Fill ( 16, 22, 20, 25 );         // wholly below the baseline: an underscore
	writer.Fill ( 26, 7, 30, 12 );

	struct Case { const char* mCodes; std::vector < u32 > mFound; } cases [] = {
		{ "AB", { 'A', 'B' }},
		{ "ABCD", { 'A', 'B', 'C' }},
		{ "", {}},
	};
	for ( const Case& test : cases ) {
		std::vector < u32 > found;
		std::unique_ptr < KGEBitmapFontPage > page = Scan ( writer, test.mCodes );
		for ( auto& entry : page->mGlyphs ) found.push_back ( entry.first );
		EXPECT_EQ ( found, test.mFound ) << test.mCodes;
	}

	std::unique_ptr < KGEBitmapFontPage > pageHeld = Scan ( writer, "A_A" );
	KGEBitmapFontPage& page = *pageHeld;
	EXPECT_EQ ( page.mGlyphs [ 'A' ].mX0, 26 );
	EXPECT_EQ ( page.mGlyphs [ '_' ].mBaseline, -2 );
	EXPECT_EQ ( page.mAscent, 13 );       // the later A's rows 7-11 stand highest
	EXPECT_EQ ( page.mHeight, 13 );       // the first A's rows 8-20 are the tallest

	// A page of only an underscore has a height but no ascent.
	Page low ( 20, 32 );
	low.CellRow ( 20, 5, 26, { 3, 14 });
	low.Fill ( 5, 22, 9, 25 );
	std::unique_ptr < KGEBitmapFontPage > underscoreHeld = Scan ( low, "_" );
	KGEBitmapFontPage& underscore = *underscoreHeld;
	EXPECT_EQ ( underscore.mAscent, 0 );
	EXPECT_EQ ( underscore.mHeight, 3 );
}

//----------------------------------------------------------------//
// Pages without markers, marker colours repeated inside cells, and cells
// reaching the image's edges find what they can and never read outside.
TEST ( KGEBitmapFontPageTest, DamagedLayoutsFindWhatTheyCan ) {

	Page plain ( 16, 16 );
	plain.Fill ( 2, 2, 10, 10 );
	EXPECT_TRUE ( Scan ( plain, "ABC" )->mGlyphs.empty ());

	// The marker colour in the cell's first column becomes its bottom border.
	Page repeated ( 40, 32 );
	DrawTwoCells ( repeated );
	repeated.mImage.SetColor ( 4, 15, Page::RED );
	std::unique_ptr < KGEBitmapFontPage > pageHeld = Scan ( repeated, "AB" );
	KGEBitmapFontPage& page = *pageHeld;
	EXPECT_EQ ( page.mGlyphs [ 'A' ].mY0, 16 );
	EXPECT_EQ ( page.mGlyphs [ 'B' ].mY0, 6 );

	// A marker without a bottom border, one on the last column, and one whose
	// only top border is on row 0 open nothing.
	Page edges ( 12, 8 );
	edges.mImage.SetColor ( 0, 3, Page::RED );
	edges.mImage.SetColor ( 2, 3, Page::RED );
	edges.mImage.SetColor ( 3, 1, Page::RED );
	edges.mImage.SetColor ( 11, 3, Page::RED );
	edges.CellRow ( 6, 0, 7, { 5, 8 }, Page::GREEN );
	EXPECT_TRUE ( Scan ( edges, "AB" )->mGlyphs.empty ());
}

//----------------------------------------------------------------//
TEST ( KGEBitmapFontPageTest, AFileThatIsNoImageLeavesNoGlyphsAndTheMetrics ) {

	TempDir temp;
	std::string good = temp.Path () + "/page.png";
	Page writer ( 40, 32 );
	DrawTwoCells ( writer );
	ASSERT_TRUE ( writer.WritePNG ( good ));

	KGEBitmapFontPage page;
	page.Load ( good.c_str (), "AB" );
	EXPECT_EQ ( page.mGlyphs.size (), 2u );

	std::string text = temp.Path () + "/page.txt";
	std::ofstream ( text ) << "not an image";
	page.Load ( text.c_str (), "AB" );
	EXPECT_TRUE ( page.mGlyphs.empty ());
	EXPECT_EQ ( page.mAscent, 12 );
	EXPECT_EQ ( page.mHeight, 13 );
}

//================================================================//
// KGEBitmapFontReaderTest
//================================================================//
class KGEBitmapFontReaderTest : public GfxDeviceFixture {
protected:

	TempDir                 mTemp;
	KGEFont                 mFont;
	KGEBitmapFontReader*    mReader = nullptr;
	KGEGlyphCache*          mCache = nullptr;

	void SetUp () override {
		GfxDeviceFixture::SetUp ();
		std::string path = mTemp.Path () + "/page.png";
		Page writer ( 40, 32 );
		DrawTwoCells ( writer );
		ASSERT_TRUE ( writer.WritePNG ( path ));
		mReader = new KGEBitmapFontReader ();
		mReader->LoadPage ( path.c_str (), "AB", 12.0f );
		mCache = new KGEGlyphCache ();
		mFont.SetReader ( mReader );
		mFont.SetCache ( mCache );
	}
};

//----------------------------------------------------------------//
TEST_F ( KGEBitmapFontReaderTest, GlyphsTakeTheirBoxesAndBlankOnesAreNotPlaced ) {

	mFont.AffirmGlyphs ( 12.0f, 'A' );
	mFont.AffirmGlyphs ( 12.0f, 'B' );
	mFont.AffirmGlyphs ( 12.0f, 'C' );
	mFont.ProcessGlyphs ();

	KGEGlyphSet* set = mFont.GetGlyphSet ( 12.0f );
	ASSERT_TRUE ( set );
	EXPECT_EQ ( set->mAscent, 12.0f );
	EXPECT_EQ ( set->mHeight, 13.0f );

	struct Case { u32 mCode; float mWidth, mHeight, mAdvance, mBearingY; bool mPlaced; } cases [] = {
		{ 'A', 7.0f, 13.0f, 7.0f, 12.0f, true },
		{ 'B', 0.0f, 20.0f, 15.0f, 14.0f, false },
		{ 'C', 0.0f, 0.0f, 0.0f, 0.0f, false },
	};
	for ( const Case& test : cases ) {
		const KGEGlyph& glyph = set->GetGlyph ( test.mCode );
		EXPECT_EQ ( glyph.mWidth, test.mWidth ) << ( char )test.mCode;
		EXPECT_EQ ( glyph.mHeight, test.mHeight ) << ( char )test.mCode;
		EXPECT_EQ ( glyph.mAdvanceX, test.mAdvance ) << ( char )test.mCode;
		EXPECT_EQ ( glyph.mBearingX, 0.0f );
		EXPECT_EQ ( glyph.mBearingY, test.mBearingY ) << ( char )test.mCode;
		EXPECT_EQ ( glyph.mPageID != KGEGlyph::NO_PAGE, test.mPlaced ) << ( char )test.mCode;
	}
}

//----------------------------------------------------------------//
// Pixels copy only when the cache's pages have the page image's format.
TEST_F ( KGEBitmapFontReaderTest, PixelsCopyWhenTheFormatsMatch ) {

	for ( u32 format : { USColor::A_8, USColor::RGBA_8888 }) {
		KGEFont font;
		font.SetReader ( mReader );
		KGEGlyphCache* cache = new KGEGlyphCache ();
		cache->SetColorFormat ( format );
		font.SetCache ( cache );
		font.AffirmGlyphs ( 12.0f, 'A' );
		font.ProcessGlyphs ();

		const KGEGlyph& glyph = font.GetGlyphSet ( 12.0f )->GetGlyph ( 'A' );
		KGEImage* image = cache->GetGlyphImage ( glyph );
		ASSERT_TRUE ( image );
		u32 expected = format == USColor::RGBA_8888 ? Page::WHITE : 0u;
		EXPECT_EQ ( image->GetColor ( glyph.mSrcX, glyph.mSrcY ), expected ) << format;
		EXPECT_EQ ( image->GetColor ( glyph.mSrcX + 6, glyph.mSrcY + 12 ), expected ) << format;
		EXPECT_EQ ( image->GetColor ( glyph.mSrcX + 7, glyph.mSrcY ), 0u ) << format;
	}
}

//----------------------------------------------------------------//
// A size without a page keeps the set's metrics and renders nothing; the
// same size loaded again replaces its records.
TEST_F ( KGEBitmapFontReaderTest, SizesWithoutAPageAndPagesLoadedAgain ) {

	KGEGlyphSet& set = mFont.AffirmGlyphSet ( 16.0f );
	set.mAscent = 3.0f;
	mFont.AffirmGlyphs ( 16.0f, 'A' );
	mFont.ProcessGlyphs ();
	EXPECT_EQ ( set.mAscent, 3.0f );
	EXPECT_EQ ( set.GetGlyph ( 'A' ).mAdvanceX, 0.0f );

	std::string path = mTemp.Path () + "/page.png";
	KGEBitmapFontPage& page = mReader->LoadPage ( path.c_str (), "BA", 12.0f );
	EXPECT_TRUE ( page.mGlyphs [ 'B' ].mX0 == 5 );
	EXPECT_TRUE ( page.mGlyphs [ 'A' ].mBlank );
}

//----------------------------------------------------------------//
// A character a page lacks is said once a pass; a page whose image could
// not be read, which the image reader named, lacks them all and adds no
// line of its own.
TEST_F ( KGEBitmapFontReaderTest, APageThatCouldNotBeReadAddsNoLines ) {

	mReader->LoadPage (( mTemp.Path () + "/missing.png" ).c_str (), "AB", 16.0f );
	const struct {
		float   mSize;
		size_t  mLines;
	} cases [] = {
		{ 12.0f, 1 },   // the page read has no C
		{ 16.0f, 0 },
	};
	for ( const auto& test : cases ) {
		LuaReports::Lines ().clear ();
		for ( u32 code : { 'A', 'B', 'C' }) {
			mFont.AffirmGlyphs ( test.mSize, code );
		}
		mFont.ProcessGlyphs ();
		EXPECT_EQ ( LuaReports::Lines ().size (), test.mLines ) << test.mSize;
		EXPECT_EQ ( mFont.GetGlyphSet ( test.mSize )->GetGlyph ( 'A' ).mPageID != KGEGlyph::NO_PAGE, test.mSize == 12.0f );
	}
}

} // namespace
