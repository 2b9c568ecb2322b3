#ifndef KGE_COROUTINE_CHUNK_H
#define KGE_COROUTINE_CHUNK_H

#include "kgecore/lua/KGELuaState.h"

#include <cstddef>

// src/kgecore/lua/KGECoroutine.lua, compiled into the library as its text:
// the functions a coroutine's thread runs.
extern const KGELuaState::ModuleSource  gKGECoroutineChunk [];
extern const size_t                     gKGECoroutineChunkCount;

#endif
