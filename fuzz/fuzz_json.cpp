// JSON text from outside, decoded into Lua tables by the script face and
// encoded back with flags chosen by the input. Only native functions run,
// so one context serves every input.

#include "FuzzContext.h"
#include "FuzzInput.h"

#include <string>

//----------------------------------------------------------------//
extern "C" int LLVMFuzzerTestOneInput ( const uint8_t* data, size_t size ) {

	static FuzzContext context;
	lua_State* L = context.State ();
	int top = lua_gettop ( L );

	FuzzInput input ( data, size );
	double flags = input.Byte () << 2;
	std::string text = input.Rest ();

	lua_getglobal ( L, "KGEJsonParser" );
	int parser = lua_gettop ( L );
	lua_getfield ( L, parser, "decode" );
	lua_pushlstring ( L, text.data (), text.size ());
	if (( lua_pcall ( L, 1, 1, 0 ) == 0 ) && lua_istable ( L, -1 )) {
		lua_getfield ( L, parser, "encode" );
		lua_insert ( L, -2 );
		lua_pushnumber ( L, flags );
		lua_pcall ( L, 2, 1, 0 );
	}
	lua_settop ( L, top );
	lua_gc ( L, LUA_GCCOLLECT, 0 );
	return 0;
}
