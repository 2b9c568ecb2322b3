// The debugger over code LuaJIT compiled before its hook was in: the unnamed
// debugger starts after the first scripts, and an evaluation runs with the
// hook out. Breakpoints, steps and Pause reach its lines as they reach
// interpreted code.
#include "SessionFixture.h"

#include <chrono>
#include <string>
#include <thread>

namespace {

const char* const FUNCTIONS =
	"function frame ( n )\n"                    // 1
	"\tlocal acc = 0\n"                         // 2
	"\tfor i = 1, n do\n"                       // 3
	"\t\tacc = acc + i % 7\n"                   // 4
	"\tend\n"                                   // 5
	"\treturn acc\n"                            // 6
	"end\n"                                     // 7
	"function spin ( limit )\n"                 // 8
	"\tlocal n = 0\n"                           // 9
	"\twhile n < limit and not stopNow do\n"    // 10
	"\t\tn = n + 1\n"                           // 11
	"\tend\n"                                   // 12
	"\treturn n\n"                              // 13
	"end\n";                                    // 14

class CompiledCodeTest : public SessionFixture {
protected:

	//----------------------------------------------------------------//
	void Run ( const char* chunk, const std::string& code ) {
		ASSERT_EQ ( luaL_loadbuffer ( L, code.data (), code.size (), chunk ), 0 );
		ASSERT_EQ ( lua_pcall ( L, 0, 0, 0 ), 0 ) << lua_tostring ( L, -1 );
	}

	//----------------------------------------------------------------//
	bool HasTrace () {
		Run ( "=probe", "traced = require ( \"jit.util\" ).traceinfo ( 1 ) ~= nil" );
		lua_getglobal ( L, "traced" );
		bool traced = lua_toboolean ( L, -1 ) != 0;
		lua_pop ( L, 1 );
		return traced;
	}

	//----------------------------------------------------------------//
	// The functions of "warm.lua", made hot before the debugger exists.
	void CompileBeforeTheHook ( const std::string& warm ) {
		NewState ();
		Run ( "@warm.lua", FUNCTIONS );
		Run ( "=warm", warm );
		ASSERT_TRUE ( HasTrace ());
	}

	//----------------------------------------------------------------//
	static void RemoveAllAndContinue ( DebugTestClient& client ) {
		debug::DebugRequestMessage request;
		request.MutableExtension ( debug::request_breakpoint_remove_all );
		request.MutableExtension ( debug::request_continue );
		ASSERT_TRUE ( client.Send ( request ));
	}

	//----------------------------------------------------------------//
	static double FrameResult ( int n ) {
		double acc = 0;
		for ( int i = 1; i <= n; ++i ) {
			acc += i % 7;
		}
		return acc;
	}

	//----------------------------------------------------------------//
	void EndSession () {
		TearDown ();
		L = nullptr;
	}
};

} // namespace

//----------------------------------------------------------------//
TEST_F ( CompiledCodeTest, ACompiledLoopStopsWhereTheInterpretedOneDoes ) {

	struct Case {
		int             breakpointLine;
		const char*     condition;
		bool            stepInto;
		int             pass;           // the loop's i where it stops on line 4
	};
	const Case cases [] = {
		{ 4, nullptr, false, 1 },
		{ 4, "i == 3", false, 3 },
		{ 3, nullptr, true, 1 },       // the for line, then step into
	};
	for ( const Case& c : cases ) {
		SCOPED_TRACE ( c.breakpointLine );
		SCOPED_TRACE ( c.condition ? c.condition : "" );
		CompileBeforeTheHook ( "for k = 1, 100 do frame ( 1000 ) end" );
		Session ( "@run.lua", "result = frame ( 1000 )", [ & ]( DebugTestClient& client, std::function < void ()> go ) {
			AddBreakpoint ( client, "warm.lua", c.breakpointLine, c.condition );
			go ();
			EXPECT_EQ ( StopLine ( client ), c.breakpointLine );
			if ( c.stepInto ) {
				Step ( client, debug::RequestStep::STEP_INTO );
				EXPECT_EQ ( StopLine ( client ), 4 );
			}
			EXPECT_EQ ( EvaluateNumber ( client, "i", 0 ), c.pass );
			RemoveAllAndContinue ( client );
		});
		EXPECT_EQ ( GlobalNumber ( "result" ), FrameResult ( 1000 ));
		EndSession ();
	}
}

//----------------------------------------------------------------//
// The loop would take seconds compiled, and forever interpreted under the hook.
TEST_F ( CompiledCodeTest, PauseStopsACompiledLoopWhileItRuns ) {

	CompileBeforeTheHook ( "spin ( 1000 )" );
	Session ( "@run.lua", "started = 1 result = spin ( 2e9 )", [ & ]( DebugTestClient& client, std::function < void ()> go ) {
		go ();
		for ( int i = 0; i < 500 && EvaluateNumber ( client, "started" ) != 1; ++i ) {
			std::this_thread::sleep_for ( std::chrono::milliseconds ( 10 ));
		}
		ASSERT_TRUE ( client.SendEmpty ( debug::request_pause ));
		int line = StopLine ( client );
		EXPECT_TRUE (( line == 10 ) || ( line == 11 )) << line;
		Evaluate ( client, "stopNow = true" );
		ASSERT_TRUE ( client.SendEmpty ( debug::request_continue ));
	});
	EXPECT_LT ( GlobalNumber ( "result" ), 2e9 );
}

//----------------------------------------------------------------//
// The evaluation runs with the hook out, so LuaJIT compiles what it runs.
TEST_F ( CompiledCodeTest, AfterAnEvaluationRanItsFunctionABreakpointInsideStops ) {

	NewState ();
	Run ( "@warm.lua", FUNCTIONS );
	Session ( "@run.lua", "result = frame ( 1000 )", [ & ]( DebugTestClient& client, std::function < void ()> go ) {
		debug::DebugResponseMessage answer = Evaluate ( client, "frame ( 1000 ) return require ( 'jit.util' ).traceinfo ( 1 ) ~= nil" );
		const debug::EvaluationResult& traced = answer.GetExtension ( debug::evaluation_result );
		EXPECT_TRUE ( traced.values_size () == 1 && traced.values ( 0 ).bool_value ());
		AddBreakpoint ( client, "warm.lua", 4 );
		go ();
		EXPECT_EQ ( StopLine ( client ), 4 );
		EXPECT_EQ ( EvaluateNumber ( client, "i", 0 ), 1 );
		RemoveAllAndContinue ( client );
	});
	EXPECT_EQ ( GlobalNumber ( "result" ), FrameResult ( 1000 ));
}

//----------------------------------------------------------------//
// LuaJIT aborts a recording at every hook call, also of a hook that returns
// at once (no front end, no breakpoint).
TEST_F ( CompiledCodeTest, CodeThatGetsHotUnderTheHookStaysInterpreted ) {

	StartDebugger ();
	Run ( "@warm.lua", FUNCTIONS );
	Run ( "=warm", "for k = 1, 100 do frame ( 1000 ) end spin ( 100000 )" );
	EXPECT_FALSE ( HasTrace ());
}
