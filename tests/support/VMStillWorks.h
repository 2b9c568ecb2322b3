#ifndef TESTS_SUPPORT_VM_STILL_WORKS_H
#define TESTS_SUPPORT_VM_STILL_WORKS_H

#include <lua.hpp>

#include <string>

// Whether a VM that went through a fault still works: its own steps collect
// (the garbage of a loop, kept a moment so that the compiler does not sink
// it, does not pile up), a new hot loop compiles (a trace is finished while
// it runs: trace numbers are no count, as the traces of collected functions
// go), and luaJIT_setmode takes a request. Empty when it does, else what
// fails.
inline std::string WhatTheVMNoLongerDoes ( lua_State* L ) {
	if ( luaL_dostring ( L,
		"local finished = 0\n"
		"local function onTrace ( what ) if what == 'stop' then finished = finished + 1 end end\n"
		"jit.attach ( onTrace, 'trace' )\n"
		"local base, peak, kept = collectgarbage ( 'count' ), 0, {}\n"
		"for i = 1, 300000 do kept [ i % 8 + 1 ] = { i } if i % 1000 == 0 then peak = math.max ( peak, collectgarbage ( 'count' )) end end\n"
		"jit.attach ( onTrace )\n"
		"return finished > 0, peak - base" )) {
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
