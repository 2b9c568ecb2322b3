#include "TextBoxFixture.h"

namespace {

class KGETextBoxTest : public TextBoxFixture {};

//----------------------------------------------------------------//
// What remains is text after the page, or sprites of the page not yet
// revealed; the layout that is due runs first.
TEST_F ( KGETextBoxTest, MoreToShowIsTheNextPageOrTheUnrevealedSprites ) {

	Script ( "box = makeBox ( 'ab\\ncd', 100, 20 )" );
	KGETextBox* box = Global < KGETextBox >( "box" );
	ASSERT_TRUE ( box );
	box->RequestLayout ();
	EXPECT_TRUE ( box->HasMoreToShow ());
	EXPECT_FALSE ( box->IsLayoutDue ());
	EXPECT_EQ ( box->GetLayout ().mSprites.size (), 2u );

	box->TurnPage ( true );
	box->RequestLayout ();
	EXPECT_FALSE ( box->HasMoreToShow ());
	box->SetRevealed ( 1.0f );
	EXPECT_TRUE ( box->HasMoreToShow ());
	box->SetRevealed ( 2.0f );
	EXPECT_FALSE ( box->HasMoreToShow ());
}

//----------------------------------------------------------------//
// The box's appends land in its layout record as the designer's do: a
// sprite takes the style's colour and no flags, a line its four values.
TEST_F ( KGETextBoxTest, AppendedSpritesAndLinesLandInTheLayout ) {

	Script ( "box = makeBox ( 'ab', 100, 20 )" );
	KGETextBox* box = Global < KGETextBox >( "box" );
	ASSERT_TRUE ( box );
	box->RequestLayout ();
	size_t sprites = box->GetLayout ().mSprites.size ();
	size_t lines = box->GetLayout ().mLines.size ();

	KGETextStyle* style = new KGETextStyle ();
	style->Retain ();
	KGEGlyph glyph;
	box->AddSprite ( 1, glyph, *style, 3.0f, 4.0f, 2.0f );
	USRect rect;
	rect.Init ( 0.0f, 0.0f, 10.0f, 5.0f );
	box->AddLine ( 0, 1, rect, 4.5f );

	const KGETextLayout& layout = box->GetLayout ();
	ASSERT_EQ ( layout.mSprites.size (), sprites + 1 );
	const KGETextSpriteRecord& sprite = layout.mSprites.back ();
	EXPECT_EQ ( sprite.mGlyph, &glyph );
	EXPECT_EQ ( sprite.mStyle, style );
	EXPECT_EQ ( sprite.mTexture, nullptr );
	EXPECT_EQ ( sprite.mIndex, 1u );
	EXPECT_EQ ( sprite.mX, 3.0f );
	EXPECT_EQ ( sprite.mY, 4.0f );
	EXPECT_EQ ( sprite.mScale, 2.0f );
	EXPECT_EQ ( sprite.mColor, style->mColor );
	EXPECT_EQ ( sprite.mFlags, 0u );
	ASSERT_EQ ( layout.mLines.size (), lines + 1 );
	EXPECT_EQ ( layout.mLines.back ().mSize, 1u );
	EXPECT_EQ ( layout.mLines.back ().mRect.mXMax, 10.0f );
	EXPECT_EQ ( layout.mLines.back ().mAscent, 4.5f );

	// the records name this test's glyph and style: a new layout drops them first
	box->AssignText ( "" );
	box->RequestLayout ();
	style->Release ();
}

} // namespace
