#include "DebuggerFixture.h"

#include "support/StderrCapture.h"

#include <unistd.h>

#include <climits>
#include <string>
#include <vector>

namespace {

//----------------------------------------------------------------//
std::string StatusFrame () {
	debug::DebugRequestMessage request;
	request.MutableExtension ( debug::request_status );
	return DebugTestClient::Frame ( request );
}

//----------------------------------------------------------------//
// The line the server says a frame it drops with.
std::string BadLengthLine ( uint32_t length ) {
	char line [ 64 ];
	snprintf ( line, sizeof ( line ), "QN2trel: Bad message len 0x%x\n", length );
	return line;
}

//----------------------------------------------------------------//
std::string ExecutablePath () {
	char buffer [ PATH_MAX ];
	ssize_t length = readlink ( "/proc/self/exe", buffer, sizeof ( buffer ));
	return std::string ( buffer, length > 0 ? ( size_t )length : 0 );
}

class DebugServerTest : public DebuggerFixture {};

} // namespace

//----------------------------------------------------------------//
TEST_F ( DebugServerTest, BroadcastAnnouncesPortProcessPathAndName ) {

	for ( const char* name : { "arena", ( const char* )nullptr }) {
		SCOPED_TRACE ( name ? name : "(unnamed)" );
		BroadcastListener listener;
		if ( name ) {
			// a named start holds scripts, not the announcement
			StartDebugger ( name );
		}
		else {
			StartDebugger ();
		}
		uint16_t port = Port ();

		broadcast::status_update update;
		ASSERT_TRUE ( listener.Receive ( getpid (), update ));
		EXPECT_EQ ( update.port (), port );
		EXPECT_EQ ( update.exe_path (), ExecutablePath ());
		EXPECT_EQ ( update.has_instance_name (), name != nullptr );
		if ( name ) {
			EXPECT_EQ ( update.instance_name (), name );
		}

		// the announced port accepts a front end
		DebugTestClient client;
		EXPECT_TRUE ( client.Connect ( update.port ()));

		ScriptDebuggerShutdown ();
		lua_close ( L );
		L = nullptr;
	}
}

//----------------------------------------------------------------//
TEST_F ( DebugServerTest, AnnouncementSocketIsBoundToTheLoopbackAddress ) {

	evutil_socket_t fd = CreateBroadcastSocket ();
	ASSERT_GE ( fd, 0 );
	sockaddr_in address = {};
	socklen_t length = sizeof ( address );
	ASSERT_EQ ( getsockname ( fd, ( sockaddr* )&address, &length ), 0 );
	EXPECT_EQ ( ntohl ( address.sin_addr.s_addr ), ( uint32_t )INADDR_LOOPBACK );
	evutil_closesocket ( fd );
}

//----------------------------------------------------------------//
TEST_F ( DebugServerTest, FramesSplitOrSharingASegmentAreAllHandledInOrder ) {

	StartDebugger ();
	WithClient ([ & ] {
		DebugTestClient client;
		ASSERT_TRUE ( client.Connect ( Port ()));

		std::string frame = StatusFrame ();
		for ( char byte : frame ) {
			ASSERT_TRUE ( client.SendBytes ( std::string ( 1, byte )));
			std::this_thread::sleep_for ( std::chrono::milliseconds ( 3 ));
		}
		// a zero-length frame is an empty request: no answer
		ASSERT_TRUE ( client.SendBytes ( std::string ( 4, '\0' ) + frame + frame ));

		debug::DebugResponseMessage response;
		for ( int i = 0; i < 3; ++i ) {
			ASSERT_TRUE ( client.ReadResponse ( response ));
			EXPECT_TRUE ( response.HasExtension ( debug::status ));
		}
		// nothing else arrives
		timeval shortWait = { 0, 200000 };
		setsockopt ( client.mSocket, SOL_SOCKET, SO_RCVTIMEO, &shortWait, sizeof ( shortWait ));
		EXPECT_FALSE ( client.ReadResponse ( response ));
	});
}

//----------------------------------------------------------------//
TEST_F ( DebugServerTest, LengthOverTheLimitClosesWithAZeroFrame ) {

	StartDebugger ();
	for ( uint32_t length : { 0xFFFFFFFFu, ( 64u << 20 ) + 1 }) {
		SCOPED_TRACE ( length );
		WithClient ([ & ] {
			DebugTestClient client;
			ASSERT_TRUE ( client.Connect ( Port ()));
			std::string header = { ( char )( length >> 24 ), ( char )( length >> 16 ), ( char )( length >> 8 ), ( char )length };
			testing::internal::CaptureStderr ();
			ASSERT_TRUE ( client.SendBytes ( header + "abc" ));
			EXPECT_TRUE ( client.ReadsZeroFrameThenEnd ());
			std::string err = testing::internal::GetCapturedStderr ();
			EXPECT_NE ( err.find ( BadLengthLine ( length )), std::string::npos ) << err;
		});
	}
	EXPECT_FALSE ( ScriptDebugger::Get ()->HasDebugConnections ());
}

//----------------------------------------------------------------//
// Frames that do not parse are dropped, each with its line; the connection
// stays and serves the next. The server stops reading at a bad body and
// reads what waits behind it when more bytes arrive: each write here follows
// the line of the bad body before it, as bytes sent sooner may be read with
// that body.
TEST_F ( DebugServerTest, BadBodiesAreDroppedAndTheConnectionStays ) {

	debug::DebugRequestMessage badStep;
	badStep.MutableExtension ( debug::request_step )->set_kind ( debug::RequestStep::STEP_INTO );
	std::string stepBytes = badStep.SerializeAsString ();
	stepBytes.back () = 3;     // kind 3 is no step kind

	debug::DebugRequestMessage noLine;
	noLine.MutableExtension ( debug::request_breakpoint_add )->set_file ( "main.lua" );

	std::vector < std::string > bodies = {
		"\xff\xff\xff\xff",
		std::string ( 100, '\x0a' ),
		stepBytes,
		noLine.SerializePartialAsString (),
	};

	StartDebugger ();
	WithClient ([ & ] {
		DebugTestClient client;
		ASSERT_TRUE ( client.Connect ( Port ()));
		StderrCapture err;
		std::string said;
		for ( const std::string& body : bodies ) {
			ASSERT_TRUE ( client.SendBytes ( DebugTestClient::Frame ( body )));
			said += BadLengthLine (( uint32_t )body.size ());
			ASSERT_TRUE ( err.WaitFor ( said )) << err.Text ();
		}

		// a Status sent behind a bad body is answered once more bytes arrive, if not before
		ASSERT_TRUE ( client.SendBytes ( DebugTestClient::Frame ( bodies [ 0 ]) + StatusFrame ()));
		said += BadLengthLine (( uint32_t )bodies [ 0 ].size ());
		ASSERT_TRUE ( err.WaitFor ( said )) << err.Text ();
		ASSERT_TRUE ( client.SendBytes ( StatusFrame ()));
		debug::DebugResponseMessage response;
		for ( int i = 0; i < 2; ++i ) {
			ASSERT_TRUE ( client.ReadResponse ( response ));
			EXPECT_TRUE ( response.HasExtension ( debug::status ));
		}
	});
}

//----------------------------------------------------------------//
TEST_F ( DebugServerTest, ManyShortConnectionsLeaveNothingBehind ) {

	StartDebugger ();
	WithClient ([ & ] {
		for ( int i = 0; i < 1000; ++i ) {
			DebugTestClient client;
			ASSERT_TRUE ( client.Connect ( Port ()));
			if ( i % 100 == 0 ) {
				// half a frame, then gone
				client.SendBytes ( StatusFrame ().substr ( 0, 3 ));
			}
		}
		DebugTestClient last;
		ASSERT_TRUE ( last.Connect ( Port ()));
		ASSERT_TRUE ( last.SendBytes ( StatusFrame ()));
		debug::DebugResponseMessage response;
		EXPECT_TRUE ( last.ReadUntil ( debug::status, response ));
	});
	for ( int i = 0; i < 500 && ScriptDebugger::Get ()->HasDebugConnections (); ++i ) {
		std::this_thread::sleep_for ( std::chrono::milliseconds ( 10 ));
	}
	EXPECT_FALSE ( ScriptDebugger::Get ()->HasDebugConnections ());
}

//----------------------------------------------------------------//
// Output piles up for a front end that never reads until it is cut off.
TEST_F ( DebugServerTest, AFrontEndThatNeverReadsIsCutOff ) {

	StartDebugger ();
	DebugTestClient client;
	WithClient ([ & ] { Connect ( client ); });

	std::string line ( 1 << 20, 'x' );
	testing::internal::CaptureStderr ();
	for ( int i = 0; i < 100 && ScriptDebugger::Get ()->HasDebugConnections (); ++i ) {
		ScriptDebuggerLog ( line.c_str ());
	}
	testing::internal::GetCapturedStderr ();
	EXPECT_FALSE ( ScriptDebugger::Get ()->HasDebugConnections ());
}

//----------------------------------------------------------------//
TEST_F ( DebugServerTest, ShutdownSendsEachFrontEndTheZeroFrame ) {

	StartDebugger ();
	DebugTestClient first;
	DebugTestClient second;
	WithClient ([ & ] {
		Connect ( first );
		Connect ( second );
	});
	ScriptDebuggerShutdown ();
	EXPECT_EQ ( ScriptDebugger::Get (), nullptr );
	EXPECT_TRUE ( first.ReadsZeroFrameThenEnd ());
	EXPECT_TRUE ( second.ReadsZeroFrameThenEnd ());
}

//----------------------------------------------------------------//
TEST_F ( DebugServerTest, RequestsDuringShutdownAreHarmless ) {

	StartDebugger ();
	uint16_t port = Port ();
	std::atomic < bool > stop { false };
	std::thread flood ([ & ] {
		DebugTestClient client;
		if ( !client.Connect ( port )) return;
		std::string frames;
		for ( int i = 0; i < 50; ++i ) frames += StatusFrame ();
		while ( !stop && client.SendBytes ( frames )) {}
	});
	std::this_thread::sleep_for ( std::chrono::milliseconds ( 100 ));
	ScriptDebuggerShutdown ();
	stop = true;
	flood.join ();
	EXPECT_EQ ( ScriptDebugger::Get (), nullptr );
}

//----------------------------------------------------------------//
// A front end that hangs up while output is still queued for it: the writes
// that meet its closed socket close the connection and the game goes on,
// where a broken pipe would end the process.
TEST_F ( DebugServerTest, AFrontEndThatHangsUpDoesNotEndTheGame ) {

	StartDebugger ();
	DebugTestClient client;
	WithClient ([ & ] { Connect ( client ); });

	// it never reads: the server gives up on it and writes out what is queued
	std::string line ( 1 << 20, 'x' );
	testing::internal::CaptureStderr ();
	for ( int i = 0; i < 100 && ScriptDebugger::Get ()->HasDebugConnections (); ++i ) {
		ScriptDebuggerLog ( line.c_str ());
	}
	testing::internal::GetCapturedStderr ();

	// then it hangs up: its sending side first, then the socket with bytes
	// unread, which resets the connection
	shutdown ( client.mSocket, SHUT_WR );
	std::this_thread::sleep_for ( std::chrono::milliseconds ( 50 ));
	client.Close ();
	std::this_thread::sleep_for ( std::chrono::milliseconds ( 200 ));

	ScriptDebuggerShutdown ();
	EXPECT_EQ ( ScriptDebugger::Get (), nullptr );
}
