#include "kgecore/sim/KGEDataIOAction.h"
#include "kgecore/sim/KGESim.h"
#include "sim_host/SimTestHost.h"
#include "support/RefusedThreadStarts.h"
#include "support/TempDir.h"
#include "support/TestArchiveWriter.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <filesystem>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace {

//----------------------------------------------------------------//
// Each script runs in a whole engine context under the windowless host, with
// the working folder in a fresh temporary folder holding the fixtures below,
// and checks itself; it may report only the errors it causes on purpose
// (its own, refused argument types and missing files).
//   text.txt       "hello, file"
//   pack.zip       docs/readme.txt "packed text", docs/deep/n.txt "n", top.txt "top"
//   other.zip      top.txt "other top"
//   fake.zip       not an archive
class DataHostTest : public ::testing::Test {
protected:

	TempDir         mTemp;
	std::string     mProcessDir;

	void SetUp () override {
		char buffer [ PATH_MAX ];
		mProcessDir = getcwd ( buffer, sizeof ( buffer )) ? buffer : "";

		TestArchiveWriter pack;
		pack.AddFile ( "docs/readme.txt", "packed text" ).AddFile ( "docs/deep/n.txt", "n" ).AddFile ( "top.txt", "top", false );
		TestArchiveWriter other;
		other.AddFile ( "top.txt", "other top" );
		ASSERT_TRUE ( mTemp.Write ( "text.txt", "hello, file" ));
		ASSERT_TRUE ( mTemp.Write ( "pack.zip", pack.Build ()));
		ASSERT_TRUE ( mTemp.Write ( "other.zip", other.Build ()));
		ASSERT_TRUE ( mTemp.Write ( "fake.zip", "PK but not really an archive" ));
	}

	void TearDown () override {
		EXPECT_EQ ( chdir ( mProcessDir.c_str ()), 0 );
	}

	// The script's own errors and the reports of the wrong arguments, missing
	// files and undecodable texts it passes.
	static bool IsExpectedError ( const std::string& error ) {
		return ( error.find ( "expected by the test" ) != std::string::npos ) || ( error.rfind ( "Param type mismatch", 0 ) == 0 ) ||
			( error.rfind ( "Bad cast", 0 ) == 0 ) || ( error.rfind ( "File not found", 0 ) == 0 ) ||
			( error.find ( "results are more than a call can return" ) != std::string::npos ) ||
			( error.find ( "the call is refused" ) != std::string::npos ) || ( error.find ( "KGEJsonParser." ) != std::string::npos );
	}

	// Whether the process writes a file that its permission bits keep from
	// the owner (root with its capabilities does).
	bool MayWriteEveryFile () {
		std::string probe = mTemp.Path ( "probe.ro" );
		EXPECT_TRUE ( mTemp.Write ( "probe.ro", "" ));
		EXPECT_EQ ( chmod ( probe.c_str (), 0444 ), 0 );
		int file = open ( probe.c_str (), O_WRONLY );
		if ( file >= 0 ) close ( file );
		unlink ( probe.c_str ());
		return file >= 0;
	}

	//----------------------------------------------------------------//
	// Goes on a frame each millisecond until the check passes or ten seconds
	// have gone by (the file thread works in real time, the frames don't).
	static std::string Patiently ( SimTestHost& host, std::string verdict ) {
		for ( u32 wait = 0; !verdict.empty () && ( wait < 10000 ); ++wait ) {
			usleep ( 1000 );
			host.Frames ( 1, 1.0 );
			verdict = host.Check ();
		}
		return verdict;
	}

	//----------------------------------------------------------------//
	// No save may leave its temporary file behind.
	void ExpectNoStrayErrorsOrFiles ( SimTestHost& host ) {
		for ( const std::string& error : host.GetErrors ()) {
			EXPECT_TRUE ( IsExpectedError ( error )) << error;
		}
		for ( const auto& entry : std::filesystem::recursive_directory_iterator ( mTemp.Path ())) {
			EXPECT_EQ ( entry.path ().filename ().string ().find ( ".saving-" ), std::string::npos ) << "a save left " << entry.path ();
		}
	}

	//----------------------------------------------------------------//
	// Runs the script and its frames; with patience, goes on until its check
	// passes.
	void RunScript ( const std::string& name, bool patient ) {
		SimTestHost host;
		ASSERT_EQ ( AKUSetWorkingDirectory ( mTemp.Path ().c_str ()), 0 );
		std::string verdict = host.Run ( std::string ( DATA_SCRIPT_DIR ) + name + ".lua" );
		EXPECT_EQ ( patient ? Patiently ( host, verdict ) : verdict, "" );
		this->ExpectNoStrayErrorsOrFiles ( host );
	}
};

//================================================================//
// HeldTaskThread
//================================================================//
// Holds a task thread on a task of its own from its making until Release (or
// its end), so the tasks pushed meanwhile wait behind it.
class HeldTaskThread {
private:

	class Hold : public USTaskBase {
	public:
		std::shared_ptr < USSemaphore > mGo;
		void Execute () override { mGo->Wait ( USSemaphore::INFINITE_WAIT ); }
		void Fail ( const char* ) override {}
		void Publish () override { delete this; }
	};

	std::shared_ptr < USSemaphore > mGo = std::make_shared < USSemaphore >();
	bool mHeld = true;

public:

	explicit HeldTaskThread ( USTaskThread& thread ) {
		Hold* hold = new Hold ();
		hold->mGo = mGo;
		hold->mThread = &thread;
		hold->Start ();
	}

	~HeldTaskThread () {
		this->Release ();
	}

	HeldTaskThread ( const HeldTaskThread& ) = delete;
	HeldTaskThread& operator = ( const HeldTaskThread& ) = delete;

	void Release () {
		if ( mHeld ) mGo->Signal ( 1 );
		mHeld = false;
	}
};

class DataHostScript : public DataHostTest, public ::testing::WithParamInterface < const char* > {};

TEST_P ( DataHostScript, PassesItsCheck ) {
	RunScript ( GetParam (), false );
}

TEST_F ( DataHostTest, FileThreadLoadsAndSavesCallBackInLaterFrames ) {
	RunScript ( "data_io", true );
}

TEST_F ( DataHostTest, TheLaterAskedSaveOfAFileStays ) {
	RunScript ( "save_order", true );
}

// A rename, a copy or a removal asked after a saveAsync of a file it touches
// comes after it, both in the saveAsync's frame and with the save's task
// queued on the "IO Thread", which the test holds meanwhile; the tasks then
// run change nothing (file_operations_after_saves.lua).
TEST_F ( DataHostTest, AFileOperationAskedAfterASaveComesAfterIt ) {
	SimTestHost host;
	ASSERT_EQ ( AKUSetWorkingDirectory ( mTemp.Path ().c_str ()), 0 );
	HeldTaskThread held ( KGESim::Find ()->GetDataIOThread ());
	EXPECT_EQ ( host.Run ( DATA_SCRIPT_DIR "file_operations_after_saves.lua" ), "" );
	held.Release ();
	AKURunString ( "released = true" );
	EXPECT_EQ ( Patiently ( host, "not yet run" ), "" );
	this->ExpectNoStrayErrorsOrFiles ( host );
}

// With the "IO Thread" refused by the platform, from the simulation's start
// on, each background save and load says in a line that it was not done,
// and calls back (io_thread_refused.lua).
TEST_F ( DataHostTest, WorkOfAnIOThreadThatCannotStartFailsInALineAndCallsBack ) {
	RefusedThreadStarts refused;
	testing::internal::CaptureStdout ();
	RunScript ( "io_thread_refused", false );
	std::string out = testing::internal::GetCapturedStdout ();
	EXPECT_NE ( out.find ( "USThread: \"IO Thread\" could not start: Resource temporarily unavailable\n" ), std::string::npos ) << out;
	EXPECT_NE ( out.find ( "USDataIOTask: 'lost.bin' was not saved: its thread could not start\n" ), std::string::npos ) << out;
	EXPECT_NE ( out.find ( "USDataIOTask: 'text.txt' was not loaded: its thread could not start\n" ), std::string::npos ) << out;
}

// The game ending for want of memory writes the saves asked for before it,
// the ones whose action has not had its first update too, in the order they
// were asked; no callback runs. A save whose action was stopped is not asked
// for any more.
TEST_F ( DataHostTest, TheEndWritesTheSavesAskedForBeforeTheirFrame ) {
	ASSERT_TRUE ( mTemp.Write ( "ask.lua",
		"called = false\n"
		"for _, bytes in ipairs { 'first', 'second' } do\n"
		"  local buffer = KGEDataBuffer.new () buffer:setString ( bytes )\n"
		"  buffer:saveAsync ( 'asked.bin' ):setCallback ( function () called = true end )\n"
		"end\n"
		"local stopped = KGEDataBuffer.new () stopped:setString ( 'stopped' )\n"
		"stopped:saveAsync ( 'stopped.bin' ):stop ()\n"
		"function check ()\n"
		"  local file = io.open ( 'asked.bin' )\n"
		"  if not file then return false, 'not written' end\n"
		"  local bytes = file:read ( '*a' ) file:close ()\n"
		"  if bytes ~= 'second' then return false, 'asked.bin holds ' .. bytes end\n"
		"  if called then return false, 'a callback ran' end\n"
		"  if io.open ( 'stopped.bin' ) then return false, 'the stopped save was written' end\n"
		"  return true\n"
		"end\n" ));
	SimTestHost host;
	ASSERT_EQ ( AKUSetWorkingDirectory ( mTemp.Path ().c_str ()), 0 );
	host.Run ( mTemp.Path ( "ask.lua" ));
	KGEDataIOAction::WriteAskedSaves ();
	EXPECT_EQ ( host.Check (), "" );
	EXPECT_TRUE ( host.GetErrors ().empty ());
}

// Every writer over a read-only file of the user's own keeps it and says why
// in one line (read_only_targets.lua); so do streams opened to write a new
// file there, or in a folder the user cannot write to (the line of an open),
// and the log file.
// A process that may write every file skips it: ctest runs it as the test user
// (kgecore.data.read_only_targets_as_test_user).
TEST_F ( DataHostTest, AReadOnlyFileIsKeptByEveryWriter ) {
	if ( MayWriteEveryFile ()) GTEST_SKIP () << "this process may write every file: ctest runs this as the test user";
	std::vector < std::string > lines = {
		"ZLFile: cannot open 'locked/new.bin': Permission denied",
		"ZLFile: cannot open 'locked/sub/new.bin': Permission denied",
	};
	const char* const writers [] = { "save", "saveAsync", "writePNG", "copy", "serializeToFile", "exportToFile", "grid", "stream", "log" };
	for ( const char* writer : writers ) {
		const std::string name = std::string ( writer ) + ".ro";
		ASSERT_TRUE ( mTemp.Write ( name, writer ));
		ASSERT_EQ ( chmod ( mTemp.Path ( name ).c_str (), 0444 ), 0 );
		// a stream says so of its open, as it does in every mode
		const std::string verb = std::string ( writer ) == "stream" ? "open" : "write";
		lines.push_back ( "ZLFile: cannot " + verb + " '" + name + "': Permission denied" );
	}
	ASSERT_EQ ( mkdir ( mTemp.Path ( "locked" ).c_str (), 0555 ), 0 );

	::testing::internal::CaptureStdout ();
	RunScript ( "read_only_targets", true );
	std::istringstream printed ( ::testing::internal::GetCapturedStdout ());
	std::vector < std::string > refusals;
	for ( std::string line; std::getline ( printed, line ); ) {
		if ( line.find ( "cannot" ) != std::string::npos ) refusals.push_back ( line );
	}
	std::sort ( lines.begin (), lines.end ());
	std::sort ( refusals.begin (), refusals.end ());
	EXPECT_EQ ( refusals, lines );

	for ( const char* writer : writers ) {
		const std::string name = std::string ( writer ) + ".ro";
		EXPECT_EQ ( mTemp.Read ( name ), writer ) << name;
		struct stat status;
		ASSERT_EQ ( stat ( mTemp.Path ( name ).c_str (), &status ), 0 );
		EXPECT_EQ ( status.st_mode & 07777, 0444u ) << name;
	}
	EXPECT_FALSE ( mTemp.Exists ( "locked/new.bin" ));
	EXPECT_FALSE ( mTemp.Exists ( "locked/sub" ));
}

INSTANTIATE_TEST_SUITE_P ( Scripts, DataHostScript, ::testing::Values (
	"data_buffer",
	"streams",
	"stream_chains",
	"json",
	"xml",
	"file_system",
	"wrapping_numbers"
), []( const ::testing::TestParamInfo < const char* >& test ) { return std::string ( test.param ); });

} // namespace
