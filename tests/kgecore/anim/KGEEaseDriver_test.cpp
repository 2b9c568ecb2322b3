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
// A seek links each channel with the change from the channel's value now to
// its goal: channels at their goals get no link, and a seek with nothing
// to change leaves the links as they were.
TEST_F ( KGEEaseDriverTest, SeekLinksChangeEachChannelByItsGoalLessItsValue ) {

	KGETransform* target = new KGETransform ();
	target->Retain ();
	KGEEaseDriver* driver = new KGEEaseDriver ();
	driver->Retain ();

	const u32 x = KGENode::AttrID < KGETransform >( KGETransform::ATTR_X_LOC );
	const u32 y = KGENode::AttrID < KGETransform >( KGETransform::ATTR_Y_LOC );
	const u32 z = KGENode::AttrID < KGETransform >( KGETransform::ATTR_Z_LOC );
	float values [ 3 ] = { 1.0f, 2.0f, 3.0f };
	const KGEEaseDriver::Channel channels [ 3 ] = {{ x, &values [ 0 ], 0.0f }, { y, &values [ 1 ], 0.0f }, { z, &values [ 2 ], 0.0f }};

	const float goals [ 3 ] = { 4.0f, 2.0f, -1.0f };
	EXPECT_EQ ( driver->SetSeekLinks ( *target, channels, goals, 3, USEase::LINEAR ), 2u );
	ASSERT_EQ ( driver->CountLinks (), 2u );
	const u32 attrs [] = { x, z };
	const float changes [] = { 3.0f, -4.0f };
	for ( u32 i = 0; i < 2; ++i ) {
		const KGEEaseDriverLink* link = driver->GetLink ( i );
		EXPECT_EQ ( link->mTargetAttrID, attrs [ i ]);
		EXPECT_EQ ( link->mEndValue - link->mStartValue, changes [ i ]);
		EXPECT_EQ ( link->mEaseType, ( u32 )USEase::LINEAR );
	}

	EXPECT_EQ ( driver->SetSeekLinks ( *target, channels, values, 3, USEase::SMOOTH ), 0u );
	EXPECT_EQ ( driver->CountLinks (), 2u );
	EXPECT_EQ ( driver->GetLink ( 0 )->mEaseType, ( u32 )USEase::LINEAR );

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
			mDriver->SendThroughApplyAttr ( 0 );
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
// A driver whose links all add fixed changes to fields of one target with
// one ease type is stepped as one batch; against the same links each sent
// through ApplyAttr, for every ease type, field group and play mode, every
// field agrees bit for bit after every step. The colour runs past 1 and
// scale and rotation mark the matrix, as in the single-link twins.
struct BatchTwin {
	KGEProp*        mProp = new KGEProp ();
	KGEEaseDriver*  mDriver = new KGEEaseDriver ();

	BatchTwin ( const std::vector < u32 >& attrs, u32 easeType, u32 mode, bool general ) {
		mProp->Retain ();
		mDriver->Retain ();
		mProp->USColorVec::Set ( 0.5f, 0.5f, 0.5f, 0.5f );
		mProp->ForceUpdate ();
		mDriver->ReserveLinks (( u32 )attrs.size ());
		for ( u32 i = 0; i < attrs.size (); ++i ) {
			mDriver->SetLink ( i, mProp, attrs [ i ], 0.75f - 0.3f * ( float )i, easeType );
			if ( general ) {
				mDriver->SendThroughApplyAttr ( i );
			}
		}
		EXPECT_EQ ( mDriver->HasOneTargetFields (), !general );
		mDriver->SetMode ( mode );
		mDriver->SetSpan ( 1.0f );
		mDriver->Start ();
	}
	~BatchTwin () {
		mDriver->Release ();
		mProp->Release ();
	}
};

TEST_F ( KGEEaseDriverTest, BatchedLinksEqualTheAttributePathBitForBit ) {

	auto transform = []( u32 index ) { return KGENode::AttrID < KGETransform >( index ); };
	auto color = []( u32 index ) { return KGENode::AttrID < KGEColor >( index ); };
	const std::vector < std::vector < u32 >> groups = {
		{ transform ( KGETransform::ATTR_X_LOC ), transform ( KGETransform::ATTR_Y_LOC ), transform ( KGETransform::ATTR_Z_LOC )},
		{ transform ( KGETransform::ATTR_Z_ROT ), transform ( KGETransform::ATTR_X_SCL ), transform ( KGETransform::ATTR_X_PIV )},
		{ color ( KGEColor::ATTR_R_COL ), color ( KGEColor::ATTR_G_COL ), color ( KGEColor::ATTR_B_COL ), color ( KGEColor::ATTR_A_COL )},
		{ transform ( KGETransform::ATTR_X_LOC ), transform ( KGETransform::ATTR_X_LOC )},
	};
	const u32 modes [] = { KGETimer::NORMAL, KGETimer::REVERSE, KGETimer::CONTINUE, KGETimer::LOOP, KGETimer::PING_PONG };
	const float steps [] = { 0.0f, 0.1f, 0.37f, 0.2f, 0.05f, 0.6f, 1.3f, 0.25f };

	for ( u32 group = 0; group < groups.size (); ++group ) {
		for ( u32 mode : modes ) {
			for ( u32 easeType = 0; easeType < USEase::TOTAL_TYPES; ++easeType ) {
				SCOPED_TRACE ( testing::Message () << "group " << group << ", mode " << mode << ", ease " << easeType );
				BatchTwin batch ( groups [ group ], easeType, mode, false );
				BatchTwin general ( groups [ group ], easeType, mode, true );
				for ( float step : steps ) {
					Step ( step );
					for ( u32 attrID : groups [ group ]) {
						float a = batch.mProp->GetAttrFloat ( attrID, -1.0f );
						float b = general.mProp->GetAttrFloat ( attrID, -2.0f );
						EXPECT_EQ ( std::memcmp ( &a, &b, sizeof ( float )), 0 ) << attrID << ": " << a << " against " << b;
					}
					EXPECT_EQ ( std::memcmp ( &batch.mProp->GetLocalToWorldMtx (), &general.mProp->GetLocalToWorldMtx (), sizeof ( USAffine3D )), 0 );
				}
			}
		}
	}
}

//----------------------------------------------------------------//
// Only links of one live target's fields, all plain and of one ease type,
// are batched; setting a link again reviews the driver before its next step.
TEST_F ( KGEEaseDriverTest, OnlyOneTargetsPlainFieldsOfOneTypeAreBatched ) {

	KGEProp* prop = new KGEProp ();
	KGEProp* other = new KGEProp ();
	prop->Retain ();
	other->Retain ();
	const u32 x = KGENode::AttrID < KGETransform >( KGETransform::ATTR_X_LOC );
	const u32 y = KGENode::AttrID < KGETransform >( KGETransform::ATTR_Y_LOC );
	const u32 visible = KGENode::AttrID < KGEProp >( KGEProp::ATTR_VISIBLE );

	struct Case {
		const char*     mName;
		KGENode*        mSecondTarget;
		u32             mSecondAttr;
		u32             mSecondType;
		KGENode*        mSecondSource;
		bool            mBatched;
	};
	const Case cases [] = {
		{ "one target, one type",   prop,       y,          USEase::SMOOTH,     nullptr,    true },
		{ "two targets",            other,      y,          USEase::SMOOTH,     nullptr,    false },
		{ "two ease types",         prop,       y,          USEase::LINEAR,     nullptr,    false },
		{ "an attribute no field",  prop,       visible,    USEase::SMOOTH,     nullptr,    false },
		{ "a source link",          prop,       y,          USEase::SMOOTH,     other,      false },
		{ "no second target",       nullptr,    y,          USEase::SMOOTH,     nullptr,    false },
	};
	for ( const Case& test : cases ) {
		SCOPED_TRACE ( test.mName );
		KGEEaseDriver* driver = new KGEEaseDriver ();
		driver->Retain ();
		driver->ReserveLinks ( 2 );
		driver->SetLink ( 0, prop, x, 1.0f, USEase::SMOOTH );
		if ( test.mSecondSource ) {
			driver->SetLinkFromSource ( 1, test.mSecondTarget, test.mSecondAttr, test.mSecondSource, x, test.mSecondType );
		}
		else {
			driver->SetLink ( 1, test.mSecondTarget, test.mSecondAttr, 1.0f, test.mSecondType );
		}
		EXPECT_EQ ( driver->HasOneTargetFields (), test.mBatched );
		driver->SetLink ( 1, prop, y, 1.0f, USEase::SMOOTH );
		EXPECT_TRUE ( driver->HasOneTargetFields ());
		driver->ReserveLinks ( 0 );
		EXPECT_FALSE ( driver->HasOneTargetFields ());
		driver->Release ();
	}
	other->Release ();
	prop->Release ();
}

//----------------------------------------------------------------//
// A batched driver whose target died moves nothing and goes on stepping.
TEST_F ( KGEEaseDriverTest, BatchedDriverOutlivesItsTarget ) {

	KGETransform* target = new KGETransform ();
	target->Retain ();
	KGEEaseDriver* driver = new KGEEaseDriver ();
	driver->Retain ();
	driver->ReserveLinks ( 2 );
	driver->SetLink ( 0, target, KGENode::AttrID < KGETransform >( KGETransform::ATTR_X_LOC ), 8.0f, USEase::LINEAR );
	driver->SetLink ( 1, target, KGENode::AttrID < KGETransform >( KGETransform::ATTR_Y_LOC ), 4.0f, USEase::LINEAR );
	driver->SetSpan ( 2.0f );
	driver->Start ();
	EXPECT_TRUE ( driver->HasOneTargetFields ());

	Step ( 0.0f );
	Step ( 1.0f );
	EXPECT_EQ ( target->GetLoc ().mX, 4.0f );
	EXPECT_EQ ( target->GetLoc ().mY, 2.0f );
	target->Release ();
	Step ( 0.5f );
	Step ( 0.5f );
	EXPECT_FALSE ( driver->IsActive ());
	driver->Release ();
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
