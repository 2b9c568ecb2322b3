/*
 * Drives the debugger through real client connections and checks what front ends hear and when the
 * game is held. WithClient runs the front end's part beside the game's part, which a test can
 * supply as a second lambda when it needs its own loop, script or error. A pause keeps the game's
 * side waiting until a Continue arrives, so client code must send one before the game's part can
 * finish. Status messages are the common way to see which state has been reached.
 */
#include "DebuggerFixture.h"

#include <string>

namespace {

class ScriptDebuggerTest : public DebuggerFixture {
protected:

	//----------------------------------------------------------------//
	// Asks for Status until the game reports itself paused.
	debug::Status WaitPaused ( DebugTestClient& client ) {
		debug::DebugResponseMessage response;
		// Gives up after 500 rounds, at least 5 seconds of sleeping at 10 ms each, or when the
		// connection fails. It then returns the last status it has, paused or not, so callers must
		// check the state themselves.
		for ( int i = 0; i < 500; ++i ) {
			if ( !client.SendEmpty ( debug::request_status ) || !client.ReadUntil ( debug::status, response )) break;
			if ( response.GetExtension ( debug::status ).state () == debug::Status::PAUSED ) break;
			std::this_thread::sleep_for ( std::chrono::milliseconds ( 10 ));
		}
		return response.GetExtension ( debug::status );
	}

	//----------------------------------------------------------------//
	int GlobalNumber ( const char* name ) {
		lua_getglobal ( L, name );
		// A global that is not set reads as 0, so a test should expect some other number.
		int value = ( int )lua_tointeger ( L, -1 );
		lua_pop ( L, 1 );
		return value;
	}
};

} // namespace

//----------------------------------------------------------------//
TEST_F ( ScriptDebuggerTest, StatusWhileRunningAnswersTheAskerOnly ) {

	StartDebugger ();
	WithClient ([ & ] {
		DebugTestClient asker;
		DebugTestClient other;
		Connect ( asker );
		Connect ( other );
		ASSERT_TRUE ( asker.SendEmpty ( debug::request_status ));
		debug::DebugResponseMessage response;
		ASSERT_TRUE ( asker.ReadUntil ( debug::status, response ));
		const debug::Status& status = response.GetExtension ( debug::status );
		EXPECT_EQ ( status.state (), debug::Status::RUNNING );
		EXPECT_EQ ( status.stack_size (), 0 );
		// A thread's id is the address of its lua_State.
		EXPECT_EQ ( status.thread_id (), ( uint64_t )( uintptr_t )L );

		// Nothing should arrive here, so the read needs a short limit: 0 s and 200000 µs, or 200
		// ms. The failed read is then the expected outcome.
		timeval shortWait = { 0, 200000 };
		setsockopt ( other.mSocket, SOL_SOCKET, SO_RCVTIMEO, &shortWait, sizeof ( shortWait ));
		EXPECT_FALSE ( other.ReadResponse ( response ));
	});
}

//----------------------------------------------------------------//
// A Pause handled by the frame's poll holds the main thread until Continue;
// both front ends hear of both moves.
TEST_F ( ScriptDebuggerTest, PauseAndContinueReachEveryFrontEnd ) {

	StartDebugger ();
	WithClient ([ & ] {
		DebugTestClient first;
		DebugTestClient second;
		// Both clients connect before the request is sent, so that both are there to be told of
		// the pause.
		Connect ( first );
		Connect ( second );

		ASSERT_TRUE ( first.SendEmpty ( debug::request_pause ));
		for ( DebugTestClient* client : { &first, &second }) {
			debug::DebugResponseMessage response;
			ASSERT_TRUE ( client->ReadUntil ( debug::status, response ));
			EXPECT_EQ ( response.GetExtension ( debug::status ).state (), debug::Status::PAUSED );
		}
		EXPECT_TRUE ( ScriptDebugger::Get ()->IsPaused ());

		// The other client resumes the game: Continue need not come from the one that asked for
		// the pause.
		ASSERT_TRUE ( second.SendEmpty ( debug::request_continue ));
		for ( DebugTestClient* client : { &first, &second }) {
			debug::DebugResponseMessage response;
			ASSERT_TRUE ( client->ReadUntil ( debug::status, response ));
			EXPECT_EQ ( response.GetExtension ( debug::status ).state (), debug::Status::RUNNING );
		}
	});
	EXPECT_FALSE ( ScriptDebugger::Get ()->IsPaused ());
}

//----------------------------------------------------------------//
// Continue inside the pausing message waits for another Continue.
TEST_F ( ScriptDebuggerTest, PauseAndContinueInOneMessagePauses ) {

	StartDebugger ();
	WithClient ([ & ] {
		DebugTestClient client;
		Connect ( client );
		debug::DebugRequestMessage both;
		// Calling MutableExtension is enough to mark a request as present, even though no field in
		// it is set.
		both.MutableExtension ( debug::request_pause );
		both.MutableExtension ( debug::request_continue );
		ASSERT_TRUE ( client.Send ( both ));
		EXPECT_EQ ( WaitPaused ( client ).state (), debug::Status::PAUSED );
		ASSERT_TRUE ( client.SendEmpty ( debug::request_continue ));
	});
	EXPECT_FALSE ( ScriptDebugger::Get ()->IsPaused ());
}

//----------------------------------------------------------------//
// A Pause while paused holds the game in a second paused loop inside the
// first; one Continue ends both, and the frames run again.
TEST_F ( ScriptDebuggerTest, ASecondPauseNestsAndOneContinueEndsBoth ) {

	StartDebugger ();
	// The two flags pass between the front end's part and the game's part, which run at the same
	// time, so they are atomic.
	std::atomic < bool > continued { false };
	std::atomic < bool > framesRun { false };
	WithClient ([ & ] {
		DebugTestClient client;
		Connect ( client );
		debug::DebugResponseMessage response;
		// The second request goes out only after the first PAUSED has been read, so it reaches a
		// game that is already held.
		for ( int pause = 0; pause < 2; ++pause ) {
			ASSERT_TRUE ( client.SendEmpty ( debug::request_pause ));
			ASSERT_TRUE ( client.ReadUntil ( debug::status, response ));
			EXPECT_EQ ( response.GetExtension ( debug::status ).state (), debug::Status::PAUSED );
		}
		ASSERT_TRUE ( client.SendEmpty ( debug::request_continue ));
		ASSERT_TRUE ( client.ReadUntil ( debug::status, response ));
		EXPECT_EQ ( response.GetExtension ( debug::status ).state (), debug::Status::RUNNING );
		// Set only after RUNNING was read, so the game's loop keeps polling through both pauses.
		// If Continue had ended only the inner one, ScriptDebuggerPoll would not return and
		// framesRun would stay false for the whole wait of about 1 second.
		continued = true;
		for ( int i = 0; i < 100 && !framesRun; ++i ) {
			std::this_thread::sleep_for ( std::chrono::milliseconds ( 10 ));
		}
		EXPECT_TRUE ( framesRun );
	}, [ & ] {
		while ( !continued ) {
			ScriptDebuggerPoll ();
			std::this_thread::sleep_for ( std::chrono::milliseconds ( 2 ));
		}
		framesRun = true;
	});
	EXPECT_FALSE ( ScriptDebugger::Get ()->IsPaused ());
}

//----------------------------------------------------------------//
// A named start holds the next script at its first line until Continue.
TEST_F ( ScriptDebuggerTest, NamedStartHoldsTheFirstLineUntilContinue ) {

	StartDebugger ( "held" );
	WithClient ([ & ] {
		DebugTestClient client;
		ASSERT_TRUE ( client.Connect ( Port ()));
		// The script may not have been started yet when the client connects, so the status is
		// asked for repeatedly.
		debug::Status status = WaitPaused ( client );
		ASSERT_EQ ( status.state (), debug::Status::PAUSED );
		ASSERT_GE ( status.stack_size (), 1 );
		// Entry 0 is the innermost call. The source keeps its leading '=', just as the name was
		// given to luaL_loadbuffer.
		EXPECT_EQ ( status.stack ( 0 ).source (), "=script" );
		EXPECT_EQ ( status.stack ( 0 ).currentline (), 1 );
		EXPECT_EQ ( status.stack ( 0 ).what (), "main" );
		ASSERT_TRUE ( client.SendEmpty ( debug::request_continue ));
	}, [ & ] {
		const char* script = "first = 1\nsecond = 2\n";
		ASSERT_EQ ( luaL_loadbuffer ( L, script, strlen ( script ), "=script" ), 0 );
		// This call returns only after the front end's Continue; second is then set, which shows
		// that the script ran on past its first line.
		ASSERT_EQ ( lua_pcall ( L, 0, 0, 0 ), 0 );
	});
	EXPECT_EQ ( GlobalNumber ( "second" ), 2 );
}

//----------------------------------------------------------------//
TEST_F ( ScriptDebuggerTest, LogLinesReachFrontEndsOnlyWhileConnected ) {

	StartDebugger ();
	// Logged before anyone connects, this line is dropped and not kept for later: the first
	// message the client reads below is "a line".
	ScriptDebuggerLog ( "nobody hears this" );
	// Declared outside WithClient so that the connection stays open for the log calls that follow
	// it.
	DebugTestClient client;
	WithClient ([ & ] { Connect ( client ); });

	ScriptDebuggerLog ( "a line" );
	// The text is 200 + 2 = 202 characters long and must arrive uncut.
	ScriptDebuggerLogFormat ( "%s %d", std::string ( 200, 'y' ).c_str (), 7 );

	debug::DebugResponseMessage response;
	// ReadResponse takes the very next message, so a stray one before the log line would fail the
	// test.
	ASSERT_TRUE ( client.ReadResponse ( response ));
	EXPECT_EQ ( response.GetExtension ( debug::log_output ).text (), "a line" );
	ASSERT_TRUE ( client.ReadResponse ( response ));
	EXPECT_EQ ( response.GetExtension ( debug::log_output ).text (), std::string ( 200, 'y' ) + " 7" );
}

//----------------------------------------------------------------//
// Without a front end the game goes on (the host prints the error); the next
// Status reports it as not running.
TEST_F ( ScriptDebuggerTest, ErrorWithoutFrontEndGoesOnPaused ) {

	StartDebugger ();
	EXPECT_FALSE ( ScriptDebuggerHasConnection ());
	testing::internal::CaptureStdout ();
	// Returns at once although the debugger then counts as paused. The empty capture shows that it
	// prints nothing itself.
	ScriptDebuggerOnError ( "main.lua:3: boom", L, 1 );
	EXPECT_EQ ( testing::internal::GetCapturedStdout (), "" );
	EXPECT_TRUE ( ScriptDebugger::Get ()->IsPaused ());

	WithClient ([ & ] {
		DebugTestClient client;
		Connect ( client );
		EXPECT_TRUE ( ScriptDebuggerHasConnection ());
		EXPECT_EQ ( WaitPaused ( client ).state (), debug::Status::PAUSED );
		// The paused state left by the error is cleared by an ordinary Continue.
		ASSERT_TRUE ( client.SendEmpty ( debug::request_continue ));
		debug::DebugResponseMessage response;
		ASSERT_TRUE ( client.ReadUntil ( debug::status, response ));
		EXPECT_EQ ( response.GetExtension ( debug::status ).state (), debug::Status::RUNNING );
	});
}

//----------------------------------------------------------------//
// With a front end, the error is sent with the stack and the game waits.
TEST_F ( ScriptDebuggerTest, ErrorWithFrontEndSendsItAndWaits ) {

	StartDebugger ();
	WithClient ([ & ] {
		DebugTestClient client;
		ASSERT_TRUE ( client.Connect ( Port ()));
		debug::DebugResponseMessage response;
		ASSERT_TRUE ( client.ReadUntil ( debug::error, response ));
		const debug::Error& error = response.GetExtension ( debug::error );
		// The message, level and thread arrive as they were passed to ScriptDebuggerOnError.
		EXPECT_EQ ( error.message (), "boom" );
		EXPECT_EQ ( error.level (), 1 );
		EXPECT_EQ ( error.thread_id (), ( uint64_t )( uintptr_t )L );
		ASSERT_TRUE ( client.SendEmpty ( debug::request_continue ));
	}, [ & ] {
		// Polls until the front end is connected, because an error raised earlier would neither be
		// sent nor wait.
		while ( !ScriptDebugger::Get ()->HasDebugConnections ()) {
			ScriptDebuggerPoll ();
		}
		testing::internal::CaptureStdout ();
		// Blocks until Continue arrives, so the capture covers the whole pause.
		ScriptDebuggerOnError ( "boom", L, 1 );
		EXPECT_EQ ( testing::internal::GetCapturedStdout (), "" );
	});
}

//----------------------------------------------------------------//
TEST_F ( ScriptDebuggerTest, EntryPointsWithoutADebuggerDoNothing ) {
	// A bare state with no debugger started. Its stack is empty, so -1 names no thread, and
	// ScriptDebuggerRegisterThread has to return before it looks at the index.
	L = luaL_newstate ();
	ScriptDebuggerPoll ();
	ScriptDebuggerLog ( "line" );
	ScriptDebuggerRegisterThread ( L, -1 );
	ScriptDebuggerShutdown ();
	EXPECT_EQ ( ScriptDebugger::Get (), nullptr );
}
