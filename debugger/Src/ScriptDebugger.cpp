#include "debugger/Src/ScriptDebugger.h"

// Until the front end is built, no debugger is ever made: every entry point
// finds none and does nothing, as it does for a debugger that was never started.

//----------------------------------------------------------------//
bool ScriptDebuggerHasConnection () {
	return false;
}

//----------------------------------------------------------------//
void ScriptDebuggerInit ( lua_State* L, const char* instanceName ) {
}

//----------------------------------------------------------------//
void ScriptDebuggerLog ( const char* line ) {
}

//----------------------------------------------------------------//
void ScriptDebuggerOnError ( const char* message, lua_State* L, int level ) {
}

//----------------------------------------------------------------//
void ScriptDebuggerPoll () {
}

//----------------------------------------------------------------//
void ScriptDebuggerRegisterThread ( lua_State* L, int index ) {
}

//----------------------------------------------------------------//
void ScriptDebuggerShutdown () {
}
