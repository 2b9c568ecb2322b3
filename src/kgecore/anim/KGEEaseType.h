#ifndef KGE_EASE_TYPE_H
#define KGE_EASE_TYPE_H

#include "kgecore/lua/KGELuaClass.h"

//================================================================//
// KGEEaseType
//================================================================//
// Publishes the ease curves' constants to scripts; it has no behaviour.
class KGEEaseType :
	public KGEGlobalClass < KGEEaseType, KGELuaObject > {
public:

	KGE_LUA_SINGLETON_CLASS ( KGEEaseType )

	//----------------------------------------------------------------//
	void            RegisterClassTable      ( KGELuaState& state ) override;
};

#endif
