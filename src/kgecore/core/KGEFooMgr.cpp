/*
 * Puts one greeting on the class table of a singleton. There is no interface table to fill,
 * because scripts call the function on the class and never hold an instance for it.
 */
#include "kgecore/core/KGEFooMgr.h"

#include <cstdio>

//================================================================//
// KGEFooMgr
//================================================================//

//----------------------------------------------------------------//
KGEFooMgr::KGEFooMgr () {
	RTTI_BEGIN
		RTTI_EXTEND ( KGELuaObject )
	RTTI_END
}

//----------------------------------------------------------------//
void KGEFooMgr::RegisterClassTable ( KGELuaState& state ) {
	// A further function needs its entry above the null pair, which ends the list.
	static const luaL_Reg functions [] = {
		{ "singletonHello", _singletonHello },
		{ nullptr, nullptr },
	};
	KGELuaClass::SetFunctions ( state, functions );
}

//================================================================//
// KGEFooMgr: Lua functions
//================================================================//

//----------------------------------------------------------------//
// lua: KGEFooMgr.singletonHello ()
int KGEFooMgr::_singletonHello ( lua_State* L ) {
	// The singleton is found by its type, so the script passes no object.
	KGE_LUA_SETUP_SINGLETON ( KGEFooMgr, "" )

	printf ( "KGEFooMgr singleton foo!\n" );
	return 0;
}
