#include "natives/Src/QNAnimController.h"
#include "kgecore/anim/KGEAnimCurve.h"
#include "kgecore/core/KGELogMgr.h"
#include "kgecore/gfx/KGEDraw.h"
#include "kgecore/gfx/KGEGLFuncs.h"
#include "kgecore/gfx/KGEGfxDevice.h"
#include "kgecore/lua/KGEDefaultArgs.h"
#include "kgecore/scene/KGELayer.h"
#include "kgecore/space/KGETransform.h"
#include "kgecore/sim/KGEAction.h"
#include "natives/Src/QNKavo.h"
#include "natives/Src/QNRigData.h"
#include "uslscore/math/USMatrix4x4.h"
#include "uslscore/profile/USProfilerScope.h"

#include <cmath>
#include <cstring>
#include <limits>

namespace {

// Axes whose pairwise dot products add up to more than this are sheared.
constexpr float SHEAR_THRESHOLD = 0.00001f;
// Where a joint that does not project is drawn: off any window.
constexpr float OFF_SCREEN = 1000.0f;
constexpr float JOINT_MARK_HALF_SIZE = 3.0f;
constexpr float AXIS_LENGTH = 0.1f;

constexpr u32 MAGENTA = 0xFFFF00FF;     // packed ABGR
constexpr u32 RED = 0xFF0000FF;
constexpr u32 GREEN = 0xFF00FF00;

const char* const REST_POSE_NAME = "<Rest Pose>";

typedef USMetaVec3D < float > Vec3;

//----------------------------------------------------------------//
Vec3 Axis ( const USAffine3D& mtx, u32 axis ) {
	return Vec3 { mtx.m [ 3 * axis ], mtx.m [ 3 * axis + 1 ], mtx.m [ 3 * axis + 2 ]};
}

//----------------------------------------------------------------//
void SetAxis ( USAffine3D& mtx, u32 axis, const Vec3& value ) {
	mtx.m [ 3 * axis ] = value.mX;
	mtx.m [ 3 * axis + 1 ] = value.mY;
	mtx.m [ 3 * axis + 2 ] = value.mZ;
}

//----------------------------------------------------------------//
float Dot ( const Vec3& a, const Vec3& b ) {
	return ( a.mX * b.mX ) + ( a.mY * b.mY ) + ( a.mZ * b.mZ );
}

//----------------------------------------------------------------//
Vec3 Cross ( const Vec3& a, const Vec3& b ) {
	return Vec3 {( a.mY * b.mZ ) - ( a.mZ * b.mY ), ( a.mZ * b.mX ) - ( a.mX * b.mZ ), ( a.mX * b.mY ) - ( a.mY * b.mX )};
}

//----------------------------------------------------------------//
Vec3 Normalize ( const Vec3& v ) {
	float length = sqrtf ( Dot ( v, v ));
	if ( length == 0.0f ) return v;
	return Vec3 { v.mX / length, v.mY / length, v.mZ / length };
}

//----------------------------------------------------------------//
Vec3 Scaled ( const Vec3& v, float s ) {
	return Vec3 { v.mX * s, v.mY * s, v.mZ * s };
}

//----------------------------------------------------------------//
// The axes rebuilt perpendicular, x kept, each keeping its length along its
// new direction; the translation stays.
void RemoveShear ( USAffine3D& mtx ) {

	Vec3 a = Axis ( mtx, 0 );
	Vec3 b = Axis ( mtx, 1 );
	Vec3 c = Axis ( mtx, 2 );
	if (( fabsf ( Dot ( a, b )) + fabsf ( Dot ( b, c )) + fabsf ( Dot ( a, c ))) <= SHEAR_THRESHOLD ) return;

	Vec3 z = Normalize ( Cross ( a, b ));
	Vec3 y = Normalize ( Cross ( z, a ));
	Vec3 x = Normalize ( Cross ( y, z ));
	SetAxis ( mtx, 0, Scaled ( x, Dot ( a, x )));
	SetAxis ( mtx, 1, Scaled ( y, Dot ( b, y )));
	SetAxis ( mtx, 2, Scaled ( z, Dot ( c, z )));
}

//----------------------------------------------------------------//
// The point through the window matrix, divided by w; false when w is 0 or
// not finite.
bool Project ( const USMatrix4x4& mtx, const Vec3& point, Vec3& out ) {
	USMetaVec4D < float > v;
	v.Init ( point.mX, point.mY, point.mZ, 1.0f );
	mtx.Transform ( v );
	if (( v.mW == 0.0f ) || !std::isfinite ( v.mW )) return false;
	out.Init ( v.mX / v.mW, v.mY / v.mW, v.mZ / v.mW );
	return true;
}

//----------------------------------------------------------------//
float* ChannelOf ( QNAnimController::Joint& joint, u32 channel ) {
	if (( channel < QNAnimController::CHANNEL_X_LOC ) || ( channel >= QNAnimController::CHANNEL_END )) return nullptr;
	USMetaVec3D < float >* vectors [] = { &joint.mLoc, &joint.mRot, &joint.mScl };
	u32 offset = channel - QNAnimController::CHANNEL_X_LOC;
	USMetaVec3D < float >& vector = *vectors [ offset / 3 ];
	float* components [] = { &vector.mX, &vector.mY, &vector.mZ };
	return components [ offset % 3 ];
}

} // namespace

//================================================================//
// QNAnimController: skeleton
//================================================================//

//----------------------------------------------------------------//
// Root motion sets the tracker's location from the root-motion layer's
// curves at its clip's time, on top of where the tracker was when set.
void QNAnimController::ApplyTrackerTransform () {

	KGETransform* tracker = this->mTracker.Get ();
	if ( !tracker || !this->mRootMotionLayer || !this->mRootMotionLayer->mAnimInstance ) return;

	const QNAnimData::AnimInstance& instance = *this->mRootMotionLayer->mAnimInstance;
	float location [ 3 ] = { this->mTrackerRestLoc.mX, this->mTrackerRestLoc.mY, this->mTrackerRestLoc.mZ };
	for ( u32 axis = 0; axis < 3; ++axis ) {
		s32 curveIndex = this->mRootMotionCurves [ axis ];
		if (( curveIndex < 0 ) || (( u32 )curveIndex >= instance.mClip.mCurves.size ())) continue;
		const QNAnimData::AnimCurve& curve = instance.mClip.mCurves [ curveIndex ];
		location [ axis ] = curve.mCurve ? curve.mCurve->GetValue ( instance.mTime ) : curve.mConstantValue;
	}
	tracker->SetLoc ( location [ 0 ], location [ 1 ], location [ 2 ]);
	tracker->ScheduleUpdate ();
}

//----------------------------------------------------------------//
// On a worker the root transform is only looked at: its inverse is made
// here from the copy, never asked of the transform, which may be shared.
void QNAnimController::CacheRootTransform () {

	if ( this->mRootCached ) return;
	KGETransform* root = this->mRootTransform.Peek ();
	if ( !root ) return;
	this->mRootLocalToWorld = root->GetLocalToWorldMtx ();
	this->mRootWorldToLocal.Inverse ( this->mRootLocalToWorld );
	this->mRootCached = true;
}

//----------------------------------------------------------------//
void QNAnimController::DebugDrawJointHierarchy ( KGELayer* layer, bool drawAxes ) {

	u32 total = this->mJoints.Size ();
	if ( !total ) return;
	this->UpdateJointHierarchy ( true );

	USMatrix4x4 window;
	window.Ident ();
	if ( layer ) {
		window = layer->GetWorldToWndMtx ();
	}

	std::vector < KGEDraw::Vec3 > bones;
	std::vector < KGEDraw::Vec2 > marks;
	std::vector < KGEDraw::Vec3 > xAxes;
	std::vector < KGEDraw::Vec3 > yAxes;
	const Vec3 offScreen { OFF_SCREEN, OFF_SCREEN, OFF_SCREEN };

	for ( u32 i = 1; i < total; ++i ) {
		const Joint& joint = this->mJoints [ i ];
		const USAffine3D& world = joint.mWorldMtx;
		Vec3 at = world.GetTranslation ();
		s32 parent = joint.mParentIndex;
		Vec3 parentAt = (( parent >= 0 ) && (( u32 )parent < total )) ? this->mJoints [ parent ].mWorldMtx.GetTranslation () : at;

		Vec3 p0, p1;
		bool projected = Project ( window, at, p0 ) && Project ( window, parentAt, p1 );
		if ( !projected ) {
			p0 = offScreen;
			p1 = offScreen;
		}
		bones.push_back ({ p0.mX, p0.mY, p0.mZ });
		bones.push_back ({ p1.mX, p1.mY, p1.mZ });

		const float s = JOINT_MARK_HALF_SIZE;
		KGEDraw::Vec2 corners [] = {{ p0.mX - s, p0.mY - s }, { p0.mX + s, p0.mY - s }, { p0.mX + s, p0.mY + s }, { p0.mX - s, p0.mY + s }};
		marks.insert ( marks.end (), { corners [ 0 ], corners [ 1 ], corners [ 2 ], corners [ 0 ], corners [ 2 ], corners [ 3 ]});

		if ( !drawAxes ) continue;
		std::vector < KGEDraw::Vec3 >* lines [] = { &xAxes, &yAxes };
		for ( u32 axis = 0; axis < 2; ++axis ) {
			Vec3 tip = at;
			tip.Add ( Scaled ( Axis ( world, axis ), AXIS_LENGTH ));
			Vec3 end = offScreen;
			if ( !projected || !Project ( window, tip, end )) {
				end = offScreen;
			}
			lines [ axis ]->push_back ({ p0.mX, p0.mY, p0.mZ });
			lines [ axis ]->push_back ({ end.mX, end.mY, end.mZ });
		}
	}

	KGEGfxDevice* device = KGEGfxDevice::Find ();
	if ( !device ) return;
	KGEDraw::Bind ();
	KGEDraw::DrawVertexArray3D ( bones.data (), ( u32 )bones.size (), MAGENTA, GL_LINES );
	device->Flush ();
	KGEDraw::DrawVertexArray ( marks.data (), ( u32 )marks.size (), MAGENTA, GL_TRIANGLES );
	device->Flush ();
	if ( drawAxes ) {
		KGEDraw::DrawVertexArray3D ( xAxes.data (), ( u32 )xAxes.size (), RED, GL_LINES );
		KGEDraw::DrawVertexArray3D ( yAxes.data (), ( u32 )yAxes.size (), GREEN, GL_LINES );
		device->Flush ();
	}
}

//----------------------------------------------------------------//
bool QNAnimController::GetCenterOfMass ( bool includeRoot, USMetaVec3D < float >& center ) {

	this->UpdateJointHierarchy ( true );
	center.Init ( 0.0f, 0.0f, 0.0f );
	u32 included = 0;
	for ( u32 i = 0; i < this->mJoints.Size (); ++i ) {
		included += this->IsIncluded ( i, includeRoot ) ? 1 : 0;
	}
	if ( !included ) return false;

	float weight = 1.0f / ( float )included;
	for ( u32 i = 0; i < this->mJoints.Size (); ++i ) {
		if ( !this->IsIncluded ( i, includeRoot )) continue;
		center.Add ( Scaled ( this->mJoints [ i ].mWorldMtx.GetTranslation (), weight ));
	}
	return true;
}

//----------------------------------------------------------------//
bool QNAnimController::GetJointWorldTransform ( u32 joint, USAffine3D& out ) {

	if ( joint >= this->mJoints.Size ()) return false;
	this->UpdateJointHierarchy ( true );
	out = this->mJoints [ joint ].mWorldMtx;
	return true;
}

//----------------------------------------------------------------//
KGETransform* QNAnimController::GetLinkedJointTransform ( u32 joint ) {
	return joint < this->mJoints.Size () ? this->mJoints [ joint ].mLinkedTransform.Get () : nullptr;
}

//----------------------------------------------------------------//
bool QNAnimController::GetRootTransform ( USAffine3D* localToWorld, USAffine3D* worldToLocal ) {

	this->CacheRootTransform ();
	if ( localToWorld ) *localToWorld = this->mRootLocalToWorld;
	if ( worldToLocal ) *worldToLocal = this->mRootWorldToLocal;
	return this->mRootCached;
}

//----------------------------------------------------------------//
// With no joint included the bounds are an empty box at the origin.
bool QNAnimController::GetWorldBounds ( bool includeRoot, USBox& bounds ) {

	this->UpdateJointHierarchy ( true );
	bool first = true;
	bounds.Init ( 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f );
	for ( u32 i = 0; i < this->mJoints.Size (); ++i ) {
		if ( !this->IsIncluded ( i, includeRoot )) continue;
		Vec3 at = this->mJoints [ i ].mWorldMtx.GetTranslation ();
		if ( first ) {
			bounds.InitPoint ( at );
			first = false;
		}
		else {
			bounds.GrowToPoint ( at );
		}
	}
	return !first;
}

//----------------------------------------------------------------//
void QNAnimController::InitJointHierarchy ( QNRigData& rig ) {

	if ( !rig.IsLoadSucceeded ()) return;

	this->UnlinkAllTransforms ();
	u16 total = rig.GetNumJoints ();
	this->mJoints.Init ( total );
	for ( u16 i = 0; i < total; ++i ) {
		const QNRigData::JointDef* def = rig.GetJointDef ( i );
		s32 parent = def->mParentIndex == QNRigData::NO_PARENT ? -1 : ( s32 )def->mParentIndex;
		this->SetJoint ( i, def->mLoc, def->mRot, def->mScl, parent );
	}
}

//----------------------------------------------------------------//
// A joint after the first without a parent takes the rig root as its
// parent: it is placed as the root joint is.
void QNAnimController::MakeModelMtx ( u32 index ) {

	Joint& joint = this->mJoints [ index ];
	if ( index == 0 ) {
		joint.mModelMtx = joint.mLocalMtx;
		return;
	}
	s32 parent = joint.mParentIndex;
	if (( parent < 0 ) || (( u32 )parent >= index )) {
		joint.mModelMtx = joint.mLocalMtx;
		return;
	}
	joint.mModelMtx.Multiply ( joint.mLocalMtx, this->mJoints [ parent ].mModelMtx );
	RemoveShear ( joint.mModelMtx );
}

//----------------------------------------------------------------//
void QNAnimController::ScheduleLinkedJointUpdates () {

	if ( !this->mNumLinkedTransforms ) return;
	s32 live = 0;
	for ( u32 i = 0; i < this->mJoints.Size (); ++i ) {
		KGETransform* linked = this->mJoints [ i ].mLinkedTransform.Get ();
		if ( linked ) {
			linked->ScheduleUpdate ();
			++live;
		}
	}
	this->mNumLinkedTransforms = live;
}

//----------------------------------------------------------------//
void QNAnimController::SetJoint ( u32 index, const USMetaVec3D < float >& loc, const USMetaVec3D < float >& rot, const USMetaVec3D < float >& scl, s32 parent ) {

	if ( index >= this->mJoints.Size ()) return;

	Joint& joint = this->mJoints [ index ];
	joint.mParentIndex = parent;
	joint.mLoc = loc;
	joint.mRot = rot;
	joint.mScl = scl;
	joint.mSclMultiplier.Init ( 1.0f, 1.0f, 1.0f );
	joint.mLocalMtx.SetScaleRotateTranslate ( scl.mX, scl.mY, scl.mZ, rot.mX, rot.mY, rot.mZ, loc.mX, loc.mY, loc.mZ );
	joint.mWorldMtx = joint.mLocalMtx;
	joint.mModelMtx.Ident ();

	if ( parent >= 0 ) {
		KGE_ASSERT_TEXT (( u32 )parent < index, "parentJointIndex < jointIndex" );
		if (( u32 )parent < index ) {
			joint.mWorldMtx.Multiply ( joint.mLocalMtx, this->mJoints [ parent ].mWorldMtx );
		}
	}
	this->mJointsValid = false;
}

//----------------------------------------------------------------//
// Only the low 16 bits of the attribute id name the channel.
void QNAnimController::SetJointChannel ( u32 joint, u32 attrID, float value ) {

	if ( joint >= this->mJoints.Size ()) return;
	float* channel = ChannelOf ( this->mJoints [ joint ], attrID & 0xFFFF );
	if ( !channel ) return;
	*channel = value;
	this->mJointsValid = false;
}

//----------------------------------------------------------------//
void QNAnimController::SetJointSclMultiplier ( u32 joint, const USMetaVec3D < float >& multiplier ) {

	KGE_ASSERT_TEXT ( joint < this->mJoints.Size (), "jointIndex < self->mJoints.Size ()" );
	if ( joint >= this->mJoints.Size ()) return;
	this->mJoints [ joint ].mSclMultiplier = multiplier;
	this->mJointsValid = false;
}

//----------------------------------------------------------------//
// The transform builds its matrices on top of the joint's world matrix.
void QNAnimController::SetLinkedJointTransform ( u32 joint, KGETransform* transform ) {

	if ( joint >= this->mJoints.Size ()) return;
	Joint& target = this->mJoints [ joint ];

	KGETransform* previous = target.mLinkedTransform.Get ();
	if ( previous ) {
		previous->SetAttachedMtx ( nullptr );
		previous->ScheduleUpdate ();
		--this->mNumLinkedTransforms;
	}
	target.mLinkedTransform.Set ( transform );
	if ( transform ) {
		transform->SetAttachedMtx ( &target.mWorldMtx );
		transform->ScheduleUpdate ();
		++this->mNumLinkedTransforms;
	}
}

//----------------------------------------------------------------//
void QNAnimController::SetRootTransform ( KGETransform* transform ) {
	this->mRootTransform.Set ( transform );
	this->mJointsValid = false;
	this->mRootCached = false;
}

//----------------------------------------------------------------//
void QNAnimController::SetTracker ( KGETransform* transform ) {

	KGETransform* previous = this->mTracker.Get ();
	if ( previous ) {
		previous->SetLoc ( this->mTrackerRestLoc.mX, this->mTrackerRestLoc.mY, this->mTrackerRestLoc.mZ );
		previous->ScheduleUpdate ();
	}
	this->mTracker.Set ( transform );
	if ( transform ) {
		const KGEAttrVec3D& loc = transform->GetLoc ();
		this->mTrackerRestLoc.Init ( loc.mX, loc.mY, loc.mZ );
	}
}

//----------------------------------------------------------------//
void QNAnimController::UnlinkAllTransforms () {

	for ( u32 i = 0; i < this->mJoints.Size (); ++i ) {
		KGETransform* linked = this->mJoints [ i ].mLinkedTransform.Get ();
		if ( linked ) {
			linked->SetAttachedMtx ( nullptr );
			linked->ScheduleUpdate ();
		}
		this->mJoints [ i ].mLinkedTransform.Set ( nullptr );
	}
	this->mNumLinkedTransforms = 0;
}

//----------------------------------------------------------------//
// Parents come before children, so one pass in index order does. A worker
// (scheduleLinked false) only looks at the weak pointers; the main thread's
// steps let go of the dead ones.
void QNAnimController::UpdateJointHierarchy ( bool scheduleLinked ) {

	if ( this->mJointsValid ) return;

	static USProfilerZone sZone ( "QNAnimController::UpdateJointHierarchy" );
	USProfilerScope scope ( sZone );

	this->CacheRootTransform ();
	if ( scheduleLinked ) {
		this->mNumLinkedTransforms = 0;
	}

	for ( u32 i = 0; i < this->mJoints.Size (); ++i ) {
		Joint& joint = this->mJoints [ i ];
		Vec3 scale = (( i == 0 ) && !this->mRootScalingEnabled ) ? Vec3 { 1.0f, 1.0f, 1.0f } : joint.mScl;
		scale.Init ( scale.mX * joint.mSclMultiplier.mX, scale.mY * joint.mSclMultiplier.mY, scale.mZ * joint.mSclMultiplier.mZ );
		joint.mLocalMtx.SetScaleRotateTranslate ( scale.mX, scale.mY, scale.mZ, joint.mRot.mX, joint.mRot.mY, joint.mRot.mZ, joint.mLoc.mX, joint.mLoc.mY, joint.mLoc.mZ );
		this->MakeModelMtx ( i );
		joint.mWorldMtx.Multiply ( joint.mModelMtx, this->mRootLocalToWorld );

		if ( !scheduleLinked ) continue;
		KGETransform* linked = joint.mLinkedTransform.Get ();
		if ( linked ) {
			linked->ScheduleUpdate ();
			++this->mNumLinkedTransforms;
		}
	}
	this->mJointsValid = true;
}

//================================================================//
// QNAnimController: layers and tracks
//================================================================//

//----------------------------------------------------------------//
// Every track's key is remade first: a mesh may have died since.
u32 QNAnimController::AddLayer ( const char* name, u32 trackCount, s32 priority ) {

	if ( this->mLayerCount >= this->mLayerCapacity ) {
		KGE_ASSERT ( 0 );
		return 0;
	}
	u32 layerID = name ? USHashedString::Hash ( name, strlen ( name )) : 0;
	if ( !layerID ) return 0;

	this->UpdateTargetKeys ();
	Layer* slot = this->FindLayer ( 0 );
	slot->mOwner = this;
	slot->mLayerID = layerID;
	slot->mName = USHashedString ( name );
	slot->mPriority = priority;
	slot->mTracks.assign ( trackCount, Track ());
	slot->mIsActive = true;
	++this->mLayerCount;
	this->SortActiveLayers ();

	// The rest pose, added first, normally has the most tracks; a larger
	// layer starts the table afresh.
	if ( this->mActiveTracks.size () < trackCount ) {
		this->mActiveTracks.assign ( trackCount, nullptr );
	}
	return layerID;
}

//----------------------------------------------------------------//
void QNAnimController::AddTrack ( u32 layerID, u32 trackIndex, s32 curveIndex, float value, u32 targetType, QNDynamicMeshBase* mesh, u32 index, u32 link ) {

	Layer* layer = this->FindLayer ( layerID );
	if ( !layerID || !layer ) return;
	if ( trackIndex >= layer->mTracks.size ()) {
		KGE_ASSERT ( 0 );
		return;
	}

	Track& track = layer->mTracks [ trackIndex ];
	this->UnseatTrack ( track );
	track = Track ();
	track.mConstantValue = value;
	track.mOwner = layer;
	track.mCurveIndex = curveIndex;
	track.mKind = curveIndex == NO_CURVE ? TRACK_CONSTANT : TRACK_CURVE;
	track.mAnimLinkID = targetType == TARGET_MESH_VISIBILITY ? MESH_LINK : link;
	track.mTargetType = targetType;
	if (( targetType == TARGET_MESH_VISIBILITY ) || ( targetType == TARGET_SUBSET_VISIBILITY )) {
		track.mMeshTarget.Set ( mesh );
	}
	track.mAttrIdSubsetIdx = index;
	this->UpdateTargetKey ( track );

	for ( Track*& entry : this->mActiveTracks ) {
		if ( !entry || !( entry->mTargetKey == track.mTargetKey )) continue;
		KGE_ASSERT_TEXT ( entry->mOwner, "activeTrack->mOwner" );
		if ( entry->mOwner && ( layer->mPriority < entry->mOwner->mPriority )) return;
		this->SetTrackApplied ( *entry, false );
		entry = &track;
		this->SetTrackApplied ( track, true );
		return;
	}

	for ( size_t i = 0; i < this->mActiveTracks.size (); ++i ) {
		if ( this->mActiveTracks [ i ]) continue;
		KGE_ASSERT ( i == trackIndex );
		this->mActiveTracks [ i ] = &track;
		this->SetTrackApplied ( track, true );
		return;
	}
	KGE_ASSERT_TEXT ( false, "bAdded" );
}

//----------------------------------------------------------------//
// A track applies where it has an owner; a property whose mesh or joint is
// gone is passed over.
void QNAnimController::ApplyTrack ( Track& track ) {

	const QNAnimData::AnimInstance* instance = track.mOwner->mAnimInstance.get ();
	bool isCurve = track.mKind == TRACK_CURVE;
	float value = isCurve ? this->CurveValue ( track, instance ? instance->mTime : 0.0f ) : track.mConstantValue;

	switch ( track.mTargetType ) {
		case TARGET_JOINT:
			if ( isCurve && !std::isfinite ( value ) && !track.mReported ) {
				track.mReported = true;
				KGE_ASSERT_TEXT ( false, "animValue == animValue && fabsf(animValue) != std::numeric_limits<float>::infinity()" );
			}
			this->WriteJointValue ( track, value );
			break;
		case TARGET_MESH_VISIBILITY:
			if ( isCurve ) {
				this->SetTrackMeshVisibility ( track, value, false );
			}
			break;
		case TARGET_SUBSET_VISIBILITY:
			if ( isCurve || ( track.mAnimLinkID != NO_SUBSET_LINK )) {
				this->SetTrackMeshVisibility ( track, value, !isCurve );
			}
			break;
	}
}

//----------------------------------------------------------------//
void QNAnimController::ClearLayer ( Layer& layer ) {

	KGE_ASSERT_TEXT ( !layer.mIsActive, "!this->mIsActive" );
	layer.mAnimInstance.reset ();      // before the clip it plays goes
	layer.mAnimData.Set ( *this, nullptr );
	layer.mLayerID = 0;
	layer.mName = USHashedString ();
	layer.mPriority = PRIORITY_NORMAL;
	layer.mTracks.clear ();
	layer.mOwner = nullptr;
}

//----------------------------------------------------------------//
// Removes the first slot in use at or above the priority until none is left.
void QNAnimController::ClearLayers ( s32 minPriority ) {

	for ( bool removed = true; removed; ) {
		removed = false;
		for ( u32 i = 0; i < this->mLayerCapacity; ++i ) {
			Layer& layer = this->mLayers [ i ];
			if ( layer.mLayerID && ( layer.mPriority >= minPriority )) {
				removed = this->RemoveLayer ( layer.mLayerID );
				break;
			}
		}
	}
}

//----------------------------------------------------------------//
const QNAnimData::AnimCurve* QNAnimController::ClipCurve ( const Track& track ) const {

	const QNAnimData::AnimInstance* instance = track.mOwner ? track.mOwner->mAnimInstance.get () : nullptr;
	if ( !instance || ( track.mCurveIndex < 0 ) || (( u32 )track.mCurveIndex >= instance->mClip.mCurves.size ())) return nullptr;
	return &instance->mClip.mCurves [ track.mCurveIndex ];
}

//----------------------------------------------------------------//
u32 QNAnimController::CountActiveLayers ( s32 minPriority ) const {

	u32 count = 0;
	for ( u32 i = 0; i < this->mLayerCapacity; ++i ) {
		count += ( this->mLayers [ i ].mLayerID && ( this->mLayers [ i ].mPriority >= minPriority )) ? 1 : 0;
	}
	return count;
}

//----------------------------------------------------------------//
u32 QNAnimController::CountAnimsPlaying ( s32 priority ) {

	u32 count = 0;
	this->ForEachInstance ( priority, [ &count ]( QNAnimData::AnimInstance& instance ) {
		count += instance.IsPlaying () ? 1 : 0;
	});
	return count;
}

//----------------------------------------------------------------//
// A curve track's value at the time: the clip curve's, or its constant.
float QNAnimController::CurveValue ( const Track& track, float time ) const {

	const QNAnimData::AnimCurve* curve = this->ClipCurve ( track );
	if ( !curve ) return track.mConstantValue;
	return curve->mCurve ? curve->mCurve->GetValue ( time ) : curve->mConstantValue;
}

//----------------------------------------------------------------//
QNAnimData::AnimInstance* QNAnimController::FindInstance ( s32 priority ) {

	QNAnimData::AnimInstance* found = nullptr;
	this->ForEachInstance ( priority, [ &found ]( QNAnimData::AnimInstance& instance ) {
		if ( !found ) found = &instance;
	});
	return found;
}

//----------------------------------------------------------------//
// The first slot with the id; the id 0 finds the first free slot.
QNAnimController::Layer* QNAnimController::FindLayer ( u32 layerID ) {

	for ( u32 i = 0; i < this->mLayerCapacity; ++i ) {
		if ( this->mLayers [ i ].mLayerID == layerID ) return &this->mLayers [ i ];
	}
	return nullptr;
}

//----------------------------------------------------------------//
// The first track with the key, from the highest-priority layer down and
// each layer's tracks in order.
QNAnimController::Track* QNAnimController::FindWinningTrack ( const TargetKey& key, const Track* except ) {

	for ( Layer* layer : this->mActiveLayers ) {
		for ( Track& track : layer->mTracks ) {
			if ( track.mOwner && ( &track != except ) && ( track.mTargetKey == key )) return &track;
		}
	}
	return nullptr;
}

//----------------------------------------------------------------//
template < typename FUNC >
void QNAnimController::ForEachInstance ( s32 priority, FUNC func ) {

	for ( u32 i = 0; i < this->mLayerCapacity; ++i ) {
		Layer& layer = this->mLayers [ i ];
		if ( !layer.mLayerID || !layer.mAnimInstance ) continue;
		if (( priority != 0 ) && ( layer.mPriority != priority )) continue;
		func ( *layer.mAnimInstance );
	}
}

//----------------------------------------------------------------//
// Nine constant tracks a joint, then a constant track for each mesh and
// each of its subsets, valued as they are now.
void QNAnimController::InitRestPose ( const std::vector < QNDynamicMeshBase* >& meshes ) {

	u32 totalJoints = this->mJoints.Size ();
	u32 totalSubsets = 0;
	for ( QNDynamicMeshBase* mesh : meshes ) {
		totalSubsets += mesh ? mesh->GetSubsetCount () : 0;
	}
	u32 totalTracks = ( CHANNELS_PER_JOINT * totalJoints ) + ( u32 )meshes.size () + totalSubsets;
	u32 layerID = this->AddLayer ( REST_POSE_NAME, totalTracks, PRIORITY_REST );

	u32 trackIndex = 0;
	for ( u32 joint = 0; joint < totalJoints; ++joint ) {
		for ( u32 channel = CHANNEL_X_LOC; channel < CHANNEL_END; ++channel ) {
			this->AddTrack ( layerID, trackIndex++, NO_CURVE, *ChannelOf ( this->mJoints [ joint ], channel ), TARGET_JOINT, nullptr, channel, joint );
		}
	}

	this->mMeshes.assign ( meshes.size (), KGEWeakPtr < QNDynamicMeshBase >());
	for ( size_t i = 0; i < meshes.size (); ++i ) {
		QNDynamicMeshBase* mesh = meshes [ i ];
		this->mMeshes [ i ].Set ( mesh );
		this->AddTrack ( layerID, trackIndex++, NO_CURVE, ( mesh && mesh->IsMeshVisible ()) ? 1.0f : 0.0f, TARGET_MESH_VISIBILITY, mesh, 0, 0 );
		u32 subsets = mesh ? mesh->GetSubsetCount () : 0;
		for ( u32 subset = 0; subset < subsets; ++subset ) {
			this->AddTrack ( layerID, trackIndex++, NO_CURVE, mesh->IsSubsetVisible ( subset ) ? 1.0f : 0.0f, TARGET_SUBSET_VISIBILITY, mesh, subset, NO_SUBSET_LINK );
		}
	}
	KGE_ASSERT_TEXT ( trackIndex == totalTracks, "trackIdx == numAnimTracks" );
}

//----------------------------------------------------------------//
bool QNAnimController::RemoveLayer ( u32 layerID ) {

	Layer* layer = layerID ? this->FindLayer ( layerID ) : nullptr;
	if ( !layer ) return false;

	if ( this->mRootMotionLayer == layer ) {
		this->mRootMotionLayer = nullptr;
		for ( s32& curve : this->mRootMotionCurves ) curve = NO_CURVE;
	}

	this->UpdateTargetKeys ();
	layer->mIsActive = false;
	--this->mLayerCount;
	this->SortActiveLayers ();

	for ( Track& track : layer->mTracks ) {
		this->UnseatTrack ( track );
	}
	this->ClearLayer ( *layer );
	return true;
}

//----------------------------------------------------------------//
bool QNAnimController::ReserveLayers ( u32 count ) {

	KGE_ASSERT_TEXT ( !this->mLayers, "this->mLayers == 0" );
	if ( this->mLayers || ( count > MAX_LAYERS )) return false;
	this->mLayers.reset ( new Layer [ count ]);
	this->mLayerCapacity = count;
	this->mActiveLayers.reserve ( count );
	return true;
}

//----------------------------------------------------------------//
void QNAnimController::SetAnimLoopMode ( s32 priority, s32 mode ) {
	this->ForEachInstance ( priority, [ mode ]( QNAnimData::AnimInstance& instance ) {
		instance.mLoopMode = mode;
		instance.mReportedMode = false;
	});
}

//----------------------------------------------------------------//
void QNAnimController::SetAnimSpeed ( s32 priority, float speed ) {
	this->ForEachInstance ( priority, [ speed ]( QNAnimData::AnimInstance& instance ) {
		instance.mSpeed = speed;
	});
}

//----------------------------------------------------------------//
// The layer with the id, or else the first slot; only constant joint
// tracks of the joint change, and an applied one writes at once.
void QNAnimController::SetJointTrackValues ( u32 layerID, u32 joint, const USMetaVec3D < float >* loc, const USMetaVec3D < float >* rot, const USMetaVec3D < float >* scl ) {

	Layer* layer = layerID ? this->FindLayer ( layerID ) : nullptr;
	if ( !layer || !layer->mOwner ) {
		if ( !this->mLayerCount ) return;
		layer = &this->mLayers [ 0 ];
	}
	KGE_ASSERT_TEXT ( joint < this->mJoints.Size (), "jointIndex < this->mJoints.Size ()" );
	if ( joint >= this->mJoints.Size ()) return;

	const USMetaVec3D < float >* vectors [] = { loc, rot, scl };
	for ( Track& track : layer->mTracks ) {
		if ( !track.mOwner || ( track.mTargetType != TARGET_JOINT ) || ( track.mKind != TRACK_CONSTANT ) || ( track.mAnimLinkID != joint )) continue;
		u32 channel = track.mAttrIdSubsetIdx & 0xFFFF;
		if (( channel < CHANNEL_X_LOC ) || ( channel >= CHANNEL_END )) continue;
		u32 offset = channel - CHANNEL_X_LOC;
		const USMetaVec3D < float >* vector = vectors [ offset / 3 ];
		if ( !vector ) continue;
		const float components [] = { vector->mX, vector->mY, vector->mZ };
		track.mConstantValue = components [ offset % 3 ];
		if ( track.mIsApplied ) {
			this->SetJointChannel ( joint, channel, track.mConstantValue );
		}
	}
}

//----------------------------------------------------------------//
// Curve j of the clip drives track j of the layer. At priority 100 the root
// joint's location curves move the tracker instead.
void QNAnimController::SetLayerAnimData ( u32 layerID, QNAnimData* animData, s32 loopMode, bool rootMotion ) {

	Layer* layer = layerID ? this->FindLayer ( layerID ) : nullptr;
	if ( !layer ) return;
	rootMotion = rootMotion && ( layer->mPriority == PRIORITY_NORMAL );

	KGE_ASSERT_TEXT ( !layer->mAnimData.Get (), "this->mAnimData == false" );
	KGE_ASSERT_TEXT ( !layer->mAnimInstance, "!this->mAnimInstance" );
	if ( layer->mAnimData.Get () || layer->mAnimInstance ) return;
	layer->mAnimData.Set ( *this, animData );
	const QNAnimData::AnimClip* clip = animData ? animData->GetClip () : nullptr;
	if ( !clip ) return;
	layer->mAnimInstance.reset ( new QNAnimData::AnimInstance ( *clip, loopMode ));

	u32 skipped = 0;
	for ( u32 j = 0; j < clip->mCurves.size (); ++j ) {
		const QNAnimData::AnimCurve& curve = clip->mCurves [ j ];
		s32 curveIndex = curve.mCurve ? ( s32 )j : NO_CURVE;

		if ( curve.mTargetType == TARGET_JOINT ) {
			u32 channel = curve.mAttrIdSubsetIdx;
			if ( rootMotion && ( curve.mTargetIndex == 0 ) && ( channel >= CHANNEL_X_LOC ) && ( channel < CHANNEL_X_ROT )) {
				this->mRootMotionLayer = layer;
				this->mRootMotionCurves [ channel - CHANNEL_X_LOC ] = ( s32 )j;
				continue;
			}
			this->AddTrack ( layerID, j, curveIndex, curve.mConstantValue, TARGET_JOINT, nullptr, KGENode::AttrID < QNAnimController >( channel ), curve.mTargetIndex );
			continue;
		}

		QNDynamicMeshBase* mesh = curve.mTargetIndex < this->mMeshes.size () ? this->mMeshes [ curve.mTargetIndex ].Get () : nullptr;
		if ( !mesh ) {
			++skipped;
			continue;
		}
		if ( curve.mTargetType == TARGET_MESH_VISIBILITY ) {
			this->AddTrack ( layerID, j, curveIndex, curve.mConstantValue, TARGET_MESH_VISIBILITY, mesh, 0, 0 );
		}
		else if ( curve.mAttrIdSubsetIdx < mesh->GetSubsetCount ()) {
			this->AddTrack ( layerID, j, curveIndex, curve.mConstantValue, TARGET_SUBSET_VISIBILITY, mesh, curve.mAttrIdSubsetIdx, NO_SUBSET_LINK );
		}
		else {
			KGELogMgr::Print ( "WARNING: animCurve.mAttrIdSubsetIdx >= meshTarget->GetNumSubsets(): %d >= %d\n", ( int )curve.mAttrIdSubsetIdx, ( int )mesh->GetSubsetCount ());
		}
	}
	// Data a script chose, so a log line, once per clip, not the assertion report.
	if ( skipped ) {
		KGELogMgr::Log ( KGELogMgr::LOG_WARNING, "QNAnimController: %u curves of the clip %s drive meshes the controller does not have; they are skipped",
			skipped, animData->GetFilename ().c_str ());
	}
	layer->mAnimInstance->Start ();
}

//----------------------------------------------------------------//
void QNAnimController::SetPlaying ( bool playing ) {

	this->mIsPlaying = playing;
	for ( u32 i = 0; i < this->mLayerCapacity; ++i ) {
		Layer& layer = this->mLayers [ i ];
		if ( layer.mLayerID && layer.mAnimInstance ) {
			layer.mAnimInstance->mPlaying = playing;
		}
	}
}

//----------------------------------------------------------------//
// Applying writes the track's value once, curves at clip time 0.
void QNAnimController::SetTrackApplied ( Track& track, bool applied ) {

	track.mIsApplied = applied;
	if ( !applied ) return;

	bool isCurve = track.mKind == TRACK_CURVE;
	const QNAnimData::AnimCurve* curve = isCurve ? this->ClipCurve ( track ) : nullptr;
	if ( isCurve && ( !curve || !curve->mCurve )) {
		KGE_ASSERT_TEXT ( false, "curve" );
		return;
	}
	float value = isCurve ? curve->mCurve->GetValue ( 0.0f ) : track.mConstantValue;

	switch ( track.mTargetType ) {
		case TARGET_JOINT:
			this->WriteJointValue ( track, value );
			break;
		case TARGET_MESH_VISIBILITY:
			this->SetTrackMeshVisibility ( track, value, false );
			break;
		case TARGET_SUBSET_VISIBILITY:
			this->SetTrackMeshVisibility ( track, value, track.mAnimLinkID != NO_SUBSET_LINK );
			break;
	}
}

//----------------------------------------------------------------//
// A subset track with a link copies the linked subset's visibility.
void QNAnimController::SetTrackMeshVisibility ( Track& track, float value, bool link ) {

	QNDynamicMeshBase* mesh = track.mMeshTarget.Peek ();
	if ( !mesh ) return;
	if ( track.mTargetType == TARGET_MESH_VISIBILITY ) {
		mesh->SetMeshVisible ( value > 0.5f );
		return;
	}
	mesh->SetSubsetVisible ( track.mAttrIdSubsetIdx, link ? mesh->IsSubsetVisible ( track.mAnimLinkID ) : ( value > 0.5f ));
}

//----------------------------------------------------------------//
// Highest priority first; of equal priorities the earlier slot.
void QNAnimController::SortActiveLayers () {

	this->mActiveLayers.clear ();
	for ( u32 i = 0; i < this->mLayerCapacity; ++i ) {
		Layer& layer = this->mLayers [ i ];
		if ( layer.mLayerID && layer.mIsActive ) {
			this->mActiveLayers.push_back ( &layer );
		}
	}
	KGE_ASSERT_TEXT ( this->mActiveLayers.size () == this->mLayerCount, "numActiveLayers == this->mLayerCount" );

	size_t total = this->mActiveLayers.size ();
	for ( size_t i = 0; i < total; ++i ) {
		size_t best = i;
		for ( size_t j = i + 1; j < total; ++j ) {
			if ( this->mActiveLayers [ j ]->mPriority > this->mActiveLayers [ best ]->mPriority ) best = j;
		}
		std::swap ( this->mActiveLayers [ i ], this->mActiveLayers [ best ]);
	}
}

//----------------------------------------------------------------//
// The track leaves the winners' table, and the next track that drives its
// property, if any, takes its entry. The entry is found by the track
// itself, not its key: two properties of dead meshes share a key, and no
// entry may go on pointing at a track that is about to be freed.
void QNAnimController::UnseatTrack ( Track& track ) {

	for ( Track*& entry : this->mActiveTracks ) {
		if ( entry != &track ) continue;
		this->SetTrackApplied ( track, false );
		entry = this->FindWinningTrack ( track.mTargetKey, &track );
		if ( entry ) {
			this->SetTrackApplied ( *entry, true );
		}
		return;
	}
}

//----------------------------------------------------------------//
// The frame step, on a worker: clips advance, winners write, joints update.
void QNAnimController::Update ( float step, bool scheduleLinked ) {

	this->mJointsValid = false;
	this->mRootCached = false;
	float dt = step * g_globalTimeScale;
	if ( !this->mIsPlaying || KGEAction::IsPausedByType ( KGEAction::ACTIONTYPE_GAMEPLAY )) return;

	for ( u32 i = 0; i < this->mLayerCapacity; ++i ) {
		Layer& layer = this->mLayers [ i ];
		if ( layer.mLayerID && layer.mAnimInstance ) {
			layer.mAnimInstance->Advance ( dt );
		}
	}
	for ( Track* track : this->mActiveTracks ) {
		if ( track && track->mOwner ) {
			this->ApplyTrack ( *track );
		}
	}
	if ( !scheduleLinked || this->mNumLinkedTransforms ) {
		this->UpdateJointHierarchy ( scheduleLinked );
	}
}

//----------------------------------------------------------------//
void QNAnimController::UpdateTargetKey ( Track& track ) {

	TargetKey& key = track.mTargetKey;
	key.mType = track.mTargetType;
	if ( track.mTargetType == TARGET_JOINT ) {
		// A channel a joint does not have drives nothing, and competes with
		// no channel it does have.
		u32 channel = track.mAttrIdSubsetIdx & 0xFFFF;
		bool known = ( channel >= CHANNEL_X_LOC ) && ( channel < CHANNEL_END );
		key.mIdentity = known ? 0 : 1;
		key.mProperty = known ? ( track.mAnimLinkID * CHANNELS_PER_JOINT ) + ( channel - CHANNEL_X_LOC ) : channel;
		return;
	}
	QNDynamicMeshBase* mesh = track.mMeshTarget.Get ();
	key.mIdentity = mesh ? ( uintptr_t )mesh : ( uintptr_t )this;
	key.mProperty = track.mTargetType == TARGET_SUBSET_VISIBILITY ? track.mAttrIdSubsetIdx + 1 : 0;
}

//----------------------------------------------------------------//
void QNAnimController::UpdateTargetKeys () {

	for ( u32 i = 0; i < this->mLayerCapacity; ++i ) {
		for ( Track& track : this->mLayers [ i ].mTracks ) {
			if ( track.mOwner ) {
				this->UpdateTargetKey ( track );
			}
		}
	}
}

//----------------------------------------------------------------//
// False for a joint the skeleton does not have, which is reported once.
bool QNAnimController::WriteJointValue ( Track& track, float value ) {

	if ( track.mAnimLinkID >= this->mJoints.Size ()) {
		if ( !track.mReported ) {
			track.mReported = true;
			KGE_ASSERT_TEXT ( false, "jointIndex < this->mOwner->mOwner->mJoints.Size ()" );
		}
		return false;
	}
	this->SetJointChannel ( track.mAnimLinkID, track.mAttrIdSubsetIdx, value );
	return true;
}

//----------------------------------------------------------------//
QNAnimController::QNAnimController () {

	RTTI_BEGIN
		RTTI_EXTEND ( KGELuaObject )
	RTTI_END

	this->mRootLocalToWorld.Ident ();
	this->mRootWorldToLocal.Ident ();
	QNKavo* kavo = KGEGlobals::Find < QNKavo >();
	if ( kavo ) {
		kavo->AddAnimController ( *this );
	}
}

//----------------------------------------------------------------//
QNAnimController::~QNAnimController () {

	QNKavo* kavo = KGEGlobals::Find < QNKavo >();
	if ( kavo ) {
		kavo->RemoveAnimController ( *this );
	}
	// every layer, whatever priority a script gave it
	this->ClearLayers ( std::numeric_limits < s32 >::min ());
	this->UnlinkAllTransforms ();
}

//================================================================//
// QNAnimController: Lua
//================================================================//

namespace {

// What the first entry of a layer description says.
struct LayerHeader {
	std::string     mName;
	QNAnimData*     mAnimData = nullptr;
	s64             mLoopMode = QNAnimData::AnimInstance::LOOP_ONCE;
	s64             mExtraTracks = 0;
	s64             mPriority = QNAnimController::PRIORITY_NORMAL;
	bool            mRootMotion = false;
};

// One further entry: a track beyond the clip's curves.
struct ExtraTrack {
	float               mValue = 0.0f;
	s64                 mTargetType = 0;
	QNDynamicMeshBase*  mMesh = nullptr;
	s64                 mIndex = 0;
	s64                 mLink = 0;
};

const int HEADER_VALUES = 6;
const int MIN_TRACK_VALUES = 3;
const int MAX_TRACK_VALUES = 5;
const s64 HIGHEST_LOOP_MODE = QNAnimData::AnimInstance::LOOP_ALT;

//----------------------------------------------------------------//
// The priority argument, any 32-bit integer.
bool PriorityArg ( KGELuaState& state, int index, s32 fallback, s32& priority ) {
	return state.IntegerArg < s32 >( index, fallback, priority );
}

//----------------------------------------------------------------//
// Pushes entry key of the table at the index; a guard restores the stack.
int PushEntry ( KGELuaState& state, int table, int key ) {
	state.PushFieldAt ( table, key );
	return state.AbsoluteIndex ( -1 );
}

//----------------------------------------------------------------//
bool ReadHeader ( KGELuaState& state, int entry, LayerHeader& header ) {

	if ( !state.IsOfType ( entry, LUA_TTABLE )) {
		KGELogMgr::LogForState ( state, KGELogMgr::LOG_ERROR, "QNAnimController:addLayerAndTracks: the first entry is no layer header" );
		return false;
	}
	int values = ( int )lua_objlen ( state, entry );
	if ( values != HEADER_VALUES ) {
		KGELogMgr::LogForState ( state, KGELogMgr::LOG_WARNING, "QNAnimController:addLayerAndTracks: the layer header has %d values, not %d", values, HEADER_VALUES );
	}
	KGELuaStateGuard guard ( state );
	int name = PushEntry ( state, entry, 1 );
	if ( !state.IsOfType ( name, LUA_TSTRING )) {
		KGELogMgr::LogForState ( state, KGELogMgr::LOG_ERROR, "QNAnimController:addLayerAndTracks: the layer header names no layer" );
		return false;
	}
	header.mName = state.ValueOr < std::string >( name, "" );
	header.mAnimData = state.GetObjectArg < QNAnimData >( PushEntry ( state, entry, 2 ), false );
	header.mRootMotion = state.ValueOr < bool >( PushEntry ( state, entry, 6 ), false );
	return state.RangedIntegerArg ( PushEntry ( state, entry, 3 ), 0, HIGHEST_LOOP_MODE, header.mLoopMode, header.mLoopMode )
		&& state.RangedIntegerArg ( PushEntry ( state, entry, 4 ), 0, QNAnimController::MAX_EXTRA_TRACKS, 0, header.mExtraTracks )
		&& state.RangedIntegerArg ( PushEntry ( state, entry, 5 ), INT32_MIN, INT32_MAX, header.mPriority, header.mPriority );
}

//----------------------------------------------------------------//
// A joint track takes the value, the type, the channel's attribute id and
// one of the skeleton's joints; mesh and subset tracks take the mesh after
// the type, then the subset and the subset whose visibility they copy.
bool ReadExtraTrack ( KGELuaState& state, int entry, int position, u32 joints, ExtraTrack& track ) {

	int values = state.IsOfType ( entry, LUA_TTABLE ) ? ( int )lua_objlen ( state, entry ) : 0;
	if (( values < MIN_TRACK_VALUES ) || ( values > MAX_TRACK_VALUES )) {
		KGELogMgr::LogForState ( state, KGELogMgr::LOG_ERROR, "QNAnimController:addLayerAndTracks: entry %d is no track of %d to %d values", position, MIN_TRACK_VALUES, MAX_TRACK_VALUES );
		return false;
	}
	KGELuaStateGuard guard ( state );
	int value = PushEntry ( state, entry, 1 );
	if ( !KGENumberArgs::AreFinite ( state, value, value )) return false;
	track.mValue = state.ValueOr < float >( value, 0.0f );
	if ( !state.RangedIntegerArg ( PushEntry ( state, entry, 2 ), QNAnimController::TARGET_JOINT, QNAnimController::TARGET_SUBSET_VISIBILITY, 0, track.mTargetType )) return false;

	int next = 3;
	if ( track.mTargetType != QNAnimController::TARGET_JOINT ) {
		track.mMesh = state.GetObjectArg < QNDynamicMeshBase >( PushEntry ( state, entry, next++ ), false );
		if ( !track.mMesh ) {
			KGELogMgr::LogForState ( state, KGELogMgr::LOG_ERROR, "QNAnimController:addLayerAndTracks: entry %d names no dynamic mesh", position );
			return false;
		}
	}
	if ( values > next + 1 ) {
		KGELogMgr::LogForState ( state, KGELogMgr::LOG_WARNING, "QNAnimController:addLayerAndTracks: entry %d has %d values, more than its track takes", position, values );
	}
	bool subset = track.mTargetType == QNAnimController::TARGET_SUBSET_VISIBILITY;
	if ( !state.RangedIntegerArg ( PushEntry ( state, entry, next ), 0, UINT32_MAX, 0, track.mIndex )
		|| !state.RangedIntegerArg ( PushEntry ( state, entry, next + 1 ), subset ? -1 : 0, subset ? UINT16_MAX : UINT32_MAX, subset ? -1 : 0, track.mLink )) return false;
	if (( track.mTargetType == QNAnimController::TARGET_JOINT ) && ( track.mLink >= joints )) {
		KGELogMgr::LogForState ( state, KGELogMgr::LOG_ERROR, "QNAnimController:addLayerAndTracks: entry %d links joint %lld; the skeleton has %u", position, ( long long )track.mLink, joints );
		return false;
	}
	return true;
}

} // namespace

//----------------------------------------------------------------//
// Whether a layer can be added, with a log line when it cannot.
bool QNAnimController::CheckFreeSlot ( KGELuaState& state, const char* function ) {

	QNAnimController* self = state.GetObjectArg < QNAnimController >( 1, false );
	if ( self->mLayerCount < self->mLayerCapacity ) return true;
	KGELogMgr::LogForState ( state, KGELogMgr::LOG_ERROR, "QNAnimController:%s: all %u layer slots are in use (reserveLayers sets their number)", function, self->mLayerCapacity );
	return false;
}

//----------------------------------------------------------------//
// A joint number from 1 to the joint count, as the 0-based index.
bool QNAnimController::JointArg ( KGELuaState& state, int index, u32& joint ) {

	QNAnimController* self = state.GetObjectArg < QNAnimController >( 1, false );
	s64 number = 0;
	if ( !state.RangedIntegerArg ( index, 1, self->mJoints.Size (), 0, number ) || !number ) return false;
	joint = ( u32 )( number - 1 );
	return true;
}

//----------------------------------------------------------------//
void QNAnimController::RegisterClassTable ( KGELuaState& state ) {

	KGE_LUA_CONSTANT ( state, TRACK_CURVE );
	KGE_LUA_CONSTANT ( state, TRACK_CONSTANT );
	KGE_LUA_CONSTANT ( state, TARGET_JOINT );
	KGE_LUA_CONSTANT ( state, TARGET_MESH_VISIBILITY );
	KGE_LUA_CONSTANT ( state, TARGET_SUBSET_VISIBILITY );
	KGE_LUA_CONSTANT ( state, PRIORITY_MIN );
	KGE_LUA_CONSTANT ( state, PRIORITY_REST );
	KGE_LUA_CONSTANT ( state, PRIORITY_NORMAL );
	KGE_LUA_CONSTANT ( state, PRIORITY_OVERLAY );
}

//----------------------------------------------------------------//
void QNAnimController::RegisterInterfaceTable ( KGELuaState& state ) {

	static const luaL_Reg methods [] = {
		{ "setRootTransform",           _setRootTransform },
		{ "initJointHierarchy",         _initJointHierarchy },
		{ "initRestPose",               _initRestPose },
		{ "enableAnimationRootScaling", _enableAnimationRootScaling },
		{ "setJointLoc",                _setJointLoc },
		{ "setJointRot",                _setJointRot },
		{ "setJointScl",                _setJointScl },
		{ "getLinkedJointTransform",    _getLinkedJointTransform },
		{ "setLinkedJointTransform",    _setLinkedJointTransform },
		{ "reserveLayers",              _reserveLayers },
		{ "clearLayers",                _clearLayers },
		{ "removeLayer",                _removeLayer },
		{ "getLayerPriority",           _getLayerPriority },
		{ "addLayerAndTracks",          _addLayerAndTracks },
		{ "setTrackerTransform",        _setTrackerTransform },
		{ "getNumActiveLayers",         _getNumActiveLayers },
		{ "getNumAnimsPlaying",         _getNumAnimsPlaying },
		{ "getAnimTime",                _getAnimTime },
		{ "getAnimLoopCount",           _getAnimLoopCount },
		{ "setAnimSpeed",               _setAnimSpeed },
		{ "setAnimLoopMode",            _setAnimLoopMode },
		{ "start",                      _start },
		{ "stop",                       _stop },
		{ "updateLast",                 _updateLast },
		{ "getWorldBounds",             _getWorldBounds },
		{ "getCenterOfMass",            _getCenterOfMass },
		{ "setDebugName",               _setDebugName },
		{ "debugDrawJointHierarchy",    _debugDrawJointHierarchy },
		{ nullptr, nullptr },
	};
	KGELuaClass::SetFunctions ( state, methods );
}

//----------------------------------------------------------------//
// The x, y, z at arguments 4 to 6 of the joint setters: x the fallback
// when it is no finite number, y and z x.
USMetaVec3D < float > QNAnimController::ReadJointVector ( KGELuaState& state, float fallback ) {
	float x = KGEDefaultArgs::Number < float >( state, 4, fallback );
	return KGEDefaultArgs::Vec3 ( state, 4, { x, x, x });
}

//----------------------------------------------------------------//
// setJointLoc (vector 0) and setJointRot (vector 1) alike: an x that is no
// finite number reads as 0, a y or z as x.
int QNAnimController::SetJointTrackVector ( lua_State* L, u32 vector ) {
	KGE_LUA_SETUP ( QNAnimController, "U" )

	u32 joint;
	if ( !JointArg ( state, 3, joint )) return 0;
	USMetaVec3D < float > value = ReadJointVector ( state, 0.0f );
	const char* name = state.ValueOr < const char* >( 2, nullptr );
	u32 layerID = name ? USHashedString::Hash ( name, strlen ( name )) : 0;
	self->SetJointTrackValues ( layerID, joint, vector == 0 ? &value : nullptr, vector == 1 ? &value : nullptr, nullptr );
	return 0;
}

//----------------------------------------------------------------//
// lua: id = controller:addLayerAndTracks ( description )
// The description is an array: the header { name, animData, loopMode,
// extraTracks, priority, rootMotion }, then one entry per extra track. A
// malformed header adds nothing; a malformed track entry is left out.
int QNAnimController::_addLayerAndTracks ( lua_State* L ) {
	KGE_LUA_SETUP ( QNAnimController, "U" )

	LayerHeader header;
	if ( !state.IsOfType ( 2, LUA_TTABLE ) || !ReadHeader ( state, PushEntry ( state, 2, 1 ), header ) || !CheckFreeSlot ( state, "addLayerAndTracks" )) {
		state.PushU32 ( 0 );
		return 1;
	}

	QNAnimData::AnimClip* clip = header.mAnimData ? header.mAnimData->GetClip () : nullptr;
	u32 curves = clip ? clip->mNumCurves : 0;
	u32 layerID = self->AddLayer ( header.mName.c_str (), curves + ( u32 )header.mExtraTracks, ( s32 )header.mPriority );
	if ( !layerID ) {
		KGELogMgr::LogForState ( state, KGELogMgr::LOG_ERROR, "QNAnimController:addLayerAndTracks: \"%s\" is no layer name", header.mName.c_str ());
		state.PushU32 ( 0 );
		return 1;
	}
	self->SetLayerAnimData ( layerID, header.mAnimData, ( s32 )header.mLoopMode, header.mRootMotion );

	int entries = ( int )lua_objlen ( state, 2 );
	for ( int k = 1; k < entries; ++k ) {
		KGELuaStateGuard guard ( state );
		ExtraTrack track;
		if ( !ReadExtraTrack ( state, PushEntry ( state, 2, k + 1 ), k + 1, self->GetNumJoints (), track )) continue;
		self->AddTrack ( layerID, curves + k - 1, NO_CURVE, track.mValue, ( u32 )track.mTargetType, track.mMesh, ( u32 )track.mIndex, ( u32 )track.mLink );
	}
	state.PushU32 ( layerID );
	return 1;
}

//----------------------------------------------------------------//
// lua: controller:clearLayers ( [ minPriority ])
int QNAnimController::_clearLayers ( lua_State* L ) {
	KGE_LUA_SETUP ( QNAnimController, "U" )
	s32 priority;
	if ( !PriorityArg ( state, 2, PRIORITY_MIN, priority )) return 0;
	self->ClearLayers ( priority );
	return 0;
}

//----------------------------------------------------------------//
// lua: controller:debugDrawJointHierarchy ( [ layer ])
// Bones, joints and their x and y axes, through the layer's window matrix.
int QNAnimController::_debugDrawJointHierarchy ( lua_State* L ) {
	KGE_LUA_SETUP ( QNAnimController, "U" )
	self->DebugDrawJointHierarchy ( state.GetObjectArg < KGELayer >( 2, false ), true );
	return 0;
}

//----------------------------------------------------------------//
// lua: controller:enableAnimationRootScaling ( [ enable ])
int QNAnimController::_enableAnimationRootScaling ( lua_State* L ) {
	KGE_LUA_SETUP ( QNAnimController, "U" )
	self->SetRootScalingEnabled ( state.ValueOr < bool >( 2, true ));
	return 0;
}

//----------------------------------------------------------------//
// lua: count = controller:getAnimLoopCount ( [ priority ])
int QNAnimController::_getAnimLoopCount ( lua_State* L ) {
	KGE_LUA_SETUP ( QNAnimController, "U" )
	s32 priority;
	if ( !PriorityArg ( state, 2, 0, priority )) return 0;
	QNAnimData::AnimInstance* instance = self->FindInstance ( priority );
	state.PushInt ( instance ? instance->mLoopCount : 0 );
	return 1;
}

//----------------------------------------------------------------//
// lua: time = controller:getAnimTime ( [ priority ])
int QNAnimController::_getAnimTime ( lua_State* L ) {
	KGE_LUA_SETUP ( QNAnimController, "U" )
	s32 priority;
	if ( !PriorityArg ( state, 2, 0, priority )) return 0;
	QNAnimData::AnimInstance* instance = self->FindInstance ( priority );
	state.PushFloat ( instance ? instance->mTime : 0.0f );
	return 1;
}

//----------------------------------------------------------------//
// lua: x, y, z = controller:getCenterOfMass ( [ includeRoot ])
int QNAnimController::_getCenterOfMass ( lua_State* L ) {
	KGE_LUA_SETUP ( QNAnimController, "U" )
	USMetaVec3D < float > center;
	self->GetCenterOfMass ( state.ValueOr < bool >( 2, true ), center );
	return state.PushVec3 ( center );
}

//----------------------------------------------------------------//
// lua: priority = controller:getLayerPriority ( name )
int QNAnimController::_getLayerPriority ( lua_State* L ) {
	KGE_LUA_SETUP ( QNAnimController, "US" )
	const char* name = state.ValueOr < const char* >( 2, "" );
	const Layer* layer = self->GetLayer ( USHashedString::Hash ( name, strlen ( name )));
	state.PushInt ( layer ? layer->mPriority : 0 );
	return 1;
}

//----------------------------------------------------------------//
// lua: transform = controller:getLinkedJointTransform ( joint )
int QNAnimController::_getLinkedJointTransform ( lua_State* L ) {
	KGE_LUA_SETUP ( QNAnimController, "UN" )
	u32 joint;
	if ( !JointArg ( state, 2, joint )) return 0;
	state.PushObject ( self->GetLinkedJointTransform ( joint ));
	return 1;
}

//----------------------------------------------------------------//
// lua: count = controller:getNumActiveLayers ( [ minPriority ])
// The default leaves the rest pose out.
int QNAnimController::_getNumActiveLayers ( lua_State* L ) {
	KGE_LUA_SETUP ( QNAnimController, "U" )
	s32 priority;
	if ( !PriorityArg ( state, 2, PRIORITY_REST + 1, priority )) return 0;
	state.PushU32 ( self->CountActiveLayers ( priority ));
	return 1;
}

//----------------------------------------------------------------//
// lua: count = controller:getNumAnimsPlaying ( [ priority ])
int QNAnimController::_getNumAnimsPlaying ( lua_State* L ) {
	KGE_LUA_SETUP ( QNAnimController, "U" )
	s32 priority;
	if ( !PriorityArg ( state, 2, 0, priority )) return 0;
	state.PushU32 ( self->CountAnimsPlaying ( priority ));
	return 1;
}

//----------------------------------------------------------------//
// lua: xMin, yMin, zMin, xMax, yMax, zMax = controller:getWorldBounds ( [ includeRoot ])
// With no joint included, all six are 0.
int QNAnimController::_getWorldBounds ( lua_State* L ) {
	KGE_LUA_SETUP ( QNAnimController, "U" )
	USBox bounds;
	self->GetWorldBounds ( state.ValueOr < bool >( 2, true ), bounds );
	state.PushVec3 ( bounds.mMin );
	state.PushVec3 ( bounds.mMax );
	return 6;
}

//----------------------------------------------------------------//
// lua: controller:initJointHierarchy ( rig )
// A rig that has not loaded leaves the joints as they are.
int QNAnimController::_initJointHierarchy ( lua_State* L ) {
	KGE_LUA_SETUP ( QNAnimController, "UU" )
	QNRigData* rig = state.GetObjectArg < QNRigData >( 2, true );
	if ( !rig ) return 0;
	if ( !rig->IsLoadSucceeded ()) {
		KGELogMgr::LogForState ( state, KGELogMgr::LOG_ERROR, "QNAnimController:initJointHierarchy: the rig has not loaded" );
		return 0;
	}
	self->InitJointHierarchy ( *rig );
	return 0;
}

//----------------------------------------------------------------//
// lua: controller:initRestPose ( count, mesh1, ... )
// An argument that is no dynamic mesh counts as a mesh that has died.
int QNAnimController::_initRestPose ( lua_State* L ) {
	KGE_LUA_SETUP ( QNAnimController, "UN" )
	s64 count = 0;
	if ( !state.RangedIntegerArg ( 2, 0, lua_gettop ( state ) - 2, 0, count ) || !CheckFreeSlot ( state, "initRestPose" )) return 0;

	std::vector < QNDynamicMeshBase* > meshes (( size_t )count, nullptr );
	for ( int i = 0; i < ( int )count; ++i ) {
		meshes [ i ] = state.GetObjectArg < QNDynamicMeshBase >( 3 + i, false );
		if ( !meshes [ i ]) {
			KGELogMgr::LogForState ( state, KGELogMgr::LOG_ERROR, "QNAnimController:initRestPose: argument %d is no dynamic mesh", 3 + i );
		}
	}
	self->InitRestPose ( meshes );
	return 0;
}

//----------------------------------------------------------------//
// lua: removed = controller:removeLayer ( name )
int QNAnimController::_removeLayer ( lua_State* L ) {
	KGE_LUA_SETUP ( QNAnimController, "US" )
	const char* name = state.ValueOr < const char* >( 2, "" );
	state.PushBool ( self->RemoveLayer ( USHashedString::Hash ( name, strlen ( name ))));
	return 1;
}

//----------------------------------------------------------------//
// lua: controller:reserveLayers ( [ count ])
// Once per controller, at most 255 slots.
int QNAnimController::_reserveLayers ( lua_State* L ) {
	KGE_LUA_SETUP ( QNAnimController, "U" )
	s64 count = 0;
	if ( !state.RangedIntegerArg ( 2, 0, MAX_LAYERS, 0, count )) return 0;
	if ( self->mLayers ) {
		KGELogMgr::LogForState ( state, KGELogMgr::LOG_ERROR, "QNAnimController:reserveLayers: the layers were reserved already" );
		return 0;
	}
	self->ReserveLayers (( u32 )count );
	return 0;
}

//----------------------------------------------------------------//
// lua: controller:setAnimLoopMode ( [ priority, mode ])
// Modes 0 (once), 1, 2 and 4 (loop), 3; others are refused.
int QNAnimController::_setAnimLoopMode ( lua_State* L ) {
	KGE_LUA_SETUP ( QNAnimController, "U" )
	s32 priority;
	s64 mode;
	if ( !PriorityArg ( state, 2, 0, priority ) || !state.RangedIntegerArg ( 3, 0, HIGHEST_LOOP_MODE, 0, mode )) return 0;
	self->SetAnimLoopMode ( priority, ( s32 )mode );
	return 0;
}

//----------------------------------------------------------------//
// lua: controller:setAnimSpeed ( [ priority, speed ])
// A speed that is no finite number reads as 1.
int QNAnimController::_setAnimSpeed ( lua_State* L ) {
	KGE_LUA_SETUP ( QNAnimController, "U" )
	s32 priority;
	if ( !PriorityArg ( state, 2, 0, priority )) return 0;
	self->SetAnimSpeed ( priority, KGEDefaultArgs::Number < float >( state, 3, 1.0f ));
	return 0;
}

//----------------------------------------------------------------//
// lua: controller:setDebugName ( name )
int QNAnimController::_setDebugName ( lua_State* L ) {
	KGE_LUA_SETUP ( QNAnimController, "US" )
	self->mDebugName = USHashedString ( state.ValueOr < const char* >( 2, nullptr ));
	return 0;
}

//----------------------------------------------------------------//
// lua: controller:setJointLoc ( layerName, joint, [ x, y, z ])
// Without a layer (nil) the first slot's tracks, normally the rest pose's.
int QNAnimController::_setJointLoc ( lua_State* L ) {
	return SetJointTrackVector ( L, 0 );
}

//----------------------------------------------------------------//
// lua: controller:setJointRot ( layerName, joint, [ x, y, z ])
int QNAnimController::_setJointRot ( lua_State* L ) {
	return SetJointTrackVector ( L, 1 );
}

//----------------------------------------------------------------//
// lua: controller:setJointScl ( any, joint, [ x, y, z ])
// A factor on the joint's animated scale: an x that is no finite number
// reads as 1, a y or z as x.
int QNAnimController::_setJointScl ( lua_State* L ) {
	KGE_LUA_SETUP ( QNAnimController, "U" )
	u32 joint;
	if ( !JointArg ( state, 3, joint )) return 0;
	self->SetJointSclMultiplier ( joint, ReadJointVector ( state, 1.0f ));
	return 0;
}

//----------------------------------------------------------------//
// lua: controller:setLinkedJointTransform ( joint, transform )
// Anything but a transform unlinks the joint's.
int QNAnimController::_setLinkedJointTransform ( lua_State* L ) {
	KGE_LUA_SETUP ( QNAnimController, "UN" )
	u32 joint;
	if ( !JointArg ( state, 2, joint )) return 0;
	self->SetLinkedJointTransform ( joint, state.GetObjectArg < KGETransform >( 3, false ));
	return 0;
}

//----------------------------------------------------------------//
// lua: controller:setRootTransform ( transform )
int QNAnimController::_setRootTransform ( lua_State* L ) {
	KGE_LUA_SETUP ( QNAnimController, "UU" )
	self->SetRootTransform ( state.GetObjectArg < KGETransform >( 2, true ));
	return 0;
}

//----------------------------------------------------------------//
// lua: controller:setTrackerTransform ( [ transform ])
int QNAnimController::_setTrackerTransform ( lua_State* L ) {
	KGE_LUA_SETUP ( QNAnimController, "U" )
	self->SetTracker ( state.GetObjectArg < KGETransform >( 2, true ));
	return 0;
}

//----------------------------------------------------------------//
// lua: controller:start ()
int QNAnimController::_start ( lua_State* L ) {
	KGE_LUA_SETUP ( QNAnimController, "U" )
	self->SetPlaying ( true );
	return 0;
}

//----------------------------------------------------------------//
// lua: controller:stop ()
int QNAnimController::_stop ( lua_State* L ) {
	KGE_LUA_SETUP ( QNAnimController, "U" )
	self->SetPlaying ( false );
	return 0;
}

//----------------------------------------------------------------//
// lua: controller:updateLast ()
// The controller's frame job is queued last, its main-thread steps run last.
int QNAnimController::_updateLast ( lua_State* L ) {
	KGE_LUA_SETUP ( QNAnimController, "U" )
	QNKavo* kavo = KGEGlobals::Find < QNKavo >();
	if ( kavo ) {
		kavo->AddAnimController ( *self );
	}
	return 0;
}
