#ifndef SCRIPT_DEBUGGER_H
#define SCRIPT_DEBUGGER_H

#include <lua.hpp>

#include <atomic>
#include <cstdarg>
#include <cstdint>
#include <deque>
#include <memory>
#include <vector>

// The development build's remote script debugger, as the host drives it.

// Starts the debugger for the state; a non-null name holds the next script at
// its first line until a front end lets it go.
void    ScriptDebuggerInit              ( lua_State* L, const char* instanceName );
// Once per host frame, before the engine update.
void    ScriptDebuggerPoll              ();
void    ScriptDebuggerShutdown          ();
// Whether a front end is connected to hear errors and log lines; false while no debugger exists.
bool    ScriptDebuggerHasConnection     ();

// Hooks the host installs: the context's error traceback, the log line hook,
// the coroutine creation hook. None of them prints anything: while no front
// end is connected, the host prints errors as the release build does.
void    ScriptDebuggerOnError           ( const char* message, lua_State* L, int level );
void    ScriptDebuggerLog               ( const char* line );
void    ScriptDebuggerRegisterThread    ( lua_State* L, int index );
void    ScriptDebuggerLogFormat         ( const char* format, ... );
void    ScriptDebuggerLogFormatV        ( const char* format, va_list args );

// True while the paused debugger lets the window handle its events: the host's
// frame and display callbacks must then do nothing.
bool    ScriptDebuggerIsPumpingWindow   ();

class DebugServer;
class SourceNameTable;
struct DebugConnection;
struct DebugLock;
struct event_base;
struct evconnlistener;
struct lua_Debug;

namespace debug {
	class DebugRequestMessage;
	class RequestBreakpointAdd;
	class RequestBreakpointRemove;
	class RequestEvaluate;
	class RequestStep;
	class StackEntry;
}

//================================================================//
// ScriptDebugger
//================================================================//
// The one debugger of the process. Everything runs on the main thread except
// QueueDebugRequest, which the network thread calls.
class ScriptDebugger {
public:

	enum {
		STEP_NONE,
		STEP_INTO,
		STEP_OVER,
		STEP_OUT,
	};

	struct Breakpoint {
		int         mFileID;
		int         mLine;
		int         mCondition;     // registry reference, LUA_NOREF without one
	};

private:

	struct QueuedRequest {
		DebugConnection*                                    mConnection;
		std::unique_ptr < debug::DebugRequestMessage >      mRequest;
	};

	static ScriptDebugger*          sDebugger;
	static bool                     sIsLuaJIT;

	lua_State*                      mState;
	lua_State*                      mEvalThread = nullptr;
	DebugLock*                      mQueueLock;
	std::deque < QueuedRequest >    mQueue;
	bool                            mPaused = false;
	int                             mStepMode = STEP_NONE;
	lua_State*                      mStepThread = nullptr;
	int                             mStepStartLine = -1;
	const char*                     mStepStartChunk = nullptr;     // compared, never read
	int                             mBaseDepth = -10;
	int                             mCallDepth = 0;
	std::unique_ptr < SourceNameTable > mSourceNames;
	std::vector < Breakpoint >      mBreakpoints;
	event_base*                     mMainBase;
	DebugServer*                    mServer = nullptr;
	std::atomic < int32_t >         mRequestsPending { 0 };     // written by AtomicExchange only

	//----------------------------------------------------------------//
	static void     DebugHook               ( lua_State* L, lua_Debug* ar );
	static int      EvaluationErrorHandler  ( lua_State* L );

	void            AddBreakpoint           ( const debug::RequestBreakpointAdd& request, lua_State* L );
	void            CheckDebugRequests      ( lua_State* L );
	void            DrainQueue              ();
	void            EnterPausedState        ();
	void            EvaluateRequest         ( const debug::RequestEvaluate& request, lua_State* L, DebugConnection* connection );
	void            FlushCompiledCode       ();
	void            HandleRequest           ( const debug::DebugRequestMessage& request, lua_State* L, DebugConnection* connection );
	bool            HitsBreakpoint          ( lua_State* L, lua_Debug* ar, bool& conditionRan );
	bool            IsIdle                  () const;
	void            OnHook                  ( lua_State* L, lua_Debug* ar );
	void            RemoveAllBreakpoints    ( lua_State* L );
	void            RemoveBreakpoint        ( const debug::RequestBreakpointRemove& request, lua_State* L );
	void            ResumeExecution         ( lua_State* L );
	bool            RunCondition            ( lua_State* L, int condition );
	void            SendStatusIfConnected   ( lua_State* L );
	void            StartStep               ( const debug::RequestStep& request, lua_State* L );
	bool            StepReached             ( lua_State* L, lua_Debug* ar, bool& stop );

public:

	static int              CountStackLevels    ( lua_State* L );
	static ScriptDebugger*  Get             () { return sDebugger; }
	static bool             IsLuaJIT        () { return sIsLuaJIT; }
	static void             SetDebugger     ( ScriptDebugger* debugger ) { sDebugger = debugger; }

	void            BreakOnError            ( const char* message, lua_State* L, int level );
	void            DebugPausedLoop         ( lua_State* L );
	DebugServer&    GetServer               () { return *this->mServer; }
	bool            HasDebugConnections     ();
	void            HoldAtStart             ();
	void            InstallDebugHook        ();
	bool            IsPaused                () const { return this->mPaused; }
	// Holds the game in the paused loop on L until Continue or Step.
	void            PauseAndWait            ( lua_State* L );
	void            Poll                    ();
	void            ProcessDebugRequests    ( lua_State* L );
	// Network thread: hands a parsed request over.
	void            QueueDebugRequest       ( DebugConnection* connection, std::unique_ptr < debug::DebugRequestMessage > request );
	void            RegisterThread          ( lua_State* L, int index );
	void            SendDebugError          ( lua_State* L, const char* message, int level );
	void            SendDebugStatus         ( lua_State* L, DebugConnection* target );
	void            SendLogOutput           ( const char* text );
	void            SendLogOutputFormatted  ( const char* format, va_list args );
	// Any thread: the hook looks at the queue at its next event.
	void            SetRequestsPending      ();

	                ScriptDebugger          ( lua_State* L, event_base* mainBase, event_base* networkBase, evconnlistener* listener, int broadcastSocket, const char* instanceName );
	                ~ScriptDebugger         ();
	                ScriptDebugger          ( const ScriptDebugger& ) = delete;
	ScriptDebugger& operator =              ( const ScriptDebugger& ) = delete;
};

#endif
