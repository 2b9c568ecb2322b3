// The debugger over code LuaJIT compiled where the hook could not stop it: the
// unnamed debugger starts after the first scripts, an evaluation runs with the
// hook out, and Lua that the hook runs itself raises no hook events.
// Breakpoints, steps and Pause reach its lines as they reach interpreted code.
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
	bool GlobalBool ( const char* name ) {
		lua_getglobal ( L, name );
		bool value = lua_toboolean ( L, -1 ) != 0;
		lua_pop ( L, 1 );
		return value;
	}

	//----------------------------------------------------------------//
	bool HasTrace () {
		Run ( "=probe", "traced = require ( \"jit.util\" ).traceinfo ( 1 ) ~= nil" );
		return GlobalBool ( "traced" );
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
// Lua that the hook runs raises no hook events and aborts no recording: a
// condition calling spin on each pass of a line in the game's loop (with the
// compiler off, so nothing compiles), a condition that switches the compiler
// on before it calls spin, and a value's __tostring run for the answer to an
// evaluation made while stopped; each notes whether spin's loop compiled.
// When the game, compiler on, then calls spin itself, a breakpoint in its loop
// and a Pause during it stop there.
TEST_F ( CompiledCodeTest, WhatTheHooksLuaCompiledStopsWhenTheGameCallsIt ) {

	struct Case {
		const char*     name;
		const char*     condition;      // else the answer to an evaluation
		bool            pause;          // else a breakpoint on the loop's body
		int             firstLine;      // where in spin the game may stop
		int             lastLine;
		bool            compiles;       // spin's loop, while the hook's Lua runs
	};
	const Case cases [] = {
		{ "condition, breakpoint", "spin ( 1000 ) < 0 or noteTraced ()", false, 11, 11, false },
		{ "condition, pause", "spin ( 1000 ) < 0 or noteTraced ()", true, 8, 11, false },
		{ "condition switching the compiler on, breakpoint", "jit.on () or spin ( 1000 ) < 0 or noteTraced ()", false, 11, 11, true },
		{ "__tostring, breakpoint", nullptr, false, 11, 11, true },
	};
	const char* const RUN =
		"function noteTraced () traced = traced or require ( 'jit.util' ).traceinfo ( 1 ) ~= nil end "
		"frame ( 10 )\n"                                  // 1: the condition runs on each pass
		"compilerOn = jit.status () QN2trel.sendMessage ( 'spin' ) result = spin ( 2e9 )\n";
	const char* const TOSTRING =
		"setmetatable ({}, { __tostring = function ()\n"
		"\tspin ( 1000 ) traced = require ( 'jit.util' ).traceinfo ( 1 ) ~= nil return ''\n"
		"end })";
	for ( const Case& c : cases ) {
		SCOPED_TRACE ( c.name );
		NewState ();
		Run ( "@warm.lua", FUNCTIONS );
		Session ( "@run.lua", RUN, [ & ]( DebugTestClient& client, std::function < void ()> go ) {
			if ( c.condition ) {
				AddBreakpoint ( client, "warm.lua", 4, c.condition );
			}
			AddBreakpoint ( client, "run.lua", 2 );
			go ();
			EXPECT_EQ ( StopLine ( client ), 2 );
			if ( !c.condition ) {
				debug::DebugRequestMessage request;
				debug::RequestEvaluate* evaluate = request.MutableExtension ( debug::request_evaluate );
				evaluate->set_id ( 7 );
				evaluate->set_text ( TOSTRING );
				evaluate->set_use_tostring ( true );
				debug::DebugResponseMessage answer;
				ASSERT_TRUE ( client.Send ( request ));
				ASSERT_TRUE ( client.ReadUntil ( debug::evaluation_result, answer ));
			}
			// no further evaluation until spin runs: one would flush every trace
			ASSERT_TRUE ( client.SendEmpty ( debug::request_breakpoint_remove_all ));
			if ( !c.pause ) {
				AddBreakpoint ( client, "warm.lua", 11 );
			}
			ASSERT_TRUE ( client.SendEmpty ( debug::request_continue ));
			if ( c.pause ) {
				// from here on the game's next hook events are spin's
				debug::DebugResponseMessage sent;
				ASSERT_TRUE ( client.ReadUntil ( debug::message, sent ));
				ASSERT_TRUE ( client.SendEmpty ( debug::request_pause ));
			}
			debug::Status stop = NextStop ( client );
			ASSERT_GT ( stop.stack_size (), 0 );
			EXPECT_EQ ( stop.stack ( 0 ).source (), "@warm.lua" );
			EXPECT_GE ( stop.stack ( 0 ).currentline (), c.firstLine );
			EXPECT_LE ( stop.stack ( 0 ).currentline (), c.lastLine );
			Evaluate ( client, "stopNow = true" );
			RemoveAllAndContinue ( client );
		});
		EXPECT_TRUE ( GlobalBool ( "compilerOn" ));
		EXPECT_EQ ( GlobalBool ( "traced" ), c.compiles );
		EXPECT_LT ( GlobalNumber ( "result" ), 2e9 );
		EndSession ();
	}
}

//----------------------------------------------------------------//
// A condition runs with the compiler off; the game's switch is as its script
// set it, before and after, whichever way the condition switched it.
TEST_F ( CompiledCodeTest, AConditionLeavesTheCompilerAsTheScriptSetIt ) {

	struct Case {
		const char*     set;
		const char*     condition;
		bool            on;
	};
	const Case cases [] = {
		{ "jit.on ()", "i < 0", true },
		{ "jit.off ()", "i < 0", false },
		{ "jit.on ()", "jit.off () or i < 0", true },
		{ "jit.off ()", "jit.on () or i < 0", false },
		{ "jit.on ()", "jit.on () or i < 0", true },
		{ "jit.off ()", "jit.off () or i < 0", false },
	};
	for ( const Case& c : cases ) {
		SCOPED_TRACE ( c.set );
		SCOPED_TRACE ( c.condition );
		NewState ();
		Run ( "@warm.lua", FUNCTIONS );
		Run ( "=set", c.set );
		Session ( "@run.lua", "frame ( 10 ) compilerOn = jit.status ()", [ & ]( DebugTestClient& client, std::function < void ()> go ) {
			AddBreakpoint ( client, "warm.lua", 4, c.condition );
			go ();
		});
		EXPECT_EQ ( GlobalBool ( "compilerOn" ), c.on );
		EndSession ();
	}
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
