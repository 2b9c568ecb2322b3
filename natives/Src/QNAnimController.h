#ifndef QN_ANIM_CONTROLLER_H
#define QN_ANIM_CONTROLLER_H

#include "kgecore/lua/KGELuaClass.h"
#include "natives/Src/QNAnimControllerBase.h"
#include "natives/Src/QNAnimLayerStack.h"
#include "natives/Src/QNSkeleton.h"
#include "uslscore/util/USHashedString.h"

class QNRigData;

//================================================================//
// QNAnimController
//================================================================//
// One animated character. Its joints come from a rig; each joint's
// location, rotation (radians) and scale channels are driven by the tracks
// of named layers, and for every channel, mesh and subset only the track of
// the highest-priority layer that drives it is applied. The rest pose, a
// layer at priority 1 with a constant track for everything, takes over
// again when the layers above it go. The skeleton (QNSkeleton) and the
// layer stack (QNAnimLayerStack) do that work; the controller offers their
// operations as its own, is their Lua face and the glue of the frame step. Once a frame the game singleton
// steps every controller on the thread pool: clips advance, the winning
// tracks write their values and the joint matrices are rebuilt, parents
// before children; then, on the main thread, transforms linked to joints
// are scheduled and root motion moves the tracker.
class QNAnimController :
	public QNAnimControllerBase,
	public KGELuaObject {
public:

	// Tracks a script may add to a layer beyond its clip's curves.
	static constexpr u32 MAX_EXTRA_TRACKS = 0x10000;

	typedef QNSkeleton::Joint           Joint;
	typedef QNAnimLayerStack::Layer     Layer;
	typedef QNAnimLayerStack::Track     Track;
	typedef QNAnimLayerStack::TargetKey TargetKey;

private:

	QNSkeleton                      mSkeleton;
	QNAnimLayerStack                mLayerStack { *this, mSkeleton };   // after the skeleton it drives
	USHashedString                  mDebugName;
	// The last rig given failed to load, which its load named: the layers
	// and joints asked of the controller are refused without more lines.
	bool                            mRigFailed = false;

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
	void            ApplyTrackerTransform   () override;
	QNAnimLayerStack& GetLayerStack         () { return this->mLayerStack; }
	QNSkeleton&     GetSkeleton             () { return this->mSkeleton; }
	bool            HasFailedRig            () const { return this->mRigFailed; }
	// The joints of a loaded rig; any other leaves them as they are.
	void            InitJointHierarchy      ( QNRigData& rig );
	void            ScheduleLinkedJointUpdates () override;
	void            Update                  ( float step, bool scheduleLinked ) override;

	//----------------------------------------------------------------//
	// The skeleton's operations, the controller's own (QNSkeleton does them).
	void            CacheRootTransform      () { this->mSkeleton.CacheRootTransform (); }
	void            DebugDrawJointHierarchy ( KGELayer* layer, bool drawAxes ) { this->mSkeleton.DebugDrawJointHierarchy ( layer, drawAxes ); }
	bool            GetCenterOfMass         ( bool includeRoot, USMetaVec3D < float >& center ) { return this->mSkeleton.GetCenterOfMass ( includeRoot, center ); }
	bool            GetJointWorldTransform  ( u32 joint, USAffine3D& out ) { return this->mSkeleton.GetJointWorldTransform ( joint, out ); }
	u32             GetNumJoints            () const { return this->mSkeleton.GetNumJoints (); }
	bool            GetRootTransform        ( USAffine3D* localToWorld, USAffine3D* worldToLocal ) { return this->mSkeleton.GetRootTransform ( localToWorld, worldToLocal ); }
	bool            GetWorldBounds          ( bool includeRoot, USBox& bounds ) { return this->mSkeleton.GetWorldBounds ( includeRoot, bounds ); }
	void            SetJoint                ( u32 index, const USMetaVec3D < float >& loc, const USMetaVec3D < float >& rot, const USMetaVec3D < float >& scl, s32 parent ) { this->mSkeleton.SetJoint ( index, loc, rot, scl, parent ); }
	void            SetJointChannel         ( u32 joint, u32 attrID, float value ) { this->mSkeleton.SetJointChannel ( joint, attrID, value ); }
	void            SetLinkedJointTransform ( u32 joint, KGETransform* transform ) { this->mSkeleton.SetLinkedJointTransform ( joint, transform ); }
	void            SetTracker              ( KGETransform* transform ) { this->mSkeleton.SetTracker ( transform ); }
	void            UpdateJointHierarchy    ( bool scheduleLinked ) { this->mSkeleton.UpdateJointHierarchy ( scheduleLinked ); }

	//----------------------------------------------------------------//
	// The layers' operations, the controller's own (QNAnimLayerStack does them).
	u32             AddLayer                ( const char* name, u32 trackCount, s32 priority ) { return this->mLayerStack.AddLayer ( name, trackCount, priority ); }
	void            AddTrack                ( u32 layerID, u32 trackIndex, s32 curveIndex, float value, u32 targetType, QNDynamicMeshBase* mesh, u32 index, u32 link ) { this->mLayerStack.AddTrack ( layerID, trackIndex, curveIndex, value, targetType, mesh, index, link ); }
	Track*          FindWinningTrack        ( const TargetKey& key, const Track* except ) { return this->mLayerStack.FindWinningTrack ( key, except ); }
	void            InitRestPose            ( const std::vector < QNDynamicMeshBase* >& meshes ) { this->mLayerStack.InitRestPose ( meshes ); }
	bool            RemoveLayer             ( u32 layerID ) { return this->mLayerStack.RemoveLayer ( layerID ); }
	bool            ReserveLayers           ( u32 count ) { return this->mLayerStack.ReserveLayers ( count ); }
	void            SetJointTrackValues     ( u32 layerID, u32 joint, const USMetaVec3D < float >* loc, const USMetaVec3D < float >* rot, const USMetaVec3D < float >* scl ) { this->mLayerStack.SetJointTrackValues ( layerID, joint, loc, rot, scl ); }
	void            SetLayerAnimData        ( u32 layerID, QNAnimData* animData, s32 loopMode, bool rootMotion ) { this->mLayerStack.SetLayerAnimData ( layerID, animData, loopMode, rootMotion ); }
	void            SetPlaying              ( bool playing ) { this->mLayerStack.SetPlaying ( playing ); }
	void            SortActiveLayers        () { this->mLayerStack.SortActiveLayers (); }

	void            RegisterClassTable      ( KGELuaState& state ) override;
	void            RegisterInterfaceTable  ( KGELuaState& state ) override;

	                QNAnimController        ();
	                ~QNAnimController       () override;
};

#endif
