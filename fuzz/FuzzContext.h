#ifndef FUZZ_FUZZ_CONTEXT_H
#define FUZZ_FUZZ_CONTEXT_H

#include "aku/AKU.h"

#include <lua.hpp>
#include <luajit.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

// An engine context made for one fuzz input and deleted after it, with Lua
// sandboxed: no os, io, debug or module loading, the working path in a folder
// of the harness's own (removed at exit), a memory cap and an instruction
// budget, so a script can neither touch the machine nor run forever.
class FuzzContext {
public:

	static constexpr size_t MAX_LUA_BYTES = 256 << 20;
	static constexpr int    MAX_INSTRUCTIONS = 2000000;

	FuzzContext () {
		this->mID = AKUCreateContext ();
		AKUSetErrorTracebackCallback ([]( const char*, lua_State*, int ) {});
		AKUSetWorkingDirectory ( Folder ().c_str ());
		this->mState = AKUGetLuaState ();
		Sandbox ( this->mState );
	}

	~FuzzContext () {
		AKUDeleteContext ( this->mID );
	}

	lua_State* State () const { return this->mState; }

	//----------------------------------------------------------------//
	static const std::string& Folder () {
		static const std::string folder = [] {
			static char pattern [] = "/tmp/kge-fuzz-lua-XXXXXX";
			if ( !mkdtemp ( pattern )) abort ();
			atexit ([] { std::error_code error; std::filesystem::remove_all ( pattern, error ); });
			return std::string ( pattern ) + "/";
		}();
		return folder;
	}

	FuzzContext ( const FuzzContext& ) = delete;
	FuzzContext& operator = ( const FuzzContext& ) = delete;

private:

	int             mID = 0;
	lua_State*      mState = nullptr;

	struct Budget {
		lua_Alloc   mAlloc = nullptr;
		void*       mUserdata = nullptr;
		size_t      mBytes = 0;
		int         mCounts = 0;
	};

	static Budget& TheBudget () { static Budget budget; return budget; }

	//----------------------------------------------------------------//
	static void* CappedAlloc ( void* userdata, void* block, size_t oldSize, size_t newSize ) {
		Budget& budget = TheBudget ();
		if ( newSize > oldSize && budget.mBytes + ( newSize - oldSize ) > MAX_LUA_BYTES ) return nullptr;
		void* result = budget.mAlloc ( budget.mUserdata, block, oldSize, newSize );
		if ( result || !newSize ) budget.mBytes = budget.mBytes + newSize - oldSize;
		return result;
	}

	//----------------------------------------------------------------//
	// Once spent, every further count raises again, so no loop outlives it.
	static void CountHook ( lua_State* L, lua_Debug* ) {
		if ( ++TheBudget ().mCounts > MAX_INSTRUCTIONS / 1000 ) luaL_error ( L, "fuzz: instruction budget spent" );
	}

	//----------------------------------------------------------------//
	static void Sandbox ( lua_State* L ) {
		Budget& budget = TheBudget ();
		budget = Budget ();
		budget.mAlloc = lua_getallocf ( L, &budget.mUserdata );
		budget.mBytes = ( size_t )lua_gc ( L, LUA_GCCOUNT, 0 ) * 1024;
		lua_setallocf ( L, CappedAlloc, nullptr );

		luaJIT_setmode ( L, 0, LUAJIT_MODE_ENGINE | LUAJIT_MODE_OFF );     // hooks only count interpreted code
		lua_sethook ( L, CountHook, LUA_MASKCOUNT, 1000 );
		for ( const char* name : { "os", "io", "debug", "require", "package", "module", "dofile", "loadfile", "jit", "ffi" }) {
			lua_pushnil ( L );
			lua_setglobal ( L, name );
		}
	}
};

#endif
