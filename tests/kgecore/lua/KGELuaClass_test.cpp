/*
 * Checks how engine classes are published to Lua and how their bindings check arguments and
 * results. Scripts create, extend and call registered classes and assert on what they get; the
 * native side then looks at the objects and reports behind them. A factory class is a plain table
 * that makes instances, while a singleton is a userdata over one native object. Two small probe
 * classes answer with the arguments that reached them, which makes the argument checks visible in
 * a call's results.
 */
#include "kgecore/core/KGEFoo.h"
#include "kgecore/core/KGEFooMgr.h"
#include "support/LuaScriptFixture.h"

namespace {

//----------------------------------------------------------------//
// A method with a number, a skipped position and a string: answers what it
// read, so a call shows which arguments reached it.
class Probe :
	public virtual KGELuaObject {
public:
	KGE_LUA_FACTORY_CLASS ( Probe )

	static int _echo ( lua_State* L ) {
		// The format has one sign for each stack position: U for the object at 1, N for the number
		// at 2, a dot for the unchecked 3 and S for the string at 4. The macro also provides
		// state, and a refused call leaves the method here with no results.
		KGE_LUA_SETUP ( Probe, "UN.S" )
		state.PushDouble ( state.ValueOr < double >( 2, -1.0 ));
		// The fallbacks, -1 above and none here, show up when type checks are off and a wrong or
		// missing argument gets this far.
		state.PushString ( state.ValueOr < const char* >( 4, "none" ));
		return 2;
	}

	// The number at 2 passed the check; then the stack moves as the third
	// argument names, and the number at 2 is read again.
	static int _moved ( lua_State* L ) {
		KGE_LUA_SETUP ( Probe, "UN" )
		std::string how = state.ValueOr < std::string >( 4, "" );
		// The test's stack holds the object, 5, 's' and how. Popping three values or cutting the
		// top to 1 leaves position 2 empty; moving 2 to the top lets 's' slide down into it. how
		// is a copy, so it outlasts the removal of its string from the stack.
		if ( how == "pop" ) state.PopValues ( 3 );
		if ( how == "top" ) state.SetStackTop ( 1 );
		if ( how == "move" ) state.MoveToTop ( 2 );
		state.PushDouble ( state.ValueOr < double >( 2, -1.0 ));
		return 1;
	}

	void RegisterInterfaceTable ( KGELuaState& state ) override {
		KGELuaObject::RegisterInterfaceTable ( state );
		static const luaL_Reg methods [] = {
			{ "echo", _echo },
			{ "moved", _moved },
			{ nullptr, nullptr },
		};
		// The list carries no count, so the null pair has to end it.
		KGELuaClass::SetFunctions ( state, methods );
	}

	Probe () {
		RTTI_BEGIN
			RTTI_EXTEND ( KGELuaObject )
		RTTI_END
	}
};

// Inherits echo with its check for a Probe unchanged, so calling it on a SubProbe shows that a
// derived object passes.
class SubProbe :
	public Probe {
public:
	KGE_LUA_FACTORY_CLASS ( SubProbe )

	SubProbe () {
		RTTI_BEGIN
			RTTI_EXTEND ( Probe )
		RTTI_END
	}
};

class KGELuaClassTest : public LuaScriptFixture {
protected:
	void SetUp () override {
		LuaScriptFixture::SetUp ();
		// Registering needs the Lua state, so the base class sets up first. KGEFoo serves as the
		// factory class of these tests and KGEFooMgr as the singleton.
		RegisterClass < KGEFoo >();
		RegisterClass < KGEFooMgr >();
	}
};

//----------------------------------------------------------------//
TEST_F ( KGELuaClassTest, FactoryClassesPublishTheirTables ) {

	Script (
		"assert ( KGEFoo.getClassName () == 'KGEFoo' and getmetatable ( KGEFoo ) == nil )\n"
		"local foo = KGEFoo.new ()\n"
		"assert ( foo:getClass () == KGEFoo and foo:getClassName () == 'KGEFoo' )\n"
		"local interface = KGEFoo.getInterfaceTable ()\n"
		"assert ( foo.instanceHello == interface.instanceHello and interface.getClass and interface.setInterface )\n"
		"assert ( KGEFoo.classHello and KGEFoo.extend and KGEFoo.new )\n" );
}

//----------------------------------------------------------------//
// Every level of derivation makes the engine class and swaps the interface.
TEST_F ( KGELuaClassTest, ExtendDerivesOnceAndAgain ) {

	// The initializer gets the new interface, the new class, the base interface and the base
	// class, in this order. What it adds reaches instances of the new class and of classes derived
	// from it, but not the base: deep has both shout and whisper, a MyFoo has no whisper, and a
	// plain KGEFoo has no shout.
	Script (
		"local got\n"
		"KGEFoo.extend ( 'MyFoo', function ( ... ) got = { ... } got [ 1 ].shout = function () return 'loud' end end )\n"
		"assert ( got [ 1 ] == MyFoo.getInterfaceTable () and got [ 2 ] == MyFoo )\n"
		"assert ( got [ 3 ] == KGEFoo.getInterfaceTable () and got [ 4 ] == KGEFoo and #got == 4 )\n"
		"local m = MyFoo.new ()\n"
		"assert ( MyFoo.getClassName () == 'MyFoo' and m:getClassName () == 'MyFoo' and m:getClass () == MyFoo )\n"
		"assert ( m:shout () == 'loud' and m.instanceHello == KGEFoo.getInterfaceTable ().instanceHello )\n"
		"local plain = KGEFoo.new ()\n"
		"assert ( plain.shout == nil and plain:getClassName () == 'KGEFoo' and KGEFoo.getClassName () == 'KGEFoo' )\n"
		"MyFoo.extend ( 'MyFoo2', function ( interface ) interface.whisper = function () return 'soft' end end )\n"
		"deep = MyFoo2.new ()\n"
		"assert ( deep:getClassName () == 'MyFoo2' and deep:getClass () == MyFoo2 )\n"
		"assert ( deep:shout () == 'loud' and deep:whisper () == 'soft' and MyFoo.new ().whisper == nil )\n" );

	// Extending in Lua adds no native type, so even after two levels the object must still cast to
	// KGEFoo.
	lua_getglobal ( mState, "deep" );
	EXPECT_NE ( mState.GetObjectArg < KGEFoo >( -1, false ), nullptr ) << "a KGEFoo at the root";
}

//----------------------------------------------------------------//
TEST_F ( KGELuaClassTest, ExtendPublishesEvenWhenTheInitializerFails ) {

	// The class is published whether or not its initializer runs through, so Broken is usable
	// right after the error. The second extend, with a number for a name and no initializer,
	// reports nothing, which leaves one error to count.
	Script (
		"KGEFoo.extend ( 'Broken', function () error ( 'init failed' ) end )\n"
		"assert ( Broken.new ():getClassName () == 'Broken' )\n"
		"KGEFoo.extend ( 5 )\n"
		"assert ( _G [ '' ].getClassName () == 5 )\n" );
	// This has to stop the test on failure, since the next line reads element 0.
	ASSERT_EQ ( LuaReports::Errors ().size (), 1u );
	EXPECT_NE ( LuaReports::Errors ()[ 0 ].mMessage.find ( "init failed" ), std::string::npos );
}

//----------------------------------------------------------------//
// A singleton's global is a userdata whose metatable is its class table.
TEST_F ( KGELuaClassTest, SingletonsAreUserdataAndExtendToASecondOne ) {

	// Assigning to the singleton stores the field in its class table. extend copies what that
	// table holds at the time: count is 1 in Mgr2 and stays 1 when the original changes to 3, and
	// extra, set on the new one, does not reach back.
	Script (
		"assert ( type ( KGEFooMgr ) == 'userdata' and KGEFooMgr.getClassName () == 'KGEFooMgr' )\n"
		"KGEFooMgr.count = 1\n"
		"assert ( rawget ( getmetatable ( KGEFooMgr ), 'count' ) == 1 )\n"
		"local got\n"
		"KGEFooMgr.extend ( 'Mgr2', function ( ... ) got = { ... } got [ 1 ].extra = 2 end )\n"
		"assert ( got [ 1 ] == getmetatable ( Mgr2 ) and got [ 2 ] == getmetatable ( KGEFooMgr ) )\n"
		"assert ( type ( Mgr2 ) == 'userdata' and Mgr2 ~= KGEFooMgr and Mgr2.getClassName () == 'Mgr2' )\n"
		"assert ( Mgr2.count == 1 and Mgr2.extra == 2 and KGEFooMgr.extra == nil and Mgr2.singletonHello )\n"
		"KGEFooMgr.count = 3\n"
		"assert ( Mgr2.count == 1 )\n" );

	// The positions 1 and 2 used below count on the stack being empty here.
	lua_getglobal ( mState, "KGEFooMgr" );
	lua_getglobal ( mState, "Mgr2" );
	KGEFooMgr* first = mState.GetObjectArg < KGEFooMgr >( 1, false );
	EXPECT_NE ( first, nullptr );
	// There are two userdata but one native object: extending a singleton makes no second
	// instance.
	EXPECT_EQ ( mState.GetObjectArg < KGEFooMgr >( 2, false ), first );
	EXPECT_EQ ( first, KGEGlobals::Find < KGEFooMgr >());
}

//----------------------------------------------------------------//
// Checking builds report a binding that returns more values than it pushed.
int PushesOneReturnsOne ( lua_State* L ) { lua_pushinteger ( L, 1 ); return 1; }
// The argument still lies on the stack and Lua would take it for the result. The check goes by
// what was pushed, which is 0, not by what happens to be there.
int PushesNoneReturnsOne ( lua_State* L ) { return 1; }
// The stack ends lower than it began, but no result is claimed, so nothing is missing.
int DropsOneReturnsNone ( lua_State* L ) { lua_remove ( L, 1 ); return 0; }

struct ResultCase {
	lua_CFunction   mFunc;
	// Looked at in checking builds alone; with NDEBUG every case expects silence.
	bool            mReported;
};

class KGELuaClassResults : public KGELuaClassTest, public ::testing::WithParamInterface < ResultCase > {};

TEST_P ( KGELuaClassResults, ReportTooFewPushes ) {

	// The name in this list is the one the message quotes.
	const luaL_Reg functions [] = {
		{ "probe", GetParam ().mFunc },
		{ nullptr, nullptr },
	};
	// SetFunctions fills the table on top of the stack, and lua_setglobal then pops it.
	lua_newtable ( mState );
	KGELuaClass::SetFunctions ( mState, functions );
	lua_setglobal ( mState, "probes" );

	::testing::internal::CaptureStderr ();
	// The one argument gives DropsOneReturnsNone something to remove.
	Script ( "probes.probe ( 'argument' )" );
	std::string err = ::testing::internal::GetCapturedStderr ();
	#ifdef NDEBUG
		EXPECT_EQ ( err, "" );
	#else
		// Comparing with the expected flag makes an unwanted report fail as well as a missing one.
		EXPECT_EQ ( err.find ( "Lua binding probe returns 1 values but pushed 0" ) != std::string::npos, GetParam ().mReported ) << err;
	#endif
}

INSTANTIATE_TEST_SUITE_P ( Bindings, KGELuaClassResults, ::testing::Values (
	ResultCase { PushesOneReturnsOne,   false },
	ResultCase { PushesNoneReturnsOne,  true },
	ResultCase { DropsOneReturnsNone,   false }
));

//----------------------------------------------------------------//
// A call settled inline and one the full check settles answer alike, with
// type checks on and off: arguments that pass exactly, wrong or missing ones,
// a derived object, a table standing for the object, an object of another
// class and no object at all.
TEST_F ( KGELuaClassTest, BindingSetupsAnswerAlikeWhateverPathTheyTake ) {

	RegisterClass < Probe >();
	RegisterClass < SubProbe >();
	// echo is kept as a bare function so that it can be called with a first argument that is no
	// Probe.
	Script ( "p = Probe.new () sub = SubProbe.new () foo = KGEFoo.new () echo = Probe.getInterfaceTable ().echo" );

	// With checks off a wrong number gets through to the fallback, so 'a' reads as -1. An object
	// of another class is refused with a report in both modes, whereas 5 in place of the object is
	// refused silently once checks are off.
	const struct {
		const char*     mCall;
		const char*     mChecked;       // the answer with checks on; "" for none
		const char*     mUnchecked;     // and with checks off
		bool            mLogsChecked;
		bool            mLogsUnchecked;
	} cases [] = {
		{ "p:echo ( 1, true, 's' )",                "1 s",  "1 s",      false, false },
		{ "p:echo ( 1, nil, 's', 'extra' )",        "1 s",  "1 s",      false, false },
		{ "p:echo ( 'a', nil, 's' )",               "",     "-1 s",     true,  false },
		{ "p:echo ( 1 )",                           "",     "1 none",   true,  false },
		{ "sub:echo ( 2, nil, 's' )",               "2 s",  "2 s",      false, false },
		{ "echo ({ _UserData = p }, 3, nil, 's' )", "3 s",  "3 s",      false, false },
		{ "echo ( foo, 4, nil, 's' )",              "",     "",         true,  true },
		{ "echo ( 5, 4, nil, 's' )",                "",     "",         true,  false },
	};
	for ( bool checks : { true, false }) {
		mLogMgr->SetTypeCheckLuaParams ( checks );
		for ( const auto& c : cases ) {
			// Reports pile up from call to call; emptying them lets logged speak for this call
			// alone.
			LuaReports::Lines ().clear ();
			LuaReports::Errors ().clear ();
			// A refused call returns nothing, so a is nil and got becomes an empty text; otherwise
			// both results are joined, as in 1 s.
			Script ( std::string ( "local a, b = " ) + c.mCall + " got = a and ( a .. ' ' .. b ) or ''" );
			lua_getglobal ( mState, "got" );
			EXPECT_EQ ( mState.ValueOr < std::string >( -1, "?" ), checks ? c.mChecked : c.mUnchecked ) << c.mCall << ( checks ? " checked" : " unchecked" );
			mState.PopValues ( 1 );
			bool logged = !LuaReports::Lines ().empty () || !LuaReports::Errors ().empty ();
			EXPECT_EQ ( logged, checks ? c.mLogsChecked : c.mLogsUnchecked ) << c.mCall << ( checks ? " checked" : " unchecked" );
		}
	}
}

//----------------------------------------------------------------//
// A binding's check lets its number reads skip the type test; once the stack
// has moved, the position may hold something else and is tested again.
TEST_F ( KGELuaClassTest, NumbersReadAfterTheStackMovedAreTestedAgain ) {

	RegisterClass < Probe >();
	Script ( "p = Probe.new ()" );

	// "stay" matches no branch in _moved, so the 5 is still at position 2. In the other three that
	// position is empty or holds 's', and a read that skipped the type test would not give the
	// fallback -1.
	const struct {
		const char*     mHow;
		double          mRead;
	} cases [] = {
		{ "stay",   5.0 },
		{ "pop",    -1.0 },
		{ "top",    -1.0 },
		{ "move",   -1.0 },
	};
	for ( const auto& c : cases ) {
		Script ( std::string ( "got = p:moved ( 5, 's', '" ) + c.mHow + "' )" );
		lua_getglobal ( mState, "got" );
		EXPECT_EQ ( mState.ValueOr < double >( -1, 0.0 ), c.mRead ) << c.mHow;
		mState.PopValues ( 1 );
	}
}

} // namespace
