#ifndef TESTS_TEST_FONT_H
#define TESTS_TEST_FONT_H

#include "kgecore/gfx/KGETexture.h"
#include "kgecore/text/KGEFont.h"
#include "kgecore/text/KGEGlyphCache.h"
#include "kgecore/text/KGEStaticGlyphCache.h"
#include "support/TextureFileWriter.h"

#include <cstring>
#include <string>
#include <vector>

// A font made in code. Its reader renders every printable ASCII character
// (32 to 126) of any size asked for: width size / 2, height size, advance
// size / 2 + 1, no bearing x, bearing y 3 / 4 of the size; lines are 5 / 4
// of the size high with an ascent of 3 / 4. "A" followed by "V" kerns by -2.
// Other codes get no metrics. With a dynamic cache the reader places each
// glyph in the cache; a static font (dynamic false) has the glyph sets made
// with AddGlyphSet only, on one page of 16 x 6 cells of size x size texels,
// in a static cache that records the glyphs drawn.
class RecordingStaticGlyphCache : public KGEStaticGlyphCache {
public:

	std::string     mLookups;           // the code of every glyph whose page was asked for, as characters

	KGETextureBase* GetGlyphTexture ( const KGEGlyph& glyph ) override {
		mLookups.push_back (( char )glyph.mCode );
		return KGEStaticGlyphCache::GetGlyphTexture ( glyph );
	}
};

class TestFontReader : public KGEFontReader {
public:

	u32             mOpenCalls = 0;
	u32             mCloseCalls = 0;
	std::vector < u32 > mRendered;      // every code handed to RenderGlyph
	float           mSize = 0.0f;

	void CloseFont () override { ++mCloseCalls; }
	void GetFaceMetrics ( KGEGlyphSet& set ) override { SetMetrics ( set ); }
	bool GetKernVec ( const KGEGlyph&, const KGEGlyph&, KGEGlyphKern& kern ) override {
		kern.mX = 0.0f;
		kern.mY = 0.0f;
		return false;
	}
	bool HasKerning () override { return false; }
	void OpenFont ( KGEFont& ) override { ++mOpenCalls; }
	void SetFaceSize ( float size ) override { mSize = size; }

	void RenderGlyph ( KGEFont& font, KGEGlyph& glyph ) override {
		mRendered.push_back ( glyph.mCode );
		if ( !Fill ( glyph, mSize )) return;
		KGEGlyphCacheBase* cache = font.GetCache ();
		if ( cache && cache->IsDynamic ()) {
			cache->PlaceGlyph ( font, glyph );
		}
	}

	// The metrics of a printable code; false for others.
	static bool Fill ( KGEGlyph& glyph, float size ) {
		if (( glyph.mCode < 32 ) || ( glyph.mCode > 126 )) return false;
		glyph.mWidth = size / 2.0f;
		glyph.mHeight = size;
		glyph.mAdvanceX = size / 2.0f + 1.0f;
		glyph.mBearingY = size * 0.75f;
		if ( glyph.mCode == 'A' ) {
			glyph.mKernTable.Init ( 1 );
			glyph.mKernTable [ 0 ] = KGEGlyphKern { -2.0f, 0.0f, 'V' };
		}
		return true;
	}

	static void SetMetrics ( KGEGlyphSet& set ) {
		set.mHeight = set.mSize * 1.25f;
		set.mAscent = set.mSize * 0.75f;
	}

	// A glyph set of the size with every character on page 0, for static fonts.
	static void AddGlyphSet ( KGEFont& font, float size ) {
		KGEGlyphSet& set = font.AffirmGlyphSet ( size );
		SetMetrics ( set );
		for ( u32 code = 32; code <= 126; ++code ) {
			KGEGlyph& glyph = set.EditGlyph ( code );
			Fill ( glyph, size );
			glyph.mPageID = 0;
			glyph.SetSourceLoc ((( code - 32 ) % 16 ) * ( u32 )size, (( code - 32 ) / 16 ) * ( u32 )size );
		}
		if ( font.GetDefaultSize () == 0.0f ) font.SetDefaultSize ( size );
	}

	// The reader and a cache: a glyph cache, or a static cache with one page.
	static TestFontReader* Install ( KGEFont& font, bool dynamic ) {
		TestFontReader* reader = new TestFontReader ();
		font.SetReader ( reader );
		if ( dynamic ) {
			font.SetCache ( new KGEGlyphCache ());
			return reader;
		}
		KGEStaticGlyphCache* cache = new RecordingStaticGlyphCache ();
		cache->ReserveTextures ( 1 );
		cache->SetTexture ( 0, MakePage ());
		font.SetCache ( cache );
		return reader;
	}

	static RecordingStaticGlyphCache* StaticCache ( KGEFont& font ) {
		return dynamic_cast < RecordingStaticGlyphCache* >( font.GetCache ());
	}

	static KGETexture* MakePage () {
		std::string file = TextureFiles::Tex ({ 16, 16, KGETexHeader::TYPE_RGBA, 1 });
		USDataBuffer::Bytes block;
		block.Resize (( u32 )file.size ());
		memcpy ( block.Data (), file.data (), file.size ());
		KGETexture* page = new KGETexture ();
		page->InitFromMemory ( block, "test font page" );
		return page;
	}
};

#endif
