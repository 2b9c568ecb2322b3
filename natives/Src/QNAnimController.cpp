#include "natives/Src/QNAnimController.h"
#include "kgecore/core/KGELogMgr.h"
#include "kgecore/lua/KGEDefaultArgs.h"
#include "kgecore/scene/KGELayer.h"
#include "kgecore/space/KGETransform.h"
#include "kgecore/sim/KGEAction.h"
#include "natives/Src/QNKavo.h"
#include "natives/Src/QNRigData.h"

#include <cstring>

//================================================================//
// QNAnimController
//================================================================//

//----------------------------------------------------------------//
// Root motion moves the tracker from the root-motion layer's curves.
void QNAnimController::ApplyTrackerTransform () {

	QNSkeleton::TrackerLocation location;
	if ( this->mLayerStack.GetRootMotion ( location )) {
		this->mSkeleton.MoveTracker ( location );
	}
}

//----------------------------------------------------------------//
void QNAnimController::InitJointHierarchy ( QNRigData& rig ) {

	this->mRigFailed = rig.IsLoadFailed ();
	if ( rig.IsLoadSucceeded ()) {
		this->mSkeleton.InitJointHierarchy ( rig );
	}
}

//----------------------------------------------------------------//
void QNAnimController::ScheduleLinkedJointUpdates () {
	this->mSkeleton.ScheduleLinkedJointUpdates ();
}

//----------------------------------------------------------------//
// The frame step, on a worker: clips advance, winners write, joints update.
void QNAnimController::Update ( float step, bool scheduleLinked ) {

	this->mSkeleton.Invalidate ();
	float dt = step * g_globalTimeScale;
	if ( !this->mLayerStack.IsPlaying () || KGEAction::IsPausedByType ( KGEAction::ACTIONTYPE_GAMEPLAY )) return;

	this->mLayerStack.Advance ( dt );
	this->mLayerStack.ApplyTracks ();
	if ( !scheduleLinked || this->mSkeleton.HasLinkedTransforms ()) {
		this->UpdateJointHierarchy ( scheduleLinked );
	}
}

//----------------------------------------------------------------//
QNAnimController::QNAnimController () {

	RTTI_BEGIN
		RTTI_EXTEND ( KGELuaObject )
	RTTI_END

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
	s64             mPriority = QNAnimLayerStack::PRIORITY_NORMAL;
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
// Modes 1 and 3 are kept, but nothing wraps their time: a script that asks
// for one is told, once, rather than each frame.
void WarnIfUnwrapped ( KGELuaState& state, const char* function, s64 mode ) {
	if ( QNAnimData::AnimInstance::RunsPastEnd (( s32 )mode )) {
		KGELogMgr::LogForState ( state, KGELogMgr::LOG_WARNING, "QNAnimController:%s: loop mode %lld does not wrap: the clip's time runs on past its end", function, ( long long )mode );
	}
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
	if ( !state.RangedIntegerArg ( PushEntry ( state, entry, 3 ), 0, HIGHEST_LOOP_MODE, header.mLoopMode, header.mLoopMode )
		|| !state.RangedIntegerArg ( PushEntry ( state, entry, 4 ), 0, QNAnimController::MAX_EXTRA_TRACKS, 0, header.mExtraTracks )
		|| !state.RangedIntegerArg ( PushEntry ( state, entry, 5 ), INT32_MIN, INT32_MAX, header.mPriority, header.mPriority )) return false;
	WarnIfUnwrapped ( state, "addLayerAndTracks", header.mLoopMode );
	return true;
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
	if ( !state.RangedIntegerArg ( PushEntry ( state, entry, 2 ), QNAnimLayerStack::TARGET_JOINT, QNAnimLayerStack::TARGET_SUBSET_VISIBILITY, 0, track.mTargetType )) return false;

	int next = 3;
	if ( track.mTargetType != QNAnimLayerStack::TARGET_JOINT ) {
		track.mMesh = state.GetObjectArg < QNDynamicMeshBase >( PushEntry ( state, entry, next++ ), false );
		if ( !track.mMesh ) {
			KGELogMgr::LogForState ( state, KGELogMgr::LOG_ERROR, "QNAnimController:addLayerAndTracks: entry %d names no dynamic mesh", position );
			return false;
		}
	}
	if ( values > next + 1 ) {
		KGELogMgr::LogForState ( state, KGELogMgr::LOG_WARNING, "QNAnimController:addLayerAndTracks: entry %d has %d values, more than its track takes", position, values );
	}
	bool subset = track.mTargetType == QNAnimLayerStack::TARGET_SUBSET_VISIBILITY;
	if ( !state.RangedIntegerArg ( PushEntry ( state, entry, next ), 0, UINT32_MAX, 0, track.mIndex )
		|| !state.RangedIntegerArg ( PushEntry ( state, entry, next + 1 ), subset ? -1 : 0, subset ? UINT16_MAX : UINT32_MAX, subset ? -1 : 0, track.mLink )) return false;
	if (( track.mTargetType == QNAnimLayerStack::TARGET_JOINT ) && ( track.mLink >= joints )) {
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
	if ( self->mLayerStack.HasFreeSlot ()) return true;
	KGELogMgr::LogForState ( state, KGELogMgr::LOG_ERROR, "QNAnimController:%s: all %u layer slots are in use (reserveLayers sets their number)", function, self->mLayerStack.GetLayerCapacity ());
	return false;
}

//----------------------------------------------------------------//
// A joint number from 1 to the joint count, as the 0-based index. Over a
// rig that failed to load there is none, and nothing more to say.
bool QNAnimController::JointArg ( KGELuaState& state, int index, u32& joint ) {

	QNAnimController* self = state.GetObjectArg < QNAnimController >( 1, false );
	if ( self->mRigFailed ) return false;
	s64 number = 0;
	if ( !state.RangedIntegerArg ( index, 1, self->GetNumJoints (), 0, number ) || !number ) return false;
	joint = ( u32 )( number - 1 );
	return true;
}

//----------------------------------------------------------------//
void QNAnimController::RegisterClassTable ( KGELuaState& state ) {

	KGE_LUA_SCOPED_CONSTANT ( state, QNAnimLayerStack, TRACK_CURVE );
	KGE_LUA_SCOPED_CONSTANT ( state, QNAnimLayerStack, TRACK_CONSTANT );
	KGE_LUA_SCOPED_CONSTANT ( state, QNAnimLayerStack, TARGET_JOINT );
	KGE_LUA_SCOPED_CONSTANT ( state, QNAnimLayerStack, TARGET_MESH_VISIBILITY );
	KGE_LUA_SCOPED_CONSTANT ( state, QNAnimLayerStack, TARGET_SUBSET_VISIBILITY );
	KGE_LUA_SCOPED_CONSTANT ( state, QNAnimLayerStack, PRIORITY_MIN );
	KGE_LUA_SCOPED_CONSTANT ( state, QNAnimLayerStack, PRIORITY_REST );
	KGE_LUA_SCOPED_CONSTANT ( state, QNAnimLayerStack, PRIORITY_NORMAL );
	KGE_LUA_SCOPED_CONSTANT ( state, QNAnimLayerStack, PRIORITY_OVERLAY );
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
// malformed header adds nothing; a malformed track entry is left out. Over
// a rig that failed to load nothing is added. A second layer of a name is
// added but gets nothing of its description.
int QNAnimController::_addLayerAndTracks ( lua_State* L ) {
	KGE_LUA_SETUP ( QNAnimController, "U" )

	LayerHeader header;
	if ( self->mRigFailed || !state.IsOfType ( 2, LUA_TTABLE ) || !ReadHeader ( state, PushEntry ( state, 2, 1 ), header ) || !CheckFreeSlot ( state, "addLayerAndTracks" )) {
		state.PushU32 ( 0 );
		return 1;
	}

	QNAnimData::AnimClip* clip = header.mAnimData ? header.mAnimData->GetClip () : nullptr;
	u32 curves = clip ? clip->mNumCurves : 0;
	bool named = self->mLayerStack.GetLayer ( USHashedString::Hash ( header.mName.c_str (), strlen ( header.mName.c_str ()))) != nullptr;
	u32 layerID = self->AddLayer ( header.mName.c_str (), curves + ( u32 )header.mExtraTracks, ( s32 )header.mPriority );
	if ( !layerID ) {
		KGELogMgr::LogForState ( state, KGELogMgr::LOG_ERROR, "QNAnimController:addLayerAndTracks: \"%s\" is no layer name", header.mName.c_str ());
		state.PushU32 ( 0 );
		return 1;
	}
	// Every lookup by the id finds the first layer of the name: the clip and
	// tracks of the second would be bound over the first's.
	if ( named ) {
		KGELogMgr::LogForState ( state, KGELogMgr::LOG_WARNING, "QNAnimController:addLayerAndTracks: there is a layer \"%s\" already; the new one of that name plays no clip and drives nothing", header.mName.c_str ());
		state.PushU32 ( layerID );
		return 1;
	}
	self->SetLayerAnimData ( layerID, header.mAnimData, ( s32 )header.mLoopMode, header.mRootMotion );

	int entries = ( int )lua_objlen ( state, 2 );
	for ( int k = 1; k < entries; ++k ) {
		KGELuaStateGuard guard ( state );
		ExtraTrack track;
		if ( !ReadExtraTrack ( state, PushEntry ( state, 2, k + 1 ), k + 1, self->GetNumJoints (), track )) continue;
		self->AddTrack ( layerID, curves + k - 1, QNAnimLayerStack::NO_CURVE, track.mValue, ( u32 )track.mTargetType, track.mMesh, ( u32 )track.mIndex, ( u32 )track.mLink );
	}
	state.PushU32 ( layerID );
	return 1;
}

//----------------------------------------------------------------//
// lua: controller:clearLayers ( [ minPriority ])
int QNAnimController::_clearLayers ( lua_State* L ) {
	KGE_LUA_SETUP ( QNAnimController, "U" )
	s32 priority;
	if ( !PriorityArg ( state, 2, QNAnimLayerStack::PRIORITY_MIN, priority )) return 0;
	self->mLayerStack.ClearLayers ( priority );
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
	self->mSkeleton.SetRootScalingEnabled ( state.ValueOr < bool >( 2, true ));
	return 0;
}

//----------------------------------------------------------------//
// lua: count = controller:getAnimLoopCount ( [ priority ])
int QNAnimController::_getAnimLoopCount ( lua_State* L ) {
	KGE_LUA_SETUP ( QNAnimController, "U" )
	s32 priority;
	if ( !PriorityArg ( state, 2, 0, priority )) return 0;
	QNAnimData::AnimInstance* instance = self->mLayerStack.FindInstance ( priority );
	state.PushInt ( instance ? instance->mLoopCount : 0 );
	return 1;
}

//----------------------------------------------------------------//
// lua: time = controller:getAnimTime ( [ priority ])
int QNAnimController::_getAnimTime ( lua_State* L ) {
	KGE_LUA_SETUP ( QNAnimController, "U" )
	s32 priority;
	if ( !PriorityArg ( state, 2, 0, priority )) return 0;
	QNAnimData::AnimInstance* instance = self->mLayerStack.FindInstance ( priority );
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
	const QNAnimLayerStack::Layer* layer = self->mLayerStack.GetLayer ( USHashedString::Hash ( name, strlen ( name )));
	state.PushInt ( layer ? layer->mPriority : 0 );
	return 1;
}

//----------------------------------------------------------------//
// lua: transform = controller:getLinkedJointTransform ( joint )
int QNAnimController::_getLinkedJointTransform ( lua_State* L ) {
	KGE_LUA_SETUP ( QNAnimController, "UN" )
	u32 joint;
	if ( !JointArg ( state, 2, joint )) return 0;
	state.PushObject ( self->mSkeleton.GetLinkedJointTransform ( joint ));
	return 1;
}

//----------------------------------------------------------------//
// lua: count = controller:getNumActiveLayers ( [ minPriority ])
// The default leaves the rest pose out.
int QNAnimController::_getNumActiveLayers ( lua_State* L ) {
	KGE_LUA_SETUP ( QNAnimController, "U" )
	s32 priority;
	if ( !PriorityArg ( state, 2, QNAnimLayerStack::PRIORITY_REST + 1, priority )) return 0;
	state.PushU32 ( self->mLayerStack.CountActiveLayers ( priority ));
	return 1;
}

//----------------------------------------------------------------//
// lua: count = controller:getNumAnimsPlaying ( [ priority ])
int QNAnimController::_getNumAnimsPlaying ( lua_State* L ) {
	KGE_LUA_SETUP ( QNAnimController, "U" )
	s32 priority;
	if ( !PriorityArg ( state, 2, 0, priority )) return 0;
	state.PushU32 ( self->mLayerStack.CountAnimsPlaying ( priority ));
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
// A rig that has not loaded leaves the joints as they are; one still to
// load (or never asked to) is logged, one whose load failed was already.
int QNAnimController::_initJointHierarchy ( lua_State* L ) {
	KGE_LUA_SETUP ( QNAnimController, "UU" )
	QNRigData* rig = state.GetObjectArg < QNRigData >( 2, true );
	if ( !rig ) return 0;
	if ( !rig->IsLoaded ()) {
		KGELogMgr::LogForState ( state, KGELogMgr::LOG_ERROR, "QNAnimController:initJointHierarchy: the rig has not loaded" );
		return 0;
	}
	self->InitJointHierarchy ( *rig );
	return 0;
}

//----------------------------------------------------------------//
// lua: controller:initRestPose ( count, mesh1, ... )
// An argument that is no dynamic mesh counts as a mesh that has died. Over
// a rig that failed to load there is no pose to rest in.
int QNAnimController::_initRestPose ( lua_State* L ) {
	KGE_LUA_SETUP ( QNAnimController, "UN" )
	s64 count = 0;
	if ( self->mRigFailed || !state.RangedIntegerArg ( 2, 0, lua_gettop ( state ) - 2, 0, count ) || !CheckFreeSlot ( state, "initRestPose" )) return 0;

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
	if ( !state.RangedIntegerArg ( 2, 0, QNAnimLayerStack::MAX_LAYERS, 0, count )) return 0;
	if ( self->mLayerStack.HasReserved ()) {
		KGELogMgr::LogForState ( state, KGELogMgr::LOG_ERROR, "QNAnimController:reserveLayers: the layers were reserved already" );
		return 0;
	}
	self->ReserveLayers (( u32 )count );
	return 0;
}

//----------------------------------------------------------------//
// lua: controller:setAnimLoopMode ( [ priority, mode ])
// Modes 0 (once), 2 and 4 (loop); 1 and 3, whose time runs on past the end,
// are kept with a log line; others are refused.
int QNAnimController::_setAnimLoopMode ( lua_State* L ) {
	KGE_LUA_SETUP ( QNAnimController, "U" )
	s32 priority;
	s64 mode;
	if ( !PriorityArg ( state, 2, 0, priority ) || !state.RangedIntegerArg ( 3, 0, HIGHEST_LOOP_MODE, 0, mode )) return 0;
	WarnIfUnwrapped ( state, "setAnimLoopMode", mode );
	self->mLayerStack.SetAnimLoopMode ( priority, ( s32 )mode );
	return 0;
}

//----------------------------------------------------------------//
// lua: controller:setAnimSpeed ( [ priority, speed ])
// A speed that is no finite number reads as 1.
int QNAnimController::_setAnimSpeed ( lua_State* L ) {
	KGE_LUA_SETUP ( QNAnimController, "U" )
	s32 priority;
	if ( !PriorityArg ( state, 2, 0, priority )) return 0;
	self->mLayerStack.SetAnimSpeed ( priority, KGEDefaultArgs::Number < float >( state, 3, 1.0f ));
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
	self->mSkeleton.SetJointSclMultiplier ( joint, ReadJointVector ( state, 1.0f ));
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
	self->mSkeleton.SetRootTransform ( state.GetObjectArg < KGETransform >( 2, true ));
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
