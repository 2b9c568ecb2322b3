#ifndef KGE_COROUTINE_H
#define KGE_COROUTINE_H

#include "kgecore/sim/KGEAction.h"
#include "uslscore/util/USHashedString.h"

//================================================================//
// KGECoroutine
//================================================================//
// Runs a Lua function as a Lua thread inside the action tree: every step
// resumes the thread once with the step; the script yields to wait for the
// next step, or blocks on another action until that one finishes. Errors in
// the thread go to the host's error report and stop the coroutine; an error
// value that is no string or number is reported as "<nil error>", and kept
// as getLuaCoroutine's second answer.
//
// The thread runs the coroutine's function with run's arguments under Lua's
// own xpcall, whose message handler reports an error before the thread
// unwinds: the printed traceback and the debugger show the failing frame
// with its line and locals, which a dead LuaJIT thread no longer has. Not so
// for memory exhaustion or a C++ exception, which LuaJIT raises without
// calling a message handler: the failing frame is gone when the update
// reports, and the report says so, with no frame in its traceback. A script
// may resume the thread itself (from getLuaCoroutine), before the first
// update too: it gets the answers of a thread made by coroutine.create and
// reports its errors itself, and the engine's updates go on from where the
// thread stands.
class KGECoroutine :
	public KGEAction {
public:

	// Told of every thread "run" creates: the creating state, with the new
	// thread at the given index.
	typedef void ( *ThreadCreatedHook )( lua_State* state, int index );

private:

	// Where the thread stands between the engine's resumes: a script may
	// resume it too.
	enum ThreadStand {
		THREAD_NEW,             // its function not started
		THREAD_SUSPENDED,       // yielded
		THREAD_RUNNING,         // running, or waiting on a thread it resumed
		THREAD_ENDED,           // returned or failed
	};

	KGELuaMemberRef     mRef;           // the thread, kept in the private table
	KGELuaMemberRef     mErrorRef;      // the error value of the last failed resume
	lua_State*          mState = nullptr;
	u32                 mNarg = 0;          // run's arguments waiting on the thread's stack
	std::string         mDebugInfo;
	std::string         mPlace;         // "function <file:line>" of run's function, as a traceback names it
	bool                mIsFirstRun = true;         // the next resume is the thread's first
	bool                mIsErrorReported = false;   // the handler reported the last resume's error
	lua_State*          mResumedThread = nullptr;   // the thread an update is resuming now
	USHashedString      mProfilerName;

	static ThreadCreatedHook    sThreadCreatedHook;
	static bool                 sIsFirstCoroutine;
	static KGECoroutine*        sResuming;          // whose update resumes a thread now

	//----------------------------------------------------------------//
	void            DropThread              ();
	void            KeepErrorValue          ( lua_State* thread );
	const char*     NameMemoryError         ( const char* message, char* buffer, size_t size ) const;
	void            ReportError             ( lua_State* thread, const char* message, int level );
	void            ReportUnseenError       ( lua_State* thread );
	int             Resume                  ( lua_State* thread, ThreadStand stand, float step );
	void            SetDebugInfo            ( lua_State* L, int index );
	void            SetPlace                ( lua_State* L, int index );
	void            StartToFirstYield       ();
	static void     KeepThreadFunctions     ( KGELuaState& state );
	static ThreadStand StandOf              ( lua_State* thread );
	static int      ThreadErrorHandler      ( lua_State* L );

	//----------------------------------------------------------------//
	static int      _blockOnAction          ( lua_State* L );
	static int      _currentThread          ( lua_State* L );
	static int      _getLuaCoroutine        ( lua_State* L );
	static int      _run                    ( lua_State* L );
	static int      _setName                ( lua_State* L );

public:

	KGE_LUA_FACTORY_CLASS ( KGECoroutine )

	//----------------------------------------------------------------//
	void            OnStop                  () override;
	void            OnUpdate                ( float step ) override;
	void            GetDebugInfo            ( std::string& info ) override;
	bool            IsDone                  () override;

	const USHashedString&   GetProfilerName () const { return this->mProfilerName; }
	lua_State*      GetThreadState          () const { return this->mState; }
	static void     SetThreadCreatedHook    ( ThreadCreatedHook hook );

	void            RegisterClassTable      ( KGELuaState& state ) override;
	void            RegisterInterfaceTable  ( KGELuaState& state ) override;

	                KGECoroutine            ();
	                ~KGECoroutine           () override;
};

#endif
