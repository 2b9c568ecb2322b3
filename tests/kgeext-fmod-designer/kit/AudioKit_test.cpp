/*
 * Tests the kit's memory arena, its result texts and its file reading when no callbacks are set.
 * The memory tests hand the kit a buffer they own, load a small project through in-memory files
 * and compare the arena's counters at each stage. Order matters there: the pool is set before the
 * system is created, and the system is released before the pool. The last two tests need neither
 * pool nor system.
 */
#include "kgeext-fmod-designer/kit/AudioKitEventSystem.h"
#include "support/AudioKitTestSupport.h"
#include "support/TempDir.h"
#include "support/WithinASecond.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <set>
#include <string>
#include <vector>

using namespace audiokit;

namespace {

// A function-local static, so the count outlives each test; a test that reads it must zero it
// first.
int& MemoryFailures () { static int count = 0; return count; }

Result CountFailures ( System* system, int kind, void* data1, void* data2 ) {
	if ( kind == SYSTEM_CALLBACK_MEMORYALLOCATIONFAILED ) ++MemoryFailures ();
	return RESULT_OK;
}

// The kit over a pool of the test's own.
class AudioKitMemoryTest : public ::testing::Test {
protected:

	std::vector < u8 >  mPool;
	// Null means nothing is left for TearDown to release.
	EventSystem*        mSystem = nullptr;

	// Returns void because gtest's ASSERT_ macros need that. The pool comes before create, which
	// already takes blocks from it.
	void StartOver ( size_t poolBytes ) {
		MemoryFiles::Reset ();
		MemoryFiles::Files ()[ "kgetest.json" ] = FixtureProjectJson ();
		mPool.assign ( poolBytes, 0 );
		// The kit gets a raw pointer into mPool, so the vector must not be resized until
		// MemoryRelease succeeds.
		ASSERT_EQ ( MemoryInitialize ( mPool.data (), mPool.size ()), RESULT_OK );
		ASSERT_EQ ( EventSystem::create ( &mSystem ), RESULT_OK );
		System* system = nullptr;
		mSystem->getSystemObject ( &system );
		system->setCallback ( CountFailures );
		system->setFileSystem ( MemoryFiles::OpenFile, MemoryFiles::CloseFile, MemoryFiles::ReadFile, MemoryFiles::SeekFile, 2048 );
	}

	void TearDown () override {
		// The system goes first: MemoryRelease answers RESULT_INITIALIZED while its blocks are
		// still out.
		if ( mSystem ) mSystem->release ();
		EXPECT_EQ ( MemoryRelease (), RESULT_OK );
	}
};

} // namespace

//----------------------------------------------------------------//
TEST_F ( AudioKitMemoryTest, TheArenaCountsCurrentAndPeakUseOverTheCallersPool ) {
	StartOver ( 1 << 20 );
	int current = 0;
	int peak = 0;
	MemoryGetStats ( &current, &peak );
	EXPECT_GT ( current, 0 );
	int afterCreate = current;

	ASSERT_EQ ( mSystem->init ( 8, 0, nullptr, 0 ), RESULT_OK );
	MemoryGetStats ( &current, &peak );
	ASSERT_EQ ( mSystem->load ( "kgetest.json", nullptr, nullptr ), RESULT_OK );
	MemoryGetStats ( &current, &peak );
	EXPECT_GT ( current, afterCreate );
	int loaded = current;

	EventProject* project = nullptr;
	mSystem->getProject ( "kgetest", &project );
	project->release ();
	MemoryGetStats ( &current, &peak );
	EXPECT_LT ( current, loaded );
	// Holds only if the load never used more on its way than it held at its end, and if releasing
	// the project leaves the peak alone.
	EXPECT_EQ ( peak, loaded );

	// The pool can't be replaced or let go while blocks are out in it.
	EXPECT_EQ ( MemoryInitialize ( mPool.data (), mPool.size ()), RESULT_INITIALIZED );
	EXPECT_EQ ( MemoryRelease (), RESULT_INITIALIZED );
	mSystem->release ();
	// Keeps TearDown from releasing the system a second time.
	mSystem = nullptr;
	MemoryGetStats ( &current, &peak );
	EXPECT_EQ ( current, 0 );
}

//----------------------------------------------------------------//
TEST_F ( AudioKitMemoryTest, AnExhaustedPoolFailsTheLoadAndTellsTheSystemCallback ) {
	// Room for the system and its channels, not for the project.
	StartOver ( 4 * 1024 );
	// Zeroed after StartOver, so only failures from init and load count.
	MemoryFailures () = 0;
	ASSERT_EQ ( mSystem->init ( 8, 0, nullptr, 0 ), RESULT_OK );
	EXPECT_EQ ( mSystem->load ( "kgetest.json", nullptr, nullptr ), RESULT_MEMORY );
	EXPECT_GT ( MemoryFailures (), 0 );

	// Everything made for the failed load went back to the pool.
	int current = 0;
	MemoryGetStats ( &current, nullptr );
	mSystem->release ();
	mSystem = nullptr;
	MemoryGetStats ( &current, nullptr );
	EXPECT_EQ ( current, 0 );
}

//----------------------------------------------------------------//
TEST ( AudioKit, EveryResultHasItsOwnErrorText ) {
	const Result results [] = { RESULT_OK, RESULT_BAD_HANDLE, RESULT_FILE_DAMAGED, RESULT_FILE_NOT_FOUND, RESULT_INITIALIZED,
		RESULT_INVALID_PARAM, RESULT_MEMORY, RESULT_OUTPUT_FORMAT, RESULT_NOT_FOUND, RESULT_UNINITIALIZED,
		RESULT_EVENT_FAILED, RESULT_INFO_ONLY, RESULT_UNSUPPORTED, RESULT_FILE_MALFORMED };
	// A set drops duplicates: 14 results give 14 texts, but only 13 if two shared one.
	std::set < std::string > texts;
	for ( Result result : results ) {
		texts.insert ( ErrorString ( result ));
	}
	EXPECT_EQ ( texts.size (), sizeof ( results ) / sizeof ( results [ 0 ]));
	EXPECT_STREQ ( ErrorString ( RESULT_FILE_NOT_FOUND ), "File not found." );
	EXPECT_STREQ ( ErrorString ( 9999 ), "Unknown error." );
}

//----------------------------------------------------------------//
// A kit without file callbacks reads regular files only: a named pipe, a
// device or a folder is refused at once, said once.
TEST ( AudioKit, FilesWithoutCallbacksAreRegularFilesOnly ) {
	// Static, so the handler's lambda can reach it without a capture.
	static std::vector < std::string > sMessages;
	sMessages.clear ();
	SetMessageHandler ([]( const char* message ) { sMessages.push_back ( message ); });
	TempDir temp;
	ASSERT_TRUE ( temp.Write ( "sound.bin", "abc" ));
	ASSERT_TRUE ( temp.Write ( "folder/inside.bin", "in" ));
	ASSERT_EQ ( mkfifo ( temp.Path ( "pipe" ).c_str (), 0600 ), 0 );

	const FileAccess files;
	std::string bytes;
	EXPECT_EQ ( files.ReadAll ( temp.Path ( "sound.bin" ), bytes ), RESULT_OK );
	EXPECT_EQ ( bytes, "abc" );
	EXPECT_EQ ( files.ReadAll ( temp.Path ( "missing.bin" ), bytes ), RESULT_FILE_NOT_FOUND );
	// A missing file is told by its result alone, with no message.
	EXPECT_TRUE ( sMessages.empty ());
	for ( const std::string& path : { temp.Path ( "pipe" ), temp.Path ( "folder" ), std::string ( "/dev/zero" )}) {
		sMessages.clear ();
		Result result = RESULT_OK;
		// Opening a pipe without a writer can block and /dev/zero never ends, hence the time
		// limit. The result starts as RESULT_OK, so the refusal must come from ReadAll.
		PrintedWithinASecond ([ & ]() { result = files.ReadAll ( path, bytes ); });
		EXPECT_EQ ( result, RESULT_FILE_NOT_FOUND ) << path;
		EXPECT_EQ ( sMessages, std::vector < std::string > { "AudioKit: cannot open '" + path + "': not a regular file" });
	}
	// Later tests must not add to this test's messages.
	SetMessageHandler ( nullptr );
}
