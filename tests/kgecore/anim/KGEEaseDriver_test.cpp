#include "support/AnimFixture.h"
#include "kgecore/scene/KGEProp.h"

#include <cstring>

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
// Two props moved alike, one driver writing the fields it found, the other
// sent through ApplyAttr: for every float attribute of the transform and
// the colour, every ease type, plain and source links, the values and the
// built matrices and colours agree bit for bit. The colour's changes run
// past 1, so its clamp is exercised; rotation and scale mark the matrix.
struct EaseTwin {
	KGEProp*        mProp = new KGEProp ();
	KGEEaseDriver*  mDriver = new KGEEaseDriver ();

	EaseTwin ( u32 attrID, u32 easeType, KGENode* source, bool general ) {
		mProp->Retain ();
		mDriver->Retain ();
		mProp->USColorVec::Set ( 0.5f, 0.5f, 0.5f, 0.5f );
		mProp->ForceUpdate ();
		mDriver->ReserveLinks ( 1 );
		if ( source ) {
			mDriver->SetLinkFromSource ( 0, mProp, attrID, source, KGENode::AttrID < KGETransform >( KGETransform::ATTR_X_LOC ), easeType );
		}
		else {
			mDriver->SetLink ( 0, mProp, attrID, 0.75f, easeType );
		}
		EXPECT_EQ ( mDriver->GetLink ( 0 )->mTargetField.IsValid (), true );
		if ( general ) {
			mDriver->GetLink ( 0 )->mTargetField = KGEFloatAttr ();
		}
		mDriver->SetSpan ( 1.0f );
		mDriver->Start ();
	}
	~EaseTwin () {
		mDriver->Release ();
		mProp->Release ();
	}
};

TEST_F ( KGEEaseDriverTest, FieldWritesEqualTheAttributePathBitForBit ) {

	std::vector < u32 > attrs;
	for ( u32 index = KGETransform::ATTR_X_PIV; index <= KGETransform::ATTR_Z_SCL; ++index ) {
		attrs.push_back ( KGENode::AttrID < KGETransform >( index ));
	}
	for ( u32 index = KGEColor::ATTR_R_COL; index <= KGEColor::ATTR_A_COL; ++index ) {
		attrs.push_back ( KGENode::AttrID < KGEColor >( index ));
	}
	const float steps [] = { 0.0f, 0.1f, 0.37f, 0.2f, 0.05f, 1.0f };

	KGETransform* source = new KGETransform ();
	source->Retain ();

	for ( bool sourced : { false, true }) {
		for ( u32 attrID : attrs ) {
			for ( u32 easeType = 0; easeType < USEase::TOTAL_TYPES; ++easeType ) {
				SCOPED_TRACE ( testing::Message () << "attribute " << attrID << ", ease " << easeType << ( sourced ? ", source link" : "" ));
				source->SetLoc ( 0.0f, 0.0f, 0.0f );
				EaseTwin fast ( attrID, easeType, sourced ? source : nullptr, false );
				EaseTwin general ( attrID, easeType, sourced ? source : nullptr, true );
				source->SetLoc ( 1.3f, 0.0f, 0.0f );
				for ( float step : steps ) {
					Step ( step );
					float a = fast.mProp->GetAttrFloat ( attrID, -1.0f );
					float b = general.mProp->GetAttrFloat ( attrID, -2.0f );
					EXPECT_EQ ( std::memcmp ( &a, &b, sizeof ( float )), 0 ) << a << " against " << b;
				}
				fast.mProp->ForceUpdate ();
				general.mProp->ForceUpdate ();
				EXPECT_EQ ( std::memcmp ( &fast.mProp->GetLocalToWorldMtx (), &general.mProp->GetLocalToWorldMtx (), sizeof ( USAffine3D )), 0 );
				USColorVec colorA = fast.mProp->GetFinalColor ();
				USColorVec colorB = general.mProp->GetFinalColor ();
				EXPECT_EQ ( std::memcmp ( &colorA, &colorB, sizeof ( USColorVec )), 0 );
			}
		}
	}
	source->Release ();
}

//----------------------------------------------------------------//
// Attributes that do more than store a float have no field.
TEST_F ( KGEEaseDriverTest, OnlyPlainFloatAttributesHaveFields ) {

	KGEProp* prop = new KGEProp ();
	prop->Retain ();
	EXPECT_TRUE ( prop->FindFloatAttr ( KGENode::AttrID < KGETransform >( KGETransform::ATTR_Y_SCL )).IsValid ());
	EXPECT_TRUE ( prop->FindFloatAttr ( KGENode::AttrID < KGEColor >( KGEColor::ATTR_A_COL )).IsValid ());
	EXPECT_FALSE ( prop->FindFloatAttr ( KGENode::AttrID < KGETransform >( KGETransform::ATTR_TRANSLATE )).IsValid ());
	EXPECT_FALSE ( prop->FindFloatAttr ( KGENode::AttrID < KGEProp >( KGEProp::ATTR_VISIBLE )).IsValid ());
	EXPECT_FALSE ( prop->FindFloatAttr ( KGENode::AttrID < KGETransformBase >( KGETransformBase::ATTR_WORLD_X_LOC )).IsValid ());
	EXPECT_FALSE ( prop->FindFloatAttr ( KGENode::NULL_ATTR ).IsValid ());
	prop->Release ();
}

//----------------------------------------------------------------//
TEST_F ( KGEEaseDriverTest, LuaScript ) {
	ScriptFile ( "ease_driver.lua" );
}

} // namespace
