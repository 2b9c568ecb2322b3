// Evaluation of front-end text on the debugger's own thread, optionally with the
// locals and upvalues of one frame of the paused thread visible by name.
#include "debugger/Src/ScriptDebugger.h"
#include "debugger/Src/DebugFrame.h"
#include "debugger/Src/DebugServer.h"
#include "debugger/Src/LuaValueSerializer.h"

#include <string>

namespace {

const char* const UNKNOWN_ERROR = "<unknown error>";

//----------------------------------------------------------------//
// What a name of a frame environment stands for.
enum FrameName {
	FRAME_GLOBAL,       // not in the map: an ordinary global
	FRAME_ENDED,        // in the map, but its frame is gone: nothing
	FRAME_VALUE,        // local i or upvalue -i of a live frame
};

//----------------------------------------------------------------//
// The environment's closures keep the frame counted from the bottom, so it is
// found again however the stack above it changed.
FrameName FindFrame ( lua_State* L, lua_Debug& ar, int& index ) {
	int bottomLevel = ( int )lua_tointeger ( L, lua_upvalueindex ( 2 ));
	lua_State* thread = lua_tothread ( L, lua_upvalueindex ( 3 ));
	lua_pushvalue ( L, 2 );
	lua_rawget ( L, lua_upvalueindex ( 1 ));
	bool mapped = lua_isnumber ( L, -1 ) != 0;
	index = ( int )lua_tointeger ( L, -1 );
	lua_pop ( L, 1 );
	if ( !mapped || bottomLevel < 0 ) return FRAME_GLOBAL;
	bool live = thread && lua_getstack ( thread, ScriptDebugger::CountStackLevels ( thread ) - bottomLevel - 1, &ar );
	return live ? FRAME_VALUE : FRAME_ENDED;
}

//----------------------------------------------------------------//
// Leaves local i, or upvalue -i of the frame's function, on top of the thread;
// false, with nothing pushed, when there is none.
bool PushFrameValue ( lua_State* thread, lua_Debug& ar, int index ) {
	if ( !lua_checkstack ( thread, 2 )) return false;
	if ( index > 0 ) return lua_getlocal ( thread, &ar, index ) != nullptr;
	if ( index == 0 || !lua_getinfo ( thread, "f", &ar )) return false;
	if ( !lua_getupvalue ( thread, -1, -index )) {
		lua_pop ( thread, 1 );
		return false;
	}
	lua_remove ( thread, -2 );
	return true;
}

//----------------------------------------------------------------//
// Pops the value from the top of the thread into local i or upvalue -i.
void SetFrameValue ( lua_State* thread, lua_Debug& ar, int index ) {
	if ( index > 0 ) {
		if ( !lua_setlocal ( thread, &ar, index )) lua_pop ( thread, 1 );
		return;
	}
	if ( index == 0 || !lua_getinfo ( thread, "f", &ar )) {
		lua_pop ( thread, 1 );
		return;
	}
	lua_insert ( thread, -2 );
	if ( !lua_setupvalue ( thread, -2, -index )) lua_pop ( thread, 1 );
	lua_pop ( thread, 1 );
}

//----------------------------------------------------------------//
int FrameEnvIndex ( lua_State* L ) {
	lua_Debug ar;
	int index = 0;
	switch ( FindFrame ( L, ar, index )) {
		case FRAME_GLOBAL:
			lua_pushvalue ( L, 2 );
			lua_gettable ( L, LUA_GLOBALSINDEX );
			return 1;
		case FRAME_ENDED:
			return 0;
		case FRAME_VALUE: {
			lua_State* thread = lua_tothread ( L, lua_upvalueindex ( 3 ));
			if ( !PushFrameValue ( thread, ar, index )) return 0;
			lua_xmove ( thread, L, 1 );
			return 1;
		}
	}
	return 0;
}

//----------------------------------------------------------------//
int FrameEnvNewIndex ( lua_State* L ) {
	lua_Debug ar;
	int index = 0;
	switch ( FindFrame ( L, ar, index )) {
		case FRAME_GLOBAL:
			lua_pushvalue ( L, 2 );
			lua_pushvalue ( L, 3 );
			lua_settable ( L, LUA_GLOBALSINDEX );
			break;
		case FRAME_ENDED:
			break;
		case FRAME_VALUE: {
			lua_State* thread = lua_tothread ( L, lua_upvalueindex ( 3 ));
			lua_pushvalue ( L, 3 );
			lua_xmove ( L, thread, 1 );
			SetFrameValue ( thread, ar, index );
			break;
		}
	}
	return 0;
}

//----------------------------------------------------------------//
// True and the environment on top of L, or false with L as it was.
bool BuildFrameEnvironment ( int level, lua_State* L ) {

	lua_Debug ar;
	if ( level < 0 || !lua_checkstack ( L, 8 ) || !lua_getstack ( L, level, &ar )) return false;

	lua_newtable ( L );
	int map = lua_gettop ( L );
	for ( int i = 1; const char* name = lua_getlocal ( L, &ar, i ); ++i ) {
		lua_pop ( L, 1 );
		if ( name [ 0 ] == '(' ) continue;
		lua_pushnumber ( L, i );
		lua_setfield ( L, map, name );
	}
	if ( !lua_getinfo ( L, "uf", &ar )) {
		lua_settop ( L, map - 1 );
		return false;
	}
	for ( int j = 1; j <= ar.nups; ++j ) {
		const char* name = lua_getupvalue ( L, -1, j );
		if ( !name ) break;
		lua_pop ( L, 1 );
		if ( !name [ 0 ]) continue;
		lua_pushnumber ( L, -j );
		lua_setfield ( L, map, name );
	}
	lua_pop ( L, 1 );

	lua_newtable ( L );                             // the environment
	lua_newtable ( L );                             // its metatable
	lua_pushvalue ( L, map );
	lua_pushinteger ( L, ScriptDebugger::CountStackLevels ( L ) - level - 1 );
	lua_pushthread ( L );
	lua_pushvalue ( L, -3 );
	lua_pushvalue ( L, -3 );
	lua_pushvalue ( L, -3 );
	lua_pushcclosure ( L, FrameEnvIndex, 3 );
	lua_setfield ( L, -5, "__index" );
	lua_pushcclosure ( L, FrameEnvNewIndex, 3 );
	lua_setfield ( L, -2, "__newindex" );
	lua_setmetatable ( L, -2 );
	lua_remove ( L, map );
	return true;
}

//----------------------------------------------------------------//
void SendEvaluationError ( DebugServer& server, DebugConnection* connection, int id, const char* message ) {
	FramedResponse response;
	debug::EvaluationError* error = response.Message ().MutableExtension ( debug::evaluation_error );
	error->set_id ( id );
	error->set_message ( message ? message : UNKNOWN_ERROR );
	server.Send ( connection, response.GetFrame (), response.GetFrameLength ());
}

} // namespace

//----------------------------------------------------------------//
// The run's error value becomes the EvaluationError's text: the handler hands
// its message on after the pause.
int ScriptDebugger::EvaluationErrorHandler ( lua_State* L ) {
	const char* message = lua_tostring ( L, 1 );
	std::string text = message ? message : UNKNOWN_ERROR;
	ScriptDebugger* debugger = Get ();
	if ( debugger ) {
		debugger->BreakOnError ( text.c_str (), L, 0 );
	}
	lua_pushstring ( L, text.c_str ());
	return 1;
}

//----------------------------------------------------------------//
void ScriptDebugger::EvaluateRequest ( const debug::RequestEvaluate& request, lua_State* L, DebugConnection* connection ) {

	lua_State* E = this->mEvalThread;
	int height = lua_gettop ( E );
	if ( !lua_checkstack ( E, 8 )) return;

	bool breakOnError = request.has_break_on_error () && request.break_on_error ();
	if ( breakOnError ) {
		lua_pushcfunction ( E, EvaluationErrorHandler );
	}
	else {
		lua_pushnil ( E );
	}
	int handler = lua_gettop ( E );

	const std::string& text = request.text ();
	bool compiled = false;
	if ( text.compare ( 0, 6, "return" ) != 0 ) {
		std::string withReturn = "return " + text;
		compiled = luaL_loadbuffer ( E, withReturn.data (), withReturn.size (), text.c_str ()) == 0;
		if ( !compiled ) {
			lua_pop ( E, 1 );
		}
	}
	if ( !compiled && luaL_loadbuffer ( E, text.data (), text.size (), text.c_str ()) != 0 ) {
		SendEvaluationError ( *this->mServer, connection, request.id (), lua_tostring ( E, -1 ));
		lua_settop ( E, height );
		return;
	}

	if ( request.has_frame_level () && BuildFrameEnvironment ( request.frame_level (), L )) {
		lua_xmove ( L, E, 1 );
		lua_setfenv ( E, -2 );
	}

	// one hook serves every thread: the evaluated code hits no breakpoint and moves no step
	if ( sIsLuaJIT ) {
		lua_sethook ( this->mState, nullptr, 0, 0 );
	}
	int status = lua_pcall ( E, 0, LUA_MULTRET, breakOnError ? handler : 0 );
	if ( sIsLuaJIT ) {
		this->InstallDebugHook ();
	}

	if ( status != 0 ) {
		SendEvaluationError ( *this->mServer, connection, request.id (), lua_tostring ( E, -1 ));
		lua_settop ( E, height );
		return;
	}

	FramedResponse response;
	debug::EvaluationResult* result = response.Message ().MutableExtension ( debug::evaluation_result );
	result->set_id ( request.id ());
	int top = lua_gettop ( E );
	SerializeVisitedList visited;
	for ( int index = handler + 1; index <= top; ++index ) {
		SerializeLuaValueRoot ( index, E, *result->add_values (), request.depth (), request.expand_keys (), request.use_tostring (), &visited );
	}
	if ( response.GetFrame ()) {
		this->mServer->Send ( connection, response.GetFrame (), response.GetFrameLength ());
	}
	else {
		SendEvaluationError ( *this->mServer, connection, request.id (), "result too large to send" );
	}
	lua_settop ( E, height );
}
