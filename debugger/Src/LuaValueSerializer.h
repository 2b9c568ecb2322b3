#ifndef LUA_VALUE_SERIALIZER_H
#define LUA_VALUE_SERIALIZER_H

#include "debug.pb.h"

#include <lua.hpp>

#include <cstddef>
#include <cstdint>
#include <unordered_set>

//================================================================//
// LuaValueSerializer
//================================================================//
// Turns Lua values into LuaObject messages for the front ends: plain values,
// object identities, and within the depth limit the contents of tables, the
// metatables and the facts of functions. Every object met is recorded in the
// support script's pointer table, so a front end can reach it again.
// The objects of one answer share a visited list: each is expanded once.
class LuaValueSerializer {
private:

	lua_State*              mState;
	std::unordered_set < const void* > mVisited;
	uint32_t                mDepthLimit;
	bool                    mExpandKeys;
	bool                    mUseToString;
	int                     mPointerTable = 0;      // stack index, 0 without one
	int                     mCallerTop;             // the stack's height before the pointer table
	size_t                  mBudget;                // objects still allowed in this answer

	//----------------------------------------------------------------//
	void            Record              ( int index );
	void            Serialize           ( int index, debug::LuaObject& target, uint32_t depth );
	void            SerializeFunction   ( int index, debug::LuaObject& target, uint32_t depth );
	void            SerializeObject     ( int index, debug::LuaObject& target, uint32_t depth );
	void            WriteToString       ( int index, debug::LuaObject& target );

public:

	static constexpr uint32_t   DEFAULT_DEPTH = 6;
	// Larger limits are clamped: each level is a native call.
	static constexpr uint32_t   MAX_DEPTH = 64;
	// Deep or huge values stop expanding here, so an answer stays far below the frame limit.
	static constexpr size_t     MAX_OBJECTS = 100000;

	// True when the address was not in the list and has been added.
	bool            MarkVisited         ( const void* address );
	// Relative indexes count from the caller's stack top, below the pointer table.
	void            SerializeRoot       ( int index, debug::LuaObject& target );

	// A depth limit of 0 means the default.
	                LuaValueSerializer  ( lua_State* L, uint32_t depthLimit, bool expandKeys, bool useToString );
	                ~LuaValueSerializer ();
};

#endif
