// Stack overflows in the LuaJIT the engine builds (cmake/luajit.diff), on a
// bare VM: each reaches the error handler with the position of the call that
// found no room, whether the interpreter or compiled code found it.
#include "support/RunawayRecursion.h"

#include <gtest/gtest.h>

#include <lua.hpp>

#include <cstring>
#include <string>

namespace {

// overflow ( run, inCoroutine ) runs run () under xpcall, on a new
// coroutine's thread or on the caller's, with a handler that answers what it
// saw: the message, and the source and line of the first frame under it.
// whatItLacks takes the position the error should carry and that answer, and
// says what is wrong with the answer; nil when nothing is.
const char* const OVERFLOW_RUNNER =
	"local function handler ( message )\n"
	"	local at = debug.getinfo ( 2, 'Sl' )\n"
	"	return { message = message, under = at.short_src .. ':' .. at.currentline }\n"
	"end\n"
	"function overflow ( run, inCoroutine )\n"
	"	if not inCoroutine then return xpcall ( run, handler ) end\n"
	"	local thread = coroutine.create ( function () return xpcall ( run, handler ) end )\n"
	"	return select ( 2, coroutine.resume ( thread ))\n"
	"end\n"
	"function whatItLacks ( position, ok, seen )\n"
	"	if ok then return 'no error' end\n"
	"	if type ( seen ) ~= 'table' then return 'no handler: ' .. tostring ( seen ) end\n"
	"	if seen.message ~= position .. ': stack overflow' then return 'the message ' .. tostring ( seen.message ) end\n"
	"	if seen.under ~= position then return 'the handler under ' .. seen.under end\n"
	"end\n";

// Every runaway recursion of RUNAWAY_RECURSION started under frames of 21
// heights, which moves the point where each meets the stack's limit; answers
// how many failed and what the first of them lacked.
const char* const OVERFLOW_AT_EVERY_HEIGHT =
	"local fillers = {} for i = 1, 20 do fillers [ i ] = i end\n"
	"local function under ( rec, ... ) return ( rec ( 1 )) end\n"
	"function overflowAtEveryHeight ( inCoroutine )\n"
	"	local failed, first = 0, {}\n"
	"	for extra = 0, 12 do\n"
	"		for height = 0, #fillers do\n"
	"			local rec = runawayRecursion ( extra )\n"
	"			local lack = whatItLacks ( 'recursion:1', overflow ( function () return under ( rec, unpack ( fillers, 1, height )) end, inCoroutine ))\n"
	"			if lack then\n"
	"				failed = failed + 1\n"
	"				if failed <= 5 then first [ failed ] = 'extra ' .. extra .. ', height ' .. height .. ': ' .. lack end\n"
	"			end\n"
	"		end\n"
	"	end\n"
	"	return failed, table.concat ( first, '\\n' )\n"
	"end\n";

//----------------------------------------------------------------//
class LuaJITStackOverflowTest : public ::testing::Test {
protected:

	lua_State*      mL = nullptr;

	void SetUp () override {
		mL = luaL_newstate ();
		luaL_openlibs ( mL );
		Run ( RUNAWAY_RECURSION );
		Run ( OVERFLOW_RUNNER );
	}

	void TearDown () override {
		lua_close ( mL );
	}

	void Run ( const std::string& source ) {
		ASSERT_EQ ( luaL_dostring ( mL, source.c_str ()), 0 ) << lua_tostring ( mL, -1 );
	}
};

//----------------------------------------------------------------//
// Compiled code finds an overflow at a trace's exit, when the frames the
// trace made do not fit the stack: raised there, the handler could be left
// without room and never run, the error ending as a bare "stack overflow".
// The interpreter finds it as a function starts, the frame that does not fit
// having no position of its own.
TEST_F ( LuaJITStackOverflowTest, EveryOverflowReachesTheHandlerWithItsPosition ) {

	Run ( OVERFLOW_AT_EVERY_HEIGHT );
	for ( const char* compiler : { "on", "off" }) {
		for ( bool inCoroutine : { false, true }) {
			SCOPED_TRACE ( std::string ( "compiler " ) + compiler + ( inCoroutine ? ", in a coroutine" : ", in the main thread" ));
			Run ( std::string ( "jit." ) + compiler + " () jit.flush ()" );
			lua_getglobal ( mL, "overflowAtEveryHeight" );
			lua_pushboolean ( mL, inCoroutine );
			ASSERT_EQ ( lua_pcall ( mL, 1, 2, 0 ), 0 ) << lua_tostring ( mL, -1 );
			EXPECT_EQ ( lua_tointeger ( mL, -2 ), 0 ) << lua_tostring ( mL, -1 );
			lua_settop ( mL, 0 );
		}
	}
}

//----------------------------------------------------------------//
// The position is that of the call that found no room, whatever made the
// call, as for the interpreter.
TEST_F ( LuaJITStackOverflowTest, AnOverflowIsLocatedAtTheCallThatFoundNoRoom ) {

	struct Case {
		const char*     mName;
		const char*     mRecursion;     // answers a function of n whose recursion calls on line 3
	};
	const Case cases [] = {
		{ "a call", "local function rec ( n )\n local m = n + 1\n return 1 + rec ( m )\nend\nreturn rec" },
		{ "a metamethod's call",
		  "local t = setmetatable ( {}, { __index = function ( t, k )\n local j = k + 1\n return 1 + t [ j ]\nend })\n"
		  "return function ( n ) return t [ n ] end" },
	};
	for ( const char* compiler : { "on", "off" }) {
		for ( const Case& c : cases ) {
			SCOPED_TRACE ( std::string ( c.mName ) + ", compiler " + compiler );
			Run ( std::string ( "jit." ) + compiler + " () jit.flush ()" );
			ASSERT_EQ ( luaL_loadbuffer ( mL, c.mRecursion, strlen ( c.mRecursion ), "=shape" ), 0 );
			lua_setglobal ( mL, "shape" );
			Run ( "local rec = shape () lack = whatItLacks ( 'shape:3', overflow ( function () return rec ( 1 ) end ))" );
			lua_getglobal ( mL, "lack" );
			EXPECT_TRUE ( lua_isnil ( mL, -1 )) << lua_tostring ( mL, -1 );
			lua_settop ( mL, 0 );
		}
	}
}

} // namespace
