#ifndef TESTS_LUA_FIXTURE_H
#define TESTS_LUA_FIXTURE_H

#include "kgecore/core/KGEHostCallbacks.h"
#include "kgecore/core/KGELogMessages.h"
#include "kgecore/core/KGELogMgr.h"
#include "kgecore/lua/KGELuaRuntime.h"
#include "support/AssertCapture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

// What the host's error report and the log hook received.
struct LuaReports {
	struct ErrorReport {
		std::string     mMessage;
		int             mLevel;
	};
	static std::vector < ErrorReport >& Errors () { static std::vector < ErrorReport > errors; return errors; }
	static std::vector < std::string >& Lines () { static std::vector < std::string > lines; return lines; }

	static void OnError ( const char* message, lua_State* state, int level ) {
		Errors ().push_back ({ message, level });
	}
	static void OnLine ( const char* line ) {
		Lines ().push_back ( line );
	}
};

// A context holding an open runtime with its "kge" table and a log manager
// with the default messages, as the engine's start-up makes them. The
// process's GPU profiler, made at the first draw, opens no server: only the
// development program asks for one.
class LuaFixture : public ::testing::Test {
protected:

	KGEGlobals*         mContext = nullptr;
	KGELuaRuntime*      mRuntime = nullptr;
	KGELogMgr*          mLogMgr = nullptr;
	KGELuaState         mState;

	void SetUp () override {
		LuaReports::Errors ().clear ();
		LuaReports::Lines ().clear ();
		KGEHostCallbacks& callbacks = KGEHostCallbacks::Get ();
		callbacks.mErrorTraceback = LuaReports::OnError;
		callbacks.mLogLine = LuaReports::OnLine;

		mContext = KGEGlobalsRegistry::Create ();
		mRuntime = KGEGlobals::GetOrCreate < KGELuaRuntime >();
		mLogMgr = KGEGlobals::GetOrCreate < KGELogMgr >();
		mRuntime->Open ();
		mRuntime->RegisterLuaRuntimeTable ( "kge" );
		KGELogMessages::RegisterDefaults ( *mLogMgr );
		mState = mRuntime->GetMainState ();
	}

	void TearDown () override {
		KGEGlobalsRegistry::Delete ( mContext );
		KGEHostCallbacks::Get () = KGEHostCallbacks ();
	}

	void ForceCollect () {
		lua_gc ( mState, LUA_GCCOLLECT, 0 );
	}

	// Runs source text with no arguments or results; answers the status.
	int Run ( const std::string& source ) {
		return mState.RunString ( source.data (), source.size (), 0, 0 );
	}

	// Runs source text that returns one value, left on the stack.
	int Eval ( const std::string& source ) {
		return mState.RunString ( source.data (), source.size (), 0, 1 );
	}
};

#endif
