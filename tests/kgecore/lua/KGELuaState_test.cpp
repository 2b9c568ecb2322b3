/*
 * Exercises the C++ wrapper around a Lua state: protected calls and their error reports,
 * tracebacks, typed reads, argument checks, tables and fields, object handles and module
 * registration. The tests share one pattern: put values on mState's stack, by a push or by
 * evaluating a chunk, call the method under test, then compare its result, the stack top and what
 * LuaReports collected. Stack indexes count from 1 at the bottom or from -1 at the top, so loops
 * reset or pop the stack between cases; a leftover value would shift the numbers of the next one.
 * Functions that must run inside a Lua call are registered as globals and reached from script.
 */
#include "support/LuaFixture.h"

#include <cmath>
#include <functional>
#include <limits>

namespace {

class KGELuaStateTest : public LuaFixture {};

//----------------------------------------------------------------//
// Every failing call leaves exactly what was below the function and reports once.
TEST_F ( KGELuaStateTest, FailingDebugCallLeavesTheStackAsItWas ) {

	struct Case {
		const char*     mName;
		const char*     mPush;          // evaluated to the value that is called
		const char*     mReported;      // part of the reported message; null: the empty message
	};
	// A table or nil as the error value has no text, so its report carries an empty message, while
	// the number 42 is reported as its digits. Level 0 in that call keeps Lua from putting a
	// source position in front. The case returning 17 fails in the call itself, before any script
	// function runs.
	const Case cases [] = {
		{ "error string", "return function ( a, b ) error ( 'boom' ) end", "boom" },
		{ "error table", "return function ( a, b ) error ({ code = 1 }) end", nullptr },
		{ "error nil", "return function ( a, b ) error () end", nullptr },
		{ "error number", "return function ( a, b ) error ( 42, 0 ) end", "42" },
		{ "not a function", "return 17", "attempt to call" },
		{ "recursion", "local function f ( n ) return 1 + f ( n + 1 ) end return f", "stack overflow" },
	};

	for ( const Case& c : cases ) {
		SCOPED_TRACE ( c.mName );
		LuaReports::Errors ().clear ();

		mState.PushString ( "below" );
		// Taken before the function and its two arguments go on, so top is 1 here and the stack
		// holds four values when the call starts.
		int top = mState.StackTop ();
		ASSERT_EQ ( Eval ( c.mPush ), 0 );
		mState.PushInt ( 1 );
		mState.PushInt ( 2 );

		// Three results are asked for, yet a failed call must not pad the stack with nils:
		// function and arguments go, nothing replaces them, and "below" is the top value again.
		EXPECT_NE ( mState.DebugCall ( 2, 3 ), 0 );
		EXPECT_EQ ( mState.StackTop (), top );
		EXPECT_STREQ ( mState.ValueOr < const char* >( -1, "" ), "below" );

		// A fatal check, because the lines after it index the first report and would read past an
		// empty list.
		ASSERT_EQ ( LuaReports::Errors ().size (), 1u );
		const std::string& message = LuaReports::Errors ()[ 0 ].mMessage;
		if ( c.mReported ) {
			EXPECT_NE ( message.find ( c.mReported ), std::string::npos ) << message;
		}
		else {
			EXPECT_EQ ( message, "" );
		}
		EXPECT_EQ ( LuaReports::Errors ()[ 0 ].mLevel, 1 );
		mState.SetStackTop ( 0 );
	}
}

//----------------------------------------------------------------//
// The engine's own reports (an error no handler heard, a finalizer's, failed
// protected work, the traceback function's) say an error value the same way:
// by its text, else by its type in the engine's own words.
// Where memory may be out no Lua runs: a value's "__tostring" is left
// uncalled, and it reads by its type.
TEST_F ( KGELuaStateTest, ErrorTextSaysEachValueByItsTextOrItsType ) {

	struct Case {
		const char*     mValue;         // evaluated
		const char*     mText;
		const char*     mTextWithoutLua;
	};
	// A "__tostring" that raises or returns something other than a string counts as no text, so
	// the value falls back to its type. newproxy ( true ) makes a userdata with a fresh metatable,
	// which is where the last case hangs its "__tostring"; plain newproxy () has none.
	const Case cases [] = {
		{ "return 'boom'", "boom", "boom" },
		{ "return 42", "42", "42" },
		{ "return 0.5", "0.5", "0.5" },
		{ "return { code = 7 }", "(error object is a table value)", "(error object is a table value)" },
		{ "return setmetatable ({}, { __tostring = function () return 'code 7' end })", "code 7", "(error object is a table value)" },
		{ "return setmetatable ({}, { __tostring = function () error ( 'fails' ) end })", "(error object is a table value)", "(error object is a table value)" },
		{ "return setmetatable ({}, { __tostring = function () return {} end })", "(error object is a table value)", "(error object is a table value)" },
		{ "return nil", "(error object is a nil value)", "(error object is a nil value)" },
		{ "return false", "(error object is a boolean value)", "(error object is a boolean value)" },
		{ "return newproxy ()", "(error object is a userdata value)", "(error object is a userdata value)" },
		{ "local p = newproxy ( true ) getmetatable ( p ).__tostring = function () return 'proxy' end return p", "proxy", "(error object is a userdata value)" },
	};
	for ( const Case& c : cases ) {
		SCOPED_TRACE ( c.mValue );
		mState.PushString ( "below" );
		ASSERT_EQ ( Eval ( c.mValue ), 0 );
		// Remembered because lua_tolstring turns a number on the stack into a string in place. For
		// the value 42 the type must still be LUA_TNUMBER after both reads.
		int type = lua_type ( mState, -1 );
		char buffer [ KGELuaState::ERROR_TEXT_SIZE ];
		EXPECT_STREQ ( mState.ErrorText ( -1, buffer, sizeof ( buffer ), true ), c.mText );
		EXPECT_STREQ ( mState.ErrorText ( -1, buffer, sizeof ( buffer ), false ), c.mTextWithoutLua );
		// Two values remain, "below" and the error value; whatever a "__tostring" call pushed has
		// to be gone again.
		EXPECT_EQ ( mState.StackTop (), 2 );
		EXPECT_EQ ( lua_type ( mState, -1 ), type ) << "a number is not made a string in its place";
		mState.SetStackTop ( 0 );
	}
	// Even the "__tostring" that raises an error must leave no report, since asking for a text is
	// not itself a failure.
	EXPECT_TRUE ( LuaReports::Errors ().empty ());
}

//----------------------------------------------------------------//
TEST_F ( KGELuaStateTest, SucceedingDebugCallLeavesItsResults ) {
	ASSERT_EQ ( Eval ( "return function ( a, b ) return a + b, a * b end" ), 0 );
	mState.PushInt ( 3 );
	mState.PushInt ( 4 );
	// Two arguments in, two results out: the results take the place of the function and its
	// arguments, so 3 + 4 = 7 lands at index 1 and 3 * 4 = 12 at index 2.
	EXPECT_EQ ( mState.DebugCall ( 2, 2 ), 0 );
	ASSERT_EQ ( mState.StackTop (), 2 );
	EXPECT_EQ ( mState.ValueOr < int >( 1, 0 ), 7 );
	EXPECT_EQ ( mState.ValueOr < int >( 2, 0 ), 12 );
}

//----------------------------------------------------------------//
TEST_F ( KGELuaStateTest, RunStringPassesArgumentsAndFailsCleanlyOnSyntaxErrors ) {

	// The argument is pushed before the source is loaded and reaches the chunk as "...", so 5
	// comes back as 10. The last two numbers given to RunString are the argument and result
	// counts.
	mState.PushInt ( 5 );
	const std::string source = "local a = ... return a * 2";
	EXPECT_EQ ( mState.RunString ( source.data (), source.size (), 1, 1 ), 0 );
	ASSERT_EQ ( mState.StackTop (), 1 );
	EXPECT_EQ ( mState.ValueOr < int >( 1, 0 ), 10 );
	mState.SetStackTop ( 0 );

	mState.PushInt ( 5 );
	const std::string broken = "local = = 1";
	// The source never compiles, so nothing consumes the argument by being called; RunString has
	// to drop the 5 itself for the top to be 0.
	EXPECT_NE ( mState.RunString ( broken.data (), broken.size (), 1, 1 ), 0 );
	EXPECT_EQ ( mState.StackTop (), 0 );
	// The list was not cleared in between, so a count of one also shows that the successful run
	// above reported nothing.
	EXPECT_EQ ( LuaReports::Errors ().size (), 1u );
}

//----------------------------------------------------------------//
// A loop of overflows, compiled or not: each is reported once, at the failing
// level, by the handler or, where LuaJIT gives up on the handler (LUA_ERRERR:
// an overflow while the stack is still beyond its limit), by the call itself.
TEST_F ( KGELuaStateTest, EveryStackOverflowIsReported ) {

	// Adding 1 to the result keeps f from being a tail call, so each level needs its own frame and
	// the stack really fills. kge.debugCall contains each error, which lets the loop reach all 200
	// rounds and the outer Run still return 0. The statement after the loop shows that the state
	// can go on running code.
	ASSERT_EQ ( Run (
		"local reported = 0\n"
		"for i = 1, 200 do\n"
		"	local function f ( a, b ) return 1 + f ( a, b ) end\n"
		"	kge.debugCall ( function () return f ( 1, 2 ) end )\n"
		"end\n"
		"local done = tostring ( 1 )\n" ), 0 );
	ASSERT_EQ ( LuaReports::Errors ().size (), 200u );
	for ( const LuaReports::ErrorReport& report : LuaReports::Errors ()) {
		EXPECT_NE ( report.mMessage.find ( "stack overflow" ), std::string::npos ) << report.mMessage;
		EXPECT_EQ ( report.mLevel, 1 );
	}
}

//----------------------------------------------------------------//
TEST_F ( KGELuaStateTest, ScriptTracebackFunctionHearsEveryError ) {

	ASSERT_EQ ( Run ( "seen = {} traceback = function ( m ) seen [ #seen + 1 ] = m end" ), 0 );
	lua_getglobal ( mState, "traceback" );
	// The reference is taken from the value at the top of the stack, so the function has to be
	// pushed first and may be popped only afterwards.
	mRuntime->TracebackFuncRef ().HoldStrong ( mState, -1 );
	mState.PopValues ( 1 );

	// Level 0 leaves out the source position, so the script function receives exactly "first" and
	// the comparison below can be exact.
	EXPECT_NE ( Run ( "error ( 'first', 0 )" ), 0 );
	ASSERT_EQ ( Eval ( "return seen [ 1 ]" ), 0 );
	EXPECT_STREQ ( mState.ValueOr < const char* >( -1, "" ), "first" );
	mState.PopValues ( 1 );

	// A script traceback that fails itself ends in an error, never a hang or crash.
	ASSERT_EQ ( Run ( "traceback = function ( m ) error ( 'again' ) end" ), 0 );
	lua_getglobal ( mState, "traceback" );
	// Assigning the global only rebinds the name; the runtime has to be given the new function, or
	// the recording one from above would still be the one called.
	mRuntime->TracebackFuncRef ().HoldStrong ( mState, -1 );
	mState.PopValues ( 1 );
	EXPECT_NE ( Run ( "error ( 'second' )" ), 0 );
	EXPECT_EQ ( mState.StackTop (), 0 );
}

//----------------------------------------------------------------//
// Builds a stack of the given depth below a native function that takes the trace.
std::string sTrace;
// Filled by the same call as sTrace, but from level 0 and without the header line, so the native
// function itself is its first entry.
std::string sPlainTrace;

int TakeTrace ( lua_State* L ) {
	// Starting at level 1 leaves out this native function, which is level 0 while it runs; the
	// first entry is then its caller. The results go to file-level strings because the calling
	// script has no use for them.
	sTrace = KGELuaState ( L ).GetStackTrace ( 1, true );
	sPlainTrace = KGELuaState ( L ).GetStackTrace ( 0, false );
	return 0;
}

TEST_F ( KGELuaStateTest, LongTracebacksKeepTheFirstElevenAndLastTenLevels ) {

	// In the chunk below, "return 0" after the inner call matters: a tail call would reuse the
	// frame and the stack would not get deeper. nest ( 27 ) counts down to 0 and so makes 28
	// frames.
	lua_register ( mState, "takeTrace", TakeTrace );
	// Levels: 0 takeTrace, 1..28 nest, 29 main chunk; 30 levels in all.
	ASSERT_EQ ( Run ( "local function nest ( n ) if n == 0 then takeTrace () return end nest ( n - 1 ) return 0 end nest ( 27 )" ), 0 );

	std::vector < std::string > lines;
	// Splits at newlines. The text ends in one, and the loop stops once start reaches the size, so
	// that last newline adds no empty line to the count.
	for ( size_t start = 0, end; start < sTrace.size (); start = end + 1 ) {
		end = sTrace.find ( '\n', start );
		if ( end == std::string::npos ) end = sTrace.size ();
		lines.push_back ( sTrace.substr ( start, end - start ));
	}

	// The header, levels 1 to 11, the ellipsis and levels 20 to 29 make 23 lines, which puts the
	// ellipsis at index 12; levels 12 to 19 are the ones left out.
	ASSERT_EQ ( lines.size (), 1u + 11u + 1u + 10u );
	EXPECT_EQ ( lines [ 0 ], "stack traceback:" );
	EXPECT_EQ ( lines [ 12 ], "\t..." );
	EXPECT_NE ( lines [ 1 ].find ( "in function 'nest'" ), std::string::npos ) << lines [ 1 ];
	EXPECT_NE ( lines.back ().find ( "in main chunk" ), std::string::npos ) << lines.back ();
	EXPECT_EQ ( sTrace.back (), '\n' );

	// The first trace contains the ellipsis line searched for below, so it must not linger. nest (
	// 20 ) makes 21 frames, and with takeTrace and the main chunk that is 23 levels.
	sTrace.clear ();
	ASSERT_EQ ( Run ( "local function nest ( n ) if n == 0 then takeTrace () return end nest ( n - 1 ) return 0 end nest ( 20 )" ), 0 );
	EXPECT_EQ ( sTrace.find ( "\n\t...\n" ), std::string::npos ) << "23 levels are written whole";
}

//----------------------------------------------------------------//
TEST_F ( KGELuaStateTest, SourceNamesArePrintedVerbatim ) {

	lua_register ( mState, "takeTrace", TakeTrace );
	const std::string source = "takeTrace ()";
	// A leading "=" tells Lua to use the rest of the chunk name as it stands. The percent
	// sequences would be altered, or would read arguments that do not exist, if the name were ever
	// used as a format string.
	ASSERT_EQ ( luaL_loadbuffer ( mState, source.data (), source.size (), "=odd%s%n%d name" ), 0 );
	ASSERT_EQ ( mState.DebugCall ( 0, 0 ), 0 );
	EXPECT_NE ( sTrace.find ( "\n\todd%s%n%d name:1 in main chunk\n" ), std::string::npos ) << sTrace;

	// The header-less form separates entries by newlines only.
	EXPECT_EQ ( sPlainTrace, "[C] in function 'takeTrace'\nodd%s%n%d name:1 in main chunk" );
}

//----------------------------------------------------------------//
template < typename TYPE >
void ExpectRead ( KGELuaState& state, const char* source, TYPE fallback, TYPE expected ) {
	// The chunk leaves exactly one value on top, which is read at -1 and popped again. A failed
	// ASSERT returns from this helper only, so the calling test goes on with its next read.
	std::string text = std::string ( "return " ) + source;
	ASSERT_EQ ( luaL_dostring ( state, text.c_str ()), 0 );
	EXPECT_EQ ( state.ValueOr < TYPE >( -1, fallback ), expected ) << source;
	state.PopValues ( 1 );
}

TEST_F ( KGELuaStateTest, ValueOrConvertsOnlyItsOwnType ) {

	// Integers of up to 32 bits drop the fraction towards zero and then keep their low bits: -1
	// becomes 4294967295 as u32, 4294967297 is 2^32 + 1 and becomes 1, and 257.5 becomes 257 and
	// then 1 as u8.
	ExpectRead < u32 >( mState, "-1", 7, 4294967295u );
	ExpectRead < int >( mState, "2.9", 7, 2 );
	ExpectRead < int >( mState, "-2.9", 7, -2 );
	ExpectRead < int >( mState, "4294967297", 7, 1 );
	ExpectRead < u8 >( mState, "257.5", 7, 1 );
	ExpectRead < s16 >( mState, "-1", 7, -1 );
	ExpectRead < u16 >( mState, "-1", 7, 65535 );
	ExpectRead < s64 >( mState, "-2.5", 7, -2 );
	ExpectRead < u64 >( mState, "2^63", 7, 9223372036854775808ull );
	ExpectRead < float >( mState, "0.1", 7.0f, 0.1f );
	// Lua's own lua_tonumber would turn the string '5' into 5. Here a string is no number, so the
	// fallback 7 comes back.
	ExpectRead < double >( mState, "'5'", 7.0, 7.0 );
	ExpectRead < float >( mState, "'5'", 7.0f, 7.0f );
	ExpectRead < int >( mState, "'5'", 7, 7 );
	ExpectRead < bool >( mState, "false", true, false );
	ExpectRead < bool >( mState, "0", true, true );
	ExpectRead < bool >( mState, "nil", true, true );
	// The zero byte in the middle must survive, so the read has to go by the string's length of 3
	// and not stop where a C string ends.
	ExpectRead < std::string >( mState, "'a\\0b'", "x", std::string ( "a\0b", 3 ));
	ExpectRead < std::string >( mState, "5", "x", "x" );

	// Numbers a plain conversion could not represent read without undefined behaviour.
	ExpectRead < int >( mState, "0/0", 7, 0 );
	// A 64-bit read clamps instead of wrapping. 2^63 is one more than the largest s64 and reads as
	// that largest value, while -2^63 is exactly the smallest and needs no clamping.
	ExpectRead < s64 >( mState, "1/0", 7, std::numeric_limits < s64 >::max ());
	ExpectRead < s64 >( mState, "-1e300", 7, std::numeric_limits < s64 >::min ());
	ExpectRead < s64 >( mState, "-2^63", 7, std::numeric_limits < s64 >::min ());
	ExpectRead < s64 >( mState, "2^63", 7, std::numeric_limits < s64 >::max ());
	ExpectRead < int >( mState, "-0.5", 7, 0 );

	ASSERT_EQ ( luaL_dostring ( mState, "return 5" ), 0 );
	EXPECT_STREQ ( mState.ValueOr < const char* >( -1, "fallback" ), "fallback" );
	EXPECT_EQ ( mState.ValueOr < int >( 5, 9 ), 9 ) << "a missing argument reads as the fallback";
}

//----------------------------------------------------------------//
// Records read from consecutive values; each missing or non-number one takes
// its fallback (a box's fallbacks are 0).
TEST_F ( KGELuaStateTest, ColoursAndBoxesReadFromConsecutiveNumbers ) {

	struct Case {
		const char*     mValues;
		u32             mColor32;
	};
	// Red sits in the lowest byte and alpha in the highest. For the first case 1 gives ff, 0.5
	// gives 127.5 cut to 7f, 0 gives 00 and alpha 1 gives ff, hence 0xff007fff.
	const Case cases [] = {
		{ "return 1, 0.5, 0, 1", 0xff007fff },
		{ "return 1", 0x7f7fffff },               // fallbacks 1, 0.5, 0.5
		{ "return 2, -1, 'x', 1", 0xff7f01fe },   // 510 and -255 keep their low byte
	};
	for ( const Case& c : cases ) {
		ASSERT_EQ ( luaL_dostring ( mState, c.mValues ), 0 );
		// With four values on the stack the first is at top - 3 = 1. With a single value this
		// gives -2, which the call below raises to 1 so that reading still begins at the first
		// value.
		int base = mState.StackTop () - 3;
		EXPECT_EQ ( mState.ReadColor32 ( base < 1 ? 1 : base, 0.0f, 1.0f, 0.5f, 0.5f ), c.mColor32 ) << c.mValues;
		mState.SetStackTop ( 0 );
	}

	ASSERT_EQ ( luaL_dostring ( mState, "return 1, 2, 3, 4, 5" ), 0 );
	// Six numbers are read, the minimum corner before the maximum: 1, 2, 3 and then 4, 5. The
	// sixth is missing, so mMax.mZ is 0.
	USBox box = mState.ReadBox ( 1 );
	EXPECT_EQ ( box.mMin.mX, 1.0f );
	EXPECT_EQ ( box.mMin.mZ, 3.0f );
	EXPECT_EQ ( box.mMax.mY, 5.0f );
	EXPECT_EQ ( box.mMax.mZ, 0.0f );
}

//----------------------------------------------------------------//
int CheckUN ( lua_State* L ) {
	KGELuaState state ( L );
	// One letter per argument, matched from index 1. The table below passes for "U" as well as a
	// real userdata does, and the answer goes back to the script as a boolean.
	lua_pushboolean ( L, state.CheckArgTypes ( 1, "UN", true ));
	return 1;
}

int CheckC ( lua_State* L ) {
	KGELuaState state ( L );
	// In the cases below the "." lets a nil through at position 2 and the "b" lets the string 'x'
	// through, so "C" is tested at position 4, behind arguments that already passed.
	lua_pushboolean ( L, state.CheckArgTypes ( 1, "N.bC", true ));
	return 1;
}

TEST_F ( KGELuaStateTest, TypeMismatchesAreReportedByPositionAndName ) {

	lua_register ( mState, "checkUN", CheckUN );
	lua_register ( mState, "checkC", CheckC );

	struct Case {
		const char*     mCall;
		bool            mPasses;
		const char*     mReport;
	};
	// Checking stops at the first mismatch: the last case also lacks its fourth argument, but one
	// report, for position 1, is expected.
	const Case cases [] = {
		{ "checkUN ( {}, 1 )", true, nullptr },
		{ "checkUN ( io.stdout, 1 )", true, nullptr },
		{ "checkUN ( io.stdout )", false, "Param type mismatch at position 2: expected a 'number' but got a 'nil'" },
		{ "checkUN ( 1, 1 )", false, "Param type mismatch at position 1: expected a 'userdata' but got a 'number'" },
		{ "checkC ( 1, nil, 'x', coroutine.create ( print ))", true, nullptr },
		{ "checkC ( 1, nil, 'x', 2 )", false, "Param type mismatch at position 4: expected a 'coroutine' but got a 'number'" },
		{ "checkC ( coroutine.create ( print ))", false, "Param type mismatch at position 1: expected a 'number' but got a 'coroutine'" },
	};

	for ( const Case& c : cases ) {
		SCOPED_TRACE ( c.mCall );
		LuaReports::Errors ().clear ();
		LuaReports::Lines ().clear ();
		ASSERT_EQ ( Eval ( std::string ( "return " ) + c.mCall ), 0 );
		// The fallback is the opposite of what is expected, so a result that is not a boolean
		// fails here too.
		EXPECT_EQ ( mState.ValueOr < bool >( -1, !c.mPasses ), c.mPasses );
		mState.PopValues ( 1 );

		if ( c.mReport ) {
			// The separator goes the ordinary way, the text to the host's error report.
			ASSERT_EQ ( LuaReports::Errors ().size (), 1u );
			EXPECT_EQ ( LuaReports::Errors ()[ 0 ].mMessage, c.mReport );
			EXPECT_EQ ( LuaReports::Errors ()[ 0 ].mLevel, 0 );
			EXPECT_EQ ( LuaReports::Lines (), std::vector < std::string >({ std::string ( 64, '-' ) + "\n" }));
		}
		else {
			EXPECT_TRUE ( LuaReports::Errors ().empty ());
		}
	}
	EXPECT_TRUE ( mState.CheckArgTypes ( 1, "", true ));
}

//----------------------------------------------------------------//
TEST_F ( KGELuaStateTest, GuardRestoresTheTopUnlessKept ) {

	for ( int i = 0; i < 3; ++i ) mState.PushInt ( i );
	{
		// The guard notes the top of 3; the five values pushed through it are dropped when the
		// scope closes.
		KGELuaStateGuard guard ( mState );
		for ( int i = 0; i < 5; ++i ) guard.PushInt ( i );
	}
	EXPECT_EQ ( mState.StackTop (), 3 );
	{
		KGELuaStateGuard guard ( mState );
		for ( int i = 0; i < 5; ++i ) guard.PushInt ( i );
		// Keeping cancels the restore, so the top stays at 3 + 5 = 8.
		guard.KeepAll ();
	}
	EXPECT_EQ ( mState.StackTop (), 8 );
	{
		KGELuaStateGuard outer ( mState );
		mState.PushInt ( 1 );
		// The moved guard takes over the top of 8 noted by outer, not the 9 it finds at this
		// point. outer is left null and restores nothing, so both later pushes are dropped by
		// inner.
		KGELuaStateGuard inner ( std::move ( outer ));
		EXPECT_TRUE ( outer.IsNull ());
		mState.PushInt ( 2 );
	}
	EXPECT_EQ ( mState.StackTop (), 8 );
}

//----------------------------------------------------------------//
TEST_F ( KGELuaStateTest, TablesCopyShallowlyAndIterateWithKeyCopies ) {

	ASSERT_EQ ( Eval ( "local inner = {} t = setmetatable ({ a = 1, inner = inner, 10 }, { tag = true }) return t" ), 0 );
	// The copy is pushed above the original, which puts them at indexes 2 and 1. The function
	// below checks that they are different tables sharing the nested table and the metatable: a
	// shallow copy.
	mState.CopyTable ( -1 );
	ASSERT_EQ ( luaL_dostring ( mState, "return function ( a, b ) return a ~= b and a.a == b.a and a.inner == b.inner and a [ 1 ] == b [ 1 ] and getmetatable ( a ) == getmetatable ( b ) end" ), 0 );
	mState.PushCopy ( 1 );
	mState.PushCopy ( 2 );
	ASSERT_EQ ( mState.DebugCall ( 2, 1 ), 0 );
	EXPECT_TRUE ( mState.ValueOr < bool >( -1, false ));
	mState.SetStackTop ( 1 );

	int count = 0;
	int table = mState.BeginTableIteration ( 1 );
	// Each step leaves the key at -3, a copy of it at -2 and the value at -1. The copy can be
	// turned into a string without disturbing the key that lua_next needs to continue. When the
	// entries run out, the iteration clears its own values, so the top is 1 again.
	while ( mState.NextTableEntry ( table )) {
		EXPECT_TRUE ( lua_rawequal ( mState, -3, -2 ));
		++count;
	}
	EXPECT_EQ ( count, 3 );
	EXPECT_EQ ( mState.StackTop (), 1 );

	mState.PushInt ( 3 );
	// Copying something that is not a table still pushes one value, a nil, so callers can count on
	// the stack growing by one.
	mState.CopyTable ( -1 );
	EXPECT_TRUE ( mState.IsNilAt ( -1 ));
}

//----------------------------------------------------------------//
TEST_F ( KGELuaStateTest, FieldsAreReadOnlyFromIndexableValues ) {

	ASSERT_EQ ( Eval ( "return { name = 'n', num = 5, f = function () end, [ 2 ] = 'two' }" ), 0 );
	EXPECT_EQ ( mState.FieldAsString ( -1, "name", "x" ), "n" );
	EXPECT_EQ ( mState.FieldAsString ( -1, "num", "x" ), "x" );
	EXPECT_EQ ( mState.FieldAtAsString ( -1, 2, "x" ), "two" );
	EXPECT_TRUE ( mState.HasField ( -1, "num" ));
	EXPECT_FALSE ( mState.HasFieldAt ( -1, 3 ));
	EXPECT_TRUE ( mState.IsFieldOfType ( -1, "f", LUA_TFUNCTION ));
	// Success adds two values to the table, which makes a top of 3. When the field is no function,
	// as with "num" below, nothing is pushed, and the following calls rely on -1 still being the
	// table.
	EXPECT_TRUE ( mState.PushMethod ( -1, "f" ));
	EXPECT_EQ ( mState.StackTop (), 3 );
	mState.SetStackTop ( 1 );
	EXPECT_FALSE ( mState.PushMethod ( -1, "num" ));
	mState.ClearField ( -1, "num" );
	EXPECT_FALSE ( mState.HasField ( -1, "num" ));
	EXPECT_EQ ( mState.StackTop (), 1 );

	// Numbers and userdata without a metatable are not indexed (that would raise).
	mState.PushInt ( 1 );
	EXPECT_FALSE ( mState.HasField ( -1, "x" ));
	lua_newuserdata ( mState, 8 );
	EXPECT_EQ ( mState.FieldAsString ( -1, "x", "none" ), "none" );
	// Writing to this userdata would raise an error too, here outside any protected call, so both
	// writes must do nothing. The top of 3 counts the table, the number and the userdata.
	mState.ClearField ( -1, "x" );
	mState.SetConstant ( -1, "x", 1 );
	EXPECT_EQ ( mState.StackTop (), 3 );
}

//----------------------------------------------------------------//
// A name a NUL byte would cut short names no file: it reads as the fallback.
TEST_F ( KGELuaStateTest, FileNamesHoldingANulByteAreRefused ) {
	lua_pushstring ( mState, "plain.txt" );
	// The length is given because lua_pushstring would stop at the zero byte: 8 bytes of name, the
	// zero and 4 more make 13.
	lua_pushlstring ( mState, "kept.txt\0gone", 13 );
	mState.PushInt ( 3 );

	EXPECT_STREQ ( mState.FileNameOr ( 1, "" ), "plain.txt" );
	EXPECT_STREQ ( mState.FileNameOr ( 3, "fallback" ), "fallback" );
	EXPECT_TRUE ( LuaReports::Errors ().empty ());
	// Index -2 with three values on the stack is the second one, and the report has to name it by
	// that absolute position. The number read just before gave its fallback without a report; only
	// the embedded zero byte is reported.
	EXPECT_EQ ( mState.FileNameOr ( -2, nullptr ), nullptr );
	ASSERT_EQ ( LuaReports::Errors ().size (), 1u );
	EXPECT_EQ ( LuaReports::Errors ()[ 0 ].mMessage, "Bad file name at position 2: a NUL byte follows 'kept.txt'" );
	EXPECT_EQ ( mState.StackTop (), 3 );
}

//----------------------------------------------------------------//
TEST_F ( KGELuaStateTest, NumberFieldsAreWrittenAndReadBack ) {

	lua_newtable ( mState );
	// The table is at index 1 and is also the top, so -1 and 1 have to reach the same table, even
	// though a write pushes the value above it first.
	mState.SetField ( -1, "scale", 2.5f );
	mState.SetField ( 1, "count", 7u );
	mState.SetField ( -1, "offset", -3 );
	lua_pushstring ( mState, "text" );
	lua_setfield ( mState, 1, "name" );

	EXPECT_EQ ( mState.GetField ( -1, "scale", 0.0f ), 2.5f );
	EXPECT_EQ ( mState.GetField ( 1, "count", 0u ), 7u );
	EXPECT_EQ ( mState.GetField ( -1, "offset", 0 ), -3 );
	EXPECT_EQ ( mState.GetField ( -1, "missing", 9u ), 9u );
	EXPECT_EQ ( mState.GetField ( -1, "name", 4 ), 4 ) << "a string is no number";
	EXPECT_EQ ( mState.StackTop (), 1 );

	// A value that is no table keeps nothing and reads every field as its fallback.
	mState.PushInt ( 1 );
	mState.SetField ( -1, "x", 1 );
	EXPECT_EQ ( mState.GetField ( -1, "x", 6 ), 6 );
	EXPECT_EQ ( mState.StackTop (), 2 );
}

//----------------------------------------------------------------//
TEST_F ( KGELuaStateTest, OnlyEngineHandlesYieldObjects ) {
	int marker = 0;
	// The address of a local int stands in for an object; the test compares the pointer and never
	// follows it.
	KGELuaObject* object = reinterpret_cast < KGELuaObject* >( &marker );
	mState.PushObjectHandle ( object );
	EXPECT_EQ ( mState.RawObjectAt ( -1 ), object );

	// The memory of a genuine handle, tag included. Pushed later as a light userdata it shows that
	// the Lua type has to be checked, not just the bytes. The handle stays on the stack, so this
	// memory is not collected meanwhile.
	void* payload = lua_touserdata ( mState, -1 );

	// Each pushes one value that must not read as an object.
	const struct {
		const char* mName;
		std::function < void ()> mPush;
	} cases [] = {
		{ "a foreign userdata", [ this ] { lua_getglobal ( mState, "io" ); lua_getfield ( mState, -1, "stdout" ); lua_remove ( mState, -2 ); }},
		{ "an empty userdata", [ this ] { lua_newuserdata ( mState, 0 ); }},
		{ "a one-byte userdata", [ this ] { lua_newuserdata ( mState, 1 ); }},
		{ "a same-sized userdata without the tag", [ this, object ] {
			// Right size and right object pointer, but the tag field holds the object's address
			// instead of the tag, so the tag alone must turn it away. The blocks of 0 and 1 bytes
			// above are too small to hold a tag, so size has to be looked at before it.
			KGELuaState::ObjectSlot* slot = static_cast < KGELuaState::ObjectSlot* >( lua_newuserdata ( mState, sizeof ( KGELuaState::ObjectSlot )));
			slot->mObject = object;
			slot->mTag = object;
		}},
		{ "a light userdata at a handle's payload", [ this, payload ] { lua_pushlightuserdata ( mState, payload ); }},
		{ "a number", [ this ] { lua_pushnumber ( mState, 16 ); }},
		{ "a table", [ this ] { lua_newtable ( mState ); }},
		{ "nothing", [ this ] { lua_pushnil ( mState ); }},
	};
	for ( const auto& c : cases ) {
		c.mPush ();
		EXPECT_EQ ( mState.RawObjectAt ( -1 ), nullptr ) << c.mName;
		// Both sides are true for the number and false for the rest, which catches a read that
		// turns the number into a string in place.
		EXPECT_EQ ( lua_type ( mState, -1 ) == LUA_TNUMBER, std::string ( c.mName ) == "a number" ) << "left as it was: " << c.mName;
		mState.PopValues ( 1 );
	}
	EXPECT_EQ ( mState.RawObjectAt ( 100 ), nullptr ) << "beyond the stack";
}

//----------------------------------------------------------------//
int LoadedModule ( lua_State* L ) {
	// require hands a loader the module's name, and what the loader returns is stored in
	// package.loaded; "native" therefore ends up as its own value.
	lua_pushstring ( L, luaL_checkstring ( L, 1 ));
	return 1;
}

TEST_F ( KGELuaStateTest, ModulesRegisterInPreloadAndLoadOnRequest ) {

	// The last argument asks for loading at once, so package.loaded.native is set before any
	// require. The scripted module passes false and its source runs only when require asks for it
	// below.
	mState.RegisterModuleFunction ( LoadedModule, "native", true );
	const std::string source = "return { answer = 42 }";
	mState.LoadModuleFromString ( source.data (), source.size (), "scripted", false );
	mState.SetPackagePath ( "" );
	EXPECT_EQ ( mState.StackTop (), 0 );

	ASSERT_EQ ( Eval ( "return package.loaded.native == 'native' and require ( 'scripted' ).answer == 42 and package.path == ''" ), 0 );
	EXPECT_TRUE ( mState.ValueOr < bool >( -1, false ));
}

} // namespace
