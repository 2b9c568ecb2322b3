#include "natives/Src/QNKavo.h"
#include "natives/Src/QNInteractionHighlight.h"
#include "kgecore/gfx/KGETextureBase.h"
#include "kgecore/lua/KGEDefaultArgs.h"
#include "kgecore/scene/KGERenderMgr.h"
#include "kgecore/sim/KGEAction.h"
#include "kgecore/sim/KGESim.h"
#include "uslscore/profile/USProfilerScope.h"
#include "uslscore/system/USFileOps.h"
#include "uslscore/thread/USThreadPool.h"

#include <cctype>
#include <cstring>

float g_globalTimeScale = 1.0f;

namespace {

// The development program compiles this library with KGE_DEV_BUILD.
#ifdef KGE_DEV_BUILD
constexpr bool IS_DEV_BUILD = true;
#else
constexpr bool IS_DEV_BUILD = false;
#endif

} // namespace

//================================================================//
// QNKavo
//================================================================//

//----------------------------------------------------------------//
void QNKavo::AddAnimController ( QNAnimControllerBase& controller ) {
	this->mAnimControllers.PushBack ( controller.mKavoLink );
	controller.mKavo = this;
}

//----------------------------------------------------------------//
void QNKavo::AddDynamicMesh ( QNDynamicMeshBase& mesh ) {
	this->mDynamicMeshes.PushBack ( mesh.mKavoLink );
}

//----------------------------------------------------------------//
// Runs on a pool worker while the main thread waits in Update.
void QNKavo::AnimControllerJob ( USThreadPool&, void* userData ) {

	QNAnimControllerBase* controller = static_cast < QNAnimControllerBase* >( userData );
	controller->Update ( controller->mKavo->mUpdateStep, false );
}

//----------------------------------------------------------------//
void QNKavo::DynamicMeshJob ( USThreadPool&, void* userData ) {
	static_cast < QNDynamicMeshBase* >( userData )->PrepareAsync ();
}

//----------------------------------------------------------------//
bool QNKavo::IsDevBuild () {
	return IS_DEV_BUILD;
}

//----------------------------------------------------------------//
void QNKavo::OnPreRender ( void* userData ) {
	static_cast < QNKavo* >( userData )->PrepareDynamicMeshes ();
}

//----------------------------------------------------------------//
// Once per frame, before the frame's steps, however many follow.
void QNKavo::OnPreStep ( void* userData ) {
	KGESim* sim = KGEGlobals::Find < KGESim >();
	if ( sim ) {
		static_cast < QNKavo* >( userData )->Update (( float )sim->GetStep ());
	}
}

//----------------------------------------------------------------//
// Every mesh is readied on the main thread before any job is queued: a
// mesh's readying writes the meshes it adopted, which other meshes' jobs
// read. The jobs are not waited for here: each mesh's draw waits for those
// that read it.
void QNKavo::PrepareDynamicMeshes () {

	KGESim* sim = KGEGlobals::Find < KGESim >();
	if ( !sim ) return;
	USThreadPool& pool = sim->GetTaskPool ();

	for ( USLinkedListNode < QNDynamicMeshBase* >* node = this->mDynamicMeshes.Head (); node; node = node->Next ()) {
		node->Item ()->PrepareForRender ();
	}
	for ( USLinkedListNode < QNDynamicMeshBase* >* node = this->mDynamicMeshes.Head (); node; node = node->Next ()) {
		QNDynamicMeshBase* mesh = node->Item ();
		mesh->HoldForJob ();
		this->mMeshJobs.Push ( pool, DynamicMeshJob, mesh );
	}
}

//----------------------------------------------------------------//
QNKavo::QNKavo () {

	RTTI_BEGIN
		RTTI_EXTEND ( KGEGlobalEventSource )
	RTTI_END

	KGESim* sim = KGEGlobals::GetOrCreateChecked < KGESim >();
	KGERenderMgr* renderMgr = KGEGlobals::GetOrCreateChecked < KGERenderMgr >();
	if ( sim ) {
		sim->AddUpdateCallback ( true, OnPreStep, this );
	}
	if ( renderMgr ) {
		renderMgr->AddRenderCallback ( true, OnPreRender, this );
	}
}

//----------------------------------------------------------------//
// The meshes' jobs end first, so none outlives the list.
QNKavo::~QNKavo () {

	this->mMeshJobs.Wait ();
	KGESim* sim = KGEGlobals::Find < KGESim >();
	if ( sim ) {
		sim->RemoveUpdateCallback ( true, OnPreStep );
	}
	KGERenderMgr* renderMgr = KGEGlobals::Find < KGERenderMgr >();
	if ( renderMgr ) {
		renderMgr->RemoveRenderCallback ( true, OnPreRender );
	}

	for ( USLinkedListNode < QNAnimControllerBase* >* node = this->mAnimControllers.Head (); node; node = node->Next ()) {
		node->Item ()->mKavo = nullptr;
	}
	this->mAnimControllers.Clear ();
	this->mDynamicMeshes.Clear ();
}

//----------------------------------------------------------------//
// The cached copy is named by the lower-cased path with its first "/munged/"
// turned into "/_cache/". It answers when it exists and the original is
// missing or older; modification times compare as unsigned numbers, so a
// time before 1970 counts as the latest. Only file status is read. A path
// too long for the redirect is reported and left as it is: scripts and the
// command line reach it with paths of any length, so the report only says
// so and the open goes on.
bool QNKavo::RemapAssetPath ( const char* path, std::string* out ) {

	if ( !path || !out ) return false;
	size_t length = strlen ( path );
	if ( length >= MAX_REMAP_PATH ) {
		KGE_ASSERT ( 0 );
		return false;
	}

	std::string cached ( path, length );
	for ( char& c : cached ) c = ( char )tolower (( unsigned char )c );

	static const char MUNGED [] = "/munged/";
	static const char CACHE [] = "/_cache/";
	size_t found = cached.find ( MUNGED );
	if ( found == std::string::npos ) return false;
	cached.replace ( found, sizeof ( MUNGED ) - 1, CACHE );

	ZLSTAT cachedStat;
	if ( !USFileOps::GetFileStat ( cached.c_str (), cachedStat ) || !cachedStat.mExists ) return false;

	ZLSTAT originalStat;
	if ( USFileOps::GetFileStat ( path, originalStat ) && originalStat.mExists && ( u64 )originalStat.mTimeModified >= ( u64 )cachedStat.mTimeModified ) {
		return false;
	}

	*out = cached;
	return true;
}

//----------------------------------------------------------------//
void QNKavo::RemoveAnimController ( QNAnimControllerBase& controller ) {
	if ( controller.mKavo != this ) return;
	this->mAnimControllers.Remove ( controller.mKavoLink );
	controller.mKavo = nullptr;
}

//----------------------------------------------------------------//
void QNKavo::RemoveDynamicMesh ( QNDynamicMeshBase& mesh ) {
	this->mDynamicMeshes.Remove ( mesh.mKavoLink );
}

//----------------------------------------------------------------//
// A fork-join: one job per controller, all waited for, then each
// controller's main-thread steps in list order. Nothing runs Lua while the
// jobs run, so neither list changes.
void QNKavo::Update ( float step ) {

	if ( KGEAction::IsPausedByType ( KGEAction::ACTIONTYPE_GAMEPLAY )) return;
	KGESim* sim = KGEGlobals::Find < KGESim >();
	if ( !sim ) return;

	static USProfilerZone sZone ( "QNKavo::Update" );
	USProfilerScope scope ( sZone );

	this->mUpdateStep = step;
	USThreadPool& pool = sim->GetTaskPool ();
	for ( USLinkedListNode < QNAnimControllerBase* >* node = this->mAnimControllers.Head (); node; node = node->Next ()) {
		this->mControllerJobs.Push ( pool, AnimControllerJob, node->Item ());
	}
	this->mControllerJobs.Wait ();

	for ( USLinkedListNode < QNAnimControllerBase* >* node = this->mAnimControllers.Head (); node; node = node->Next ()) {
		node->Item ()->ScheduleLinkedJointUpdates ();
		node->Item ()->ApplyTrackerTransform ();
	}
}

//================================================================//
// QNKavo: Lua
//================================================================//

//----------------------------------------------------------------//
void QNKavo::RegisterClassTable ( KGELuaState& state ) {

	KGEGlobalEventSource::RegisterClassTable ( state );

	static const luaL_Reg functions [] = {
		{ "fillInteractionHighlightBuffers", _fillInteractionHighlightBuffers },
		{ "setTextureLod",              _setTextureLod },
		{ "texDbg_ToggleMipMapping",    _texDbg_ToggleMipMapping },
		{ "texDbg_ToggleFiltering",     _texDbg_ToggleFiltering },
		{ "texDbg_IncBaseMipLevel",     _texDbg_IncBaseMipLevel },
		{ "texDbg_DecBaseMipLevel",     _texDbg_DecBaseMipLevel },
		{ "setGlobalTimeScale",         _setGlobalTimeScale },
		{ "isDev",                      _isDev },
		{ nullptr, nullptr },
	};
	KGELuaClass::SetFunctions ( state, functions );
}

//----------------------------------------------------------------//
// lua: QNKavo.fillInteractionHighlightBuffers ( vertexBuffer, indexBuffer, [ inner, outer, subdivisions, blend ], points )
// Fills both buffers with a highlight around the points, each a table
// { x, y }; see QNInteractionHighlight.
int QNKavo::_fillInteractionHighlightBuffers ( lua_State* L ) {
	KGE_LUA_SETUP_SINGLETON ( QNKavo, "" )
	QNInteractionHighlight::FillBuffers ( state );
	return 0;
}

//----------------------------------------------------------------//
// lua: dev = QNKavo.isDev ()
int QNKavo::_isDev ( lua_State* L ) {
	KGE_LUA_SETUP_SINGLETON ( QNKavo, "" )
	state.PushBool ( IsDevBuild ());
	return 1;
}

//----------------------------------------------------------------//
// lua: QNKavo.setGlobalTimeScale ( [ scale ])
// A scale that is no finite number reads as 1.
int QNKavo::_setGlobalTimeScale ( lua_State* L ) {
	KGE_LUA_SETUP_SINGLETON ( QNKavo, "" )
	g_globalTimeScale = KGEDefaultArgs::Number < float >( state, 1, 1.0f );
	return 0;
}

//----------------------------------------------------------------//
// lua: QNKavo.setTextureLod ( [ lod ])
// The number of top mip levels later texture loads skip (never more than a
// texture has); a level that is no finite number reads as 0.
int QNKavo::_setTextureLod ( lua_State* L ) {
	KGE_LUA_SETUP_SINGLETON ( QNKavo, "" )
	KGETextureBase::SetTextureLod ( KGEDefaultArgs::Number < u32 >( state, 1, 0 ));
	return 0;
}

//----------------------------------------------------------------//
// lua: QNKavo.texDbg_DecBaseMipLevel ()
// The level stays at 0 or above.
int QNKavo::_texDbg_DecBaseMipLevel ( lua_State* L ) {
	KGE_LUA_SETUP_SINGLETON ( QNKavo, "" )
	KGETextureBase::SetDebugBaseMipLevel ( KGETextureBase::GetDebugBaseMipLevel () - 1 );
	return 0;
}

//----------------------------------------------------------------//
// lua: QNKavo.texDbg_IncBaseMipLevel ()
int QNKavo::_texDbg_IncBaseMipLevel ( lua_State* L ) {
	KGE_LUA_SETUP_SINGLETON ( QNKavo, "" )
	s32 level = KGETextureBase::GetDebugBaseMipLevel ();
	if ( level < INT32_MAX ) {
		KGETextureBase::SetDebugBaseMipLevel ( level + 1 );
	}
	return 0;
}

//----------------------------------------------------------------//
// lua: QNKavo.texDbg_ToggleFiltering ()
int QNKavo::_texDbg_ToggleFiltering ( lua_State* L ) {
	KGE_LUA_SETUP_SINGLETON ( QNKavo, "" )
	KGETextureBase::SetFilteringEnabled ( !KGETextureBase::IsFilteringEnabled ());
	return 0;
}

//----------------------------------------------------------------//
// lua: QNKavo.texDbg_ToggleMipMapping ()
int QNKavo::_texDbg_ToggleMipMapping ( lua_State* L ) {
	KGE_LUA_SETUP_SINGLETON ( QNKavo, "" )
	KGETextureBase::SetMipMappingEnabled ( !KGETextureBase::IsMipMappingEnabled ());
	return 0;
}
