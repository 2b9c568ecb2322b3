#ifndef KGE_STAND_IN_H
#define KGE_STAND_IN_H

#include "kgecore/lua/KGELuaClass.h"

// Declares scriptable classes whose subsystems are not built yet: each exists
// under its own name, Lua form and bases until its own file replaces it.

// What every stand-in declares: its name, its Lua binding, and a constructor
// that records its direct bases with the type records.
#define KGE_STAND_IN_BODY(type, binding, links) \
	public: \
	KGE_LUA_CLASS ( type, binding ) \
	type () { RTTI_BEGIN links RTTI_END }

#define KGE_STAND_IN_FACTORY(type, super) \
	class type : public super { \
		KGE_STAND_IN_BODY ( type, KGELuaFactoryClass, RTTI_EXTEND ( super )) \
	};

#define KGE_STAND_IN_SINGLETON(type, super) \
	class type : public KGEGlobalClass < type, super > { \
		KGE_STAND_IN_BODY ( type, KGELuaSingletonClass, RTTI_EXTEND ( super )) \
	};

// A per-context global without a Lua class.
#define KGE_STAND_IN_GLOBAL(type) \
	class type : public virtual KGEObject { \
	public: \
		const char* TypeName () const override { return #type; } \
	};

#endif
