#include "support/FileSystemFixture.h"
#include "uslscore/stream/USAskedSave.h"
#include "zlcore/ZLSaveTicket.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

class USAskedSaveTest : public FileSystemFixture {
protected:

	static std::shared_ptr < USAskedSave > Ask ( const std::string& name, const std::string& bytes ) {
		return USAskedSave::Ask ( name.c_str (), bytes.data (), ( u32 )bytes.size ());
	}
};

// A file operation first writes the saves asked before of what it touches:
// the path itself when it reads or moves it, and any file in it as a folder,
// however the path names it (through a link, with "..", a closing '/'); a
// folder of its own still to be made counts. A name that merely begins as a
// folder's does not.
TEST_F ( USAskedSaveTest, SettlingAPathWritesTheSavesOfWhatItTouches ) {

	const std::vector < std::string > asked = { "slot/save.bin", "slot/deep/more.bin", "link/linked.bin", "slot2/save.bin", "top.bin" };
	struct Case { const char* path; bool itself; std::vector < std::string > written; };
	const Case cases [] = {
		{ "slot/save.bin", true, { "slot/save.bin" }},
		{ "slot/save.bin", false, {}},
		{ "link/linked.bin", true, { "link/linked.bin" }},
		{ "slot/linked.bin", true, { "link/linked.bin" }},
		{ "slot", false, { "slot/save.bin", "slot/deep/more.bin", "link/linked.bin" }},
		{ "slot/../slot/", true, { "slot/save.bin", "slot/deep/more.bin", "link/linked.bin" }},
		{ "link", false, { "slot/save.bin", "slot/deep/more.bin", "link/linked.bin" }},
		{ "slot/deep", true, { "slot/deep/more.bin" }},
		{ "slot2", true, { "slot2/save.bin" }},
		{ "top.bin", true, { "top.bin" }},
		{ ".", true, asked },
	};
	int index = 0;
	for ( const Case& c : cases ) {
		const std::string folder = "case" + std::to_string ( ++index );
		ASSERT_TRUE ( mTemp.Write ( folder + "/slot/old.bin", "old" ));
		ASSERT_EQ ( symlink ( "slot", mTemp.Path ( folder + "/link" ).c_str ()), 0 );
		ASSERT_EQ ( zl_chdir ( mTemp.Path ( folder ).c_str ()), 0 );

		std::vector < std::shared_ptr < USAskedSave >> saves;
		for ( const std::string& name : asked ) saves.push_back ( Ask ( name, name ));
		ZLSaveTicket::Settle ( c.path, c.itself );
		for ( const std::string& name : asked ) {
			bool written = std::find ( c.written.begin (), c.written.end (), name ) != c.written.end ();
			EXPECT_EQ ( mTemp.Exists ( folder + "/" + name ), written ) << c.path << ": " << name;
			EXPECT_EQ ( saves [ &name - &asked [ 0 ]]->Withdraw (), !written ) << c.path << ": " << name;
		}
	}
}

// A save one thread writes while another asks for it, as a file operation
// does while the IO thread writes it, is written once: each returns once
// the file holds the bytes.
TEST_F ( USAskedSaveTest, ASaveAskedOnTwoThreadsAtOnceIsOnTheDiskWhenEitherReturns ) {
	const std::string bytes ( 1 << 20, 's' );
	::testing::internal::CaptureStdout ();
	for ( int round = 0; round < 20; ++round ) {
		const std::string name = "save" + std::to_string ( round ) + ".bin";
		std::shared_ptr < USAskedSave > save = Ask ( name, bytes );
		std::atomic < int > ready { 0 };
		bool whole [ 2 ] = { false, false };
		auto write = [ & ]( int which ) {
			ready.fetch_add ( 1 );
			while ( ready.load () < 2 ) {}
			save->Write ();
			whole [ which ] = mTemp.Read ( name ) == bytes;
		};
		std::thread other ( write, 1 );
		write ( 0 );
		other.join ();
		EXPECT_TRUE ( whole [ 0 ] && whole [ 1 ]) << "round " << round;
		EXPECT_FALSE ( save->Withdraw ()) << "round " << round;
	}
	EXPECT_EQ ( ::testing::internal::GetCapturedStdout (), "" );
}

} // namespace
