#ifndef KGE_JSON_PARSER_H
#define KGE_JSON_PARSER_H

#include "kgecore/lua/KGELuaClass.h"

struct json_t;

//================================================================//
// KGEJsonParser
//================================================================//
// JSON text to Lua tables and back, through jansson. JSON null and any
// light userdata stand for each other; numbers go out as reals; values with
// no counterpart are left out. Nesting is held to MAX_DEPTH both ways, so a
// table that holds itself ends the encoding instead of the stack. Memory that
// runs out fails the call whole, as the memory error ("not enough memory"):
// never a shorter text, nor a part of a value.
class KGEJsonParser :
	public KGEGlobalClass < KGEJsonParser, KGELuaObject > {
public:

	enum {
		JSON_INDENT             = 4,
		JSON_COMPACT            = 0x20,
		JSON_ENSURE_ASCII       = 0x40,
		JSON_SORT_KEYS          = 0x80,
		JSON_PRESERVE_ORDER     = 0x100,
		JSON_ENCODE_ANY         = 0x200,
	};

	// Deeper than jansson's own parsing limit, and within the Lua stack.
	static constexpr u32 MAX_DEPTH = 2048;

private:

	//----------------------------------------------------------------//
	static int      _decode                 ( lua_State* L );
	static int      _encode                 ( lua_State* L );

public:

	KGE_LUA_SINGLETON_CLASS ( KGEJsonParser )

	//----------------------------------------------------------------//
	// Pushes the Lua value of the JSON value; false, pushing nothing, when it
	// is nested too deep.
	static bool     PushJson                ( KGELuaState& state, json_t* json, u32 depth );
	// The JSON value of the Lua value at the index (a new reference), or null
	// for what has no counterpart; tooDeep is set when nesting went too far.
	// When jansson is refused memory it stops where it is: what it answers
	// then is the caller's to throw away.
	static json_t*  ToJson                  ( KGELuaState& state, int index, u32 depth, bool& tooDeep );

	void            RegisterClassTable      ( KGELuaState& state ) override;

	                KGEJsonParser           ();
	                ~KGEJsonParser          () override;
};

#endif
