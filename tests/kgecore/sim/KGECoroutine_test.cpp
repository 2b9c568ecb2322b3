#include "SimFixture.h"
#include "support/FailingAlloc.h"
#include "support/RunawayRecursion.h"
#include "support/VMStillWorks.h"

#include <cstring>
#include <new>
#include <stdexcept>

namespace {

class KGECoroutineTest : public SimFixture {
protected:

	void Step ( float step ) {
		mActionMgr->Update ( step );
	}
};

//----------------------------------------------------------------//
// The first resume gets the run arguments (in a zero step); every yield
// then returns the step of the update that resumes it.
TEST_F ( KGECoroutineTest, ResumesOnceAStepWithTheStep ) {
	Script (
		"got = {}\n"
		"co = KGECoroutine.new ()\n"
		"co:run ( function ( a, b )\n"
		"    got [ #got + 1 ] = a + b\n"
		"    while true do got [ #got + 1 ] = coroutine.yield ( 'ignored', 'values' ) end\n"
		"end, 1, 2 )\n" );
	Step ( 0.5f );
	Step ( 0.25f );
	Step ( 0.125f );
	EXPECT_EQ ( Text ( "table.concat ( got, ' ' )" ), "3 0.25 0.125" );

	Script ( "thread = co:getLuaCoroutine ()\n" );
	lua_getglobal ( mState, "thread" );
	lua_State* thread = lua_tothread ( mState, -1 );
	ASSERT_NE ( thread, nullptr );
	EXPECT_EQ ( lua_gettop ( thread ), 0 ) << "yielded values don't pile up";
	mState.SetStackTop ( 0 );
}

//----------------------------------------------------------------//
// A function that returns at once is resumed once and stops, keeping its
// finished thread.
TEST_F ( KGECoroutineTest, ReturningStopsAndKeepsTheThread ) {
	Script (
		"runs, stops = 0, 0\n"
		"co = KGECoroutine.new ()\n"
		"co:setListener ( KGEAction.EVENT_STOP, function ( c ) assert ( c == co ) stops = stops + 1 end )\n"
		"co:run ( function () runs = runs + 1 end )\n"
		"assert ( co:isBusy ())\n" );
	Step ( 0.1f );
	Step ( 0.1f );
	Script (
		"assert ( runs == 1 and stops == 1 )\n"
		"assert ( not co:isBusy () and not co:isDone ())\n"
		"local thread, err = co:getLuaCoroutine ()\n"
		"assert ( coroutine.status ( thread ) == 'dead' and err == nil )\n" );
}

//----------------------------------------------------------------//
// What the host's error reports saw while they ran: the failing code (the
// first Lua frame at or under the level given) with its line and local
// "depth", and what a script then read of the coroutine "co".
struct ErrorSight {
	int             mLevel = -1;
	int             mLine = -1;
	std::string     mDepth;
	std::string     mCoroutine;

	static std::vector < ErrorSight >& All () { static std::vector < ErrorSight > sights; return sights; }
	static lua_State*& MainState () { static lua_State* state = nullptr; return state; }

	static void OnError ( const char* message, lua_State* L, int level ) {
		LuaReports::OnError ( message, L, level );
		ErrorSight sight;
		sight.mLevel = level;
		lua_Debug ar;
		for ( int i = level; lua_getstack ( L, i, &ar ); ++i ) {
			lua_getinfo ( L, "Sl", &ar );
			if ( strcmp ( ar.what, "C" ) == 0 ) continue;
			sight.mLine = ar.currentline;
			for ( int local = 1; const char* name = lua_getlocal ( L, &ar, local ); ++local ) {
				if ( strcmp ( name, "depth" ) == 0 && lua_isnumber ( L, -1 )) {
					sight.mDepth = lua_tostring ( L, -1 );
				}
				lua_pop ( L, 1 );
			}
			break;
		}
		lua_State* main = MainState ();
		const char* look = "local thread, err = co:getLuaCoroutine () return coroutine.status ( thread ) .. ' ' .. tostring ( err ~= nil ) .. ' ' .. tostring ( co:isActive ())";
		if ( luaL_dostring ( main, look ) == 0 ) {
			sight.mCoroutine = lua_tostring ( main, -1 );
		}
		lua_settop ( main, 0 );
		All ().push_back ( sight );
	}
};

struct ErrorCase {
	const char*     mRaise;             // line 4 of the coroutine's function
	const char*     mReported;
	bool            mCompiled;          // the function is hot before it fails
};

class KGECoroutineErrors :
	public KGECoroutineTest,
	public ::testing::WithParamInterface < ErrorCase > {};

// The host's report gets the message while the failing frame still holds its
// line and locals, also in compiled code, with the thread dead, the error
// value kept and the coroutine not yet stopped; the script's traceback
// function is called with the message; then the coroutine stops, keeping the
// dead thread and the value.
TEST_P ( KGECoroutineErrors, AreReportedWithTheLineAndStopTheCoroutine ) {
	KGEHostCallbacks::Get ().mErrorTraceback = ErrorSight::OnError;
	ErrorSight::MainState () = mState;
	ErrorSight::All ().clear ();
	const ErrorCase& c = GetParam ();
	Script (
		"traced = nil\n"
		"KGESim.setTraceback ( function ( message ) traced = message end )\n"
		"jit.on ()\n"
		"local function fail ( n, t )\n"
		"    local depth = n * 2\n"
		"    if n < 300 then return depth end\n"
		"    " + std::string ( c.mRaise ) + "\n"
		"end\n"
		"co = KGECoroutine.new ()\n"
		"co:run ( function ()\n"
		"    coroutine.yield ()\n"
		"    for n = " + ( c.mCompiled ? "1" : "300" ) + ", 300 do fail ( n, false ) end\n"
		"end )\n" );
	Step ( 0.1f );
	ASSERT_TRUE ( LuaReports::Errors ().empty ());
	Step ( 0.1f );

	ASSERT_EQ ( LuaReports::Errors ().size (), 1u );
	EXPECT_NE ( LuaReports::Errors ()[ 0 ].mMessage.find ( c.mReported ), std::string::npos ) << LuaReports::Errors ()[ 0 ].mMessage;
	EXPECT_EQ ( Text ( "traced" ), LuaReports::Errors ()[ 0 ].mMessage );
	ASSERT_EQ ( ErrorSight::All ().size (), 1u );
	const ErrorSight& sight = ErrorSight::All ()[ 0 ];
	EXPECT_EQ ( sight.mLevel, 1 );
	EXPECT_EQ ( sight.mLine, 7 );
	EXPECT_EQ ( sight.mDepth, "600" );
	EXPECT_EQ ( sight.mCoroutine, "dead true true" );
	if ( c.mCompiled ) {
		EXPECT_EQ ( Text ( "tostring ( require ( 'jit.util' ).traceinfo ( 1 ) ~= nil )" ), "true" );
	}
	Script (
		"assert ( not co:isActive ())\n"
		"local thread, err = co:getLuaCoroutine ()\n"
		"assert ( coroutine.status ( thread ) == 'dead' and err ~= nil )\n" );
}

INSTANTIATE_TEST_SUITE_P ( Values, KGECoroutineErrors, ::testing::Values (
	ErrorCase { "return depth + t.field", "]:7: attempt to index local 't'", false },
	ErrorCase { "return depth + t.field", "]:7: attempt to index local 't'", true },
	ErrorCase { "error ( 'boom ' .. depth )", "]:7: boom 600", true },
	ErrorCase { "error ( {} )", "<nil error>", false },
	ErrorCase { "error ( setmetatable ( { code = 7 }, { __tostring = function ( e ) return 'code ' .. e.code end }))", "<nil error>", false }
));

//----------------------------------------------------------------//
// A coroutine started by another one, and one whose thread runs it anew
// before failing, are reported from their failing frames too.
TEST_F ( KGECoroutineTest, ErrorsOfCoroutinesStartedInsideOthersKeepTheirLines ) {
	KGEHostCallbacks::Get ().mErrorTraceback = ErrorSight::OnError;
	ErrorSight::MainState () = mState;
	Script (
		"co = KGECoroutine.new ()\n"
		"co:run ( function ()\n"
		"    local inner = KGECoroutine.new ()\n"
		"    inner:run ( function ( depth )\n"
		"        coroutine.yield ()\n"
		"        return depth + nothing\n"
		"    end, 5 )\n"
		"    coroutine.yield ()\n"
		"    co:run ( function () end )\n"
		"    local depth = 8\n"
		"    return depth .. {}\n"
		"end )\n" );
	ErrorSight::All ().clear ();
	Step ( 0.1f );
	Step ( 0.1f );
	std::vector < std::pair < int, std::string >> seen;
	for ( const ErrorSight& sight : ErrorSight::All ()) {
		seen.push_back ({ sight.mLine, sight.mDepth });
	}
	std::vector < std::pair < int, std::string >> expected = {{ 11, "8" }, { 6, "5" }};
	EXPECT_EQ ( seen, expected );
}

//----------------------------------------------------------------//
// A script that resumes a coroutine's thread itself gets what a thread of
// coroutine.create answers: true and the function's results, or false and
// the error value. The engine reports nothing: the error is the script's.
TEST_F ( KGECoroutineTest, AThreadResumedByAScriptAnswersAsCoroutineCreatesDo ) {
	Script (
		"local function threadOf ( ... )\n"
		"    local co = KGECoroutine.new ()\n"
		"    co:run ( function ( a )\n"
		"        local b = coroutine.yield ( a + 1 )\n"
		"        if b == 'fail' then error ( { code = 7 }) end\n"
		"        return b, 'done'\n"
		"    end, ... )\n"
		"    return co:getLuaCoroutine ()\n"
		"end\n"
		"threads = { fail = threadOf ( 1 ), ['end'] = threadOf ( 1 ) }\n" );
	Step ( 0.1f );
	Script (
		"local resumed, value = coroutine.resume ( threads.fail, 'fail' )\n"
		"assert ( resumed == false and value.code == 7 )\n"
		"local results = { coroutine.resume ( threads [ 'end' ], 'end' ) }\n"
		"assert ( #results == 3 and results [ 1 ] == true and results [ 2 ] == 'end' and results [ 3 ] == 'done' )\n"
		"assert ( coroutine.status ( threads.fail ) == 'dead' and coroutine.status ( threads [ 'end' ]) == 'dead' )\n" );
	EXPECT_TRUE ( LuaReports::Errors ().empty ());
}

//----------------------------------------------------------------//
struct HandResumeCase {
	const char*     mRun;           // what co:run is given; note ( ... ) logs values
	const char*     mAnswers;       // what the script's resume answers
	const char*     mLog;           // what the function logged after two updates
};

class KGECoroutineHandResume :
	public KGECoroutineTest,
	public ::testing::WithParamInterface < HandResumeCase > {};

// Resumed by a script before its first update, the thread runs the function
// with run's arguments and answers as a thread of coroutine.create would; the
// engine's updates go on from where the thread stands, and a thread that
// ended under the script's resume ends the coroutine with no report of the
// engine's.
TEST_P ( KGECoroutineHandResume, GoesOnFromWhereTheThreadStands ) {
	const HandResumeCase& c = GetParam ();
	Script (
		"log = {}\n"
		"local function texts ( ... )\n"
		"    local t = {}\n"
		"    for i = 1, select ( '#', ... ) do t [ i ] = tostring ( select ( i, ... )) end\n"
		"    return t\n"
		"end\n"
		"local function note ( ... ) for _, text in ipairs ( texts ( ... )) do log [ #log + 1 ] = text end end\n"
		"co = KGECoroutine.new ()\n"
		"co:run ( " + std::string ( c.mRun ) + " )\n"
		"answers = table.concat ( texts ( coroutine.resume ( co:getLuaCoroutine ())), ' ' )\n" );
	Step ( 0.25f );
	Step ( 0.25f );
	EXPECT_EQ ( Text ( "answers" ), c.mAnswers );
	EXPECT_EQ ( Text ( "table.concat ( log, ' ' )" ), c.mLog );
	EXPECT_EQ ( Text ( "co:isActive ()" ), "false" );
	EXPECT_EQ ( Text ( "coroutine.status ( co:getLuaCoroutine ())" ), "dead" );
	EXPECT_EQ ( Text ( "select ( 2, co:getLuaCoroutine ())" ), "nil" );
	EXPECT_TRUE ( LuaReports::Errors ().empty ()) << ReportedErrors ();
}

INSTANTIATE_TEST_SUITE_P ( Values, KGECoroutineHandResume, ::testing::Values (
	HandResumeCase { "function ( ... ) note ( 'ran', select ( '#', ... )) note ( coroutine.yield ()) note ( coroutine.yield ()) end",
		"true", "ran 0 0 0.25" },
	HandResumeCase { "function ( a, b ) note ( a, b ) note ( coroutine.yield ( a + b )) note ( coroutine.yield ()) end, 1, 2",
		"true 3", "1 2 0 0.25" },
	HandResumeCase { "function ( a, b ) note ( a ) return a, b end, 7, 'done'",
		"true 7 done", "7" },
	HandResumeCase { "function () note ( 'ran' ) error ( 'mine', 0 ) end",
		"false mine", "ran" }
));

//----------------------------------------------------------------//
// Whether or not a script took the thread before the first update, the
// update starts the function with run's arguments, every yield returns the
// next update's step, and an error is reported with its line, once.
// Compiler on and off.
TEST_F ( KGECoroutineTest, TheFirstUpdateStartsTheFunctionWithRunsArgumentsWhoeverHoldsTheThread ) {
	struct Case {
		const char*     mArguments;
		const char*     mLog;
	};
	const Case cases [] = {
		{ "", "0 0.5" },
		{ ", 1, nil, 3", "3 1 nil 3 0.5" },
	};
	for ( const char* compiler : { "on", "off" }) {
		for ( const char* takeThread : { "", "thread = co:getLuaCoroutine ()" }) {
			for ( const Case& c : cases ) {
				SCOPED_TRACE ( std::string ( "compiler " ) + compiler + ", " + takeThread + ", arguments" + c.mArguments );
				LuaReports::Errors ().clear ();
				Script (
					"jit." + std::string ( compiler ) + " ()\n"
					"log = {}\n"
					"local function note ( ... ) for i = 1, select ( '#', ... ) do log [ #log + 1 ] = tostring ( select ( i, ... )) end end\n"
					"co = KGECoroutine.new ()\n"
					"co:run ( function ( ... )\n"
					"    note ( select ( '#', ... ), ... )\n"
					"    note ( coroutine.yield ())\n"
					"    error ( 'stopped here' )\n"
					"end" + c.mArguments + " )\n" +
					takeThread + "\n" );
				Step ( 0.25f );
				Step ( 0.5f );
				EXPECT_EQ ( Text ( "table.concat ( log, ' ' )" ), c.mLog );
				ASSERT_EQ ( LuaReports::Errors ().size (), 1u );
				EXPECT_NE ( LuaReports::Errors ()[ 0 ].mMessage.find ( "]:8: stopped here" ), std::string::npos ) << LuaReports::Errors ()[ 0 ].mMessage;
				EXPECT_EQ ( Text ( "co:isActive ()" ), "false" );
			}
		}
	}
	Script ( "jit.on ()" );
}

//----------------------------------------------------------------//
// run builds nothing in the VM beyond the thread, with arguments or without:
// it allocates no more than coroutine.create does. A call's count is the
// fewest of five calls with the collector stopped, so that only the call's
// own allocations count, not a stack or table that grows once.
TEST_F ( KGECoroutineTest, RunAllocatesNoMoreThanCoroutineCreate ) {
	static u32 growths = 0;
	FailingAlloc counting;
	counting.mRefuses = []( size_t, size_t ) { ++growths; return false; };
	counting.Install ( mState );
	lua_register ( mState, "growths", []( lua_State* L ) {
		lua_pushnumber ( L, growths );
		return 1;
	});
	Script (
		"local function idle () end\n"
		"local co = KGECoroutine.new ()\n"
		"local function cost ( f )\n"
		"    collectgarbage ( 'stop' )\n"
		"    local fewest = math.huge\n"
		"    for _ = 1, 5 do\n"
		"        local before = growths ()\n"
		"        f ()\n"
		"        fewest = math.min ( fewest, growths () - before )\n"
		"    end\n"
		"    collectgarbage ( 'restart' )\n"
		"    return fewest\n"
		"end\n"
		"create = cost ( function () coroutine.create ( idle ) end )\n"
		"run = cost ( function () co:run ( idle ) end )\n"
		"runWithArguments = cost ( function () co:run ( idle, 1, 'two', true ) end )\n" );
	int create = std::stoi ( Text ( "create" ));
	EXPECT_GT ( create, 0 );
	EXPECT_LE ( std::stoi ( Text ( "run" )), create );
	EXPECT_LE ( std::stoi ( Text ( "runWithArguments" )), create );
}

//----------------------------------------------------------------//
// An update that meets its thread running (a script resumed it by hand and
// steps the engine from inside it, there or from a thread it resumed) leaves
// the thread alone; the next update resumes it from its yield.
TEST_F ( KGECoroutineTest, AnUpdateLeavesARunningThreadAlone ) {
	lua_register ( mState, "step", []( lua_State* L ) {
		KGEGlobals::Find < KGEActionMgr >()->Update ( 0.5f );
		return 0;
	});
	for ( const char* stepInside : { "step ()", "coroutine.wrap ( function () step () end ) ()" }) {
		SCOPED_TRACE ( stepInside );
		Script (
			"log = {}\n"
			"co = KGECoroutine.new ()\n"
			"co:run ( function ()\n"
			"    log [ #log + 1 ] = 'ran'\n"
			"    " + std::string ( stepInside ) + "\n"
			"    log [ #log + 1 ] = coroutine.yield ( 'stepped' )\n"
			"end )\n"
			"local resumed, answer = coroutine.resume ( co:getLuaCoroutine ())\n"
			"assert ( resumed and answer == 'stepped' and co:isActive ())\n" );
		Step ( 0.25f );
		EXPECT_EQ ( Text ( "table.concat ( log, ' ' )" ), "ran 0.25" );
		EXPECT_EQ ( Text ( "co:isActive ()" ), "false" );
	}
	EXPECT_TRUE ( LuaReports::Errors ().empty ()) << ReportedErrors ();
}

//----------------------------------------------------------------//
TEST_F ( KGECoroutineTest, PausedCoroutinesAreNotResumed ) {
	Script (
		"runs = 0\n"
		"co = KGECoroutine.new ()\n"
		"co:run ( function () while true do runs = runs + 1 coroutine.yield () end end )\n" );
	Step ( 0.1f );
	Script ( "co:pause ()\n" );
	Step ( 0.1f );
	Script ( "co:pause ( false )\n" );
	KGEAction::SetPausedByType ( KGEAction::ACTIONTYPE_GAMEPLAY, true );
	Step ( 0.1f );
	KGEAction::SetPausedByType ( KGEAction::ACTIONTYPE_GAMEPLAY, false );
	Step ( 0.1f );
	EXPECT_EQ ( Text ( "runs" ), "2" );
}

//----------------------------------------------------------------//
// A coroutine waits on an action until it leaves the tree, then resumes
// with the step of that update.
TEST_F ( KGECoroutineTest, BlockOnActionWaitsUntilTheActionLeaves ) {
	Script (
		"log = {}\n"
		"worker = KGECoroutine.new ()\n"
		"worker:run ( function () coroutine.yield () coroutine.yield () log [ #log + 1 ] = 'worker done' end )\n"
		"waiter = KGECoroutine.new ()\n"
		"waiter:run ( function ()\n"
		"    assert ( KGECoroutine.currentThread () == waiter )\n"
		"    local step = KGECoroutine.blockOnAction ( worker )\n"
		"    log [ #log + 1 ] = 'waiter resumed'\n"
		"    step = coroutine.yield ()\n"
		"    log [ #log + 1 ] = step\n"
		"end )\n"
		"assert ( select ( '#', KGECoroutine.currentThread ()) == 0 )\n"
		"KGECoroutine.blockOnAction ( worker )\n" );
	for ( u32 i = 0; i < 4; ++i ) {
		Step ( 0.5f );
	}
	EXPECT_EQ ( Text ( "table.concat ( log, ', ' )" ), "worker done, waiter resumed, 0.5" );
}

//----------------------------------------------------------------//
// A coroutine started inside another action's update has its first resume
// in the same step, in a later pass.
TEST_F ( KGECoroutineTest, StartedInsideAnUpdateRunsInTheSameStep ) {
	Script (
		"log = {}\n"
		"outer = KGECoroutine.new ()\n"
		"outer:run ( function ()\n"
		"    coroutine.yield ()\n"
		"    local inner = KGECoroutine.new ()\n"
		"    inner:run ( function ( x ) log [ #log + 1 ] = x end, 'inner' )\n"
		"    log [ #log + 1 ] = 'outer'\n"
		"end )\n" );
	Step ( 0.1f );
	Step ( 0.1f );
	EXPECT_EQ ( Text ( "table.concat ( log, ', ' )" ), "outer, inner" );
	EXPECT_EQ ( mActionMgr->GetTotalPasses (), 2u );
}

//----------------------------------------------------------------//
// With type checks off, "run" still needs a function: it logs and does nothing.
TEST_F ( KGECoroutineTest, RunWithoutAFunctionDoesNothing ) {
	mLogMgr->SetTypeCheckLuaParams ( false );
	Script (
		"co = KGECoroutine.new ()\n"
		"co:run ( 5, 1 )\n"
		"co:run ()\n"
		"assert ( not co:isActive ())\n" );
	EXPECT_EQ ( LuaReports::Lines ().size (), 2u );
	Step ( 0.1f );
}

//----------------------------------------------------------------//
// Deleting a running coroutine from inside itself would free it under the
// tree walk: refused.
TEST_F ( KGECoroutineTest, DeletingItselfInsideItsUpdateIsRefused ) {
	Script (
		"done = false\n"
		"co = KGECoroutine.new ()\n"
		"co:run ( function () kge.deleteLuaData ( co ) coroutine.yield () done = true end )\n" );
	Step ( 0.1f );
	Step ( 0.1f );
	EXPECT_EQ ( Text ( "done" ), "true" );
	EXPECT_EQ ( LuaReports::Lines ().size (), 1u );
}

//----------------------------------------------------------------//
TEST_F ( KGECoroutineTest, RunAgainReplacesTheThread ) {
	static lua_State* sCreator;
	static int sCreated;
	sCreator = nullptr;
	sCreated = 0;
	KGECoroutine::SetThreadCreatedHook ([]( lua_State* state, int index ) {
		sCreator = state;
		sCreated += lua_isthread ( state, index ) ? 1 : 0;
	});
	Script (
		"log = {}\n"
		"co = KGECoroutine.new ()\n"
		"assert ( co:setName ( 'worker' ) == 'worker' )\n"
		"co:run ( function () log [ #log + 1 ] = 'first' coroutine.yield () log [ #log + 1 ] = 'never' end )\n" );
	Step ( 0.1f );
	Script ( "co:run ( function () log [ #log + 1 ] = 'second' end )\n" );
	Step ( 0.1f );
	KGECoroutine::SetThreadCreatedHook ( nullptr );

	EXPECT_EQ ( Text ( "table.concat ( log, ', ' )" ), "first, second" );
	EXPECT_EQ ( sCreated, 2 );
	EXPECT_EQ ( sCreator, mState.GetState ());
}

//----------------------------------------------------------------//
// Only the process's first coroutine is named "main()"; checked in a fresh
// process, where no coroutine ran before.
TEST_F ( KGECoroutineTest, TheFirstCoroutineIsNamedMain ) {
	GTEST_FLAG_SET ( death_test_style, "threadsafe" );
	EXPECT_EXIT ({
		Script (
			"first = KGECoroutine.new ()\n"
			"first:run ( function () end )\n"
			"second = KGECoroutine.new ()\n"
			"second:run ( function () end )\n" );
		lua_getglobal ( mState, "first" );
		lua_getglobal ( mState, "second" );
		KGECoroutine* first = mState.GetObjectArg < KGECoroutine >( -2, false );
		KGECoroutine* second = mState.GetObjectArg < KGECoroutine >( -1, false );
		bool named = std::string ( first->GetProfilerName ().GetText ()) == "main()" && !second->GetProfilerName ().GetText ()[ 0 ];
		_exit ( named ? 0 : 1 );
	}, ::testing::ExitedWithCode ( 0 ), "" );
}

//----------------------------------------------------------------//
TEST_F ( KGECoroutineTest, ThreadInfoNamesTheFunctionBySource ) {
	mActionMgr->SetThreadInfoEnabled ( true );
	Script (
		"co = KGECoroutine.new ()\n"
		"co:run ( function () end )\n" );
	lua_getglobal ( mState, "co" );
	std::string info;
	mState.GetObjectArg < KGECoroutine >( -1, false )->GetDebugInfo ( info );
	mState.SetStackTop ( 0 );
	EXPECT_EQ ( info.rfind ( "Lua:", 0 ), 0u ) << info;
	EXPECT_NE ( info.find ( ":2" ), std::string::npos ) << info;
}

//----------------------------------------------------------------//
// A runaway recursion that ends a coroutine is reported as any other error
// is, from the failing thread's frames and with the failing line in the
// message and in the error value kept; every run, compiler on and off, with
// frames of several sizes, which meet the stack's limit at other points.
TEST_F ( KGECoroutineTest, AStackOverflowIsReportedWithItsPosition ) {
	KGEHostCallbacks::Get ().mErrorTraceback = ErrorSight::OnError;
	ErrorSight::MainState () = mState;
	Script ( RUNAWAY_RECURSION );
	for ( const char* compiler : { "on", "off" }) {
		for ( int run = 1; run <= 20; ++run ) {
			for ( int extra = 0; extra <= 12; ++extra ) {
				SCOPED_TRACE ( std::string ( "compiler " ) + compiler + ", run " + std::to_string ( run ) + ", extra values " + std::to_string ( extra ));
				LuaReports::Errors ().clear ();
				ErrorSight::All ().clear ();
				Script (
					"jit." + std::string ( compiler ) + " ()\n"
					"local rec = runawayRecursion ( " + std::to_string ( extra ) + " )\n"
					"co = KGECoroutine.new ()\n"
					"co:run ( function () rec ( 1 ) end )\n" );
				Step ( 0.1f );
				ASSERT_EQ ( LuaReports::Errors ().size (), 1u );
				EXPECT_NE ( LuaReports::Errors ()[ 0 ].mMessage.find ( "recursion:1: stack overflow" ), std::string::npos ) << LuaReports::Errors ()[ 0 ].mMessage;
				ASSERT_EQ ( ErrorSight::All ().size (), 1u );
				EXPECT_EQ ( ErrorSight::All ()[ 0 ].mLine, 1 ) << "the report sees the recursion's frames";
				EXPECT_EQ ( Text ( "select ( 2, co:getLuaCoroutine ())" ), "recursion:1: stack overflow" );
			}
		}
	}
	Script ( "jit.on ()" );
}

//----------------------------------------------------------------//
// A coroutine that dies of memory exhaustion is reported while the VM still
// refuses to grow anything, and a report whose native part runs out of
// memory falls back to a fixed line: the coroutine stops, the others go on,
// and the VM still collects and compiles.
TEST_F ( KGECoroutineTest, ACoroutineDyingOfMemoryExhaustionIsReportedAndTheGameGoesOn ) {
	struct Case {
		const char*                         mName;
		KGEHostCallbacks::ErrorTracebackFunc mReport;
		bool                                mFallsBack;     // to the fixed line
	};
	const Case cases [] = {
		{ "the VM refuses growth", LuaReports::OnError, false },
		{ "and so does the native heap", []( const char* message, lua_State* L, int level ) {
			LuaReports::OnError ( message, L, level );
			throw std::bad_alloc ();
		}, true },
	};
	FailingAlloc refusing;
	refusing.RegisterRefuseGrowth ( mState );
	for ( const Case& c : cases ) {
		SCOPED_TRACE ( c.mName );
		LuaReports::Errors ().clear ();
		KGEHostCallbacks::Get ().mErrorTraceback = c.mReport;
		Script (
			"ticks = 0\n"
			"KGESim.setTraceback ( function ( message ) traced = message end )\n"
			"ticker = KGECoroutine.new ()\n"
			"ticker:run ( function () while true do ticks = ticks + 1 coroutine.yield () end end )\n"
			"hog = KGECoroutine.new ()\n"
			"hog:run ( function ()\n"
			"    coroutine.yield ()\n"
			"    refuseGrowth ( true )\n"
			"    local t = {} for i = 1, 1e7 do t [ i ] = { i } end\n"
			"end )\n" );
		testing::internal::CaptureStderr ();
		Step ( 0.1f );
		Step ( 0.1f );
		refusing.RefuseGrowth ( mState, false );
		std::string errors = testing::internal::GetCapturedStderr ();
		ASSERT_EQ ( LuaReports::Errors ().size (), 1u );
		EXPECT_NE ( LuaReports::Errors ()[ 0 ].mMessage.find ( "not enough memory" ), std::string::npos ) << LuaReports::Errors ()[ 0 ].mMessage;
		EXPECT_EQ ( errors.find ( "not enough memory to report a script error: function <[string \"ticks = 0...\"]:6>: not enough memory" ) != std::string::npos, c.mFallsBack ) << errors;
		EXPECT_EQ ( Text ( "hog:isActive ()" ), "false" );

		Step ( 0.1f );
		Frame ( 2 );
		EXPECT_EQ ( Text ( "ticker:isActive () and ticks > 3" ), "true" );
		EXPECT_EQ ( WhatTheVMNoLongerDoes ( mState ), "" );
		Script ( "ticker:stop ()" );
	}
}

//----------------------------------------------------------------//
// What the host's report got, and the stack trace it would print from its
// level.
struct PrintedReport {
	std::string     mMessage;
	std::string     mTrace;

	static std::vector < PrintedReport >& All () { static std::vector < PrintedReport > reports; return reports; }

	static void OnError ( const char* message, lua_State* L, int level ) {
		All ().push_back ({ message, KGELuaState ( L ).GetStackTrace ( level, true )});
	}
};

// Memory exhaustion and a C++ exception reach no message handler: xpcall
// unwinds the failing frame before anything can see it. The report says so,
// with the error's text, and its traceback lists no frame (in particular
// none of the engine's own functions, which no script holds); the script's
// traceback function gets the same message and getLuaCoroutine the bare
// error value. Compiler on and off.
TEST_F ( KGECoroutineTest, AnErrorNoHandlerSeesIsReportedWithItsFrameGone ) {
	struct Case {
		const char*     mFail;          // the coroutine's failing code
		const char*     mError;         // its error value
		bool            mNamed;         // memory running out: named by the function's place
	};
	const Case cases [] = {
		{ "local t = {} for i = 1, 1000 do if i == 500 then failNextGrowth () end t [ i ] = { i } end", "not enough memory", true },
		{ "for i = 1, 500 do if i == 500 then throwNative () end end", "C++ exception", false },
	};
	// one growth fails: the report and the script's traceback function find
	// memory again
	FailingAlloc failing;
	failing.Install ( mState );
	lua_pushlightuserdata ( mState, &failing );
	lua_pushcclosure ( mState, []( lua_State* L ) {
		static_cast < FailingAlloc* >( lua_touserdata ( L, lua_upvalueindex ( 1 )))->mCountdown = 1;
		return 0;
	}, 1 );
	lua_setglobal ( mState, "failNextGrowth" );
	lua_register ( mState, "throwNative", []( lua_State* ) -> int {
		throw std::runtime_error ( "native failure" );
	});
	KGEHostCallbacks::Get ().mErrorTraceback = PrintedReport::OnError;
	for ( const Case& c : cases ) {
		for ( const char* compiler : { "on", "off" }) {
			SCOPED_TRACE ( std::string ( c.mFail ) + ", compiler " + compiler );
			PrintedReport::All ().clear ();
			Script (
				"jit." + std::string ( compiler ) + " ()\n"
				"traced = nil\n"
				"KGESim.setTraceback ( function ( message ) traced = message end )\n"
				"co = KGECoroutine.new ()\n"
				"co:run ( function () " + c.mFail + " end )\n" );
			Step ( 0.1f );

			ASSERT_EQ ( PrintedReport::All ().size (), 1u );
			const PrintedReport& report = PrintedReport::All ()[ 0 ];
			std::string place = "function <[string \"jit." + std::string ( compiler ) + " ()...\"]:5>: ";
			EXPECT_EQ ( report.mMessage.find (( c.mNamed ? place : "" ) + c.mError ), 0u ) << report.mMessage;
			EXPECT_NE ( report.mMessage.find ( "the failing frame is gone" ), std::string::npos ) << report.mMessage;
			EXPECT_EQ ( report.mTrace, "stack traceback:\n" );
			EXPECT_EQ ( Text ( "traced" ), report.mMessage );
			EXPECT_EQ ( Text ( "select ( 2, co:getLuaCoroutine ())" ), c.mError );
			EXPECT_EQ ( Text ( "co:isActive ()" ), "false" );
		}
	}
	Script ( "jit.on ()" );
}

} // namespace
