/*
 * Offers scripts two greetings that differ in where they are registered: classHello goes through
 * RegisterClassTable and is called on the class, instanceHello through RegisterInterfaceTable and
 * is called on an object.
 */
#include "kgecore/core/KGEFoo.h"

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
	// The null pair ends the list; without it the reader of the array would run past its end.
	static const luaL_Reg functions [] = {
		{ "classHello", _classHello },
		{ nullptr, nullptr },
	};
	KGELuaClass::SetFunctions ( state, functions );
}

//----------------------------------------------------------------//
void KGEFoo::RegisterInterfaceTable ( KGELuaState& state ) {
	static const luaL_Reg functions [] = {
		{ "instanceHello", _instanceHello },
		{ nullptr, nullptr },
	};
	KGELuaClass::SetFunctions ( state, functions );
}

//================================================================//
// KGEFoo: Lua functions
//================================================================//

//----------------------------------------------------------------//
// lua: KGEFoo.classHello ()
int KGEFoo::_classHello ( lua_State* L ) {
	// No object is looked up here, so the function works before any instance exists.
	KGE_LUA_SETUP_CLASS ( "" )

	printf ( "Hello from KGEFoo class!\n" );
	return 0;
}

//----------------------------------------------------------------//
// lua: foo:instanceHello ()
int KGEFoo::_instanceHello ( lua_State* L ) {
	// The first argument must be a KGEFoo, which the colon call passes implicitly.
	KGE_LUA_SETUP ( KGEFoo, "U" )

	printf ( "Hello from KGEFoo instance!\n" );
	return 0;
}
