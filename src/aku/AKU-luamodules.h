#ifndef AKU_LUAMODULES_H
#define AKU_LUAMODULES_H

#include "kgecore/lua/KGELuaState.h"

#include <cstddef>

// LuaSocket's Lua-side modules, in the order they are offered to require.
extern const KGELuaState::ModuleSource  gLuaSocketModules [];
extern const size_t                     gLuaSocketModuleCount;

#endif
