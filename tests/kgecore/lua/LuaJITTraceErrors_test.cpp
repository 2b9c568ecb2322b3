// Errors that compiled code raises in the LuaJIT the engine builds
// (cmake/luajit.diff), on a bare VM whose heap has a limit: a memory error
// or a serializer's error raised on a trace reaches the script's protected
// call or the coroutine's resume, the frame that catches it is as it was,
// and the VM works on.
#include "support/VMStillWorks.h"

#include <gtest/gtest.h>

#include <lua.hpp>

#include <cstdlib>
#include <string>

namespace {

//----------------------------------------------------------------//
// The C heap, refusing to grow the VM's bytes past a limit.
struct LimitedHeap {
	size_t      mBytes = 0;
	size_t      mLimit = 0;

	static void* Alloc ( void* userdata, void* block, size_t oldSize, size_t newSize ) {
		LimitedHeap* self = static_cast < LimitedHeap* >( userdata );
		if ( newSize == 0 ) {
			free ( block );
			self->mBytes -= oldSize;
			return nullptr;
		}
		if ( newSize > oldSize && self->mBytes + ( newSize - oldSize ) > self->mLimit ) return nullptr;
		void* result = realloc ( block, newSize );
		if ( result ) {
			self->mBytes += newSize - oldSize;
		}
		return result;
	}
};

// makeFill ( body ) sets fill to the function the chunk body answers: fill
// ( warm ), whose loop runs until an error when warm is false, and stops
// short of it when warm is true. fillCompiled tells whether a trace of
// fill's finished while watchFill was attached.
//
// runFill ( inCoroutine ) calls a C function, whose frame the interpreter
// leaves where the locals after it go, then runs fill under pcall or in a
// coroutine resumed by hand, and answers what it answered, whether the
// coroutine is dead and those locals. The heap is full then: every string
// they answer is one the chunk made.
const char* const FILL_RUNNER =
	"function makeFill ( body )\n"
	"	fill = assert ( loadstring ( body, '=fill' )) ()\n"
	"	fillCompiled = false\n"
	"	jit.attach ( watchFill, 'trace' )\n"
	"end\n"
	"function watchFill ( what, trace, func ) if what == 'stop' and func == fill then fillCompiled = true end end\n"
	"function runFill ( inCoroutine )\n"
	"	os.clock ()\n"
	"	local a, b, c, d, e = 'a', 'b', 'c', 'd', 'e'\n"
	"	local ok, message, dead\n"
	"	if inCoroutine then\n"
	"		local thread = coroutine.create ( fill )\n"
	"		ok, message = coroutine.resume ( thread, false )\n"
	"		dead = coroutine.status ( thread ) == 'dead'\n"
	"	else\n"
	"		ok, message = pcall ( fill, false )\n"
	"	end\n"
	"	return ok, message, dead, a, b, c, d, e\n"
	"end\n";

//----------------------------------------------------------------//
class LuaJITTraceErrorsTest : public ::testing::Test {
protected:

	LimitedHeap     mHeap;
	lua_State*      mL = nullptr;

	void SetUp () override {
		mHeap.mLimit = ( size_t )-1;
		mL = lua_newstate ( LimitedHeap::Alloc, &mHeap );
		ASSERT_NE ( mL, nullptr );
		luaL_openlibs ( mL );
		Run ( FILL_RUNNER );
	}

	void TearDown () override {
		lua_close ( mL );
	}

	void Run ( const std::string& source ) {
		ASSERT_EQ ( luaL_dostring ( mL, source.c_str ()), 0 ) << lua_tostring ( mL, -1 );
	}

	// Warms fill up, with the compiler on or off.
	void MakeFill ( const char* body, bool compiler ) {
		Run ( compiler ? "jit.on ()" : "jit.off ()" );
		lua_getglobal ( mL, "makeFill" );
		lua_pushstring ( mL, body );
		ASSERT_EQ ( lua_pcall ( mL, 1, 0, 0 ), 0 ) << lua_tostring ( mL, -1 );
		Run ( "fill ( true ) fill ( true ) jit.attach ( watchFill )" );
		lua_getglobal ( mL, "fillCompiled" );
		EXPECT_EQ ( lua_toboolean ( mL, -1 ) != 0, compiler ) << "fill's loop is compiled only with the compiler on";
		lua_pop ( mL, 1 );
	}
};

//----------------------------------------------------------------//
// Loops that fill the heap with each kind of object compiled code makes,
// calling a C function after every 20,000 passes, one that stores NaN keys
// from its 500th pass, one that asks for too large a table in its last, and
// one whose serializer finds a function in its last table. Each is caught by
// a protected call and in a coroutine resumed by hand, compiler on and off,
// with the heap's limit at several sizes, so that the allocation that fails
// differs. With the compiler on the error is raised on a trace, where the
// interpreter's frame is stale: the error read a C function's frame, long
// returned, as the current one, and crashed, or wrote over the catching
// frame's locals. The NaN key leaves the trace and is refused where the
// interpreter refuses it (the trace stored it, and lost the table's pairs
// when it grew); a builtin's refusal carries its caller's position,
// compiled as interpreted.
TEST_F ( LuaJITTraceErrorsTest, AnErrorRaisedOnATraceReachesItsCatcher ) {

	struct Case {
		const char*     mName;
		const char*     mBody;
		const char*     mMessage;
	};
	const Case cases [] = {
		{ "tables",
		  "return function ( warm ) local t = {} for pass = 1, warm and 2 or math.huge do "
		  "for i = 1, 20000 do t [ #t + 1 ] = { i, i } end collectgarbage ( 'count' ) end end",
		  "not enough memory" },
		{ "strings",
		  "return function ( warm ) local t, n = {}, 0 for pass = 1, warm and 2 or math.huge do "
		  "for i = 1, 20000 do n = n + 1 t [ n ] = 'string ' .. n end os.clock () end end",
		  "not enough memory" },
		{ "hash keys",
		  "return function ( warm ) local t, n = {}, 0 for pass = 1, warm and 2 or math.huge do "
		  "for i = 1, 20000 do n = n + 1 t [ 'key ' .. n ] = n end os.clock () end end",
		  "not enough memory" },
		{ "cdata",
		  "local ffi = require ( 'ffi' ) "
		  "return function ( warm ) local t = {} for pass = 1, warm and 2 or math.huge do "
		  "for i = 1, 20000 do t [ #t + 1 ] = ffi.new ( 'double[4]', i ) end os.clock () end end",
		  "not enough memory" },
		{ "NaN keys",
		  "return function ( warm ) local t = {} "
		  "for i = 1, warm and 100 or 1000 do t [ i + 0.5 + 0 * ( 1 / math.max ( 0, 500 - i ))] = i end end",
		  "fill:1: table index is NaN" },
		{ "too large a table",
		  "local tnew, keep = require ( 'table.new' ), {} "
		  "return function ( warm ) for i = 1, warm and 100 or 1000 do keep [ 1 ] = tnew ( 0, 1 + math.floor ( i / 1000 ) * 2 ^ 27 ) end end",
		  "fill:1: table overflow" },
		{ "a serializer's refusal",
		  "local values = {} for i = 1, 2000 do values [ i ] = { i } end values [ 2001 ] = { print } "
		  "local buffer = require ( 'string.buffer' ).new () "
		  "return function ( warm ) for i = 1, warm and 2000 or 2001 do buffer:reset () buffer:encode ( values [ i ] ) end end",
		  "fill:1: cannot serialize 'function'" },
	};
	for ( const Case& c : cases ) {
		for ( bool compiler : { true, false }) {
			for ( bool inCoroutine : { false, true }) {
				for ( size_t limitMiB : { 8, 16 }) {
					SCOPED_TRACE ( std::string ( c.mName ) + ( compiler ? ", compiler on" : ", compiler off" ) +
						( inCoroutine ? ", in a coroutine" : ", under pcall" ) + ", limit " + std::to_string ( limitMiB ) + " MiB" );
					TearDown ();
					SetUp ();
					MakeFill ( c.mBody, compiler );
					mHeap.mLimit = limitMiB << 20;

					lua_getglobal ( mL, "runFill" );
					lua_pushboolean ( mL, inCoroutine );
					ASSERT_EQ ( lua_pcall ( mL, 1, 8, 0 ), 0 ) << lua_tostring ( mL, -1 );
					EXPECT_FALSE ( lua_toboolean ( mL, 1 ));
					EXPECT_STREQ ( lua_tostring ( mL, 2 ), c.mMessage );
					EXPECT_EQ ( lua_toboolean ( mL, 3 ) != 0, inCoroutine );
					std::string locals;
					for ( int i = 4; i <= 8; ++i ) {
						locals += lua_isstring ( mL, i ) ? lua_tostring ( mL, i ) : "?";
					}
					EXPECT_EQ ( locals, "abcde" );
					lua_settop ( mL, 0 );

					lua_gc ( mL, LUA_GCCOLLECT, 0 );
					Run ( "jit.on ()" );
					EXPECT_EQ ( WhatTheVMNoLongerDoes ( mL ), "" );
				}
			}
		}
	}
}

} // namespace
