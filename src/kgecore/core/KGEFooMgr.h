/*
 * Declares a singleton that scripts reach through its class table; KGEGlobalClass receives both
 * the class itself and KGELuaObject, the base it builds on.
 */
#ifndef KGE_FOO_MGR_H
#define KGE_FOO_MGR_H

#include "kgecore/lua/KGELuaClass.h"

//================================================================//
// KGEFooMgr
//================================================================//
// The pattern of a per-context singleton with a Lua class.
class KGEFooMgr :
	public KGEGlobalClass < KGEFooMgr, KGELuaObject > {
private:

	//----------------------------------------------------------------//
	static int      _singletonHello         ( lua_State* L );

public:

	KGE_LUA_SINGLETON_CLASS ( KGEFooMgr )

	//----------------------------------------------------------------//
	void            RegisterClassTable      ( KGELuaState& state ) override;

	                // The type record set up in this constructor names KGELuaObject, not the
	                // template.
	                KGEFooMgr               ();
};

#endif
