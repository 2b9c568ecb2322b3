/*
 * Declares a small script-creatable class that separates functions of the class from functions of
 * its instances.
 */
#ifndef KGE_FOO_H
#define KGE_FOO_H

#include "kgecore/lua/KGELuaClass.h"

//================================================================//
// KGEFoo
//================================================================//
// The pattern of a class whose instances scripts create with "new".
class KGEFoo :
	public KGELuaObject {
private:

	//----------------------------------------------------------------//
	static int      _classHello             ( lua_State* L );
	// Static like its class counterpart, because Lua calls plain C functions; the object arrives
	// as the first Lua argument.
	static int      _instanceHello          ( lua_State* L );

public:

	KGE_LUA_FACTORY_CLASS ( KGEFoo )

	//----------------------------------------------------------------//
	void            RegisterClassTable      ( KGELuaState& state ) override;
	void            RegisterInterfaceTable  ( KGELuaState& state ) override;

	                KGEFoo                  ();
};

#endif
