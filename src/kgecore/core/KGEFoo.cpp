#include "kgecore/core/KGEFoo.h"
#include "kgecore/core/KGELogMgr.h"

#include <cstdio>

//================================================================//
// KGEFoo
//================================================================//

//----------------------------------------------------------------//
KGEFoo::KGEFoo () {
	RTTI_BEGIN
		RTTI_EXTEND ( KGELuaObject )
	RTTI_END
}

//----------------------------------------------------------------//
void KGEFoo::RegisterClassTable ( KGELuaState& state ) {
	lua_pushcfunction ( state, _classHello );
	lua_setfield ( state, -2, "classHello" );
}

//----------------------------------------------------------------//
void KGEFoo::RegisterInterfaceTable ( KGELuaState& state ) {
	lua_pushcfunction ( state, _instanceHello );
	lua_setfield ( state, -2, "instanceHello" );
}

//================================================================//
// KGEFoo: Lua functions
//================================================================//

//----------------------------------------------------------------//
// lua: KGEFoo.classHello ()
int KGEFoo::_classHello ( lua_State* L ) {
	printf ( "Hello from KGEFoo class!\n" );
	return 0;
}

//----------------------------------------------------------------//
// lua: foo:instanceHello ()
int KGEFoo::_instanceHello ( lua_State* L ) {
	KGE_LUA_SETUP ( KGEFoo, "U" )

	printf ( "Hello from KGEFoo instance!\n" );
	return 0;
}
