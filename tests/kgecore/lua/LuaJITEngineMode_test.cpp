// The compiler's switch in the LuaJIT the engine builds (cmake/luajit.diff),
// on a bare VM: luaJIT_getmode reads back what jit.on, jit.off and
// luaJIT_setmode left, so a host can put back what it found, and whether a
// flush has compiled code to drop.
#include <gtest/gtest.h>

#include <lua.hpp>

#include <string>

namespace {

//----------------------------------------------------------------//
class LuaJITEngineModeTest : public ::testing::Test {
protected:

	lua_State*      mL = nullptr;

	void SetUp () override {
		mL = luaL_newstate ();
		luaL_openlibs ( mL );
	}

	void TearDown () override {
		lua_close ( mL );
	}

	void Run ( const char* source ) {
		ASSERT_EQ ( luaL_dostring ( mL, source ), 0 ) << lua_tostring ( mL, -1 );
	}

	int EngineMode () {
		return luaJIT_getmode ( mL, LUAJIT_MODE_ENGINE );
	}
};

} // namespace

//----------------------------------------------------------------//
// Each switch in turn, from Lua and from C; the answer agrees with jit.status
// and, handed back to luaJIT_setmode, keeps the switch as it is.
TEST_F ( LuaJITEngineModeTest, TheEngineModeIsWhatTheLastSwitchLeft ) {

	struct Case {
		const char*     lua;            // else mode goes to luaJIT_setmode
		int             mode;
		int             left;
	};
	const Case cases [] = {
		{ nullptr, LUAJIT_MODE_OFF, LUAJIT_MODE_OFF },
		{ "jit.on ()", 0, LUAJIT_MODE_ON },
		{ "jit.off ()", 0, LUAJIT_MODE_OFF },
		{ nullptr, LUAJIT_MODE_FLUSH, LUAJIT_MODE_OFF },
		{ nullptr, LUAJIT_MODE_ON, LUAJIT_MODE_ON },
		{ nullptr, LUAJIT_MODE_FLUSH, LUAJIT_MODE_ON },
	};
	EXPECT_EQ ( EngineMode (), LUAJIT_MODE_ON ) << "as LuaJIT starts";
	for ( const Case& c : cases ) {
		SCOPED_TRACE ( c.lua ? c.lua : std::to_string ( c.mode ).c_str ());
		if ( c.lua ) {
			Run ( c.lua );
		}
		else {
			luaJIT_setmode ( mL, 0, LUAJIT_MODE_ENGINE | c.mode );
		}
		EXPECT_EQ ( EngineMode (), c.left );
		Run ( "compilerOn = jit.status ()" );
		lua_getglobal ( mL, "compilerOn" );
		EXPECT_EQ ( lua_toboolean ( mL, -1 ) != 0, c.left == LUAJIT_MODE_ON );
		lua_pop ( mL, 1 );
		luaJIT_setmode ( mL, 0, LUAJIT_MODE_ENGINE | EngineMode ());
		EXPECT_EQ ( EngineMode (), c.left );
	}
}

//----------------------------------------------------------------//
// A hot loop compiles; switching the compiler off keeps its code, a flush
// drops it.
TEST_F ( LuaJITEngineModeTest, TheTraceModeSaysWhetherAFlushHasCodeToDrop ) {

	EXPECT_EQ ( luaJIT_getmode ( mL, LUAJIT_MODE_TRACE ), LUAJIT_MODE_OFF );
	Run ( "local acc = 0 for i = 1, 1000 do acc = acc + i end "
		  "assert ( require ( 'jit.util' ).traceinfo ( 1 ), 'the loop compiled' )" );
	EXPECT_EQ ( luaJIT_getmode ( mL, LUAJIT_MODE_TRACE ), LUAJIT_MODE_ON );
	Run ( "jit.off ()" );
	EXPECT_EQ ( luaJIT_getmode ( mL, LUAJIT_MODE_TRACE ), LUAJIT_MODE_ON );
	luaJIT_setmode ( mL, 0, LUAJIT_MODE_ENGINE | LUAJIT_MODE_FLUSH );
	EXPECT_EQ ( luaJIT_getmode ( mL, LUAJIT_MODE_TRACE ), LUAJIT_MODE_OFF );
	Run ( "assert ( not require ( 'jit.util' ).traceinfo ( 1 ), 'the flush dropped the loop' )" );
}

//----------------------------------------------------------------//
TEST_F ( LuaJITEngineModeTest, OtherModesAreNotAnswered ) {

	for ( int mode : { LUAJIT_MODE_DEBUG, LUAJIT_MODE_FUNC, LUAJIT_MODE_ALLFUNC, LUAJIT_MODE_ALLSUBFUNC, LUAJIT_MODE_WRAPCFUNC }) {
		EXPECT_EQ ( luaJIT_getmode ( mL, mode ), -1 ) << mode;
	}
}
