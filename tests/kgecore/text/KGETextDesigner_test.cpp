#include "kgecore/anim/KGEAnimCurve.h"
#include "kgecore/text/KGETextBox.h"
#include "kgecore/text/KGETextDesigner.h"
#include "kgecore/text/KGETextStyler.h"
#include "support/GfxDeviceFixture.h"
#include "support/TestFont.h"
#include "uslscore/math/USEase.h"

#include <string>
#include <vector>

namespace {

//================================================================//
// KGETextDesignerTest
//================================================================//
// A text box over a font made by TestFontReader at size 12: every glyph
// 6 wide and 12 high, advancing 7, standing 9 above the baseline; lines 15
// high with an ascent of 9; "A" before "V" kerns by -2. The style "b" is
// the same font and size.
class KGETextDesignerTest : public GfxDeviceFixture {
protected:

	KGEFont*        mFont = nullptr;
	KGETextBox*     mTextBox = nullptr;

	void SetUp () override {
		GfxDeviceFixture::SetUp ();
		mFont = new KGEFont ();
		mFont->Retain ();
		TestFontReader::Install ( *mFont, true );
		mTextBox = new KGETextBox ();
		mTextBox->Retain ();
		for ( const char* name : { "", "b" }) {
			KGETextStyle* style = new KGETextStyle ();
			style->SetFont ( mFont );
			style->SetSize ( 12.0f );
			mTextBox->BindStyle ( name, style );
		}
		mTextBox->mFrame = USRect { 0.0f, 100.0f, 0.0f, 100.0f };
	}

	void TearDown () override {
		mTextBox->Release ();
		mFont->Release ();
		GfxDeviceFixture::TearDown ();
	}

	// Lays the text's current page out; answers "x,y" of every sprite, a
	// "/" between lines.
	std::string Layout ( const char* text, u32 page = 0 ) {
		mTextBox->AssignText ( text );
		KGETextStyler::StyleText ( *mTextBox );
		mTextBox->mCurrentPage = page;
		mTextBox->ClearLayout ();
		KGETextDesigner designer;
		designer.Start ( *mTextBox );
		designer.Run ();

		std::string out;
		std::vector < KGETextSpriteRecord >& sprites = mTextBox->GetSprites ();
		for ( const KGETextLineRecord& line : mTextBox->GetLines ()) {
			if ( !out.empty ()) out += " / ";
			for ( u32 i = line.mStart; i < line.mStart + line.mSize; ++i ) {
				out += ( i > line.mStart ? " " : "" ) + Number ( sprites [ i ].mX ) + "," + Number ( sprites [ i ].mY );
			}
		}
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
		{ "ab cd", 100.0f, KGETextBox::LEFT_JUSTIFY, KGETextBox::WORD_BREAK_NONE, "0,9 7,9 21,9 28,9" },
		{ "ab cd", 30.0f, KGETextBox::LEFT_JUSTIFY, KGETextBox::WORD_BREAK_NONE, "0,9 7,9 / 0,24 7,24" },
		{ "ab  ", 100.0f, KGETextBox::RIGHT_JUSTIFY, KGETextBox::WORD_BREAK_NONE, "87,9 94,9" },
		{ "ab  ", 100.0f, KGETextBox::CENTER_JUSTIFY, KGETextBox::WORD_BREAK_NONE, "44,9 51,9" },
		{ "  ab", 100.0f, KGETextBox::RIGHT_JUSTIFY, KGETextBox::WORD_BREAK_NONE, "87,9 94,9" },
		{ "a\n\nb", 100.0f, KGETextBox::LEFT_JUSTIFY, KGETextBox::WORD_BREAK_NONE, "0,9 /  / 0,39" },
		{ "a\t\rb", 100.0f, KGETextBox::LEFT_JUSTIFY, KGETextBox::WORD_BREAK_NONE, "0,9 7,9" },
		{ "abcdef", 20.0f, KGETextBox::LEFT_JUSTIFY, KGETextBox::WORD_BREAK_CHAR, "0,9 7,9 14,9 / 0,24 7,24 14,24" },
		{ "abcdefgh", 20.0f, KGETextBox::LEFT_JUSTIFY, KGETextBox::WORD_BREAK_NONE, "0,9 7,9 14,9 / 0,24 7,24 14,24 / 0,39 7,39" },
		{ "AV A\nV A<b>V", 100.0f, KGETextBox::LEFT_JUSTIFY, KGETextBox::WORD_BREAK_NONE, "0,9 5,9 19,9 / 0,24 14,24 19,24" },
	};
	for ( const Case& test : cases ) {
		mTextBox->mFrame = USRect { 0.0f, test.mWidth, 0.0f, 100.0f };
		mTextBox->mHAlign = test.mHAlign;
		mTextBox->mWordBreak = test.mWordBreak;
		EXPECT_EQ ( Layout ( test.mText ), test.mSprites ) << test.mText;
		EXPECT_FALSE ( mTextBox->mMore ) << test.mText;
	}
}

//----------------------------------------------------------------//
// Pen y is brought to whole units after each line, and so are the
// alignment offsets.
TEST_F ( KGETextDesignerTest, LinesAndOffsetsAreRounded ) {

	mTextBox->mLineSpacing = 0.6f;
	EXPECT_EQ ( Layout ( "a\nb" ), "0,9 / 0,25" );
	mTextBox->mLineSpacing = 0.4f;
	EXPECT_EQ ( Layout ( "a\nb" ), "0,9 / 0,24" );

	// centred: the text is 30 high, so the offset is floor ( 50 - 15 + 0.5 ) = 35
	mTextBox->mVAlign = KGETextBox::CENTER_JUSTIFY;
	EXPECT_EQ ( Layout ( "a\nb" ), "0,44 / 0,59" );
	mTextBox->mVAlign = KGETextBox::RIGHT_JUSTIFY;
	mTextBox->mLineSpacing = 0.0f;
	EXPECT_EQ ( Layout ( "a" ), "0,94" );
}

//----------------------------------------------------------------//
// A full page drops its unfinished line, which begins the next page.
TEST_F ( KGETextDesignerTest, PagesEndAtTheFrameAndTheNextBeginsWithTheDroppedLine ) {

	mTextBox->mFrame = USRect { 0.0f, 100.0f, 0.0f, 20.0f };
	EXPECT_EQ ( Layout ( "ab\ncd\nef" ), "0,9 7,9" );
	EXPECT_TRUE ( mTextBox->mMore );
	EXPECT_EQ ( mTextBox->mNextPage, 3u );
	EXPECT_EQ ( mTextBox->GetSprites ().size (), 2u );

	EXPECT_EQ ( Layout ( "ab\ncd\nef", 3 ), "0,9 7,9" );
	EXPECT_EQ ( mTextBox->mNextPage, 6u );
	EXPECT_EQ ( Layout ( "ab\ncd\nef", 6 ), "0,9 7,9" );
	EXPECT_FALSE ( mTextBox->mMore );

	// A second word that does not fit the page starts the next one.
	mTextBox->mFrame = USRect { 0.0f, 20.0f, 0.0f, 20.0f };
	Layout ( "ab cd ef" );
	EXPECT_EQ ( mTextBox->mNextPage, 3u );
}

//----------------------------------------------------------------//
// A page that begins inside a later span draws its first character in that
// span's style, not the first span's.
TEST_F ( KGETextDesignerTest, APageStartingInsideALaterSpanTakesThatSpansStyle ) {

	KGETextStyle* bold = mTextBox->FindStyle ( "b" );
	bold->mScale = 2.0f;
	mTextBox->mFrame = USRect { 0.0f, 100.0f, 0.0f, 20.0f };
	const char* text = "ab\n<b>cd ef\ngh";
	Layout ( text );
	ASSERT_TRUE ( mTextBox->mMore );
	ASSERT_EQ ( mTextBox->mNextPage, 3u );

	EXPECT_EQ ( Layout ( text, 3 ), "0,18 14,18 42,18 56,18" );
	for ( const KGETextSpriteRecord& sprite : mTextBox->GetSprites ()) {
		EXPECT_EQ ( sprite.mStyle, bold ) << sprite.mIndex;
		EXPECT_EQ ( sprite.mScale, 2.0f ) << sprite.mIndex;
	}
	// Inside the span, past its first character.
	EXPECT_EQ ( Layout ( text, 7 ), "0,18 28,18 42,18" );
	EXPECT_EQ ( mTextBox->GetSprites ()[ 0 ].mStyle, bold );
}

//----------------------------------------------------------------//
// What remains is text after the page, or sprites of the page not yet
// revealed; the layout that is due runs first.
TEST_F ( KGETextDesignerTest, MoreToShowIsTheNextPageOrTheUnrevealedSprites ) {

	mTextBox->mFrame = USRect { 0.0f, 100.0f, 0.0f, 20.0f };
	mTextBox->AssignText ( "ab\ncd" );
	mTextBox->RequestLayout ();
	EXPECT_TRUE ( mTextBox->HasMoreToShow ());
	EXPECT_FALSE ( mTextBox->IsLayoutDue ());
	EXPECT_EQ ( mTextBox->GetSprites ().size (), 2u );

	mTextBox->TurnPage ( true );
	mTextBox->RequestLayout ();
	EXPECT_FALSE ( mTextBox->HasMoreToShow ());
	mTextBox->mReveal = 1;
	EXPECT_TRUE ( mTextBox->HasMoreToShow ());
	mTextBox->mReveal = 2;
	EXPECT_FALSE ( mTextBox->HasMoreToShow ());
}

//----------------------------------------------------------------//
// Frames without width or height still move on a character or a line a page.
TEST_F ( KGETextDesignerTest, EmptyFramesMakeProgressOnEveryPage ) {

	for ( const USRect& frame : { USRect { 0.0f, 0.0f, 0.0f, 100.0f }, USRect { 0.0f, 100.0f, 0.0f, 0.0f }, USRect { 0.0f, 0.0f, 0.0f, 0.0f }}) {
		mTextBox->mFrame = frame;
		const char* text = "abc def\nghi";
		u32 page = 0;
		u32 pages = 0;
		do {
			Layout ( text, page );
			ASSERT_TRUE ( !mTextBox->mMore || ( mTextBox->mNextPage > page )) << page;
			EXPECT_FALSE ( mTextBox->GetSprites ().empty ());
			page = mTextBox->mNextPage;
		} while ( mTextBox->mMore && ( ++pages < 20 ));
		EXPECT_FALSE ( mTextBox->mMore );
	}
}

//----------------------------------------------------------------//
// Even lines take the first curve, odd lines the second, at the sprite's
// place across the frame.
TEST_F ( KGETextDesignerTest, CurvesBendLinesByParity ) {

	KGEAnimCurve* rise = new KGEAnimCurve ();
	rise->Retain ();
	rise->ReserveKeys ( 2 );
	rise->SetKey ( 0, 0.0f, USEase::LINEAR, 1.0f );
	rise->SetKey ( 1, 1.0f, USEase::LINEAR, 1.0f );
	rise->SetSample ( 0, 0.0f );
	rise->SetSample ( 1, 100.0f );
	mTextBox->ReserveCurveSlots ( 2 );
	mTextBox->BindCurve ( 0, rise );

	mTextBox->mFrame = USRect { 0.0f, 100.0f, 0.0f, 100.0f };
	EXPECT_EQ ( Layout ( "ab\ncd\nef" ), "0,9 7,16 / 0,24 7,24 / 0,39 7,46" );

	mTextBox->ReserveCurveSlots ( 1 );
	mTextBox->BindCurve ( 0, rise );
	EXPECT_EQ ( Layout ( "ab\ncd" ), "0,9 7,16 / 0,24 7,31" );
	rise->Release ();
}

} // namespace
