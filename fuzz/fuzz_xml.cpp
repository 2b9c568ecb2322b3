// XML text from outside, parsed into element tables by the script face.
// Only native functions run, so one context serves every input.

#include "FuzzContext.h"

#include <string>

//----------------------------------------------------------------//
extern "C" int LLVMFuzzerTestOneInput ( const uint8_t* data, size_t size ) {

	static FuzzContext context;
	lua_State* L = context.State ();
	int top = lua_gettop ( L );

	lua_getglobal ( L, "KGEXmlParser" );
	lua_getfield ( L, -1, "parseString" );
	lua_pushlstring ( L, ( const char* )data, size );
	lua_pcall ( L, 1, 1, 0 );
	lua_settop ( L, top );
	lua_gc ( L, LUA_GCCOLLECT, 0 );
	return 0;
}
