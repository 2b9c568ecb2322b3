/*
 * Checks where glyphs land on cache pages and how those pages become textures and images. The
 * dynamic cache puts a glyph, with 2 pixels added each way, into a row of a page; pages are 1024
 * wide, and their height doubles up to 1024 before another page is opened. Its pages, stacked into
 * one image, can be handed to the static cache, which cuts them apart again. A glyph carries only
 * its page number and source position, so both caches can serve the same glyph. The last test sets
 * the colour format from a script.
 */
#include "kgecore/gfx/KGEImageTexture.h"
#include "kgecore/gfx/KGETexture.h"
#include "kgecore/text/KGEFont.h"
#include "kgecore/text/KGEGlyphCache.h"
#include "kgecore/text/KGEGlyphCachePage.h"
#include "kgecore/text/KGEStaticGlyphCache.h"
#include "support/GfxDeviceFixture.h"

#include <memory>
#include <vector>

namespace {

//================================================================//
// The dynamic cache
//================================================================//

class KGEGlyphCacheTest : public GfxDeviceFixture {
protected:

	KGEFont         mFont;
	KGEGlyphCache   mCache;
	// Held by pointer so that the references Place returns stay valid when the vector grows.
	std::vector < std::unique_ptr < KGEGlyph >> mGlyphs;

	void SetUp () override {
		GfxDeviceFixture::SetUp ();
		this->OpenContext ( 64, 64 );
	}

	// A new glyph of the size, placed.
	KGEGlyph& Place ( float width, float height ) {
		mGlyphs.emplace_back ( new KGEGlyph ());
		KGEGlyph& glyph = *mGlyphs.back ();
		glyph.mWidth = width;
		glyph.mHeight = height;
		// Writes page and source position into the glyph, or leaves it with NO_PAGE when no page
		// can take it.
		mCache.PlaceGlyph ( mFont, glyph );
		return glyph;
	}

	static void ExpectPlace ( const KGEGlyph& glyph, u32 page, u32 x, u32 y ) {
		EXPECT_EQ ( glyph.GetPageID (), page );
		EXPECT_EQ ( glyph.mSrcX, x );
		EXPECT_EQ ( glyph.mSrcY, y );
	}

	u32 PageRows ( u32 page ) {
		return mCache.GetPage ( page )->mRows.GetTotal ();
	}

	u32 ImageRows ( u32 page ) {
		KGEImageTexture* texture = mCache.GetPage ( page )->mImageTexture;
		// A page made for a glyph that it could not hold may have no texture. The qualified call
		// asks for the image's own height, not the texture's.
		return texture ? texture->KGEImage::GetHeight () : 0;
	}
};

//----------------------------------------------------------------//
TEST_F ( KGEGlyphCacheTest, GlyphsShareRowsNearTheirHeightAndOpenRowsOtherwise ) {

	KGEGlyph& first = Place ( 10.0f, 12.0f );
	ExpectPlace ( first, 0, 0, 0 );
	EXPECT_EQ ( PageRows ( 0 ), 16u );             // 8 could not take a 14-pixel row
	EXPECT_EQ ( ImageRows ( 0 ), 16u );
	EXPECT_EQ ( mCache.GetPage ( 0 )->mImageTexture->KGEImage::GetWidth (), 1024u );

	// 10 wide plus 2 is 12, the next free column; the row is 12 + 2 = 14 high.
	ExpectPlace ( Place ( 10.0f, 12.0f ), 0, 12, 0 );
	// 7 tall: trunc (14 x 0.8) = 11 > 7, a row of its own below, the page doubling.
	ExpectPlace ( Place ( 10.0f, 5.0f ), 0, 0, 14 );
	EXPECT_EQ ( PageRows ( 0 ), 32u );
	EXPECT_EQ ( ImageRows ( 0 ), 32u );
	// 12 tall: 11 <= 12, into the 14-pixel row.
	ExpectPlace ( Place ( 10.0f, 10.0f ), 0, 24, 0 );

	EXPECT_EQ ( mCache.GetGlyphTexture ( first ), mCache.GetPage ( 0 )->mImageTexture );
	EXPECT_EQ ( mCache.GetGlyphImage ( first ), mCache.GetPage ( 0 )->mImageTexture );
	EXPECT_EQ ( mCache.CountPages (), 1u );
}

//----------------------------------------------------------------//
TEST_F ( KGEGlyphCacheTest, APageThatCannotGrowTakesAGlyphInATallerRow ) {

	Place ( 10.0f, 12.0f );
	// 1010 rows below the first row fill the page to 1024.
	ExpectPlace ( Place ( 10.0f, 1008.0f ), 0, 0, 14 );
	EXPECT_EQ ( PageRows ( 0 ), 1024u );
	// By the height rule alone these 7 rows would get a row of their own, but the page is full, so
	// the 14-pixel row takes the glyph.
	ExpectPlace ( Place ( 10.0f, 5.0f ), 0, 12, 0 );
	EXPECT_EQ ( mCache.CountPages (), 1u );
}

//----------------------------------------------------------------//
TEST_F ( KGEGlyphCacheTest, AFullPageMakesTheNextGlyphOpenAPageOfItsOwn ) {

	ExpectPlace ( Place ( 1022.0f, 1022.0f ), 0, 0, 0 );
	// The first glyph takes 1022 + 2 = 1024 both ways and fills page 0. The new page doubles from
	// 8 until 50 + 2 = 52 rows fit, hence 64.
	ExpectPlace ( Place ( 10.0f, 50.0f ), 1, 0, 0 );
	EXPECT_EQ ( ImageRows ( 0 ), 1024u );
	EXPECT_EQ ( ImageRows ( 1 ), 64u );
	EXPECT_NE ( mCache.GetPage ( 1 )->mImageTexture, mCache.GetPage ( 0 )->mImageTexture );
}

//----------------------------------------------------------------//
TEST_F ( KGEGlyphCacheTest, GlyphsTooBigForAPageStayUnplacedAndCostARowOrTheGrowth ) {

	Place ( 10.0f, 12.0f );

	// Too wide: page 0 loses a new, empty row; a new page with its texture
	// and such a row is appended.
	KGEGlyph& wide = Place ( 1023.0f, 10.0f );
	// 1023 + 2 = 1025 columns exceed the page's 1024. The height would fit, so a row of 10 + 2 =
	// 12 has already been opened when the width fails.
	EXPECT_EQ ( wide.GetPageID (), KGEGlyph::NO_PAGE );
	ASSERT_EQ ( mCache.CountPages (), 2u );
	EXPECT_TRUE ( mCache.GetPage ( 1 )->mImageTexture );
	for ( u32 page : { 0u, 1u }) {
		KGEGlyphCachePage::RowList::Span* row = mCache.GetPage ( page )->mRows.GetHead ();
		// Page 0 already has its 14-pixel row at the head, so the new one is second; on page 1 it
		// is the first.
		row = page ? row : row->mNext;
		EXPECT_TRUE ( row->mOccupied );
		EXPECT_EQ ( row->mSize, 12u );
		EXPECT_FALSE ( row->mData.GetHead ()->mOccupied );
	}
	EXPECT_EQ ( mCache.GetGlyphTexture ( wide ), nullptr );
	EXPECT_EQ ( mCache.GetGlyphImage ( wide ), nullptr );

	// Too tall: every page grows to its most rows without taking it; the new
	// page has no texture.
	KGEGlyph& tall = Place ( 10.0f, 1023.0f );
	EXPECT_EQ ( tall.GetPageID (), KGEGlyph::NO_PAGE );
	ASSERT_EQ ( mCache.CountPages (), 3u );
	// The row list has grown to 1024 while the texture keeps 32 rows, as no glyph was placed to
	// make the texture follow.
	EXPECT_EQ ( PageRows ( 0 ), 1024u );
	EXPECT_EQ ( ImageRows ( 0 ), 32u );
	EXPECT_EQ ( mCache.GetPage ( 2 )->mImageTexture, nullptr );

	// Sizes that are no sizes at all are too big as well.
	for ( float size : { -5.0f, std::nanf ( "" ), 1e30f }) {
		// Only the width is impossible; a height of 10 would fit.
		EXPECT_EQ ( Place ( size, 10.0f ).GetPageID (), KGEGlyph::NO_PAGE ) << size;
	}
	// A glyph that fits still finds its place.
	ExpectPlace ( Place ( 10.0f, 12.0f ), 0, 12, 0 );
}

//----------------------------------------------------------------//
// The page images stacked, then cut back into pages by a static cache: every
// glyph's page and source location hold in both.
TEST_F ( KGEGlyphCacheTest, TheStackedImageCutsBackIntoTheSamePages ) {

	mCache.SetColorFormat ( USColor::RGBA_8888 );
	Place ( 1022.0f, 1022.0f );
	KGEGlyph& second = Place ( 10.0f, 50.0f );
	// Marks row 4 of page 1, which lies below the 1024 rows of page 0, so the stacked image must
	// show it at row 1028.
	mCache.GetGlyphImage ( second )->SetColor ( 3, 4, 0xff0000ff );

	// The caller owns the image GetImage returns; its height is 1024 + 64 = 1088.
	std::unique_ptr < KGEImage > stacked ( mCache.GetImage ());
	ASSERT_TRUE ( stacked );
	EXPECT_EQ ( stacked->GetWidth (), 1024u );
	EXPECT_EQ ( stacked->GetHeight (), 1088u );
	EXPECT_EQ ( stacked->GetColorFormat (), ( u32 )USColor::RGBA_8888 );
	EXPECT_EQ ( stacked->GetColor ( 3, 1028 ), 0xff0000ffu );

	KGEStaticGlyphCache restored;
	restored.SetImage ( mFont, *stacked );
	ASSERT_EQ ( restored.CountTextures (), 2u );
	KGETextureBase* texture = restored.GetGlyphTexture ( second );
	ASSERT_EQ ( texture, restored.GetTexture ( 1 ));
	mDevice->SetTexture ( texture, 0 );
	EXPECT_EQ ( texture->GetHeight (), 64u );

	KGEGlyphCache empty;
	EXPECT_EQ ( empty.GetImage (), nullptr );
}

//----------------------------------------------------------------//
// Seventeen full pages stack to 17408 rows, more than an image's side.
TEST_F ( KGEGlyphCacheTest, PagesStackedBeyondTheLargestImageGiveNoImage ) {

	for ( u32 page = 0; page < 17; ++page ) {
		// Each glyph fills a page whole, so the next one opens a new page, and 17 x 1024 = 17408
		// rows result.
		ExpectPlace ( Place ( 1022.0f, 1022.0f ), page, 0, 0 );
	}
	EXPECT_EQ ( mCache.GetImage (), nullptr );
	EXPECT_TRUE ( Logged ( "KGEGlyphCache: an image of 1024 x 17408 pixels is refused" ));
}

//----------------------------------------------------------------//
// Pixels only copy between equal formats: with the default A_8 pages a
// reader's RGBA copy writes nothing, yet the glyph has its place.
TEST_F ( KGEGlyphCacheTest, PagesTakeTheColourFormatOfTheirTime ) {

	KGEImage source;
	source.Init ( 16, 16, USColor::RGBA_8888, USPixel::TRUECOLOR );
	source.SetColor ( 0, 0, 0xffffffff );

	KGEGlyph& first = Place ( 4.0f, 4.0f );
	KGEImage* image = mCache.GetGlyphImage ( first );
	EXPECT_EQ ( image->GetColorFormat (), ( u32 )USColor::A_8 );
	image->CopyBits ( source, 0, 0, first.mSrcX, first.mSrcY, 4, 4 );
	EXPECT_EQ ( image->GetColor ( first.mSrcX, first.mSrcY ), 0u );

	mCache.SetColorFormat ( USColor::RGBA_8888 );
	// This second glyph goes onto page 0, which keeps the format it was opened with; the new
	// format shows first on page 1, opened by the page-filling glyph that follows.
	EXPECT_EQ ( mCache.GetGlyphImage ( Place ( 4.0f, 4.0f ))->GetColorFormat (), ( u32 )USColor::A_8 );
	Place ( 1022.0f, 1022.0f );
	EXPECT_EQ ( mCache.GetPage ( 1 )->mImageTexture->GetColorFormat (), ( u32 )USColor::RGBA_8888 );
}

//================================================================//
// The static cache
//================================================================//

class KGEStaticGlyphCacheTest : public GfxDeviceFixture {
protected:

	void SetUp () override {
		GfxDeviceFixture::SetUp ();
		this->OpenContext ( 64, 64 );
	}

	// The rows of each texture, as uploaded.
	std::vector < u32 > BandRows ( KGEStaticGlyphCache& cache ) {
		std::vector < u32 > rows;
		for ( u32 i = 0; i < cache.CountTextures (); ++i ) {
			mDevice->SetTexture ( cache.GetTexture ( i ), 0 );
			rows.push_back ( cache.GetTexture ( i )->GetHeight ());
		}
		return rows;
	}
};

//----------------------------------------------------------------//
TEST_F ( KGEStaticGlyphCacheTest, AnImageIsCutIntoBandsAsTallAsItIsWide ) {

	// The first image divides as 1088 = 1024 + 64. A height that is an exact multiple of the width
	// adds a last band without rows, as for 2048, while an image of no rows gives no band.
	const struct { u32 mWidth; u32 mHeight; std::vector < u32 > mRows; } cases [] = {
		{ 1024, 1088, { 1024, 64 }},
		{ 1024, 2048, { 1024, 1024, 0 }},
		{ 256, 100, { 100 }},
		{ 16, 0, {}},
	};
	KGEFont font;
	for ( const auto& test : cases ) {
		KGEImage image;
		image.Init ( test.mWidth, test.mHeight, USColor::A_8, USPixel::TRUECOLOR );
		KGEStaticGlyphCache cache;
		cache.SetImage ( font, image );
		EXPECT_EQ ( BandRows ( cache ), test.mRows ) << test.mWidth << " x " << test.mHeight;
		EXPECT_FALSE ( cache.IsDynamic ());
		EXPECT_EQ ( cache.GetImage (), nullptr );
	}
}

//----------------------------------------------------------------//
TEST_F ( KGEStaticGlyphCacheTest, TexturesAreHeldWhileListedAndIndicesBeyondTheListAreRefused ) {

	// Textures start at a count of 0, so the test's own Retain makes it 1 and a place in the list
	// 2; that hold keeps kept alive after the list drops it.
	KGETexture* kept = new KGETexture ();
	KGETexture* refused = new KGETexture ();
	kept->Retain ();            // as a script's hold would
	refused->Retain ();

	KGEStaticGlyphCache cache;
	cache.ReserveTextures ( 2 );
	EXPECT_TRUE ( cache.SetTexture ( 0, kept ));
	EXPECT_EQ ( kept->GetRefCount (), 2u );
	EXPECT_TRUE ( cache.SetTexture ( 0, kept ));
	EXPECT_EQ ( kept->GetRefCount (), 2u );

	EXPECT_FALSE ( cache.SetTexture ( 2, refused ));
	EXPECT_TRUE ( Logged ( "KGEStaticGlyphCache: page 2 is beyond the 2 pages reserved" ));
	EXPECT_EQ ( refused->GetRefCount (), 1u );

	KGEGlyph glyph;
	glyph.mPageID = 0;
	EXPECT_EQ ( cache.GetGlyphTexture ( glyph ), kept );
	EXPECT_EQ ( cache.GetGlyphImage ( glyph ), nullptr );
	// 1 is reserved but empty, 2 is past the end and NO_PAGE marks an unplaced glyph; all three
	// answer null.
	for ( u32 page : { 1u, 2u, KGEGlyph::NO_PAGE }) {
		glyph.mPageID = page;
		EXPECT_EQ ( cache.GetGlyphTexture ( glyph ), nullptr ) << page;
	}

	// Reserving anew empties the list even when it grows, so the hold on kept is given up.
	cache.ReserveTextures ( 3 );
	EXPECT_EQ ( kept->GetRefCount (), 1u );
	EXPECT_EQ ( cache.CountTextures (), 3u );
	EXPECT_EQ ( cache.GetTexture ( 0 ), nullptr );
	kept->Release ();
	refused->Release ();
}

//================================================================//
// Scripts
//================================================================//

class KGEGlyphCacheScriptTest : public GfxDeviceFixture {
protected:

	void SetUp () override {
		GfxDeviceFixture::SetUp ();
		this->OpenContext ( 64, 64 );
		RegisterClass < KGEGlyphCache >();
		RegisterClass < KGEStaticGlyphCache >();
		RegisterClass < KGEImage >();
		RegisterLogFunctions ();
	}
};

//----------------------------------------------------------------//
TEST_F ( KGEGlyphCacheScriptTest, ScriptsSetTheColourFormatOfNewPages ) {

	// Format 9, a string and a call on an object of another class each leave the cache at
	// RGBA_4444, whose number is 4. The static cache accepts 5, RGBA_8888. A call without an
	// argument puts bare back from 5 to the default A_8.
	Script (
		"cache = KGEGlyphCache.new ()\n"
		"assert ( cache:getClassName () == 'KGEGlyphCache' )\n"
		"cache:setColorFormat ( KGEImage.COLOR_FMT_RGBA_4444 )\n"
		"clearLog ()\n"
		"cache:setColorFormat ( 9 )\n"
		"assert ( logged ( 'KGEGlyphCache: colour format 9 is not an image colour format; the cache keeps format 4' ))\n"
		"cache:setColorFormat ( 'RGBA' )\n"
		"cache.setColorFormat ( KGEImage.new (), 5 )\n"
		"static = KGEStaticGlyphCache.new ()\n"
		"static:setColorFormat ( 5 )\n"
		"bare = KGEGlyphCache.new ()\n"
		"bare:setColorFormat ( 5 )\n"
		"bare:setColorFormat ()\n"
	);
	EXPECT_EQ ( Global < KGEGlyphCache >( "bare" )->GetColorFormat (), ( u32 )USColor::A_8 );
	KGEGlyphCache* cache = Global < KGEGlyphCache >( "cache" );
	ASSERT_TRUE ( cache );
	EXPECT_EQ ( cache->GetColorFormat (), ( u32 )USColor::RGBA_4444 );
	EXPECT_EQ ( Global < KGEStaticGlyphCache >( "static" )->GetColorFormat (), ( u32 )USColor::RGBA_8888 );

	KGEFont font;
	KGEGlyph glyph;
	glyph.mWidth = 4.0f;
	glyph.mHeight = 4.0f;
	// The page is opened here, after the script's call, and so takes the script's format.
	cache->PlaceGlyph ( font, glyph );
	EXPECT_EQ ( cache->GetGlyphImage ( glyph )->GetColorFormat (), ( u32 )USColor::RGBA_4444 );
}

} // namespace
