#ifndef QN_EFFECTS_STAND_INS_H
#define QN_EFFECTS_STAND_INS_H

#include "kgecore/KGELuaClass.h"

// The effects engine's scriptable classes, present under their names and Lua
// forms until the effects engine is built; each is replaced by its own file then.

//================================================================//
// QNEffects
//================================================================//
class QNEffects :
	public KGEGlobalClass < QNEffects, KGELuaObject > {
public:
	KGE_LUA_SINGLETON_CLASS ( QNEffects )
	QNEffects () { RTTI_BEGIN RTTI_EXTEND ( KGELuaObject ) RTTI_END }
};

//================================================================//
// QNParticleSystem
//================================================================//
class QNParticleSystem :
	public KGELuaObject {
public:
	KGE_LUA_FACTORY_CLASS ( QNParticleSystem )
	QNParticleSystem () { RTTI_BEGIN RTTI_EXTEND ( KGELuaObject ) RTTI_END }
};

//================================================================//
// QNParticleSystemData
//================================================================//
class QNParticleSystemData :
	public KGELuaObject {
public:
	KGE_LUA_FACTORY_CLASS ( QNParticleSystemData )
	QNParticleSystemData () { RTTI_BEGIN RTTI_EXTEND ( KGELuaObject ) RTTI_END }
};

#endif
