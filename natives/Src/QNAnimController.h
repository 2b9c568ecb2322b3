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
// layer stack (QNAnimLayerStack) do that work; the controller is their Lua
// face and the glue of the frame step. Once a frame the game singleton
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

	void            RegisterClassTable      ( KGELuaState& state ) override;
	void            RegisterInterfaceTable  ( KGELuaState& state ) override;

	                QNAnimController        ();
	                ~QNAnimController       () override;
};

#endif
