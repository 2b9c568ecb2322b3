#include "kgecore/sim/KGEActionMgr.h"
#include "kgecore/core/KGEHostCallbacks.h"
#include "kgecore/sim/KGECoroutine.h"
#include "kgecore/core/KGELogMgr.h"
#include "uslscore/profile/USProfilerScope.h"

#include <optional>

KGECoroutine::ThreadCreatedHook KGECoroutine::sThreadCreatedHook = nullptr;
bool KGECoroutine::sIsFirstCoroutine = true;
KGECoroutine* KGECoroutine::sResuming = nullptr;

namespace {

// The registry key of Lua's own xpcall, taken when the class is registered,
// before a script can replace the global.
char sXpcallKey = 0;

} // namespace

//================================================================//
// KGECoroutine
//================================================================//

//----------------------------------------------------------------//
void KGECoroutine::DropThread () {
	this->ClearMemberRef ( this->mRef );
	this->mState = nullptr;
}

//----------------------------------------------------------------//
void KGECoroutine::GetDebugInfo ( std::string& info ) {
	info = this->mDebugInfo;
}

//----------------------------------------------------------------//
// Done once no thread is held: a running coroutine leaves the tree when its
// thread ends, by stopping itself.
bool KGECoroutine::IsDone () {
	return !this->HasMemberRef ( this->mRef );
}

//----------------------------------------------------------------//
KGECoroutine::KGECoroutine () {
	RTTI_BEGIN
		RTTI_EXTEND ( KGEAction )
	RTTI_END
}

//----------------------------------------------------------------//
KGECoroutine::~KGECoroutine () {
}

//----------------------------------------------------------------//
// Stopped from inside its own update, the coroutine keeps its thread: the
// thread may be the one running.
void KGECoroutine::OnStop () {

	KGEAction::OnStop ();
	if ( !this->IsCurrent ()) {
		this->DropThread ();
	}
}

//----------------------------------------------------------------//
void KGECoroutine::OnUpdate ( float step ) {

	static const USHashedString sZone ( "KGECoroutine::OnUpdate" );
	USProfilerScope scope ( sZone );

	if ( !this->mState || this->IsPaused ()) return;

	// a copy: the script may rename the coroutine while it runs
	USHashedString name = this->mProfilerName;
	std::optional < USProfilerScope > namedScope;
	if ( name.GetText ()[ 0 ]) {
		namedScope.emplace ( name );
	}

	// the thread's own script may run the coroutine anew, replacing mState
	lua_State* thread = this->mState;
	int status = this->Resume ( thread, step );
	if (( status != 0 ) && ( status != LUA_YIELD )) {
		if ( !this->mIsErrorReported ) {
			this->ReportError ( thread, 0 );
		}
		lua_pop ( thread, 1 );
	}

	if ( !this->IsActive ()) {
		this->DropThread ();
	}
	else if ( status != LUA_YIELD ) {
		this->Stop ();
	}
}

//----------------------------------------------------------------//
// Starts the thread's stack as xpcall, the function at index 2 of L and the
// error handler, for the arguments to follow; false, with nothing pushed,
// when Lua's xpcall was not taken at registration.
bool KGECoroutine::PushGuardedFunction ( lua_State* L, lua_State* thread ) {

	lua_pushlightuserdata ( thread, &sXpcallKey );
	lua_rawget ( thread, LUA_REGISTRYINDEX );
	if ( !lua_isfunction ( thread, -1 )) {
		lua_pop ( thread, 1 );
		return false;
	}
	lua_pushvalue ( L, 2 );
	lua_xmove ( L, thread, 1 );
	lua_pushcfunction ( thread, ThreadErrorHandler );
	return true;
}

//----------------------------------------------------------------//
// The error value on top of the thread goes to the host's error report and
// the script's traceback function, and is kept for getLuaCoroutine. The
// level is that of the failing code on the thread's stack.
void KGECoroutine::ReportError ( lua_State* thread, int level ) {

	int type = lua_type ( thread, -1 );
	std::string message = (( type == LUA_TSTRING ) || ( type == LUA_TNUMBER )) ? lua_tostring ( thread, -1 ) : "<nil error>";

	KGELuaRuntime* runtime = KGELuaRuntime::FindOpen ();
	if ( runtime ) {
		KGELuaStateGuard state = runtime->ScopedState ();
		lua_pushvalue ( thread, -1 );
		lua_xmove ( thread, state, 1 );
		this->SetMemberRef ( state, -1, this->mErrorRef );
	}
	KGELuaRuntime::ReportScriptError ( thread, message.c_str (), level );
}

//----------------------------------------------------------------//
// The first resume passes the arguments given to run; every later one the
// step, which becomes the result of the yield that suspended the thread.
// Values the thread yields or returns are dropped. A guarded thread whose
// xpcall caught an error has returned false and the error value: that is a
// failure with the value alone on the stack, which leaves the thread dead
// once it is popped.
int KGECoroutine::Resume ( lua_State* thread, float step ) {

	KGECoroutine* outer = sResuming;
	sResuming = this;
	this->mResumedThread = thread;
	this->mIsErrorReported = false;

	int status;
	if ( this->mIsFirstRun ) {
		u32 narg = this->mNarg;
		this->mNarg = 0;
		this->mIsFirstRun = false;
		status = lua_resume ( thread, ( int )narg );
	}
	else {
		lua_pushnumber ( thread, step );
		status = lua_resume ( thread, 1 );
	}
	this->mResumedThread = nullptr;
	sResuming = outer;

	bool caught = ( status == 0 ) && this->mIsGuarded && lua_isboolean ( thread, 1 ) && !lua_toboolean ( thread, 1 );
	if ( caught ) {
		lua_settop ( thread, 2 );
		lua_remove ( thread, 1 );
		return LUA_ERRRUN;
	}
	if (( status == 0 ) || ( status == LUA_YIELD )) {
		lua_settop ( thread, 0 );
	}
	return status;
}

//----------------------------------------------------------------//
// Names the coroutine by where its function is defined.
void KGECoroutine::SetDebugInfo ( lua_State* L, int index ) {

	lua_Debug info;
	bool isNative = lua_iscfunction ( L, index );
	lua_pushvalue ( L, index );
	if ( !lua_getinfo ( L, ">Sn", &info )) {
		this->mDebugInfo.clear ();
		return;
	}

	const char* what = info.what ? info.what : "??";
	const char* source = info.source ? info.source : ( isNative ? "@?" : "@<string>" );

	char buffer [ 512 ];
	if ( info.name ) {
		snprintf ( buffer, sizeof ( buffer ), "%s:%s%s:%d", what, info.name, source, info.linedefined );
	}
	else {
		snprintf ( buffer, sizeof ( buffer ), "%s:%s:%d", what, source, info.linedefined );
	}
	this->mDebugInfo = buffer;
}

//----------------------------------------------------------------//
void KGECoroutine::SetThreadCreatedHook ( ThreadCreatedHook hook ) {
	sThreadCreatedHook = hook;
}

//----------------------------------------------------------------//
// The message handler of a guarded thread. It runs on the failing thread
// before the thread unwinds, so the report sees the failing frame at level 1,
// under this handler, as a protected call's report does. A thread that a
// script resumes by hand is not the engine's to report: its error reaches
// that script's resume.
int KGECoroutine::ThreadErrorHandler ( lua_State* L ) {

	lua_settop ( L, 1 );
	KGECoroutine* self = sResuming;
	if ( self && ( self->mResumedThread == L )) {
		self->mIsErrorReported = true;
		self->ReportError ( L, 1 );
	}
	return 1;
}

//================================================================//
// KGECoroutine: Lua
//================================================================//

//----------------------------------------------------------------//
void KGECoroutine::RegisterClassTable ( KGELuaState& state ) {

	KGEAction::RegisterClassTable ( state );

	static const luaL_Reg functions [] = {
		{ "blockOnAction",      _blockOnAction },
		{ "currentThread",      _currentThread },
		{ nullptr, nullptr },
	};
	KGELuaClass::SetFunctions ( state, functions );
}

//----------------------------------------------------------------//
// Instances also answer the standard create and resume of "coroutine".
void KGECoroutine::RegisterInterfaceTable ( KGELuaState& state ) {

	KGEAction::RegisterInterfaceTable ( state );

	static const luaL_Reg methods [] = {
		{ "getLuaCoroutine",    _getLuaCoroutine },
		{ "run",                _run },
		{ "setName",            _setName },
		{ nullptr, nullptr },
	};
	KGELuaClass::SetFunctions ( state, methods );

	lua_getglobal ( state, "coroutine" );
	if ( lua_istable ( state, -1 )) {
		lua_getfield ( state, -1, "create" );
		// lua: thread = coroutine:create ( function )
		// Lua's own coroutine.create.
		lua_setfield ( state, -3, "create" );
		lua_getfield ( state, -1, "resume" );
		// lua: ok, ... = coroutine:resume ( thread, ... )
		// Lua's own coroutine.resume.
		lua_setfield ( state, -3, "resume" );
	}
	state.PopValues ( 1 );

	lua_pushlightuserdata ( state, &sXpcallKey );
	lua_getglobal ( state, "xpcall" );
	lua_rawset ( state, LUA_REGISTRYINDEX );
}

//----------------------------------------------------------------//
// lua: KGECoroutine.blockOnAction ( action )
// The running action waits on the given one and its thread yields. Only a
// coroutine's thread can yield, so the main thread blocks nothing. A wait
// ends when the action leaves the tree, so an action outside it (never
// started, finished, or with nothing to do) is no reason to wait at all.
int KGECoroutine::_blockOnAction ( lua_State* L ) {
	KGE_LUA_SETUP_CLASS ( "" )

	if ( !state.CheckArgTypes ( 1, "U", true )) return 0;

	KGEActionMgr* actionMgr = KGEGlobals::Find < KGEActionMgr >();
	KGEAction* current = actionMgr ? actionMgr->GetCurrentAction () : nullptr;
	KGEAction* blocker = state.GetObjectArg < KGEAction >( 1, true );
	if ( !current || !blocker || !blocker->IsActive ()) return 0;

	bool isMainThread = lua_pushthread ( L ) == 1;
	state.PopValues ( 1 );
	if ( isMainThread ) return 0;

	current->LeaveRun ();
	current->SetBlocker ( blocker );
	return lua_yield ( L, 0 );
}

//----------------------------------------------------------------//
// lua: action = KGECoroutine.currentThread ()
int KGECoroutine::_currentThread ( lua_State* L ) {
	KGE_LUA_SETUP_CLASS ( "" )

	KGEActionMgr* actionMgr = KGEGlobals::Find < KGEActionMgr >();
	KGEAction* current = actionMgr ? actionMgr->GetCurrentAction () : nullptr;
	if ( !current ) return 0;
	state.PushObject ( current );
	return 1;
}

//----------------------------------------------------------------//
// lua: thread, errorValue = coroutine:getLuaCoroutine ()
int KGECoroutine::_getLuaCoroutine ( lua_State* L ) {
	KGE_LUA_SETUP ( KGECoroutine, "U" )

	if ( !self->HasMemberRef ( self->mRef )) return 0;
	self->PushMemberRef ( state, self->mRef );
	self->PushMemberRef ( state, self->mErrorRef );
	return 2;
}

//----------------------------------------------------------------//
// lua: coroutine:run ( func, ... )
// The function and its arguments move onto a new thread, resumed first in
// the next update; the coroutine starts under the root.
int KGECoroutine::_run ( lua_State* L ) {
	KGE_LUA_SETUP ( KGECoroutine, "UF" )

	if ( !lua_isfunction ( L, 2 )) {
		KGELogMgr::Log ( KGELogMgr::LOG_ERROR, "KGECoroutine:run: expected a function but got a %s", luaL_typename ( L, 2 ));
		return 0;
	}

	KGEActionMgr* actionMgr = KGEGlobals::Find < KGEActionMgr >();
	if ( !actionMgr ) return 0;

	if ( actionMgr->IsThreadInfoEnabled ()) {
		self->SetDebugInfo ( L, 2 );
	}

	if ( sIsFirstCoroutine ) {
		sIsFirstCoroutine = false;
		self->mProfilerName = USHashedString ( "main()" );
	}

	u32 narg = ( u32 )( state.StackTop () - 2 );

	self->mState = lua_newthread ( L );
	if ( sThreadCreatedHook ) {
		sThreadCreatedHook ( L, -1 );
	}
	self->SetMemberRef ( state, -1, self->mRef );
	self->ClearMemberRef ( self->mErrorRef );
	state.PopValues ( 1 );

	// the first resume calls xpcall ( function, handler, ... ) when guarded
	self->mIsGuarded = PushGuardedFunction ( L, self->mState );
	if ( self->mIsGuarded ) {
		lua_xmove ( L, self->mState, ( int )narg );
		self->mNarg = narg + 2;
	}
	else {
		lua_xmove ( L, self->mState, ( int )narg + 1 );
		self->mNarg = narg;
	}
	self->mIsFirstRun = true;

	self->Start ();
	return 0;
}

//----------------------------------------------------------------//
// lua: last = coroutine:setName ( name, ... )
// Answers its last argument.
int KGECoroutine::_setName ( lua_State* L ) {
	KGE_LUA_SETUP ( KGECoroutine, "Us" )

	const char* name = state.ValueOr < const char* >( 2, nullptr );
	self->mProfilerName = name ? USHashedString ( name ) : USHashedString ();
	state.PushCopy ( -1 );
	return 1;
}
