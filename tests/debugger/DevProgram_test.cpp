// The development program under a front end: found through its announcement,
// held at the first line of the script named after "--debug", paused with its
// window open, let go by Continue.
#include "DebugTestClient.h"

#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

namespace {

//----------------------------------------------------------------//
// The program with its standard output in a file; killed if the test leaves early.
class DevProgram {
public:

	// Zero means there is no child to reap: Start sets it, Wait clears it and the destructor tests
	// it.
	pid_t           mPid = 0;
	// Members are destroyed after the destructor's body, so the folder outlives the program that
	// writes into it.
	TempDir         mFolder;

	//----------------------------------------------------------------//
	bool Start ( const std::vector < std::string >& args, const std::string& display ) {

		std::string output = mFolder.Path ( "out.txt" );
		posix_spawn_file_actions_t actions;
		posix_spawn_file_actions_init ( &actions );
		// Descriptor 1 is opened in the child; its standard error stays that of the test.
		posix_spawn_file_actions_addopen ( &actions, 1, output.c_str (), O_WRONLY | O_CREAT | O_TRUNC, 0644 );

		std::vector < std::string > strings = { KGE_DEV_PROGRAM };
		strings.insert ( strings.end (), args.begin (), args.end ());
		// This is the child's whole environment, nothing is inherited. Leak detection is off
		// because a leak report at exit would change the exit status the tests compare with 0.
		std::vector < std::string > environment = { "DISPLAY=" + display, "ASAN_OPTIONS=detect_leaks=0" };
		const char* authority = getenv ( "XAUTHORITY" );     // a display of xvfb-run's asks for it
		if ( authority && !display.empty ()) environment.push_back ( std::string ( "XAUTHORITY=" ) + authority );
		// The pointers below point into the strings, so both string vectors must be complete
		// first: a later push_back could move them.
		std::vector < char* > argv;
		std::vector < char* > envp;
		for ( std::string& arg : strings ) argv.push_back ( &arg [ 0 ]);
		for ( std::string& entry : environment ) envp.push_back ( &entry [ 0 ]);
		argv.push_back ( nullptr );
		envp.push_back ( nullptr );

		bool started = posix_spawn ( &mPid, KGE_DEV_PROGRAM, &actions, nullptr, argv.data (), envp.data ()) == 0;
		posix_spawn_file_actions_destroy ( &actions );
		return started;
	}

	//----------------------------------------------------------------//
	// The exit status, or -1 when it did not end normally.
	int Wait () {
		int status = 0;
		if ( waitpid ( mPid, &status, 0 ) != mPid ) return -1;
		// Once reaped, the pid may be given to another process, so it is forgotten and the
		// destructor cannot kill a stranger.
		mPid = 0;
		// Death by a signal gives -1, so a crash fails a test that expects 0.
		return WIFEXITED ( status ) ? WEXITSTATUS ( status ) : -1;
	}

	//----------------------------------------------------------------//
	std::string Output () {
		std::ifstream in ( mFolder.Path ( "out.txt" ));
		return std::string (( std::istreambuf_iterator < char >( in )), std::istreambuf_iterator < char >());
	}

	//----------------------------------------------------------------//
	~DevProgram () {
		if ( mPid ) {
			kill ( mPid, SIGKILL );
			// Reaps the killed child, which would otherwise remain a zombie while the test program
			// runs.
			Wait ();
		}
	}
};

//----------------------------------------------------------------//
debug::Status AskStatus ( DebugTestClient& client ) {
	debug::DebugResponseMessage response;
	// ASSERT needs a void function, so failures are recorded with EXPECT and the caller gets an
	// empty Status, with no stack.
	EXPECT_TRUE ( client.SendEmpty ( debug::request_status ));
	EXPECT_TRUE ( client.ReadUntil ( debug::status, response ));
	return response.GetExtension ( debug::status );
}

//----------------------------------------------------------------//
// With a frame level, the frame's locals are visible by name.
double EvaluateNumber ( DebugTestClient& client, const std::string& text, int frame = -1 ) {
	// Sends one evaluation and waits for its result; responses that arrive before it are dropped.
	// The id is the same each time, so a second evaluation must not be sent before the first is
	// answered. Anything but exactly one value gives -1, and callers that run a statement such as
	// "quit = true" ignore the return value.
	debug::DebugRequestMessage request;
	request.MutableExtension ( debug::request_evaluate )->set_id ( 1 );
	request.MutableExtension ( debug::request_evaluate )->set_text ( text );
	// A negative frame is left out of the message instead of being sent as -1.
	if ( frame >= 0 ) {
		request.MutableExtension ( debug::request_evaluate )->set_frame_level ( frame );
	}
	debug::DebugResponseMessage response;
	EXPECT_TRUE ( client.Send ( request ));
	EXPECT_TRUE ( client.ReadUntil ( debug::evaluation_result, response ));
	const debug::EvaluationResult& result = response.GetExtension ( debug::evaluation_result );
	return result.values_size () == 1 ? result.values ( 0 ).number_value () : -1;
}

//----------------------------------------------------------------//
void RunHeldScript ( const char* ending ) {

	DevProgram program;
	std::string script = program.mFolder.Path ( "held.lua" );
	// The temporary stream is destroyed at the end of this statement, which flushes and closes the
	// file before the program starts.
	std::ofstream ( script ) << "print ( 'script ran' )\n" << ending;

	// Joins the group before the program starts, so that its first announcement is not missed.
	BroadcastListener listener;
	ASSERT_TRUE ( program.Start ({ "--debug", "arena", script }, "" ));

	broadcast::status_update update;
	ASSERT_TRUE ( listener.Receive ( program.mPid, update ));
	EXPECT_EQ ( update.instance_name (), "arena" );

	DebugTestClient client;
	ASSERT_TRUE ( client.Connect (( uint16_t )update.port ()));
	debug::Status status;
	// The server can answer before the script is held, with an empty stack, so the Status is asked
	// for again, up to 500 times.
	for ( int i = 0; i < 500 && status.stack_size () == 0; ++i ) {
		status = AskStatus ( client );
		std::this_thread::sleep_for ( std::chrono::milliseconds ( 10 ));
	}
	EXPECT_EQ ( status.state (), debug::Status::PAUSED );
	ASSERT_GE ( status.stack_size (), 1 );
	// Lua marks the source of a chunk loaded from a file with a leading "@".
	EXPECT_EQ ( status.stack ( 0 ).source (), "@" + script );
	EXPECT_EQ ( status.stack ( 0 ).currentline (), 1 );
	EXPECT_EQ ( program.Output (), "" );

	ASSERT_TRUE ( client.SendEmpty ( debug::request_continue ));
	EXPECT_TRUE ( client.ReadsZeroFrameThenEnd ());
	EXPECT_EQ ( program.Wait (), 0 );
	EXPECT_EQ ( program.Output (), "script ran\n" );
}

//----------------------------------------------------------------//
// Writes the script, starts the program on the display with it, and connects
// the client to the port the program announces.
bool StartAndConnect ( DevProgram& program, const std::string& script, const std::string& text, const char* display,
	DebugTestClient& client, broadcast::status_update& update ) {

	std::ofstream ( script ) << text;
	BroadcastListener listener;
	// The order matters: Start sets the pid Receive filters by, and Receive fills in the port
	// Connect needs. A step that fails skips the rest.
	return program.Start ({ script }, display ) && listener.Receive ( program.mPid, update ) && client.Connect (( uint16_t )update.port ());
}

} // namespace

//----------------------------------------------------------------//
// However the script ends the game, the front end gets its zero frame.
TEST ( DevProgramTest, DebugNameHoldsTheScriptUntilContinue ) {

	for ( const char* ending : { "", "os.exit ( 0 )\n", "KGESim.exit ()\n" }) {
		SCOPED_TRACE ( ending );
		// A failed ASSERT inside returns from RunHeldScript alone, so the remaining endings are
		// still tried.
		RunHeldScript ( ending );
	}
}

//----------------------------------------------------------------//
// While paused the window's events are handled but no frame runs; coroutines
// the engine makes once the debugger exists are in the thread registry.
TEST ( DevProgramTest, PauseHoldsTheFramesOfAWindow ) {

	const char* display = getenv ( "DISPLAY" );
	if ( !display || !display [ 0 ]) GTEST_SKIP () << "no display";

	DevProgram program;
	std::string script = program.mFolder.Path ( "frames.lua" );
	// Both frames and quit are globals, so evaluations reach them without a frame level. The outer
	// coroutine starts a second one that yields forever, counts a frame at each resume and exits
	// the game once quit is set.
	std::string text =
		"KGESim.openWindow ( 'paused', 64, 48 )\n"
		"frames = 0\n"
		"KGECoroutine.new ():run ( function ()\n"
		"\tKGECoroutine.new ():run ( function () while true do coroutine.yield () end end )\n"
		"\twhile not quit do\n"
		"\t\tframes = frames + 1\n"
		"\t\tcoroutine.yield ()\n"
		"\tend\n"
		"\tKGESim.exit ()\n"
		"end )\n";

	DebugTestClient client;
	broadcast::status_update update;
	ASSERT_TRUE ( StartAndConnect ( program, script, text, display, client, update ));
	EXPECT_FALSE ( update.has_instance_name ());
	double running = 0;
	// The count must be seen to advance first, or a standstill after the pause would prove
	// nothing.
	for ( int i = 0; i < 500 && running < 3; ++i ) {
		running = EvaluateNumber ( client, "frames" );
		std::this_thread::sleep_for ( std::chrono::milliseconds ( 10 ));
	}
	ASSERT_GE ( running, 3 );

	ASSERT_TRUE ( client.SendEmpty ( debug::request_pause ));
	// Sent behind the pause on the same connection, this reading is the mark that may not move
	// during the 300 ms.
	double paused = EvaluateNumber ( client, "frames" );
	std::this_thread::sleep_for ( std::chrono::milliseconds ( 300 ));
	EXPECT_EQ ( EvaluateNumber ( client, "frames" ), paused );
	EXPECT_EQ ( AskStatus ( client ).state (), debug::Status::PAUSED );
	// Counts the registry's entries: the script's two coroutines make 2, and more are allowed.
	EXPECT_GE ( EvaluateNumber ( client, "local n = 0 for _ in pairs ( QN2trel._t ) do n = n + 1 end return n" ), 2 );

	// the script ends the process itself, with the connection
	EvaluateNumber ( client, "quit = true" );
	// With quit already set during the pause, the counting loop ends when its coroutine is next
	// resumed.
	ASSERT_TRUE ( client.SendEmpty ( debug::request_continue ));
	EXPECT_TRUE ( client.ReadsZeroFrameThenEnd ());
	EXPECT_EQ ( program.Wait (), 0 );
}

//----------------------------------------------------------------//
// The first Lua frame at or under the level an Error names: the failing code.
template < typename STACK >
int FailingFrame ( const STACK& stack, int level ) {
	// C functions and main chunks report another kind than "Lua" and are passed over: with level 0
	// and a C function at frame 0, a Lua function at frame 1 gives 1. The index counts from the
	// top of the whole stack, not from the level, so it also fits the Status and evaluations.
	for ( int i = level; i < stack.size (); ++i ) {
		if ( stack.Get ( i ).what () == "Lua" ) return i;
	}
	return -1;
}

//----------------------------------------------------------------//
// An error that ends a coroutine whose function the compiler took first
// reaches the front end with the failing frame's line: in the Error's
// stack, in the Status of the pause and for evaluations in that frame.
TEST ( DevProgramTest, ACoroutineErrorKeepsItsLineAndLocals ) {

	const char* display = getenv ( "DISPLAY" );
	if ( !display || !display [ 0 ]) GTEST_SKIP () << "no display";

	DevProgram program;
	std::string script = program.mFolder.Path ( "boom.lua" );
	// With limit at 1e9 the 1000 warm-up calls never take the failing branch, so boom can be
	// compiled without it. The coroutine then waits until limit is 2000 or less. The failing line
	// is the script's fifth, and a line added above it would shift the numbers checked below.
	std::string text =
		"KGESim.openWindow ( 'boom', 64, 48 )\n"
		"local function boom ( n )\n"
		"\tlocal depth = n * 2\n"
		"\tif n > limit then\n"
		"\t\treturn depth + missing.field\n"
		"\tend\n"
		"\treturn depth\n"
		"end\n"
		"limit = 1e9\n"
		"for n = 1, 1000 do boom ( n ) end\n"
		"compiled = require ( 'jit.util' ).traceinfo ( 1 ) and 1 or 0\n"
		"KGECoroutine.new ():run ( function ()\n"
		"\twhile limit > 2000 do coroutine.yield () end\n"
		"\tfor n = 1, 2000 do boom ( n ) end\n"
		"end )\n"
		"KGECoroutine.new ():run ( function ()\n"
		"\twhile not quit do coroutine.yield () end\n"
		"\tKGESim.exit ()\n"
		"end )\n";

	DebugTestClient client;
	broadcast::status_update update;
	ASSERT_TRUE ( StartAndConnect ( program, script, text, display, client, update ));
	double compiled = -1;
	// The global is nil until the script has got past its warm-up, which the evaluation turns into
	// -1.
	for ( int i = 0; i < 500 && compiled < 0; ++i ) {
		compiled = EvaluateNumber ( client, "compiled or -1" );
		std::this_thread::sleep_for ( std::chrono::milliseconds ( 10 ));
	}
	EXPECT_EQ ( compiled, 1 ) << "boom was compiled before the coroutine ran it";
	// Releases the waiting coroutine, whose loop up to 2000 now crosses the limit.
	EvaluateNumber ( client, "limit = 1500" );

	debug::DebugResponseMessage response;
	// The Error comes unasked, when the coroutine fails.
	ASSERT_TRUE ( client.ReadUntil ( debug::error, response ));
	const debug::Error error = response.GetExtension ( debug::error );
	EXPECT_NE ( error.message ().find ( "boom.lua:5: attempt to index global 'missing'" ), std::string::npos ) << error.message ();
	int failing = FailingFrame ( error.stack (), error.level ());
	ASSERT_GE ( failing, 0 );
	EXPECT_EQ ( error.stack ( failing ).source (), "@" + script );
	EXPECT_EQ ( error.stack ( failing ).currentline (), 5 );
	EXPECT_EQ ( error.stack ( failing ).name (), "boom" );

	debug::Status status = AskStatus ( client );
	EXPECT_EQ ( status.state (), debug::Status::PAUSED );
	EXPECT_EQ ( status.thread_id (), error.thread_id ());
	// The pause shows the stack the Error carried, so the same index must exist here and name the
	// same frame.
	ASSERT_GT ( status.stack_size (), failing );
	EXPECT_EQ ( status.stack ( failing ).currentline (), 5 );
	// 1501 is the first n above 1500, and depth is twice that, 3002.
	EXPECT_EQ ( EvaluateNumber ( client, "n", failing ), 1501 );
	EXPECT_EQ ( EvaluateNumber ( client, "depth", failing ), 3002 );

	// The second coroutine is still alive after the error and ends the game when it sees quit.
	EvaluateNumber ( client, "quit = true" );
	ASSERT_TRUE ( client.SendEmpty ( debug::request_continue ));
	EXPECT_TRUE ( client.ReadsZeroFrameThenEnd ());
	EXPECT_EQ ( program.Wait (), 0 );
}

//----------------------------------------------------------------//
// The debugger starts after the first scripts: a loop they made hot is
// compiled before its hook is in, and a breakpoint inside it still stops.
TEST ( DevProgramTest, ABreakpointStopsInALoopCompiledAtLoad ) {

	const char* display = getenv ( "DISPLAY" );
	if ( !display || !display [ 0 ]) GTEST_SKIP () << "no display";

	DevProgram program;
	std::string script = program.mFolder.Path ( "warm.lua" );
	std::string text =
		"KGESim.openWindow ( 'warm', 64, 48 )\n"
		"function frame ()\n"
		"\tlocal acc = 0\n"
		"\tfor i = 1, 20000 do\n"
		"\t\tacc = acc + i % 7\n"                                         // 5
		"\tend\n"
		"\treturn acc\n"
		"end\n"
		"for k = 1, 200 do frame () end\n"
		"traced = require ( 'jit.util' ).traceinfo ( 1 ) and 1 or 0\n"
		"KGECoroutine.new ():run ( function ()\n"
		"\twhile not quit do frame () coroutine.yield () end\n"
		"\tKGESim.exit ()\n"
		"end )\n";

	DebugTestClient client;
	broadcast::status_update update;
	ASSERT_TRUE ( StartAndConnect ( program, script, text, display, client, update ));
	EXPECT_EQ ( EvaluateNumber ( client, "traced" ), 1 );

	debug::DebugRequestMessage add;
	// A breakpoint takes the plain path, without the "@" that a stack frame's source carries. The
	// second MutableExtension call returns the same request, so file and line end up together.
	add.MutableExtension ( debug::request_breakpoint_add )->set_file ( script );
	add.MutableExtension ( debug::request_breakpoint_add )->set_line ( 5 );
	ASSERT_TRUE ( client.Send ( add ));
	debug::DebugResponseMessage response;
	// No Status was asked for: this one is sent by the stop itself.
	EXPECT_TRUE ( client.ReadUntil ( debug::status, response ));
	// Refers into response, which must stay untouched until the checks are done.
	const debug::Status& stop = response.GetExtension ( debug::status );
	EXPECT_EQ ( stop.state (), debug::Status::PAUSED );
	EXPECT_TRUE ( stop.stack_size () > 0 && stop.stack ( 0 ).currentline () == 5 );

	EvaluateNumber ( client, "quit = true" );
	// Both requests travel in one message. With the breakpoint still set, the loop would stop
	// again on its next pass and not get as far as testing quit.
	debug::DebugRequestMessage go;
	go.MutableExtension ( debug::request_breakpoint_remove_all );
	go.MutableExtension ( debug::request_continue );
	ASSERT_TRUE ( client.Send ( go ));
	EXPECT_TRUE ( client.ReadsZeroFrameThenEnd ());
	EXPECT_EQ ( program.Wait (), 0 );
}
