/*
 * Exercises the loading side of serialization: telling a serialized file by its marker, running it
 * with a given deserializer, and looking up the objects it registered by number. The files are
 * either written by hand into the fixture's folder or produced by KGESerializer, and then go
 * through IsSerializedFile and LoadFile. Results are judged by the returned code, by the lines the
 * Lua side reported, and by the state the script left behind. The later tests call the same
 * deserializer functions from Lua instead.
 */
#include "SerialFixture.h"
#include "support/WithinASecond.h"

#include <sys/stat.h>

namespace {

//----------------------------------------------------------------//
// A deserializer held by native code for the length of a test.
class KGEDeserializerTest : public SerialFixture {
protected:

	KGEDeserializer*    mDeserializer = nullptr;

	void SetUp () override {
		SerialFixture::SetUp ();
		mDeserializer = new KGEDeserializer ();
		// This reference is given back in TearDown before the base fixture is torn down, the
		// reverse of the order here.
		mDeserializer->Retain ();
	}

	void TearDown () override {
		mDeserializer->Release ();
		SerialFixture::TearDown ();
	}
};

//----------------------------------------------------------------//
TEST_F ( KGEDeserializerTest, SerializedFilesAreToldByTheirFirstLine ) {

	struct Case {
		const char*     mContent;
		int             mExpected;
	};
	// The five characters "--KGE" decide. A file that ends right after them still counts, one that
	// stops at "--K" does not, and a line break in the middle is not skipped over.
	static const Case cases [] = {
		{ "--KGE\nserializer = ...\n",  KGEDeserializer::MAGIC_FOUND },
		{ "--KGE",                      KGEDeserializer::MAGIC_FOUND },
		{ "--KGF\n",                    KGEDeserializer::MAGIC_MISSING },
		{ "-KGE\n",                     KGEDeserializer::MAGIC_MISSING },
		{ "--K\nGE\n",                  KGEDeserializer::MAGIC_MISSING },
		{ "--K",                        KGEDeserializer::MAGIC_MISSING },
		{ "",                           KGEDeserializer::MAGIC_MISSING },
	};
	for ( const Case& test : cases ) {
		ASSERT_TRUE ( mTemp.Write ( "file.lua", test.mContent ));
		EXPECT_EQ ( mDeserializer->IsSerializedFile ( "file.lua" ), test.mExpected ) << test.mContent;
	}
	EXPECT_EQ ( mDeserializer->IsSerializedFile ( "missing.lua" ), KGEDeserializer::MAGIC_NO_FILE );
}

//----------------------------------------------------------------//
// A named pipe is no file to read a first line from: refused at once.
TEST_F ( KGEDeserializerTest, ANamedPipeIsRefusedAtOnce ) {
	ASSERT_EQ ( mkfifo ( mTemp.Path ( "pipe.lua" ).c_str (), 0600 ), 0 );
	// Starts as the opposite of the expected answer, so the last check fails if the call never
	// stores a result.
	int found = KGEDeserializer::MAGIC_FOUND;
	// Nothing ever opens the pipe for writing, so a plain blocking open for reading would wait
	// forever; hence the time limit around the call.
	EXPECT_EQ ( PrintedWithinASecond ([ & ]() { found = mDeserializer->IsSerializedFile ( "pipe.lua" ); }),
		"ZLFile: cannot open 'pipe.lua': not a regular file\n" );
	EXPECT_EQ ( found, KGEDeserializer::MAGIC_NO_FILE );
}

//----------------------------------------------------------------//
// The script gets the deserializer as its argument; the map holds the
// objects it registered only while something else keeps them alive.
TEST_F ( KGEDeserializerTest, LoadFileRunsTheScriptWithThisDeserializer ) {

	// The "..." holds the deserializer that LoadFile passes in; the part after "or" serves files
	// run on their own. registerObjectID returns its object, so the global "kept" becomes the
	// reference that keeps the probe alive.
	ASSERT_TRUE ( mTemp.Write ( "kept.lua",
		"--KGE\n"
		"serializer = ... or KGEDeserializer.new ()\n"
		"assert ( serializer:getClassName () == 'KGEDeserializer' and serializer == ... )\n"
		"kept = serializer:registerObjectID ( SerialProbe.new (), 0x00000007 )\n" ));

	EXPECT_EQ ( mDeserializer->LoadFile ( "kept.lua" ), KGEDeserializer::LOAD_OK ) << ReportedErrors ();
	KGELuaObject* kept = mDeserializer->ObjectForID ( 7 );
	ASSERT_NE ( kept, nullptr );
	EXPECT_STREQ ( kept->TypeName (), "SerialProbe" );
	EXPECT_EQ ( mDeserializer->ObjectForID ( 8 ), nullptr );

	// Clearing the global drops the last reference the script made, so the collection frees the
	// probe. The C++ pointer "kept" must not be used from here on.
	Script ( "kept = nil" );
	ForceCollect ();
	EXPECT_EQ ( mDeserializer->ObjectForID ( 7 ), nullptr );
}

//----------------------------------------------------------------//
// The full collection after a file ran meets the finalizer the file left,
// stored raw past the guard on scripts' finalizers: its error is logged and
// the load still counts.
TEST_F ( KGEDeserializerTest, AFailingFinalizerInAFileIsLogged ) {

	// The proxy is a local, so it is garbage as soon as the chunk ends. Setting "__gc" with rawset
	// bypasses any hook on the metatable's assignment, and the function stands on the file's
	// second line, hence "gc.lua:2:" below.
	ASSERT_TRUE ( mTemp.Write ( "gc.lua",
		"--KGE\n"
		"local p = newproxy ( true ) rawset ( getmetatable ( p ), '__gc', function () error ( 'boom' ) end )\n" ));
	// Emptied first so that the count of one covers this load alone.
	LuaReports::Lines ().clear ();
	EXPECT_EQ ( mDeserializer->LoadFile ( "gc.lua" ), KGEDeserializer::LOAD_OK );
	ASSERT_EQ ( LuaReports::Lines ().size (), 1u );
	EXPECT_NE ( LuaReports::Lines ()[ 0 ].find ( "error in a finalizer: gc.lua:2: boom" ), std::string::npos );
}

//----------------------------------------------------------------//
TEST_F ( KGEDeserializerTest, LoadFileRebuildsWhatTheSerializerWrote ) {

	// The two probes refer to each other, so neither can be completed before the other exists: the
	// file has to create both and only then fill them in.
	Script ( R"(
		local a, b = SerialProbe.new (), SerialProbe.new ()
		a:setValues ( 4, 'a', b )
		b:setValues ( 5, 'b', a )
		KGESerializer.serializeToFile ( 'pair.lua', { a, b, note = 'pair' })
	)" );
	EXPECT_EQ ( mDeserializer->IsSerializedFile ( "pair.lua" ), KGEDeserializer::MAGIC_FOUND );
	EXPECT_EQ ( mDeserializer->LoadFile ( "pair.lua" ), KGEDeserializer::LOAD_OK ) << ReportedErrors ();
	EXPECT_TRUE ( LuaReports::Errors ().empty ()) << ReportedErrors ();

	// Run through loadfile without arguments, the same file makes its own deserializer and hands
	// back the table. The third result of getValues is the partner, which must be the other
	// rebuilt probe.
	Script ( R"(
		local pair = assert ( loadfile ( 'pair.lua' )) ()
		local a, b = pair [ 1 ], pair [ 2 ]
		assert ( pair.note == 'pair' and select ( 3, a:getValues ()) == b and select ( 3, b:getValues ()) == a )
	)" );
}

//----------------------------------------------------------------//
TEST_F ( KGEDeserializerTest, LoadFileRefusesBrokenFailingAndPrecompiledChunks ) {

	// If this bytecode were ever run it would set the global "done", which the last check of the
	// test expects to be nil.
	Script ( "local f = assert ( io.open ( 'compiled.lua', 'wb' )) f:write ( string.dump ( function () done = true end )) f:close ()" );
	ASSERT_TRUE ( mTemp.Write ( "broken.lua", "--KGE\nreturn {" ));
	ASSERT_TRUE ( mTemp.Write ( "failing.lua", "--KGE\nerror ( 'stop here' )" ));

	struct Case {
		const char*     mFile;
		int             mExpected;
		const char*     mReported;
	};
	// Only a chunk that compiled and then raised an error gives LOAD_RUN_FAILED; a syntax error,
	// bytecode and a file that cannot be opened all give LOAD_NOT_CHUNK and differ only in the
	// reported text.
	static const Case cases [] = {
		{ "broken.lua",     KGEDeserializer::LOAD_NOT_CHUNK,    "broken.lua:2:" },
		{ "failing.lua",    KGEDeserializer::LOAD_RUN_FAILED,   "stop here" },
		{ "compiled.lua",   KGEDeserializer::LOAD_NOT_CHUNK,    "wrong mode" },
		{ "missing.lua",    KGEDeserializer::LOAD_NOT_CHUNK,    "cannot open missing.lua" },
	};
	for ( const Case& test : cases ) {
		LuaReports::Errors ().clear ();
		// GoogleTest allows one stdout capture at a time, so each round has to end its own before
		// the next begins. The captured text itself is dropped.
		testing::internal::CaptureStdout ();
		EXPECT_EQ ( mDeserializer->LoadFile ( test.mFile ), test.mExpected ) << test.mFile;
		testing::internal::GetCapturedStdout ();
		EXPECT_NE ( ReportedErrors ().find ( test.mReported ), std::string::npos ) << test.mFile << ": " << ReportedErrors ();
		// A chunk or error message left on the Lua stack by a failed load would pile up over
		// repeated calls.
		EXPECT_EQ ( mState.StackTop (), 0 );
	}
	EXPECT_EQ ( Text ( "done" ), "nil" );
}

//----------------------------------------------------------------//
TEST_F ( KGEDeserializerTest, ScriptFunctionsRegisterAndInitObjects ) {

	Script ( R"(
		local d = KGEDeserializer.new ()
		local probe = SerialProbe.new ()
		assert ( d:registerObjectID ( probe, 3 ) == probe )
		local plain = {}
		assert ( d:registerObjectID ( plain, 4 ) == plain )

		probe.kept = 'yes'
		d:initObject ( probe, nil, { value = 9, name = 'nine' })
		assert ( probe.kept == 'yes' and probe:getValues () == 9 )

		d:initObject ( probe, { fresh = true }, { value = 10 })
		assert ( probe.kept == nil and probe.fresh == true and probe:getValues () == 10 )
		assert ( select ( 2, probe:getValues ()) == '<none>' )

		d:initObject ( plain, nil, {})
		d:initObject ( KGEFooMgr, { replaced = true }, {})
		assert ( KGEFooMgr.replaced == nil )
	)" );
	EXPECT_TRUE ( LuaReports::Errors ().empty ()) << ReportedErrors ();
}

//----------------------------------------------------------------//
TEST_F ( KGEDeserializerTest, AScriptWithNothingRequestedReturnsNothing ) {

	// Counting with select tells no result at all from a single nil.
	Script ( R"(
		local text = KGESerializer.new ():exportToString ()
		assert ( not text:find ( 'return' ) and select ( '#', assert ( loadstring ( text )) ()) == 0, text )
	)" );
}

} // namespace
