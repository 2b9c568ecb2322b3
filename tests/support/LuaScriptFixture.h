#ifndef TESTS_LUA_SCRIPT_FIXTURE_H
#define TESTS_LUA_SCRIPT_FIXTURE_H

#include "kgecore/lua/KGELuaClass.h"
#include "support/LuaFixture.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

// A context as start-up leaves it for scripts: the runtime with its "kge"
// table and the KGELogMgr class published. Tests publish the classes they
// need with RegisterClass and run script text, reading what it printed.
class LuaScriptFixture : public LuaFixture {
protected:

	void SetUp () override {
		LuaFixture::SetUp ();
		RegisterClass < KGELogMgr >();
	}

	template < typename TYPE >
	void RegisterClass () {
		KGERegisterLuaClass < TYPE >();
	}

	// The messages the error report received, one per line.
	static std::string ReportedErrors () {
		std::string text;
		for ( const LuaReports::ErrorReport& report : LuaReports::Errors ()) {
			text += report.mMessage + "\n";
		}
		return text;
	}

	// Whether a logged line or an error report holds the text (any text holds
	// the empty one). Binding errors with a state go to the error report.
	static bool Logged ( const std::string& text ) {
		for ( const std::string& line : LuaReports::Lines ()) {
			if ( line.find ( text ) != std::string::npos ) return true;
		}
		return ReportedErrors ().find ( text ) != std::string::npos;
	}

	// Gives scripts logged ( text ), as Logged, and clearLog ().
	void RegisterLogFunctions () {
		lua_register ( mState, "logged", []( lua_State* L ) {
			lua_pushboolean ( L, Logged ( luaL_checkstring ( L, 1 )));
			return 1;
		});
		lua_register ( mState, "clearLog", []( lua_State* L ) {
			LuaReports::Lines ().clear ();
			LuaReports::Errors ().clear ();
			return 0;
		});
	}

	// Runs a script that must finish without error (its asserts hold).
	void Script ( const std::string& source ) {
		EXPECT_EQ ( Run ( source ), 0 ) << ReportedErrors ();
		mState.SetStackTop ( 0 );
	}

	// Runs the script file at the path, which must finish without error.
	void ScriptPath ( const std::string& path ) {
		std::ifstream file ( path );
		ASSERT_TRUE ( file.good ()) << path;
		std::stringstream text;
		text << file.rdbuf ();
		Script ( text.str ());
	}

	// Runs a script; answers what it and the engine wrote to standard output.
	std::string Output ( const std::string& source ) {
		testing::internal::CaptureStdout ();
		Run ( source );
		mState.SetStackTop ( 0 );
		return testing::internal::GetCapturedStdout ();
	}

	// The object a script left in a global, or null when it holds no object
	// of the type.
	template < typename TYPE >
	TYPE* Global ( const char* name ) {
		lua_getglobal ( mState, name );
		TYPE* object = mState.GetObjectArg < TYPE >( -1, false );
		mState.SetStackTop ( 0 );
		return object;
	}

	// The Lua value of an expression, converted by tostring.
	std::string Text ( const std::string& expression ) {
		std::string text = "<error>";
		if ( Eval ( "return tostring ( " + expression + " )" ) == 0 ) {
			text = mState.ValueOr < std::string >( -1, "<not a string>" );
		}
		mState.SetStackTop ( 0 );
		return text;
	}
};

#endif
