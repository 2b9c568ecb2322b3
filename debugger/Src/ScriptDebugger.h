#ifndef SCRIPT_DEBUGGER_H
#define SCRIPT_DEBUGGER_H

#include <lua.hpp>

// The development build's remote script debugger, as the host drives it.

// Starts the debugger for the state; a non-null name starts it paused under that name.
void    ScriptDebuggerInit              ( lua_State* L, const char* instanceName );
// Once per host frame, before the engine update.
void    ScriptDebuggerPoll              ();
void    ScriptDebuggerShutdown          ();
// Whether a front end is connected to hear errors and log lines; false while no debugger exists.
bool    ScriptDebuggerHasConnection     ();

// Hooks the host installs: the context's error traceback, the log line hook,
// the coroutine creation hook. None of them prints anything.
void    ScriptDebuggerOnError           ( const char* message, lua_State* L, int level );
void    ScriptDebuggerLog               ( const char* line );
void    ScriptDebuggerRegisterThread    ( lua_State* L, int index );

#endif
