#include "aku/AKU.h"
#include "kgecore/core/KGEEnvironment.h"
#include "kgecore/core/KGEGlobals.h"
#include "kgecore/core/KGEHostCallbacks.h"
#include "kgecore/gfx/KGEGfxDevice.h"
#include "kgecore/lua/KGELuaFileLib.h"
#include "kgecore/core/KGELogMgr.h"
#include "kgecore/lua/KGELuaJitModules.h"
#include "kgecore/lua/KGELuaRuntime.h"
#include "kgecore/node/KGENodeMgr.h"
#include "kgecore/scene/KGERenderMgr.h"
#include "kgecore/sim/KGEDataIOAction.h"
#include "kgecore/sim/KGESim.h"
#include "kgecore/KGESystem.h"
#include "uslscore/profile/USProfiler.h"
#include "uslscore/system/USFileOps.h"
#include "zlcore/ZLAssert.h"
#include "zlcore/ZLMemoryReserve.h"
#include "zlcore/zl_file.h"
#include "zlcore/zl_mem.h"

#include <cstdlib>
#include <map>

namespace {

//================================================================//
// AKUContext
//================================================================//
// The host's callbacks are kept per context, in the engine's record form
// (its log line slot unused); the engine's own record calls the current
// context's.
struct AKUContext {
	KGEHostCallbacks            mCallbacks;
	KGEGlobals*                 mGlobals = nullptr;
	int                         mUserData = 0;
};

typedef std::map < int, AKUContext* > AKUContextMap;

bool            sUninitialized = true;
AKUContextMap*  sContextMap = nullptr;
int             sLastContextID = 0;
int             sContextID = 0;
AKUContext*     sContext = nullptr;

//----------------------------------------------------------------//
AKUContext* FindContext ( int id ) {
	if ( !sContextMap ) return nullptr;
	AKUContextMap::iterator found = sContextMap->find ( id );
	return found != sContextMap->end () ? found->second : nullptr;
}

//----------------------------------------------------------------//
void DeleteContextRecord ( AKUContext* context ) {
	if ( context->mGlobals ) {
		KGEGlobalsRegistry::Delete ( context->mGlobals );
	}
	delete context;
}

//----------------------------------------------------------------//
// The engine reports every script error here; the context decides who hears it.
void ReportErrorTraceback ( const char* message, lua_State* L, int level ) {
	AKUErrorTracebackFunc func = AKUGetErrorTracebackCallback ();
	if ( func ) {
		func ( message, L, level );
	}
}

//----------------------------------------------------------------//
// The do-nothing defaults answered without a context.
void NoEnterFullscreen ( bool ) {}
void NoExitFullscreen () {}
void NoOpenWindow ( const char*, int, int ) {}
void NoSimStepChanged ( double ) {}
void NoShowCursor ( bool ) {}

//----------------------------------------------------------------//
// What the engine's record calls for a slot: the current context's callback
// when it is set; nothing without a context.
template < typename FUNC, FUNC KGEHostCallbacks::*SLOT >
struct ContextSlot;

template < typename... ARGS, void ( *KGEHostCallbacks::*SLOT )( ARGS... )>
struct ContextSlot < void ( * )( ARGS... ), SLOT > {
	static void Call ( ARGS... args ) {
		void ( *func )( ARGS... ) = sContext ? sContext->mCallbacks.*SLOT : nullptr;
		if ( func ) {
			func ( args... );
		}
	}
};

#define AKU_CONTEXT_SLOT(slot) \
	ContextSlot < decltype ( KGEHostCallbacks::slot ), &KGEHostCallbacks::slot >::Call

//----------------------------------------------------------------//
// A script's window request: the current context's view takes the window's
// size, whether or not its host opens a window.
void OpenWindow ( const char* title, int width, int height ) {
	KGEGfxDevice* device = KGEGfxDevice::Find ();
	if ( device ) {
		device->SetWindowSize (( u32 )width, ( u32 )height );
	}
	AKU_CONTEXT_SLOT ( mOpenWindow )( title, width, height );
}

//----------------------------------------------------------------//
// Points the engine's record at the contexts (or at nothing); the host's
// log line slot is its own business.
void InstallHostCallbacks ( bool install ) {
	KGEHostCallbacks& callbacks = KGEHostCallbacks::Get ();
	callbacks.mEnterFullscreen = install ? AKU_CONTEXT_SLOT ( mEnterFullscreen ) : nullptr;
	callbacks.mErrorTraceback = install ? ReportErrorTraceback : nullptr;
	callbacks.mExitFullscreen = install ? AKU_CONTEXT_SLOT ( mExitFullscreen ) : nullptr;
	callbacks.mOpenWindow = install ? OpenWindow : nullptr;
	callbacks.mShowCursor = install ? AKU_CONTEXT_SLOT ( mShowCursor ) : nullptr;
	callbacks.mSimStepChanged = install ? AKU_CONTEXT_SLOT ( mSimStepChanged ) : nullptr;
}

//----------------------------------------------------------------//
// LuaJIT's own Lua modules come with its standard libraries: require finds
// them in package.preload, whatever package.path holds.
void RegisterLuaJitModules () {
	KGELuaStateGuard state ( KGELuaRuntime::OpenScopedState ());
	if ( state.IsNull ()) return;
	for ( size_t i = 0; i < gLuaJitModuleCount; ++i ) {
		state.RegisterModuleSource ( gLuaJitModules [ i ]);
	}
}

//================================================================//
// scripts
//================================================================//

//----------------------------------------------------------------//
// A compiled chunk runs under the engine's error report; a compile error is
// reported instead. Memory having run out in either, the garbage is
// collected before what runs next needs the room.
bool RunLoaded ( KGELuaState& state, int status ) {
	if ( !state.ReportError ( nullptr, status )) {
		status = state.CallChunk ( 0, 0 );
	}
	AKURecoverMemory ();
	return status == 0;
}

//----------------------------------------------------------------//
// A name with nothing there, the empty one included, is a script not found;
// a folder is there, so the loader refuses it with the cause, as dofile does.
bool IsScriptThere ( const char* filename ) {
	return filename && filename [ 0 ] && ( USFileOps::CheckFileExists ( filename, true ) || USFileOps::CheckPathExists ( filename ));
}

} // namespace

//================================================================//
// contexts
//================================================================//

//----------------------------------------------------------------//
int AKUCreateContext () {

	AKUInitialize ();

	AKUContext* context = new AKUContext ();
	sLastContextID += 1;
	sContextID = sLastContextID;
	sContext = context;
	( *sContextMap )[ sContextID ] = context;

	context->mUserData = 0;
	context->mGlobals = KGEGlobalsRegistry::Create ();
	kgecore::InitGlobals ( context->mGlobals );
	RegisterLuaJitModules ();
	context->mCallbacks.mErrorTraceback = AKUDefaultErrorTraceback;
	return sContextID;
}

//----------------------------------------------------------------//
void AKUDeleteContext ( int id ) {

	AKUSetContext ( id );
	if ( sContext ) {
		DeleteContextRecord ( sContext );
		sContextMap->erase ( sContextID );
		sContext = nullptr;
	}
	AKUSetContext ( 0 );
}

//----------------------------------------------------------------//
void AKUFinalize () {

	if ( sContextMap ) {
		for ( AKUContextMap::value_type& entry : *sContextMap ) {
			DeleteContextRecord ( entry.second );
		}
		delete sContextMap;
		sContextMap = nullptr;
		sContextID = 0;
		sContext = nullptr;
	}

	if ( !sUninitialized ) {
		InstallHostCallbacks ( false );
		kgecore::SystemFinalize ();
		sUninitialized = true;
	}
}

//----------------------------------------------------------------//
int AKUGetContext () {
	return sContextID;
}

//----------------------------------------------------------------//
int AKUGetContextUserData () {
	return sContext ? sContext->mUserData : 0;
}

//----------------------------------------------------------------//
void AKUInitialize () {

	if ( !sUninitialized ) return;

	kgecore::SystemInit ();
	InstallHostCallbacks ( true );
	sContextMap = new AKUContextMap ();
	atexit ( AKUFinalize );
	sUninitialized = false;
}

//----------------------------------------------------------------//
void AKUSetContext ( int id ) {

	if ( sContextID == id ) return;

	sContextID = id;
	sContext = FindContext ( id );
	KGEGlobalsRegistry::SetCurrent ( sContext ? sContext->mGlobals : nullptr );
}

//----------------------------------------------------------------//
void AKUSetContextUserData ( int userData ) {
	if ( sContext ) {
		sContext->mUserData = userData;
	}
}

//================================================================//
// host callbacks
//================================================================//

//----------------------------------------------------------------//
void AKUDefaultErrorTraceback ( const char* message, lua_State* L, int level ) {
	zl_printf ( "%s\n", message ? message : "" );
	if ( !L ) return;
	KGELuaStateGuard state ( L );
	state.WriteStackTrace ( nullptr, level );
}

//----------------------------------------------------------------//
AKUEnterFullscreenModeFunc AKUGetEnterFullscreenCallback () {
	return sContext ? sContext->mCallbacks.mEnterFullscreen : NoEnterFullscreen;
}

AKUErrorTracebackFunc AKUGetErrorTracebackCallback () {
	return sContext ? sContext->mCallbacks.mErrorTraceback : AKUDefaultErrorTraceback;
}

AKUExitFullscreenModeFunc AKUGetExitFullscreenCallback () {
	return sContext ? sContext->mCallbacks.mExitFullscreen : NoExitFullscreen;
}

AKUOpenWindowFunc AKUGetOpenWindowCallback () {
	return sContext ? sContext->mCallbacks.mOpenWindow : NoOpenWindow;
}

AKUSimStepChangedFunc AKUGetSimStepChangedCallback () {
	return sContext ? sContext->mCallbacks.mSimStepChanged : NoSimStepChanged;
}

AKUShowCursorFunc AKUGetShowCursorCallback () {
	return sContext ? sContext->mCallbacks.mShowCursor : NoShowCursor;
}

//----------------------------------------------------------------//
void AKUSetEnterFullscreenCallback ( AKUEnterFullscreenModeFunc func ) {
	if ( sContext ) sContext->mCallbacks.mEnterFullscreen = func;
}

void AKUSetErrorTracebackCallback ( AKUErrorTracebackFunc func ) {
	if ( sContext ) sContext->mCallbacks.mErrorTraceback = func;
}

void AKUSetExitFullscreenCallback ( AKUExitFullscreenModeFunc func ) {
	if ( sContext ) sContext->mCallbacks.mExitFullscreen = func;
}

void AKUSetOpenWindowCallback ( AKUOpenWindowFunc func ) {
	if ( sContext ) sContext->mCallbacks.mOpenWindow = func;
}

void AKUSetSimStepChangedCallback ( AKUSimStepChangedFunc func ) {
	if ( sContext ) sContext->mCallbacks.mSimStepChanged = func;
}

void AKUSetShowCursorCallback ( AKUShowCursorFunc func ) {
	if ( sContext ) sContext->mCallbacks.mShowCursor = func;
}

//================================================================//
// memory pool and files
//================================================================//

//----------------------------------------------------------------//
void AKUDestroyMemoryPool () {
	ZLTlsfPool* pool = zl_tlsf_get_pool ();
	zl_tlsf_set_pool ( nullptr );
	if ( pool ) {
		zl_tlsf_destroy_pool ( pool );
	}
}

//----------------------------------------------------------------//
void AKUInitMemoryPool ( size_t size ) {
	KGE_ASSERT_FATAL ( !zl_tlsf_get_pool ());
	zl_tlsf_set_pool ( zl_tlsf_create_pool ( size ));
}

//----------------------------------------------------------------//
char* AKUGetWorkingDirectory ( char* buffer, int size ) {
	return size > 0 ? zl_getcwd ( buffer, ( size_t )size ) : nullptr;
}

//----------------------------------------------------------------//
int AKUSetWorkingDirectory ( const char* path ) {
	return zl_chdir ( path );
}

//----------------------------------------------------------------//
int AKUMountVirtualDirectory ( const char* virtualPath, const char* archive ) {
	return zl_mount_virtual ( virtualPath, archive );
}

//================================================================//
// scripting
//================================================================//

//----------------------------------------------------------------//
lua_State* AKUGetLuaState () {
	KGELuaRuntime* runtime = KGEGlobals::Find < KGELuaRuntime >();
	return runtime ? runtime->ScopedState ().GetState () : nullptr;
}

//----------------------------------------------------------------//
void AKURunData ( const void* data, size_t size ) {
	if ( size == 0 ) return;
	KGELuaStateGuard state ( AKUGetLuaState ());
	if ( state.IsNull ()) return;
	state.RunString ( data, size, 0, 0 );
}

//----------------------------------------------------------------//
bool AKURunScript ( const char* filename ) {

	if ( !IsScriptThere ( filename )) {
		KGELogMgr::Print ( "Couldn't find script: %s", filename ? filename : "" );
		return false;
	}
	KGELuaStateGuard state ( AKUGetLuaState ());
	if ( state.IsNull ()) return false;
	return RunLoaded ( state, KGELuaFileLib::LoadFile ( state, filename, nullptr ));
}

//----------------------------------------------------------------//
void AKURunString ( const char* script ) {
	KGELuaStateGuard state ( AKUGetLuaState ());
	if ( state.IsNull () || !script ) return;
	RunLoaded ( state, luaL_loadstring ( state, script ));
}

//----------------------------------------------------------------//
// The block kept for the end, given back as the end is decided, leaves the
// saves room. As before KGESim.forceGarbageCollection's, the node manager's
// pass runs before the recovery's collection: the nodes a script scheduled
// since the update's pass (while drawing, in a reshape's listener) are held
// by its list alone until then, and the leak they were made in would not be
// freed.
bool AKURecoverMemory () {
	KGELuaRuntime* runtime = KGEGlobals::Find < KGELuaRuntime >();
	if ( !runtime ) return true;
	bool ended = runtime->IsOutOfMemory ();
	KGENodeMgr* nodeMgr = KGEGlobals::FindCached < KGENodeMgr >();
	if ( !ended && nodeMgr && ZLMemoryReserve::HasRunOut ()) {
		nodeMgr->OnUpdate ();
	}
	if ( runtime->RecoverMemory ( KGELuaRuntime::FRAME_POINT )) return true;
	if ( !ended ) {
		KGEDataIOAction::WriteAskedSaves ();
	}
	return false;
}

//----------------------------------------------------------------//
void AKUEndForMemory () {
	KGELuaRuntime* runtime = KGEGlobals::Find < KGELuaRuntime >();
	if ( runtime && !runtime->IsOutOfMemory ()) {
		runtime->EndForMemory ();
		KGEDataIOAction::WriteAskedSaves ();
	}
}

//================================================================//
// simulation and screen
//================================================================//

//----------------------------------------------------------------//
// Without a simulation this is its default rate of 60 steps a second.
double AKUGetSimStep () {
	KGESim* sim = KGESim::Find ();
	return sim ? sim->GetStep () : 1.0 / KGESim::DEFAULT_STEPS_PER_SECOND;
}

//----------------------------------------------------------------//
// Resuming makes the next update restart the clock, so the paused time is dropped.
void AKUPause ( bool pause ) {
	KGESim* sim = KGESim::Find ();
	if ( sim ) {
		sim->Pause ( pause );
	}
}

//----------------------------------------------------------------//
void AKUDetectGfxContext () {
	KGEGfxDevice* device = KGEGfxDevice::Find ();
	if ( device ) {
		device->ReadContextCaps ();
	}
}

//----------------------------------------------------------------//
void AKUReleaseGfxContext () {
	KGEGfxDevice* device = KGEGfxDevice::Find ();
	if ( device ) {
		device->ReleaseAllGPUResources ();
	}
}

//----------------------------------------------------------------//
// A negative age is taken as 0: everything idle is released.
void AKUReleaseIdleGfxResources ( int age ) {
	KGEGfxDevice* device = KGEGfxDevice::Find ();
	if ( device ) {
		device->ReleaseIdleResources ( age > 0 ? ( u32 )age : 0 );
	}
}

//----------------------------------------------------------------//
// One frame, drawn by the render manager.
void AKURender () {
	KGERenderMgr* renderMgr = KGERenderMgr::Find ();
	if ( renderMgr ) {
		renderMgr->Render ();
	}
}

//----------------------------------------------------------------//
void AKUSetScreenOrientation ( int orientation ) {
	KGEGfxDevice* device = KGEGfxDevice::Find ();
	if ( device ) {
		device->SetLandscape ( orientation == 1 );
	}
}

//----------------------------------------------------------------//
void AKUSetScreenDpi ( int dpi ) {
	KGEEnvironment* environment = KGEEnvironment::Find ();
	if ( environment ) {
		environment->SetValue ( "screenDpi", ( u32 )dpi );
	}
}

//----------------------------------------------------------------//
void AKUSetScreenSize ( int width, int height ) {
	KGEEnvironment* environment = KGEEnvironment::Find ();
	if ( environment ) {
		environment->SetValue ( "horizontalResolution", ( u32 )width );
		environment->SetValue ( "verticalResolution", ( u32 )height );
	}
}

//----------------------------------------------------------------//
// A negative size is taken as 0.
void AKUSetViewSize ( int width, int height ) {
	KGEGfxDevice* device = KGEGfxDevice::Find ();
	if ( device ) {
		device->SetWindowSize ( width > 0 ? ( u32 )width : 0, height > 0 ? ( u32 )height : 0 );
	}
}

//----------------------------------------------------------------//
void AKUUpdate () {
	USProfiler::Get ().BeginFrame ();
	KGESim* sim = KGESim::Find ();
	if ( sim ) {
		sim->Update ();
	}
}
