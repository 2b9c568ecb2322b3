#ifndef AKU_LUAMODULES_H
#define AKU_LUAMODULES_H

#include <cstddef>

// A Lua module compiled into the program as source text.
struct AKULuaModule {
	const char*             mName;
	const unsigned char*    mSource;
	size_t                  mSize;
};

// LuaSocket's Lua-side modules, in the order they are offered to require.
extern const AKULuaModule   gLuaSocketModules [];
extern const size_t         gLuaSocketModuleCount;

#endif
