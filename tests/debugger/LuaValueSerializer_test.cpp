/*
 * Checks how Lua values become debug::LuaObject messages, and how the QN2trel table finds the sent
 * objects again. Most tests run a chunk through Serialize, which serialises its one result and
 * restores the stack; others call the serialiser directly to share a visited list or set the
 * options themselves. Tables are followed down to a depth limit, and one already visited is sent
 * as a bare pointer id, which keeps cycles finite. The last tests cover the table's native
 * functions, its life as a library and its registry of threads.
 */
#include "DebuggerFixture.h"

#include "debugger/Src/LuaValueSerializer.h"

#include <string>

namespace {

// The serialiser over values that a chunk returns, with the support script's
// pointer table in place.
class LuaValueSerializerTest : public DebuggerFixture {
protected:

	//----------------------------------------------------------------//
	debug::LuaObject Serialize ( const char* code, uint32_t depth = 0, bool expandKeys = false, bool useToString = false ) {
		// The chunk's result lands at top + 1, so the code must return exactly one value. With
		// two, the stack check below would fail although the serialiser left the stack as it was.
		int top = lua_gettop ( L );
		EXPECT_EQ ( luaL_dostring ( L, code ), 0 ) << lua_tostring ( L, -1 );
		debug::LuaObject object;
		SerializeLuaValueRoot ( top + 1, L, object, depth, expandKeys, useToString, nullptr );
		EXPECT_EQ ( lua_gettop ( L ), top + 1 );
		lua_settop ( L, top );
		return object;
	}

	//----------------------------------------------------------------//
	// How many levels of a chain t = { t } show their entries.
	static int ExpandedLevels ( const debug::LuaObject& object ) {
		// Follows the first entry of each table. The size check is needed because an empty table
		// has children without values, and values ( 0 ) would then be out of range.
		int levels = 0;
		const debug::LuaObject* at = &object;
		while ( at->has_children () && at->children ().values_size () > 0 ) {
			++levels;
			at = &at->children ().values ( 0 );
		}
		return levels;
	}

	void SetUp () override {
		// The chunks and the pointer table need QN2trel, so the debugger runs before each test
		// body.
		StartDebugger ();
	}
};

} // namespace

//----------------------------------------------------------------//
TEST_F ( LuaValueSerializerTest, PlainValues ) {

	debug::LuaObject number = Serialize ( "return 2.5" );
	EXPECT_EQ ( number.type (), debug::LuaObject::TYPE_NUMBER );
	EXPECT_EQ ( number.number_value (), 2.5 );

	// The Lua string has five bytes, but its text ends at the zero byte, so two arrive.
	EXPECT_EQ ( Serialize ( "return 'ab\\0cd'" ).string_value (), "ab" );
	EXPECT_TRUE ( Serialize ( "return true" ).bool_value ());
	EXPECT_EQ ( Serialize ( "return nil" ).type (), debug::LuaObject::TYPE_NIL );

	// LuaJIT's C data is sent with no field set
	debug::LuaObject cdata = Serialize ( "return require ( 'ffi' ).new ( 'int', 1 )" );
	EXPECT_FALSE ( cdata.has_type ());
	// A size of zero shows that no other field was set either, not just the type.
	EXPECT_EQ ( cdata.ByteSizeLong (), 0u );

	debug::LuaObject function = Serialize ( "return function ( a ) return a end" );
	EXPECT_EQ ( function.type (), debug::LuaObject::TYPE_FUNCTION );
	EXPECT_EQ ( function.function_info ().what (), "Lua" );
	EXPECT_EQ ( function.function_info ().linedefined (), 1 );
}

//----------------------------------------------------------------//
TEST_F ( LuaValueSerializerTest, ASelfContainingTableIsSentOnce ) {

	debug::LuaObject table = Serialize ( "local t = { }; t.self = t; return t" );
	ASSERT_EQ ( table.children ().values_size (), 1 );
	const debug::LuaObject& inner = table.children ().values ( 0 );
	EXPECT_EQ ( inner.type (), debug::LuaObject::TYPE_TABLE );
	EXPECT_EQ ( inner.pointer_id (), table.pointer_id ());
	EXPECT_FALSE ( inner.has_children ());
	// An empty table still has its children field. A missing one therefore means that the table
	// was not expanded here, not that it has no entries.
	EXPECT_TRUE ( Serialize ( "return { }" ).has_children ());
}

//----------------------------------------------------------------//
TEST_F ( LuaValueSerializerTest, DepthLimitsAreKeptAndClamped ) {

	// 200 tables nest below the root, so that the limit and not the data ends the expansion. The
	// chain has to stay longer than MAX_DEPTH allows.
	const char* chain = "local t = { }; local root = t; for i = 1, 200 do t [ 1 ] = { }; t = t [ 1 ] end; return root";
	struct Case { uint32_t depth; int levels; };
	// A depth of n shows n - 1 levels: 3 gives 2, and 1 gives none. 0 picks the default, which
	// shows 5, and the largest uint32_t is cut down to MAX_DEPTH.
	const Case cases [] = {
		{ 0, 5 },
		{ 1, 0 },
		{ 3, 2 },
		{ 0xffffffffu, ( int )SerializeOptions::MAX_DEPTH - 1 },
	};
	for ( const Case& c : cases ) {
		EXPECT_EQ ( ExpandedLevels ( Serialize ( chain, c.depth )), c.levels ) << c.depth;
	}

	// keys show contents only when expanded
	const char* keyed = "return { [ { 1 } ] = true }";
	EXPECT_FALSE ( Serialize ( keyed ).children ().keys ( 0 ).has_children ());
	EXPECT_TRUE ( Serialize ( keyed, 0, true ).children ().keys ( 0 ).has_children ());
}

//----------------------------------------------------------------//
// Values given one visited list are one answer: what the first expanded,
// the second only names; each value alone is expanded in full.
TEST_F ( LuaValueSerializerTest, ACallersVisitedListIsShared ) {

	// The chunk leaves two results: the outer table at -2 and inner at -1, where inner is also the
	// outer table's only entry.
	ASSERT_EQ ( luaL_dostring ( L, "local inner = { 1 }; return { inner }, inner" ), 0 );
	for ( bool shared : { true, false }) {
		// A fresh list for each round. With sharing it ends with two addresses, the outer table
		// and inner; without sharing it is not passed on and stays empty.
		SerializeVisitedList visited;
		debug::LuaObject outer;
		debug::LuaObject inner;
		SerializeLuaValueRoot ( -2, L, outer, 0, false, false, shared ? &visited : nullptr );
		SerializeLuaValueRoot ( -1, L, inner, 0, false, false, shared ? &visited : nullptr );
		EXPECT_EQ ( lua_gettop ( L ), 2 );
		EXPECT_EQ ( inner.pointer_id (), outer.children ().values ( 0 ).pointer_id ());
		EXPECT_EQ ( inner.has_children (), !shared ) << shared;
		EXPECT_EQ ( visited.mAddresses.size (), shared ? 2u : 0u );
	}
	lua_settop ( L, 0 );
}

//----------------------------------------------------------------//
// The recursive step follows the options it is given: without a pointer
// table nothing is recorded, and an object already in the visited list is
// only named.
TEST_F ( LuaValueSerializerTest, TheRecursiveStepFollowsItsOptions ) {

	ASSERT_EQ ( luaL_dostring ( L, "return { 1 }" ), 0 );
	SerializeVisitedList visited;
	// The 0 after the depth stands for the absent pointer table.
	SerializeOptions options { L, &visited, SerializeOptions::DEFAULT_DEPTH, 0, false, false };

	debug::LuaObject first;
	SerializeLuaValue ( options, 1, first, 1 );
	EXPECT_EQ ( first.children ().values_size (), 1 );
	// False means that the address was in the list already, so the first call recorded the table
	// there.
	EXPECT_FALSE ( MarkVisited ( visited, lua_topointer ( L, 1 )));

	debug::LuaObject again;
	SerializeLuaValue ( options, 1, again, 1 );
	EXPECT_EQ ( again.pointer_id (), first.pointer_id ());
	EXPECT_FALSE ( again.has_children ());

	char script [ 128 ];
	// The parentheses around the call cut its results to exactly one value. Even if _table
	// returned nothing, a nil would be on the stack for the check below.
	snprintf ( script, sizeof ( script ), "return ( QN2trel._table ( '%llx' ))", ( unsigned long long )first.pointer_id ());
	ASSERT_EQ ( luaL_dostring ( L, script ), 0 );
	EXPECT_TRUE ( lua_isnil ( L, -1 ));
	lua_settop ( L, 0 );
}

//----------------------------------------------------------------//
TEST_F ( LuaValueSerializerTest, HugeTablesAreCapped ) {
	// Each entry is a table of its own, so the visited list cannot shorten the answer and only a
	// cap can. The size must stay under 64 << 20 bytes, which is 64 MiB.
	debug::LuaObject table = Serialize ( "local t = { }; for i = 1, 300000 do t [ i ] = { i } end; return t" );
	EXPECT_LT ( table.children ().values_size (), 300000 );
	EXPECT_LT ( table.ByteSizeLong (), 64u << 20 );
}

//----------------------------------------------------------------//
TEST_F ( LuaValueSerializerTest, ToStringTextsAndUserdata ) {

	const char* code = "return setmetatable ( { }, { __tostring = function () return 'shown' end } )";
	EXPECT_EQ ( Serialize ( code, 0, false, true ).tostring_text (), "shown" );
	EXPECT_FALSE ( Serialize ( code ).has_tostring_text ());

	const char* failing = "return setmetatable ( { }, { __tostring = function () error ( 'no text' ) end } )";
	// An error inside __tostring does not escape: its message becomes the text.
	EXPECT_NE ( Serialize ( failing, 0, false, true ).tostring_text ().find ( "no text" ), std::string::npos );

	// newproxy ( true ) makes a userdata with a new metatable, and kind is stored in that. The
	// userdata has no keys of its own, yet its metatable is sent.
	debug::LuaObject userdata = Serialize ( "local u = newproxy ( true ); getmetatable ( u ).kind = 1; return u" );
	EXPECT_EQ ( userdata.type (), debug::LuaObject::TYPE_USERDATA );
	EXPECT_TRUE ( userdata.children ().has_metatable ());
	EXPECT_EQ ( userdata.children ().keys_size (), 0 );
}

//----------------------------------------------------------------//
// Serialised objects are found again by the hexadecimal text of their id.
TEST_F ( LuaValueSerializerTest, ObjectsAreFoundAgainByTheirAddressText ) {

	// The global keeps the table alive after the pop below and gives the script something to
	// compare with.
	ASSERT_EQ ( luaL_dostring ( L, "kept = { 1 }; return kept" ), 0 );
	debug::LuaObject object;
	SerializeLuaValueRoot ( -1, L, object, 0, false, false, nullptr );
	lua_pop ( L, 1 );

	char script [ 512 ];
	// The id of a table is found by _table but not by _function. toLightuserdata takes the
	// hexadecimal text with or without 0x, or the object itself, and gives the same pointer.
	snprintf ( script, sizeof ( script ),
		"local text = '%llx'\n"
		"assert ( QN2trel._table ( text ) == kept )\n"
		"assert ( QN2trel._function ( text ) == nil )\n"
		"assert ( QN2trel.toLightuserdata ( text ) == QN2trel.toLightuserdata ( kept ))\n"
		"assert ( QN2trel.toLightuserdata ( '0x' .. text ) == QN2trel._lightuserdata ( kept ))\n",
		( unsigned long long )object.pointer_id ());
	EXPECT_EQ ( luaL_dostring ( L, script ), 0 ) << lua_tostring ( L, -1 );
}

//----------------------------------------------------------------//
TEST_F ( LuaValueSerializerTest, NativeFunctionsRefuseBadArguments ) {

	// select ( '#', ... ) counts results, which tells no value from a nil. toLightuserdata answers
	// a bad call with no value, while getupvalue raises an error; an upvalue index past the last
	// also gives no value.
	const char* script =
		"assert ( select ( '#', QN2trel.toLightuserdata ()) == 0 )\n"
		"assert ( select ( '#', QN2trel.toLightuserdata ( 1, 2 )) == 0 )\n"
		"assert ( select ( '#', QN2trel.toLightuserdata ( 12 )) == 0 )\n"
		"assert ( select ( '#', QN2trel.toLightuserdata ( true )) == 0 )\n"
		"local ok, message = pcall ( QN2trel.getupvalue, 1, 1 )\n"
		"assert ( not ok and message:find ( 'getupvalue: bad arg 1', 1, true ), message )\n"
		"ok, message = pcall ( QN2trel.getupvalue, print, 'x' )\n"
		"assert ( not ok and message:find ( 'getupvalue: bad arg 2', 1, true ), message )\n"
		"local up = 5\n"
		"assert ( QN2trel.getupvalue ( function () return up end, 1 ) == 5 )\n"
		"assert ( select ( '#', QN2trel.getupvalue ( function () end, 3 )) == 0 )\n"
		"QN2trel.sendMessage ( 1, 2 )\n";     // nobody is connected: nothing happens
	EXPECT_EQ ( luaL_dostring ( L, script ), 0 ) << lua_tostring ( L, -1 );
}

//----------------------------------------------------------------//
// The table is a library of its name, also for a debugger started again in the state.
TEST_F ( LuaValueSerializerTest, TheTableIsALoadedLibrary ) {

	const char* script =
		"assert ( type ( QN2trel ) == 'table' )\n"
		"assert ( package.loaded.QN2trel == QN2trel )\n"
		"assert ( require ( 'QN2trel' ) == QN2trel )\n"
		"assert ( QN2trel == first )\n";
	// Kept in the Lua state, first outlives the shutdown, so the second round compares the
	// restarted debugger's table with the original one.
	ASSERT_EQ ( luaL_dostring ( L, "first = QN2trel" ), 0 );
	for ( int start = 0; start < 2; ++start ) {
		EXPECT_EQ ( luaL_dostring ( L, script ), 0 ) << lua_tostring ( L, -1 );
		ScriptDebuggerShutdown ();
		StartDebugger ();
	}
}

//----------------------------------------------------------------//
// Coroutines made by scripts land in the thread registry and leave it when collected.
TEST_F ( LuaValueSerializerTest, ScriptCoroutinesAreRegistered ) {

	// wrap and create each add one thread, hence before + 2. Both references are dropped before
	// collecting, and the count falls back only if the registry itself does not keep the threads
	// alive.
	const char* script =
		"local function count () local n = 0 for _ in pairs ( QN2trel._t ) do n = n + 1 end return n end\n"
		"local before = count ()\n"
		"local f = coroutine.wrap ( function () end )\n"
		"local co = coroutine.create ( function () end )\n"
		"assert ( QN2trel._t [ QN2trel.toLightuserdata ( co )] == co )\n"
		"assert ( count () == before + 2, count ())\n"
		"f, co = nil, nil\n"
		"collectgarbage () collectgarbage ()\n"
		"assert ( count () == before, count ())\n";
	EXPECT_EQ ( luaL_dostring ( L, script ), 0 ) << lua_tostring ( L, -1 );

	lua_State* thread = lua_newthread ( L );
	ScriptDebuggerRegisterThread ( L, -1 );
	// The thread must still be on the stack after registering, since that slot keeps it from being
	// collected.
	EXPECT_EQ ( lua_gettop ( L ), 1 );
	lua_getglobal ( L, "QN2trel" );
	lua_getfield ( L, -1, "_t" );
	// The registry's key is the thread's address as light userdata, the same key that
	// toLightuserdata ( co ) gave the script above.
	lua_pushlightuserdata ( L, thread );
	lua_rawget ( L, -2 );
	EXPECT_EQ ( lua_tothread ( L, -1 ), thread );
	lua_settop ( L, 0 );
}
