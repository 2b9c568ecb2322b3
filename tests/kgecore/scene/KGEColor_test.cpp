/*
 * Drives KGEColor through ApplyAttr, the path by which attributes are read and written by ID, and
 * checks both the stored component and the KGEAttrValue that comes back. Each colour is created
 * with new and held by Retain until Release at the end of its case. A separate Lua script
 * exercises the class from the script side.
 */
#include "support/AnimFixture.h"

namespace {

typedef AnimFixture KGEColorTest;

//----------------------------------------------------------------//
// Every operation on a component clamps the stored value; GET hands out the
// value as it was.
TEST_F ( KGEColorTest, ComponentsClampOnEveryOperation ) {

	struct Case { float mStored; u32 mOp; float mCarried; float mResult; float mHandedOut; };
	// ADD clamps the sum, not the operand: 0.5 + 0.75 = 1.25 is stored as 1, while 0.5 - 0.25
	// stays 0.25.
	const Case cases [] = {
		{ 2.0f, ATTR_OP_GET, 0.0f, 1.0f, 2.0f },
		{ -1.0f, ATTR_OP_CHECK, 0.0f, 0.0f, 0.0f },
		{ 0.5f, ATTR_OP_ADD, 0.75f, 1.0f, 0.0f },
		{ 0.5f, ATTR_OP_ADD, -0.25f, 0.25f, 0.0f },
		{ 0.5f, ATTR_OP_SET, -4.0f, 0.0f, 0.0f },
		{ 0.5f, ATTR_OP_SET, 0.125f, 0.125f, 0.0f },
	};
	for ( const Case& test : cases ) {
		KGEColor* color = new KGEColor ();
		color->Retain ();
		color->mG = test.mStored;
		KGEAttrValue value;
		value.SetValue ( test.mCarried );
		EXPECT_TRUE ( color->ApplyAttr ( KGENode::AttrID < KGEColor >( KGEColor::ATTR_G_COL ), value, test.mOp ));
		EXPECT_EQ ( color->mG, test.mResult ) << test.mStored << " op " << test.mOp;
		EXPECT_EQ ( value.GetFlags (), ATTR_FLAG_READ | ATTR_FLAG_WRITE );
		// For the other operations mHandedOut is only filler.
		if ( test.mOp == ATTR_OP_GET ) {
			EXPECT_EQ ( value.GetValue ( 0.0f ), test.mHandedOut );
		}
		color->Release ();
	}
}

//----------------------------------------------------------------//
TEST_F ( KGEColorTest, TraitHandsOutTheFinalColor ) {

	KGEColor* color = new KGEColor ();
	color->Retain ();
	color->Set ( 0.5f, 0.25f, 1.0f, 1.0f );
	// The trait is read after an update; with no inherit link set, it equals the colour's own
	// components.
	color->ForceUpdate ();

	KGEAttrValue value;
	EXPECT_TRUE ( color->ApplyAttr ( KGENode::AttrID < KGEColor >( KGEColor::COLOR_TRAIT ), value, ATTR_OP_GET ));
	USColorVec* trait = value.GetValue < USColorVec* >( nullptr );
	ASSERT_NE ( trait, nullptr );
	EXPECT_EQ ( trait->mG, 0.25f );
	EXPECT_EQ ( value.GetFlags (), ATTR_FLAG_READ );
	EXPECT_EQ ( color->GetAttrFlags ( KGENode::AttrID < KGEColor >( KGEColor::INHERIT_COLOR )), 0u );
	// An ID packed for another class must be refused.
	EXPECT_FALSE ( color->ApplyAttr ( KGENode::AttrID < KGETransform >( 0 ), value, ATTR_OP_GET ));
	color->Release ();
}

//----------------------------------------------------------------//
TEST_F ( KGEColorTest, LuaScript ) {
	ScriptFile ( "color.lua" );
}

} // namespace
