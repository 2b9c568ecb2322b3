#ifndef QN_ANIM_LAYER_STACK_H
#define QN_ANIM_LAYER_STACK_H

#include "kgecore/core/KGEWeakPtr.h"
#include "kgecore/lua/KGELuaObject.h"
#include "natives/Src/QNAnimData.h"
#include "natives/Src/QNDynamicMeshBase.h"
#include "natives/Src/QNSkeleton.h"
#include "uslscore/util/USHashedString.h"

#include <memory>
#include <vector>

//================================================================//
// QNAnimLayerStack
//================================================================//
// The named layers that drive a skeleton and its meshes. Each layer has a
// priority, a fixed number of tracks and perhaps a clip whose curves drive
// them. Each track drives one property: a joint channel, a mesh's
// visibility or a subset's; for every property only the track of the
// highest-priority layer that drives it is applied, and when its layer
// goes the next one takes over. The rest pose, a layer at priority 1 with a
// constant track for everything, is the last to take over. The clips it
// plays hold on to their data through the holder, the object the stack
// belongs to.
class QNAnimLayerStack {
public:

	enum {
		TRACK_CURVE         = 1,
		TRACK_CONSTANT      = 2,
	};

	enum {
		TARGET_JOINT                = QNAnimData::TARGET_JOINT,
		TARGET_MESH_VISIBILITY      = QNAnimData::TARGET_MESH_VISIBILITY,
		TARGET_SUBSET_VISIBILITY    = QNAnimData::TARGET_SUBSET_VISIBILITY,
	};

	enum {
		PRIORITY_MIN        = 0,
		PRIORITY_REST       = 1,
		PRIORITY_NORMAL     = 100,      // the only priority whose clip moves the tracker
		PRIORITY_OVERLAY    = 1000,
	};

	// The slot count is kept in a byte.
	static constexpr u32 MAX_LAYERS = 255;
	// A mesh track's link: it copies no subset.
	static constexpr u32 MESH_LINK = 0xFEFEFEFE;
	static constexpr u32 NO_SUBSET_LINK = 0xFFFFFFFF;
	static constexpr s32 NO_CURVE = -1;

	//================================================================//
	// TargetKey
	//================================================================//
	// The property a track drives: a joint channel, a mesh's visibility or
	// a subset's. Tracks compete exactly when their keys are equal.
	struct TargetKey {
		u32             mType = 0;
		uintptr_t       mIdentity = 0;      // the mesh, or the stack for a dead mesh
		u32             mProperty = 0;      // joint × 9 + channel - 3, or subset + 1

		bool operator == ( const TargetKey& other ) const {
			return ( this->mType == other.mType ) && ( this->mIdentity == other.mIdentity ) && ( this->mProperty == other.mProperty );
		}
	};

	class Layer;

	//================================================================//
	// Track
	//================================================================//
	struct Track {
		Layer*          mOwner = nullptr;   // null: not set
		u32             mKind = TRACK_CONSTANT;
		s32             mCurveIndex = NO_CURVE;
		float           mConstantValue = 0.0f;
		u32             mAnimLinkID = 0;    // the joint, the subset copied, or MESH_LINK
		u32             mTargetType = 0;
		u32             mAttrIdSubsetIdx = 0;
		KGEWeakPtr < QNDynamicMeshBase > mMeshTarget;
		TargetKey       mTargetKey;
		bool            mIsApplied = false;

		//----------------------------------------------------------------//
		// The winner of its property writes the value at its clip's time.
		void            Apply               ();
		const QNAnimData::AnimCurve* ClipCurve () const;
		float           CurveValue          ( float time ) const;
		// Becoming the winner writes the value once, curves at clip time 0.
		void            SetApplied          ( bool applied );
		void            SetMeshVisibility   ( float value, bool link );
		void            UpdateTargetKey     ();
	};

	//================================================================//
	// Layer
	//================================================================//
	class Layer {
	public:

		QNAnimLayerStack*   mOwner = nullptr;   // null: a free slot
		USHashedString      mName;
		u32                 mLayerID = 0;       // the name's hash; 0 for a free slot
		s32                 mPriority = PRIORITY_NORMAL;
		KGELuaSharedPtr < QNAnimData > mAnimData;
		std::unique_ptr < QNAnimData::AnimInstance > mAnimInstance;
		std::vector < Track > mTracks;          // fixed in number when added
		bool                mIsActive = false;

		//----------------------------------------------------------------//
		void                Clear           ();
	};

private:

	KGELuaObject&                   mHolder;
	QNSkeleton&                     mSkeleton;
	std::unique_ptr < Layer [] >    mLayers;
	u32                             mLayerCapacity = 0;
	u32                             mLayerCount = 0;
	std::vector < Layer* >          mActiveLayers;      // highest priority first
	std::vector < Track* >          mActiveTracks;      // the winner of each property, or null
	std::vector < KGEWeakPtr < QNDynamicMeshBase >> mMeshes;
	Layer*                          mRootMotionLayer = nullptr;
	s32                             mRootMotionCurves [ 3 ] = { NO_CURVE, NO_CURVE, NO_CURVE };
	bool                            mIsPlaying = false;

	//----------------------------------------------------------------//
	Layer*          FindLayer               ( u32 layerID );
	void            UnseatTrack             ( Track& track );
	void            UpdateTargetKeys        ();
	void            WriteJointValue         ( Track& track, float value );

	template < typename FUNC >
	void            ForEachInstance         ( s32 priority, FUNC func );

public:

	//----------------------------------------------------------------//
	u32             AddLayer                ( const char* name, u32 trackCount, s32 priority );
	void            AddTrack                ( u32 layerID, u32 trackIndex, s32 curveIndex, float value, u32 targetType, QNDynamicMeshBase* mesh, u32 index, u32 link );
	// Every playing clip moves on by the step.
	void            Advance                 ( float step );
	// Every winning track writes its value at its clip's time.
	void            ApplyTracks             ();
	void            ClearLayers             ( s32 minPriority );
	u32             CountActiveLayers       ( s32 minPriority ) const;
	u32             CountAnimsPlaying       ( s32 priority );
	// The instance of the first slot in use that has one, of that priority
	// unless it is 0.
	QNAnimData::AnimInstance* FindInstance  ( s32 priority );
	// The first track with the key but the one excepted, from the
	// highest-priority layer down and each layer's tracks in order.
	Track*          FindWinningTrack        ( const TargetKey& key, const Track* except );
	const std::vector < Track* >& GetActiveTracks () const { return this->mActiveTracks; }
	// Null for the id 0, which marks a free slot.
	const Layer*    GetLayer                ( u32 layerID ) { return layerID ? this->FindLayer ( layerID ) : nullptr; }
	u32             GetLayerCapacity        () const { return this->mLayerCapacity; }
	u32             GetLayerCount           () const { return this->mLayerCount; }
	// False when no root-motion layer plays; else the axes its curves drive,
	// at its clip's time.
	bool            GetRootMotion           ( QNSkeleton::TrackerLocation& location ) const;
	bool            HasFreeSlot             () const { return this->mLayerCount < this->mLayerCapacity; }
	bool            HasReserved             () const { return this->mLayers != nullptr; }
	// The rest pose: nine constant tracks a joint, then a constant track
	// for each mesh and each of its subsets, valued as they are now.
	void            InitRestPose            ( const std::vector < QNDynamicMeshBase* >& meshes );
	bool            IsPlaying               () const { return this->mIsPlaying; }
	bool            RemoveLayer             ( u32 layerID );
	// False, changing nothing, when slots were reserved before.
	bool            ReserveLayers           ( u32 count );
	void            SetAnimLoopMode         ( s32 priority, s32 mode );
	void            SetAnimSpeed            ( s32 priority, float speed );
	void            SetJointTrackValues     ( u32 layerID, u32 joint, const USMetaVec3D < float >* loc, const USMetaVec3D < float >* rot, const USMetaVec3D < float >* scl );
	void            SetLayerAnimData        ( u32 layerID, QNAnimData* animData, s32 loopMode, bool rootMotion );
	void            SetPlaying              ( bool playing );
	// The active layers, highest priority first; of equal priorities the
	// earlier slot.
	void            SortActiveLayers        ();

	                    QNAnimLayerStack    ( KGELuaObject& holder, QNSkeleton& skeleton );
	                    QNAnimLayerStack    ( const QNAnimLayerStack& ) = delete;
	QNAnimLayerStack&   operator =          ( const QNAnimLayerStack& ) = delete;
	                    ~QNAnimLayerStack   ();
};

#endif
