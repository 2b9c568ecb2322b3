/* A Lua C module as a game may require one from package.cpath: it links no
   Lua library; the program that loads it lends it the Lua API. */
#include <lauxlib.h>
#include <lua.h>

static int add ( lua_State* L ) {
	lua_pushnumber ( L, luaL_checknumber ( L, 1 ) + luaL_checknumber ( L, 2 ));
	return 1;
}

int luaopen_kavo_lua_module ( lua_State* L ) {
	lua_createtable ( L, 0, 1 );
	lua_pushcfunction ( L, add );
	lua_setfield ( L, -2, "add" );
	return 1;
}
