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

} // namespace
