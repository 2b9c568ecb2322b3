// The collector hooks of the LuaJIT the engine builds (cmake/luajit.diff),
// on a bare VM: which hooks each kind of step calls, and what it then does;
// the pace of its ordinary steps, and what its additions do with memory
// errors and values of the wrong type.
#include "support/ClosedUpvalueChurn.h"
#include "support/CyclesBelowTheHeap.h"
#include "support/FailingAlloc.h"
#include "support/TempDir.h"
#include "support/VMStillWorks.h"

#include <gtest/gtest.h>

#include <lua.hpp>

#include <algorithm>
#include <cstdlib>
#include <map>
#include <string>

namespace {

//----------------------------------------------------------------//
// What the hooks saw; their answers are set by each test.
struct HookLog {
	int     mTimeBegin = 0;
	int     mTimeCheck = 0;
	int     mTimeEnd = 0;
	int     mBudget = 0;
	int     mEnter = 0;
	int     mLeave = 0;
	int     mDepth = 0;         // profile scopes open
	int     mMaxDepth = 0;
	int     mBeginAnswer = 1;
	int     mCheckAnswers = 1000000;    // time checks answered 1 before the first 0
	int     mBudgetAnswers = 0;         // budget checks answered 1 before the first 0
	luaJIT_GCHooks* mSetDuringBudget = nullptr;     // gets the profile hooks at the first budget check
	std::string mFinalizerErrors;
	int     mReporterCalls = 0;
};

HookLog sLog;

// A hot loop of small tables, compiled: its allocations start the steps.
const char* const COMPILED_CHURN =
	"function churn ( n ) local t for i = 1, n do t = { i } end end churn ( 100000 ) "
	"assert ( require ( 'jit.util' ).traceinfo ( 1 ), 'the loop was compiled' )";

// Strings enough to grow the string table, left as garbage: the sweep that
// frees them shrinks the table.
const char* const GARBAGE_STRINGS = "local t = {} for i = 1, 100000 do t [ i ] = 'string ' .. i end";

int TimeBegin () { ++sLog.mTimeBegin; return sLog.mBeginAnswer; }
int TimeCheck () { return ++sLog.mTimeCheck <= sLog.mCheckAnswers; }
void TimeEnd () { ++sLog.mTimeEnd; }
void Enter () { ++sLog.mEnter; sLog.mMaxDepth = std::max ( sLog.mMaxDepth, ++sLog.mDepth ); }
void Leave () { ++sLog.mLeave; --sLog.mDepth; }

int Budget () {
	if ( sLog.mSetDuringBudget && sLog.mBudget == 0 ) {
		sLog.mSetDuringBudget->profile_enter = Enter;
		sLog.mSetDuringBudget->profile_leave = Leave;
	}
	return ++sLog.mBudget <= sLog.mBudgetAnswers;
}

//----------------------------------------------------------------//
void FinalizerError ( lua_State* L ) {
	sLog.mFinalizerErrors += lua_tostring ( L, -1 );
	sLog.mFinalizerErrors += ";";
}

//----------------------------------------------------------------//
class LuaJITCollectorHooksTest : public ::testing::Test {
protected:

	lua_State*          mL = nullptr;
	luaJIT_GCHooks*     mHooks = nullptr;

	void SetUp () override {
		sLog = HookLog ();
		mL = luaL_newstate ();
		luaL_openlibs ( mL );
		mHooks = luaJIT_gchooks ( mL );
	}

	void TearDown () override {
		lua_close ( mL );
	}

	void Run ( const char* source ) {
		ASSERT_EQ ( luaL_dostring ( mL, source ), 0 ) << lua_tostring ( mL, -1 );
	}

	// A heap with plenty to collect: a cycle takes many steps.
	void MakeGarbage () {
		Run ( "collectgarbage ( 'stop' ) local keep = {} for i = 1, 20000 do keep [ i ] = { i } end "
			  "garbage = keep keep = nil garbage = nil collectgarbage ( 'restart' )" );
	}

	void SetTimeHooks () {
		mHooks->time_begin = TimeBegin;
		mHooks->time_check = TimeCheck;
		mHooks->time_end = TimeEnd;
	}

	void SetProfileHooks () {
		mHooks->profile_enter = Enter;
		mHooks->profile_leave = Leave;
	}

	// A fresh VM with the same garbage and no hooks: the steps its cycle takes.
	int OrdinaryStepsOnAFreshVM () {
		TearDown ();
		SetUp ();
		MakeGarbage ();
		return StepsToFinishACycle ( 1000000 );
	}

	// Explicit steps until one reports a finished cycle: how many it took.
	int StepsToFinishACycle ( int most ) {
		for ( int steps = 1; steps <= most; ++steps ) {
			if ( lua_gc ( mL, LUA_GCSTEP, 0 )) return steps;
		}
		return most + 1;
	}
};

//----------------------------------------------------------------//
TEST_F ( LuaJITCollectorHooksTest, TheSlotsStartEmpty ) {

	const luaJIT_GCHooks* hooks = mHooks;
	EXPECT_FALSE ( hooks->time_begin || hooks->time_check || hooks->time_end || hooks->budget ||
				   hooks->profile_enter || hooks->profile_leave || hooks->finalizer_error || hooks->c_finalizers_only );
}

//----------------------------------------------------------------//
TEST_F ( LuaJITCollectorHooksTest, FullCollectionsCallNoHook ) {

	MakeGarbage ();
	SetTimeHooks ();
	SetProfileHooks ();
	mHooks->budget = Budget;
	lua_gc ( mL, LUA_GCCOLLECT, 0 );
	Run ( "collectgarbage ()" );

	EXPECT_EQ ( sLog.mTimeBegin + sLog.mTimeCheck + sLog.mTimeEnd + sLog.mBudget + sLog.mEnter + sLog.mLeave, 0 );
}

//----------------------------------------------------------------//
// A time check that answers 0 at once: one unit of work, then the time-end
// hook, and the cycle goes on at the next step.
TEST_F ( LuaJITCollectorHooksTest, ATimeLimitedStepStopsWhenItsTimeIsUsed ) {

	MakeGarbage ();
	SetTimeHooks ();
	sLog.mCheckAnswers = 0;

	EXPECT_EQ ( lua_gc ( mL, LUA_GCSTEP, 0 ), 0 ) << "no cycle finished";
	EXPECT_EQ ( sLog.mTimeBegin, 1 );
	EXPECT_EQ ( sLog.mTimeCheck, 1 ) << "one unit of work";
	EXPECT_EQ ( sLog.mTimeEnd, 1 );

	// Each such step does one unit and ends with the time-end hook, but the
	// one that finishes the cycle: a cycle takes many more steps than
	// ordinary ones.
	int limited = StepsToFinishACycle ( 1000000 );
	EXPECT_EQ ( sLog.mTimeCheck, limited );
	EXPECT_EQ ( sLog.mTimeEnd, limited );
	EXPECT_GT ( limited, OrdinaryStepsOnAFreshVM () * 4 );
}

//----------------------------------------------------------------//
// Time left all along: the step ends at the cycle's end, reports it and
// calls no time-end hook.
TEST_F ( LuaJITCollectorHooksTest, ATimeLimitedStepThatFinishesTheCycleSkipsTimeEnd ) {

	MakeGarbage ();
	Run ( "collectgarbage ( 'setstepmul', 0 )" );      // no ordinary work limit
	SetTimeHooks ();

	EXPECT_EQ ( lua_gc ( mL, LUA_GCSTEP, 0 ), 1 );
	EXPECT_EQ ( sLog.mTimeBegin, 1 );
	EXPECT_GT ( sLog.mTimeCheck, 10 );
	EXPECT_EQ ( sLog.mTimeEnd, 0 );
}

//----------------------------------------------------------------//
// A step that begins with the time used up is an ordinary one: it does the
// work of a step without hooks (a fresh VM's heap differs by a step or so).
TEST_F ( LuaJITCollectorHooksTest, AStepBegunWithTheTimeUsedUpIsOrdinary ) {

	MakeGarbage ();
	SetTimeHooks ();
	sLog.mBeginAnswer = 0;
	int hooked = StepsToFinishACycle ( 1000000 );

	EXPECT_EQ ( sLog.mTimeBegin, hooked );
	EXPECT_EQ ( sLog.mTimeCheck, 0 );
	EXPECT_EQ ( sLog.mTimeEnd, 0 );

	EXPECT_NEAR ( OrdinaryStepsOnAFreshVM (), hooked, 2 );
}

//----------------------------------------------------------------//
// The time hooks act only together: one missing leaves ordinary steps.
TEST_F ( LuaJITCollectorHooksTest, TimeHooksActOnlyAllThreeTogether ) {

	MakeGarbage ();
	mHooks->time_begin = TimeBegin;
	mHooks->time_check = TimeCheck;
	StepsToFinishACycle ( 1000000 );
	EXPECT_EQ ( sLog.mTimeBegin + sLog.mTimeCheck + sLog.mTimeEnd, 0 );
}

//----------------------------------------------------------------//
// Budget mode: at least one unit whatever the budget says, and never a
// finished cycle, though the cycles go round.
TEST_F ( LuaJITCollectorHooksTest, BudgetModeWorksAtLeastOneUnitAndReportsNoCycle ) {

	MakeGarbage ();
	SetTimeHooks ();
	mHooks->budget = Budget;
	int finished = 0;
	for ( int step = 0; step < 200000; ++step ) {
		finished += lua_gc ( mL, LUA_GCSTEP, 0 );
	}
	EXPECT_EQ ( finished, 0 );
	EXPECT_GE ( sLog.mBudget, 200000 ) << "a unit and a check at each step at least";
	EXPECT_EQ ( sLog.mTimeBegin, 0 ) << "the budget decides alone";

	// The work was done: the garbage is gone.
	EXPECT_LT ( lua_gc ( mL, LUA_GCCOUNT, 0 ), 500 );
}

//----------------------------------------------------------------//
// The budget allowing n more units: one check after each unit.
TEST_F ( LuaJITCollectorHooksTest, BudgetModeWorksWhileTheBudgetLasts ) {

	MakeGarbage ();
	mHooks->budget = Budget;
	sLog.mBudgetAnswers = 25;
	lua_gc ( mL, LUA_GCSTEP, 0 );
	EXPECT_GE ( sLog.mBudget, 26 );
}

//----------------------------------------------------------------//
// The profile hooks pair up on every way out of a step: a finished cycle,
// a time-limited stop, budget mode, and steps from compiled code.
TEST_F ( LuaJITCollectorHooksTest, ProfileHooksPairOnEveryExit ) {

	MakeGarbage ();
	SetProfileHooks ();

	StepsToFinishACycle ( 1000000 );
	SetTimeHooks ();
	sLog.mCheckAnswers = 2;
	lua_gc ( mL, LUA_GCSTEP, 0 );
	mHooks->budget = Budget;
	lua_gc ( mL, LUA_GCSTEP, 0 );
	mHooks->budget = nullptr;
	*mHooks = luaJIT_GCHooks ();
	SetProfileHooks ();
	int explicitSteps = sLog.mEnter;

	// A hot loop, compiled, whose allocations start the steps.
	Run ( "local t for i = 1, 3000000 do t = { i } end "
		  "assert ( jit.status (), 'the compiler is on' ) "
		  "assert ( require ( 'jit.util' ).traceinfo ( 1 ), 'the loop was compiled' )" );

	EXPECT_GT ( explicitSteps, 2 );
	EXPECT_GT ( sLog.mEnter, explicitSteps + 100 );
	EXPECT_EQ ( sLog.mEnter, sLog.mLeave );
	EXPECT_EQ ( sLog.mDepth, 0 );
	EXPECT_EQ ( sLog.mMaxDepth, 1 );
}

//----------------------------------------------------------------//
// lua_cpcall's function: one explicit step; its userdata, an int, tells
// whether the step finished a cycle.
int ProtectedStep ( lua_State* L ) {
	*static_cast < int* >( lua_touserdata ( L, 1 )) = lua_gc ( L, LUA_GCSTEP, 0 );
	return 0;
}

int sRefusedTables = 0;
int sRefusedShrinks = 0;

// The collector's shrinks: a smaller block in place of the old (a stack's,
// the temporary buffer's), and the string table's new, smaller table, the
// only block this large asked for new while the compiled churn runs.
bool AShrink ( size_t oldSize, size_t newSize ) {
	if ( oldSize == 0 && newSize >= 256 * 1024 ) return ++sRefusedTables;
	return newSize < oldSize && ++sRefusedShrinks;
}

// The collector's shrinks, all refused, as an allocator past its limit that
// moves every block refuses them: the string table's, a stack's (a
// coroutine that grew its stack and waits with little of it in use) and the
// temporary buffer's, which the atomic phase shrinks. Each keeps its old
// block and no step raises, whether explicit or started by a loop compiled
// before, whose trace exits run the atomic phase, profiled or not (the
// profile hooks pair); what they kept works on, and so does the VM.
TEST_F ( LuaJITCollectorHooksTest, TheCollectorsShrinksRefusedRaiseNothing ) {

	for ( bool compiled : { false, true }) {
		for ( bool profiled : { false, true }) {
			SCOPED_TRACE ( std::string ( compiled ? "a compiled loop's steps" : "explicit steps" ) + ( profiled ? ", profiled" : "" ));
			TearDown ();
			SetUp ();
			sRefusedTables = 0;
			sRefusedShrinks = 0;
			Run ( COMPILED_CHURN );
			Run ( GARBAGE_STRINGS );
			Run ( "local grown = string.rep ( 'x', 1000000 ) "
				  "local function down ( n ) if n > 0 then return 1 + down ( n - 1 ) end return 0 end "
				  "waiting = coroutine.create ( function () down ( 5000 ) coroutine.yield () return 'resumed' end ) "
				  "coroutine.resume ( waiting )" );
			if ( profiled ) {
				SetProfileHooks ();
			}
			FailingAlloc allocator;
			allocator.mShrinksToo = true;
			allocator.mRefuses = AShrink;
			allocator.Install ( mL );
			if ( compiled ) {
				ASSERT_EQ ( luaL_loadstring ( mL, "churn ( 3000000 )" ), 0 );
				EXPECT_EQ ( lua_pcall ( mL, 0, 0, 0 ), 0 ) << lua_tostring ( mL, -1 );
			}
			else {
				int cycles = 0;
				for ( int step = 0; step < 1000000 && cycles < 2; ++step ) {
					int finished = 0;
					ASSERT_EQ ( lua_cpcall ( mL, ProtectedStep, &finished ), 0 ) << lua_tostring ( mL, -1 );
					cycles += finished;
				}
				EXPECT_EQ ( cycles, 2 );
			}
			allocator.Uninstall ( mL );

			EXPECT_GT ( sRefusedTables, 0 );
			EXPECT_GT ( sRefusedShrinks, 0 );
			EXPECT_EQ ( sLog.mEnter, sLog.mLeave );
			EXPECT_EQ ( sLog.mEnter > 0, profiled );
			Run ( "assert ( select ( 2, coroutine.resume ( waiting )) == 'resumed' ) "
				  "assert ( #string.rep ( 'y', 100000 ) == 100000 and ( 'string ' .. 7 ) == 'string 7' )" );
			EXPECT_EQ ( WhatTheVMNoLongerDoes ( mL ), "" );
		}
	}
}

//----------------------------------------------------------------//
TEST_F ( LuaJITCollectorHooksTest, OneProfileHookAloneIsNotCalled ) {

	MakeGarbage ();
	mHooks->profile_enter = Enter;
	StepsToFinishACycle ( 1000000 );
	EXPECT_EQ ( sLog.mEnter, 0 );
}

//----------------------------------------------------------------//
// A slot set while a step runs counts from the next step: the step that
// was under way leaves without the profile-leave hook it never entered.
TEST_F ( LuaJITCollectorHooksTest, ASlotSetDuringAStepCountsFromTheNextStep ) {

	MakeGarbage ();
	mHooks->budget = Budget;
	sLog.mSetDuringBudget = mHooks;
	lua_gc ( mL, LUA_GCSTEP, 0 );
	EXPECT_EQ ( sLog.mEnter, sLog.mLeave );
	lua_gc ( mL, LUA_GCSTEP, 0 );
	EXPECT_GT ( sLog.mEnter, 0 );
	EXPECT_EQ ( sLog.mEnter, sLog.mLeave );
}

//----------------------------------------------------------------//
// A failing finalizer is reported with its error and dropped: the
// collection goes on, every finalizer runs, the stack is as it was.
TEST_F ( LuaJITCollectorHooksTest, FinalizerErrorsAreReportedNotRaised ) {

	mHooks->finalizer_error = FinalizerError;
	Run ( "ran = 0 for i = 1, 3 do getmetatable ( newproxy ( true )).__gc = function () ran = ran + 1 error ( 'boom' .. i, 0 ) end end" );
	int top = lua_gettop ( mL );
	EXPECT_EQ ( lua_gc ( mL, LUA_GCCOLLECT, 0 ), 0 );
	EXPECT_EQ ( lua_gettop ( mL ), top );
	EXPECT_EQ ( sLog.mFinalizerErrors, "boom3;boom2;boom1;" );
	Run ( "assert ( ran == 3 )" );

	// Without a reporter they are dropped all the same.
	mHooks->finalizer_error = nullptr;
	Run ( "getmetatable ( newproxy ( true )).__gc = function () ran = ran + 1 error ( 'unheard' ) end" );
	EXPECT_EQ ( luaL_dostring ( mL, "collectgarbage () return ran" ), 0 );
	EXPECT_EQ ( lua_tointeger ( mL, -1 ), 4 );
}

//----------------------------------------------------------------//
// The form that crashed the prebuilt LuaJIT: failing finalizers collected in
// the steps of a hot compiled loop, whose trace exits run the collector.
TEST_F ( LuaJITCollectorHooksTest, FailingFinalizersInAHotCompiledLoop ) {

	mHooks->finalizer_error = FinalizerError;
	Run ( "local function fail () error ( 'x', 0 ) end local n = 0 "
		  "for i = 1, 300000 do local u = newproxy ( true ) getmetatable ( u ).__gc = fail n = n + i % 7 end "
		  "collectgarbage () result = n" );
	EXPECT_EQ ( sLog.mFinalizerErrors.size (), 2u * 300000 );
}

//----------------------------------------------------------------//
int sOwnerCalls = 0;

int OwnerFinalizer ( lua_State* L ) {
	sOwnerCalls += lua_type ( L, 1 ) == LUA_TUSERDATA;
	return 0;
}

// lua: makeOwned () -> an owned userdata whose metatable's __gc is mine
int MakeOwned ( lua_State* L ) {
	lua_newuserdata ( L, 1 );
	luaJIT_ownudata ( L, -1 );
	lua_newtable ( L );
	lua_getglobal ( L, "mine" );
	lua_setfield ( L, -2, "__gc" );
	lua_setmetatable ( L, -2 );
	return 1;
}

// An owned userdata has the owner finalizer, once, whatever a script did to
// its metatable, lua_close included; others keep their __gc, and without an
// owner finalizer the owned ones do too.
TEST_F ( LuaJITCollectorHooksTest, OwnedUserdataHaveTheOwnerFinalizer ) {

	sOwnerCalls = 0;
	lua_register ( mL, "makeOwned", MakeOwned );
	lua_pushcfunction ( mL, OwnerFinalizer );
	luaJIT_setownerfinalizer ( mL );
	Run ( "ran = 0 function mine () ran = ran + 1 end "
		  "for i = 1, 100 do makeOwned () end "
		  "for i = 1, 100 do rawset ( getmetatable ( makeOwned ()), '__gc', nil ) end "
		  "for i = 1, 100 do debug.setmetatable ( makeOwned (), { __gc = mine }) end "
		  "for i = 1, 100 do getmetatable ( newproxy ( true )).__gc = mine end "
		  "kept = makeOwned () "
		  "collectgarbage () collectgarbage () assert ( ran == 100, ran )" );
	EXPECT_EQ ( sOwnerCalls, 300 );

	lua_close ( mL );
	EXPECT_EQ ( sOwnerCalls, 301 );
	SetUp ();

	lua_register ( mL, "makeOwned", MakeOwned );
	lua_pushnil ( mL );
	luaJIT_setownerfinalizer ( mL );
	Run ( "ran = 0 function mine () ran = ran + 1 end for i = 1, 10 do makeOwned () end collectgarbage () assert ( ran == 10, ran )" );
	EXPECT_EQ ( sOwnerCalls, 301 );
}

//----------------------------------------------------------------//
int sLuaFinalizerCalls = 0;
std::string sRefusals;

// lua: noteLuaFinalizer (): what the Lua finalizers call
int NoteLuaFinalizer ( lua_State* ) {
	++sLuaFinalizerCalls;
	return 0;
}

// lua: callMine (): a C finalizer that calls the Lua function mine
int CallMine ( lua_State* L ) {
	lua_getglobal ( L, "mine" );
	if ( lua_pcall ( L, 0, 0, 0 )) {
		sRefusals += lua_tostring ( L, -1 );
		sRefusals += ";";
		lua_pop ( L, 1 );
	}
	return 0;
}

// lua: resumeWaiting (): a C finalizer that resumes the coroutine waiting,
// suspended in a loop that calls mine
int ResumeWaiting ( lua_State* L ) {
	lua_getglobal ( L, "waiting" );
	lua_State* thread = lua_tothread ( L, -1 );
	if ( lua_resume ( thread, 0 ) > LUA_YIELD ) {
		sRefusals += lua_tostring ( thread, -1 );
		sRefusals += ";";
		lua_pop ( thread, 1 );
	}
	lua_pop ( L, 1 );
	return 0;
}

// Set, c_finalizers_only leaves every finalizer that is no C function
// uncalled, in a collection and in lua_close, whichever way it was given (a
// userdata's __gc, a callable table, a cdata's ffi.gc), builtins that would
// call script code among them (pcall of a callable userdata, tostring with
// __tostring, a coroutine.wrap function, new or suspended), and its object
// is freed all the same; the owner finalizer, a C __gc and a file's, which
// writes out what the file buffered, still run, and a C finalizer's call of
// a Lua function or resume of a coroutine is refused. Clear, all of them
// run. The compiler on, mine, which all of them call, was compiled first.
TEST_F ( LuaJITCollectorHooksTest, WithCFinalizersOnlyNoLuaFinalizerIsCalled ) {

	for ( const char* compiler : { "jit.off ()", "jit.on ()" }) {
		for ( int cOnly : { 0, 1 }) {
			SCOPED_TRACE ( std::string ( compiler ) + ( cOnly ? " C finalizers only" : " all finalizers" ));
			TearDown ();
			SetUp ();
			TempDir folder;
			sOwnerCalls = 0;
			sRefusals.clear ();
			lua_pushcfunction ( mL, OwnerFinalizer );
			luaJIT_setownerfinalizer ( mL );
			lua_register ( mL, "makeOwned", MakeOwned );
			lua_register ( mL, "countC", OwnerFinalizer );
			lua_register ( mL, "noteLuaFinalizer", NoteLuaFinalizer );
			lua_register ( mL, "callMine", CallMine );
			lua_register ( mL, "resumeWaiting", ResumeWaiting );
			Run ( compiler );
			Run ( "collectgarbage ( 'stop' ) function mine () noteLuaFinalizer () end local ffi = require ( 'ffi' ) "
				  "mineCompiled = false "
				  "local started = {} "
				  "local function watch ( what, trace, func ) "
				  "  if what == 'start' then started [ trace ] = func == mine elseif what == 'stop' and started [ trace ] then mineCompiled = true end "
				  "end "
				  "local function warm () for i = 1, 1000 do mine () end end "
				  "jit.attach ( watch, 'trace' ) jit.off ( warm ) warm () jit.attach ( watch ) "
				  "waiting = coroutine.create ( function () while true do coroutine.yield () mine () end end ) coroutine.resume ( waiting ) "
				  "local function withFinalizer ( metatable ) local value = newproxy () debug.setmetatable ( value, metatable ) return value end "
				  "local function suspended () local resume = coroutine.wrap ( function () coroutine.yield () mine () end ) resume () return resume end "
				  "function make () "
				  "  local values = { makeOwned (), newproxy ( true ), newproxy ( true ), newproxy (), ffi.new ( 'int[1]' ), "
				  "    withFinalizer ({ __gc = pcall, __call = mine }), "
				  "    withFinalizer ({ __gc = tostring, __tostring = function () mine () return '' end }), "
				  "    withFinalizer ({ __gc = coroutine.wrap ( mine )}), "
				  "    withFinalizer ({ __gc = suspended ()}), "
				  "    ffi.gc ( ffi.new ( 'int[1]' ), coroutine.wrap ( mine )), "
				  "    withFinalizer ({ __gc = callMine }), "
				  "    withFinalizer ({ __gc = resumeWaiting })} "
				  "  getmetatable ( values [ 2 ]).__gc = countC "
				  "  getmetatable ( values [ 3 ]).__gc = mine "
				  "  debug.setmetatable ( values [ 4 ], { __gc = setmetatable ( {}, { __call = mine })}) "
				  "  ffi.gc ( values [ 5 ], mine ) "
				  "  return values "
				  "end "
				  "gone = setmetatable ( {}, { __mode = 'k' }) "
				  "for i = 1, 10 do for _, value in ipairs ( make ()) do gone [ value ] = true end end "
				  "kept = make ()" );
			lua_getglobal ( mL, "mineCompiled" );
			EXPECT_EQ ( lua_toboolean ( mL, -1 ) != 0, std::string ( compiler ) == "jit.on ()" );
			lua_pop ( mL, 1 );
			lua_pushstring ( mL, folder.Path ( "buffered.txt" ).c_str ());
			lua_setglobal ( mL, "path" );
			Run ( "kept.file = io.open ( path, 'w' ) kept.file:write ( 'buffered' )" );
			sLuaFinalizerCalls = 0;

			auto refusals = [ cOnly ]( int count ) {
				std::string text;
				for ( int i = 0; i < count * cOnly; ++i ) {
					text += "only C finalizers run;";
				}
				return text;
			};
			mHooks->c_finalizers_only = cOnly;
			Run ( "collectgarbage () collectgarbage () assert ( next ( gone ) == nil, 'all freed' )" );
			EXPECT_EQ ( sOwnerCalls, 20 );
			EXPECT_EQ ( sLuaFinalizerCalls, cOnly ? 0 : 100 );
			EXPECT_EQ ( sRefusals, refusals ( 20 ));

			lua_close ( mL );
			mL = luaL_newstate ();
			EXPECT_EQ ( sOwnerCalls, 22 );
			EXPECT_EQ ( sLuaFinalizerCalls, cOnly ? 0 : 110 );
			EXPECT_EQ ( sRefusals, refusals ( 22 ));
			EXPECT_EQ ( folder.Read ( "buffered.txt" ), "buffered" );
		}
	}
}

//----------------------------------------------------------------//
// A new large table stored in a closed upvalue at every call, as a game's
// frame does: the write barrier puts it first on the gray list, where a step
// that stopped after its first unit would find it every time. The steps
// keep pace with what is allocated instead: cycles finish, and the heap stays
// within a few times what is live plus a frame's garbage.
TEST_F ( LuaJITCollectorHooksTest, AChurnIntoAClosedUpvalueFinishesCycles ) {

	for ( const char* compiler : { "jit.on ()", "jit.off ()" }) {
		SCOPED_TRACE ( compiler );
		TearDown ();
		SetUp ();
		Run (( std::string ( compiler ) + "\n" + CLOSED_UPVALUE_CHURN + "for frame = 1, 1500 do churnFrame () end" ).c_str ());
		ChurnFigures figures = ReadChurnFigures ( mL );
		EXPECT_GE ( figures.mCycles, 100 );
		EXPECT_LT ( figures.mHeapPeakKiB, 4 * figures.mLiveAndGarbageKiB );
	}
}

//----------------------------------------------------------------//
// The same churn beside a live heap, with collectgarbage ( "step", n ) at
// each frame's end, a game's idiom: the step owes what the frame allocated
// past the threshold besides its n KB, so the cycles keep pace, compiler on
// and off. Forgotten, that left steps owing n KB each, whose work was the
// large table alone: no cycle ended and the heap grew by the churn's table
// every frame.
TEST_F ( LuaJITCollectorHooksTest, AnExplicitStepAtEachFrameEndKeepsPace ) {

	for ( const char* compiler : { "jit.on ()", "jit.off ()" }) {
		for ( int kilobytes : { 0, 1, 10 }) {
			SCOPED_TRACE ( std::string ( compiler ) + " step " + std::to_string ( kilobytes ));
			TearDown ();
			SetUp ();
			Run (( std::string ( compiler ) + "\n" + CHURN_LIVE_HEAP + CLOSED_UPVALUE_CHURN +
				"for frame = 1, 3000 do churnFrame () collectgarbage ( 'step', " + std::to_string ( kilobytes ) + " ) end" ).c_str ());
			ChurnFigures figures = ReadChurnFigures ( mL );
			EXPECT_GE ( figures.mCycles, 10 );
			EXPECT_LT ( figures.mHeapPeakKiB, 4 * figures.mLiveAndGarbageKiB );
		}
	}
}

//----------------------------------------------------------------//
// An explicit step in budget mode, as the engine's at a frame's end, owes
// its 10 KB alone whatever was allocated past the threshold: the budget
// bounds its work, and a megabyte owed beside it would be paid a unit at a
// time, a thousand steps, after the budget is used up.
TEST_F ( LuaJITCollectorHooksTest, ABudgetStepOwesItsKilobytesAlone ) {

	MakeGarbage ();
	lua_gc ( mL, LUA_GCSTEP, 0 );
	std::string megabyte ( 1 << 20, 'x' );
	lua_pushlstring ( mL, megabyte.data (), megabyte.size ());
	mHooks->budget = Budget;
	lua_gc ( mL, LUA_GCSTEP, 10 );
	EXPECT_LE ( sLog.mBudget, 12 ) << "a step and a budget check for each of its kilobytes, and one more";
	lua_pop ( mL, 1 );
}

//----------------------------------------------------------------//
// A frame's collector time, counted in time checks: the time hooks answer
// 1 while some is left, and beginFrame () gives a new frame its time.
int sFrameChecksLeft = 0;
int FrameTimeBegin () { return sFrameChecksLeft > 0; }
int FrameTimeCheck () { return --sFrameChecksLeft > 0; }
void FrameTimeEnd () {}

// What a program does after every 1,000 of its allocations, as a frame's
// end would.
int KeepGoing ( lua_State* ) { return 0; }
int BeginFrame ( lua_State* ) { sFrameChecksLeft = 1000; return 0; }
int CollectFully ( lua_State* L ) { lua_gc ( L, LUA_GCCOLLECT, 0 ); return 0; }

// A budget of 1,000 units of work.
int CollectForABudget ( lua_State* L ) {
	luaJIT_GCHooks* hooks = luaJIT_gchooks ( L );
	sLog.mBudgetAnswers = sLog.mBudget + 1000;
	hooks->budget = Budget;
	lua_gc ( L, LUA_GCSTEP, 10 );
	hooks->budget = nullptr;
	return 0;
}

// Cycles that end with the threshold below the heap, by a pause of 0 or by
// finalizers allocating as the cycle ends: the next cycle starts at once but
// owes only what is allocated after it began, so no step pays the gap with a
// whole cycle, ending below the heap again. The cycles stay fewer than one per
// 100 allocations, compiler on and off, with ordinary steps, with steps
// limited in time frame by frame (ordinary once the frame's time is used),
// with a budget's collection at each frame's end and with a full collection
// there; lua_close finishes after them.
TEST_F ( LuaJITCollectorHooksTest, ACycleEndingBelowTheHeapLeavesNoDebt ) {

	struct Pacing {
		const char*     mName;
		lua_CFunction   mPace;
		bool            mTimed;
	};
	const Pacing pacings [] = {
		{ "ordinary steps", KeepGoing, false },
		{ "steps limited in time", BeginFrame, true },
		{ "a budget at each frame's end", CollectForABudget, false },
		{ "a full collection at each frame's end", CollectFully, false },
	};
	for ( const char* program : { "pauseZero ( pace )", "finalizerChain ( pace )" }) {
		for ( const char* compiler : { "jit.on ()", "jit.off ()" }) {
			for ( const Pacing& pacing : pacings ) {
				SCOPED_TRACE ( std::string ( program ) + ", " + compiler + ", " + pacing.mName );
				TearDown ();
				SetUp ();
				if ( pacing.mTimed ) {
					mHooks->time_begin = FrameTimeBegin;
					mHooks->time_check = FrameTimeCheck;
					mHooks->time_end = FrameTimeEnd;
					BeginFrame ( mL );
				}
				lua_register ( mL, "pace", pacing.mPace );
				Run (( std::string ( compiler ) + "\n" + CYCLES_BELOW_THE_HEAP + program + "\nassert ( done )" ).c_str ());
			}
		}
	}
}

//----------------------------------------------------------------//
// A full collection with a pause of 0 leaves the next cycle to start at the
// next allocation, owing nothing: the step that allocation starts does a
// step's work, where paying the whole heap as its debt it ran a cycle over
// 20,000 tables. The time hooks never stop the step here: their checks count
// its units of work.
TEST_F ( LuaJITCollectorHooksTest, AFullCollectionLeavesTheStepAfterItNoDebt ) {

	Run ( "live = {} for i = 1, 20000 do live [ i ] = { i } end collectgarbage ( 'setpause', 0 )" );
	lua_gc ( mL, LUA_GCCOLLECT, 0 );
	SetTimeHooks ();
	lua_newtable ( mL );
	EXPECT_EQ ( sLog.mTimeBegin, 1 ) << "one step";
	EXPECT_LT ( sLog.mTimeCheck, 1000 ) << "units of work";
}

//----------------------------------------------------------------//
// Reporters of failing finalizers that raise: by themselves, and by an
// allocation that fails (the allocator refuses the next growth it is asked
// for once the reporter says so).
bool sRefuseTheNextGrowth = false;

bool TheNextGrowth ( size_t, size_t ) {
	bool refuse = sRefuseTheNextGrowth;
	sRefuseTheNextGrowth = false;
	return refuse;
}

void RaisingReporter ( lua_State* L ) {
	++sLog.mReporterCalls;
	luaL_error ( L, "the reporter fails" );
}

void AllocatingReporter ( lua_State* L ) {
	++sLog.mReporterCalls;
	sRefuseTheNextGrowth = true;
	lua_pushfstring ( L, "report %d", sLog.mReporterCalls );
	lua_pop ( L, 1 );
}

// The reporter's error is dropped with the finalizer's: every finalizer runs,
// and the VM is as before the collection (its steps, its compiler and
// luaJIT_setmode work).
TEST_F ( LuaJITCollectorHooksTest, AReporterThatRaisesLeavesTheVMWorking ) {

	struct Case {
		const char*     mName;
		void            ( *mReporter )( lua_State* L );
	};
	const Case cases [] = {
		{ "raising", RaisingReporter },
		{ "allocating", AllocatingReporter },
	};
	for ( const Case& c : cases ) {
		SCOPED_TRACE ( c.mName );
		TearDown ();
		SetUp ();
		FailingAlloc allocator;
		allocator.mRefuses = TheNextGrowth;
		allocator.Install ( mL );
		mHooks->finalizer_error = c.mReporter;
		Run ( "ran = 0 for i = 1, 3 do getmetatable ( newproxy ( true )).__gc = function () ran = ran + 1 error ( 'boom', 0 ) end end" );
		Run ( "collectgarbage () assert ( ran == 3, ran )" );
		allocator.Uninstall ( mL );
		EXPECT_EQ ( sLog.mReporterCalls, 3 );
		EXPECT_EQ ( WhatTheVMNoLongerDoes ( mL ), "" );
	}
}

//----------------------------------------------------------------//
// An allocator over the C heap that checks the size the VM gives for each
// block it frees or resizes against the size the block was given.
struct SizeCheckingAllocator {
	std::map < void*, size_t >  mBlocks;
	int                         mWrongSizes = 0;

	static void* Alloc ( void* userdata, void* block, size_t oldSize, size_t newSize ) {
		SizeCheckingAllocator* self = static_cast < SizeCheckingAllocator* >( userdata );
		if ( block ) {
			auto found = self->mBlocks.find ( block );
			self->mWrongSizes += found == self->mBlocks.end () || found->second != oldSize;
			self->mBlocks.erase ( block );
		}
		if ( newSize == 0 ) {
			free ( block );
			return nullptr;
		}
		void* result = realloc ( block, newSize );
		self->mBlocks [ result ? result : block ] = result ? newSize : oldSize;
		return result;
	}
};

// luaJIT_ownudata marks a userdata and leaves any other value as it was: a
// table's array, a function's kind, a name's place among the keywords, what
// a light userdata points to, a number; the VM frees every block with its
// size and none is left behind.
TEST_F ( LuaJITCollectorHooksTest, OwningAnythingButAUserdataLeavesItAlone ) {

	SizeCheckingAllocator sizes;
	lua_State* L = lua_newstate ( SizeCheckingAllocator::Alloc, &sizes );
	ASSERT_NE ( L, nullptr );
	luaL_openlibs ( L );

	// The value the first chunk answers is marked, then given to the second.
	struct Case {
		const char*     mMake;
		const char*     mUse;
	};
	const Case cases [] = {
		{ "local t = {} for i = 1, 100 do t [ i ] = i end return t", "local t = ... for i = 101, 300 do t [ i ] = i end assert ( #t == 300 )" },
		{ "return { 1, 2, 3 }", "local t = ... t [ 4 ] = 4 assert ( #t == 4 )" },
		{ "return function ( a ) return a + 1 end", "local f = ... assert ( f ( 1 ) == 2 )" },
		{ "return 'ownedname'", "assert ( loadstring ( 'local ownedname = 1 return ownedname' )() == 1 )" },
		{ "return 1.5", "assert ( ... == 1.5 )" },
	};
	for ( const Case& c : cases ) {
		SCOPED_TRACE ( c.mMake );
		ASSERT_EQ ( luaL_dostring ( L, c.mMake ), 0 );
		luaJIT_ownudata ( L, -1 );
		ASSERT_EQ ( luaL_loadstring ( L, c.mUse ), 0 );
		lua_insert ( L, -2 );
		EXPECT_EQ ( lua_pcall ( L, 1, 0, 0 ), 0 ) << lua_tostring ( L, -1 );
		lua_settop ( L, 0 );
	}

	unsigned char pointee [ 32 ] = {};
	lua_pushlightuserdata ( L, pointee );
	luaJIT_ownudata ( L, -1 );
	luaJIT_ownudata ( L, 5 );       // past the top
	EXPECT_EQ ( std::count ( pointee, pointee + sizeof ( pointee ), 0 ), ( int )sizeof ( pointee ));

	lua_close ( L );
	EXPECT_EQ ( sizes.mWrongSizes, 0 );
	EXPECT_TRUE ( sizes.mBlocks.empty ());
}

} // namespace
