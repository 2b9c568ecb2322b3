#include "natives/Src/QNSkeleton.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace {

typedef USMetaVec3D < float > Vec3;

const Vec3 ZERO { 0.0f, 0.0f, 0.0f };
const Vec3 ONE { 1.0f, 1.0f, 1.0f };

//----------------------------------------------------------------//
// Three joints in a chain, the root at ( 1, 2, 3 ), each child one unit
// along x of its parent, no root transform.
void MakeChain ( QNSkeleton& skeleton ) {
	skeleton.InitJoints ( 3 );
	skeleton.SetJoint ( 0, Vec3 { 1.0f, 2.0f, 3.0f }, ZERO, ONE, -1 );
	skeleton.SetJoint ( 1, Vec3 { 1.0f, 0.0f, 0.0f }, ZERO, ONE, 0 );
	skeleton.SetJoint ( 2, Vec3 { 1.0f, 0.0f, 0.0f }, ZERO, ONE, 1 );
}

//----------------------------------------------------------------//
// A channel write reaches its joint's location, rotation or scale
// component; the attribute id's high bits are ignored, and channels or
// joints the skeleton lacks change nothing.
TEST ( QNSkeleton, ChannelWritesReachTheirJointField ) {

	const struct {
		u32             mJoint;
		u32             mAttrID;
		const char*     mField;     // the component changed, or "" for none
	} rows [] = {
		{ 1, QNSkeleton::CHANNEL_X_LOC,             "loc.x" },
		{ 1, QNSkeleton::CHANNEL_X_LOC + 2,         "loc.z" },
		{ 1, QNSkeleton::CHANNEL_X_ROT + 1,         "rot.y" },
		{ 1, QNSkeleton::CHANNEL_X_SCL,             "scl.x" },
		{ 1, QNSkeleton::CHANNEL_END - 1,           "scl.z" },
		{ 1, 0x00AB0000 | QNSkeleton::CHANNEL_X_ROT, "rot.x" },
		{ 1, QNSkeleton::CHANNEL_END,               "" },
		{ 1, QNSkeleton::CHANNEL_X_LOC - 1,         "" },
		{ 3, QNSkeleton::CHANNEL_X_LOC,             "" },
	};
	for ( const auto& row : rows ) {
		QNSkeleton skeleton;
		MakeChain ( skeleton );
		skeleton.SetJointChannel ( row.mJoint, row.mAttrID, 7.0f );

		const QNSkeleton::Joint& joint = *skeleton.GetJoint ( 1 );
		const struct { const char* mName; float mValue; float mRest; } fields [] = {
			{ "loc.x", joint.mLoc.mX, 1.0f }, { "loc.y", joint.mLoc.mY, 0.0f }, { "loc.z", joint.mLoc.mZ, 0.0f },
			{ "rot.x", joint.mRot.mX, 0.0f }, { "rot.y", joint.mRot.mY, 0.0f }, { "rot.z", joint.mRot.mZ, 0.0f },
			{ "scl.x", joint.mScl.mX, 1.0f }, { "scl.y", joint.mScl.mY, 1.0f }, { "scl.z", joint.mScl.mZ, 1.0f },
		};
		for ( const auto& field : fields ) {
			float wanted = std::string ( field.mName ) == row.mField ? 7.0f : field.mRest;
			EXPECT_EQ ( field.mValue, wanted ) << row.mJoint << ", " << row.mAttrID << ": " << field.mName;
		}
		u32 channel = row.mAttrID & 0xFFFF;
		if ( *row.mField ) {
			EXPECT_EQ ( skeleton.GetJointChannel ( row.mJoint, channel ), 7.0f ) << row.mAttrID;
		}
		EXPECT_EQ ( skeleton.GetJointChannel ( 3, QNSkeleton::CHANNEL_X_LOC ), 0.0f );
	}
}

//----------------------------------------------------------------//
// Without a root transform the world matrices are the model matrices: the
// chain's joints stand at x = 1, 2, 3. Bounds and centre of mass take the
// root in or leave it out; a skeleton without joints has no bounds.
TEST ( QNSkeleton, BoundsAndCentreOfMassFollowTheChain ) {

	const struct {
		bool    mIncludeRoot;
		float   mMinX;
		float   mMaxX;
		float   mCentreX;
	} rows [] = {
		{ true,     1.0f,   3.0f,   2.0f },
		{ false,    2.0f,   3.0f,   2.5f },
	};
	for ( const auto& row : rows ) {
		QNSkeleton skeleton;
		MakeChain ( skeleton );
		USBox bounds;
		ASSERT_TRUE ( skeleton.GetWorldBounds ( row.mIncludeRoot, bounds ));
		EXPECT_FLOAT_EQ ( bounds.mMin.mX, row.mMinX );
		EXPECT_FLOAT_EQ ( bounds.mMax.mX, row.mMaxX );
		EXPECT_FLOAT_EQ ( bounds.mMin.mY, 2.0f );
		EXPECT_FLOAT_EQ ( bounds.mMax.mZ, 3.0f );
		Vec3 centre;
		ASSERT_TRUE ( skeleton.GetCenterOfMass ( row.mIncludeRoot, centre ));
		EXPECT_FLOAT_EQ ( centre.mX, row.mCentreX );
		EXPECT_FLOAT_EQ ( centre.mY, 2.0f );
	}

	QNSkeleton empty;
	USBox bounds;
	Vec3 centre;
	EXPECT_FALSE ( empty.GetWorldBounds ( true, bounds ));
	EXPECT_FALSE ( empty.GetCenterOfMass ( true, centre ));
	QNSkeleton root;
	root.InitJoints ( 1 );
	EXPECT_FALSE ( root.GetWorldBounds ( false, bounds ));
}

//----------------------------------------------------------------//
// A scale on the root scales its children's places unless root scaling is
// off; a joint's scale multiplier scales on top of its channels.
TEST ( QNSkeleton, RootScalingAndMultipliersScaleTheChain ) {

	const struct {
		bool    mRootScaling;
		float   mMultiplier;
		float   mTipX;
	} rows [] = {
		{ true,     1.0f,   1.0f + 2.0f + 2.0f },
		{ false,    1.0f,   1.0f + 1.0f + 1.0f },
		{ false,    3.0f,   1.0f + 3.0f + 3.0f },
	};
	for ( const auto& row : rows ) {
		QNSkeleton skeleton;
		MakeChain ( skeleton );
		skeleton.SetJointChannel ( 0, QNSkeleton::CHANNEL_X_SCL, 2.0f );
		skeleton.SetRootScalingEnabled ( row.mRootScaling );
		skeleton.SetJointSclMultiplier ( 0, Vec3 { row.mMultiplier, 1.0f, 1.0f });
		USAffine3D world;
		ASSERT_TRUE ( skeleton.GetJointWorldTransform ( 2, world ));
		EXPECT_FLOAT_EQ ( world.m [ 9 ], row.mTipX ) << row.mRootScaling << ", " << row.mMultiplier;
	}
	QNSkeleton skeleton;
	USAffine3D world;
	EXPECT_FALSE ( skeleton.GetJointWorldTransform ( 0, world ));
}

} // namespace
