/*
 * Checks the crypto, curl, file system, socket and SQL libraries from inside Lua, in a context
 * built anew for each test. Most checks are Lua chunks full of asserts: a table feeds them one by
 * one to a parameterized test, which hands the chunk to Run and expects an empty string back. A
 * failed assert comes out of Run as its message, so the report shows the Lua error. The last test
 * works from C++ instead, because it compares what Lua sees as the current directory with what the
 * engine reports.
 */
#include "aku/AKU.h"
#include "support/TempDir.h"
#include "zlcore/zl_dir.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// A context with every extension library opened in the order the host opens them.
class AKULuaExtensions : public ::testing::Test {
protected:

	int         mContext = 0;
	std::string mWorkingPath;

	// The context comes first, since the library calls take no context argument and work on the
	// current one. The starting directory is saved as a std::string because the buffer ends with
	// this function.
	void SetUp () override {
		mContext = AKUCreateContext ();
		char buffer [ 4096 ];
		mWorkingPath = AKUGetWorkingDirectory ( buffer, sizeof ( buffer ));
		AKUOpenCryptoLibrary ();
		AKUOpenCurlLibrary ();
		AKUOpenFileSystemLibrary ();
		AKUOpenSocketLibrary ();
		AKUOpenSqlLibrary ();
	}

	// Puts back the directory before the context goes, so a test that moved it with
	// AKUSetWorkingDirectory or lfs.chdir does not shift the relative paths of the tests after it.
	void TearDown () override {
		AKUSetWorkingDirectory ( mWorkingPath.c_str ());
		AKUDeleteContext ( mContext );
	}

	// Runs a chunk; answers "" when it ran through, else the error text.
	std::string Run ( const std::string& source ) {
		lua_State* L = AKUGetLuaState ();
		int top = lua_gettop ( L );
		std::string result;
		// Both calls return nonzero on failure and leave the error value on top of the stack. A
		// chunk that does not compile is never run, as the || stops at the load, so syntax errors
		// and runtime errors are reported the same way.
		if ( luaL_loadstring ( L, source.c_str ()) || lua_pcall ( L, 0, 0, 0 )) {
			// lua_tostring gives null for an error value that is a table, nil or a boolean. The
			// fixed text keeps such a failure from looking like the empty string that means
			// success.
			result = lua_tostring ( L, -1 ) ? lua_tostring ( L, -1 ) : "error";
		}
		// Drops the error value, if there is one, so repeated calls within one test start from the
		// same stack height.
		lua_settop ( L, top );
		return result;
	}
};

struct LuaCase {
	// Becomes the last part of the test's name, so it must be unique in the table and hold only
	// letters, digits and underscores, as GoogleTest demands.
	const char*     mName;
	const char*     mSource;
};

// Cases share no Lua state, so the socket case can empty package.path and package.cpath to prove
// that its modules come from package.preload. In the digest object case, final ( "c" ) after "a"
// and "b" gives the digest of "abc", and a bare final () then gives it again: the "c" stays in the
// object while only a copy is finished. The loopback case binds port 0, lets the system choose,
// and reads the port back with getsockname.
const LuaCase sCases [] = {
	{ "DigestKnownVectors", R"lua(
		assert ( crypto.digest ( "md5", "" ) == "d41d8cd98f00b204e9800998ecf8427e" )
		assert ( crypto.digest ( "sha1", "abc" ) == "a9993e364706816aba3e25717850c26c9cd0d89d" )
		assert ( crypto.digest.digest ( "sha256", "abc" ) ==
			"ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad" )
		assert ( #crypto.digest ( "sha256", "abc", true ) == 32 )
		assert ( require ( "crypto" ) == crypto )
	)lua" },
	{ "DigestObjectsFinishACopy", R"lua(
		local d = crypto.digest.new ( "sha1" )
		d:update ( "a" ):update ( "b" )
		local copy = d:clone ()
		assert ( d:final ( "c" ) == "a9993e364706816aba3e25717850c26c9cd0d89d" )
		assert ( d:final () == "a9993e364706816aba3e25717850c26c9cd0d89d" )
		assert ( copy:final ( "c" ) == d:final ())
		assert ( d:reset ():final () == crypto.digest ( "sha1", "" ))
	)lua" },
	{ "HmacKnownVectors", R"lua(
		local text, key = "what do ya want for nothing?", "Jefe"
		assert ( crypto.hmac ( "md5", text, key ) == "750c783e6ab0b503eaa86e310a5db738" )
		assert ( crypto.hmac.digest ( "sha256", text, key ) ==
			"5bdcc146bf60754e6a042426089575c75a003f089d2739839dec58b964ec3843" )
		local h = crypto.hmac.new ( "sha256", key )
		h:update ( "what do ya " )
		assert ( h:final ( "want for nothing?" ) == crypto.hmac ( "sha256", text, key ))
		assert ( h:reset ():final ( text ) == crypto.hmac ( "sha256", text, key ))
		assert ( #crypto.hmac ( "sha1", text, key, true ) == 20 )
	)lua" },
	{ "CryptoRefusesBadArguments", R"lua(
		local ok, message = pcall ( crypto.digest, "no-such-digest", "x" )
		assert ( not ok and message:find ( "invalid digest type" ))
		assert ( not pcall ( crypto.hmac.new, "sha1" ))
		assert ( not pcall ( crypto.digest.new ( "sha1" ).update ))
		local hmac = crypto.hmac.new ( "sha1", "key" )
		ok, message = pcall ( crypto.digest.new ( "sha1" ).update, hmac, "x" )
		assert ( not ok and message:find ( "crypto.digest expected" ), message )
		assert ( tostring ( hmac ):find ( "^crypto.hmac: " ))
		assert ( not pcall ( crypto.rand.bytes, -1 ))
		assert ( not pcall ( crypto.rand.bytes, 2 ^ 40 ))
	)lua" },
	{ "RandomBytes", R"lua(
		assert ( crypto.rand.bytes ( 0 ) == "" )
		local a, b = crypto.rand.bytes ( 32 ), crypto.rand.pseudo_bytes ( 32 )
		assert ( #a == 32 and #b == 32 and a ~= b )
	)lua" },
	{ "SocketModulesArePreloaded", R"lua(
		for _, name in ipairs { "socket.core", "mime.core", "ltn12", "mime", "socket", "socket.ftp",
				"socket.http", "socket.smtp", "socket.tp", "socket.url" } do
			assert ( type ( package.preload [ name ]) == "function", name )
		end
		package.path = ""
		package.cpath = ""
		local socket = require ( "socket" )
		assert ( type ( socket.gettime ()) == "number" )
		assert ( require ( "mime" ).b64 ( "abc" ) == "YWJj" )
		assert ( require ( "socket.url" ).escape ( "a b" ) == "a%20b" )
		assert ( type ( require ( "socket.http" ).request ) == "function" )
		assert ( type ( require ( "socket.smtp" ).send ) == "function" )
		assert ( type ( require ( "socket.ftp" ).get ) == "function" )
	)lua" },
	{ "SocketTalksOverLoopback", R"lua(
		local socket = require ( "socket" )
		local server = assert ( socket.bind ( "127.0.0.1", 0 ))
		local _, port = server:getsockname ()
		local client = assert ( socket.connect ( "127.0.0.1", tonumber ( port )))
		local peer = server:accept ()
		client:send ( "hello\n" )
		assert ( peer:receive ( "*l" ) == "hello" )
		client:close (); peer:close (); server:close ()
	)lua" },
	{ "SqliteInMemoryTable", R"lua(
		local env = assert ( luasql.sqlite3 ())
		local con = assert ( env:connect ( ":memory:" ))
		assert ( con:execute ( "CREATE TABLE scores ( name TEXT, points INTEGER )" ))
		assert ( con:execute ( "INSERT INTO scores VALUES ( 'ada', 3 )" ) == 1 )
		assert ( con:execute ( "INSERT INTO scores VALUES ( 'bob', 5 )" ) == 1 )
		local cur = assert ( con:execute ( "SELECT name, points FROM scores ORDER BY points DESC" ))
		local name, points = cur:fetch ()
		assert ( name == "bob" and tonumber ( points ) == 5 )
		name = cur:fetch ()
		assert ( name == "ada" and cur:fetch () == nil )
		cur:close (); con:close (); env:close ()
	)lua" },
	{ "CurlBindingIsOpen", R"lua(
		assert ( type ( curl.easy_init ) == "function" )
		local handle = assert ( curl.easy_init ())
		assert ( type ( handle.setopt ) == "function" or getmetatable ( handle ))
	)lua" },
};

// Adds the parameter to the plain fixture instead of building it in, so the TEST_F below can use
// the same setup without one.
class AKULuaExtensionCases : public AKULuaExtensions, public ::testing::WithParamInterface < LuaCase > {};

} // namespace

//----------------------------------------------------------------//
TEST_P ( AKULuaExtensionCases, RunsThrough ) {
	EXPECT_EQ ( Run ( GetParam ().mSource ), "" );
}

INSTANTIATE_TEST_SUITE_P ( Lua, AKULuaExtensionCases, ::testing::ValuesIn ( sCases ),
	[]( const ::testing::TestParamInfo < LuaCase >& test ) { return std::string ( test.param.mName ); });

//----------------------------------------------------------------//
TEST_F ( AKULuaExtensions, LfsFollowsTheEngineWorkingDirectory ) {
	TempDir dir;
	ASSERT_TRUE ( dir.Write ( "inner/file.txt", "x" ));
	std::string folder = dir.Path ( "inner" );

	ASSERT_EQ ( AKUSetWorkingDirectory ( dir.Path ().c_str ()), 0 );
	// Path () ends in a slash and lfs.currentdir () does not, so the last character is cut:
	// "/tmp/d/" is compared as "/tmp/d".
	EXPECT_EQ ( Run ( "assert ( lfs.currentdir () == '" + dir.Path ().substr ( 0, dir.Path ().size () - 1 ) + "' )" ), "" );

	EXPECT_EQ ( Run ( "assert ( lfs.chdir ( 'inner' ) == true )" ), "" );
	char buffer [ 4096 ];
	// The change made through lfs was relative, so this shows that it was resolved against the
	// directory set from C++ and that the engine follows it, with its own trailing slash.
	EXPECT_EQ ( std::string ( AKUGetWorkingDirectory ( buffer, sizeof ( buffer ))), folder + "/" );
	// The bare file name resolves only if lfs now looks in inner.
	EXPECT_EQ ( Run ( "assert ( lfs.attributes ( 'file.txt', 'mode' ) == 'file' )" ), "" );
	// A failed chdir raises nothing: it returns nil and a message naming the path, so the chunk
	// itself still runs through.
	EXPECT_EQ ( Run ( R"lua(
		local ok, message = lfs.chdir ( 'missing' )
		assert ( ok == nil and message:find ( 'missing' ))
	)lua" ), "" );
	// The failed change must leave the directory where the last good one put it.
	EXPECT_EQ ( std::string ( AKUGetWorkingDirectory ( buffer, sizeof ( buffer ))), folder + "/" );
}
