/*
 * Drives the debugger's line hook through whole sessions and tests the table that gives source
 * names their file ids. A session test passes Session a chunk name, a script and a function
 * playing the front end. That function sets its breakpoints before it calls go, so the script
 * cannot run past them, then reads each stop and must let the script continue. Once Session
 * returns, the test reads the global done to prove that the script reached its end with the right
 * value.
 */
#include "SessionFixture.h"

#include "debugger/Src/SourceNameTable.h"

#include <unistd.h>

#include <climits>
#include <cmath>

namespace {

// The tests refer to these lines by number, so adding or removing one means changing the expected
// stops as well. The result is inner ( 1 ) = 2, then 2 + 1 = 3.
const char* const STEPS =
	"local function inner ( a )\n"      // 1
	"\tlocal b = a + 1\n"               // 2
	"\treturn b\n"                      // 3
	"end\n"                             // 4
	"local x = inner ( 1 )\n"           // 5
	"local y = x + 1\n"                 // 6
	"done = y\n";                       // 7

const char* const PASSES =
	"local hits = 0\n"                  // 1
	"for i = 1, 5 do\n"                 // 2
	"\thits = hits + 1\n"               // 3
	"end\n"                             // 4
	"done = hits\n";                    // 5

class DebugHookTest : public SessionFixture {};

} // namespace

//----------------------------------------------------------------//
TEST_F ( DebugHookTest, StepsIntoOverAndOut ) {

	using Kind = debug::RequestStep::StepKind;
	struct Case {
		std::vector < Kind >    steps;
		std::vector < int >     lines;
	};
	const Case cases [] = {
		{{ debug::RequestStep::STEP_INTO, debug::RequestStep::STEP_OVER, debug::RequestStep::STEP_OUT }, { 2, 3, 6 }},
		{{ debug::RequestStep::STEP_OVER, debug::RequestStep::STEP_OVER }, { 6, 7 }},
		{{ debug::RequestStep::STEP_INTO, debug::RequestStep::STEP_OVER, debug::RequestStep::STEP_OVER }, { 2, 3, 6 }},
	};
	for ( const Case& c : cases ) {
		Session ( "@steps.lua", STEPS, [ & ]( DebugTestClient& client, std::function < void ()> go ) {
			AddBreakpoint ( client, "steps.lua", 5 );
			go ();
			EXPECT_EQ ( StopLine ( client ), 5 );
			for ( size_t i = 0; i < c.steps.size (); ++i ) {
				Step ( client, c.steps [ i ]);
				EXPECT_EQ ( StopLine ( client ), c.lines [ i ]) << "step " << i;
			}
			ASSERT_TRUE ( client.SendEmpty ( debug::request_continue ));
		});
		EXPECT_EQ ( GlobalNumber ( "done" ), 3 );
		// GoogleTest calls TearDown once more after the test body. Clearing L keeps that call, and
		// the next round, from seeing the state this round has finished with.
		TearDown ();
		L = nullptr;
	}
}

//----------------------------------------------------------------//
// Step into is bound to no thread: it follows a resume into the coroutine.
TEST_F ( DebugHookTest, StepIntoEntersACoroutine ) {

	const char* script =
		"local co = coroutine.create ( function ()\n"   // 1
		"\tlocal z = 1\n"                               // 2
		"\tcoroutine.yield ( z )\n"                     // 3
		"end )\n"                                       // 4
		"coroutine.resume ( co )\n"                     // 5
		"done = 1\n";                                   // 6

	Session ( "@co.lua", script, [ & ]( DebugTestClient& client, std::function < void ()> go ) {
		AddBreakpoint ( client, "co.lua", 5 );
		go ();
		// The whole status is kept, not just its line, because the thread id is needed to show
		// that the next stop is in another coroutine.
		debug::Status atResume = NextStop ( client );
		Step ( client, debug::RequestStep::STEP_INTO );
		debug::Status inside = NextStop ( client );
		ASSERT_GE ( inside.stack_size (), 1 );
		EXPECT_EQ ( inside.stack ( 0 ).currentline (), 2 );
		EXPECT_NE ( inside.thread_id (), atResume.thread_id ());
		ASSERT_TRUE ( client.SendEmpty ( debug::request_continue ));
	});
	EXPECT_EQ ( GlobalNumber ( "done" ), 1 );
}

//----------------------------------------------------------------//
TEST_F ( DebugHookTest, ConditionStopsOnTheThirdPass ) {

	Session ( "@passes.lua", PASSES, [ & ]( DebugTestClient& client, std::function < void ()> go ) {
		AddBreakpoint ( client, "passes.lua", 3, "i == 3" );
		go ();
		EXPECT_EQ ( StopLine ( client ), 3 );
		EXPECT_EQ ( EvaluateNumber ( client, "i", 0 ), 3 );
		EXPECT_EQ ( EvaluateNumber ( client, "hits", 0 ), 2 );
		// One continue is enough, as the condition is false again for i 4 and 5.
		ASSERT_TRUE ( client.SendEmpty ( debug::request_continue ));
	});
	EXPECT_EQ ( GlobalNumber ( "done" ), 5 );
}

//----------------------------------------------------------------//
// A condition that fails to run stops with its message; one that does not
// compile is reported and the breakpoint stops unconditionally.
TEST_F ( DebugHookTest, BadConditionsAreReportedAndStop ) {

	// The prefixes are the log lines expected from one session, in order. Indexing the nil global
	// nosuch fails only when the condition runs and logs one line; "i ==" fails to compile and
	// logs two, a heading and Lua's own message.
	struct Case { const char* condition; std::vector < std::string > prefixes; };
	const Case cases [] = {
		{ "nosuch.field > 1", { "Error in breakpoint condition: " }},
		{ "i ==", { "Error compiling breakpoint thunk", "[string \"i ==\"]:1:" }},
	};
	for ( const Case& c : cases ) {
		SCOPED_TRACE ( c.condition );
		Session ( "@passes.lua", PASSES, [ & ]( DebugTestClient& client, std::function < void ()> go ) {
			AddBreakpoint ( client, "passes.lua", 3, c.condition );
			go ();
			EXPECT_EQ ( StopLine ( client ), 3 );
			// Stopping on the first pass shows that a broken condition counts as true, not as
			// false.
			EXPECT_EQ ( EvaluateNumber ( client, "i", 0 ), 1 );
			const std::vector < std::string >& logs = sLogs;
			ASSERT_EQ ( logs.size (), c.prefixes.size ());
			for ( size_t i = 0; i < logs.size (); ++i ) {
				// rfind with position 0 can only match at the very start, so this is a prefix test
				// that leaves the rest of the message open.
				EXPECT_EQ ( logs [ i ].rfind ( c.prefixes [ i ], 0 ), 0u ) << logs [ i ];
			}
			// Removal and continue travel in one message, so the script does not run on with the
			// breakpoint still set. Otherwise passes 2 to 5 would stop again with nobody reading
			// them.
			debug::DebugRequestMessage request;
			request.MutableExtension ( debug::request_breakpoint_remove_all );
			request.MutableExtension ( debug::request_continue );
			ASSERT_TRUE ( client.Send ( request ));
		});
		EXPECT_EQ ( GlobalNumber ( "done" ), 5 );
		TearDown ();
		L = nullptr;
	}
}

//----------------------------------------------------------------//
// A breakpoint on the full path is hit by the chunk named after the relative path.
TEST_F ( DebugHookTest, BreakpointByFullPathAndRemoval ) {

	char cwd [ PATH_MAX ];
	ASSERT_NE ( getcwd ( cwd, sizeof ( cwd )), nullptr );
	// Lua gets the script from memory under a chunk name, so no such file has to exist: the names
	// are matched as paths, not by opening them.
	std::string fullPath = std::string ( cwd ) + "/scripts/passes.lua";

	Session ( "@scripts/passes.lua", PASSES, [ & ]( DebugTestClient& client, std::function < void ()> go ) {
		AddBreakpoint ( client, fullPath, 3 );
		go ();
		EXPECT_EQ ( StopLine ( client ), 3 );
		debug::DebugRequestMessage request;
		debug::RequestBreakpointRemove* remove = request.MutableExtension ( debug::request_breakpoint_remove );
		// A third spelling of the same path. If it did not resolve to the file of the full path,
		// the breakpoint would survive and stop the second pass.
		remove->set_file ( "./scripts/../scripts/passes.lua" );
		remove->set_line ( 3 );
		request.MutableExtension ( debug::request_continue );
		ASSERT_TRUE ( client.Send ( request ));
	});
	EXPECT_EQ ( GlobalNumber ( "done" ), 5 );
}

//----------------------------------------------------------------//
// A Pause reaches a loop that never ends its frame, at the next line.
TEST_F ( DebugHookTest, PauseStopsALongLoop ) {

	const char* script =
		"local n = 0\n"                     // 1
		"while not stopNow do\n"            // 2
		"\tn = n + 1\n"                     // 3
		"end\n"                             // 4
		"done = n\n";                       // 5

	Session ( "@loop.lua", script, [ & ]( DebugTestClient& client, std::function < void ()> go ) {
		go ();
		// Gives the loop time to count, so that n is above zero when the pause lands.
		std::this_thread::sleep_for ( std::chrono::milliseconds ( 50 ));
		ASSERT_TRUE ( client.SendEmpty ( debug::request_pause ));
		debug::Status status = NextStop ( client );
		ASSERT_GE ( status.stack_size (), 1 );
		EXPECT_EQ ( status.stack ( 0 ).source (), "@loop.lua" );
		EXPECT_TRUE ( status.stack ( 0 ).currentline () == 2 || status.stack ( 0 ).currentline () == 3 );
		EXPECT_GT ( EvaluateNumber ( client, "n", 0 ), 0 );
		// The loop reads stopNow as a global, so setting it here is what lets the script end after
		// the continue. An assignment returns nothing, hence a result that is present but holds
		// zero values.
		debug::DebugResponseMessage assigned = Evaluate ( client, "stopNow = true" );
		ASSERT_TRUE ( assigned.HasExtension ( debug::evaluation_result ));
		EXPECT_EQ ( assigned.GetExtension ( debug::evaluation_result ).values_size (), 0 );
		ASSERT_TRUE ( client.SendEmpty ( debug::request_continue ));
	});
	EXPECT_GT ( GlobalNumber ( "done" ), 0 );
}

//----------------------------------------------------------------//
// A request that arrives while Lua runs reaches the hook at once: a Status
// is answered from inside the loop, which goes on running.
TEST_F ( DebugHookTest, RequestsReachRunningCodeWithoutPausingIt ) {

	// The ten second limit ends the loop even if the evaluation never gets through, so a failure
	// cannot hang the test.
	const char* script =
		"local started = os.clock ()\n"
		"while not stopNow and os.clock () - started < 10 do\n"
		"end\n"
		"done = 1\n";

	Session ( "@busy.lua", script, [ & ]( DebugTestClient& client, std::function < void ()> go ) {
		go ();
		debug::Status status;
		// The first answers may come before the script has a frame, with an empty stack, so the
		// request is repeated up to 500 times until a frame shows up.
		for ( int i = 0; i < 500 && status.stack_size () == 0; ++i ) {
			ASSERT_TRUE ( client.SendEmpty ( debug::request_status ));
			debug::DebugResponseMessage response;
			ASSERT_TRUE ( client.ReadUntil ( debug::status, response ));
			status = response.GetExtension ( debug::status );
		}
		EXPECT_EQ ( status.state (), debug::Status::RUNNING );
		ASSERT_GE ( status.stack_size (), 1 );
		// The last entry is the outermost frame. The first could be os.clock, which the loop calls
		// all the time, so only this end of the stack is sure to be the chunk.
		EXPECT_EQ ( status.stack ( status.stack_size () - 1 ).source (), "@busy.lua" );
		debug::DebugResponseMessage stopped = Evaluate ( client, "stopNow = true" );
		EXPECT_TRUE ( stopped.HasExtension ( debug::evaluation_result ));
	});
	// No continue was sent after the evaluation, so reaching the end shows that the script was
	// never held.
	EXPECT_EQ ( GlobalNumber ( "done" ), 1 );
	EXPECT_FALSE ( ScriptDebugger::Get ()->IsPaused ());
}

//----------------------------------------------------------------//
TEST ( SourceNameTableTest, NamesOfOneFileShareTheirId ) {

	char cwd [ PATH_MAX ];
	ASSERT_NE ( getcwd ( cwd, sizeof ( cwd )), nullptr );

	SourceNameTable table;
	int id = table.Intern ( "a/b.lua" );
	EXPECT_EQ ( id, 0 );
	// One new relative name makes two entries, the name as given and its full path, both leading
	// to the same id.
	EXPECT_EQ ( table.Count (), 2 );
	EXPECT_EQ ( table.Intern ( "a/b.lua" ), id );
	EXPECT_EQ ( table.Intern (( std::string ( cwd ) + "/a/b.lua" ).c_str ()), id );
	EXPECT_EQ ( table.Intern ( "./a/./x/../b.lua" ), id );
	// Repeating a known name added nothing. The two other spellings took the count from 2 to 4
	// without creating a new id.
	EXPECT_EQ ( table.Count (), 4 );
	EXPECT_NE ( table.Intern ( "A/B.lua" ), id );       // byte for byte

	std::vector < int > ids;
	for ( int i = 0; i < 40; ++i ) {
		ids.push_back ( table.Intern (( "f" + std::to_string ( i )).c_str ()));
	}
	// At two entries for a new file, A/B.lua and the 40 names bring the 4 entries to 4 + 2 + 80 =
	// 86, so the table has had to grow on the way.
	EXPECT_EQ ( table.Capacity (), 128 );
	// Growth must move entries without renumbering them, since ids handed out earlier stay in use.
	for ( int i = 0; i < 40; ++i ) {
		EXPECT_EQ ( table.Intern (( "f" + std::to_string ( i )).c_str ()), ids [ i ]);
	}
	EXPECT_EQ ( table.Intern ( "a/b.lua" ), id );
	EXPECT_EQ ( SourceNameTable::Hash ( "" ), 5381u );
	// Each step multiplies by 33 and adds the byte as a signed char, so 0xff counts as -1: 177573
	// - 1 = 177572. Read as unsigned, it would add 255.
	EXPECT_EQ ( SourceNameTable::Hash ( "\xff" ), 5381u * 33 - 1 );
}

//----------------------------------------------------------------//
// Names are found by their own text, full paths by the text their file id
// holds; the hash must match too.
TEST ( SourceNameTableTest, NamesAndFullPathsAreFoundApart ) {

	char cwd [ PATH_MAX ];
	ASSERT_NE ( getcwd ( cwd, sizeof ( cwd )), nullptr );
	const std::string fullPath = std::string ( cwd ) + "/a/b.lua";
	const uint32_t nameHash = SourceNameTable::Hash ( "a/b.lua" );
	const uint32_t pathHash = SourceNameTable::Hash ( fullPath.c_str ());

	SourceNameTable table;
	// Looking up in an empty table answers -1; unlike Intern, the two finders add nothing.
	EXPECT_EQ ( table.FindByName ( nameHash, "a/b.lua" ), -1 );
	EXPECT_EQ ( table.FindByPath ( pathHash, fullPath.c_str ()), -1 );

	int id = table.Intern ( "a/b.lua" );
	EXPECT_EQ ( table.FindByName ( nameHash, "a/b.lua" ), id );
	EXPECT_EQ ( table.FindByPath ( pathHash, fullPath.c_str ()), id );
	EXPECT_EQ ( table.FindByName ( pathHash, fullPath.c_str ()), -1 );     // never interned as a name
	EXPECT_EQ ( table.FindByPath ( nameHash, "a/b.lua" ), -1 );            // not a full path
	// The text is right but the hash is off by one, and the lookup misses. Callers must pass the
	// value Hash gives for exactly the same text.
	EXPECT_EQ ( table.FindByName ( nameHash + 1, "a/b.lua" ), -1 );
}
