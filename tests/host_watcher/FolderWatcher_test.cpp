#include "FolderWatcher.h"
#include "aku/AKU.h"
#include "support/TempDir.h"
#include "uslscore/system/USClock.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <filesystem>
#include <string>

namespace {

//----------------------------------------------------------------//
// A clock the tests move by hand, for the rescans that need no signal.
u64 sTicks = 0;

bool ReadTicks ( u64& ticks ) {
	ticks = sTicks;
	return true;
}

u64 TicksPerSecond () {
	return 1;
}

const USClockSource sTestClock = { ReadTicks, TicksPerSecond };

//----------------------------------------------------------------//
// Both times, as touch sets them (the system signals that as a change of
// attributes), counted from a date in the future, so that a set time is
// later than any write.
void SetFileTime ( const std::string& path, int seconds ) {
	timespec times [ 2 ] = {{ 4000000000 + seconds, 0 }, { 4000000000 + seconds, 0 }};
	ASSERT_EQ ( utimensat ( AT_FDCWD, path.c_str (), times, 0 ), 0 ) << path;
}

//----------------------------------------------------------------//
// Scripts live in a temporary folder; an engine context runs them, and each
// script counts its runs in a global named after it.
class FolderWatcherTest : public ::testing::Test {
protected:

	TempDir         mTemp;
	int             mContext = 0;
	std::string     mProcessDir;
	int             mVersion = 0;

	void SetUp () override {
		char buffer [ PATH_MAX ];
		mProcessDir = getcwd ( buffer, sizeof ( buffer )) ? buffer : "";
		sTicks = 0;
		USClock::SetSource ( &sTestClock );
		mContext = AKUCreateContext ();
	}

	void TearDown () override {
		FolderWatcherShutdown ();
		AKUDeleteContext ( mContext );
		USClock::SetSource ( nullptr );
		EXPECT_EQ ( chdir ( mProcessDir.c_str ()), 0 );
	}

	static std::string GlobalName ( const std::string& file ) {
		std::string name = "runs_";
		for ( char c : file ) name += isalnum (( unsigned char )c ) ? c : '_';
		return name;
	}

	// Writes a script that counts its runs, and moves its time a second on
	// from the last write, as a save a moment later would.
	void Save ( const std::string& file ) {
		std::string global = GlobalName ( file );
		ASSERT_TRUE ( mTemp.Write ( file, global + " = ( " + global + " or 0 ) + 1 -- " + std::to_string ( ++mVersion ) + "\n" ));
		SetTime ( file, mVersion );
	}

	void SetTime ( const std::string& file, int seconds ) {
		SetFileTime ( mTemp.Path ( file ), seconds );
	}

	int Runs ( const std::string& file ) {
		lua_State* L = AKUGetLuaState ();
		lua_getglobal ( L, GlobalName ( file ).c_str ());
		int runs = ( int )lua_tointeger ( L, -1 );
		lua_pop ( L, 1 );
		return runs;
	}

	// What one poll printed.
	static std::string Poll () {
		testing::internal::CaptureStdout ();
		FolderWatcherPoll ();
		return testing::internal::GetCapturedStdout ();
	}

	std::string Init ( const std::string& script ) {
		testing::internal::CaptureStdout ();
		FolderWatcherInit ( script.c_str ());
		return testing::internal::GetCapturedStdout ();
	}
};

//----------------------------------------------------------------//
TEST_F ( FolderWatcherTest, EachSaveRunsTheScriptOnceWithOneLine ) {

	for ( const char* file : { "main.lua", "sub/deeper/other.lua", "notes.txt", "main.lua~", "main.lua.bak", "xlua", "folder.lua/inside.lua" }) {
		Save ( file );
	}
	EXPECT_EQ ( Init ( mTemp.Path ( "main.lua" )), "" );
	EXPECT_EQ ( Runs ( "main.lua" ), 0 );

	Save ( "main.lua" );
	EXPECT_EQ ( Poll (), mTemp.Path ( "main.lua" ) + " reloaded.\n" );
	EXPECT_EQ ( Runs ( "main.lua" ), 1 );
	EXPECT_EQ ( Poll (), "" );

	Save ( "sub/deeper/other.lua" );
	Save ( "folder.lua/inside.lua" );
	std::string out = Poll ();
	EXPECT_NE ( out.find ( mTemp.Path ( "sub/deeper/other.lua" ) + " reloaded.\n" ), std::string::npos ) << out;
	EXPECT_NE ( out.find ( mTemp.Path ( "folder.lua/inside.lua" ) + " reloaded.\n" ), std::string::npos ) << out;
	EXPECT_EQ ( out.size (), mTemp.Path ( "sub/deeper/other.lua" ).size () + mTemp.Path ( "folder.lua/inside.lua" ).size () + 2 * 11 ) << out;

	for ( const char* ignored : { "notes.txt", "main.lua~", "main.lua.bak", "xlua" }) {
		Save ( ignored );
		EXPECT_EQ ( Poll (), "" ) << ignored;
		EXPECT_EQ ( Runs ( ignored ), 0 ) << ignored;
	}
}

//----------------------------------------------------------------//
// A save that does not compile, or stops with an error, is reported as the
// error and not as reloaded; the next good save is.
TEST_F ( FolderWatcherTest, OnlyAScriptThatCompiledAndRanIsReloaded ) {

	Save ( "main.lua" );
	Init ( mTemp.Path ( "main.lua" ));

	const char* broken [] = { "runs_main_lua = ( runs_main_lua or 0 ) + \n", "runs_main_lua = 10 error ( 'stop' )\n" };
	for ( const char* text : broken ) {
		ASSERT_TRUE ( mTemp.Write ( "main.lua", text ));
		SetTime ( "main.lua", ++mVersion );
		std::string out = Poll ();
		EXPECT_EQ ( out.find ( "reloaded." ), std::string::npos ) << out;
		EXPECT_NE ( out.find ( mTemp.Path ( "main.lua" ) + ":" ), std::string::npos ) << out;
	}
	EXPECT_EQ ( Runs ( "main.lua" ), 10 );

	Save ( "main.lua" );
	EXPECT_EQ ( Poll (), mTemp.Path ( "main.lua" ) + " reloaded.\n" );
	EXPECT_EQ ( Runs ( "main.lua" ), 11 );
}

//----------------------------------------------------------------//
TEST_F ( FolderWatcherTest, NewScriptsAreRecordedAndRunOnTheirNextChange ) {

	Save ( "main.lua" );
	Init ( mTemp.Path ( "main.lua" ));

	Save ( "later.lua" );
	Save ( "newfolder/later.lua" );
	EXPECT_EQ ( Poll (), "" );
	EXPECT_EQ ( Runs ( "later.lua" ) + Runs ( "newfolder/later.lua" ), 0 );

	Save ( "newfolder/later.lua" );
	EXPECT_EQ ( Poll (), mTemp.Path ( "newfolder/later.lua" ) + " reloaded.\n" );

	// gone, then back: counted as new again
	std::filesystem::remove ( mTemp.Path ( "later.lua" ));
	EXPECT_EQ ( Poll (), "" );
	Save ( "later.lua" );
	EXPECT_EQ ( Poll (), "" );
	EXPECT_EQ ( Runs ( "later.lua" ), 0 );
}

//----------------------------------------------------------------//
TEST_F ( FolderWatcherTest, OnlyALaterTimeReloads ) {

	Save ( "main.lua" );
	Init ( mTemp.Path ( "main.lua" ));
	SetTime ( "main.lua", -5 );
	EXPECT_EQ ( Poll (), "" );
	SetTime ( "main.lua", 50 );
	EXPECT_EQ ( Poll (), mTemp.Path ( "main.lua" ) + " reloaded.\n" );
}

//----------------------------------------------------------------//
// A script named without a folder: the working directory is watched, and
// paths are written from "./".
TEST_F ( FolderWatcherTest, AScriptWithoutAFolderWatchesTheWorkingDirectory ) {

	Save ( "main.lua" );
	Save ( "sub/other.lua" );
	ASSERT_EQ ( AKUSetWorkingDirectory ( mTemp.Path ().c_str ()), 0 );
	Init ( "main.lua" );

	Save ( "sub/other.lua" );
	EXPECT_EQ ( Poll (), "./sub/other.lua reloaded.\n" );
	EXPECT_EQ ( Runs ( "sub/other.lua" ), 1 );
}

//----------------------------------------------------------------//
// Paths far longer than the 259 characters of a fixed entry still work;
// a folder that cannot be listed is reported and the scan goes on.
TEST_F ( FolderWatcherTest, LongPathsAndFoldersThatCannotBeListed ) {

	std::string deep;
	for ( int i = 0; i < 12; ++i ) deep += std::string ( 40, 'a' + i ) + "/";
	Save ( "main.lua" );
	Save ( deep + "far.lua" );
	Init ( mTemp.Path ( "main.lua" ));

	Save ( deep + "far.lua" );
	EXPECT_EQ ( Poll (), mTemp.Path ( deep + "far.lua" ) + " reloaded.\n" );
	EXPECT_EQ ( Runs ( deep + "far.lua" ), 1 );

	testing::internal::CaptureStdout ();
	FolderWatcherScanDir ( mTemp.Path ( "missing/" ).c_str ());
	EXPECT_EQ ( testing::internal::GetCapturedStdout (), "Failed to list directory!\n" );
}

//----------------------------------------------------------------//
// A root that cannot be listed, as one named from a working folder a start
// script has left, is said once, not at each of the rescans its missing watch
// brings every second; those still find the folder once it is there.
TEST_F ( FolderWatcherTest, ARootThatCannotBeListedIsSaidOnce ) {

	ASSERT_EQ ( AKUSetWorkingDirectory ( mTemp.Path ().c_str ()), 0 );
	EXPECT_EQ ( Init ( "Scripts/main.lua" ), "Failed to list directory!\n" );
	for ( sTicks = 2; sTicks <= 6; sTicks += 2 ) {
		EXPECT_EQ ( Poll (), "" ) << sTicks;
	}

	Save ( "Scripts/main.lua" );
	sTicks = 8;
	EXPECT_EQ ( Poll (), "" );
	Save ( "Scripts/main.lua" );
	sTicks = 10;
	EXPECT_EQ ( Poll (), "Scripts/main.lua reloaded.\n" );
	EXPECT_EQ ( Runs ( "Scripts/main.lua" ), 1 );
}

//----------------------------------------------------------------//
// Past the table's 1024 scripts the rest are left out, said once.
TEST_F ( FolderWatcherTest, MoreScriptsThanTheTableHolds ) {

	for ( int i = 0; i < 1030; ++i ) {
		ASSERT_TRUE ( mTemp.Write ( "many/s" + std::to_string ( i ) + ".lua", "ran = ( ran or 0 ) + 1\n" ));
	}
	std::string out = Init ( mTemp.Path ( "main.lua" ));
	EXPECT_NE ( out.find ( "Live reload watches 1024 scripts at most;" ), std::string::npos ) << out;

	for ( int i = 0; i < 1030; ++i ) {
		SetTime ( "many/s" + std::to_string ( i ) + ".lua", 10 );
	}
	out = Poll ();
	size_t lines = 0;
	for ( char c : out ) lines += c == '\n';
	EXPECT_EQ ( lines, 1024u );
	EXPECT_EQ ( Runs ( "ran" ), 0 );
}

//----------------------------------------------------------------//
// A change made through a link from outside the tree signals no watched
// folder: the time scan finds it, but only while some folder is unwatched,
// here past the folder table's 1024 entries.
TEST_F ( FolderWatcherTest, UnwatchedFoldersAreScannedOncePerSecond ) {

	TempDir outside;
	Save ( "main.lua" );
	std::filesystem::create_hard_link ( mTemp.Path ( "main.lua" ), outside.Path ( "link.lua" ));
	auto saveThroughLink = [ & ]( int seconds ) {
		ASSERT_TRUE ( outside.Write ( "link.lua", "runs_main_lua = ( runs_main_lua or 0 ) + 1\n" ));
		SetFileTime ( outside.Path ( "link.lua" ), seconds );
	};

	Init ( mTemp.Path ( "main.lua" ));
	saveThroughLink ( 100 );
	sTicks = 5;
	EXPECT_EQ ( Poll (), "" );

	for ( int i = 0; i < 1030; ++i ) {
		std::filesystem::create_directories ( mTemp.Path ( "many/f" + std::to_string ( i )));
	}
	Init ( mTemp.Path ( "main.lua" ));
	saveThroughLink ( 200 );
	EXPECT_EQ ( Poll (), "" );
	sTicks = 6;
	EXPECT_EQ ( Poll (), mTemp.Path ( "main.lua" ) + " reloaded.\n" );
	EXPECT_EQ ( Runs ( "main.lua" ), 1 );
	EXPECT_EQ ( Poll (), "" );
}

} // namespace
