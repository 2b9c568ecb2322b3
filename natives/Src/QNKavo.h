#ifndef QN_KAVO_H
#define QN_KAVO_H

#include "kgecore/core/KGEEventSource.h"
#include "kgecore/lua/KGELuaClass.h"
#include "natives/Src/QNAnimControllerBase.h"
#include "natives/Src/QNDynamicMeshBase.h"
#include "uslscore/thread/USThreadPool.h"

#include <string>


//================================================================//
// QNKavo
//================================================================//
// The game natives' singleton. Before each frame's simulation steps it
// updates every animation controller at once on the simulation's thread
// pool and waits for all of them (then finishes each on the main thread);
// before the render table is drawn it starts every dynamic mesh's
// preparation on the same pool. While gameplay actions are paused the
// controllers keep their pose. It also carries the game's remaining native
// functions and the asset path redirect, which sends reads of files under
// a "/munged/" folder to their newer copy under "/_cache/".
class QNKavo :
	public KGEGlobalClass < QNKavo, KGEGlobalEventSource > {
private:

	USLinkedList < QNDynamicMeshBase* >     mDynamicMeshes;     // in creation order
	USLinkedList < QNAnimControllerBase* >  mAnimControllers;   // in creation order
	float                                   mUpdateStep = 0.0f; // read by the jobs
	USThreadPool::Group                     mControllerJobs;
	USThreadPool::Group                     mMeshJobs;          // waited for by the meshes they read

	//----------------------------------------------------------------//
	static void     AnimControllerJob       ( USThreadPool& pool, void* userData );
	static void     DynamicMeshJob          ( USThreadPool& pool, void* userData );
	static void     OnPreRender             ( void* userData );
	static void     OnPreStep               ( void* userData );

	//----------------------------------------------------------------//
	static int      _fillInteractionHighlightBuffers ( lua_State* L );
	static int      _isDev                  ( lua_State* L );
	static int      _setGlobalTimeScale     ( lua_State* L );
	static int      _setTextureLod          ( lua_State* L );
	static int      _texDbg_DecBaseMipLevel ( lua_State* L );
	static int      _texDbg_IncBaseMipLevel ( lua_State* L );
	static int      _texDbg_ToggleFiltering ( lua_State* L );
	static int      _texDbg_ToggleMipMapping ( lua_State* L );

public:

	KGE_LUA_SINGLETON_CLASS ( QNKavo )

	// Paths this long or longer are never redirected.
	static constexpr size_t MAX_REMAP_PATH = 384;

	//----------------------------------------------------------------//
	// Each appends its object at the tail, unlinking it first from any list,
	// so adding a listed object moves it to the tail.
	void            AddAnimController       ( QNAnimControllerBase& controller );
	void            AddDynamicMesh          ( QNDynamicMeshBase& mesh );
	u32             CountAnimControllers    () const { return this->mAnimControllers.Count (); }
	u32             CountDynamicMeshes      () const { return this->mDynamicMeshes.Count (); }
	// Whether this is the development program.
	static bool     IsDevBuild              ();
	void            PrepareDynamicMeshes    ();
	static bool     RemapAssetPath          ( const char* path, std::string* out );
	void            RemoveAnimController    ( QNAnimControllerBase& controller );
	void            RemoveDynamicMesh       ( QNDynamicMeshBase& mesh );
	void            Update                  ( float step );
	// Runs here every mesh preparation no worker has begun, and waits for
	// the others.
	void            WaitForDynamicMeshJobs  () { this->mMeshJobs.Wait (); }

	void            RegisterClassTable      ( KGELuaState& state ) override;

	                QNKavo                  ();
	                ~QNKavo                 () override;
};

// Scales every animation controller's step (1 at start); the particle
// engine's time scale is another.
extern float g_globalTimeScale;

#endif
