// The compiler's switch in the LuaJIT the engine builds (cmake/luajit.diff),
// on a bare VM: luaJIT_getmode reads back what jit.on, jit.off and
// luaJIT_setmode left, so a host can put back what it found.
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
TEST_F ( LuaJITEngineModeTest, OtherModesAreNotAnswered ) {

	for ( int mode : { LUAJIT_MODE_DEBUG, LUAJIT_MODE_FUNC, LUAJIT_MODE_TRACE, LUAJIT_MODE_WRAPCFUNC }) {
		EXPECT_EQ ( luaJIT_getmode ( mL, mode ), -1 ) << mode;
	}
}
