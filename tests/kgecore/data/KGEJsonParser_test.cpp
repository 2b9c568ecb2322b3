#include "kgecore/data/KGEJsonParser.h"
#include "support/FailingHeap.h"
#include "support/LuaScriptFixture.h"
#include "zlcore/ZLMemoryReserve.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Scripts call the parser while the heap refuses one chosen block. The
// shapes are encoded or decoded by attempt ( i ), which leaves what the
// script's pcall saw in ok and out; answer () tells it as text.
class KGEJsonParserTest : public LuaScriptFixture {
protected:

	void SetUp () override {
		LuaScriptFixture::SetUp ();
		RegisterClass < KGEJsonParser >();
		Script ( R"(
			jit.off ()
			local JSON = KGEJsonParser
			local big = string.rep ( "x", 5000 )
			shapes = {
				{ "encode", "an array's element", { 1, 2, big, 4 }},
				{ "encode", "an object's member", { level = 3, blob = big, name = "hero" }},
				{ "encode", "nested", { a = { b = { big, { c = big }}}}},
				{ "encode", "the dump", { true, false, JSON.JSON_NULL, {}}},
				{ "decode", "an array's element", '[1, 2, "' .. big .. '", 4]' },
				{ "decode", "an object's member", '{"level": 3, "blob": "' .. big .. '", "name": "hero"}' },
				{ "decode", "nested", '{"a": {"b": ["' .. big .. '", {"c": "' .. big .. '"}]}}' },
			}
			ok, out = false, ""
			function attempt ( i )
				ok, out = pcall ( JSON [ shapes [ i ][ 1 ]], shapes [ i ][ 3 ])
			end
			function answer ()
				if not ok then return "error: " .. tostring ( out ) end
				return type ( out ) == "table" and JSON.encode ( out, JSON.JSON_SORT_KEYS + JSON.JSON_COMPACT ) or tostring ( out )
			end
		)" );
	}

	void TearDown () override {
		ZLMemoryReserve::Uninstall ();
		LuaScriptFixture::TearDown ();
	}

	// The answer to the shape's call while the calling thread's nth block
	// is refused (none for 0), and whether it was.
	std::string Attempt ( int shape, unsigned n, bool& refused ) {
		lua_getglobal ( mState, "attempt" );
		lua_pushinteger ( mState, shape );
		int status = 0;
		{
			FailingHeap failing ( FailingHeap::Nth { n });
			status = lua_pcall ( mState, 1, 0, 0 );
			refused = failing.Failed ();
		}
		if ( status != 0 ) {
			std::string error = std::string ( "error: " ) + lua_tostring ( mState, -1 );
			mState.SetStackTop ( 0 );
			return error;
		}
		lua_getglobal ( mState, "answer" );
		lua_call ( mState, 0, 1 );
		std::string text = lua_tostring ( mState, -1 );
		mState.SetStackTop ( 0 );
		return text;
	}
};

//----------------------------------------------------------------//
// Whichever block is refused (jansson's for a value, for an array's or an
// object's room, for the text written or read; the VM's; the engine's),
// the call fails whole with the memory error, and nothing is logged: never
// a text that lost a value, nor a part of a value.
TEST_F ( KGEJsonParserTest, MemoryRunningOutFailsTheCallWhole ) {

	if ( !FailingHeap::Works ()) GTEST_SKIP () << "this build's operator new does not reach malloc";

	lua_getglobal ( mState, "shapes" );
	int shapes = ( int )lua_objlen ( mState, -1 );
	mState.SetStackTop ( 0 );
	ASSERT_GT ( shapes, 0 );

	for ( int shape = 1; shape <= shapes; ++shape ) {
		SCOPED_TRACE ( shape );
		bool refused = false;
		std::string whole = Attempt ( shape, 0, refused );
		ASSERT_EQ ( whole.find ( "error" ), std::string::npos ) << whole;

		unsigned n = 1;
		for ( refused = true; refused; ++n ) {
			std::string answer = Attempt ( shape, n, refused );
			EXPECT_EQ ( answer, refused ? "error: not enough memory" : whole ) << "block " << n;
		}
		EXPECT_GT ( n, 2u ) << "no block was refused";
	}
	EXPECT_EQ ( LuaReports::Lines (), std::vector < std::string > ());
}

} // namespace
