// Outside bytes through the script face of the data classes: the base64 and
// deflate decoders as class functions and as stream readers over a memory
// stream, and the format reader of a stream over the bytes, with the format
// and the window bits chosen by the input. Only native functions run, so one
// context serves every input.

#include "FuzzContext.h"
#include "FuzzInput.h"

#include <initializer_list>
#include <string>

namespace {

//----------------------------------------------------------------//
// Calls a method of the object at the index (the object first), or a class
// function of the class table there, with the strings, then the numbers; the
// results are dropped.
void Call ( lua_State* L, int object, const char* name, std::initializer_list < const std::string* > strings, std::initializer_list < double > numbers, bool method = true ) {

	int top = lua_gettop ( L );
	lua_getfield ( L, object, name );
	int count = 0;
	if ( method ) {
		lua_pushvalue ( L, object );
		++count;
	}
	for ( const std::string* text : strings ) {
		lua_pushlstring ( L, text->data (), text->size ());
		++count;
	}
	for ( double number : numbers ) {
		lua_pushnumber ( L, number );
		++count;
	}
	lua_pcall ( L, count, LUA_MULTRET, 0 );
	lua_settop ( L, top );
}

//----------------------------------------------------------------//
// A new object of the class, left on the stack; answers its index.
int New ( lua_State* L, const char* className ) {
	lua_getglobal ( L, className );
	lua_getfield ( L, -1, "new" );
	lua_remove ( L, -2 );
	lua_call ( L, 0, 1 );
	return lua_gettop ( L );
}

} // namespace

//----------------------------------------------------------------//
extern "C" int LLVMFuzzerTestOneInput ( const uint8_t* data, size_t size ) {

	static FuzzContext context;
	lua_State* L = context.State ();
	int top = lua_gettop ( L );

	FuzzInput input ( data, size );
	static const double sWindowBits [] = { -15, 15, 31, -8, 47 };
	double windowBits = sWindowBits [ input.Byte () % 5 ];
	std::string format = input.Take ( input.Byte () % 32 );
	std::string bytes = input.Rest ();

	lua_getglobal ( L, "KGEDataBuffer" );
	int buffers = lua_gettop ( L );
	Call ( L, buffers, "base64Decode", { &bytes }, {}, false );
	Call ( L, buffers, "inflate", { &bytes }, { windowBits }, false );
	Call ( L, buffers, "toCppHeader", { &bytes, &format }, { ( double )( bytes.size () % 17 )}, false );

	int mem = New ( L, "KGEMemStream" );
	Call ( L, mem, "open", {}, {});
	Call ( L, mem, "write", { &bytes }, {});
	Call ( L, mem, "seek", {}, { 0 });
	Call ( L, mem, "readFormat", { &format }, {});

	int reader = New ( L, "KGEStreamReader" );
	const char* opens [] = { "openBase64", "openDeflate" };
	for ( const char* open : opens ) {
		Call ( L, mem, "seek", {}, { 0 });
		lua_getfield ( L, reader, open );
		lua_pushvalue ( L, reader );
		lua_pushvalue ( L, mem );
		lua_pushnumber ( L, windowBits );
		lua_pcall ( L, 3, 0, 0 );
		Call ( L, reader, "read", {}, { 1 });
		Call ( L, reader, "seek", {}, { 0 });
		Call ( L, reader, "read", {}, {});
		Call ( L, reader, "readFormat", { &format }, {});
	}
	lua_settop ( L, top );
	lua_gc ( L, LUA_GCCOLLECT, 0 );
	return 0;
}
