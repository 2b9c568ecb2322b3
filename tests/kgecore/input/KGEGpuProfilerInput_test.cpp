/*
 * Runs a GPU profiler with real loopback clients and checks both directions: captures streamed
 * out, and key press messages that end up in the input manager's queue. Tests run frames until the
 * expected effect shows, since the bytes need time to cross the socket. A key press then needs a
 * Step as well before scripts can see it. Other tests cover bad input, a second client, a taken
 * port and the idle time-out, and the last one polls a server directly, without a profiler.
 */
#include "InputFixture.h"
#include "kgecore/profile/KGEGpuProfiler.h"
#include "support/LoopbackClient.h"
#include "support/TempDir.h"
#include "support/TestClock.h"
#include "zlcore/zl_dir.h"

#include <filesystem>
#include <thread>

namespace {

// Frames are run until the condition holds, with a pause between them so
// the loopback traffic can move; the bound only ends a failing test.
const int kMaxFrames = 5000;

//----------------------------------------------------------------//
// A GPU profiler of its own on an ephemeral 127.0.0.1 port, beside the
// input fixture's keyboard, and a client of its server.
class KGEGpuProfilerInputTest : public InputFixture {
protected:

	// Port 0 lets the system choose a free one, so clients must ask GetPort for the real number.
	KGEGpuProfiler  mProfiler { 0 };

	void Frame () {
		mProfiler.BeginFrame ();
		mProfiler.EndFrame ();
	}

	// The condition is checked after a frame, so one frame runs even if it already holds. Giving
	// up takes 5000 pauses of a millisecond, at least five seconds.
	template < typename CONDITION >
	bool FramesUntil ( CONDITION condition ) {
		for ( int i = 0; i < kMaxFrames; ++i ) {
			this->Frame ();
			if ( condition ()) return true;
			std::this_thread::sleep_for ( std::chrono::milliseconds ( 1 ));
		}
		return false;
	}

	// IsConnected covers only the client's end, so frames run until the server has taken the
	// connection. HasClient does not tell clients apart: with another one still being served this
	// would return true at once.
	bool Connect ( LoopbackClient& client ) {
		return client.IsConnected () && this->FramesUntil ([ this ]{ return mProfiler.GetServer ().HasClient (); });
	}

	// The capture the client asks for, as it arrives.
	std::string StreamedCapture ( LoopbackClient& client ) {
		std::string received;
		if ( !client.Send ( "capturefullgpuframe" )) return "";
		// The text may come in pieces, so received grows over many frames until the closing tag is
		// in it. The result is ignored on purpose: after a time-out the caller gets the partial
		// text and its own checks fail on it.
		this->FramesUntil ([ & ]{
			client.Receive ( received );
			return received.find ( "</GpuFrameCapture>\n" ) != std::string::npos;
		});
		return received;
	}
};

//----------------------------------------------------------------//
TEST_F ( KGEGpuProfilerInputTest, TheClientReceivesAStreamedCaptureAndItsKeyPressesReachTheKeyboard ) {

	ASSERT_TRUE ( mProfiler.GetServer ().IsListening ());
	LoopbackClient client ( mProfiler.GetServer ().GetPort ());
	ASSERT_TRUE ( this->Connect ( client ));
	EXPECT_EQ ( mProfiler.GetServer ().GetClientAddress (), "127.0.0.1" );

	std::string capture = this->StreamedCapture ( client );
	EXPECT_EQ ( capture.find ( "<GpuFrameCapture version=\"1\" type=\"Frame\">\n" ), 0u ) << capture;
	// Searching from index 1 passes over the tag at 0, so a match would mean that a second capture
	// had begun.
	EXPECT_EQ ( capture.find ( "<GpuFrameCapture", 1 ), std::string::npos );
	// The closing tag with its newline is 19 characters long; a shorter text would make the
	// unsigned subtraction below wrap around.
	ASSERT_GE ( capture.size (), 19u );
	EXPECT_EQ ( capture.substr ( capture.size () - 19 ), "</GpuFrameCapture>\n" );

	ASSERT_TRUE ( client.Send ( "keypress:a" ));
	ASSERT_TRUE ( this->FramesUntil ([ this ]{ return mInputMgr->GetQueuedBytes () > 0; }));
	// One message queues both a press and a release, so its size is measured here and the next
	// wait is for twice as much. At 8 bytes a key event that is 16, then 32.
	u32 onePress = mInputMgr->GetQueuedBytes ();
	ASSERT_TRUE ( client.Send ( "keypress:F5" ));
	ASSERT_TRUE ( this->FramesUntil ([ & ]{ return mInputMgr->GetQueuedBytes () >= 2 * onePress; }));
	Step ();
	// Both messages were replayed by the same step, so the per-step flags of the two keys can be
	// read together. F5 has the key code 263.
	Script (
		"local k = device.keyboard\n"
		"assert ( k:keyDown ( 'a' ) and k:keyUp ( 'a' ) and not k:keyIsDown ( 'a' ))\n"
		"assert ( k:keyDown ( 263 ) and k:keyUp ( 263 ))\n"
	);
}

//----------------------------------------------------------------//
TEST_F ( KGEGpuProfilerInputTest, GarbageLongLinesAndADisconnectDuringACaptureLeaveTheServerServing ) {

	{
		LoopbackClient client ( mProfiler.GetServer ().GetPort ());
		ASSERT_TRUE ( this->Connect ( client ));
		static const char garbage [] = "\n\xff\x01garbage\0keypress:ab";
		// The garbage holds a zero byte, at which a plain C string would end, so its length is
		// passed; the - 1 leaves out only the literal's own terminator.
		ASSERT_TRUE ( client.Send ( std::string ( 10 * 1024, 'k' ) + std::string ( garbage, sizeof ( garbage ) - 1 )));
		// There is no event to wait for when nothing should happen, so a fixed number of frames
		// gives the server its chances to read the data.
		for ( int i = 0; i < 100; ++i ) this->Frame ();
		EXPECT_EQ ( mInputMgr->GetQueuedBytes (), 0u );

		ASSERT_TRUE ( client.Send ( "capturefullgpuframe" ));
		// The client goes out of scope after two frames without waiting for the closing tag, which
		// is how the connection gets dropped during the capture.
		this->Frame ();
		this->Frame ();
	}
	// The old client has to be gone before the next Connect, which would otherwise take it for the
	// new one.
	EXPECT_TRUE ( this->FramesUntil ([ this ]{ return !mProfiler.GetServer ().HasClient (); }));
	for ( int i = 0; i < 4; ++i ) this->Frame ();

	LoopbackClient next ( mProfiler.GetServer ().GetPort ());
	ASSERT_TRUE ( this->Connect ( next ));
	EXPECT_NE ( this->StreamedCapture ( next ).find ( "</GpuFrameCapture>" ), std::string::npos );
}

//----------------------------------------------------------------//
TEST_F ( KGEGpuProfilerInputTest, ASecondClientIsServedOnlyAfterTheFirstLeaves ) {

	LoopbackClient first ( mProfiler.GetServer ().GetPort ());
	ASSERT_TRUE ( this->Connect ( first ));
	LoopbackClient second ( mProfiler.GetServer ().GetPort ());
	// The system completes the connection while it waits in the listen queue, so the second client
	// counts as connected before the server has taken it.
	ASSERT_TRUE ( second.IsConnected ());

	ASSERT_TRUE ( second.Send ( "keypress:b" ));
	for ( int i = 0; i < 50; ++i ) this->Frame ();
	EXPECT_EQ ( mInputMgr->GetQueuedBytes (), 0u );

	first.Close ();
	// The message sent earlier was held back, not lost: it arrives without being sent again once
	// the first client has closed.
	ASSERT_TRUE ( this->FramesUntil ([ this ]{ return mInputMgr->GetQueuedBytes () > 0; }));
	Step ();
	Script ( "assert ( device.keyboard:keyDown ( 'b' ))" );
}

//----------------------------------------------------------------//
TEST_F ( KGEGpuProfilerInputTest, WithThePortTakenTheServerIsOffAndFileCapturesStillWork ) {

	u16 port = 0;
	// This socket keeps the port occupied while the profiler is constructed and tries to listen on
	// it.
	int holder = LoopbackClient::ListenAnywhere ( port );
	KGEGpuProfiler profiler ( port );
	EXPECT_FALSE ( profiler.GetServer ().IsListening ());
	close ( holder );

	TempDir temp;
	// The capture file goes to the current directory, so the test moves into a temporary one
	// before asking for it.
	ASSERT_EQ ( zl_chdir ( temp.Path ().c_str ()), 0 );
	profiler.RequestCapture ( false );
	for ( int i = 0; i < 4; ++i ) {
		profiler.BeginFrame ();
		profiler.EndFrame ();
	}
	int files = 0;
	for ( const auto& entry : std::filesystem::directory_iterator ( temp.Path ())) {
		// The prefix is 11 characters long and compare gives 0 on a match, so a matching name adds
		// one to the count.
		files += entry.path ().filename ().string ().compare ( 0, 11, "GpuCapture_" ) == 0;
	}
	EXPECT_EQ ( files, 1 );
}

//----------------------------------------------------------------//
// Only a program that asks for the server gets one: tests and benchmarks
// open no port.
TEST_F ( KGEGpuProfilerInputTest, TheProcesssProfilerOpensNoServerUnlessAsked ) {
	EXPECT_FALSE ( KGEGpuProfiler::Get ().GetServer ().IsListening ());
}

//----------------------------------------------------------------//
// What a client sends is logged a message a line, cut short; a client that
// sends and takes nothing for the time-out is dropped, and the next served.
TEST_F ( KGEGpuProfilerInputTest, AnIdleClientIsDroppedAndItsMessagesAreLoggedShort ) {

	TestClock::Scope clock;
	LoopbackClient client ( mProfiler.GetServer ().GetPort ());
	ASSERT_TRUE ( this->Connect ( client ));
	LuaReports::Lines ().clear ();
	ASSERT_TRUE ( client.Send ( std::string ( 200, 'k' ) + "\n\x01tail" ));
	auto received = []{
		std::vector < std::string > lines;
		for ( const std::string& line : LuaReports::Lines ()) {
			if ( line.find ( "received a message from" ) != std::string::npos ) lines.push_back ( line );
		}
		return lines;
	};
	// The filter runs again after each frame, because the log line appears only once the server
	// has read the message.
	ASSERT_TRUE ( this->FramesUntil ([ & ]{ return !received ().empty (); }));
	for ( const std::string& line : received ()) {
		// The first part alone is 200 characters, so a line under 100 shows the cut. A newline is
		// accepted only as the last character, so the one inside the message must not come
		// through.
		EXPECT_LT ( line.size (), 100u ) << line;
		size_t lineEnd = line.find ( '\n' );
		EXPECT_TRUE (( lineEnd == std::string::npos ) || ( lineEnd == line.size () - 1 )) << line;
	}

	// The two advances lie on either side of the limit: CLIENT_TIMEOUT - 1, then 2 more, which
	// makes CLIENT_TIMEOUT + 1. A frame follows each so that the server acts on the new time.
	TestClock::Advance ( KGEGpuProfilerServer::CLIENT_TIMEOUT - 1.0 );
	this->Frame ();
	EXPECT_TRUE ( mProfiler.GetServer ().HasClient ());
	TestClock::Advance ( 2.0 );
	this->Frame ();
	EXPECT_FALSE ( mProfiler.GetServer ().HasClient ());

	LoopbackClient next ( mProfiler.GetServer ().GetPort ());
	EXPECT_TRUE ( this->Connect ( next ));
}

//----------------------------------------------------------------//
TEST ( KGEGpuProfilerServerTest, ASlowClientNeverStallsTheSenderAndItsQueueIsBounded ) {

	KGEGpuProfilerServer server;
	ASSERT_TRUE ( server.Listen ( 0 ));
	LoopbackClient client ( server.GetPort ());
	std::string message;
	// With no profiler running frames, the test has to call Poll itself for the server to take the
	// client.
	for ( int i = 0; ( i < kMaxFrames ) && !server.HasClient (); ++i ) {
		server.Poll ( message );
		std::this_thread::sleep_for ( std::chrono::milliseconds ( 1 ));
	}
	ASSERT_TRUE ( server.HasClient ());

	// The client reads nothing: the text waits in the queue, the call returns.
	const size_t size = 8 * 1024 * 1024;
	EXPECT_TRUE ( server.Send ( std::string ( size, 'x' )));
	EXPECT_GT ( server.GetQueuedBytes (), 0u );
	// The queue already holds part of the first message, so this one would take it past the limit.
	// It is refused whole: no 'y' may turn up in the text compared below.
	EXPECT_FALSE ( server.Send ( std::string ( KGEGpuProfilerServer::MAX_QUEUED_BYTES, 'y' )));

	std::string received;
	// One thread serves both ends, so the calls alternate: Poll moves queued text into the socket
	// and Receive makes room for more.
	for ( int i = 0; ( i < kMaxFrames ) && ( received.size () < size ); ++i ) {
		server.Poll ( message );
		client.Receive ( received );
	}
	EXPECT_EQ ( received, std::string ( size, 'x' ));
	EXPECT_EQ ( server.GetQueuedBytes (), 0u );
}

} // namespace
