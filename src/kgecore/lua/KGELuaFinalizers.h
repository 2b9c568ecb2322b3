#ifndef KGE_LUA_FINALIZERS_H
#define KGE_LUA_FINALIZERS_H

#include "kgecore/lua/KGELuaState.h"

//================================================================//
// KGELuaFinalizers
//================================================================//
// The finalizers scripts give their own userdata and cdata run in a protected
// call: an error is reported with its traceback, as a callback's is, and the
// collection goes on. LuaJIT would pass it on from whatever allocation
// started the collection step, native code's outside any protected call
// included. Installed over newproxy (the first "__gc" stored in a new
// proxy's metatable), debug.setmetatable and the ffi module's gc and
// metatype. A value written raw into a metatable that is already in use
// passes no guard.
class KGELuaFinalizers {
private:

	//----------------------------------------------------------------//
	static int      _ffiGC                  ( lua_State* L );
	static int      _ffiMetatype            ( lua_State* L );
	static int      _loadFFI                ( lua_State* L );
	static int      _newproxy               ( lua_State* L );
	static int      _setmetatable           ( lua_State* L );
	static int      GuardedWrite            ( lua_State* L );
	static void     GuardTable              ( lua_State* L, int index );
	static void     Protect                 ( lua_State* L, int index );
	static int      ProtectedFinalizer      ( lua_State* L );
	static void     Wrap                    ( lua_State* L, int table, const char* name, lua_CFunction wrapper );

public:

	//----------------------------------------------------------------//
	static void     Install                 ( KGELuaState& state );
};

#endif
