// The Lua hook: steps, breakpoints and requests waiting during long-running code.
#include "debugger/Src/ScriptDebugger.h"
#include "debugger/Src/DebugPlatform.h"
#include "debugger/Src/SourceNameTable.h"

#include "debug.pb.h"

#include <algorithm>

namespace {

//----------------------------------------------------------------//
const char* TextOf ( lua_State* L, int index ) {
	const char* text = lua_tostring ( L, index );
	return text ? text : luaL_typename ( L, index );
}

} // namespace

//----------------------------------------------------------------//
int ScriptDebugger::CountStackLevels ( lua_State* L ) {
	lua_Debug ar;
	int levels = 0;
	while ( lua_getstack ( L, levels, &ar )) {
		++levels;
	}
	return levels;
}

//----------------------------------------------------------------//
// The condition compiles into a thunk that runs in the frame the breakpoint is
// hit in; a condition that does not compile leaves the breakpoint unconditional.
void ScriptDebugger::AddBreakpoint ( const debug::RequestBreakpointAdd& request, lua_State* L ) {

	Breakpoint breakpoint { this->mSourceNames->Intern ( request.file ().c_str ()), ( int )request.line (), LUA_NOREF };

	if ( request.has_condition () && lua_checkstack ( L, 5 )) {
		lua_getglobal ( L, "QN2trel" );
		if ( lua_istable ( L, -1 )) {
			lua_getfield ( L, -1, "create_localeval_thunk" );
			lua_pushlstring ( L, request.condition ().data (), request.condition ().size ());
			lua_pushnumber ( L, 1 );
			lua_pushboolean ( L, 1 );
			if ( lua_pcall ( L, 3, 2, 0 ) != 0 ) {
				this->SendLogOutput ( TextOf ( L, -1 ));
				DebugOutputLine ( TextOf ( L, -1 ));
				lua_pop ( L, 1 );
			}
			else if ( lua_isfunction ( L, -2 )) {
				lua_pop ( L, 1 );
				breakpoint.mCondition = luaL_ref ( L, LUA_REGISTRYINDEX );
			}
			else {
				this->SendLogOutput ( "Error compiling breakpoint thunk" );
				this->SendLogOutput ( TextOf ( L, -1 ));
				lua_pop ( L, 2 );
			}
		}
		lua_pop ( L, 1 );
	}
	this->mBreakpoints.push_back ( breakpoint );
	this->InstallDebugHook ();
}

//----------------------------------------------------------------//
void ScriptDebugger::DebugHook ( lua_State* L, lua_Debug* ar ) {
	ScriptDebugger* debugger = Get ();
	if ( debugger ) {
		debugger->OnHook ( L, ar );
	}
}

//----------------------------------------------------------------//
// The first breakpoint on the chunk's file and line decides; a condition that
// fails to run stops, with its message to the front ends. conditionRan is set
// when a condition ran.
bool ScriptDebugger::HitsBreakpoint ( lua_State* L, lua_Debug* ar, bool& conditionRan ) {

	if ( this->mBreakpoints.empty () || !ar->source || ar->source [ 0 ] != '@' ) return false;

	int fileID = this->mSourceNames->Intern ( ar->source + 1 );
	auto hit = std::find_if ( this->mBreakpoints.begin (), this->mBreakpoints.end (), [ & ]( const Breakpoint& breakpoint ) {
		return ( breakpoint.mFileID == fileID ) && ( breakpoint.mLine == ar->currentline );
	});
	if ( hit == this->mBreakpoints.end ()) return false;
	if ( hit->mCondition == LUA_NOREF ) return true;
	if ( !lua_checkstack ( L, 3 )) return true;

	conditionRan = true;
	bool ran = this->RunCondition ( L, hit->mCondition );
	bool stop = true;
	if ( ran && lua_toboolean ( L, -2 )) {
		stop = lua_toboolean ( L, -1 ) != 0;
	}
	else {
		ScriptDebuggerLogFormat ( "Error in breakpoint condition: %s", TextOf ( L, -1 ));
	}
	lua_pop ( L, 2 );
	return stop;
}

//----------------------------------------------------------------//
// Nothing to decide: no step, breakpoint, pause or request. Most events of a
// running game end here, without asking Lua for the frame or taking a lock.
bool ScriptDebugger::IsIdle () const {
	return ( this->mStepMode == STEP_NONE ) && this->mBreakpoints.empty () && !this->mPaused && !this->mRequestsPending;
}

//----------------------------------------------------------------//
// Lua that the hook runs (a condition, what a request or the paused loop
// runs) raises no hook events, and LuaJIT records it as it would without a
// hook: what it compiled is dropped before the game goes on, so that the
// game's own calls of those functions stay interpreted.
void ScriptDebugger::OnHook ( lua_State* L, lua_Debug* ar ) {

	if ( this->IsIdle ()) return;

	lua_getinfo ( L, "Sl", ar );

	bool stop = false;
	if (( this->mStepMode != STEP_NONE ) && ( !this->mStepThread || ( this->mStepThread == L ))) {
		if ( !this->StepReached ( L, ar, stop )) return;
	}

	bool isLine = ( ar->event == LUA_HOOKLINE ) || ( ar->event == LUA_HOOKCOUNT );
	bool conditionRan = false;
	if ( !stop && isLine ) {
		stop = this->HitsBreakpoint ( L, ar, conditionRan );
	}
	if ( stop ) {
		this->PauseAndWait ( L );
	}
	else if ( this->mRequestsPending ) {
		this->CheckDebugRequests ( L );
	}
	else if ( !conditionRan ) {
		return;
	}
	this->FlushCompiledCode ();
}

//----------------------------------------------------------------//
void ScriptDebugger::RegisterThread ( lua_State* L, int index ) {

	if ( !lua_checkstack ( L, 3 )) return;
	if ( index < 0 && index > LUA_REGISTRYINDEX ) {
		index = lua_gettop ( L ) + index + 1;
	}
	lua_getglobal ( L, "QN2trel" );
	if ( lua_istable ( L, -1 )) {
		lua_getfield ( L, -1, "_t" );
		if ( lua_istable ( L, -1 ) && lua_isthread ( L, index )) {
			lua_pushlightuserdata ( L, ( void* )lua_tothread ( L, index ));
			lua_pushvalue ( L, index );
			lua_rawset ( L, -3 );
		}
		lua_pop ( L, 1 );
	}
	lua_pop ( L, 1 );
}

//----------------------------------------------------------------//
void ScriptDebugger::RemoveAllBreakpoints ( lua_State* L ) {
	for ( const Breakpoint& breakpoint : this->mBreakpoints ) {
		luaL_unref ( L, LUA_REGISTRYINDEX, breakpoint.mCondition );
	}
	this->mBreakpoints.clear ();
	this->InstallDebugHook ();
}

//----------------------------------------------------------------//
void ScriptDebugger::RemoveBreakpoint ( const debug::RequestBreakpointRemove& request, lua_State* L ) {

	int fileID = this->mSourceNames->Intern ( request.file ().c_str ());
	auto found = std::find_if ( this->mBreakpoints.begin (), this->mBreakpoints.end (), [ & ]( const Breakpoint& breakpoint ) {
		return ( breakpoint.mFileID == fileID ) && ( breakpoint.mLine == ( int )request.line ());
	});
	if ( found != this->mBreakpoints.end ()) {
		luaL_unref ( L, LUA_REGISTRYINDEX, found->mCondition );
		this->mBreakpoints.erase ( found );
	}
	this->InstallDebugHook ();
}

//----------------------------------------------------------------//
// The condition's two results, or nil and its message, on top of L. The
// compiler is off meanwhile: a function that the condition calls on every
// pass of a hot line would otherwise compile each time, only for OnHook to
// drop it again. The engine's switch is read and put back from the VM's side,
// without a Lua call, so that the script's setting stands whichever way the
// condition switched it.
bool ScriptDebugger::RunCondition ( lua_State* L, int condition ) {

	int mode = luaJIT_getmode ( this->mState, LUAJIT_MODE_ENGINE );
	if ( mode == LUAJIT_MODE_ON ) {
		luaJIT_setmode ( this->mState, 0, LUAJIT_MODE_ENGINE | LUAJIT_MODE_OFF );
	}
	lua_rawgeti ( L, LUA_REGISTRYINDEX, condition );
	bool ran = lua_pcall ( L, 0, 2, 0 ) == 0;
	if ( luaJIT_getmode ( this->mState, LUAJIT_MODE_ENGINE ) != mode ) {
		luaJIT_setmode ( this->mState, 0, LUAJIT_MODE_ENGINE | mode );
	}
	if ( !ran ) {
		lua_pushnil ( L );          // the message stays second
		lua_insert ( L, -2 );
	}
	return ran;
}

//----------------------------------------------------------------//
void ScriptDebugger::StartStep ( const debug::RequestStep& request, lua_State* L ) {

	if ( this->mStepMode != STEP_NONE ) return;

	switch ( request.kind ()) {
		case debug::RequestStep::STEP_INTO: this->mStepMode = STEP_INTO; this->mStepThread = nullptr; break;
		case debug::RequestStep::STEP_OVER: this->mStepMode = STEP_OVER; this->mStepThread = L; break;
		case debug::RequestStep::STEP_OUT: this->mStepMode = STEP_OUT; this->mStepThread = L; break;
	}

	this->mStepStartLine = -1;
	this->mStepStartChunk = nullptr;
	lua_Debug ar;
	if ( lua_getstack ( L, 0, &ar )) {
		lua_getinfo ( L, "Sl", &ar );
		this->mStepStartLine = ar.currentline;
		this->mStepStartChunk = ar.source;
	}
	if ( sIsLuaJIT ) {
		this->mBaseDepth = CountStackLevels ( L );
	}
	this->mCallDepth = 0;
	this->mPaused = false;
	this->InstallDebugHook ();
	this->SendStatusIfConnected ( L );
}

//----------------------------------------------------------------//
// False when the event only moved the call depth and the hook is done with it.
// LuaJIT counts a call only when the stack really grew past the counted depth.
bool ScriptDebugger::StepReached ( lua_State* L, lua_Debug* ar, bool& stop ) {

	lua_Debug probe;

	switch ( ar->event ) {

		case LUA_HOOKCALL:
			if ( !sIsLuaJIT ) {
				++this->mCallDepth;
			}
			else if ( ar->what && ar->what [ 0 ] != 'C' && lua_getstack ( L, this->mBaseDepth + this->mCallDepth, &probe )) {
				++this->mCallDepth;
			}
			return false;

		case LUA_HOOKRET:
		case LUA_HOOKTAILRET:
			--this->mCallDepth;
			if ( !sIsLuaJIT && this->mCallDepth <= 0 ) {
				lua_sethook ( L, DebugHook, LUA_MASKCALL | LUA_MASKRET | LUA_MASKLINE | LUA_MASKCOUNT, 1 );
			}
			return false;

		case LUA_HOOKCOUNT:
			this->InstallDebugHook ();
			break;
	}

	bool sameLine = ( this->mCallDepth == 0 ) && this->mStepStartChunk && ( this->mStepStartChunk == ar->source ) &&
		( this->mStepStartLine != -1 ) && ( this->mStepStartLine == ar->currentline );

	switch ( this->mStepMode ) {
		case STEP_INTO: stop = !sameLine; break;
		case STEP_OVER: stop = !(( this->mCallDepth > 0 ) || sameLine ); break;
		case STEP_OUT: stop = this->mCallDepth < 0; break;
	}
	return true;
}
