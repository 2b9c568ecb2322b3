#include "kgecore/sim/KGEActionMgr.h"
#include "kgecore/core/KGEHostCallbacks.h"
#include "kgecore/sim/KGECoroutine.h"
#include "kgecore/sim/KGECoroutineChunk.h"
#include "kgecore/core/KGELogMgr.h"
#include "uslscore/profile/USProfilerScope.h"

#include <optional>

KGECoroutine::ThreadCreatedHook KGECoroutine::sThreadCreatedHook = nullptr;
bool KGECoroutine::sIsFirstCoroutine = true;
KGECoroutine* KGECoroutine::sResuming = nullptr;

namespace {

// The registry keys of the thread's functions of KGECoroutine.lua, made when
// the class is registered.
char sStartKey = 0;
char sStartAfterYieldKey = 0;

// Said of an error the message handler did not see: LuaJIT calls none for
// memory exhaustion or a C++ exception, and the xpcall has unwound the
// failing frame before the update reports.
const char sFrameGone [] = "(the failing frame is gone: Lua called no message handler for this error)";

// The message of an error value that is no string or number.
const char sNoMessage [] = "<nil error>";

//----------------------------------------------------------------//
int FrameCount ( lua_State* L ) {

	lua_Debug frame;
	int level = 0;
	while ( lua_getstack ( L, level, &frame )) {
		++level;
	}
	return level;
}

//----------------------------------------------------------------//
// Pushes the function kept in the registry under the key, or nothing and
// false when the class was registered without it.
bool PushKeptFunction ( lua_State* L, char* key ) {

	lua_pushlightuserdata ( L, key );
	lua_rawget ( L, LUA_REGISTRYINDEX );
	if ( lua_isfunction ( L, -1 )) return true;
	lua_pop ( L, 1 );
	return false;
}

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

	// once memory ran out for good the game is ending: no script runs
	KGELuaRuntime* runtime = KGELuaRuntime::FindOpen ();
	if ( !this->mState || this->IsPaused () || !runtime || runtime->IsOutOfMemory ()) return;

	// a copy: the script may rename the coroutine while it runs
	USHashedString name = this->mProfilerName;
	std::optional < USProfilerScope > namedScope;
	if ( name.GetText ()[ 0 ]) {
		namedScope.emplace ( name );
	}

	// a script's resume is running the thread: it goes on once it yields
	lua_State* thread = this->mState;
	ThreadStand stand = this->mIsFirstRun ? THREAD_NEW : StandOf ( thread );
	if ( stand == THREAD_RUNNING ) return;

	// the thread's own script may run the coroutine anew, replacing mState
	int status = this->Resume ( thread, stand, step );
	if (( status != 0 ) && ( status != LUA_YIELD )) {
		if ( !this->mIsErrorReported ) {
			this->ReportUnseenError ( thread );
		}
		lua_pop ( thread, 1 );
		runtime->RecoverMemory ( KGELuaRuntime::AFTER_CALL );
	}

	if ( !this->IsActive ()) {
		this->DropThread ();
	}
	else if ( status != LUA_YIELD ) {
		this->Stop ();
	}
}

//----------------------------------------------------------------//
// Kept for getLuaCoroutine: the error value on top of the thread. Nothing is
// kept, and nothing said, when memory runs out: the error itself says it.
void KGECoroutine::KeepErrorValue ( lua_State* thread ) {

	KGELuaRuntime* runtime = KGELuaRuntime::FindOpen ();
	if ( !runtime ) return;

	struct Keep {
		KGECoroutine*   mSelf;
		lua_State*      mThread;
	} kept { this, thread };

	// the guard drops the error value of a keeping that failed
	KGELuaStateGuard state = runtime->ScopedState ();
	lua_cpcall ( state, []( lua_State* L ) {
		Keep& keep = *static_cast < Keep* >( lua_touserdata ( L, 1 ));
		KGELuaState protectedState ( L );
		lua_pushvalue ( keep.mThread, -1 );
		lua_xmove ( keep.mThread, L, 1 );
		keep.mSelf->SetMemberRef ( protectedState, -1, keep.mSelf->mErrorRef );
		return 0;
	}, &kept );
}

//----------------------------------------------------------------//
// A memory error is named by the place of run's function.
const char* KGECoroutine::NameMemoryError ( const char* message, char* buffer, size_t size ) const {
	return KGELuaRuntime::NameMemoryError ( message, this->mPlace.empty () ? nullptr : this->mPlace.c_str (), buffer, size );
}

//----------------------------------------------------------------//
// The error value on top of the thread is kept for getLuaCoroutine, and the
// message goes to the host's error report and the script's traceback
// function, with the thread's stack from the level given. Nothing here
// allocates outside a protected call: the thread may have died of memory
// exhaustion.
void KGECoroutine::ReportError ( lua_State* thread, const char* message, int level ) {

	this->KeepErrorValue ( thread );
	KGELuaRuntime::ReportScriptError ( thread, message, level );
}

//----------------------------------------------------------------//
// An error that ended the thread unseen by the message handler: its text is
// reported with the news that the failing frame is gone, and from under the
// frames left on the dead thread, which are the engine's own. The value is
// read without allocating, as memory may be out.
void KGECoroutine::ReportUnseenError ( lua_State* thread ) {

	char text [ KGELuaState::ERROR_TEXT_SIZE ];
	char named [ KGELuaState::ERROR_TEXT_SIZE ];
	char message [ 1024 ];
	const char* said = this->NameMemoryError ( KGELuaState ( thread ).MessageText ( -1, text, sizeof ( text ), sNoMessage ), named, sizeof ( named ));
	snprintf ( message, sizeof ( message ), "%.900s\n%s", said, sFrameGone );
	this->ReportError ( thread, message, FrameCount ( thread ));
}

//----------------------------------------------------------------//
// The first resume passes the function and run's arguments to the thread's
// function; every later one the step, which becomes the result of the yield
// that suspended the thread. Values the thread yields or returns are
// dropped. A thread that a script's resume ended is not resumed: it ends as
// if it had returned, with no report.
int KGECoroutine::Resume ( lua_State* thread, ThreadStand stand, float step ) {

	int argCount = 0;
	if ( this->mIsFirstRun ) {
		argCount = ( int )this->mNarg + 1;
		this->mNarg = 0;
		this->mIsFirstRun = false;
	}
	else if ( stand == THREAD_ENDED ) {
		return 0;
	}
	else if ( stand == THREAD_SUSPENDED ) {
		lua_pushnumber ( thread, step );
		argCount = 1;
	}

	KGECoroutine* outer = sResuming;
	sResuming = this;
	this->mResumedThread = thread;
	this->mIsErrorReported = false;

	int status = lua_resume ( thread, argCount );

	this->mResumedThread = nullptr;
	sResuming = outer;

	if (( status == 0 ) || ( status == LUA_YIELD )) {
		lua_settop ( thread, 0 );
	}
	return status;
}

//----------------------------------------------------------------//
KGECoroutine::ThreadStand KGECoroutine::StandOf ( lua_State* thread ) {

	int status = lua_status ( thread );
	if ( status == LUA_YIELD ) return THREAD_SUSPENDED;
	if ( status != 0 ) return THREAD_ENDED;
	lua_Debug frame;
	if ( lua_getstack ( thread, 0, &frame )) return THREAD_RUNNING;
	return lua_gettop ( thread ) > 0 ? THREAD_NEW : THREAD_ENDED;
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
void KGECoroutine::SetPlace ( lua_State* L, int index ) {

	lua_Debug info;
	lua_pushvalue ( L, index );
	if ( !lua_getinfo ( L, ">S", &info )) {
		this->mPlace.clear ();
		return;
	}
	char buffer [ sizeof ( info.short_src ) + 32 ];
	snprintf ( buffer, sizeof ( buffer ), "function <%s:%d>", info.short_src, info.linedefined );
	this->mPlace = buffer;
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
		char text [ KGELuaState::ERROR_TEXT_SIZE ];
		char named [ KGELuaState::ERROR_TEXT_SIZE ];
		self->ReportError ( L, self->NameMemoryError ( KGELuaState ( L ).MessageText ( 1, text, sizeof ( text ), sNoMessage ), named, sizeof ( named )), 1 );
	}
	return 1;
}

//----------------------------------------------------------------//
// A thread handed to a script before its first update is run up to a yield
// in front of its function, where the next resume, the script's or the
// update's, starts the function with run's arguments as a thread of
// coroutine.create would start it. Running there takes no allocation; should
// it fail all the same, the dead thread's error is reported here and the
// update ends the coroutine.
void KGECoroutine::StartToFirstYield () {

	lua_State* thread = this->mState;
	int argCount = ( int )this->mNarg + 1;
	this->mNarg = 0;
	this->mIsFirstRun = false;

	if ( !PushKeptFunction ( thread, &sStartAfterYieldKey )) return;
	lua_replace ( thread, 1 );
	int status = lua_resume ( thread, argCount );
	if (( status != 0 ) && ( status != LUA_YIELD )) {
		this->ReportUnseenError ( thread );
		lua_pop ( thread, 1 );
	}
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

	KeepThreadFunctions ( state );
}

//----------------------------------------------------------------//
// Makes the thread's functions of KGECoroutine.lua from Lua's own xpcall,
// error and coroutine.yield and the message handler, and keeps them in the
// registry; without those functions nothing is kept, and run refuses.
void KGECoroutine::KeepThreadFunctions ( KGELuaState& state ) {

	KGELuaStateGuard guard ( state );
	const KGELuaState::ModuleSource& chunk = gKGECoroutineChunk [ 0 ];
	if ( luaL_loadbuffer ( state, ( const char* )chunk.mSource, chunk.mSize, "@KGECoroutine.lua" ) != 0 ) return;

	lua_getglobal ( state, "xpcall" );
	lua_getglobal ( state, "error" );
	lua_getglobal ( state, "coroutine" );
	if ( !lua_istable ( state, -1 )) return;
	lua_getfield ( state, -1, "yield" );
	lua_replace ( state, -2 );
	for ( int index = -3; index < 0; ++index ) {
		if ( !lua_isfunction ( state, index )) return;
	}
	lua_pushcfunction ( state, ThreadErrorHandler );
	lua_call ( state, 4, 2 );

	lua_pushlightuserdata ( state, &sStartAfterYieldKey );
	lua_insert ( state, -2 );
	lua_rawset ( state, LUA_REGISTRYINDEX );
	lua_pushlightuserdata ( state, &sStartKey );
	lua_insert ( state, -2 );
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
// The action whose update runs: in a coroutine B whose thread another
// coroutine A resumes by hand, it is A, and blockOnAction there blocks A, as
// it would in a plain coroutine that A's function resumes.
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
// Asked before the coroutine's first update, the thread is run up to a yield
// in front of its function: the first resume, whoever makes it, starts the
// function with run's arguments, and the values a script passes to that
// resume are dropped.
int KGECoroutine::_getLuaCoroutine ( lua_State* L ) {
	KGE_LUA_SETUP ( KGECoroutine, "U" )

	if ( !self->HasMemberRef ( self->mRef )) return 0;
	if ( self->mIsFirstRun ) {
		self->StartToFirstYield ();
	}
	self->PushMemberRef ( state, self->mRef );
	self->PushMemberRef ( state, self->mErrorRef );
	return 2;
}

//----------------------------------------------------------------//
// lua: coroutine:run ( func, ... )
// The function and its arguments go to a new thread, started in the next
// update; the coroutine starts under the root. A script may resume the
// thread (from getLuaCoroutine) before then: it runs the function with these
// arguments, as a thread of coroutine.create would, and the updates go on
// from where the thread stands.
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
	self->SetPlace ( L, 2 );

	// the thread's stack: start, the function and its arguments
	if ( !PushKeptFunction ( L, &sStartKey )) {
		KGELogMgr::Log ( KGELogMgr::LOG_ERROR, "KGECoroutine:run: the class was registered without Lua's base library" );
		return 0;
	}
	lua_insert ( L, 2 );
	u32 narg = ( u32 )( state.StackTop () - 3 );

	if ( sIsFirstCoroutine ) {
		sIsFirstCoroutine = false;
		self->mProfilerName = USHashedString ( "main()" );
	}

	self->mState = lua_newthread ( L );
	if ( sThreadCreatedHook ) {
		sThreadCreatedHook ( L, -1 );
	}
	self->SetMemberRef ( state, -1, self->mRef );
	self->ClearMemberRef ( self->mErrorRef );
	state.PopValues ( 1 );
	lua_xmove ( L, self->mState, ( int )narg + 2 );
	self->mNarg = narg;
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
