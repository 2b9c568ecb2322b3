#ifndef TESTS_SUPPORT_VM_STILL_WORKS_H
#define TESTS_SUPPORT_VM_STILL_WORKS_H

#include <lua.hpp>

#include <string>

// Whether a VM that went through a fault still works: its own steps collect
// (the garbage of a loop, kept a moment so that the compiler does not sink
// it, does not pile up), a new hot loop compiles, and luaJIT_setmode takes a
// request. Empty when it does, else what fails.
inline std::string WhatTheVMNoLongerDoes ( lua_State* L ) {
	if ( luaL_dostring ( L,
		"local util = require ( 'jit.util' )\n"
		"local function traces () local n = 0 while util.traceinfo ( n + 1 ) do n = n + 1 end return n end\n"
		"local compiled, base, peak, kept = traces (), collectgarbage ( 'count' ), 0, {}\n"
		"for i = 1, 300000 do kept [ i % 8 + 1 ] = { i } if i % 1000 == 0 then peak = math.max ( peak, collectgarbage ( 'count' )) end end\n"
		"return traces () > compiled, peak - base" )) {
		std::string error = lua_tostring ( L, -1 );
		lua_pop ( L, 1 );
		return error;
	}
	std::string failures;
	if ( !lua_toboolean ( L, -2 )) failures += "no new trace; ";
	if ( lua_tonumber ( L, -1 ) > 4096.0 ) failures += "a loop's garbage piled up to " + std::to_string ( lua_tonumber ( L, -1 )) + " KiB; ";
	lua_pop ( L, 2 );
	if ( lua_cpcall ( L, []( lua_State* state ) { luaJIT_setmode ( state, 0, LUAJIT_MODE_ENGINE | LUAJIT_MODE_ON ); return 0; }, nullptr )) {
		failures += std::string ( "luaJIT_setmode raised " ) + lua_tostring ( L, -1 );
		lua_pop ( L, 1 );
	}
	return failures;
}

#endif
