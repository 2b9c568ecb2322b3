#include "kgecore/anim/KGEAnimCurve.h"
#include "kgecore/text/KGETextDesigner.h"
#include "kgecore/text/KGETextLayout.h"
#include "kgecore/text/KGETextStyle.h"
#include "support/GfxDeviceFixture.h"
#include "support/TestFont.h"
#include "uslscore/math/USEase.h"

#include <string>
#include <vector>

namespace {

//================================================================//
// KGETextDesignerTest
//================================================================//
// Layout records laid out by the designer alone, without a text box. The
// font is a static TestFontReader font with one glyph set, of size 12:
// every glyph 6 wide and 12 high, advancing 7, standing 9 above the
// baseline; lines 15 high with an ascent of 9; "A" before "V" kerns by -2.
// The styles: plain (size 12), plain too (the same look, another style),
// double (scale 2), large (size 24, drawn from the set of 12 at twice its
// size) and no font.
class KGETextDesignerTest : public GfxDeviceFixture {
protected:

	KGEFont*        mFont = nullptr;
	KGETextStyle*   mPlain = nullptr;
	KGETextStyle*   mPlainToo = nullptr;
	KGETextStyle*   mDouble = nullptr;
	KGETextStyle*   mLarge = nullptr;
	KGETextStyle*   mNoFont = nullptr;
	KGETextLayout   mLayout;

	KGETextStyle* MakeStyle ( KGEFont* font, float size, float scale ) {
		KGETextStyle* style = new KGETextStyle ();
		style->Retain ();
		style->SetFont ( font );
		style->SetSize ( size );
		style->mScale = scale;
		return style;
	}

	void SetUp () override {
		GfxDeviceFixture::SetUp ();
		mFont = new KGEFont ();
		mFont->Retain ();
		TestFontReader::Install ( *mFont, false );
		TestFontReader::AddGlyphSet ( *mFont, 12.0f );
		mPlain = MakeStyle ( mFont, 12.0f, 1.0f );
		mPlainToo = MakeStyle ( mFont, 12.0f, 1.0f );
		mDouble = MakeStyle ( mFont, 12.0f, 2.0f );
		mLarge = MakeStyle ( mFont, 24.0f, 1.0f );
		mNoFont = MakeStyle ( nullptr, 12.0f, 1.0f );
		mLayout.mFrame = USRect { 0.0f, 100.0f, 0.0f, 100.0f };
	}

	void TearDown () override {
		for ( KGETextStyle* style : { mPlain, mPlainToo, mDouble, mLarge, mNoFont }) {
			style->Release ();
		}
		mFont->Release ();
		GfxDeviceFixture::TearDown ();
	}

	// Spans over the text: bytes between "[" and "]" (or the end) in the
	// marked style, the others plain; the brackets lie in no span, as the
	// bytes of a tag.
	void CutSpans ( KGETextStyle& marked ) {
		const std::string& text = mLayout.mText;
		mLayout.mSpans.clear ();
		KGETextStyle* style = mPlain;
		u32 base = 0;
		for ( u32 i = 0; i <= text.size (); ++i ) {
			bool end = i == text.size ();
			if ( !end && ( text [ i ] != '[' ) && ( text [ i ] != ']' )) continue;
			if ( base < i ) {
				mLayout.AddSpan ( base, i, *style );
			}
			if ( !end ) {
				style = text [ i ] == '[' ? &marked : mPlain;
			}
			base = i + 1;
		}
	}

	// Lays out the page of the text that begins at the byte; answers "x,y"
	// of every sprite, a "/" between lines.
	std::string Layout ( const char* text, KGETextStyle* marked = nullptr, u32 page = 0 ) {
		mLayout.mText = text;
		CutSpans ( marked ? *marked : *mPlain );
		mLayout.mCurrentPage = page;
		KGETextDesigner::LayOutPage ( mLayout );
		return Sprites ( mLayout );
	}

	// Every sprite belongs to exactly one line, in order.
	static std::string Sprites ( const KGETextLayout& layout ) {
		std::string out;
		u32 next = 0;
		for ( const KGETextLineRecord& line : layout.mLines ) {
			EXPECT_EQ ( line.mStart, next );
			next = line.mStart + line.mSize;
			if ( &line != &layout.mLines.front ()) out += " / ";
			for ( u32 i = line.mStart; i < next; ++i ) {
				const KGETextSpriteRecord& sprite = layout.mSprites [ i ];
				out += ( i > line.mStart ? " " : "" ) + Number ( sprite.mX ) + "," + Number ( sprite.mY );
			}
		}
		EXPECT_EQ ( next, layout.mSprites.size ());
		return out;
	}

	static std::string Number ( float value ) {
		char text [ 32 ];
		snprintf ( text, sizeof ( text ), "%g", value );
		return text;
	}
};

//----------------------------------------------------------------//
TEST_F ( KGETextDesignerTest, WordsBreakAtSpacesAndAlignWithoutTrailingSpaces ) {

	struct Case {
		const char*     mText;
		float           mWidth;
		u32             mHAlign;
		u32             mWordBreak;
		const char*     mSprites;
	} cases [] = {
		{ "ab cd", 100.0f, KGETextLayout::LEFT_JUSTIFY, KGETextLayout::WORD_BREAK_NONE, "0,9 7,9 21,9 28,9" },
		{ "ab cd", 30.0f, KGETextLayout::LEFT_JUSTIFY, KGETextLayout::WORD_BREAK_NONE, "0,9 7,9 / 0,24 7,24" },
		{ "ab  ", 100.0f, KGETextLayout::RIGHT_JUSTIFY, KGETextLayout::WORD_BREAK_NONE, "87,9 94,9" },
		{ "ab  ", 100.0f, KGETextLayout::CENTER_JUSTIFY, KGETextLayout::WORD_BREAK_NONE, "44,9 51,9" },
		{ "  ab", 100.0f, KGETextLayout::RIGHT_JUSTIFY, KGETextLayout::WORD_BREAK_NONE, "87,9 94,9" },
		{ "a\n\nb", 100.0f, KGETextLayout::LEFT_JUSTIFY, KGETextLayout::WORD_BREAK_NONE, "0,9 /  / 0,39" },
		{ "a\t\rb", 100.0f, KGETextLayout::LEFT_JUSTIFY, KGETextLayout::WORD_BREAK_NONE, "0,9 7,9" },
		{ "abcdef", 20.0f, KGETextLayout::LEFT_JUSTIFY, KGETextLayout::WORD_BREAK_CHAR, "0,9 7,9 14,9 / 0,24 7,24 14,24" },
		{ "abcdefgh", 20.0f, KGETextLayout::LEFT_JUSTIFY, KGETextLayout::WORD_BREAK_NONE, "0,9 7,9 14,9 / 0,24 7,24 14,24 / 0,39 7,39" },
		// kerning goes on across a change of style, not across a new line
		{ "AV A\nV A[V]", 100.0f, KGETextLayout::LEFT_JUSTIFY, KGETextLayout::WORD_BREAK_NONE, "0,9 5,9 19,9 / 0,24 14,24 19,24" },
	};
	for ( const Case& test : cases ) {
		mLayout.mFrame = USRect { 0.0f, test.mWidth, 0.0f, 100.0f };
		mLayout.mHAlign = test.mHAlign;
		mLayout.mWordBreak = test.mWordBreak;
		EXPECT_EQ ( Layout ( test.mText, mPlainToo ), test.mSprites ) << test.mText;
		EXPECT_FALSE ( mLayout.mMore ) << test.mText;
	}
}

//----------------------------------------------------------------//
// Pen y is brought to whole units after each line, and so are the
// alignment offsets.
TEST_F ( KGETextDesignerTest, LinesAndOffsetsAreRounded ) {

	struct Case {
		float           mLineSpacing;
		u32             mVAlign;
		const char*     mText;
		const char*     mSprites;
	} cases [] = {
		{ 0.6f, KGETextLayout::LEFT_JUSTIFY, "a\nb", "0,9 / 0,25" },
		{ 0.4f, KGETextLayout::LEFT_JUSTIFY, "a\nb", "0,9 / 0,24" },
		// the text is 30 high, so the offset is floor ( 50 - 15 + 0.5 ) = 35
		{ 0.4f, KGETextLayout::CENTER_JUSTIFY, "a\nb", "0,44 / 0,59" },
		{ 0.0f, KGETextLayout::RIGHT_JUSTIFY, "a", "0,94" },
	};
	for ( const Case& test : cases ) {
		mLayout.mLineSpacing = test.mLineSpacing;
		mLayout.mVAlign = test.mVAlign;
		EXPECT_EQ ( Layout ( test.mText ), test.mSprites ) << test.mLineSpacing << " " << test.mVAlign;
	}
}

//----------------------------------------------------------------//
// A full page drops its unfinished line, which begins the next page; text
// that fills the frame exactly leaves nothing more.
TEST_F ( KGETextDesignerTest, PagesEndWhereALineNoLongerFits ) {

	struct Case {
		const char*     mText;
		USRect          mFrame;
		u32             mPage;
		const char*     mSprites;
		bool            mMore;
		u32             mNextPage;      // when there is more
	} cases [] = {
		{ "ab\ncd\nef", { 0.0f, 100.0f, 0.0f, 20.0f }, 0, "0,9 7,9", true, 3 },
		{ "ab\ncd\nef", { 0.0f, 100.0f, 0.0f, 20.0f }, 3, "0,9 7,9", true, 6 },
		{ "ab\ncd\nef", { 0.0f, 100.0f, 0.0f, 20.0f }, 6, "0,9 7,9", false, 0 },
		// the page lies inside the frame, whichever way round it is set
		{ "ab\ncd\nef", { 0.0f, 100.0f, 20.0f, 0.0f }, 0, "0,9 7,9", true, 3 },
		{ "ab\ncd\nef", { 100.0f, 0.0f, 20.0f, 0.0f }, 0, "0,9 7,9", true, 3 },
		{ "ab\ncd", { 0.0f, 100.0f, 0.0f, 30.0f }, 0, "0,9 7,9 / 0,24 7,24", false, 0 },
		{ "ab\ncd", { 0.0f, 100.0f, 0.0f, 29.0f }, 0, "0,9 7,9", true, 3 },
		// a word that moves down to a line the page has no room for
		{ "ab cd ef", { 0.0f, 20.0f, 0.0f, 20.0f }, 0, "0,9 7,9", true, 3 },
	};
	for ( const Case& test : cases ) {
		mLayout.mFrame = test.mFrame;
		EXPECT_EQ ( Layout ( test.mText, nullptr, test.mPage ), test.mSprites ) << test.mText << " " << test.mPage;
		EXPECT_EQ ( mLayout.mMore, test.mMore ) << test.mText << " " << test.mPage;
		if ( test.mMore ) {
			EXPECT_EQ ( mLayout.mNextPage, test.mNextPage ) << test.mText << " " << test.mPage;
		}
	}
}

//----------------------------------------------------------------//
// A character takes the style of the span that holds it, also where a page
// begins inside a later span; a style without a font and a character
// without a glyph take no room.
TEST_F ( KGETextDesignerTest, SpansGiveTheirCharactersTheirStyles ) {

	struct Case {
		const char*     mText;
		KGETextStyle*   mMarked;
		u32             mPage;
		const char*     mSprites;
	} cases [] = {
		{ "ab\n[cd ef\ngh", mDouble, 0, "0,9 7,9 / 0,33 14,33 42,33 56,33 / 0,63 14,63" },
		{ "ab\n[cd ef\ngh", mDouble, 3, "0,18 14,18 42,18 56,18 / 0,48 14,48" },
		{ "ab\n[cd ef\ngh", mDouble, 5, "0,18 28,18 42,18 / 0,48 14,48" },
		{ "[ab]c", mLarge, 0, "0,18 14,18 28,18" },
		{ "a[b]c", mNoFont, 0, "0,9 7,9" },
		{ "a\xe4\xb8\xad" "b", mPlain, 0, "0,9 7,9" },
		// a glyph without advance still ends the kerning pair
		{ "A\xe4\xb8\xad" "V", mPlain, 0, "0,9 7,9" },
	};
	for ( const Case& test : cases ) {
		KGETextStyle* marked = test.mMarked;
		EXPECT_EQ ( Layout ( test.mText, marked, test.mPage ), test.mSprites ) << test.mText << " " << test.mPage;
		for ( const KGETextSpriteRecord& sprite : mLayout.mSprites ) {
			bool inMarked = false;
			for ( const KGETextSpanRecord& span : mLayout.mSpans ) {
				inMarked |= ( span.mStyle == marked ) && ( span.mBase <= sprite.mIndex ) && ( sprite.mIndex < span.mTop );
			}
			EXPECT_EQ ( sprite.mStyle, inMarked ? marked : mPlain ) << test.mText << " " << sprite.mIndex;
		}
	}
}

//----------------------------------------------------------------//
// A glyph's scale is the record's glyph scale times its style's scale
// times the ratio of the style's size to its glyph set's.
TEST_F ( KGETextDesignerTest, GlyphScaleMultipliesTheStylesScales ) {

	mLayout.mGlyphScale = 0.5f;
	EXPECT_EQ ( Layout ( "[ab]", mDouble ), "0,9 7,9" );
	EXPECT_EQ ( mLayout.mSprites [ 0 ].mScale, 1.0f );
	EXPECT_EQ ( Layout ( "[ab]", mLarge ), "0,9 7,9" );
	EXPECT_EQ ( Layout ( "ab" ), "0,4.5 3.5,4.5" );
	EXPECT_EQ ( mLayout.mSprites [ 0 ].mScale, 0.5f );
}

//----------------------------------------------------------------//
// Laying a record out replaces what it held: the same inputs give the same
// results, and a record without spans is left with none and no more text.
TEST_F ( KGETextDesignerTest, EachLayoutReplacesTheLastOnesResults ) {

	mLayout.mFrame = USRect { 0.0f, 100.0f, 0.0f, 20.0f };
	std::string first = Layout ( "ab\ncd" );
	ASSERT_TRUE ( mLayout.mMore );
	KGETextDesigner::LayOutPage ( mLayout );
	EXPECT_EQ ( Sprites ( mLayout ), first );
	EXPECT_EQ ( mLayout.mNextPage, 3u );
	EXPECT_EQ ( mLayout.mLines.size (), 1u );

	mLayout.mSpans.clear ();
	KGETextDesigner::LayOutPage ( mLayout );
	EXPECT_TRUE ( mLayout.mSprites.empty ());
	EXPECT_TRUE ( mLayout.mLines.empty ());
	EXPECT_FALSE ( mLayout.mMore );
}

//----------------------------------------------------------------//
// Frames without width or height still move on a character or a line a page.
TEST_F ( KGETextDesignerTest, EmptyFramesMakeProgressOnEveryPage ) {

	for ( const USRect& frame : { USRect { 0.0f, 0.0f, 0.0f, 100.0f }, USRect { 0.0f, 100.0f, 0.0f, 0.0f }, USRect { 0.0f, 0.0f, 0.0f, 0.0f }}) {
		mLayout.mFrame = frame;
		const char* text = "abc def\nghi";
		u32 page = 0;
		u32 pages = 0;
		do {
			Layout ( text, nullptr, page );
			ASSERT_TRUE ( !mLayout.mMore || ( mLayout.mNextPage > page )) << page;
			EXPECT_FALSE ( mLayout.mSprites.empty ());
			page = mLayout.mNextPage;
		} while ( mLayout.mMore && ( ++pages < 20 ));
		EXPECT_FALSE ( mLayout.mMore );
	}
}

//----------------------------------------------------------------//
// Even lines take the first curve, odd lines the second (here empty), at
// the sprite's place across the frame.
TEST_F ( KGETextDesignerTest, CurvesBendLinesByParity ) {

	KGEAnimCurve* rise = new KGEAnimCurve ();
	rise->Retain ();
	rise->ReserveKeys ( 2 );
	rise->SetKey ( 0, 0.0f, USEase::LINEAR, 1.0f );
	rise->SetKey ( 1, 1.0f, USEase::LINEAR, 1.0f );
	rise->SetSample ( 0, 0.0f );
	rise->SetSample ( 1, 100.0f );

	mLayout.mCurves = { rise, nullptr };
	EXPECT_EQ ( Layout ( "ab\ncd\nef" ), "0,9 7,16 / 0,24 7,24 / 0,39 7,46" );
	mLayout.mCurves = { rise };
	EXPECT_EQ ( Layout ( "ab\ncd" ), "0,9 7,16 / 0,24 7,31" );
	rise->Release ();
}

} // namespace
