#include "kgecore/data/KGEJsonParser.h"
#include "kgecore/core/KGELogMgr.h"
#include "zlcore/zl_mem.h"

#include <jansson.h>

#include <memory>
#include <new>

namespace {

// Whether jansson was refused a block on this thread since the call began.
// It answers such a refusal as it answers a value with no JSON form, or not
// at all (a byte of the text it reads is dropped), so a call is judged by
// this alone: memory that ran out fails it whole.
thread_local bool tJsonRefused = false;

void* JsonMalloc ( size_t size ) {
	void* block = zl_malloc ( size );
	if ( !block ) {
		tJsonRefused = true;
	}
	return block;
}

// The allocator is the process's: set before main, before any thread uses
// jansson.
struct JsonAllocator {
	JsonAllocator () { json_set_alloc_funcs ( JsonMalloc, zl_free ); }
} sJsonAllocator;

struct JsonRelease {
	void operator () ( json_t* json ) const { json_decref ( json ); }
	void operator () ( char* text ) const { zl_free ( text ); }
};
// Let go of however the call ends: a Lua error unwinds as an exception does.
typedef std::unique_ptr < json_t, JsonRelease > JsonHold;
typedef std::unique_ptr < char, JsonRelease > JsonText;

//----------------------------------------------------------------//
void ThrowIfRefused () {
	if ( tJsonRefused ) throw std::bad_alloc ();
}

//----------------------------------------------------------------//
// Items t[1], t[2], ... up to the first that has no JSON form (a function,
// NaN or an infinity), which ends the array with a log line.
json_t* ArrayToJson ( KGELuaState& state, int index, size_t length, u32 depth, bool& tooDeep ) {

	json_t* array = json_array ();
	for ( size_t i = 1; array && !tJsonRefused && ( i <= length ); ++i ) {
		lua_pushinteger ( state, ( lua_Integer )i );
		lua_gettable ( state, index );
		json_t* item = KGEJsonParser::ToJson ( state, -1, depth + 1, tooDeep );
		if ( !item && !tooDeep && !tJsonRefused ) {
			KGELogMgr::Log ( KGELogMgr::LOG_WARNING, "KGEJsonParser.encode: array item %u (%s) has no JSON form; the array ends before it\n",
				( u32 )i, lua_isnumber ( state, -1 ) ? "a number that is not finite" : lua_typename ( state, lua_type ( state, -1 )));
		}
		lua_pop ( state, 1 );
		if ( !item ) break;
		json_array_append_new ( array, item );
	}
	return array;
}

//----------------------------------------------------------------//
// String keys only; a pair whose key or value has no JSON form is left out.
json_t* ObjectToJson ( KGELuaState& state, int index, u32 depth, bool& tooDeep ) {

	json_t* object = json_object ();
	lua_pushnil ( state );
	while ( object && !tooDeep && !tJsonRefused && lua_next ( state, index )) {
		if ( lua_type ( state, -2 ) == LUA_TSTRING ) {
			size_t keyLength = 0;
			const char* key = lua_tolstring ( state, -2, &keyLength );
			json_t* value = KGEJsonParser::ToJson ( state, -1, depth + 1, tooDeep );
			if ( value ) {
				json_object_setn_new ( object, key, keyLength, value );
			}
		}
		lua_pop ( state, 1 );
	}
	return object;
}

} // namespace

//================================================================//
// KGEJsonParser
//================================================================//

//----------------------------------------------------------------//
KGEJsonParser::KGEJsonParser () {
	RTTI_BEGIN
		RTTI_EXTEND ( KGELuaObject )
	RTTI_END
}

//----------------------------------------------------------------//
KGEJsonParser::~KGEJsonParser () {
}

//----------------------------------------------------------------//
// Integers keep their low 32 bits, as signed numbers.
bool KGEJsonParser::PushJson ( KGELuaState& state, json_t* json, u32 depth ) {

	if (( depth > MAX_DEPTH ) || !lua_checkstack ( state, 4 )) return false;

	switch ( json_typeof ( json )) {
		case JSON_OBJECT: {
			lua_newtable ( state );
			const char* key;
			json_t* value;
			json_object_foreach ( json, key, value ) {
				size_t keyLength = json_object_iter_key_len ( json_object_key_to_iter ( key ));
				lua_pushlstring ( state, key, keyLength );
				if ( !PushJson ( state, value, depth + 1 )) return false;
				lua_rawset ( state, -3 );
			}
			return true;
		}
		case JSON_ARRAY: {
			lua_newtable ( state );
			for ( size_t i = 0; i < json_array_size ( json ); ++i ) {
				if ( !PushJson ( state, json_array_get ( json, i ), depth + 1 )) return false;
				lua_rawseti ( state, -2, ( int )( i + 1 ));
			}
			return true;
		}
		case JSON_STRING:
			lua_pushlstring ( state, json_string_value ( json ), json_string_length ( json ));
			return true;
		case JSON_INTEGER:
		case JSON_REAL:
			state.PushDouble ( json_number_value ( json ));
			return true;
		case JSON_TRUE:
		case JSON_FALSE:
			state.PushBool ( json_is_true ( json ));
			return true;
		case JSON_NULL:
			state.PushLightUserdata ( nullptr );
			return true;
	}
	return false;
}

//----------------------------------------------------------------//
// A table with a length above 0 is an array, any other an object.
json_t* KGEJsonParser::ToJson ( KGELuaState& state, int index, u32 depth, bool& tooDeep ) {

	index = state.AbsoluteIndex ( index );
	switch ( lua_type ( state, index )) {
		case LUA_TBOOLEAN:
			return json_boolean ( lua_toboolean ( state, index ));
		case LUA_TLIGHTUSERDATA:
			return json_null ();
		case LUA_TNUMBER:
			return json_real ( lua_tonumber ( state, index ));
		case LUA_TSTRING: {
			size_t length = 0;
			const char* text = lua_tolstring ( state, index, &length );
			return json_stringn ( text, length );
		}
		case LUA_TTABLE: {
			if (( depth > MAX_DEPTH ) || !lua_checkstack ( state, 4 )) {
				tooDeep = true;
				return nullptr;
			}
			size_t length = lua_objlen ( state, index );
			return length > 0 ? ArrayToJson ( state, index, length, depth, tooDeep ) : ObjectToJson ( state, index, depth, tooDeep );
		}
	}
	return nullptr;
}

//================================================================//
// KGEJsonParser: Lua
//================================================================//

//----------------------------------------------------------------//
void KGEJsonParser::RegisterClassTable ( KGELuaState& state ) {

	state.PushLightUserdata ( nullptr );
	lua_setfield ( state, -2, "JSON_NULL" );

	KGE_LUA_CONSTANT ( state, JSON_INDENT );
	KGE_LUA_CONSTANT ( state, JSON_COMPACT );
	KGE_LUA_CONSTANT ( state, JSON_ENSURE_ASCII );
	KGE_LUA_CONSTANT ( state, JSON_SORT_KEYS );
	KGE_LUA_CONSTANT ( state, JSON_PRESERVE_ORDER );
	KGE_LUA_CONSTANT ( state, JSON_ENCODE_ANY );

	static const luaL_Reg functions [] = {
		{ "decode",             _decode },
		{ "encode",             _encode },
		{ nullptr, nullptr },
	};
	KGELuaClass::SetFunctions ( state, functions );
}

//----------------------------------------------------------------//
// lua: value = KGEJsonParser.decode ( text )
// The top value must be an array or an object; text after it is ignored.
// Every number becomes the nearest Lua number, integers of any length too
// (millisecond time stamps, 64-bit ids): exact up to 2^53.
int KGEJsonParser::_decode ( lua_State* L ) {
	KGE_LUA_SETUP_CLASS ( "" )
	if ( !state.IsOfType ( 1, LUA_TSTRING )) return 0;

	size_t length = 0;
	const char* text = lua_tolstring ( L, 1, &length );
	json_error_t error;
	tJsonRefused = false;
	JsonHold json ( json_loadb ( text, length, JSON_DISABLE_EOF_CHECK | JSON_DECODE_INT_AS_REAL, &error ));
	ThrowIfRefused ();
	if ( !json ) {
		KGELogMgr::Log ( KGELogMgr::LOG_ERROR, "KGEJsonParser.decode: %s at line %d, column %d", error.text, error.line, error.column );
		return 0;
	}

	int top = state.StackTop ();
	if ( PushJson ( state, json.get (), 0 )) return 1;

	state.SetStackTop ( top );
	KGELogMgr::Log ( KGELogMgr::LOG_ERROR, "KGEJsonParser.decode: nested deeper than %u", MAX_DEPTH );
	return 0;
}

//----------------------------------------------------------------//
// lua: text = KGEJsonParser.encode ( table [, flags ])
int KGEJsonParser::_encode ( lua_State* L ) {
	KGE_LUA_SETUP_CLASS ( "" )
	if ( !state.IsOfType ( 1, LUA_TTABLE )) return 0;

	size_t flags = state.ValueOr < u32 >( 2, 0 );
	bool tooDeep = false;
	tJsonRefused = false;
	JsonHold json ( ToJson ( state, 1, 0, tooDeep ));
	ThrowIfRefused ();
	if ( tooDeep ) {
		KGELogMgr::Log ( KGELogMgr::LOG_ERROR, "KGEJsonParser.encode: nested deeper than %u, or a table holds itself", MAX_DEPTH );
		return 0;
	}
	if ( !json ) return 0;

	JsonText text ( json_dumps ( json.get (), flags ));
	ThrowIfRefused ();
	if ( !text ) return 0;
	state.PushString ( text.get ());
	return 1;
}
