#ifndef KGE_LUA_JIT_MODULES_H
#define KGE_LUA_JIT_MODULES_H

#include "kgecore/lua/KGELuaState.h"

#include <cstddef>

// LuaJIT's own Lua modules (jit.bc, jit.v, jit.dump, jit.p and those they
// load), compiled into the program from the LuaJIT tree it is built with.
extern const KGELuaState::ModuleSource  gLuaJitModules [];
extern const size_t                     gLuaJitModuleCount;

#endif
