#ifndef LUA_VALUE_SERIALIZER_H
#define LUA_VALUE_SERIALIZER_H

#include "debug.pb.h"

#include <lua.hpp>

#include <cstddef>
#include <cstdint>
#include <unordered_set>

// Turns Lua values into LuaObject messages for the front ends: plain values,
// object identities, and within the depth limit the contents of tables, the
// metatables and the facts of functions. Every object met is recorded in the
// support script's pointer table, so a front end can reach it again.

//================================================================//
// SerializeVisitedList
//================================================================//
// What the values of one answer share: the objects whose contents were
// already considered, each expanded once, and how many more values the
// answer may carry, so deep or huge values stay far below the frame limit.
struct SerializeVisitedList {

	static constexpr size_t MAX_OBJECTS = 100000;

	std::unordered_set < const void* >  mAddresses;
	size_t                              mBudget = MAX_OBJECTS;
};

//================================================================//
// SerializeOptions
//================================================================//
// One serialisation, on the stack of SerializeLuaValueRoot.
struct SerializeOptions {

	static constexpr uint32_t   DEFAULT_DEPTH = 6;
	// Larger limits are clamped: each level is a native call.
	static constexpr uint32_t   MAX_DEPTH = 64;

	lua_State*                  mState;
	SerializeVisitedList*       mVisited;
	uint32_t                    mDepthLimit;        // contents only for values at a depth below it
	int                         mPointerTable;      // absolute stack index, 0 without one
	bool                        mExpandKeys;        // keys at the depth of values, else at the limit
	bool                        mUseToString;
};

// True when the address was not in the list and has been added.
bool    MarkVisited             ( SerializeVisitedList& visited, const void* address );
// The recursive step: the value at the absolute index, at the depth given
// (the root's is 1).
void    SerializeLuaValue       ( SerializeOptions& options, int index, debug::LuaObject& target, uint32_t depth );
// One value. A depth limit of 0 means the default; without a visited list
// the value has one of its own.
void    SerializeLuaValueRoot   ( int index, lua_State* L, debug::LuaObject& target, uint32_t depthLimit, bool expandKeys, bool useToString, SerializeVisitedList* visited );

#endif
