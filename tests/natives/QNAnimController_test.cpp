#include "AssetDataFixture.h"
#include "kgecore/gfx/KGEGfxDevice.h"
#include "support/GLRecorder.h"
#include "kgecore/node/KGENode.h"
#include "kgecore/space/KGETransform.h"
#include "natives/Src/QNAnimController.h"
#include "natives/Src/QNAnimData.h"
#include "natives/Src/QNRigData.h"

#include <climits>
#include <cmath>
#include <cstring>
#include <limits>
#include <memory>

namespace {

using namespace AnimRigFiles;
typedef USMetaVec3D < float > Vec3;

const float PI = 3.14159265f;
const u32 CHANNEL_X_LOC = QNSkeleton::CHANNEL_X_LOC;

//================================================================//
// FakeMesh
//================================================================//
// A mesh as the controller sees it: visibility of the whole and of its
// subsets.
class FakeMesh : public QNDynamicMeshBase {
public:

	std::vector < bool > mSubsets;

	u32 GetSubsetCount () override { return ( u32 )mSubsets.size (); }
	bool IsSubsetVisible ( u32 index ) override { return index < mSubsets.size () && mSubsets [ index ]; }
	void SetSubsetVisible ( u32 index, bool visible ) override { if ( index < mSubsets.size ()) mSubsets [ index ] = visible; }
	void PrepareForRender () override {}
	void PrepareAsync () override {}

	explicit FakeMesh ( u32 subsets ) : mSubsets ( subsets, true ) {}
};

//----------------------------------------------------------------//
Joint MakeJoint ( const char* name, Vec3 loc, Vec3 rot, Vec3 scl, uint16_t parent ) {
	return Joint { name, { loc.mX, loc.mY, loc.mZ, rot.mX, rot.mY, rot.mZ, scl.mX, scl.mY, scl.mZ }, parent };
}

//----------------------------------------------------------------//
float AxisDot ( const USAffine3D& m, u32 a, u32 b ) {
	return ( m.m [ 3 * a ] * m.m [ 3 * b ]) + ( m.m [ 3 * a + 1 ] * m.m [ 3 * b + 1 ]) + ( m.m [ 3 * a + 2 ] * m.m [ 3 * b + 2 ]);
}

//================================================================//
// QNAnimControllerTest
//================================================================//
class QNAnimControllerTest : public AssetDataFixture {
protected:

	// A loaded rig of the joints.
	QNRigData& MakeRig ( const std::vector < Joint >& joints ) {
		Rig rig;
		rig.mJoints = joints;
		QNRigData& data = this->Make < QNRigData >();
		Load ( data, this->Put ( "rig" + std::to_string ( mMade.size ()), Pack ( RIG_MAGIC, Write ( rig ))));
		EXPECT_TRUE ( data.IsLoadSucceeded ());
		return data;
	}

	// Two joints: the root at the origin and joint 1 at ( 1, 2, 3 ).
	QNAnimController& MakeController ( u32 layers = 8 ) {
		QNAnimController& controller = this->Make < QNAnimController >();
		controller.GetSkeleton ().InitJointHierarchy ( this->MakeRig ({
			MakeJoint ( "root", { 0, 0, 0 }, { 0, 0, 0 }, { 1, 1, 1 }, 0xFFFF ),
			MakeJoint ( "arm", { 1, 2, 3 }, { 0, 0, 0 }, { 1, 1, 1 }, 0 ),
		}));
		controller.GetLayerStack ().ReserveLayers ( layers );
		return controller;
	}

	// A loaded clip of the description.
	QNAnimData& MakeClip ( const Clip& clip ) {
		QNAnimData& data = this->Make < QNAnimData >();
		Load ( data, this->Put ( "clip" + std::to_string ( mMade.size ()), Pack ( ANIM_MAGIC, Write ( clip ))));
		EXPECT_TRUE ( data.IsLoadSucceeded ());
		return data;
	}

	static u32 LayerID ( const char* name ) {
		return USHashedString::Hash ( name, strlen ( name ));
	}

	static const Vec3& ArmLoc ( QNAnimController& controller ) {
		return controller.GetSkeleton ().GetJoint ( 1 )->mLoc;
	}
};

//----------------------------------------------------------------//
// A parent scaled ( 2, 1, 1 ) and turned 45° about z, under a child turned
// 45° too, is sheared: the child keeps its x axis, the others become
// perpendicular. A uniform scale is left exactly as multiplied.
TEST_F ( QNAnimControllerTest, OnlyANonUniformParentScaleIsUnsheared ) {

	const struct {
		Vec3    mRootScale;
		bool    mSheared;
	} cases [] = {
		{{ 2, 1, 1 }, true },
		{{ 2, 2, 2 }, false },
	};
	for ( const auto& test : cases ) {
		QNAnimController& controller = this->Make < QNAnimController >();
		controller.GetSkeleton ().InitJointHierarchy ( this->MakeRig ({
			MakeJoint ( "root", { 0, 0, 0 }, { 0, 0, PI / 4 }, test.mRootScale, 0xFFFF ),
			MakeJoint ( "child", { 1, 0, 0 }, { 0, 0, PI / 4 }, { 1, 1, 1 }, 0 ),
		}));
		controller.GetSkeleton ().UpdateJointHierarchy ( false );

		const QNSkeleton::Joint& root = *controller.GetSkeleton ().GetJoint ( 0 );
		const QNSkeleton::Joint& child = *controller.GetSkeleton ().GetJoint ( 1 );
		USAffine3D product;
		product.Multiply ( child.mLocalMtx, root.mModelMtx );
		const USAffine3D& model = child.mModelMtx;

		if ( !test.mSheared ) {
			EXPECT_EQ ( memcmp ( model.m, product.m, sizeof ( model.m )), 0 );
			continue;
		}
		EXPECT_GT ( fabsf ( AxisDot ( product, 0, 1 )), 0.1f );
		for ( u32 i = 0; i < 3; ++i ) {
			EXPECT_NEAR ( model.m [ i ], product.m [ i ], 1e-5f ) << "x axis " << i;
			EXPECT_EQ ( model.m [ 9 + i ], product.m [ 9 + i ]) << "translation " << i;
		}
		EXPECT_NEAR ( AxisDot ( model, 0, 1 ), 0.0f, 1e-5f );
		EXPECT_NEAR ( AxisDot ( model, 0, 2 ), 0.0f, 1e-5f );
		EXPECT_NEAR ( AxisDot ( model, 1, 2 ), 0.0f, 1e-5f );
		for ( u32 i = 0; i < 12; ++i ) {
			EXPECT_FLOAT_EQ ( child.mWorldMtx.m [ i ], model.m [ i ]) << "no root transform, element " << i;
		}
	}
}

//----------------------------------------------------------------//
// Playback of a one-second clip from 0: looping wraps and counts, play-once
// holds at the end, modes 1 and 3 run on past it (1 is then finished), and
// none is reported; times that no loop of one length a turn would finish
// (an infinite step, a length below the time's precision, a huge time)
// settle at once.
TEST ( QNAnimInstance, AdvancesByLoopMode ) {

	AssertCapture asserts;

	const float inf = std::numeric_limits < float >::infinity ();
	const struct {
		float   mLength;
		s32     mMode;
		float   mSpeed;
		float   mStep;
		u32     mSteps;
		float   mTime;
		s32     mLoops;
		bool    mPlaying;
	} cases [] = {
		{ 1.0f,     2,  2.0f,   0.75f,  1,  0.5f,   1,          true },
		{ 1.0f,     2,  2.0f,   0.75f,  2,  0.0f,   3,          true },
		{ 1.0f,     4,  1.0f,   2.25f,  1,  0.25f,  2,          true },
		{ 1.0f,     0,  1.0f,   0.75f,  1,  0.75f,  0,          true },
		{ 1.0f,     0,  1.0f,   0.75f,  2,  1.0f,   0,          false },
		{ 1.0f,     1,  1.0f,   0.75f,  2,  1.5f,   0,          false },
		{ 1.0f,     3,  1.0f,   0.75f,  2,  1.5f,   0,          true },
		{ 1.0f,     2,  1.0f,   inf,    1,  0.0f,   0,          true },
		{ 1.0f,     0,  -inf,   0.5f,   1,  0.0f,   0,          true },
		{ 1.0f,     2,  1.0f,   3e38f,  1,  -1.0f,  INT_MAX,    true },
		{ 1e-30f,   2,  1.0f,   1.0f,   1,  -1.0f,  INT_MAX,    true },
	};
	for ( const auto& test : cases ) {
		QNAnimData::AnimClip clip ( nullptr );
		clip.mEndTime = test.mLength;
		QNAnimData::AnimInstance instance ( clip, test.mMode );
		instance.mSpeed = test.mSpeed;
		instance.Start ();
		for ( u32 i = 0; i < test.mSteps; ++i ) {
			instance.Advance ( test.mStep );
		}
		std::string what = "mode " + std::to_string ( test.mMode ) + ", step " + std::to_string ( test.mStep );
		if ( test.mTime >= 0.0f ) {
			EXPECT_NEAR ( instance.mTime, test.mTime, 1e-6f ) << what;
		}
		else {
			EXPECT_TRUE (( instance.mTime >= 0.0f ) && ( instance.mTime < test.mLength )) << what << ": " << instance.mTime;
		}
		EXPECT_EQ ( instance.mLoopCount, test.mLoops ) << what;
		EXPECT_EQ ( instance.IsPlaying (), test.mPlaying ) << what;
	}
	EXPECT_TRUE ( asserts.Expressions ().empty ());
}

//----------------------------------------------------------------//
// A clip played once ends on its last time and keeps driving its joint;
// the layer no longer counts as playing.
TEST_F ( QNAnimControllerTest, APlayOnceClipClampsAtItsEnd ) {

	QNAnimController& controller = this->MakeController ();
	Clip clip;
	clip.mDuration = 1.0f;
	clip.mJointGroups = {{ 1, {{ CHANNEL_X_LOC, {{{ 0, 10.0f }, { 65535, 20.0f }}}}}}};
	QNAnimData& data = this->MakeClip ( clip );

	u32 id = controller.GetLayerStack ().AddLayer ( "walk", 1, QNAnimLayerStack::PRIORITY_NORMAL );
	controller.GetLayerStack ().SetLayerAnimData ( id, &data, 0, false );
	controller.GetLayerStack ().SetPlaying ( true );
	EXPECT_EQ ( controller.GetLayerStack ().CountAnimsPlaying ( 0 ), 1u );

	controller.Update ( 0.5f, false );
	EXPECT_FLOAT_EQ ( ArmLoc ( controller ).mX, 10.0f );
	controller.Update ( 0.75f, false );
	EXPECT_FLOAT_EQ ( controller.GetLayerStack ().FindInstance ( 0 )->mTime, 1.0f );
	EXPECT_FLOAT_EQ ( ArmLoc ( controller ).mX, 20.0f );
	EXPECT_EQ ( controller.GetLayerStack ().CountAnimsPlaying ( 0 ), 0u );
	EXPECT_EQ ( controller.GetLayerStack ().CountAnimsPlaying ( QNAnimLayerStack::PRIORITY_NORMAL ), 0u );
}

//----------------------------------------------------------------//
// Each layer drives the arm's x location with a constant: the highest
// priority wins, an equal priority takes over, a lower one waits; removing
// the top layer hands the property down, in the end to the rest pose.
TEST_F ( QNAnimControllerTest, LayersTakeOverByPriorityAndHandBackOnRemoval ) {

	QNAnimController& controller = this->MakeController ();
	controller.GetLayerStack ().InitRestPose ({});
	EXPECT_EQ ( controller.GetLayerStack ().GetActiveTracks ().size (), 18u );

	const struct {
		const char* mAdded;
		s32         mPriority;
		float       mValue;
		float       mArmX;
	} added [] = {
		{ "first",  100,    5.0f,   5.0f },
		{ "lower",  50,     7.0f,   5.0f },
		{ "equal",  100,    9.0f,   9.0f },
	};
	for ( const auto& step : added ) {
		u32 id = controller.GetLayerStack ().AddLayer ( step.mAdded, 1, step.mPriority );
		controller.GetLayerStack ().AddTrack ( id, 0, QNAnimLayerStack::NO_CURVE, step.mValue, QNAnimLayerStack::TARGET_JOINT, nullptr, CHANNEL_X_LOC, 1 );
		EXPECT_FLOAT_EQ ( ArmLoc ( controller ).mX, step.mArmX ) << "added " << step.mAdded;
	}
	EXPECT_FALSE ( controller.GetLayerStack ().GetLayer ( LayerID ( "lower" ))->mTracks [ 0 ].mIsApplied );

	// the equal layer's removal goes back to the first layer of that priority
	const struct {
		const char* mRemoved;
		float       mArmX;
	} removed [] = {
		{ "equal",  5.0f },
		{ "first",  7.0f },
		{ "lower",  1.0f },
	};
	for ( const auto& step : removed ) {
		controller.GetSkeleton ().SetJointChannel ( 1, CHANNEL_X_LOC, -1.0f );
		EXPECT_TRUE ( controller.GetLayerStack ().RemoveLayer ( LayerID ( step.mRemoved )));
		EXPECT_FLOAT_EQ ( ArmLoc ( controller ).mX, step.mArmX ) << "removed " << step.mRemoved;
	}
	EXPECT_FALSE ( controller.GetLayerStack ().RemoveLayer ( LayerID ( "lower" )));
	EXPECT_EQ ( controller.GetLayerStack ().CountActiveLayers ( 0 ), 1u );
	EXPECT_EQ ( controller.GetLayerStack ().CountActiveLayers ( 2 ), 0u );
}

//----------------------------------------------------------------//
// A clip moving every channel of the arm, played over frames, then removed:
// the rest pose writes each channel's rest value again.
TEST_F ( QNAnimControllerTest, RemovingTheTopLayerRestoresRestValues ) {

	QNAnimController& controller = this->MakeController ();
	controller.GetLayerStack ().InitRestPose ({});
	Clip clip;
	JointGroup arm { 1, {}};
	for ( u8 channel = CHANNEL_X_LOC; channel < QNSkeleton::CHANNEL_END; ++channel ) {
		arm.mCurves.push_back ({ channel, {{{ 0, 40.0f + channel }, { 65535, 50.0f }}}});
	}
	clip.mJointGroups = { arm };
	u32 id = controller.GetLayerStack ().AddLayer ( "pose", 9, QNAnimLayerStack::PRIORITY_NORMAL );
	controller.GetLayerStack ().SetLayerAnimData ( id, &this->MakeClip ( clip ), 2, false );
	controller.GetLayerStack ().SetPlaying ( true );
	controller.Update ( 0.25f, false );
	EXPECT_FLOAT_EQ ( controller.GetSkeleton ().GetJoint ( 1 )->mRot.mZ, 48.0f );
	EXPECT_FLOAT_EQ ( controller.GetSkeleton ().GetJoint ( 1 )->mScl.mY, 50.0f );

	EXPECT_TRUE ( controller.GetLayerStack ().RemoveLayer ( id ));
	const QNSkeleton::Joint& joint = *controller.GetSkeleton ().GetJoint ( 1 );
	const float rest [] = { 1, 2, 3, 0, 0, 0, 1, 1, 1 };
	const float now [] = { joint.mLoc.mX, joint.mLoc.mY, joint.mLoc.mZ, joint.mRot.mX, joint.mRot.mY, joint.mRot.mZ, joint.mScl.mX, joint.mScl.mY, joint.mScl.mZ };
	for ( u32 i = 0; i < 9; ++i ) {
		EXPECT_FLOAT_EQ ( now [ i ], rest [ i ]) << "channel " << i + CHANNEL_X_LOC;
	}
	for ( QNAnimLayerStack::Track* track : controller.GetLayerStack ().GetActiveTracks ()) {
		EXPECT_EQ ( track->mOwner->mPriority, QNAnimLayerStack::PRIORITY_REST );
	}
}

//----------------------------------------------------------------//
// Root motion: at priority 100 the root's location curves make no tracks and
// move the tracker instead; at 99 or 101 they are tracks and the tracker
// stays where it was set.
TEST_F ( QNAnimControllerTest, RootMotionMovesTheTrackerOnlyAtNormalPriority ) {

	for ( s32 priority : { 99, 100, 101 }) {
		QNAnimController& controller = this->MakeController ();
		Clip clip;
		clip.mJointGroups = {{ 0, {
			{ CHANNEL_X_LOC, {{{ 0, 0.0f }, { 32768, 4.0f }}}},
			{ CHANNEL_X_LOC + 1, {{{ 7, 6.0f }}}},
		}}};
		KGETransform& tracker = this->Make < KGETransform >();
		tracker.SetLoc ( 10.0f, 20.0f, 30.0f );
		controller.GetSkeleton ().SetTracker ( &tracker );

		u32 id = controller.GetLayerStack ().AddLayer ( "move", 2, priority );
		controller.GetLayerStack ().SetLayerAnimData ( id, &this->MakeClip ( clip ), 2, true );
		controller.GetLayerStack ().SetPlaying ( true );
		controller.Update ( 0.75f, false );
		controller.ApplyTrackerTransform ();

		bool moves = priority == QNAnimLayerStack::PRIORITY_NORMAL;
		const QNAnimLayerStack::Layer& layer = *controller.GetLayerStack ().GetLayer ( id );
		EXPECT_EQ ( layer.mTracks [ 0 ].mOwner == nullptr, moves ) << priority;
		EXPECT_EQ ( layer.mTracks [ 1 ].mOwner == nullptr, moves ) << priority;
		const KGEAttrVec3D& loc = tracker.GetLoc ();
		EXPECT_FLOAT_EQ ( loc.mX, moves ? 4.0f : 10.0f ) << priority;
		EXPECT_FLOAT_EQ ( loc.mY, moves ? 6.0f : 20.0f ) << priority;
		EXPECT_FLOAT_EQ ( loc.mZ, 30.0f ) << priority;
		EXPECT_FLOAT_EQ ( controller.GetSkeleton ().GetJoint ( 0 )->mLoc.mX, moves ? 0.0f : 4.0f ) << priority;

		controller.GetSkeleton ().SetTracker ( nullptr );
		EXPECT_FLOAT_EQ ( tracker.GetLoc ().mX, 10.0f ) << "put back";
	}
}

//----------------------------------------------------------------//
// Mesh and subset tracks: the rest pose holds each visibility as it was,
// a clip's byte curves switch them, and a mesh that dies leaves its tracks
// harmless.
TEST_F ( QNAnimControllerTest, MeshTracksSwitchVisibilityAndSurviveTheMesh ) {

	QNAnimController& controller = this->MakeController ();
	FakeMesh* mesh = new FakeMesh ( 2 );
	mesh->Retain ();
	mesh->mSubsets [ 1 ] = false;
	controller.GetLayerStack ().InitRestPose ({ mesh });
	EXPECT_EQ ( controller.GetLayerStack ().GetActiveTracks ().size (), 18u + 1u + 2u );

	Clip clip;
	clip.mMeshGroups.resize ( 1 );
	MeshGroup& group = clip.mMeshGroups [ 0 ];
	group.mMesh = 0;
	group.mHasVisibility = true;
	group.mVisibility.mKeys = {{ 0, 0.0f }, { 65535, 255.0f }};
	group.mSubsetCurves.resize ( 2 );
	group.mSubsetCurves [ 0 ].mSubset = 1;
	group.mSubsetCurves [ 0 ].mBody.mKeys = {{ 0, 255.0f }, { 65535, 0.0f }};
	group.mSubsetCurves [ 1 ].mSubset = 5;
	group.mSubsetCurves [ 1 ].mBody.mKeys = {{ 0, 255.0f }};
	u32 id = controller.GetLayerStack ().AddLayer ( "blink", 3, QNAnimLayerStack::PRIORITY_NORMAL );
	controller.GetLayerStack ().SetLayerAnimData ( id, &this->MakeClip ( clip ), 0, false );
	EXPECT_EQ ( this->CountLines ( "WARNING: animCurve.mAttrIdSubsetIdx >= meshTarget->GetNumSubsets(): 5 >= 2" ), 1u );
	controller.GetLayerStack ().SetPlaying ( true );
	controller.Update ( 0.25f, false );
	EXPECT_FALSE ( mesh->IsMeshVisible ());
	EXPECT_TRUE ( mesh->mSubsets [ 1 ]);

	EXPECT_TRUE ( controller.GetLayerStack ().RemoveLayer ( id ));
	EXPECT_TRUE ( mesh->IsMeshVisible ());
	EXPECT_FALSE ( mesh->mSubsets [ 1 ]);

	mesh->Release ();
	u32 again = controller.GetLayerStack ().AddLayer ( "after", 1, QNAnimLayerStack::PRIORITY_NORMAL );
	controller.GetLayerStack ().AddTrack ( again, 0, QNAnimLayerStack::NO_CURVE, 1.0f, QNAnimLayerStack::TARGET_MESH_VISIBILITY, nullptr, 0, 0 );
	controller.Update ( 0.25f, false );
	EXPECT_TRUE ( controller.GetLayerStack ().RemoveLayer ( again ));
	controller.GetLayerStack ().ClearLayers ( QNAnimLayerStack::PRIORITY_MIN );
	EXPECT_EQ ( controller.GetLayerStack ().GetLayerCount (), 0u );
}

//----------------------------------------------------------------//
// Curves of meshes the controller was not given, and of joints its rig
// lacks (a clip made for another rig), are skipped, said once for the clip
// in the log, not in the assertion report; the joints it has still move.
TEST_F ( QNAnimControllerTest, CurvesOfJointsAndMeshesTheControllerLacksAreSkippedWithOneLine ) {

	QNAnimController& controller = this->MakeController ();
	controller.GetLayerStack ().InitRestPose ({});
	Clip clip;
	clip.mJointGroups = {{ 1, {{ CHANNEL_X_LOC, {{{ 0, 7.0f }, { 65535, 7.0f }}}}}}, { 5, {{ CHANNEL_X_LOC, {{{ 0, 1.0f }, { 65535, 2.0f }}}}}}};
	clip.mMeshGroups.resize ( 2 );
	for ( u32 i = 0; i < 2; ++i ) {
		clip.mMeshGroups [ i ].mMesh = ( u8 )( 3 + i );
		clip.mMeshGroups [ i ].mHasVisibility = true;
		clip.mMeshGroups [ i ].mVisibility.mKeys = {{ 0, 255.0f }};
	}
	u32 id = controller.GetLayerStack ().AddLayer ( "blink", 4, QNAnimLayerStack::PRIORITY_NORMAL );
	controller.GetLayerStack ().SetLayerAnimData ( id, &this->MakeClip ( clip ), 0, false );
	EXPECT_EQ ( this->CountLines ( "QNAnimController: 3 curves of the clip " ), 1u );
	EXPECT_EQ ( this->CountLines ( "drive joints or meshes the controller does not have; they are skipped" ), 1u );
	controller.GetLayerStack ().SetPlaying ( true );
	controller.Update ( 0.25f, false );
	EXPECT_FLOAT_EQ ( ArmLoc ( controller ).mX, 7.0f );
	EXPECT_TRUE ( mAsserts.Expressions ().empty ());
}

//----------------------------------------------------------------//
// A layer that drives what the rest pose does not (a mesh of its own, a
// joint's channel beyond a smaller layer's table) drives it, whatever
// the table of winners held before, and nothing is reported.
TEST_F ( QNAnimControllerTest, ALayerDrivesWhatTheRestPoseDoesNot ) {

	QNAnimController& controller = this->MakeController ();
	controller.InitRestPose ({});
	FakeMesh* mesh = new FakeMesh ( 0 );
	mesh->Retain ();
	u32 id = controller.AddLayer ( "hide", 1, QNAnimLayerStack::PRIORITY_NORMAL );
	controller.AddTrack ( id, 0, QNAnimLayerStack::NO_CURVE, 0.0f, QNAnimLayerStack::TARGET_MESH_VISIBILITY, mesh, 0, 0 );
	EXPECT_FALSE ( mesh->IsMeshVisible ());

	QNAnimController& bare = this->MakeController ();
	u32 small = bare.AddLayer ( "small", 1, QNAnimLayerStack::PRIORITY_NORMAL );
	bare.AddTrack ( small, 0, QNAnimLayerStack::NO_CURVE, 3.0f, QNAnimLayerStack::TARGET_JOINT, nullptr, CHANNEL_X_LOC, 1 );
	u32 more = bare.AddLayer ( "more", 1, QNAnimLayerStack::PRIORITY_NORMAL );
	bare.AddTrack ( more, 0, QNAnimLayerStack::NO_CURVE, 4.0f, QNAnimLayerStack::TARGET_JOINT, nullptr, CHANNEL_X_LOC + 1, 1 );
	bare.SetPlaying ( true );
	bare.Update ( 0.1f, false );
	EXPECT_FLOAT_EQ ( ArmLoc ( bare ).mX, 3.0f );
	EXPECT_FLOAT_EQ ( ArmLoc ( bare ).mY, 4.0f );
	EXPECT_TRUE ( bare.RemoveLayer ( more ));
	EXPECT_TRUE ( mAsserts.Expressions ().empty ());
	mesh->Release ();
}

//----------------------------------------------------------------//
// Joint values of a clip that are no finite numbers are said once, when the
// clip loads, and written as they are, with no assertion report.
TEST_F ( QNAnimControllerTest, NonFiniteJointValuesAreToldOnceAtLoad ) {

	const float inf = std::numeric_limits < float >::infinity ();
	QNAnimController& controller = this->MakeController ();
	Clip clip;
	clip.mJointGroups = {{ 1, {
		{ CHANNEL_X_LOC, {{{ 0, std::nanf ( "" )}, { 65535, 1.0f }}}},
		{ CHANNEL_X_LOC + 1, {{{ 0, inf }}}},
	}}};
	QNAnimData& data = this->MakeClip ( clip );
	EXPECT_EQ ( this->CountLines ( "holds 2 joint values that are no finite numbers" ), 1u );
	u32 id = controller.AddLayer ( "bad", 2, QNAnimLayerStack::PRIORITY_NORMAL );
	controller.SetLayerAnimData ( id, &data, 0, false );
	controller.SetPlaying ( true );
	controller.Update ( 0.1f, false );
	controller.Update ( 0.1f, false );
	EXPECT_TRUE ( std::isnan ( ArmLoc ( controller ).mX ));
	EXPECT_EQ ( ArmLoc ( controller ).mY, inf );
	EXPECT_TRUE ( mAsserts.Expressions ().empty ());
}

//----------------------------------------------------------------//
// Layers past the reserved slots, a second reservation and tracks out of
// range, which no script can ask for, are reported and refused; a track of
// a joint the skeleton lacks writes nothing.
TEST_F ( QNAnimControllerTest, OutOfRangeLayersAndTracksAreRefused ) {

	QNAnimController& controller = this->MakeController ( 1 );
	EXPECT_FALSE ( controller.GetLayerStack ().ReserveLayers ( 4 ));
	EXPECT_EQ ( controller.GetLayerStack ().GetLayerCapacity (), 1u );
	EXPECT_EQ ( controller.GetLayerStack ().AddLayer ( "", 1, 100 ), 0u );
	u32 id = controller.GetLayerStack ().AddLayer ( "only", 1, 100 );
	EXPECT_NE ( id, 0u );
	EXPECT_EQ ( controller.GetLayerStack ().AddLayer ( "more", 1, 100 ), 0u );
	controller.GetLayerStack ().AddTrack ( id, 1, QNAnimLayerStack::NO_CURVE, 1.0f, QNAnimLayerStack::TARGET_JOINT, nullptr, CHANNEL_X_LOC, 0 );
	controller.GetLayerStack ().AddTrack ( id, 0, QNAnimLayerStack::NO_CURVE, 1.0f, QNAnimLayerStack::TARGET_JOINT, nullptr, CHANNEL_X_LOC, 999 );
	controller.GetLayerStack ().SetPlaying ( true );
	controller.Update ( 0.1f, false );
	controller.Update ( 0.1f, false );
	EXPECT_EQ ( mAsserts.Expressions (), ( std::vector < std::string > { "this->mLayers == 0", "0", "0" }));

	QNAnimController& big = this->Make < QNAnimController >();
	EXPECT_FALSE ( big.GetLayerStack ().ReserveLayers ( 300 ));
	EXPECT_TRUE ( big.GetLayerStack ().ReserveLayers ( 255 ));
}

//----------------------------------------------------------------//
// A skeleton a script builds from a rig: bounds and centre of mass at rest
// and under a root transform, and a transform linked to a joint. The rig
// that failed to load first is named by its load's line alone.
TEST_F ( QNAnimControllerTest, ScriptsPlaceTheSkeleton ) {

	Rig rig;
	rig.mJoints = {
		MakeJoint ( "root", { 1, 2, 3 }, { 0, 0, 0 }, { 1, 1, 1 }, 0xFFFF ),
		MakeJoint ( "spine", { 4, 0, 0 }, { 0, 0, 0 }, { 1, 1, 1 }, 0 ),
		MakeJoint ( "head", { 0, 5, 0 }, { 0, 0, 0 }, { 1, 1, 1 }, 1 ),
	};
	std::string globals =
		"RIG_PATH = '" + this->Put ( "skeleton.rig", Pack ( RIG_MAGIC, Write ( rig ))) + "' " +
		"MISSING_PATH = '" + mTemp.Path ( "missing" ) + "'";
	AKURunString ( globals.c_str ());
	EXPECT_EQ ( mHost.Run ( std::string ( NATIVES_SCRIPTS ) + "anim_skeleton.lua" ), "" );
	EXPECT_TRUE ( mHost.GetErrors ().empty ());
	EXPECT_EQ ( this->CountLines ( mTemp.Path ( "missing" )), 1u );
}

//----------------------------------------------------------------//
// A layer whose name a layer already has is added, but every lookup by the
// name finds the first: what the new one asks for would land there, so it
// gets nothing, one line says so and the first plays on untouched.
TEST_F ( QNAnimControllerTest, ASecondLayerOfANameLeavesTheFirstAsItWas ) {

	Rig rig;
	rig.mJoints = {
		MakeJoint ( "root", { 0, 0, 0 }, { 0, 0, 0 }, { 1, 1, 1 }, 0xFFFF ),
		MakeJoint ( "arm", { 1, 2, 3 }, { 0, 0, 0 }, { 1, 1, 1 }, 0 ),
	};
	Clip first;
	first.mJointGroups = {{ 1, {{ CHANNEL_X_LOC, {{{ 0, 10.0f }}}}, { CHANNEL_X_LOC + 1, {{{ 0, 20.0f }}}}}}};
	Clip second;
	second.mJointGroups = {{ 1, {{ CHANNEL_X_LOC + 2, {{{ 0, 30.0f }}}}}}};
	std::string globals =
		"RIG_PATH = '" + this->Put ( "two.rig", Pack ( RIG_MAGIC, Write ( rig ))) + "' " +
		"FIRST_PATH = '" + this->Put ( "first.anm", Pack ( ANIM_MAGIC, Write ( first ))) + "' " +
		"SECOND_PATH = '" + this->Put ( "second.anm", Pack ( ANIM_MAGIC, Write ( second ))) + "'";
	AKURunString ( globals.c_str ());
	EXPECT_EQ ( mHost.Run ( std::string ( NATIVES_SCRIPTS ) + "anim_duplicate_layer.lua" ), "" );
	EXPECT_EQ ( mAsserts.Expressions (), std::vector < std::string > ());
	ASSERT_EQ ( mHost.GetErrors ().size (), 1u );
	EXPECT_NE ( mHost.GetErrors () [ 0 ].find ( "there is a layer \"wave\" already" ), std::string::npos ) << mHost.GetErrors () [ 0 ];
}

//----------------------------------------------------------------//
// Wrong joint numbers, reservations, loop modes, layer descriptions, meshes
// and rigs from scripts: each is logged and refused, none raises.
TEST_F ( QNAnimControllerTest, BadScriptArgumentsAreLoggedNeverRaised ) {

	Rig rig;
	rig.mJoints = {
		MakeJoint ( "root", { 0, 0, 0 }, { 0, 0, 0 }, { 1, 1, 1 }, 0xFFFF ),
		MakeJoint ( "arm", { 1, 0, 0 }, { 0, 0, 0 }, { 1, 1, 1 }, 0 ),
	};
	std::string setup =
		"rig = QNRigData.new () rig:load ( '" + this->Put ( "two.rig", Pack ( RIG_MAGIC, Write ( rig ))) + "' ) "
		"function fresh () local c = QNAnimController.new () c:initJointHierarchy ( rig ) c:reserveLayers ( 2 ) return c end "
		"function header ( name, mode ) return { name, nil, mode or 0, 1, 100, false } end";
	AKURunString ( setup.c_str ());

	const struct {
		const char*     mScript;
		const char*     mLogged;
	} cases [] = {
		{ "fresh ():setJointScl ( nil, 0 )",                                    "outside 1 to 2" },
		{ "fresh ():setJointScl ( nil, 999, 2 )",                               "outside 1 to 2" },
		{ "fresh ():setJointLoc ( nil, 0 / 0, 2 )",                             "outside 1 to 2" },
		{ "fresh ():setLinkedJointTransform ( 999, KGETransform.new ())",       "outside 1 to 2" },
		{ "fresh ():reserveLayers ( 2 )",                                       "reserved already" },
		{ "QNAnimController.new ():reserveLayers ( 300 )",                      "outside 0 to 255" },
		{ "fresh ():setAnimLoopMode ( 0, 9 )",                                  "outside 0 to 4" },
		{ "fresh ():setAnimLoopMode ( 0, 3 )",                                  "loop mode 3 does not wrap" },
		{ "fresh ():addLayerAndTracks { header ( 'a', 1 )}",                    "loop mode 1 does not wrap" },
		{ "fresh ():addLayerAndTracks { header ( 'a', 7 )}",                    "outside 0 to 4" },
		{ "fresh ():addLayerAndTracks { 'a' }",                                 "no layer header" },
		{ "fresh ():addLayerAndTracks {{ 1, nil, 0, 0, 100, false }}",          "names no layer" },
		{ "fresh ():addLayerAndTracks { header ( 'a' ), { 1 }}",                "entry 2 is no track" },
		{ "fresh ():addLayerAndTracks { header ( 'a' ), { 1, 2, {}}}",          "entry 2 names no dynamic mesh" },
		{ "fresh ():addLayerAndTracks { header ( 'a' ), { 1, 7, 0 }}",          "outside 1 to 3" },
		{ "fresh ():addLayerAndTracks { header ( 'a' ), { 1, 1, 3, 0, 9 }}",    "more than its track takes" },
		{ "fresh ():addLayerAndTracks { header ( 'a' ), { 1, 1, 3, 4294967295 }}", "links joint 4294967295; the skeleton has 2" },
		{ "local c = fresh () for _, n in ipairs { 'a', 'b', 'c' } do c:addLayerAndTracks { header ( n )} end", "all 2 layer slots are in use" },
		{ "fresh ():initRestPose ( 3, KGETransform.new ())",                    "outside 0 to 1" },
		{ "fresh ():initRestPose ( 1, KGETransform.new ())",                    "argument 3 is no dynamic mesh" },
		{ "fresh ():initJointHierarchy ( QNRigData.new ())",                    "the rig has not loaded" },
	};
	for ( const auto& test : cases ) {
		size_t before = mHost.GetErrors ().size ();
		AKURunString (( std::string ( "reached = false " ) + test.mScript + " reached = true" ).c_str ());
		std::string reported;
		for ( size_t i = before; i < mHost.GetErrors ().size (); ++i ) reported += mHost.GetErrors () [ i ];
		EXPECT_NE ( reported.find ( test.mLogged ), std::string::npos ) << test.mScript << ": " << reported;
		lua_State* L = AKUGetLuaState ();
		lua_getglobal ( L, "reached" );
		EXPECT_TRUE ( lua_toboolean ( L, -1 )) << test.mScript << " raised";
		lua_pop ( L, 1 );
	}
	// nothing of the refused track reaches the frame step on the workers
	AKURunString ( "playing = fresh () playing:addLayerAndTracks { header ( 'a' ), { 1, 1, 3, 4294967295 }} playing:start ()" );
	mHost.Frames ( 2, 1.0 );
	EXPECT_TRUE ( mAsserts.Expressions ().empty ());
}

//----------------------------------------------------------------//
// The skeleton drawn for debugging, each part flushed: the bone lines in
// magenta, the joint squares, then the x and y axes (red and green) together.
// The recorder, a base before the fixture, outlives the context: the
// device's tear-down still calls GL.
struct GLRecorderHolder {
	std::unique_ptr < GLRecorder > mGL;
};

class QNAnimControllerDrawTest : public GLRecorderHolder, public QNAnimControllerTest {};

TEST_F ( QNAnimControllerDrawTest, DebugDrawingDrawsBonesJointsAndAxes ) {

	QNAnimController& controller = this->MakeController ();
	mGL.reset ( new GLRecorder ());
	GLRecorder& gl = *mGL;
	KGEGfxDevice* device = KGEGfxDevice::Find ();
	ASSERT_NE ( device, nullptr );
	device->ReadContextCaps ();
	gl.Clear ();

	controller.GetSkeleton ().DebugDrawJointHierarchy ( nullptr, true );
	EXPECT_EQ ( gl.Count ( "DrawArrays" ), 3u );
	gl.Clear ();
	controller.GetSkeleton ().DebugDrawJointHierarchy ( nullptr, false );
	EXPECT_EQ ( gl.Count ( "DrawArrays" ), 2u );
}

//----------------------------------------------------------------//
// A root transform, tracker and linked transform that die are let go of:
// the joints keep the last root placement, nothing moves, nothing is read.
//----------------------------------------------------------------//
// The skeleton's and the layers' steps that the controller's own work does
// not call, under the controller's names: a joint set anew and one channel
// of it, the root transform copied once a frame, the layers sorted by
// priority and the winner of a property found.
TEST_F ( QNAnimControllerTest, TheControllerOffersTheSkeletonsAndTheLayersSteps ) {

	QNAnimController& controller = this->MakeController ();
	controller.SetJoint ( 1, { 4, 0, 0 }, { 0, 0, 0 }, { 1, 1, 1 }, 0 );
	controller.SetJointChannel ( 1, KGENode::AttrID < QNAnimController >( CHANNEL_X_LOC + 1 ), 5.0f );
	USAffine3D world;
	ASSERT_TRUE ( controller.GetJointWorldTransform ( 1, world ));
	EXPECT_FLOAT_EQ ( world.m [ 9 ], 4.0f );
	EXPECT_FLOAT_EQ ( world.m [ 10 ], 5.0f );

	KGETransform& root = this->Make < KGETransform >();
	root.SetLoc ( 10.0f, 0.0f, 0.0f );
	root.BuildTransforms ();
	controller.GetSkeleton ().SetRootTransform ( &root );
	controller.CacheRootTransform ();
	root.SetLoc ( 20.0f, 0.0f, 0.0f );
	root.BuildTransforms ();
	USAffine3D localToWorld;
	controller.CacheRootTransform ();
	EXPECT_TRUE ( controller.GetRootTransform ( &localToWorld, nullptr ));
	EXPECT_FLOAT_EQ ( localToWorld.m [ 9 ], 10.0f ) << "once a frame";
	controller.GetSkeleton ().Invalidate ();
	controller.CacheRootTransform ();
	controller.GetRootTransform ( &localToWorld, nullptr );
	EXPECT_FLOAT_EQ ( localToWorld.m [ 9 ], 20.0f ) << "the next frame";

	u32 low = controller.AddLayer ( "low", 1, 50 );
	u32 high = controller.AddLayer ( "high", 1, 200 );
	controller.AddTrack ( low, 0, QNAnimLayerStack::NO_CURVE, 1.0f, QNAnimLayerStack::TARGET_JOINT, nullptr, CHANNEL_X_LOC, 1 );
	controller.AddTrack ( high, 0, QNAnimLayerStack::NO_CURVE, 2.0f, QNAnimLayerStack::TARGET_JOINT, nullptr, CHANNEL_X_LOC, 1 );
	QNAnimController::Layer& lowLayer = const_cast < QNAnimController::Layer& >( *controller.GetLayerStack ().GetLayer ( low ));
	const QNAnimController::Track& lowTrack = lowLayer.mTracks [ 0 ];
	EXPECT_EQ ( controller.FindWinningTrack ( lowTrack.mTargetKey, nullptr ), &controller.GetLayerStack ().GetLayer ( high )->mTracks [ 0 ]);
	lowLayer.mPriority = 300;
	controller.SortActiveLayers ();
	EXPECT_EQ ( controller.FindWinningTrack ( lowTrack.mTargetKey, nullptr ), &lowTrack );
	EXPECT_EQ ( controller.FindWinningTrack ( lowTrack.mTargetKey, &lowTrack ), &controller.GetLayerStack ().GetLayer ( high )->mTracks [ 0 ]);
}

TEST_F ( QNAnimControllerTest, DeadTransformsAreLetGo ) {

	QNAnimController& controller = this->MakeController ();
	Clip clip;
	clip.mJointGroups = {{ 0, {{ CHANNEL_X_LOC, {{{ 0, 1.0f }, { 65535, 2.0f }}}}}}};
	u32 id = controller.GetLayerStack ().AddLayer ( "move", 1, QNAnimLayerStack::PRIORITY_NORMAL );
	controller.GetLayerStack ().SetLayerAnimData ( id, &this->MakeClip ( clip ), 2, true );

	KGETransform* transforms [ 3 ];
	for ( KGETransform*& transform : transforms ) {
		transform = new KGETransform ();
		transform->Retain ();
	}
	transforms [ 0 ]->SetLoc ( 5.0f, 0.0f, 0.0f );
	transforms [ 0 ]->BuildTransforms ();
	controller.GetSkeleton ().SetRootTransform ( transforms [ 0 ]);
	controller.GetSkeleton ().SetTracker ( transforms [ 1 ]);
	controller.GetSkeleton ().SetLinkedJointTransform ( 1, transforms [ 2 ]);
	controller.GetLayerStack ().SetPlaying ( true );
	controller.Update ( 0.1f, false );
	for ( KGETransform* transform : transforms ) {
		transform->Release ();
	}
	// the linked transform lives until its scheduled update is done
	mHost.Frames ( 1, 1.0 );

	controller.Update ( 0.1f, false );
	controller.ScheduleLinkedJointUpdates ();
	controller.ApplyTrackerTransform ();
	EXPECT_EQ ( controller.GetSkeleton ().GetLinkedJointTransform ( 1 ), nullptr );
	USAffine3D world;
	ASSERT_TRUE ( controller.GetSkeleton ().GetJointWorldTransform ( 1, world ));
	EXPECT_FLOAT_EQ ( world.m [ 9 ], 6.0f );
	controller.GetSkeleton ().SetTracker ( nullptr );
	controller.GetSkeleton ().SetLinkedJointTransform ( 1, nullptr );
}

} // namespace
