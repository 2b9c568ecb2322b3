#include "natives/Src/QNAnimLayerStack.h"
#include "support/AssertCapture.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

typedef QNAnimLayerStack Stack;

const u32 ARM_X = QNSkeleton::CHANNEL_X_LOC;

//================================================================//
// QNAnimLayerStackTest
//================================================================//
// A stack of four slots over two joints, the arm ( joint 1 ) at x = 1,
// with no clips: every track is a constant.
class QNAnimLayerStackTest : public ::testing::Test {
protected:

	KGELuaObject    mHolder;
	QNSkeleton      mSkeleton;
	Stack           mStack { mHolder, mSkeleton };

	void SetUp () override {
		mSkeleton.InitJoints ( 2 );
		mSkeleton.SetJoint ( 1, USMetaVec3D < float > { 1.0f, 0.0f, 0.0f }, USMetaVec3D < float > { 0.0f, 0.0f, 0.0f }, USMetaVec3D < float > { 1.0f, 1.0f, 1.0f }, 0 );
		mStack.ReserveLayers ( 4 );
	}

	static u32 LayerID ( const char* name ) {
		return USHashedString::Hash ( name, strlen ( name ));
	}

	// A layer of one constant track driving the arm's x location.
	void AddArmLayer ( const char* name, s32 priority, float value ) {
		u32 id = mStack.AddLayer ( name, 1, priority );
		mStack.AddTrack ( id, 0, Stack::NO_CURVE, value, Stack::TARGET_JOINT, nullptr, ARM_X, 1 );
	}

	float ArmX () const {
		return mSkeleton.GetJoint ( 1 )->mLoc.mX;
	}
};

//----------------------------------------------------------------//
// Steps that add ( + ) or remove ( - ) layers driving the arm's x, each
// with the value the arm holds after it: the highest priority wins, a later
// layer of equal priority takes over, removal hands the property to the
// next; with the rest pose gone the last value written stays.
TEST_F ( QNAnimLayerStackTest, TheWinnerOfAPropertyFollowsPriority ) {

	mStack.InitRestPose ({});
	const struct {
		char            mOp;
		const char*     mName;
		s32             mPriority;
		float           mValue;
		float           mArmX;
	} steps [] = {
		{ '+', "walk",      100,    5.0f,   5.0f },
		{ '+', "lean",      50,     6.0f,   5.0f },
		{ '+', "wave",      1000,   7.0f,   7.0f },
		{ '-', "wave",      0,      0.0f,   5.0f },
		{ '+', "run",       100,    8.0f,   8.0f },
		{ '-', "walk",      0,      0.0f,   8.0f },
		{ '-', "run",       0,      0.0f,   6.0f },
		{ '-', "lean",      0,      0.0f,   1.0f },
		{ '-', "<Rest Pose>", 0,    0.0f,   1.0f },
	};
	for ( const auto& step : steps ) {
		if ( step.mOp == '+' ) {
			AddArmLayer ( step.mName, step.mPriority, step.mValue );
		}
		else {
			EXPECT_TRUE ( mStack.RemoveLayer ( LayerID ( step.mName ))) << step.mName;
		}
		EXPECT_FLOAT_EQ ( ArmX (), step.mArmX ) << step.mOp << step.mName;
	}
	EXPECT_EQ ( mStack.GetLayerCount (), 0u );
	for ( const Stack::Track* track : mStack.GetActiveTracks ()) {
		EXPECT_EQ ( track, nullptr );
	}
}

//----------------------------------------------------------------//
// Applying the winners writes each constant again over what was written
// since; a track for a joint the skeleton lacks (it was rebuilt from a
// smaller rig) is passed over, and no assertion is reported.
TEST_F ( QNAnimLayerStackTest, ApplyingWritesTheWinnersAndPassesOverAMissingJoint ) {

	u32 id = mStack.AddLayer ( "pose", 2, Stack::PRIORITY_NORMAL );
	mStack.AddTrack ( id, 0, Stack::NO_CURVE, 4.0f, Stack::TARGET_JOINT, nullptr, ARM_X, 1 );
	AssertCapture asserts;
	mStack.AddTrack ( id, 1, Stack::NO_CURVE, 4.0f, Stack::TARGET_JOINT, nullptr, ARM_X, 9 );
	mSkeleton.SetJointChannel ( 1, ARM_X, -1.0f );
	for ( int i = 0; i < 3; ++i ) {
		mStack.ApplyTracks ();
	}
	EXPECT_FLOAT_EQ ( ArmX (), 4.0f );
	EXPECT_TRUE ( asserts.Expressions ().empty ());
}

//----------------------------------------------------------------//
// Slots are taken first come; a full stack refuses a layer, as does a
// name that hashes to the free slot's id.
TEST_F ( QNAnimLayerStackTest, AFullStackRefusesLayers ) {

	AssertCapture asserts;
	EXPECT_EQ ( mStack.AddLayer ( "", 1, 100 ), 0u );
	for ( const char* name : { "a", "b", "c", "d" }) {
		EXPECT_EQ ( mStack.AddLayer ( name, 1, 100 ), LayerID ( name ));
	}
	EXPECT_FALSE ( mStack.HasFreeSlot ());
	EXPECT_EQ ( mStack.AddLayer ( "e", 1, 100 ), 0u );
	EXPECT_EQ ( mStack.CountActiveLayers ( 0 ), 4u );
	EXPECT_EQ ( asserts.Expressions (), std::vector < std::string > { "0" });
	mStack.ClearLayers ( 0 );
	EXPECT_TRUE ( mStack.HasFreeSlot ());
	EXPECT_EQ ( mStack.GetLayerCount (), 0u );
}

} // namespace
