#include "support/AnimFixture.h"

namespace {

typedef AnimFixture KGEEaseDriverTest;

//----------------------------------------------------------------//
// Plain links add eased differences; the last step of a span brings the
// sum to the change.
TEST_F ( KGEEaseDriverTest, LinksAddTheirEasedDifferences ) {

	KGETransform* target = new KGETransform ();
	target->Retain ();
	KGEEaseDriver* driver = new KGEEaseDriver ();
	driver->Retain ();

	driver->ReserveLinks ( 2 );
	driver->SetLink ( 0, target, KGENode::AttrID < KGETransform >( KGETransform::ATTR_X_LOC ), 8.0f, USEase::EASE_IN );
	driver->SetLink ( 1, target, KGENode::AttrID < KGETransform >( KGETransform::ATTR_Y_LOC ), -4.0f, USEase::EASE_OUT );
	driver->SetLink ( 2, target, KGENode::AttrID < KGETransform >( KGETransform::ATTR_Z_LOC ), 1.0f, USEase::LINEAR );
	EXPECT_EQ ( driver->CountLinks (), 2u );
	driver->SetSpan ( 2.0f );
	driver->Start ();

	Step ( 0.0f );
	Step ( 1.0f );
	EXPECT_FLOAT_EQ ( target->GetLoc ().mX, 7.5f );     // EASE_IN settles into the end
	EXPECT_FLOAT_EQ ( target->GetLoc ().mY, -0.25f );   // EASE_OUT starts slowly
	Step ( 1.0f );
	EXPECT_EQ ( target->GetLoc ().mX, 8.0f );
	EXPECT_EQ ( target->GetLoc ().mY, -4.0f );
	EXPECT_EQ ( target->GetLoc ().mZ, 0.0f );
	EXPECT_FALSE ( driver->IsActive ());

	driver->Release ();
	target->Release ();
}

//----------------------------------------------------------------//
TEST_F ( KGEEaseDriverTest, LuaScript ) {
	ScriptFile ( "ease_driver.lua" );
}

} // namespace
