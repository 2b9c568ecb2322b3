// Where the LuaJIT the engine builds (cmake/luajit.diff) puts compiled code:
// below the program's static code, never in the room above it where the C
// heap's break grows. An area there stops the break, and the heap then grows
// in mappings of its own, whose room, once freed, stays taken.
#include <gtest/gtest.h>

#include <lua.hpp>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <fstream>
#include <string>
#include <unistd.h>

namespace {

// The lowest address the program's own file is mapped at.
uintptr_t ProgramStart () {
	char path [ PATH_MAX ];
	ssize_t length = readlink ( "/proc/self/exe", path, sizeof ( path ) - 1 );
	if ( length <= 0 ) return 0;
	path [ length ] = 0;
	size_t size = ( size_t )length;

	std::ifstream maps ( "/proc/self/maps" );
	std::string line;
	uintptr_t start = UINTPTR_MAX;
	while ( std::getline ( maps, line )) {
		if ( line.size () < size || line.compare ( line.size () - size, size, path ) != 0 ) continue;
		start = std::min < uintptr_t >( start, std::stoull ( line, nullptr, 16 ));
	}
	return start == UINTPTR_MAX ? 0 : start;
}

// Compiles a loop afresh and answers where its trace's code starts: the
// flush before gives the areas back, so each round places a new one.
const char* const COMPILE_ROUND =
	"jit.flush () "
	"local function loop ( n ) local s = 0 for i = 1, n do s = s + i end return s end "
	"loop ( 1000 ) "
	"local util = require ( 'jit.util' ) "
	"assert ( util.traceinfo ( 1 ), 'the loop was compiled' ) "
	"local _, address = util.tracemc ( 1 ) "
	"return address";

} // namespace

//----------------------------------------------------------------//
// Each area is placed at a random address in jump range: rounds enough that
// an area above the program would show in all but a sliver of runs.
TEST ( LuaJITMachineCode, AreasLieBelowTheProgramsCode ) {

	uintptr_t program = ProgramStart ();
	ASSERT_NE ( program, 0u ) << "the program's mapping was not found";

	lua_State* L = luaL_newstate ();
	luaL_openlibs ( L );
	for ( int round = 0; round < 12; ++round ) {
		ASSERT_EQ ( luaL_dostring ( L, COMPILE_ROUND ), 0 ) << lua_tostring ( L, -1 );
		uintptr_t address = ( uintptr_t )lua_tonumber ( L, -1 );
		lua_pop ( L, 1 );
		EXPECT_LT ( address, program ) << "round " << round;
	}
	lua_close ( L );
}
