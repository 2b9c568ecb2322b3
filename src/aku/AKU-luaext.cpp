#include "aku/AKU.h"
#include "aku/AKU-luamodules.h"
#include "kgecore/lua/KGELuaState.h"
#include "luacrypto/lcrypto.h"
#include "uslscore/system/USFileOps.h"
#include "zlcore/zl_dir.h"

#include <string>

// The Debian Lua 5.1 modules ship without usable headers.
extern "C" {
int luaopen_curl                ( lua_State* L );
int luaopen_lfs                 ( lua_State* L );
int luaopen_luasql_sqlite3      ( lua_State* L );
int luaopen_mime_core           ( lua_State* L );
int luaopen_socket_core         ( lua_State* L );
}

namespace {

//----------------------------------------------------------------//
// Runs a library's open function under the engine's error report; the
// values it answers are dropped with the guard.
void OpenLibrary ( lua_CFunction open ) {
	KGELuaStateGuard state ( AKUGetLuaState ());
	if ( state.IsNull ()) return;
	state.PushFunction ( open );
	state.DebugCall ( 0, 0 );
}

//================================================================//
// lfs over the engine's working directory
//================================================================//

//----------------------------------------------------------------//
// lua: lfs.chdir ( path ) -> true, or nil and a message
int _lfsChdir ( lua_State* L ) {
	const char* path = luaL_checkstring ( L, 1 );
	if ( zl_chdir ( path ) != 0 ) {
		lua_pushnil ( L );
		lua_pushfstring ( L, "Unable to change working directory to '%s'", path );
		return 2;
	}
	lua_pushboolean ( L, 1 );
	return 1;
}

//----------------------------------------------------------------//
// lua: lfs.currentdir () -> path without its closing '/' (as lfs answers), or nil and a message
int _lfsCurrentdir ( lua_State* L ) {
	std::string path = USFileOps::GetWorkingDirectory ();
	if ( path.size () > 1 && path.back () == '/' ) {
		path.pop_back ();
	}
	lua_pushlstring ( L, path.data (), path.size ());
	return 1;
}

//----------------------------------------------------------------//
int OpenFileSystem ( lua_State* L ) {
	luaopen_lfs ( L );
	lua_pushcfunction ( L, _lfsChdir );
	lua_setfield ( L, -2, "chdir" );
	lua_pushcfunction ( L, _lfsCurrentdir );
	lua_setfield ( L, -2, "currentdir" );
	return 1;
}

//================================================================//
// LuaSocket
//================================================================//

//----------------------------------------------------------------//
int OpenSocket ( lua_State* L ) {
	KGELuaState state ( L );
	state.RegisterModuleFunction ( luaopen_socket_core, "socket.core", false );
	state.RegisterModuleFunction ( luaopen_mime_core, "mime.core", false );
	for ( size_t i = 0; i < gLuaSocketModuleCount; ++i ) {
		state.RegisterModuleSource ( gLuaSocketModules [ i ]);
	}
	return 0;
}

//================================================================//
// LuaSQL
//================================================================//

//----------------------------------------------------------------//
// The driver answers its table without naming a global; scripts reach it
// as luasql.sqlite3.
int OpenSql ( lua_State* L ) {
	luaopen_luasql_sqlite3 ( L );
	lua_pushvalue ( L, -1 );
	lua_setglobal ( L, "luasql" );
	return 1;
}

} // namespace

//================================================================//
// AKU
//================================================================//

//----------------------------------------------------------------//
void AKUOpenCryptoLibrary () {
	OpenLibrary ( luaopen_crypto );
}

//----------------------------------------------------------------//
void AKUOpenCurlLibrary () {
	OpenLibrary ( luaopen_curl );
}

//----------------------------------------------------------------//
void AKUOpenFileSystemLibrary () {
	OpenLibrary ( OpenFileSystem );
}

//----------------------------------------------------------------//
void AKUOpenSocketLibrary () {
	OpenLibrary ( OpenSocket );
}

//----------------------------------------------------------------//
void AKUOpenSqlLibrary () {
	OpenLibrary ( OpenSql );
}
