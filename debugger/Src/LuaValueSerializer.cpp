/*
 * Copies a Lua value into a protobuf message by recursion, with a depth limit, a visited set and a
 * budget to bound the result. SerializeLuaValueRoot fixes the index, pushes the pointer table and
 * starts SerializeLuaValue, which writes plain values itself and hands objects to WriteObject or
 * WriteFunction. WriteObject calls back into SerializeLuaValue for metatables, keys and values.
 * Each helper must leave the Lua stack as it found it, because callers rely on absolute indexes
 * and on lua_next finding its key on top.
 */
#include "debugger/Src/LuaValueSerializer.h"

#include <algorithm>

namespace {

//----------------------------------------------------------------//
// QN2trel._p on top of the stack (or what stood in its way); its index, or
// 0 when it is no table.
int PushPointerTable ( lua_State* L ) {
	// One value is left on the stack whichever way this goes, so the caller can pop 1 without
	// asking what was found.
	lua_getglobal ( L, "QN2trel" );
	if ( lua_istable ( L, -1 )) {
		lua_getfield ( L, -1, "_p" );
		lua_remove ( L, -2 );
	}
	return lua_istable ( L, -1 ) ? lua_gettop ( L ) : 0;
}

//----------------------------------------------------------------//
// The pointer table has weak values: recording keeps nothing alive.
void Record ( SerializeOptions& options, int index ) {
	lua_State* L = options.mState;
	if ( options.mPointerTable <= 0 || !lua_checkstack ( L, 2 )) return;
	lua_pushlightuserdata ( L, const_cast < void* >( lua_topointer ( L, index )));
	lua_pushvalue ( L, index );
	// A raw write, so no metamethod of the pointer table runs. It pops the key and value pushed
	// above.
	lua_rawset ( L, options.mPointerTable );
}

//----------------------------------------------------------------//
void WriteIdentity ( SerializeOptions& options, int index, debug::LuaObject& target ) {
	lua_State* L = options.mState;
	// The cast relies on the message's enum using the same numbers as Lua's type constants.
	target.set_type (( debug::LuaObject::LuaValueType )lua_type ( L, index ));
	// The same address is the key Record uses, so the id leads back to the object.
	target.set_pointer_id (( uint64_t )( uintptr_t )lua_topointer ( L, index ));
	Record ( options, index );
}

//----------------------------------------------------------------//
// Whether an object's contents are sent: first met, within the limit, with
// room on the stack. Marked visited before the depth test, so an object
// first met at the limit is never expanded later in the same answer.
bool MayExpand ( SerializeOptions& options, int index, uint32_t depth, int room ) {
	lua_State* L = options.mState;
	// With a limit of 2, the root at depth 1 is expanded and the objects inside it, at depth 2,
	// carry their identity only.
	return MarkVisited ( *options.mVisited, lua_topointer ( L, index )) && ( depth < options.mDepthLimit ) && lua_checkstack ( L, room );
}

//----------------------------------------------------------------//
void WriteFunction ( SerializeOptions& options, int index, debug::LuaObject& target, uint32_t depth ) {

	lua_State* L = options.mState;
	WriteIdentity ( options, index, target );
	if ( !MayExpand ( options, index, depth, 1 )) return;

	lua_Debug ar;
	lua_pushvalue ( L, index );
	// The leading ">" makes lua_getinfo take the function from the stack and pop it, so nothing is
	// left to clean up.
	if ( !lua_getinfo ( L, ">nSu", &ar )) return;

	debug::LuaObject::FunctionInfo* info = target.mutable_function_info ();
	info->set_what ( ar.what ? ar.what : "" );
	info->set_source ( ar.source ? ar.source : "" );
	info->set_nups ( ar.nups );
	info->set_linedefined ( ar.linedefined );
	info->set_lastlinedefined ( ar.lastlinedefined );
	info->set_short_src ( ar.short_src );
}

//----------------------------------------------------------------//
// An error becomes the text; a result that is no string or number, nothing.
void WriteToString ( SerializeOptions& options, int index, debug::LuaObject& target ) {

	lua_State* L = options.mState;
	// lua_getmetatable pushes nothing when there is no metatable, so this return needs no pop.
	if ( !lua_checkstack ( L, 3 ) || !lua_getmetatable ( L, index )) return;

	lua_pushstring ( L, "__tostring" );
	lua_rawget ( L, -2 );
	if ( !lua_isnil ( L, -1 )) {
		lua_pushvalue ( L, index );
		// The call replaces function and argument with one result or one error value. With the nil
		// case that leaves the metatable and one more slot every time, which the final pop of 2
		// removes.
		lua_pcall ( L, 1, 1, 0 );
		if ( lua_type ( L, -1 ) == LUA_TSTRING || lua_type ( L, -1 ) == LUA_TNUMBER ) {
			size_t length = 0;
			const char* text = lua_tolstring ( L, -1, &length );
			target.set_tostring_text ( text, length );
		}
	}
	lua_pop ( L, 2 );
}

//----------------------------------------------------------------//
// Tables and userdata; a userdata's contents are its metatable alone.
void WriteObject ( SerializeOptions& options, int index, debug::LuaObject& target, uint32_t depth ) {

	lua_State* L = options.mState;
	WriteIdentity ( options, index, target );
	if ( options.mUseToString ) {
		// Done before the expansion test, so even an object already visited or at the depth limit
		// gets its text.
		WriteToString ( options, index, target );
	}
	if ( !MayExpand ( options, index, depth, 2 )) return;

	debug::LuaObject::ChildInfo* children = target.mutable_children ();
	if ( lua_getmetatable ( L, index )) {
		SerializeLuaValue ( options, lua_gettop ( L ), *children->mutable_metatable (), depth + 1 );
		lua_pop ( L, 1 );
	}
	if ( lua_type ( L, index ) != LUA_TTABLE ) return;

	// Passing the limit itself as depth makes a table used as a key fail the depth test, so its
	// identity is sent without contents.
	uint32_t keyDepth = options.mExpandKeys ? depth + 1 : options.mDepthLimit;
	lua_pushnil ( L );
	while ( lua_next ( L, index )) {
		// Stops before adding an empty pair, and pops both key and value because lua_next won't be
		// called again to consume the key.
		if ( options.mVisited->mBudget == 0 ) {
			lua_pop ( L, 2 );
			break;
		}
		int top = lua_gettop ( L );
		SerializeLuaValue ( options, top - 1, *children->add_keys (), keyDepth );
		SerializeLuaValue ( options, top, *children->add_values (), depth + 1 );
		// Removes the value but keeps the key, which the next lua_next needs.
		lua_pop ( L, 1 );
	}
}

} // namespace

//----------------------------------------------------------------//
bool MarkVisited ( SerializeVisitedList& visited, const void* address ) {
	return visited.mAddresses.insert ( address ).second;
}

//----------------------------------------------------------------//
void SerializeLuaValue ( SerializeOptions& options, int index, debug::LuaObject& target, uint32_t depth ) {

	lua_State* L = options.mState;
	// An exhausted budget leaves the target message unset. Every value costs one, including nils,
	// keys and metatables.
	if ( options.mVisited->mBudget == 0 ) return;
	--options.mVisited->mBudget;

	int type = lua_type ( L, index );
	switch ( type ) {

		case LUA_TNIL:
			target.set_type ( debug::LuaObject::TYPE_NIL );
			break;

		case LUA_TBOOLEAN:
			target.set_type ( debug::LuaObject::TYPE_BOOLEAN );
			target.set_bool_value ( lua_toboolean ( L, index ) != 0 );
			break;

		case LUA_TNUMBER:
			target.set_type ( debug::LuaObject::TYPE_NUMBER );
			target.set_number_value ( lua_tonumber ( L, index ));
			break;

		case LUA_TSTRING:
			target.set_type ( debug::LuaObject::TYPE_STRING );
			// The type is already a string, so lua_tostring converts nothing in place; changing a
			// key that way would confuse lua_next.
			target.set_string_value ( lua_tostring ( L, index ));    // up to a zero byte
			break;

		case LUA_TLIGHTUSERDATA:
		case LUA_TTHREAD:
			WriteIdentity ( options, index, target );
			break;

		case LUA_TTABLE:
		case LUA_TUSERDATA:
			WriteObject ( options, index, target, depth );
			break;

		case LUA_TFUNCTION:
			WriteFunction ( options, index, target, depth );
			break;

		default:    // such as LuaJIT's C data: nothing is written
			break;
	}
}

//----------------------------------------------------------------//
// The pointer table stays on the stack for the whole value.
void SerializeLuaValueRoot ( int index, lua_State* L, debug::LuaObject& target, uint32_t depthLimit, bool expandKeys, bool useToString, SerializeVisitedList* visited ) {

	// Made absolute before anything is pushed, as a relative index would then point elsewhere:
	// with 5 values on the stack, -1 becomes 5 and -2 becomes 4. Pseudo-indices are left as they
	// are.
	if ( index < 0 && index > LUA_REGISTRYINDEX ) {
		index = lua_gettop ( L ) + index + 1;
	}
	SerializeVisitedList own;
	// A depth limit of 0 becomes 6, and one of 100 is cut to 64.
	SerializeOptions options {
		L,
		visited ? visited : &own,
		depthLimit ? std::min ( depthLimit, SerializeOptions::MAX_DEPTH ) : SerializeOptions::DEFAULT_DEPTH,
		0,
		expandKeys,
		useToString,
	};

	// Without room the value is still written, but mPointerTable stays 0 and Record skips its
	// work.
	bool room = lua_checkstack ( L, 2 );
	if ( room ) {
		options.mPointerTable = PushPointerTable ( L );
	}
	SerializeLuaValue ( options, index, target, 1 );
	if ( room ) {
		lua_pop ( L, 1 );
	}
}
