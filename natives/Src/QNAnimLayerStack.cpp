/*
 * Decides which layer's track drives each joint channel, mesh visibility and subset visibility,
 * and writes the winning values. AddLayer claims a slot with a fixed number of tracks. AddTrack
 * fills a track and lets it compete, by its target key and its layer's priority, for an entry in
 * mActiveTracks, the table of winners that all layers share. A step then takes two calls: Advance
 * moves the clips' times, and ApplyTracks has the winners write their values at those times.
 * RemoveLayer passes each entry its layer held to the best track left. ReserveLayers must come
 * first, then InitRestPose, so that something remains to fall back on.
 */
#include "natives/Src/QNAnimLayerStack.h"
#include "kgecore/anim/KGEAnimCurve.h"
#include "kgecore/core/KGELogMgr.h"
#include "kgecore/node/KGENode.h"

#include <cstring>
#include <limits>

// A declaration is enough, since the class serves here only as a template argument to AttrID.
class QNAnimController;

namespace {

// AddLayer hashes this text into the rest pose's layer id, as it does with any layer's name, so
// changing the text changes the id.
const char* const REST_POSE_NAME = "<Rest Pose>";

} // namespace

//================================================================//
// QNAnimLayerStack::Layer
//================================================================//

//----------------------------------------------------------------//
// The slot is free again; only a layer no longer active is cleared.
void QNAnimLayerStack::Layer::Clear () {

	// RemoveLayer clears the flag and sorts the layer out of mActiveLayers before it calls this.
	// Clearing an active layer would leave that list pointing at a slot marked free.
	KGE_ASSERT_TEXT ( !this->mIsActive, "!this->mIsActive" );
	this->mAnimInstance.reset ();      // before the clip it plays goes
	// The data is released through the holder, which is reached by mOwner, so mOwner has to be the
	// last member reset.
	this->mAnimData.Set ( this->mOwner->mHolder, nullptr );
	this->mLayerID = 0;
	this->mName = USHashedString ();
	this->mPriority = PRIORITY_NORMAL;
	this->mTracks.clear ();
	this->mOwner = nullptr;
}

//================================================================//
// QNAnimLayerStack::Track
//================================================================//

//----------------------------------------------------------------//
// A property whose mesh or joint is gone is passed over.
void QNAnimLayerStack::Track::Apply () {

	const QNAnimData::AnimInstance* instance = this->mOwner->mAnimInstance.get ();
	bool isCurve = this->mKind == TRACK_CURVE;
	// A curve track whose layer has no instance finds no clip curve either, and CurveValue then
	// falls back on mConstantValue.
	float value = isCurve ? this->CurveValue ( instance ? instance->mTime : 0.0f ) : this->mConstantValue;

	switch ( this->mTargetType ) {
		case TARGET_JOINT:
			// a value that is no finite number was told of when its clip loaded
			this->mOwner->mOwner->WriteJointValue ( *this, value );
			break;
		case TARGET_MESH_VISIBILITY:
			// A constant mesh track was written once by SetApplied and has nothing new to write
			// here.
			if ( isCurve ) {
				this->SetMeshVisibility ( value, false );
			}
			break;
		case TARGET_SUBSET_VISIBILITY:
			// A linked track is written on every pass even when constant, because the subset it
			// copies may have been shown or hidden since. An unlinked constant subset track keeps
			// what SetApplied wrote.
			if ( isCurve || ( this->mAnimLinkID != NO_SUBSET_LINK )) {
				this->SetMeshVisibility ( value, !isCurve );
			}
			break;
	}
}

//----------------------------------------------------------------//
const QNAnimData::AnimCurve* QNAnimLayerStack::Track::ClipCurve () const {

	const QNAnimData::AnimInstance* instance = this->mOwner ? this->mOwner->mAnimInstance.get () : nullptr;
	// The index is checked before use because NO_CURVE is negative and becomes a huge number once
	// cast to unsigned.
	if ( !instance || ( this->mCurveIndex < 0 ) || (( u32 )this->mCurveIndex >= instance->mClip.mCurves.size ())) return nullptr;
	return &instance->mClip.mCurves [ this->mCurveIndex ];
}

//----------------------------------------------------------------//
// A curve track's value at the time: the clip curve's, or its constant.
float QNAnimLayerStack::Track::CurveValue ( float time ) const {

	const QNAnimData::AnimCurve* curve = this->ClipCurve ();
	if ( !curve ) return this->mConstantValue;
	// A clip curve stored with one key has no engine curve, so its constant is the value at all
	// times.
	return curve->mCurve ? curve->mCurve->GetValue ( time ) : curve->mConstantValue;
}

//----------------------------------------------------------------//
// Applying writes the track's value once, curves at clip time 0.
void QNAnimLayerStack::Track::SetApplied ( bool applied ) {

	// The flag is set before the checks below, so a track that wins but has no usable curve still
	// counts as applied. Clearing it writes nothing: the property keeps its last value until
	// another track writes.
	this->mIsApplied = applied;
	if ( !applied ) return;

	bool isCurve = this->mKind == TRACK_CURVE;
	const QNAnimData::AnimCurve* curve = isCurve ? this->ClipCurve () : nullptr;
	// SetLayerAnimData gives a one-key curve NO_CURVE, which makes its track a constant one. A
	// curve track is therefore expected to have an engine curve here, and without one nothing is
	// written.
	if ( isCurve && ( !curve || !curve->mCurve )) {
		KGE_ASSERT_TEXT ( false, "curve" );
		return;
	}
	// Time 0 is used even when the clip is already further on; the next ApplyTracks writes the
	// value at the clip's own time.
	float value = isCurve ? curve->mCurve->GetValue ( 0.0f ) : this->mConstantValue;

	switch ( this->mTargetType ) {
		case TARGET_JOINT:
			this->mOwner->mOwner->WriteJointValue ( *this, value );
			break;
		case TARGET_MESH_VISIBILITY:
			this->SetMeshVisibility ( value, false );
			break;
		case TARGET_SUBSET_VISIBILITY:
			this->SetMeshVisibility ( value, this->mAnimLinkID != NO_SUBSET_LINK );
			break;
	}
}

//----------------------------------------------------------------//
// A subset track with a link copies the linked subset's visibility.
void QNAnimLayerStack::Track::SetMeshVisibility ( float value, bool link ) {

	QNDynamicMeshBase* mesh = this->mMeshTarget.Peek ();
	if ( !mesh ) return;
	if ( this->mTargetType == TARGET_MESH_VISIBILITY ) {
		// Exactly 0.5 hides the mesh; a value must be above it to show it.
		mesh->SetMeshVisible ( value > 0.5f );
		return;
	}
	// The linked subset belongs to the same mesh, and with a link the value is ignored.
	mesh->SetSubsetVisible ( this->mAttrIdSubsetIdx, link ? mesh->IsSubsetVisible ( this->mAnimLinkID ) : ( value > 0.5f ));
}

//----------------------------------------------------------------//
// A mesh or subset track whose mesh has died takes the stack's identity.
void QNAnimLayerStack::Track::UpdateTargetKey () {

	TargetKey& key = this->mTargetKey;
	key.mType = this->mTargetType;
	if ( this->mTargetType == TARGET_JOINT ) {
		// A channel a joint does not have drives nothing, and competes with
		// no channel it does have.
		u32 channel = this->mAttrIdSubsetIdx & 0xFFFF;
		// The mask lets a clip's track, whose index went through AttrID, match a rest pose track
		// that holds the plain channel. With nine channels a joint and the first numbered 3,
		// channel 4 of joint 2 gives the property 2 × 9 + 1 = 19.
		bool known = QNSkeleton::IsChannel ( channel );
		key.mIdentity = known ? 0 : 1;
		key.mProperty = known ? ( this->mAnimLinkID * QNSkeleton::CHANNELS_PER_JOINT ) + ( channel - QNSkeleton::CHANNEL_X_LOC ) : channel;
		return;
	}
	QNDynamicMeshBase* mesh = this->mMeshTarget.Get ();
	// This reads the layer's owner, so a track must have its mOwner set before its key is made.
	key.mIdentity = mesh ? ( uintptr_t )mesh : ( uintptr_t )this->mOwner->mOwner;
	key.mProperty = this->mTargetType == TARGET_SUBSET_VISIBILITY ? this->mAttrIdSubsetIdx + 1 : 0;
}

//================================================================//
// QNAnimLayerStack
//================================================================//

//----------------------------------------------------------------//
// Every track's key is remade first: a mesh may have died since.
u32 QNAnimLayerStack::AddLayer ( const char* name, u32 trackCount, s32 priority ) {

	// The result 0 means failure: no free slot, no name, or a name whose hash is 0, the id that
	// marks free slots.
	if ( this->mLayerCount >= this->mLayerCapacity ) {
		KGE_ASSERT ( 0 );
		return 0;
	}
	u32 layerID = name ? USHashedString::Hash ( name, strlen ( name )) : 0;
	if ( !layerID ) return 0;

	// Keys hold mesh addresses, and a new mesh may be given the address of one that has died.
	// Remaking the keys before new tracks are compared with them keeps the two apart.
	this->UpdateTargetKeys ();
	// Fewer layers than slots are in use, so a slot with the id 0 is there to be found.
	Layer* slot = this->FindLayer ( 0 );
	slot->mOwner = this;
	slot->mLayerID = layerID;
	slot->mName = USHashedString ( name );
	slot->mPriority = priority;
	// The winners' table keeps pointers to these elements, so the vector must not grow while the
	// layer is in use. That is why the number of tracks is asked for up front.
	slot->mTracks.assign ( trackCount, Track ());
	slot->mIsActive = true;
	// The active flag and the count both change before the sort, which asserts that the layers it
	// lists match the count.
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
void QNAnimLayerStack::AddTrack ( u32 layerID, u32 trackIndex, s32 curveIndex, float value, u32 targetType, QNDynamicMeshBase* mesh, u32 index, u32 link ) {

	Layer* layer = this->FindLayer ( layerID );
	// FindLayer finds a free slot for the id 0, so the id itself has to be tested too.
	if ( !layerID || !layer ) return;
	if ( trackIndex >= layer->mTracks.size ()) {
		KGE_ASSERT ( 0 );
		return;
	}

	Track& track = layer->mTracks [ trackIndex ];
	// The track may be a winner already. Its entry is handed on while its old key still stands;
	// overwriting it first would leave the entry holding a track for some other property.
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
	// The key is built from the owner, type, index, link and mesh, so it comes after all of them.
	track.UpdateTargetKey ();

	for ( Track*& entry : this->mActiveTracks ) {
		if ( !entry || !( entry->mTargetKey == track.mTargetKey )) continue;
		KGE_ASSERT_TEXT ( entry->mOwner, "activeTrack->mOwner" );
		// Only a lower priority loses: 100 against 1000 returns here, while 100 against 100 takes
		// the entry from the track that held it. The loser stays set in its layer, and UnseatTrack
		// can find it when the winner goes.
		if ( entry->mOwner && ( layer->mPriority < entry->mOwner->mPriority )) return;
		entry->SetApplied ( false );
		entry = &track;
		track.SetApplied ( true );
		return;
	}

	// A property no layer drives yet takes the first empty entry; when every
	// entry holds a winner (a layer drives what the rest pose does not) it
	// gets one of its own rather than going undriven.
	for ( Track*& entry : this->mActiveTracks ) {
		if ( entry ) continue;
		entry = &track;
		track.SetApplied ( true );
		return;
	}
	this->mActiveTracks.push_back ( &track );
	track.SetApplied ( true );
}

//----------------------------------------------------------------//
void QNAnimLayerStack::Advance ( float step ) {

	for ( u32 i = 0; i < this->mLayerCapacity; ++i ) {
		Layer& layer = this->mLayers [ i ];
		// Clips advance whether or not their tracks are winning, so a layer that takes over later
		// shows its clip at the time it has reached.
		if ( layer.mLayerID && layer.mAnimInstance ) {
			layer.mAnimInstance->Advance ( step );
		}
	}
}

//----------------------------------------------------------------//
void QNAnimLayerStack::ApplyTracks () {

	for ( Track* track : this->mActiveTracks ) {
		// An entry is null when its last winner left and no other track drives the property.
		if ( track && track->mOwner ) {
			track->Apply ();
		}
	}
}

//----------------------------------------------------------------//
// Removes the first slot in use at or above the priority until none is left.
void QNAnimLayerStack::ClearLayers ( s32 minPriority ) {

	// With a minimum of 100, layers at 100 and 1000 go and the rest pose at 1 stays. Each removal
	// frees a slot and the scan starts over, until a full pass finds nothing to remove.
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
u32 QNAnimLayerStack::CountActiveLayers ( s32 minPriority ) const {

	u32 count = 0;
	for ( u32 i = 0; i < this->mLayerCapacity; ++i ) {
		// The priority is a lower bound here, unlike in CountAnimsPlaying and FindInstance, which
		// match it exactly.
		count += ( this->mLayers [ i ].mLayerID && ( this->mLayers [ i ].mPriority >= minPriority )) ? 1 : 0;
	}
	return count;
}

//----------------------------------------------------------------//
u32 QNAnimLayerStack::CountAnimsPlaying ( s32 priority ) {

	u32 count = 0;
	this->ForEachInstance ( priority, [ &count ]( QNAnimData::AnimInstance& instance ) {
		count += instance.IsPlaying () ? 1 : 0;
	});
	return count;
}

//----------------------------------------------------------------//
QNAnimData::AnimInstance* QNAnimLayerStack::FindInstance ( s32 priority ) {

	QNAnimData::AnimInstance* found = nullptr;
	this->ForEachInstance ( priority, [ &found ]( QNAnimData::AnimInstance& instance ) {
		// ForEachInstance visits all matching slots and cannot be stopped, so later ones must not
		// replace the first.
		if ( !found ) found = &instance;
	});
	return found;
}

//----------------------------------------------------------------//
// The first slot with the id; the id 0 finds the first free slot.
QNAnimLayerStack::Layer* QNAnimLayerStack::FindLayer ( u32 layerID ) {

	for ( u32 i = 0; i < this->mLayerCapacity; ++i ) {
		if ( this->mLayers [ i ].mLayerID == layerID ) return &this->mLayers [ i ];
	}
	return nullptr;
}

//----------------------------------------------------------------//
// The first track with the key, from the highest-priority layer down and
// each layer's tracks in order.
QNAnimLayerStack::Track* QNAnimLayerStack::FindWinningTrack ( const TargetKey& key, const Track* except ) {

	for ( Layer* layer : this->mActiveLayers ) {
		for ( Track& track : layer->mTracks ) {
			// The exception matters when AddTrack refills a track of a layer that is still active:
			// the track would otherwise be found as its own successor. Tracks never set have no
			// owner and no meaningful key.
			if ( track.mOwner && ( &track != except ) && ( track.mTargetKey == key )) return &track;
		}
	}
	return nullptr;
}

//----------------------------------------------------------------//
template < typename FUNC >
void QNAnimLayerStack::ForEachInstance ( s32 priority, FUNC func ) {

	for ( u32 i = 0; i < this->mLayerCapacity; ++i ) {
		Layer& layer = this->mLayers [ i ];
		if ( !layer.mLayerID || !layer.mAnimInstance ) continue;
		// The priority 0 stands for all layers, so those at PRIORITY_MIN are reached only together
		// with the others.
		if (( priority != 0 ) && ( layer.mPriority != priority )) continue;
		func ( *layer.mAnimInstance );
	}
}

//----------------------------------------------------------------//
bool QNAnimLayerStack::GetRootMotion ( QNSkeleton::TrackerLocation& location ) const {

	if ( !this->mRootMotionLayer || !this->mRootMotionLayer->mAnimInstance ) return false;

	const QNAnimData::AnimInstance& instance = *this->mRootMotionLayer->mAnimInstance;
	for ( u32 axis = 0; axis < 3; ++axis ) {
		s32 curveIndex = this->mRootMotionCurves [ axis ];
		// An axis without a curve is marked unset and its value is left alone.
		location.mSet [ axis ] = ( curveIndex >= 0 ) && (( u32 )curveIndex < instance.mClip.mCurves.size ());
		if ( !location.mSet [ axis ]) continue;
		const QNAnimData::AnimCurve& curve = instance.mClip.mCurves [ curveIndex ];
		// SetLayerAnimData stores the curve's index for root motion even when the curve is a
		// constant one, so both kinds have to be handled here.
		location.mValue [ axis ] = curve.mCurve ? curve.mCurve->GetValue ( instance.mTime ) : curve.mConstantValue;
	}
	return true;
}

//----------------------------------------------------------------//
void QNAnimLayerStack::InitRestPose ( const std::vector < QNDynamicMeshBase* >& meshes ) {

	u32 totalJoints = this->mSkeleton.GetNumJoints ();
	u32 totalSubsets = 0;
	for ( QNDynamicMeshBase* mesh : meshes ) {
		totalSubsets += mesh ? mesh->GetSubsetCount () : 0;
	}
	// The total has to be exact, as AddLayer fixes the number of tracks. With 20 joints and two
	// meshes of 3 and 1 subsets it is 9 × 20 + 2 + 4 = 186. A null mesh counts for its own track
	// but has no subsets.
	u32 totalTracks = ( QNSkeleton::CHANNELS_PER_JOINT * totalJoints ) + ( u32 )meshes.size () + totalSubsets;
	u32 layerID = this->AddLayer ( REST_POSE_NAME, totalTracks, PRIORITY_REST );

	u32 trackIndex = 0;
	for ( u32 joint = 0; joint < totalJoints; ++joint ) {
		for ( u32 channel = QNSkeleton::CHANNEL_X_LOC; channel < QNSkeleton::CHANNEL_END; ++channel ) {
			// The pose is whatever the skeleton and meshes hold at this moment, so this must run
			// before a clip moves them.
			this->AddTrack ( layerID, trackIndex++, NO_CURVE, this->mSkeleton.GetJointChannel ( joint, channel ), TARGET_JOINT, nullptr, channel, joint );
		}
	}

	this->mMeshes.assign ( meshes.size (), KGEWeakPtr < QNDynamicMeshBase >());
	for ( size_t i = 0; i < meshes.size (); ++i ) {
		QNDynamicMeshBase* mesh = meshes [ i ];
		// Clips name meshes by their position in this list, so a null mesh keeps its place. Until
		// the list is filled, SetLayerAnimData skips a clip's mesh and subset curves.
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
bool QNAnimLayerStack::RemoveLayer ( u32 layerID ) {

	Layer* layer = layerID ? this->FindLayer ( layerID ) : nullptr;
	if ( !layer ) return false;

	// The slot may be given to another layer, whose clip must not be read with these curve
	// indices.
	if ( this->mRootMotionLayer == layer ) {
		this->mRootMotionLayer = nullptr;
		for ( s32& curve : this->mRootMotionCurves ) curve = NO_CURVE;
	}

	this->UpdateTargetKeys ();
	// The layer leaves the active list before its tracks are unseated. Otherwise FindWinningTrack
	// could hand an entry to another track of this same layer, which Clear then frees.
	layer->mIsActive = false;
	--this->mLayerCount;
	this->SortActiveLayers ();

	for ( Track& track : layer->mTracks ) {
		this->UnseatTrack ( track );
	}
	layer->Clear ();
	return true;
}

//----------------------------------------------------------------//
bool QNAnimLayerStack::ReserveLayers ( u32 count ) {

	KGE_ASSERT_TEXT ( !this->mLayers, "this->mLayers == 0" );
	// The array is made once and not replaced, because the active layers, the tracks' owners and
	// the winners' table point into it.
	if ( this->mLayers || ( count > MAX_LAYERS )) return false;
	this->mLayers.reset ( new Layer [ count ]);
	this->mLayerCapacity = count;
	this->mActiveLayers.reserve ( count );
	return true;
}

//----------------------------------------------------------------//
void QNAnimLayerStack::SetAnimLoopMode ( s32 priority, s32 mode ) {
	// This reaches instances that exist now; a clip set later takes the mode passed to
	// SetLayerAnimData.
	this->ForEachInstance ( priority, [ mode ]( QNAnimData::AnimInstance& instance ) {
		instance.mLoopMode = mode;
	});
}

//----------------------------------------------------------------//
void QNAnimLayerStack::SetAnimSpeed ( s32 priority, float speed ) {
	// A clip set later starts from the default speed of 1.
	this->ForEachInstance ( priority, [ speed ]( QNAnimData::AnimInstance& instance ) {
		instance.mSpeed = speed;
	});
}

//----------------------------------------------------------------//
// The layer with the id, or else the first slot; only constant joint
// tracks of the joint change, and an applied one writes at once.
void QNAnimLayerStack::SetJointTrackValues ( u32 layerID, u32 joint, const USMetaVec3D < float >* loc, const USMetaVec3D < float >* rot, const USMetaVec3D < float >* scl ) {

	Layer* layer = layerID ? this->FindLayer ( layerID ) : nullptr;
	if ( !layer || !layer->mOwner ) {
		if ( !this->mLayerCount ) return;
		// The first layer added, normally the rest pose, takes slot 0. If that slot is free by now
		// it has no tracks, and the loop below does nothing.
		layer = &this->mLayers [ 0 ];
	}
	KGE_ASSERT_TEXT ( joint < this->mSkeleton.GetNumJoints (), "jointIndex < this->mJoints.Size ()" );
	if ( joint >= this->mSkeleton.GetNumJoints ()) return;

	const USMetaVec3D < float >* vectors [] = { loc, rot, scl };
	for ( Track& track : layer->mTracks ) {
		// A clip's one-key curves make constant tracks as well, so in a clip's layer those are
		// changed too.
		if ( !track.mOwner || ( track.mTargetType != TARGET_JOINT ) || ( track.mKind != TRACK_CONSTANT ) || ( track.mAnimLinkID != joint )) continue;
		u32 channel = track.mAttrIdSubsetIdx & 0xFFFF;
		if ( !QNSkeleton::IsChannel ( channel )) continue;
		u32 offset = channel - QNSkeleton::CHANNEL_X_LOC;
		// The channels run in threes: location, rotation, scale. Offset 4 gives 4 / 3 = 1, the
		// rotation, and 4 % 3 = 1, its Y. A null vector leaves its three channels as they are.
		const USMetaVec3D < float >* vector = vectors [ offset / 3 ];
		if ( !vector ) continue;
		const float components [] = { vector->mX, vector->mY, vector->mZ };
		track.mConstantValue = components [ offset % 3 ];
		// A track that is not winning only stores the value, which is written if the track later
		// takes over.
		if ( track.mIsApplied ) {
			this->mSkeleton.SetJointChannel ( joint, channel, track.mConstantValue );
		}
	}
}

//----------------------------------------------------------------//
// Curve j of the clip drives track j of the layer. At priority 100 the root
// joint's location curves move the tracker instead.
void QNAnimLayerStack::SetLayerAnimData ( u32 layerID, QNAnimData* animData, s32 loopMode, bool rootMotion ) {

	Layer* layer = layerID ? this->FindLayer ( layerID ) : nullptr;
	if ( !layer ) return;
	rootMotion = rootMotion && ( layer->mPriority == PRIORITY_NORMAL );

	KGE_ASSERT_TEXT ( !layer->mAnimData.Get (), "this->mAnimData == false" );
	KGE_ASSERT_TEXT ( !layer->mAnimInstance, "!this->mAnimInstance" );
	// A layer takes a clip once. To play another, the layer has to be removed and added again.
	if ( layer->mAnimData.Get () || layer->mAnimInstance ) return;
	layer->mAnimData.Set ( this->mHolder, animData );
	const QNAnimData::AnimClip* clip = animData ? animData->GetClip () : nullptr;
	if ( !clip ) return;
	// The instance must exist before the tracks are added: a track that wins is written at once,
	// and it finds its curve through the instance. The instance refers to the clip without owning
	// it; the layer's mAnimData keeps the clip alive.
	layer->mAnimInstance.reset ( new QNAnimData::AnimInstance ( *clip, loopMode ));

	u32 skipped = 0;
	// Since track j belongs to curve j, the layer must have been added with at least as many
	// tracks as the clip has curves. Tracks of curves passed over stay unset.
	for ( u32 j = 0; j < clip->mCurves.size (); ++j ) {
		const QNAnimData::AnimCurve& curve = clip->mCurves [ j ];
		s32 curveIndex = curve.mCurve ? ( s32 )j : NO_CURVE;

		if ( curve.mTargetType == TARGET_JOINT ) {
			u32 channel = curve.mAttrIdSubsetIdx;
			if ( rootMotion && ( curve.mTargetIndex == 0 ) && ( channel >= QNSkeleton::CHANNEL_X_LOC ) && ( channel < QNSkeleton::CHANNEL_X_ROT )) {
				this->mRootMotionLayer = layer;
				this->mRootMotionCurves [ channel - QNSkeleton::CHANNEL_X_LOC ] = ( s32 )j;
				// The curve gets no track, so the root joint's own location stays with whichever
				// other layer drives it.
				continue;
			}
			if ( curve.mTargetIndex >= this->mSkeleton.GetNumJoints ()) {
				++skipped;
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
	// A clip made for another rig, or meshes a script did not give: a log
	// line, once per clip, not the assertion report.
	if ( skipped ) {
		KGELogMgr::Log ( KGELogMgr::LOG_WARNING, "QNAnimController: %u curves of the clip %s drive joints or meshes the controller does not have; they are skipped",
			skipped, animData->GetFilename ().c_str ());
	}
	layer->mAnimInstance->Start ();
}

//----------------------------------------------------------------//
void QNAnimLayerStack::SetPlaying ( bool playing ) {

	this->mIsPlaying = playing;
	for ( u32 i = 0; i < this->mLayerCapacity; ++i ) {
		Layer& layer = this->mLayers [ i ];
		if ( layer.mLayerID && layer.mAnimInstance ) {
			layer.mAnimInstance->mPlaying = playing;
		}
	}
}

//----------------------------------------------------------------//
// Highest priority first; of equal priorities the earlier slot.
void QNAnimLayerStack::SortActiveLayers () {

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
			// Each pass brings the highest priority left to place i, so 1, 100, 1000 becomes 1000,
			// 100, 1. FindWinningTrack relies on this order to stop at its first match.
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
void QNAnimLayerStack::UnseatTrack ( Track& track ) {

	for ( Track*& entry : this->mActiveTracks ) {
		if ( entry != &track ) continue;
		track.SetApplied ( false );
		// With no successor the entry becomes null, and AddTrack can reuse it for another
		// property. The property itself keeps the value last written.
		entry = this->FindWinningTrack ( track.mTargetKey, &track );
		if ( entry ) {
			entry->SetApplied ( true );
		}
		return;
	}
}

//----------------------------------------------------------------//
void QNAnimLayerStack::UpdateTargetKeys () {

	for ( u32 i = 0; i < this->mLayerCapacity; ++i ) {
		for ( Track& track : this->mLayers [ i ].mTracks ) {
			// An unset track is passed over because making its key may need its layer.
			if ( track.mOwner ) {
				track.UpdateTargetKey ();
			}
		}
	}
}

//----------------------------------------------------------------//
// A joint the skeleton does not have (it was built anew from a smaller
// rig) is passed over.
void QNAnimLayerStack::WriteJointValue ( Track& track, float value ) {

	if ( track.mAnimLinkID < this->mSkeleton.GetNumJoints ()) {
		this->mSkeleton.SetJointChannel ( track.mAnimLinkID, track.mAttrIdSubsetIdx, value );
	}
}

//----------------------------------------------------------------//
QNAnimLayerStack::QNAnimLayerStack ( KGELuaObject& holder, QNSkeleton& skeleton ) :
	mHolder ( holder ),
	mSkeleton ( skeleton ) {
}

//----------------------------------------------------------------//
QNAnimLayerStack::~QNAnimLayerStack () {
	// every layer, whatever priority a script gave it
	this->ClearLayers ( std::numeric_limits < s32 >::min ());
}
