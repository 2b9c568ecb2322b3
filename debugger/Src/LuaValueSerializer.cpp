#include "debugger/Src/LuaValueSerializer.h"

#include <algorithm>
#include <cstring>

//----------------------------------------------------------------//
// Reads QN2trel._p once and keeps it on the stack until the destructor.
LuaValueSerializer::LuaValueSerializer ( lua_State* L, uint32_t depthLimit, bool expandKeys, bool useToString ) :
	mState ( L ),
	mDepthLimit ( depthLimit ? std::min ( depthLimit, MAX_DEPTH ) : DEFAULT_DEPTH ),
	mExpandKeys ( expandKeys ),
	mUseToString ( useToString ),
	mCallerTop ( lua_gettop ( L )),
	mBudget ( MAX_OBJECTS ) {

	if ( !lua_checkstack ( L, 2 )) return;
	lua_getglobal ( L, "QN2trel" );
	if ( lua_istable ( L, -1 )) {
		lua_getfield ( L, -1, "_p" );
		lua_remove ( L, -2 );
	}
	if ( lua_istable ( L, -1 )) {
		this->mPointerTable = lua_gettop ( L );
	}
	else {
		lua_pop ( L, 1 );
	}
}

//----------------------------------------------------------------//
LuaValueSerializer::~LuaValueSerializer () {
	if ( this->mPointerTable ) {
		lua_remove ( this->mState, this->mPointerTable );
	}
}

//----------------------------------------------------------------//
bool LuaValueSerializer::MarkVisited ( const void* address ) {
	return this->mVisited.insert ( address ).second;
}

//----------------------------------------------------------------//
// The pointer table has weak values: recording keeps nothing alive.
void LuaValueSerializer::Record ( int index ) {
	lua_State* L = this->mState;
	if ( this->mPointerTable <= 0 || !lua_checkstack ( L, 2 )) return;
	lua_pushlightuserdata ( L, const_cast < void* >( lua_topointer ( L, index )));
	lua_pushvalue ( L, index );
	lua_rawset ( L, this->mPointerTable );
}

//----------------------------------------------------------------//
void LuaValueSerializer::Serialize ( int index, debug::LuaObject& target, uint32_t depth ) {

	lua_State* L = this->mState;
	if ( this->mBudget == 0 ) return;
	--this->mBudget;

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
			target.set_string_value ( lua_tostring ( L, index ));    // up to a zero byte
			break;

		case LUA_TLIGHTUSERDATA:
		case LUA_TTHREAD:
			target.set_type (( debug::LuaObject::LuaValueType )type );
			target.set_pointer_id (( uint64_t )( uintptr_t )lua_topointer ( L, index ));
			this->Record ( index );
			break;

		case LUA_TTABLE:
		case LUA_TUSERDATA:
			this->SerializeObject ( index, target, depth );
			break;

		case LUA_TFUNCTION:
			this->SerializeFunction ( index, target, depth );
			break;

		default:    // such as LuaJIT's C data: nothing is written
			break;
	}
}

//----------------------------------------------------------------//
void LuaValueSerializer::SerializeFunction ( int index, debug::LuaObject& target, uint32_t depth ) {

	lua_State* L = this->mState;
	target.set_type ( debug::LuaObject::TYPE_FUNCTION );
	target.set_pointer_id (( uint64_t )( uintptr_t )lua_topointer ( L, index ));
	this->Record ( index );

	if ( !this->MarkVisited ( lua_topointer ( L, index )) || depth >= this->mDepthLimit || !lua_checkstack ( L, 1 )) return;

	lua_Debug ar;
	lua_pushvalue ( L, index );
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
// Tables and userdata: marked visited before the depth test, so an object
// first met at the limit is never expanded later in the same answer.
void LuaValueSerializer::SerializeObject ( int index, debug::LuaObject& target, uint32_t depth ) {

	lua_State* L = this->mState;
	int type = lua_type ( L, index );
	target.set_type (( debug::LuaObject::LuaValueType )type );
	target.set_pointer_id (( uint64_t )( uintptr_t )lua_topointer ( L, index ));
	this->Record ( index );

	if ( this->mUseToString ) {
		this->WriteToString ( index, target );
	}

	if ( !this->MarkVisited ( lua_topointer ( L, index )) || depth >= this->mDepthLimit || !lua_checkstack ( L, 2 )) return;

	debug::LuaObject::ChildInfo* children = target.mutable_children ();
	if ( lua_getmetatable ( L, index )) {
		this->Serialize ( lua_gettop ( L ), *children->mutable_metatable (), depth + 1 );
		lua_pop ( L, 1 );
	}
	if ( type != LUA_TTABLE ) return;

	uint32_t keyDepth = this->mExpandKeys ? depth + 1 : this->mDepthLimit;
	lua_pushnil ( L );
	while ( lua_next ( L, index )) {
		if ( this->mBudget == 0 ) {
			lua_pop ( L, 2 );
			break;
		}
		int top = lua_gettop ( L );
		this->Serialize ( top - 1, *children->add_keys (), keyDepth );
		this->Serialize ( top, *children->add_values (), depth + 1 );
		lua_pop ( L, 1 );
	}
}

//----------------------------------------------------------------//
void LuaValueSerializer::SerializeRoot ( int index, debug::LuaObject& target ) {
	if ( index < 0 && index > LUA_REGISTRYINDEX ) {
		index = this->mCallerTop + index + 1;
	}
	this->Serialize ( index, target, 1 );
}

//----------------------------------------------------------------//
// An error becomes the text; a result that is no string or number, nothing.
void LuaValueSerializer::WriteToString ( int index, debug::LuaObject& target ) {

	lua_State* L = this->mState;
	if ( !lua_checkstack ( L, 3 ) || !lua_getmetatable ( L, index )) return;

	lua_pushstring ( L, "__tostring" );
	lua_rawget ( L, -2 );
	if ( !lua_isnil ( L, -1 )) {
		lua_pushvalue ( L, index );
		lua_pcall ( L, 1, 1, 0 );
		if ( lua_type ( L, -1 ) == LUA_TSTRING || lua_type ( L, -1 ) == LUA_TNUMBER ) {
			size_t length = 0;
			const char* text = lua_tolstring ( L, -1, &length );
			target.set_tostring_text ( text, length );
		}
	}
	lua_pop ( L, 2 );
}
