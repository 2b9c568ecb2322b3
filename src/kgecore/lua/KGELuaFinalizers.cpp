#include "kgecore/lua/KGELuaFinalizers.h"
#include "kgecore/lua/KGELuaRuntime.h"

#include <cstring>

namespace {

// The registry key of the metatable that guards a finalizer's table.
char sGuardKey = 0;

//----------------------------------------------------------------//
// Calls the wrapped function (upvalue 1) with the arguments; answers what it
// answers.
int CallWrapped ( lua_State* L ) {
	int count = lua_gettop ( L );
	lua_pushvalue ( L, lua_upvalueindex ( 1 ));
	lua_insert ( L, 1 );
	lua_call ( L, count, LUA_MULTRET );
	return lua_gettop ( L );
}

} // namespace

//================================================================//
// KGELuaFinalizers
//================================================================//

//----------------------------------------------------------------//
// lua: ffi.gc ( cdata, finalizer )
// The finalizer runs in a protected call: an error is reported with its
// traceback, and the collection goes on.
int KGELuaFinalizers::_ffiGC ( lua_State* L ) {
	if ( lua_gettop ( L ) >= 2 ) {
		Protect ( L, 2 );
	}
	return CallWrapped ( L );
}

//----------------------------------------------------------------//
// lua: ffi.metatype ( ctype, metatable )
// The metatable's "__gc" runs in a protected call, as ffi.gc's finalizer.
int KGELuaFinalizers::_ffiMetatype ( lua_State* L ) {
	GuardTable ( L, 2 );
	return CallWrapped ( L );
}

//----------------------------------------------------------------//
// The ffi module's preload entry (upvalue 1: LuaJIT's own): loads it, then
// guards its gc and metatype.
int KGELuaFinalizers::_loadFFI ( lua_State* L ) {
	CallWrapped ( L );
	lua_settop ( L, 1 );
	if ( lua_istable ( L, 1 )) {
		Wrap ( L, 1, "gc", _ffiGC );
		Wrap ( L, 1, "metatype", _ffiMetatype );
	}
	return 1;
}

//----------------------------------------------------------------//
// lua: proxy = newproxy ( [ true | proxy ])
// The first "__gc" stored in a new proxy's metatable runs in a protected
// call, as ffi.gc's finalizer.
int KGELuaFinalizers::_newproxy ( lua_State* L ) {
	lua_settop ( L, 1 );
	bool fresh = lua_type ( L, 1 ) == LUA_TBOOLEAN && lua_toboolean ( L, 1 );
	CallWrapped ( L );
	if ( fresh && lua_getmetatable ( L, -1 )) {
		GuardTable ( L, -1 );
		lua_pop ( L, 1 );
	}
	return 1;
}

//----------------------------------------------------------------//
// lua: debug.setmetatable ( value, metatable )
// A metatable given to a userdata or a cdata has its "__gc" run in a
// protected call, as ffi.gc's finalizer.
int KGELuaFinalizers::_setmetatable ( lua_State* L ) {
	if ( lua_type ( L, 1 ) == LUA_TUSERDATA || lua_type ( L, 1 ) > LUA_TTHREAD ) {
		GuardTable ( L, 2 );
	}
	return CallWrapped ( L );
}

//----------------------------------------------------------------//
// The "__newindex" of a guarded table: stores raw, a finalizer protected.
int KGELuaFinalizers::GuardedWrite ( lua_State* L ) {
	lua_settop ( L, 3 );
	if ( !lua_istable ( L, 1 )) return 0;
	if ( lua_type ( L, 2 ) == LUA_TSTRING && strcmp ( lua_tostring ( L, 2 ), "__gc" ) == 0 ) {
		Protect ( L, 3 );
	}
	lua_rawset ( L, 1 );
	return 0;
}

//----------------------------------------------------------------//
// Protects the table's "__gc" and, when the table has no metatable, guards
// its later writes. Anything but a table is left alone.
void KGELuaFinalizers::GuardTable ( lua_State* L, int index ) {

	if ( !lua_istable ( L, index )) return;
	int table = index < 0 ? lua_gettop ( L ) + index + 1 : index;

	lua_pushliteral ( L, "__gc" );
	lua_pushliteral ( L, "__gc" );
	lua_rawget ( L, table );
	Protect ( L, -1 );
	lua_rawset ( L, table );

	if ( lua_getmetatable ( L, table )) {
		lua_pop ( L, 1 );
		return;
	}
	lua_pushlightuserdata ( L, &sGuardKey );
	lua_rawget ( L, LUA_REGISTRYINDEX );
	lua_setmetatable ( L, table );
}

//----------------------------------------------------------------//
// Replaces the value at the index by a protected finalizer calling it; nil
// and finalizers already protected stay as they are.
void KGELuaFinalizers::Protect ( lua_State* L, int index ) {

	int value = index < 0 ? lua_gettop ( L ) + index + 1 : index;
	if ( lua_isnil ( L, value ) || lua_tocfunction ( L, value ) == ProtectedFinalizer ) return;
	lua_pushvalue ( L, value );
	lua_pushcclosure ( L, ProtectedFinalizer, 1 );
	lua_replace ( L, value );
}

//----------------------------------------------------------------//
// Runs the script's finalizer (upvalue 1) under the engine's traceback
// handler, which reports an error; raises nothing. The collector is at work
// meanwhile: after memory ran out here, its garbage waits for the next
// place where a collection is safe. Where the VM calls only C finalizers
// (the game ended for memory), the one it wraps is not called: a script gave
// it, and a builtin it gave would call its code (coroutine.wrap's function,
// pcall), while the engine's runtime, which DebugCall asks, may be gone.
int KGELuaFinalizers::ProtectedFinalizer ( lua_State* L ) {
	if ( luaJIT_gchooks ( L )->c_finalizers_only ) return 0;
	KGELuaRuntime::CollectorScope collecting;
	int count = lua_gettop ( L );
	lua_pushvalue ( L, lua_upvalueindex ( 1 ));
	lua_insert ( L, 1 );
	KGELuaState ( L ).DebugCall ( count, 0, "a script's finalizer" );
	return 0;
}

//----------------------------------------------------------------//
// Replaces the table's function of that name by the wrapper, a closure over it.
void KGELuaFinalizers::Wrap ( lua_State* L, int table, const char* name, lua_CFunction wrapper ) {
	lua_getfield ( L, table, name );
	if ( lua_isfunction ( L, -1 )) {
		lua_pushcclosure ( L, wrapper, 1 );
		lua_setfield ( L, table, name );
		return;
	}
	lua_pop ( L, 1 );
}

//----------------------------------------------------------------//
void KGELuaFinalizers::Install ( KGELuaState& state ) {

	KGELuaStateGuard guard ( state );
	lua_State* L = state;

	lua_pushlightuserdata ( L, &sGuardKey );
	lua_newtable ( L );
	lua_pushcfunction ( L, GuardedWrite );
	lua_setfield ( L, -2, "__newindex" );
	lua_rawset ( L, LUA_REGISTRYINDEX );

	Wrap ( L, LUA_GLOBALSINDEX, "newproxy", _newproxy );

	lua_getglobal ( L, "debug" );
	if ( lua_istable ( L, -1 )) {
		Wrap ( L, lua_gettop ( L ), "setmetatable", _setmetatable );
	}
	lua_getglobal ( L, "package" );
	if ( lua_istable ( L, -1 )) {
		lua_getfield ( L, -1, "preload" );
		if ( lua_istable ( L, -1 )) {
			Wrap ( L, lua_gettop ( L ), "ffi", _loadFFI );
		}
	}
}
