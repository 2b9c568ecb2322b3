/*
 * Checks the Lua text that KGESerializer writes, both by searching it for exact fragments and by
 * running it again and comparing the copy with the source. Values are first registered and
 * numbered, then written as a script that declares the numbered tables and objects, fills them in
 * and returns the requested ones. The static functions do this in one call, while an instance
 * collects values through serialize and writes them with an export call, keeping its numbering in
 * between. The remaining tests cover refused input, scripts that interfere during a run, and very
 * deep or large graphs.
 */
#include "SerialFixture.h"

namespace {

// An alias is enough since no state is added; TEST_F takes the suite's name from it.
typedef SerialFixture KGESerializerTest;

//----------------------------------------------------------------//
TEST_F ( KGESerializerTest, EmptyTableWritesTheWholeLayout ) {

	// The order of the sections matters: tables are declared empty before init runs, so an entry
	// may refer to any table, even to itself or to one declared later. The line that fetches a
	// table is written even when it has no entries.
	EXPECT_EQ ( Text ( "KGESerializer.serializeToString ({})" ),
		"--KGE\n"
		"serializer = ... or KGEDeserializer.new ()\n"
		"\n"
		"local function init ( objects )\n"
		"\n"
		"\t--Initializing Tables\n"
		"\tlocal table\n"
		"\n"
		"\ttable = objects [ 0x00000001 ]\n"
		"\n"
		"end\n"
		"\n"
		"--Declaring Objects\n"
		"local objects = {\n"
		"\n"
		"\t--Declaring Tables\n"
		"\t[ 0x00000001 ] = {},\n"
		"\n"
		"}\n"
		"\n"
		"init ( objects )\n"
		"\n"
		"--Returning Tables\n"
		"return objects [ 0x00000001 ]\n" );
}

//----------------------------------------------------------------//
TEST_F ( KGESerializerTest, StringsAreEscapedInValuesAndKeys ) {

	std::string text = Text ( "KGESerializer.serializeToString ({ 'a\"b\\n', [ 'k\"ey' ] = \"it's\\\\\" })" );
	EXPECT_NE ( text.find ( "\ttable = objects [ 0x00000001 ]\n" ), std::string::npos ) << text;
	EXPECT_NE ( text.find ( "\ttable [ 1 ]\t= \"a\\\"b\\n\"\n" ), std::string::npos ) << text;
	EXPECT_NE ( text.find ( "\ttable [ \"k\\\"ey\" ] = \"it\\'s\\\\\"\n" ), std::string::npos ) << text;
}

//----------------------------------------------------------------//
// Bytes a Lua literal cannot hold as they are come back through escapes.
TEST_F ( KGESerializerTest, EveryByteOfAStringRoundTrips ) {

	// All 256 byte values go through once as a value and once as a key. A zero byte is written
	// with three digits, \000, because Lua reads up to three digits after a backslash and a
	// shorter escape could swallow a digit that follows it.
	Script ( R"(
		local bytes = {}
		for i = 0, 255 do bytes [ #bytes + 1 ] = string.char ( i ) end
		local all = table.concat ( bytes )
		local value = { all, [ all ] = 'key', nul = 'a\0b', ctl = '\1\27\127' }
		local copy, text = roundTrip ( value )
		assert ( same ( value, copy ))
		assert ( not text:find ( '\0', 1, true ) and not text:find ( '\27', 1, true ))
		assert ( text:find ( '"a\\000b"', 1, true ), text )
	)" );
}

//----------------------------------------------------------------//
TEST_F ( KGESerializerTest, NumbersRoundTripExactly ) {

	// Lua has no literals for infinity and NaN, so they are written as divisions. Entry 11 is NaN,
	// which is unequal to itself: the loop skips it through "v == v" and it is tested on its own.
	// The last check wants 0.1 written in its short form, although 1/3 needs far more digits to
	// come back exactly.
	Script ( R"(
		local value = { 0.1, 1/3, 2^53, -2^53 - 2, 1e308, 5e-324, -0.5, 123456789012345678, 1/0, -1/0, 0/0,
			[ 0.1 ] = 'tenth', [ 1/0 ] = 'inf', [ -1/0 ] = 'ninf', [ 2^60 ] = 'big' }
		local copy, text = roundTrip ( value )
		assert ( same ( value, copy ), text )
		for k, v in pairs ( value ) do
			if v == v then assert ( copy [ k ] == v, tostring ( k )) end
		end
		assert ( copy [ 11 ] ~= copy [ 11 ] and copy [ 9 ] == math.huge and copy [ 10 ] == -math.huge )
		assert ( text:find ( '= 1/0\n', 1, true ) and text:find ( '= -1/0\n', 1, true ) and text:find ( '= 0/0\n', 1, true ))
		assert ( text:find ( '\ttable [ 1 ]\t= 0.1\n', 1, true ), text )
	)" );
}

//----------------------------------------------------------------//
TEST_F ( KGESerializerTest, NestedSharedAndCyclicTablesRoundTrip ) {

	// Five tables are expected: the outer one, "a", "b", "c" and the shared one, which is referred
	// to twice. The cycle through "self" adds none. Functions and coroutines are left out together
	// with their keys.
	Script ( R"(
		local shared = { name = 'shared' }
		local value = { a = { b = { c = { 1, 2, 3 }}}, one = shared, two = shared, flag = false, yes = true,
			fn = print, co = coroutine.create ( print ) }
		value.self = value
		local copy, text = roundTrip ( value )
		assert ( copy.self == copy and copy.one == copy.two and copy.one.name == 'shared' )
		assert ( same ( copy.a, value.a ) and copy.flag == false and copy.yes == true )
		assert ( copy.fn == nil and copy.co == nil and not text:find ( '"fn"' ) and not text:find ( '"co"' ))
		-- a table met twice is declared once
		local _, declared = text:gsub ( '\t%[ 0x%x+ %] = {},\n', '' )
		assert ( declared == 5, text )
	)" );
}

//----------------------------------------------------------------//
// Identifiers are numbered per serializer in the order values are met.
TEST_F ( KGESerializerTest, IdentifiersCountUpFromOneInWalkOrder ) {

	// Four tables are nested here. The outermost gets 1 and the innermost 4, so the third one's
	// only entry must point at object 4.
	Script ( R"(
		local text = KGESerializer.serializeToString ({ { { {}}}})
		for i = 1, 4 do
			assert ( text:find ( string.format ( '\t[ 0x%08X ] = {},\n', i ), 1, true ), text )
		end
		assert ( text:find ( '\ttable = objects [ 0x00000003 ]\n\ttable [ 1 ]\t= objects [ 0x00000004 ]\n', 1, true ), text )
	)" );
}

//----------------------------------------------------------------//
TEST_F ( KGESerializerTest, ObjectsRoundTripWithFieldsMembersAndReferences ) {

	// Script fields such as color and data are kept apart from the members set through setValues.
	// The partner is written as a bare number, which initObject has to resolve to the object,
	// while the list is written in place. The copy lives in the same Lua state as the source, so
	// "partner ~= b" shows that a new object was made rather than the old one found.
	Script ( R"(
		local a, b = SerialProbe.new (), SerialProbe.new ()
		b:setValues ( 2.5, 'bee' )
		a:setValues ( 1/3, 'ay "quoted"\n', b )
		a.color = 'red'
		a.data = { 1, { 2 }}
		b.size = 3                      -- b is first met through a's fields
		local copy, text = roundTrip ( a )

		assert ( copy ~= a and copy:getClassName () == 'SerialProbe' )
		local value, name, partner, listRead = copy:getValues ()
		assert ( value == 1/3 and name == 'ay "quoted"\n' and listRead, text )
		assert ( partner and partner ~= b and partner:getValues () == 2.5 )
		assert ( copy.color == 'red' and copy.data [ 2 ][ 1 ] == 2 and partner.size == 3, text )
		assert ( text:find ( '\t--SerialProbe\n\tserializer:initObject (\n\t\tobjects [ 0x00000001 ],\n', 1, true ), text )
		assert ( text:find ( '\t\t\t[ "partner" ] = 0x', 1, true ), text )
		assert ( text:find ( '\t\t\t[ "list" ] = {\n\t\t\t\t[ 1 ]\t= 1,\n', 1, true ), text )
		assert ( text:find ( '= serializer:registerObjectID ( SerialProbe.new (), 0x00000001 ),\n', 1, true ), text )
	)" );
	EXPECT_TRUE ( LuaReports::Errors ().empty ()) << ReportedErrors ();
}

//----------------------------------------------------------------//
TEST_F ( KGESerializerTest, ObjectWithoutFieldsWritesEmptyBraces ) {

	// The closing argument is still written as an empty table when there is nothing to put in it,
	// and the text has to load as it stands.
	Script ( R"(
		local text = KGESerializer.serializeToString ( KGEFoo.new ())
		assert ( text:find ( '\t\t{}\n\t)\n\n', 1, true ), text )
		local copy = assert ( loadstring ( text )) ()
		assert ( copy:getClassName () == 'KGEFoo' )
	)" );
}

//----------------------------------------------------------------//
TEST_F ( KGESerializerTest, SingletonsAreReferredToByClassName ) {

	// A singleton is neither created nor numbered by the file; its global name is used, so loading
	// reaches the live instance and comparing by identity holds. Its fields are passed as nil,
	// which makes initObject leave the existing ones alone.
	Script ( R"(
		local text = KGESerializer.serializeToString ( KGEFooMgr )
		assert ( text:find ( '\t--KGEFooMgr\n\tserializer:initObject (\n\t\tKGEFooMgr,\n\t\tnil,\n\t\t{}\n', 1, true ), text )
		assert ( not text:find ( 'registerObjectID' ) and text:find ( '\nreturn KGEFooMgr\n$' ), text )
		assert ( assert ( loadstring ( text )) () == KGEFooMgr )

		local copy = roundTrip ({ mgr = KGEFooMgr })
		assert ( copy.mgr == KGEFooMgr )
	)" );
}

//----------------------------------------------------------------//
// A subclass made by a script is rebuilt as that subclass; a name that would
// break the script or run in it is replaced by the engine class's.
TEST_F ( KGESerializerTest, ScriptSubclassesAreMadeByTheirOwnName ) {

	// Written out as it is, the second name would give "os.exit () --.new ()": a call that ends
	// the program, with the rest of the line turned into a comment. KGEFoo, the class it extends,
	// is written in its place.
	Script ( R"(
		KGEFoo.extend ( 'MyFoo' )
		local copy, text = roundTrip ( MyFoo.new ())
		assert ( copy:getClassName () == 'MyFoo' and text:find ( 'MyFoo.new ()', 1, true ))

		KGEFoo.extend ( 'os.exit () --' )
		text = KGESerializer.serializeToString ( _G [ 'os.exit () --' ].new ())
		assert ( not text:find ( 'os.exit', 1, true ) and text:find ( 'KGEFoo.new ()', 1, true ), text )
		assert ( loadstring ( text ))
	)" );
}

//----------------------------------------------------------------//
// A serializer keeps its registrations; a second export writes no
// initializer again for an object already written.
TEST_F ( KGESerializerTest, ExportsAccumulateAndDrainPendingObjects ) {

	// The number 42 adds nothing to the returns, not even a nil, so the list reads 1, 2, 1 with
	// the table named twice. The second export still declares the object but has no initializer
	// left to write. The brackets are escaped with % because the $ anchor needs pattern matching.
	Script ( R"(
		local serializer = KGESerializer.new ()
		local t = { x = 1 }
		serializer:serialize ( t )
		serializer:serialize ( 42 )
		serializer:serialize ( KGEFoo.new ())
		serializer:serialize ( t )
		local first = serializer:exportToString ()
		assert ( first:find ( '\nreturn objects %[ 0x00000001 %], objects %[ 0x00000002 %], objects %[ 0x00000001 %]\n$' ), first )
		assert ( first:find ( 'initObject' ))
		local a, b, c = assert ( loadstring ( first )) ()
		assert ( a.x == 1 and c == a and b:getClassName () == 'KGEFoo' )

		local second = serializer:exportToString ()
		assert ( not second:find ( 'initObject' ) and second:find ( 'registerObjectID' ), second )
	)" );
}

//----------------------------------------------------------------//
// A value that cannot be registered keeps its place among the returns.
TEST_F ( KGESerializerTest, UnregisteredValuesReturnNil ) {

	// The file handle cannot be rebuilt, so nil is written for it. It uses up no number either:
	// the table after it is still object 1.
	Script ( R"(
		local serializer = KGESerializer.new ()
		serializer:serialize ( io.stdout )
		serializer:serialize ({ 7 })
		local text = serializer:exportToString ()
		assert ( text:find ( '\nreturn nil, objects [ 0x00000001 ]\n', 1, true ), text )
		local a, b = assert ( loadstring ( text )) ()
		assert ( a == nil and b [ 1 ] == 7 )
	)" );
}

//----------------------------------------------------------------//
TEST_F ( KGESerializerTest, WrongArgumentsDoNothing ) {

	// Two kinds of failure are kept apart: an argument of the wrong type gives no result at all,
	// while a file that cannot be written gives false.
	Script ( R"(
		assert ( select ( '#', KGESerializer.serializeToString ( 42 )) == 0 )
		assert ( select ( '#', KGESerializer.serializeToString ()) == 0 )
		assert ( select ( '#', KGESerializer.serializeToFile ( 42, {})) == 0 )
		assert ( select ( '#', KGESerializer.serializeToFile ( 'x.lua', 'text' )) == 0 )
		assert ( KGESerializer.serializeToFile ( 'missing/folder/\0/x.lua', {}) == false )
		assert ( KGESerializer.new ():exportToFile ( '' ) == false )
	)" );
	// The mismatch is reported rather than raised, which lets the script run on through its later
	// checks.
	EXPECT_NE ( ReportedErrors ().find ( "Param type mismatch at position 1" ), std::string::npos ) << ReportedErrors ();
	EXPECT_FALSE ( mTemp.Exists ( "x.lua" ));
}

//----------------------------------------------------------------//
// Registration and writing keep their own stacks: neither depth nor
// length of a chain of tables reaches the native stack.
TEST_F ( KGESerializerTest, DeepAndLongChainsOfTables ) {

	// The outermost table was made last and holds n = 20000, so n falls by one with each step
	// inward until the empty table that started the chain. The second chain hangs on a string key
	// instead of a list entry. Both are walked with loops, so the test itself does not recurse
	// either.
	Script ( R"(
		local deep = {}
		for i = 1, 20000 do deep = { deep, n = i } end
		local copy = roundTrip ( deep )
		local depth = 0
		while copy [ 1 ] do
			assert ( copy.n == 20000 - depth )
			copy, depth = copy [ 1 ], depth + 1
		end
		assert ( depth == 20000 )

		local long = {}
		for i = 1, 50000 do long = { next = long } end
		local length = 0
		copy = roundTrip ( long )
		while copy.next do copy, length = copy.next, length + 1 end
		assert ( length == 50000 )
	)" );
}

//----------------------------------------------------------------//
TEST_F ( KGESerializerTest, FilesWrittenByTheSerializerLoadBack ) {

	// Covers both ways to a file: the static call, and an instance that exports what it has
	// collected. Each must return true and leave a file that plain loadfile can run.
	Script ( R"(
		assert ( KGESerializer.serializeToFile ( 'saved.lua', { 'one', two = 2 }) == true )
		local copy = assert ( loadfile ( 'saved.lua' )) ()
		assert ( copy [ 1 ] == 'one' and copy.two == 2 )

		local serializer = KGESerializer.new ()
		serializer:serialize ({ 3 })
		assert ( serializer:exportToFile ( 'sub/other.lua' ) == true )
		assert ( assert ( loadfile ( 'sub/other.lua' )) () [ 1 ] == 3 )
	)" );
	// Six characters are the marker and its line break, the first line by which IsSerializedFile
	// knows such a file.
	EXPECT_EQ ( mTemp.Read ( "saved.lua" ).substr ( 0, 6 ), "--KGE\n" );
}

} // namespace

//----------------------------------------------------------------//
// A "getClassName" that deletes its object is refused: the serializer holds
// the object while the script runs, and writes it whole.
TEST_F ( KGESerializerTest, ObjectsOutliveScriptsThatTryToDeleteThem ) {

	// The field set on the instance hides the class's own getClassName, so asking for the name
	// runs the script. The copy does not inherit that function, since functions are not
	// serialized, and answers with the engine's method.
	Script ( R"(
		local v = KGEFoo.new ()
		v.getClassName = function ( self ) kge.deleteLuaData ( self ) return 'KGEFoo' end
		local copy = roundTrip ({ v })
		assert ( copy [ 1 ]:getClassName () == 'KGEFoo' )
		assert ( v:getClassName () == 'KGEFoo', 'still alive' )
	)" );
	// The refusal may stand among other log lines or appear more than once, so the lines are
	// searched instead of counted.
	bool refused = false;
	for ( const std::string& line : LuaReports::Lines ()) {
		refused = refused || line.find ( "kge.deleteLuaData: refused" ) != std::string::npos;
	}
	EXPECT_TRUE ( refused );
}

//----------------------------------------------------------------//
// A script the serializer runs cannot start another serialization: each way
// in raises an error there, and the running one goes on with the engine's name.
TEST_F ( KGESerializerTest, SerializingFromInsideASerializationIsRefused ) {

	// The first two start a separate serialization through the static functions; the other three
	// go back into the serializer that is already at work.
	const char* reentries [] = {
		"KGESerializer.serializeToString ( self )",
		"KGESerializer.serializeToFile ( 'inner.lua', self )",
		"outer:serialize ( self )",
		"outer:exportToString ()",
		"outer:exportToFile ( 'inner.lua' )",
	};
	for ( const char* reentry : reentries ) {
		// Emptied in each round, or a message from an earlier entry would satisfy the check for
		// this one.
		LuaReports::Errors ().clear ();
		// The call is spliced into the body of getClassName ahead of its return. The error it
		// raises skips that return, so the name KGEFoo in the output comes from the engine class.
		// "outer" is a global so that the spliced code can reach it.
		Script ( std::string ( R"(
			outer = KGESerializer.new ()
			local v = KGEFoo.new ()
			v.getClassName = function ( self ) )" ) + reentry + R"( return 'KGEFoo' end
			outer:serialize ({ v })
			local copy = assert ( loadstring ( outer:exportToString ())) ()
			assert ( copy [ 1 ]:getClassName () == 'KGEFoo' )
		)" );
		EXPECT_NE ( ReportedErrors ().find ( "a serialization is already running" ), std::string::npos ) << reentry;
		// The refusal has to come before the inner call creates its file.
		EXPECT_FALSE ( mTemp.Exists ( "inner.lua" )) << reentry;
	}
}

//----------------------------------------------------------------//
// Graphs that need more constants than one Lua function holds (65,536)
// are written in parts, and load back whole.
TEST_F ( KGESerializerTest, GraphsBeyondOneFunctionsConstantsRoundTrip ) {

	// Each block strains the limit differently. The 66,000 numbers are all distinct and exceed it
	// by themselves, and adding 0.5 keeps them from being plain integers. Next come 200,000 string
	// keys, then 70,000 tables with their references. "shared" must still be the same table as
	// entry 5 after the split, so the parts have to work on one common set of objects. The last
	// block repeats the check with objects and their fields.
	Script ( R"(
		local numbers = {}
		for i = 1, 66000 do numbers [ i ] = i + 0.5 end
		local copy = roundTrip ( numbers )
		assert ( #copy == 66000 and copy [ 1 ] == 1.5 and copy [ 66000 ] == 66000.5 )
		for i = 1, 66000 do assert ( copy [ i ] == i + 0.5 ) end

		local entries = {}
		for i = 1, 200000 do entries [ 'key' .. i ] = i end
		copy = roundTrip ( entries )
		for i = 1, 200000 do assert ( copy [ 'key' .. i ] == i ) end

		local tables = {}
		for i = 1, 70000 do tables [ i ] = { i } end
		tables.shared = tables [ 5 ]
		copy = roundTrip ( tables )
		assert ( #copy == 70000 and copy.shared == copy [ 5 ])
		for i = 1, 70000 do assert ( copy [ i ][ 1 ] == i ) end

		local objects = {}
		for i = 1, 5000 do objects [ i ] = KGEFoo.new () objects [ i ].n = i end
		copy = roundTrip ( objects )
		for i = 1, 5000 do assert ( copy [ i ]:getClassName () == 'KGEFoo' and copy [ i ].n == i ) end
	)" );
}
