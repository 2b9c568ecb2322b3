#ifndef TESTS_TEST_FONT_H
#define TESTS_TEST_FONT_H

#include "kgecore/gfx/KGETexture.h"
#include "kgecore/text/KGEFont.h"
#include "support/TextureFileWriter.h"

#include <cstring>

// A font made in code. Its cache renders every printable ASCII character
// (32 to 126) of any size asked for: width size / 2, height size, advance
// size / 2 + 1, no bearing x, bearing y 3 / 4 of the size, on a page of
// 16 x 6 cells of size x size texels; lines are 5 / 4 of the size high with
// an ascent of 3 / 4. "A" followed by "V" kerns by -2. Other codes get no
// glyph. A static cache (dynamic false) renders nothing: its font has the
// glyph sets made with AddGlyphSet only.
class TestGlyphCache : public KGEGlyphCacheBase {
public:

	KGETexture      mPage;
	bool            mDynamic;
	u32             mProcessCalls = 0;
	std::vector < u32 > mAskedFor;     // every code taken from the pending lists
	std::string     mLookups;           // the code of every glyph whose page was asked for, as characters

	explicit TestGlyphCache ( bool dynamic ) : mDynamic ( dynamic ) {
		std::string file = TextureFiles::Tex ({ 16, 16, KGETexHeader::TYPE_RGBA, 1 });
		USDataBuffer::Bytes block;
		block.Resize (( u32 )file.size ());
		memcpy ( block.Data (), file.data (), file.size ());
		mPage.InitFromMemory ( block, "test font page" );
	}

	static void Render ( KGEGlyphSet& set, u32 code ) {
		if (( code < 32 ) || ( code > 126 )) return;
		float size = set.mSize;
		KGEGlyph& glyph = set.EditGlyph ( code );
		glyph.mWidth = size / 2.0f;
		glyph.mHeight = size;
		glyph.mAdvanceX = size / 2.0f + 1.0f;
		glyph.mBearingY = size * 0.75f;
		glyph.mSrcX = ( float )(( code - 32 ) % 16 ) * size;
		glyph.mSrcY = ( float )(( code - 32 ) / 16 ) * size;
		if ( code == 'A' ) {
			glyph.mKernings.push_back ({ 'V', USMetaVec2D < float > { -2.0f, 0.0f }});
		}
	}

	static void SetMetrics ( KGEGlyphSet& set ) {
		set.mHeight = set.mSize * 1.25f;
		set.mAscent = set.mSize * 0.75f;
	}

	KGETextureBase* GetGlyphTexture ( const KGEGlyph& glyph ) override {
		mLookups.push_back (( char )glyph.mCode );
		return &mPage;
	}
	bool IsDynamic () const override { return mDynamic; }

	void ProcessGlyphs ( KGEFont& font ) override {
		++mProcessCalls;
		if ( !mDynamic ) return;
		for ( KGEGlyphSet* set : font.GetGlyphSets ()) {
			SetMetrics ( *set );
			for ( u32 code : set->TakePending ()) {
				mAskedFor.push_back ( code );
				Render ( *set, code );
			}
		}
	}

	// A glyph set of the size with every character, for static fonts.
	static void AddGlyphSet ( KGEFont& font, float size ) {
		KGEGlyphSet& set = font.AffirmGlyphSet ( size );
		SetMetrics ( set );
		for ( u32 code = 32; code <= 126; ++code ) Render ( set, code );
		if ( font.GetDefaultSize () == 0.0f ) font.SetDefaultSize ( size );
	}

	static TestGlyphCache* Install ( KGEFont& font, bool dynamic ) {
		TestGlyphCache* cache = new TestGlyphCache ( dynamic );
		font.SetCache ( std::unique_ptr < KGEGlyphCacheBase >( cache ));
		return cache;
	}
};

#endif
