#include "kgecore/text/KGETextBox.h"
#include "kgecore/text/KGETextStyler.h"
#include "support/GfxDeviceFixture.h"
#include "support/TestFont.h"

#include <string>
#include <vector>

namespace {

//================================================================//
// KGETextStylerTest
//================================================================//
// A text box with a default style and a style "b" over a font made by
// TestFontReader, and a style "nofont" without a font.
class KGETextStylerTest : public GfxDeviceFixture {
protected:

	KGEFont*        mFont = nullptr;
	KGETextBox*     mTextBox = nullptr;
	KGETextStyle*   mDefault = nullptr;
	KGETextStyle*   mBold = nullptr;

	void SetUp () override {
		GfxDeviceFixture::SetUp ();
		mFont = new KGEFont ();
		mFont->Retain ();
		TestFontReader::Install ( *mFont, true );
		mTextBox = new KGETextBox ();
		mTextBox->Retain ();
		mDefault = new KGETextStyle ();
		mDefault->SetFont ( mFont );
		mDefault->SetSize ( 12.0f );
		mBold = new KGETextStyle ();
		mBold->SetFont ( mFont );
		mBold->SetSize ( 16.0f );
		mTextBox->BindDefaultStyle ( mDefault );
		mTextBox->BindStyle ( "b", mBold );
		mTextBox->BindStyle ( "nofont", new KGETextStyle ());
	}

	void TearDown () override {
		mTextBox->Release ();
		mFont->Release ();
		GfxDeviceFixture::TearDown ();
	}

	// Each span as its text, with "*" after a span of the bold style and
	// "#RRGGBBAA" after one of a coloured copy, "|" between spans.
	std::string Spans ( const char* text ) {
		mTextBox->AssignText ( text );
		KGETextStyler::StyleText ( *mTextBox );
		std::string out;
		for ( const KGETextSpanRecord& span : mTextBox->GetLayout ().mSpans ) {
			if ( !out.empty ()) out += "|";
			out += std::string ( text + span.mBase, span.mTop - span.mBase );
			if ( span.mStyle == mBold ) {
				out += "*";
			}
			else if ( span.mStyle != mDefault && span.mStyle->GetFont ()) {
				char color [ 16 ];
				u32 c = span.mStyle->mColor;
				snprintf ( color, sizeof ( color ), "#%02x%02x%02x%02x", c & 0xff, ( c >> 8 ) & 0xff, ( c >> 16 ) & 0xff, c >> 24 );
				out += color;
			}
		}
		return out;
	}
};

//----------------------------------------------------------------//
TEST_F ( KGETextStylerTest, MarkUpCutsTheTextIntoStyledSpans ) {

	struct Case { const char* mText; const char* mSpans; } cases [] = {
		{ "Hello <b>world</b>!", "Hello |world*|!" },
		{ "a<c:f00>red<>b", "a|red#ff0000ff|b" },
		{ "<c:8>x", "x#888888ff" },
		{ "<c:80>x", "x#808080ff" },
		{ "<c:1234>x", "x#11223344" },
		{ "<c:ff00007>x", "x#ff000070" },
		{ "<c:ff000080>x", "x#ff000080" },
		{ "<c:>x", "x#ffffffff" },
		{ "<c:12345>x", "x#ffffffff" },
		{ "<b><c:0f0>g</>b</>d", "g#00ff00ff|b*|d" },
		{ "<C:f00>x", "x" },
		{ "<code>x<c>y", "x|y" },
		{ "< b>x", "x" },
		{ "a<<b", "a|<b" },
		{ "<<b>", "<b>" },
		{ "x < y and y > z", "x < y and y > z" },
		{ "<c:ff000000f>", "<c:ff000000f>" },
		{ "<c:ff 00>", "<c:ff 00>" },
		{ "a</>b<>c</x>d", "a|b|c|d" },
		{ "end<", "end<" },
		{ "end<name", "end<name" },
		{ "tag</open", "tag</open" },
		{ "<b>\xe4\xb8\xad<b\t>", "\xe4\xb8\xad<b\t>*" },
		{ "", "" },
	};
	for ( const Case& test : cases ) {
		EXPECT_EQ ( Spans ( test.mText ), test.mSpans ) << test.mText;
	}
}

//----------------------------------------------------------------//
// Glyphs of every styled character are rendered in their style's font and
// size; a style without a font is passed over.
TEST_F ( KGETextStylerTest, StyledCharactersAreRenderedAtTheirStylesSizes ) {

	Spans ( "ab<b>c<nofont>d" );
	KGEGlyphSet* small = mFont->GetGlyphSet ( 12.0f );
	KGEGlyphSet* large = mFont->GetGlyphSet ( 16.0f );
	ASSERT_TRUE ( small && large && ( small != large ));
	EXPECT_EQ ( small->mPending, nullptr );
	EXPECT_EQ ( small->GetGlyph ( 'b' ).mAdvanceX, 7.0f );
	EXPECT_EQ ( large->GetGlyph ( 'c' ).mAdvanceX, 9.0f );
	EXPECT_EQ ( large->GetGlyph ( 'a' ).mCode, 0xFFFFFFFFu );
	EXPECT_EQ ( mTextBox->GetLayout ().mSpans.size (), 3u );

	// Without a default style nothing is styled.
	mTextBox->BindDefaultStyle ( nullptr );
	EXPECT_EQ ( Spans ( "plain" ), "" );
}

//----------------------------------------------------------------//
// Hostile mark-up costs work in proportion to its length: characters read
// and styles looked up stay within a few per byte, and twice the text
// costs about twice the work.
TEST_F ( KGETextStylerTest, StylingWorkGrowsWithTheLengthOfTheText ) {

	const char* units [] = { "</a", "<ab", "<c:f00>a", "<c:12345<", "< a", "a<b>", "<<" };
	for ( const char* unit : units ) {
		u64 work [ 2 ];
		size_t length [ 2 ];
		for ( u32 i = 0; i < 2; ++i ) {
			std::string text;
			for ( u32 n = 0; n < 3000u << i; ++n ) text += unit;
			mTextBox->AssignText ( text.c_str ());
			work [ i ] = KGETextStyler::StyleText ( *mTextBox );
			length [ i ] = text.size ();
			EXPECT_LE ( work [ i ], 4 * length [ i ] + 8 ) << unit;
		}
		EXPECT_LE ( work [ 1 ], 2 * work [ 0 ] + 8 ) << unit;
	}
}

//----------------------------------------------------------------//
TEST_F ( KGETextStylerTest, EveryColourTagMakesACopyThatTheTextBoxHolds ) {

	mBold->mScale = 3.0f;
	Spans ( "<b><c:f00>x<c:f00>y" );
	const std::vector < KGETextSpanRecord >& spans = mTextBox->GetLayout ().mSpans;
	ASSERT_EQ ( spans.size (), 2u );
	EXPECT_NE ( spans [ 0 ].mStyle, spans [ 1 ].mStyle );
	EXPECT_EQ ( spans [ 0 ].mStyle->mScale, 1.0f );
	EXPECT_EQ ( spans [ 0 ].mStyle->mSize, 16.0f );
	EXPECT_EQ ( spans [ 1 ].mStyle->GetRefCount (), 1u );

	mTextBox->AssignText ( "" );
	EXPECT_TRUE ( mTextBox->GetLayout ().mSpans.empty ());
}

} // namespace
