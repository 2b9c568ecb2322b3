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
	lua_pushcfunction ( state, _singletonHello );
	lua_setfield ( state, -2, "singletonHello" );
}

//================================================================//
// KGEFooMgr: Lua functions
//================================================================//

//----------------------------------------------------------------//
// lua: KGEFooMgr.singletonHello ()
int KGEFooMgr::_singletonHello ( lua_State* L ) {
	printf ( "KGEFooMgr singleton foo!\n" );
	return 0;
}
