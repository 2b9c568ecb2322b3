#include "kgecore/core/KGEFoo.h"
#include "support/FailingAlloc.h"
#include "support/LuaFixture.h"
#include "support/ProfilerZones.h"
#include "support/TestClock.h"
#include "support/VMStillWorks.h"
#include "uslscore/system/USClock.h"
#include "uslscore/profile/USProfiler.h"
#include "zlcore/ZLMemoryReserve.h"
#include "zlcore/zl_mem.h"

#include <cstdio>
#include <functional>
#include <new>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

class KGELuaRuntimeTest : public LuaFixture {
protected:

	// The bytes the VM itself says it holds.
	s64 VMBytes () {
		return ( s64 )lua_gc ( mState, LUA_GCCOUNT, 0 ) * 1024 + lua_gc ( mState, LUA_GCCOUNTB, 0 );
	}
};

//----------------------------------------------------------------//
TEST_F ( KGELuaRuntimeTest, AllocatedBytesFollowTheVM ) {

	ForceCollect ();
	s64 before = mRuntime->GetAllocatedBytes ();
	EXPECT_EQ ( before, VMBytes ());

	ASSERT_EQ ( Run ( "big = {} for i = 1, 100000 do big [ i ] = i end" ), 0 );
	s64 grown = mRuntime->GetAllocatedBytes ();
	EXPECT_GT ( grown, before + 800000 );
	EXPECT_EQ ( grown, VMBytes ());

	ASSERT_EQ ( Run ( "big = nil" ), 0 );
	mRuntime->ForceFullCollect ();
	s64 after = mRuntime->GetAllocatedBytes ();
	EXPECT_LT ( after, before + 4096 );
	EXPECT_EQ ( after, VMBytes ());
}

//----------------------------------------------------------------//
// Allocations are failed only inside the protected call: outside one, a failed
// allocation reaches the panic handler, as any unprotected Lua error does.
TEST_F ( KGELuaRuntimeTest, EachFailedAllocationIsACleanMemoryError ) {

	FailingAlloc failing;
	ASSERT_EQ ( luaL_dostring ( mState, "task = function () local t = {} for i = 1, 200 do t [ i ] = tostring ( i ) .. 'x' end return #t end" ), 0 );

	int memoryErrors = 0;
	int status = -1;
	for ( int n = 1; n < 10000 && status != 0; ++n ) {
		mState.PushString ( "below" );
		lua_getglobal ( mState, "task" );
		failing.mCountdown = n;
		failing.Install ( mState );
		status = mState.DebugCall ( 0, 1 );
		failing.Uninstall ( mState );

		ASSERT_TRUE ( status == 0 || status == LUA_ERRMEM ) << "allocation " << n << " status " << status;
		if ( status ) {
			++memoryErrors;
			ASSERT_EQ ( mState.StackTop (), 1 );
		}
		ASSERT_EQ ( mRuntime->GetAllocatedBytes (), VMBytes ()) << "allocation " << n;
		mState.SetStackTop ( 0 );
	}
	EXPECT_EQ ( status, 0 );
	EXPECT_GT ( memoryErrors, 0 );
}

//----------------------------------------------------------------//
// Errors LuaJIT raises without calling the handler (a memory error, from a
// string too long to make or a refused allocation; a C++ exception from a
// native function) and a plain one: each reaches the host's report once, the
// unheard ones named by what the caller gave, with no allocation while
// memory is refused; the call leaves nothing on the stack. Compiler on and
// off.
TEST_F ( KGELuaRuntimeTest, ErrorsTheHandlerNeverHearsAreReportedOnce ) {

	lua_register ( mState, "throwNative", []( lua_State* ) -> int { throw std::runtime_error ( "native failure" ); });
	FailingAlloc refusing;
	refusing.RegisterRefuseGrowth ( mState );

	struct Case {
		const char*     mSource;
		const char*     mReport;
	};
	const Case cases [] = {
		{ "local s = string.rep ( 'xxx', 2 ^ 30 )", "the test's chunk: not enough memory" },
		{ "local t = {} refuseGrowth ( true ) for i = 1, 1000 do t [ i ] = { i } end", "the test's chunk: not enough memory" },
		{ "for i = 1, 100 do if i == 90 then throwNative () end end", "the test's chunk: C++ exception" },
		{ "error ( 'plain', 0 )", "plain" },
	};
	for ( const char* compiler : { "jit.off ()", "jit.on ()" }) {
		for ( const Case& test : cases ) {
			SCOPED_TRACE ( std::string ( compiler ) + " " + test.mSource );
			ASSERT_EQ ( Run ( compiler ), 0 );
			LuaReports::Errors ().clear ();
			mState.PushString ( "below" );
			ASSERT_EQ ( luaL_loadstring ( mState, test.mSource ), 0 );
			EXPECT_NE ( mState.DebugCall ( 0, 0, "the test's chunk" ), 0 );
			refusing.RefuseGrowth ( mState, false );
			EXPECT_EQ ( mState.StackTop (), 1 );
			mState.SetStackTop ( 0 );
			ASSERT_EQ ( LuaReports::Errors ().size (), 1u );
			EXPECT_EQ ( LuaReports::Errors ()[ 0 ].mMessage, test.mReport );
		}
	}
	EXPECT_EQ ( WhatTheVMNoLongerDoes ( mState ), "" );
}

//----------------------------------------------------------------//
// A script's traceback function that raises, by itself or by a memory
// error: its error is reported once, after the one it was given, and the
// function is not called for its own error. Compiler on and off.
TEST_F ( KGELuaRuntimeTest, AFailingTracebackFunctionIsReportedOnce ) {

	struct Case {
		const char*     mFunction;
		const char*     mFailure;
	};
	const Case cases [] = {
		{ "function ( message ) calls = calls + 1 error ( 'traceback fails on ' .. message, 0 ) end", "traceback fails on first" },
		{ "function ( message ) calls = calls + 1 for i = 1, 100 do local s = i == 90 and string.rep ( 'xxx', 2 ^ 30 ) end end", "not enough memory" },
	};
	for ( const char* compiler : { "jit.off ()", "jit.on ()" }) {
		for ( const Case& test : cases ) {
			SCOPED_TRACE ( std::string ( compiler ) + " " + test.mFunction );
			ASSERT_EQ ( Run ( compiler ), 0 );
			ASSERT_EQ ( Eval ( std::string ( "calls = 0 return " ) + test.mFunction ), 0 );
			mRuntime->TracebackFuncRef ().HoldStrong ( mState, -1 );
			mState.SetStackTop ( 0 );
			LuaReports::Errors ().clear ();

			EXPECT_NE ( Run ( "error ( 'first', 0 )" ), 0 );
			mRuntime->TracebackFuncRef ().Clear ();
			ASSERT_EQ ( LuaReports::Errors ().size (), 2u );
			EXPECT_EQ ( LuaReports::Errors ()[ 0 ].mMessage, "first" );
			EXPECT_EQ ( LuaReports::Errors ()[ 1 ].mMessage, std::string ( "KGESim.setTraceback's function failed: " ) + test.mFailure );
			ASSERT_EQ ( Eval ( "return calls" ), 0 );
			EXPECT_EQ ( mState.ValueOr < u32 >( -1, 0 ), 1u );
			mState.SetStackTop ( 0 );
		}
	}
}

//----------------------------------------------------------------//
// Memory that runs out for real: every allocation of the test (the VM's,
// operator new's, the memory reserve's) comes from one pool of fixed size,
// and the reserve is the host's in little. The pool is the program's for
// good: what the test leaves in it (a report kept by the test framework)
// stays readable.
class KGELuaRuntimeMemoryTest : public KGELuaRuntimeTest {
protected:

	static constexpr size_t POOL = 24 << 20;
	static constexpr size_t RESERVE = 1 << 20;
	static constexpr size_t HEADROOM = 2 << 20;

	static ZLTlsfPool* Pool () {
		static ZLTlsfPool* pool = zl_tlsf_create_pool ( POOL );
		return pool;
	}

	void SetUp () override {
		KGELuaRuntimeTest::SetUp ();
		zl_tlsf_set_pool ( Pool ());
		OpenVM ();
	}

	void TearDown () override {
		ZLMemoryReserve::Uninstall ();
		KGELuaRuntimeTest::TearDown ();
		zl_tlsf_set_pool ( nullptr );
	}

	// A VM whose blocks come from the pool, and a reserve taken from it.
	void OpenVM () {
		mRuntime->Open ();
		mRuntime->RegisterLuaRuntimeTable ( "kge" );
		mState = mRuntime->GetMainState ();
		ASSERT_TRUE ( ZLMemoryReserve::Install ( RESERVE, RESERVE, HEADROOM, zl_malloc, zl_free ));
	}

	u32 EndLines () {
		u32 count = 0;
		for ( const std::string& line : LuaReports::Lines ()) {
			count += line == KGELuaRuntime::OUT_OF_MEMORY_LINE;
		}
		return count;
	}
};

//----------------------------------------------------------------//
// A call that fills memory: its error is reported once, named, and before
// the call returns the garbage is collected and the reserve taken back. A
// leak the script still holds leaves too little: at the frame point the game
// cannot go on, which is said once, and no script is called any more.
TEST_F ( KGELuaRuntimeMemoryTest, MemoryRunningOutInACallIsCollectedBeforeTheCallReturns ) {

	struct Case {
		const char*     mName;
		const char*     mFill;
		bool            mGoesOn;
	};
	const Case cases [] = {
		{ "dropped", "local t = {} while true do t [ #t + 1 ] = { 1, 2 } end", true },
		{ "held", "leak = {} while true do leak [ #leak + 1 ] = { 1, 2 } end", false },
	};
	for ( const char* compiler : { "jit.off ()", "jit.on ()" }) {
		for ( const Case& c : cases ) {
			SCOPED_TRACE ( std::string ( compiler ) + " " + c.mName );
			OpenVM ();
			ASSERT_EQ ( Run ( compiler ), 0 );
			s64 before = mRuntime->GetAllocatedBytes ();
			LuaReports::Errors ().clear ();
			LuaReports::Lines ().clear ();

			ASSERT_EQ ( luaL_loadstring ( mState, c.mFill ), 0 );
			EXPECT_EQ ( mState.DebugCall ( 0, 0, "the test's fill" ), LUA_ERRMEM );
			ASSERT_EQ ( LuaReports::Errors ().size (), 1u );
			EXPECT_EQ ( LuaReports::Errors ()[ 0 ].mMessage, "the test's fill: not enough memory" );
			EXPECT_EQ ( ZLMemoryReserve::IsHeld (), c.mGoesOn );
			if ( c.mGoesOn ) {
				EXPECT_LT ( mRuntime->GetAllocatedBytes (), before + 65536 ) << "collected";
			}

			for ( int framePoint = 0; framePoint < 2; ++framePoint ) {
				EXPECT_EQ ( mRuntime->RecoverMemory ( KGELuaRuntime::FRAME_POINT ), c.mGoesOn );
			}
			EXPECT_EQ ( mRuntime->IsOutOfMemory (), !c.mGoesOn );
			EXPECT_EQ ( EndLines (), c.mGoesOn ? 0u : 1u );
			EXPECT_EQ ( Run ( "called = true" ) == 0, c.mGoesOn );
			lua_getglobal ( mState, "called" );
			EXPECT_EQ ( lua_toboolean ( mState, -1 ) != 0, c.mGoesOn );
			mState.SetStackTop ( 0 );
		}
	}
}

//----------------------------------------------------------------//
// A finalizer that fills memory runs inside the collector: its error is
// reported, and the collection of its garbage waits for the next place where
// one is safe.
TEST_F ( KGELuaRuntimeMemoryTest, AFinalizerOutOfMemoryIsCollectedAtTheNextSafePoint ) {

	for ( const char* compiler : { "jit.off ()", "jit.on ()" }) {
		SCOPED_TRACE ( compiler );
		ASSERT_EQ ( Run ( std::string ( compiler ) +
						  " getmetatable ( newproxy ( true )).__gc = function () local t = {} while true do t [ #t + 1 ] = { 1, 2 } end end" ), 0 );
		LuaReports::Errors ().clear ();
		ASSERT_EQ ( Run ( "collectgarbage ()" ), 0 );
		ASSERT_EQ ( LuaReports::Errors ().size (), 1u );
		EXPECT_EQ ( LuaReports::Errors ()[ 0 ].mMessage, "a script's finalizer: not enough memory" );
		EXPECT_TRUE ( ZLMemoryReserve::HasRunOut ()) << "not collected inside the collector";
		EXPECT_FALSE ( ZLMemoryReserve::IsHeld ());

		EXPECT_TRUE ( mRuntime->RecoverMemory ( KGELuaRuntime::FRAME_POINT ));
		EXPECT_FALSE ( ZLMemoryReserve::HasRunOut ());
		EXPECT_TRUE ( ZLMemoryReserve::IsHeld ());
		EXPECT_EQ ( EndLines (), 0u );
	}
}

//----------------------------------------------------------------//
int sScriptFinalizerCalls = 0;

// Once the game ended for memory no script's finalizer runs, whichever way a
// script gave it (guarded, written raw, through debug.setmetatable or
// ffi.gc), a builtin that would call script code among them (pcall of a
// callable userdata, tostring with __tostring, a coroutine.wrap function),
// neither when what held its value lets go and the engine collects nor as
// the VM closes; engine objects are still released. Compiler off and on
// (the script function they call warmed up so that it is compiled).
TEST_F ( KGELuaRuntimeMemoryTest, AfterTheEndNoScriptFinalizerRuns ) {

	for ( const char* compiler : { "jit.off ()", "jit.on ()" }) {
		SCOPED_TRACE ( compiler );
		OpenVM ();
		KGERegisterLuaClass < KGEFoo >();
		ASSERT_EQ ( Run ( compiler ), 0 );
		lua_register ( mState, "finalized", []( lua_State* ) -> int { ++sScriptFinalizerCalls; return 0; });
		s32 objects = mRuntime->GetObjectCount ();
		ASSERT_EQ ( Run (
			"local ffi = require ( 'ffi' ) "
			"local function note () finalized () end "
			"local function warm () for i = 1, 1000 do note () end end jit.off ( warm ) warm () "
			"local function raw ( metatable ) "
			"  local value = newproxy ( true ) "
			"  for key, field in pairs ( metatable ) do rawset ( getmetatable ( value ), key, field ) end "
			"  return value "
			"end "
			"local function give () "
			"  local values = { KGEFoo.new (), newproxy ( true ), newproxy ( true ), newproxy (), ffi.new ( 'int[1]' ), "
			"    raw { __gc = pcall, __call = note }, "
			"    raw { __gc = tostring, __tostring = function () note () return '' end }, "
			"    raw { __gc = coroutine.wrap ( note )}, "
			"    ffi.gc ( ffi.new ( 'int[1]' ), coroutine.wrap ( note ))} "
			"  getmetatable ( values [ 2 ]).__gc = note "
			"  rawset ( getmetatable ( values [ 3 ]), '__gc', note ) "
			"  debug.setmetatable ( values [ 4 ], { __gc = note }) "
			"  ffi.gc ( values [ 5 ], note ) "
			"  return values "
			"end "
			"dropped = give () kept = give ()" ), 0 );
		EXPECT_EQ ( mRuntime->GetObjectCount (), objects + 2 );
		sScriptFinalizerCalls = 0;

		ASSERT_EQ ( luaL_loadstring ( mState, "leak = {} while true do leak [ #leak + 1 ] = { 1, 2 } end" ), 0 );
		EXPECT_EQ ( mState.DebugCall ( 0, 0, "the test's fill" ), LUA_ERRMEM );
		ASSERT_FALSE ( mRuntime->RecoverMemory ( KGELuaRuntime::FRAME_POINT ));

		lua_pushnil ( mState );
		lua_setglobal ( mState, "dropped" );
		mRuntime->ForceFullCollect ();
		EXPECT_EQ ( mRuntime->GetObjectCount (), objects + 1 );
		mRuntime->Close ();
		EXPECT_EQ ( mRuntime->GetObjectCount (), objects );
		EXPECT_EQ ( sScriptFinalizerCalls, 0 );
	}
}

//----------------------------------------------------------------//
// A std::bad_alloc out of a native function is memory running out: the
// script sees the VM's own words for it, and the report when no script
// catches it names the call, as a failed allocation of the VM's is named;
// inside a call of no name the words stand alone. Compiler on and off.
TEST_F ( KGELuaRuntimeMemoryTest, ABadAllocOutOfANativeFunctionIsMemoryRunningOut ) {

	lua_register ( mState, "makeNothing", []( lua_State* ) -> int { throw std::bad_alloc (); });
	for ( const char* compiler : { "jit.off ()", "jit.on ()" }) {
		SCOPED_TRACE ( compiler );
		ASSERT_EQ ( Run ( compiler ), 0 );
		ASSERT_EQ ( Eval ( "local caught for i = 1, 100 do if i == 90 then caught = select ( 2, pcall ( makeNothing )) end end return caught" ), 0 );
		EXPECT_STREQ ( mState.ValueOr < const char* >( -1, "" ), "not enough memory" );
		mState.PopValues ( 1 );
		EXPECT_TRUE ( ZLMemoryReserve::HasRunOut ());
		EXPECT_TRUE ( mRuntime->RecoverMemory ( KGELuaRuntime::FRAME_POINT ));

		for ( const char* name : { "the test's listener", static_cast < const char* >( nullptr )}) {
			LuaReports::Errors ().clear ();
			ASSERT_EQ ( luaL_loadstring ( mState, "for i = 1, 100 do if i == 90 then makeNothing () end end" ), 0 );
			EXPECT_NE ( mState.DebugCall ( 0, 0, name ), 0 );
			ASSERT_EQ ( LuaReports::Errors ().size (), 1u );
			EXPECT_EQ ( LuaReports::Errors ()[ 0 ].mMessage, name ? "the test's listener: not enough memory" : "not enough memory" );
			EXPECT_FALSE ( ZLMemoryReserve::HasRunOut ()) << "collected after the call";
			EXPECT_TRUE ( ZLMemoryReserve::IsHeld ());
			EXPECT_TRUE ( mRuntime->RecoverMemory ( KGELuaRuntime::FRAME_POINT ));
		}
	}
}

//----------------------------------------------------------------//
// A new in a native that succeeded only on the reserve's block (the
// new-handler's turn, called as the heap refusing it would) fails the call
// once the native is done: its work stands, the script hears memory running
// out, and the block's room is left. A native calling another hears nothing
// of the inner one's failure, which its protected call caught; nor does a
// later call. Compiler on and off.
TEST_F ( KGELuaRuntimeMemoryTest, ANativeThatTookTheReserveFailsOnceDone ) {

	lua_register ( mState, "takeReserve", []( lua_State* L ) -> int {
		ZLMemoryReserve::OnNewFailed ();
		lua_pushinteger ( L, 1 );
		lua_setglobal ( L, "done" );
		return 0;
	});
	lua_register ( mState, "callInner", []( lua_State* L ) -> int {
		lua_getglobal ( L, "takeReserve" );
		lua_pushboolean ( L, lua_pcall ( L, 0, 0, 0 ) != 0 );
		return 1;
	});
	struct Case {
		const char*     mNative;
		const char*     mAnswer;        // done, and what pcall answers
	};
	const Case cases [] = {
		{ "takeReserve", "1 false not enough memory" },
		{ "callInner", "1 true true" },
		{ "type", "nil true number" },
	};
	for ( const char* compiler : { "jit.off ()", "jit.on ()" }) {
		for ( const Case& c : cases ) {
			SCOPED_TRACE ( std::string ( compiler ) + " " + c.mNative );
			ASSERT_EQ ( Run ( std::string ( compiler ) + " done = nil" ), 0 );
			ASSERT_EQ ( Eval ( std::string ( "local ok, answer = pcall ( " ) + c.mNative + ", 1 ) "
				"return tostring ( done ) .. ' ' .. tostring ( ok ) .. ' ' .. tostring ( answer )" ), 0 );
			EXPECT_STREQ ( mState.ValueOr < const char* >( -1, "" ), c.mAnswer );
			mState.SetStackTop ( 0 );
			EXPECT_TRUE ( mRuntime->RecoverMemory ( KGELuaRuntime::FRAME_POINT ));
			EXPECT_TRUE ( ZLMemoryReserve::IsHeld ());
		}
	}
}

//----------------------------------------------------------------//
// Compiled code holds the closures it was compiled through, and what their
// upvalues keep, while the function it was compiled in lives: once memory
// ran out, the recovery frees that too.
TEST_F ( KGELuaRuntimeMemoryTest, TheRecoveryFreesWhatCompiledCodeHeld ) {

	ASSERT_EQ ( Run ( "jit.on ()" ), 0 );
	mRuntime->ForceFullCollect ();
	s64 before = VMBytes ();
	ASSERT_EQ ( Run (
		"function leak () "
		"  local held = {} for i = 1, 50000 do held [ i ] = { i } end "
		"  local function keep () return held end "
		"  for _ = 1, 1000 do keep () end "
		"end "
		"leak ()" ), 0 );
	mRuntime->ForceFullCollect ();
	ASSERT_GT ( VMBytes (), before + ( 1 << 20 )) << "the trace holds the tables";

	ZLMemoryReserve::RanOut ();
	EXPECT_TRUE ( mRuntime->RecoverMemory ( KGELuaRuntime::FRAME_POINT ));
	EXPECT_LT ( VMBytes (), before + ( 1 << 20 ));
	ASSERT_EQ ( Eval ( "return ( jit.status ())" ), 0 );
	EXPECT_TRUE ( lua_toboolean ( mState, -1 )) << "the compiler stays on";
}

//----------------------------------------------------------------//
// A full collection of a heap near its limit takes long: after failed calls
// the recovery collects once until the next frame point, which collects
// again, however many calls fail meanwhile.
TEST_F ( KGELuaRuntimeMemoryTest, AfterCallsTheRecoveryCollectsOnceAFramePoint ) {

	const char* fill = "local t = {} while true do t [ #t + 1 ] = { 1, 2 } end";
	for ( int frame = 0; frame < 2; ++frame ) {
		SCOPED_TRACE ( frame );
		for ( int call = 0; call < 3; ++call ) {
			ASSERT_EQ ( luaL_loadstring ( mState, fill ), 0 );
			EXPECT_EQ ( mState.DebugCall ( 0, 0, "the test's fill" ), LUA_ERRMEM );
			EXPECT_EQ ( ZLMemoryReserve::HasRunOut (), call > 0 ) << "call " << call;
		}
		EXPECT_TRUE ( mRuntime->RecoverMemory ( KGELuaRuntime::FRAME_POINT ));
		EXPECT_FALSE ( ZLMemoryReserve::HasRunOut ());
		EXPECT_TRUE ( ZLMemoryReserve::IsHeld ());
	}
	EXPECT_EQ ( EndLines (), 0u );
}

//----------------------------------------------------------------//
// A class made with extend makes its instances through the super class's
// new, which reports a script's error and answers nothing; memory running
// out there, in the VM's allocations or a native's std::bad_alloc, is raised
// as the super class's new raises it, unreported, so that a loop making
// instances until memory runs out ends at once (it used to make nothing
// on, a full collection a turn). Compiler on and off.
TEST_F ( KGELuaRuntimeMemoryTest, ASubclassNewRaisesMemoryRunningOut ) {

	struct Case {
		const char*     mName;
		const char*     mSuperNew;      // the super class's new, for the class it is extended as
		const char*     mCaught;        // what a pcall around the making loop answers
		const char*     mReport;        // the one report, if any
	};
	const Case cases [] = {
		{ "the VM's memory", "KGEFoo.new", "false not enough memory", nullptr },
		{ "a native's bad_alloc", "makeNothing", "false not enough memory", nullptr },
		{ "a script's error", "function () error ( 'broken', 0 ) end", "true made nothing", "broken" },
	};
	KGERegisterLuaClass < KGEFoo >();
	lua_register ( mState, "makeNothing", []( lua_State* ) -> int { throw std::bad_alloc (); });
	const char* loop =
		"local made = {} "
		"local ok, err = pcall ( function () "
		"  repeat local foo = Made.new () made [ #made + 1 ] = foo until not foo "
		"  return 'made nothing' "
		"end ) "
		"return tostring ( ok ) .. ' ' .. err";
	for ( const char* compiler : { "jit.off ()", "jit.on ()" }) {
		for ( const Case& c : cases ) {
			SCOPED_TRACE ( std::string ( compiler ) + " " + c.mName );
			ASSERT_EQ ( Run ( std::string ( compiler ) +
				" local real = KGEFoo.new KGEFoo.new = " + c.mSuperNew + " KGEFoo.extend ( 'Made' ) KGEFoo.new = real" ), 0 );
			LuaReports::Errors ().clear ();
			ASSERT_EQ ( Eval ( loop ), 0 );
			EXPECT_STREQ ( mState.ValueOr < const char* >( -1, "" ), c.mCaught );
			mState.SetStackTop ( 0 );
			ASSERT_EQ ( LuaReports::Errors ().size (), c.mReport ? 1u : 0u );
			if ( c.mReport ) {
				EXPECT_EQ ( LuaReports::Errors ()[ 0 ].mMessage, c.mReport );
			}
			EXPECT_TRUE ( mRuntime->RecoverMemory ( KGELuaRuntime::FRAME_POINT ));
			EXPECT_TRUE ( ZLMemoryReserve::IsHeld ());
		}
	}
	EXPECT_EQ ( EndLines (), 0u );
}

//----------------------------------------------------------------//
// The end decided by the engine's own work that found no memory, however
// much the garbage would free: said once, no script runs any more.
TEST_F ( KGELuaRuntimeMemoryTest, TheEndForMemoryIsSaidOnceAndNoScriptRunsAfter ) {
	mRuntime->EndForMemory ();
	mRuntime->EndForMemory ();
	EXPECT_TRUE ( mRuntime->IsOutOfMemory ());
	EXPECT_FALSE ( mRuntime->RecoverMemory ( KGELuaRuntime::FRAME_POINT ));
	EXPECT_EQ ( EndLines (), 1u );
	EXPECT_NE ( Run ( "called = true" ), 0 );
	lua_getglobal ( mState, "called" );
	EXPECT_TRUE ( lua_isnil ( mState, -1 ));
	mState.SetStackTop ( 0 );
}

//----------------------------------------------------------------//
// The test clock moves on by a fixed number of microseconds at each read.
class KGELuaRuntimeGCTest : public KGELuaRuntimeTest {
protected:

	TestClock::Scope    mClock;

	// Microseconds the collection took by the stepping clock.
	u64 TimeCollection ( s32 budget, u64 perStep ) {
		TestClock::Ticks () = 0;
		TestClock::TicksPerRead () = perStep * TestClock::TICKS_PER_MICROSECOND;
		mRuntime->CollectGarbage ( budget );
		u64 elapsed = TestClock::Ticks () / TestClock::TICKS_PER_MICROSECOND;
		return elapsed > perStep ? elapsed - perStep : 0;     // from the first read on
	}
};

// The explicit step asks for 10 KB of work: once the budget is used, the
// step calls that settle that debt take one unit (and one check) each.
constexpr u64 SETTLING_CHECKS = 10;

TEST_F ( KGELuaRuntimeGCTest, BudgetedCollectionWorksUntilItsBudgetIsUsed ) {

	struct Case {
		s32     mBudget;
		u64     mPerStep;
	};
	const Case cases [] = {
		{ 1000, 300 },      // four checks: 300, 600, 900, 1200
		{ 1000, 1000 },     // one unit uses the whole budget
		{ 1, 5000 },        // at least one unit, however short the budget
		{ 2000, 7 },
	};
	for ( const Case& c : cases ) {
		SCOPED_TRACE ( c.mBudget );
		ASSERT_EQ ( Run ( "junk = {} for i = 1, 20000 do junk [ i ] = { i } end junk = nil" ), 0 );
		u64 took = TimeCollection ( c.mBudget, c.mPerStep );
		EXPECT_GE ( took, ( u64 )c.mBudget );
		EXPECT_GE ( took, c.mPerStep );
		EXPECT_LE ( took, ( u64 )c.mBudget + c.mPerStep * ( 1 + SETTLING_CHECKS ));
	}

	EXPECT_EQ ( TimeCollection ( 0, 100 ), 0u ) << "a budget of 0 does nothing";
	EXPECT_EQ ( TimeCollection ( -5, 100 ), 0u ) << "nor does a negative one";
	EXPECT_EQ ( luaJIT_gchooks ( mState )->budget, nullptr ) << "the budget hook lives only in the collection";
}

//----------------------------------------------------------------//
// The time-limit hooks' arithmetic by the stepping clock: the time the
// limited steps take adds up from the limit's installation, and a step that
// begins with it used up is told so.
TEST_F ( KGELuaRuntimeGCTest, TheStepTimeLimitAddsUpTheStepsTime ) {

	TestClock::TicksPerRead () = 300 * TestClock::TICKS_PER_MICROSECOND;
	mRuntime->SetGCStepTimeLimit ( 1000 );
	const luaJIT_GCHooks* hooks = luaJIT_gchooks ( mState );
	ASSERT_TRUE ( hooks->time_begin && hooks->time_check && hooks->time_end );

	EXPECT_EQ ( KGELuaRuntime::GCTimeLimitBegin (), 1 );       // used 0
	EXPECT_EQ ( KGELuaRuntime::GCTimeLimitCheck (), 1 );       // 300
	EXPECT_EQ ( KGELuaRuntime::GCTimeLimitCheck (), 1 );       // 600
	KGELuaRuntime::GCTimeLimitEnd ();                           // 900
	EXPECT_EQ ( KGELuaRuntime::GCTimeLimitBegin (), 1 );       // 900: the time between steps does not count
	EXPECT_EQ ( KGELuaRuntime::GCTimeLimitCheck (), 0 );       // 1200
	KGELuaRuntime::GCTimeLimitEnd ();
	EXPECT_EQ ( KGELuaRuntime::GCTimeLimitBegin (), 0 ) << "used up: an ordinary step follows";

	mRuntime->SetGCStepTimeLimit ( 1000 );
	EXPECT_EQ ( KGELuaRuntime::GCTimeLimitBegin (), 1 ) << "a new limit starts from nothing used";

	mRuntime->SetGCStepTimeLimit ( 0 );
	EXPECT_FALSE ( hooks->time_begin || hooks->time_check || hooks->time_end );
}

//----------------------------------------------------------------//
// With profiling on, the explicit collection is one zone and the steps
// inside it, and every step an allocation starts, are "luaC_step" zones.
TEST_F ( KGELuaRuntimeGCTest, CollectionAndItsStepsAreProfilerZones ) {

	auto zonesOf = [ this ]( const char* script, s32 budget ) {
		return ProfilerZonesOf ([ & ] {
			EXPECT_EQ ( Run ( script ), 0 );
			TimeCollection ( budget, 300 );
		});
	};

	mRuntime->SetGCProfilingEnabled ( true );
	EXPECT_EQ ( zonesOf ( "", 1000 ), ( std::vector < std::string > { "1:KGELuaRuntime::CollectGarbage", "2:luaC_step" }));
	std::vector < std::string > allocating = zonesOf ( "for i = 1, 100000 do local t = { i } end", 0 );
	EXPECT_EQ ( allocating, ( std::vector < std::string > { "1:luaC_step" }));

	mRuntime->SetGCProfilingEnabled ( false );
	EXPECT_EQ ( zonesOf ( "for i = 1, 100000 do local t = { i } end", 1000 ),
				( std::vector < std::string > { "1:KGELuaRuntime::CollectGarbage" }));
}

//----------------------------------------------------------------//
// Steps whose every block is refused, shrinks included (the string table's
// at the end of a sweep raised when its new table was refused): none raises,
// and each is one "luaC_step" zone, the frame's zones flat.
TEST_F ( KGELuaRuntimeGCTest, StepsRefusedEveryBlockRaiseNothing ) {

	ASSERT_EQ ( Run ( "function steps () local failed = 0 for i = 1, 1000 do if not pcall ( collectgarbage, 'step' ) then failed = failed + 1 end end return failed end\n"
					  "local t = {} for i = 1, 100000 do t [ i ] = 'string ' .. i end" ), 0 );
	mRuntime->SetGCProfilingEnabled ( true );
	FailingAlloc refusing;
	refusing.mRefuseGrowth = true;
	refusing.mShrinksToo = true;

	std::vector < std::string > zones = ProfilerZonesOf ([ & ] {
		lua_getglobal ( mState, "steps" );
		refusing.Install ( mState );
		EXPECT_EQ ( mState.DebugCall ( 0, 1 ), 0 );
		refusing.Uninstall ( mState );
		EXPECT_EQ ( mState.ValueOr < u32 >( -1, 1 ), 0u ) << "no step raised";
		mState.PopValues ( 1 );
	});
	EXPECT_EQ ( zones, ( std::vector < std::string > { "1:luaC_step" }));
}

TEST_F ( KGELuaRuntimeGCTest, BudgetedStepsReclaimGarbage ) {

	ASSERT_EQ ( Run ( "collectgarbage ( 'stop' ) junk = {} for i = 1, 20000 do junk [ i ] = { i } end junk = nil" ), 0 );
	s64 withGarbage = mRuntime->GetAllocatedBytes ();
	for ( int frame = 0; frame < 200; ++frame ) {
		TimeCollection ( 100, 10 );
	}
	EXPECT_LT ( mRuntime->GetAllocatedBytes (), withGarbage - 500000 );
}

//----------------------------------------------------------------//
// A finalizer that fails, in every collection the engine starts itself: the
// error is logged and the process goes on (it used to panic or terminate).
TEST_F ( KGELuaRuntimeGCTest, FinalizerErrorsAreLoggedInEngineCollections ) {

	// Stored raw, past the guard on scripts' finalizers.
	const char* garbage [] = {
		"local p = newproxy ( true ) rawset ( getmetatable ( p ), '__gc', 1 )",
		"local p = newproxy ( true ) rawset ( getmetatable ( p ), '__gc', function () error ( 'boom' ) end )",
	};
	struct Collection {
		const char*                     mName;
		std::function < void () >       mRun;
	};
	const Collection collections [] = {
		{ "full", [ this ] { mRuntime->ForceFullCollect (); }},
		{ "budgeted", [ this ] { for ( int frame = 0; frame < 100; ++frame ) TimeCollection ( 100, 10 ); }},
		{ "teardown", [ this ] {
			KGEGlobalsRegistry::Delete ( mContext );
			mContext = KGEGlobalsRegistry::Create ();
			mLogMgr = KGEGlobals::GetOrCreate < KGELogMgr >();
			KGELogMessages::RegisterDefaults ( *mLogMgr );
		}},
	};
	for ( const Collection& collection : collections ) {
		for ( const char* script : garbage ) {
			SCOPED_TRACE ( std::string ( collection.mName ) + ": " + script );
			if ( !KGELuaRuntime::FindOpen ()) {
				mRuntime = KGEGlobals::GetOrCreate < KGELuaRuntime >();
				mRuntime->Open ();
				mRuntime->RegisterLuaRuntimeTable ( "kge" );
				mState = mRuntime->GetMainState ();
			}
			LuaReports::Lines ().clear ();
			ASSERT_EQ ( Run ( std::string ( "collectgarbage ( 'stop' ) " ) + script ), 0 );
			collection.mRun ();
			if ( std::string ( collection.mName ) == "teardown" ) continue;     // the log went with the context
			ASSERT_EQ ( LuaReports::Lines ().size (), 1u );
			EXPECT_NE ( LuaReports::Lines ()[ 0 ].find ( "error in a finalizer" ), std::string::npos ) << LuaReports::Lines ()[ 0 ];
		}
	}
}

//----------------------------------------------------------------//
// Finalizers that fail, stored raw past every guard: each error is logged
// once with its text, and the collection runs every one of them, in an
// engine collection as in a script's, whose protected call's handler does
// not hear of them.
TEST_F ( KGELuaRuntimeGCTest, EveryFailingFinalizerIsLoggedOnceAndTheCollectionGoesOn ) {

	const char* leave = "collectgarbage ( 'stop' ) ran = ran or 0 for i = 1, 3 do rawset ( getmetatable ( newproxy ( true )), '__gc', function () ran = ran + 1 error ( 'boom ' .. i, 0 ) end ) end";
	std::vector < std::string > expected;
	for ( int i = 3; i >= 1; --i ) {
		expected.push_back ( "KGELuaRuntime: error in a finalizer: boom " + std::to_string ( i ));
	}

	ASSERT_EQ ( Run ( leave ), 0 );
	LuaReports::Lines ().clear ();
	EXPECT_TRUE ( mRuntime->RunCollection ( LUA_GCCOLLECT ));
	EXPECT_EQ ( LuaReports::Lines (), expected );

	ASSERT_EQ ( Run ( leave ), 0 );
	LuaReports::Lines ().clear ();
	ASSERT_EQ ( Eval ( "collectgarbage () return ran" ), 0 );
	EXPECT_EQ ( mState.ValueOr < u32 >( -1, 0 ), 6u );
	EXPECT_EQ ( LuaReports::Lines (), expected );
	EXPECT_TRUE ( LuaReports::Errors ().empty ());
}

//----------------------------------------------------------------//
// A log that throws std::bad_alloc while the collector's reporter writes a
// failing finalizer's line: the throw goes no further than the report, every
// finalizer runs, and the VM still collects, compiles and takes
// luaJIT_setmode.
TEST_F ( KGELuaRuntimeTest, AReportWhoseLogThrowsLeavesTheVMWorking ) {

	ASSERT_EQ ( Run ( "collectgarbage ( 'stop' ) ran = 0 for i = 1, 3 do rawset ( getmetatable ( newproxy ( true )), '__gc', function () ran = ran + 1 error ( 'boom', 0 ) end ) end" ), 0 );
	KGELogMgr::LogHook kept = KGELogMgr::SetLogHook ([]( const char* ) { throw std::bad_alloc (); });
	bool collected = mRuntime->RunCollection ( LUA_GCCOLLECT );
	KGELogMgr::SetLogHook ( kept );

	EXPECT_TRUE ( collected );
	ASSERT_EQ ( Eval ( "return ran" ), 0 );
	EXPECT_EQ ( mState.ValueOr < u32 >( -1, 0 ), 3u );
	mState.PopValues ( 1 );
	EXPECT_EQ ( WhatTheVMNoLongerDoes ( mState ), "" );
}

//----------------------------------------------------------------//
// Failing finalizers left to the collector's own steps, which hot compiled
// loops start where no protected call could take an error (a trace's exit):
// each is logged, and nothing reaches the loops; a script's pcall no longer
// sees a finalizer's error.
TEST_F ( KGELuaRuntimeTest, FailingFinalizersDoNotInterruptHotLoops ) {

	LuaReports::Lines ().clear ();
	ASSERT_EQ ( Eval (
		"local function churn () local t for i = 1, 1000 do t = { i, tostring ( i )} end end\n"
		"collectgarbage ( 'stop' )\n"
		"for i = 1, 2000 do rawset ( getmetatable ( newproxy ( true )), '__gc', function () error ( 'finalizer ' .. i ) end ) end\n"
		"collectgarbage ( 'restart' )\n"
		"local caught = 0\n"
		"for round = 1, 3000 do if not pcall ( churn ) then caught = caught + 1 end end\n"
		"if not pcall ( collectgarbage ) then caught = caught + 1 end\n"
		"return caught\n" ), 0 );
	EXPECT_EQ ( mState.ValueOr < u32 >( -1, 1 ), 0u );
	ASSERT_EQ ( LuaReports::Lines ().size (), 2000u );
	for ( const std::string& line : LuaReports::Lines ()) {
		ASSERT_NE ( line.find ( "error in a finalizer: [string" ), std::string::npos ) << line;
	}
}

//----------------------------------------------------------------//
// Each way a script gives its own value a finalizer: the finalizer runs, its
// error is reported with its traceback and raises nothing in the collection.
TEST_F ( KGELuaRuntimeTest, ScriptFinalizersRunProtected ) {

	const char* installers [] = {
		"getmetatable ( newproxy ( true )).__gc = fail",
		"debug.setmetatable ( newproxy (), { __gc = fail })",
		"local ffi = require ( 'ffi' ) ffi.gc ( ffi.new ( 'int[1]' ), fail )",
		"local ffi = require ( 'ffi' ) pcall ( ffi.cdef, 'struct guarded { int x; };' ) ffi.metatype ( 'struct guarded', { __gc = fail }) ffi.new ( 'struct guarded' )",
	};
	for ( const char* installer : installers ) {
		SCOPED_TRACE ( installer );
		LuaReports::Errors ().clear ();
		ASSERT_EQ ( Run ( std::string ( "ran = 0 function fail () ran = ran + 1 error ( 'finalizer fails' ) end\n" ) + installer ), 0 );
		ASSERT_EQ ( Eval ( "collectgarbage () collectgarbage () return ran" ), 0 );
		EXPECT_EQ ( mState.ValueOr < u32 >( -1, 0 ), 1u );
		mState.PopValues ( 1 );
		ASSERT_EQ ( LuaReports::Errors ().size (), 1u );
		EXPECT_NE ( LuaReports::Errors ()[ 0 ].mMessage.find ( "finalizer fails" ), std::string::npos ) << LuaReports::Errors ()[ 0 ].mMessage;
	}
}

//----------------------------------------------------------------//
// Scripts run compiled; the jit library turns the compiler off and on.
TEST_F ( KGELuaRuntimeTest, ScriptsRunCompiledAndControlTheCompiler ) {

	ASSERT_EQ ( Eval ( "local s = 0 for i = 1, 100000 do s = s + i end "
					   "local on = jit.status () jit.off () local off = jit.status () require ( 'jit' ).on () "
					   "return tostring ( on ) .. tostring ( off ) .. tostring ( jit.status ()) .. tostring ( require ( 'jit.util' ).traceinfo ( 1 ) ~= nil )" ), 0 );
	EXPECT_STREQ ( lua_tostring ( mState, -1 ), "truefalsetruetrue" );
	EXPECT_TRUE ( LuaReports::Errors ().empty ());
}

//----------------------------------------------------------------//
TEST_F ( KGELuaRuntimeTest, RuntimeTableOffersItsFunctions ) {

	ASSERT_EQ ( Eval ( "return type ( kge.debugCall ) .. type ( kge.dump ) .. type ( kge.dumpStack ) .. type ( kge.traceback ) .. type ( package.loaded.kge )" ), 0 );
	EXPECT_STREQ ( mState.ValueOr < const char* >( -1, "" ), "functionfunctionfunctionfunctiontable" );
	mState.PopValues ( 1 );

	ASSERT_EQ ( Run ( "kge.traceback ({})" ), 0 );
	ASSERT_EQ ( LuaReports::Errors ().size (), 1u );
	EXPECT_EQ ( LuaReports::Errors ()[ 0 ].mMessage, "" );

	// debugCall contains the error: the outer chunk goes on.
	LuaReports::Errors ().clear ();
	ASSERT_EQ ( Eval ( "kge.debugCall ( function () error ( 'inner', 0 ) end ) kge.debugCall () return 'after'" ), 0 );
	EXPECT_STREQ ( mState.ValueOr < const char* >( -1, "" ), "after" );
	ASSERT_EQ ( LuaReports::Errors ().size (), 1u );
	EXPECT_EQ ( LuaReports::Errors ()[ 0 ].mMessage, "inner" );
	mState.PopValues ( 1 );

	LuaReports::Errors ().clear ();
	ASSERT_EQ ( Run ( "kge.dump ( 1, 2 ) kge.dump ( 'name', 2 ) kge.dumpStack ( true )" ), 0 );
	ASSERT_EQ ( LuaReports::Errors ().size (), 1u );
	EXPECT_EQ ( LuaReports::Errors ()[ 0 ].mMessage, "Param type mismatch at position 1: expected a 'string' but got a 'number'" );
}

//----------------------------------------------------------------//
TEST_F ( KGELuaRuntimeTest, ReportErrorWritesTheMessageAndPopsIt ) {
	std::FILE* file = std::tmpfile ();
	EXPECT_FALSE ( mState.ReportError ( file, 0 ));

	mState.PushString ( "went 100% wrong" );
	EXPECT_TRUE ( mState.ReportError ( file, LUA_ERRRUN ));
	lua_newtable ( mState );
	EXPECT_TRUE ( mState.ReportError ( file, LUA_ERRRUN ));
	EXPECT_EQ ( mState.StackTop (), 0 );

	std::rewind ( file );
	char text [ 64 ] = {};
	EXPECT_EQ ( std::fread ( text, 1, sizeof ( text ) - 1, file ), 19u );
	EXPECT_STREQ ( text, "-- went 100% wrong\n" );
	std::fclose ( file );
	ASSERT_EQ ( LuaReports::Errors ().size (), 1u );
	EXPECT_EQ ( LuaReports::Errors ()[ 0 ].mLevel, 1 );
}

//----------------------------------------------------------------//
// The VM ends the process after its panic function returns; here the function
// installed by the runtime is called directly to see its report.
TEST_F ( KGELuaRuntimeTest, PanicReportsTheUnprotectedError ) {

	lua_CFunction panic = lua_atpanic ( mState, nullptr );
	lua_atpanic ( mState, panic );
	ASSERT_NE ( panic, nullptr );

	lua_pushstring ( mState, "boom %s" );
	testing::internal::CaptureStderr ();
	EXPECT_EQ ( panic ( mState ), 0 );
	EXPECT_EQ ( testing::internal::GetCapturedStderr (), "PANIC: unprotected error in call to Lua API (boom %s)\n" );
}

//----------------------------------------------------------------//
// An object the runtime counts, as a scriptable object registers itself.
struct Probe : public virtual KGEObject {
	std::string mName;
	explicit Probe ( const char* name ) : mName ( name ) {
		RTTI_BEGIN RTTI_EXTEND ( KGEObject ) RTTI_END
		KGEGlobals::Get < KGELuaRuntime >()->RegisterObject ( this );
	}
	~Probe () override {
		KGELuaRuntime* runtime = KGEGlobals::Get < KGELuaRuntime >();
		runtime->ForgetAllocTraceback ( this );
		runtime->UnregisterObject ( this );
	}
	const char* TypeName () const override { return mName.c_str (); }
};

std::vector < Probe* > sProbes;

int MakeProbe ( lua_State* L ) {
	sProbes.push_back ( new Probe ( luaL_checkstring ( L, 1 )));
	return 0;
}

std::string ReadBack ( std::FILE* file ) {
	std::string text;
	std::rewind ( file );
	char buffer [ 256 ];
	size_t count;
	while (( count = std::fread ( buffer, 1, sizeof ( buffer ), file )) > 0 ) {
		text.append ( buffer, count );
	}
	std::fclose ( file );
	return text;
}

class KGELuaRuntimeReportTest : public KGELuaRuntimeTest {
protected:
	void SetUp () override {
		KGELuaRuntimeTest::SetUp ();
		lua_register ( mState, "makeProbe", MakeProbe );
	}
	void TearDown () override {
		for ( Probe* probe : sProbes ) delete probe;
		sProbes.clear ();
		KGELuaRuntimeTest::TearDown ();
	}
};

TEST_F ( KGELuaRuntimeReportTest, LeaksAreGroupedByCreationTraceback ) {

	mRuntime->SetAllocTracebacksEnabled ( true );
	ASSERT_EQ ( Run ( "for i = 1, 2 do makeProbe ( 'Probe' ) end\nmakeProbe ( 'Other' )" ), 0 );
	EXPECT_EQ ( mRuntime->GetObjectCount (), 4 ) << "the three probes and the log manager";

	std::FILE* file = std::tmpfile ();
	mRuntime->ReportLeaks ( file, false );
	std::string report = ReadBack ( file );

	const std::string loopTrace = "stack traceback:\n\t[string \"for i = 1, 2 do makeProbe ( 'Probe' ) end...\"]:1 in main chunk\n";
	// Objects are listed in address order, by their object part.
	KGEObject* first = sProbes [ 0 ];
	KGEObject* second = sProbes [ 1 ];
	if ( second < first ) std::swap ( first, second );
	char lines [ 128 ];
	snprintf ( lines, sizeof ( lines ), "\t(%6d) %p\n\t(%6d) %p\n", 0, ( void* )first, 0, ( void* )second );

	EXPECT_EQ ( report.find ( "-- BEGIN LUA OBJECT LEAKS --\n" ), 0u ) << report;
	EXPECT_NE ( report.find ( "Allocation: 2 x Probe\n" + loopTrace + "\n" + lines ), std::string::npos ) << report;
	EXPECT_NE ( report.find ( "Allocation: 1 x Other\n" ), std::string::npos ) << report;
	EXPECT_EQ ( report.substr ( report.size () - 20 ), "-- END LUA LEAKS --\n" );

	file = std::tmpfile ();
	mRuntime->ReportTracebacks ( file );
	report = ReadBack ( file );
	EXPECT_NE ( report.find ( "-- END LEAK REPORT (Total Objects: 3) ---------\n" ), std::string::npos ) << report;
}

TEST_F ( KGELuaRuntimeReportTest, HistogramCountsOnlyObjectsMadeWhileTracking ) {

	std::FILE* file = std::tmpfile ();
	mRuntime->ReportHistogram ( file );
	mRuntime->PushHistogram ( mState );
	EXPECT_TRUE ( mState.IsNilAt ( -1 ));
	mState.SetStackTop ( 0 );

	// Counted but not tracked: the log manager and this probe.
	ASSERT_EQ ( Run ( "makeProbe ( 'Early' )" ), 0 );
	mRuntime->SetObjectTrackingEnabled ( true );
	ASSERT_EQ ( Run ( "makeProbe ( 'Probe' ) makeProbe ( 'Probe' ) makeProbe ( 'Alpha' )" ), 0 );

	mRuntime->ReportHistogram ( file );
	EXPECT_EQ ( ReadBack ( file ),
		"tracking 3 of 5 allocated KGEObjects\n"
		"Alpha                            1 (33.33% of 3)\n"
		"Probe                            2 (66.67% of 3)\n" );

	mRuntime->PushHistogram ( mState );
	EXPECT_EQ ( mState.FieldAsString ( -1, "Early", "" ), "" );
	mState.PushField ( -1, "Probe" );
	EXPECT_EQ ( mState.ValueOr < u32 >( -1, 0 ), 2u );
}

} // namespace
