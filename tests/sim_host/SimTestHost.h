#ifndef TESTS_SIM_TEST_HOST_H
#define TESTS_SIM_TEST_HOST_H

#include "aku/AKU.h"
#include "kgecore/lua/KGELuaState.h"
#include "support/TestClock.h"

#include <lua.hpp>

#include <string>
#include <vector>

//================================================================//
// SimTestHost
//================================================================//
// A host without a window: it builds a context through the AKU interface,
// runs a Lua file and then drives frames as the real host's timer does,
// with the device clock moved exactly by the test. A script says how many
// frames it wants (FRAMES) and how long each one is, in steps (FRAME_STEPS),
// and may define check (), which answers true or false and a message.
class SimTestHost {
private:

	int     mContext = 0;

	static std::vector < std::string >& Errors () { static std::vector < std::string > errors; return errors; }
	static void OnError ( const char* message, lua_State* state, int level ) { Errors ().push_back ( message ); }

	//----------------------------------------------------------------//
	double GlobalNumber ( const char* name, double fallback ) {
		lua_State* L = AKUGetLuaState ();
		lua_getglobal ( L, name );
		double value = lua_isnumber ( L, -1 ) ? lua_tonumber ( L, -1 ) : fallback;
		lua_pop ( L, 1 );
		return value;
	}

public:

	//----------------------------------------------------------------//
	// The object a script keeps in a global, or null when the global holds
	// no object of the type.
	template < typename TYPE >
	static TYPE* GlobalObject ( const char* name ) {
		KGELuaState state ( AKUGetLuaState ());
		lua_getglobal ( state, name );
		TYPE* object = state.GetObjectArg < TYPE >( -1, false );
		lua_pop ( state, 1 );
		return object;
	}

	//----------------------------------------------------------------//
	const std::vector < std::string >& GetErrors () const { return Errors (); }

	//----------------------------------------------------------------//
	// Runs the script's check: empty when it passed, else why not.
	std::string Check () {
		lua_State* L = AKUGetLuaState ();
		lua_getglobal ( L, "check" );
		if ( !lua_isfunction ( L, -1 )) {
			lua_pop ( L, 1 );
			return "";
		}
		if ( lua_pcall ( L, 0, 2, 0 ) != 0 ) {
			std::string message = lua_tostring ( L, -1 );
			lua_pop ( L, 1 );
			return message;
		}
		std::string message = lua_toboolean ( L, -2 ) ? "" : ( lua_isstring ( L, -1 ) ? lua_tostring ( L, -1 ) : "check failed" );
		lua_pop ( L, 2 );
		return message;
	}

	//----------------------------------------------------------------//
	void Frames ( u32 count, double steps ) {
		for ( u32 i = 0; i < count; ++i ) {
			TestClock::AdvanceSteps ( steps );
			AKUUpdate ();
		}
	}

	//----------------------------------------------------------------//
	// The script, then its frames; answers the check's verdict.
	std::string Run ( const std::string& script ) {
		AKURunScript ( script.c_str ());
		this->Frames (( u32 )this->GlobalNumber ( "FRAMES", 0.0 ), this->GlobalNumber ( "FRAME_STEPS", 1.0 ));
		return this->Check ();
	}

	//----------------------------------------------------------------//
	SimTestHost () {
		Errors ().clear ();
		TestClock::Install ();
		mContext = AKUCreateContext ();
		AKUSetErrorTracebackCallback ( OnError );
	}

	~SimTestHost () {
		AKUDeleteContext ( mContext );
		TestClock::Uninstall ();
	}
};

#endif
