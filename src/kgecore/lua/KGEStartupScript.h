#ifndef KGE_STARTUP_SCRIPT_H
#define KGE_STARTUP_SCRIPT_H

#include <cstddef>

// The engine's start-up chunk (kge.lua) as LuaJIT bytecode, built with the
// library. Its chunk name is "@kge.lua"; the host runs it last when it
// builds a context, once every class is registered.
extern const unsigned char  gKGEStartupScript [];
extern const size_t         gKGEStartupScriptSize;

#endif
