#ifndef QN_ANIM_CONTROLLER_H
#define QN_ANIM_CONTROLLER_H

#include "kgecore/core/KGEWeakPtr.h"
#include "kgecore/lua/KGELuaClass.h"
#include "natives/Src/QNAnimControllerBase.h"
#include "natives/Src/QNAnimData.h"
#include "natives/Src/QNDynamicMeshBase.h"
#include "uslscore/math/USAffine3D.h"
#include "uslscore/math/USBox.h"
#include "uslscore/util/USHashedString.h"
#include "uslscore/util/USLeanArray.h"

#include <memory>
#include <vector>

class KGELayer;
class KGETransform;
class QNRigData;

//================================================================//
// QNAnimController
//================================================================//
// The skeleton of one animated character. Its joints come from a rig; each
// joint's location, rotation (radians) and scale channels are driven by the
// tracks of named layers, and for every channel, mesh and subset only the
// track of the highest-priority layer that drives it is applied. The rest
// pose, a layer at priority 1 with a constant track for everything, takes
// over again when the layers above it go. Once a frame the game singleton
// steps every controller on the thread pool: clips advance, the winning
// tracks write their values and the joint matrices are rebuilt, parents
// before children; then, on the main thread, transforms linked to joints are
// scheduled and root motion moves the tracker.
class QNAnimController :
	public QNAnimControllerBase,
	public KGELuaObject {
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

	// The joint channels, numbered as the transform's attributes.
	enum {
		CHANNEL_X_LOC       = 3,
		CHANNEL_X_ROT       = 6,
		CHANNEL_X_SCL       = 9,
		CHANNEL_END         = 12,
		CHANNELS_PER_JOINT  = CHANNEL_END - CHANNEL_X_LOC,
	};

	// The slot count is kept in a byte.
	static constexpr u32 MAX_LAYERS = 255;
	// Tracks a script may add to a layer beyond its clip's curves.
	static constexpr u32 MAX_EXTRA_TRACKS = 0x10000;
	// A mesh track's link: it copies no subset.
	static constexpr u32 MESH_LINK = 0xFEFEFEFE;
	static constexpr u32 NO_SUBSET_LINK = 0xFFFFFFFF;
	static constexpr s32 NO_CURVE = -1;

	//================================================================//
	// Joint
	//================================================================//
	struct Joint {
		s32                     mParentIndex = -1;      // below the joint's own; -1 for the root
		USMetaVec3D < float >   mLoc { 0.0f, 0.0f, 0.0f };
		USMetaVec3D < float >   mRot { 0.0f, 0.0f, 0.0f };
		USMetaVec3D < float >   mScl { 1.0f, 1.0f, 1.0f };
		USMetaVec3D < float >   mSclMultiplier { 1.0f, 1.0f, 1.0f };
		USAffine3D              mLocalMtx;
		USAffine3D              mModelMtx;              // relative to the rig root, without shear
		USAffine3D              mWorldMtx;              // the model matrix, then the root transform
		KGEWeakPtr < KGETransform > mLinkedTransform;
	};

	//================================================================//
	// TargetKey
	//================================================================//
	// The property a track drives: a joint channel, a mesh's visibility or
	// a subset's. Tracks compete exactly when their keys are equal.
	struct TargetKey {
		u32             mType = 0;
		uintptr_t       mIdentity = 0;      // the mesh, or the controller for a dead mesh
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
		bool            mReported = false;  // a bad value or joint is reported once
	};

	//================================================================//
	// Layer
	//================================================================//
	class Layer {
	public:

		QNAnimController*   mOwner = nullptr;   // null: a free slot
		USHashedString      mName;
		u32                 mLayerID = 0;       // the name's hash; 0 for a free slot
		s32                 mPriority = PRIORITY_NORMAL;
		KGELuaSharedPtr < QNAnimData > mAnimData;
		std::unique_ptr < QNAnimData::AnimInstance > mAnimInstance;
		std::vector < Track > mTracks;          // fixed in number when added
		bool                mIsActive = false;
	};

private:

	// skeleton
	USLeanArray < Joint >           mJoints;
	bool                            mJointsValid = false;
	KGEWeakPtr < KGETransform >     mRootTransform;
	USAffine3D                      mRootLocalToWorld;
	USAffine3D                      mRootWorldToLocal;
	bool                            mRootCached = false;
	bool                            mRootScalingEnabled = true;
	s32                             mNumLinkedTransforms = 0;
	KGEWeakPtr < KGETransform >     mTracker;
	USMetaVec3D < float >           mTrackerRestLoc { 0.0f, 0.0f, 0.0f };
	USHashedString                  mDebugName;

	// layers and tracks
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
	void            ApplyTrack              ( Track& track );
	void            CacheRootTransform      ();
	void            ClearLayer              ( Layer& layer );
	const QNAnimData::AnimCurve* ClipCurve  ( const Track& track ) const;
	float           CurveValue              ( const Track& track, float time ) const;
	Layer*          FindLayer               ( u32 layerID );
	Track*          FindWinningTrack        ( const TargetKey& key, const Track* except );
	bool            IsIncluded              ( u32 joint, bool includeRoot ) const { return includeRoot || ( joint != 0 ); }
	void            MakeModelMtx            ( u32 index );
	void            SetTrackApplied         ( Track& track, bool applied );
	void            SetTrackMeshVisibility  ( Track& track, float value, bool link );
	void            SortActiveLayers        ();
	void            UnlinkAllTransforms     ();
	void            UnseatTrack             ( Track& track );
	void            UpdateTargetKey         ( Track& track );
	void            UpdateTargetKeys        ();
	bool            WriteJointValue         ( Track& track, float value );

	template < typename FUNC >
	void            ForEachInstance         ( s32 priority, FUNC func );

	//----------------------------------------------------------------//
	static bool     CheckFreeSlot           ( KGELuaState& state, const char* function );
	static bool     JointArg                ( KGELuaState& state, int index, u32& joint );
	static USMetaVec3D < float > ReadJointVector ( KGELuaState& state, float fallback );
	static int      SetJointTrackVector     ( lua_State* L, u32 vector );

	static int      _addLayerAndTracks      ( lua_State* L );
	static int      _clearLayers            ( lua_State* L );
	static int      _debugDrawJointHierarchy ( lua_State* L );
	static int      _enableAnimationRootScaling ( lua_State* L );
	static int      _getAnimLoopCount       ( lua_State* L );
	static int      _getAnimTime            ( lua_State* L );
	static int      _getCenterOfMass        ( lua_State* L );
	static int      _getLayerPriority       ( lua_State* L );
	static int      _getLinkedJointTransform ( lua_State* L );
	static int      _getNumActiveLayers     ( lua_State* L );
	static int      _getNumAnimsPlaying     ( lua_State* L );
	static int      _getWorldBounds         ( lua_State* L );
	static int      _initJointHierarchy     ( lua_State* L );
	static int      _initRestPose           ( lua_State* L );
	static int      _removeLayer            ( lua_State* L );
	static int      _reserveLayers          ( lua_State* L );
	static int      _setAnimLoopMode        ( lua_State* L );
	static int      _setAnimSpeed           ( lua_State* L );
	static int      _setDebugName           ( lua_State* L );
	static int      _setJointLoc            ( lua_State* L );
	static int      _setJointRot            ( lua_State* L );
	static int      _setJointScl            ( lua_State* L );
	static int      _setLinkedJointTransform ( lua_State* L );
	static int      _setRootTransform       ( lua_State* L );
	static int      _setTrackerTransform    ( lua_State* L );
	static int      _start                  ( lua_State* L );
	static int      _stop                   ( lua_State* L );
	static int      _updateLast             ( lua_State* L );

public:

	KGE_LUA_FACTORY_CLASS ( QNAnimController )

	//----------------------------------------------------------------//
	// skeleton
	void            ApplyTrackerTransform   () override;
	void            DebugDrawJointHierarchy ( KGELayer* layer, bool drawAxes );
	// False, with ( 0, 0, 0 ) bounds, when no joint is included.
	bool            GetCenterOfMass         ( bool includeRoot, USMetaVec3D < float >& center );
	const Joint*    GetJoint                ( u32 index ) const { return index < this->mJoints.Size () ? &this->mJoints [ index ] : nullptr; }
	bool            GetJointWorldTransform  ( u32 joint, USAffine3D& out );
	KGETransform*   GetLinkedJointTransform ( u32 joint );
	u32             GetNumJoints            () const { return this->mJoints.Size (); }
	bool            GetRootTransform        ( USAffine3D* localToWorld, USAffine3D* worldToLocal );
	bool            GetWorldBounds          ( bool includeRoot, USBox& bounds );
	void            InitJointHierarchy      ( QNRigData& rig );
	void            ScheduleLinkedJointUpdates () override;
	void            SetJoint                ( u32 index, const USMetaVec3D < float >& loc, const USMetaVec3D < float >& rot, const USMetaVec3D < float >& scl, s32 parent );
	void            SetJointChannel         ( u32 joint, u32 attrID, float value );
	void            SetJointSclMultiplier   ( u32 joint, const USMetaVec3D < float >& multiplier );
	void            SetLinkedJointTransform ( u32 joint, KGETransform* transform );
	void            SetRootScalingEnabled   ( bool enabled ) { this->mRootScalingEnabled = enabled; }
	void            SetRootTransform        ( KGETransform* transform );
	void            SetTracker              ( KGETransform* transform );
	void            UpdateJointHierarchy    ( bool scheduleLinked );

	// layers and tracks
	u32             AddLayer                ( const char* name, u32 trackCount, s32 priority );
	void            AddTrack                ( u32 layerID, u32 trackIndex, s32 curveIndex, float value, u32 targetType, QNDynamicMeshBase* mesh, u32 index, u32 link );
	void            ClearLayers             ( s32 minPriority );
	u32             CountActiveLayers       ( s32 minPriority ) const;
	u32             CountAnimsPlaying       ( s32 priority );
	// The instance of the first slot in use that has one, of that priority
	// unless it is 0.
	QNAnimData::AnimInstance* FindInstance  ( s32 priority );
	// Null for the id 0, which marks a free slot.
	const Layer*    GetLayer                ( u32 layerID ) { return layerID ? this->FindLayer ( layerID ) : nullptr; }
	u32             GetLayerCapacity        () const { return this->mLayerCapacity; }
	u32             GetLayerCount           () const { return this->mLayerCount; }
	const std::vector < Track* >& GetActiveTracks () const { return this->mActiveTracks; }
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
	void            Update                  ( float step, bool scheduleLinked ) override;

	void            RegisterClassTable      ( KGELuaState& state ) override;
	void            RegisterInterfaceTable  ( KGELuaState& state ) override;

	                QNAnimController        ();
	                ~QNAnimController       () override;
};

#endif
