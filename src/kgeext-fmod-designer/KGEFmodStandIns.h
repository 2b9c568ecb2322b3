#ifndef KGE_FMOD_STAND_INS_H
#define KGE_FMOD_STAND_INS_H

#include "kgecore/KGELuaClass.h"

// The audio extension's scriptable classes, present under their names and Lua
// forms until the audio layer is built; each is replaced by its own file then.

//================================================================//
// KGEFmodEventMgr
//================================================================//
class KGEFmodEventMgr :
	public KGEGlobalClass < KGEFmodEventMgr, KGELuaObject > {
public:
	KGE_LUA_SINGLETON_CLASS ( KGEFmodEventMgr )
	KGEFmodEventMgr () { RTTI_BEGIN RTTI_EXTEND ( KGELuaObject ) RTTI_END }
};

//================================================================//
// KGEFmodEventInstance
//================================================================//
class KGEFmodEventInstance :
	public KGELuaObject {
public:
	KGE_LUA_FACTORY_CLASS ( KGEFmodEventInstance )
	KGEFmodEventInstance () { RTTI_BEGIN RTTI_EXTEND ( KGELuaObject ) RTTI_END }
};

//================================================================//
// KGEFmodMicrophone
//================================================================//
class KGEFmodMicrophone :
	public KGELuaObject {
public:
	KGE_LUA_FACTORY_CLASS ( KGEFmodMicrophone )
	KGEFmodMicrophone () { RTTI_BEGIN RTTI_EXTEND ( KGELuaObject ) RTTI_END }
};

#endif
