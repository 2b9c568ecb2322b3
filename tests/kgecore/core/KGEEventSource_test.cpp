/*
 * Checks how listeners are set from Lua, found by event id and called, for sources that are
 * objects and for singletons. Two small test classes expose setListener in an interface table and
 * a class table, and Send plays the native code that raises an event. Further tests cover refused
 * ids, listeners that are not functions or that fail, and the loss of listeners when an object's
 * Lua side is collected.
 */
#include "kgecore/core/KGEEventSource.h"
#include "kgecore/core/KGELogMgr.h"
#include "support/LuaScriptFixture.h"

namespace {

// Sends an event the way every sender does: a guard on the main state, the
// listener with or without self, the event's argument, a protected call.
template < typename SOURCE >
bool Send ( SOURCE& source, u32 eventID, bool withSelf, const char* argument ) {
	// On leaving, the guard clears what was pushed, on the early return too; the tests look for an
	// empty stack afterwards.
	KGELuaStateGuard state = KGEGlobals::Get < KGELuaRuntime >()->ScopedState ();
	bool pushed = withSelf ? source.PushListenerAndSelf ( eventID, state ) : source.PushListener ( eventID, state );
	if ( !pushed ) return false;
	state.PushString ( argument );
	// The push order is function, self if wanted, argument, hence 2 or 1 arguments. The outcome is
	// not passed on: Send returns true once a listener was called, even if it raised an error.
	state.DebugCall ( withSelf ? 2 : 1, 0 );
	return true;
}

struct TestEmitter : public KGEInstanceEventSource {
	KGE_LUA_FACTORY_CLASS ( TestEmitter )
	TestEmitter () { RTTI_BEGIN RTTI_EXTEND ( KGEInstanceEventSource ) RTTI_END }
	void RegisterInterfaceTable ( KGELuaState& state ) override { KGEEventSource::RegisterInterfaceTable ( state ); }
};

struct TestHub : public KGEGlobalClass < TestHub, KGEGlobalEventSource > {
	KGE_LUA_SINGLETON_CLASS ( TestHub )
	TestHub () { RTTI_BEGIN RTTI_EXTEND ( KGEGlobalEventSource ) RTTI_END }
	void RegisterClassTable ( KGELuaState& state ) override {
		// The class table is on top on entry. Pushing the function moves it to -2, and
		// lua_setfield pops the function again.
		lua_pushcfunction ( state, _setListenerOf < TestHub >);
		lua_setfield ( state, -2, "setListener" );
	}
};

class KGEEventSourceTest : public LuaScriptFixture {
protected:
	void SetUp () override {
		LuaScriptFixture::SetUp ();
		RegisterClass < TestEmitter >();
		RegisterClass < TestHub >();
	}

	// Fetches an emitter from a Lua global as a plain pointer. No Retain is taken here, so the
	// pointer lasts as long as Lua or the caller's own Retain keeps the object.
	TestEmitter* Emitter ( const char* global ) {
		lua_getglobal ( mState, global );
		TestEmitter* emitter = mState.GetObjectArg < TestEmitter >( -1, false );
		mState.SetStackTop ( 0 );
		return emitter;
	}
};

//----------------------------------------------------------------//
TEST_F ( KGEEventSourceTest, InstanceListenersReceiveTheSourceAndArguments ) {

	Script ( "emitter = TestEmitter.new () emitter:setListener ( 1, function ( self, text ) heard = { self, text } end )" );
	TestEmitter* emitter = Emitter ( "emitter" );
	ASSERT_NE ( emitter, nullptr );

	EXPECT_TRUE ( Send ( *emitter, 1, true, "ping" ));
	EXPECT_FALSE ( Send ( *emitter, 2, true, "none" ));
	Script ( "assert ( heard [ 1 ] == emitter and heard [ 2 ] == 'ping' )" );

	Script ( "emitter:setListener ( 1, nil )" );
	EXPECT_FALSE ( Send ( *emitter, 1, true, "gone" ));
	EXPECT_EQ ( mState.StackTop (), 0 );
}

//----------------------------------------------------------------//
// The class function takes the event id first or after the class.
TEST_F ( KGEEventSourceTest, SingletonListenersAreSetWithDotOrColon ) {

	TestHub* hub = KGEGlobals::Find < TestHub >();
	ASSERT_NE ( hub, nullptr );

	// With the colon, TestHub itself arrives as the first argument, so the id has to be looked for
	// one place further on.
	Script ( "TestHub.setListener ( 1, function ( text ) dot = text end )" );
	Script ( "TestHub:setListener ( 2, function ( text ) colon = text end )" );
	Script ( "TestHub.setListener ( 'three', function () end ) TestHub:setListener ( nil, print )" );
	EXPECT_TRUE ( Send ( *hub, 1, false, "a" ));
	EXPECT_TRUE ( Send ( *hub, 2, false, "b" ));
	Script ( "assert ( dot == 'a' and colon == 'b' )" );

	KGELuaStateGuard state = mRuntime->ScopedState ();
	ASSERT_TRUE ( hub->PushListenerTable ( state ));
	EXPECT_EQ ( lua_objlen ( state, -1 ), 2u ) << "nothing set under a non-number id";
}

//----------------------------------------------------------------//
TEST_F ( KGEEventSourceTest, OnlyFunctionsAreListeners ) {

	Script ( "emitter = TestEmitter.new ()" );
	TestEmitter* emitter = Emitter ( "emitter" );

	KGELuaStateGuard state = mRuntime->ScopedState ();
	EXPECT_FALSE ( emitter->PushListener ( 1, state ));
	EXPECT_FALSE ( emitter->PushListenerTable ( state )) << "no table before the first setListener";

	// 0 / 0 is NaN, which Lua refuses as a table key with an error, so such an id must be turned
	// away before the store.
	Script ( "emitter:setListener ( 1, 5 ) emitter:setListener ( 2, {}) emitter:setListener ( 0 / 0, print )" );
	EXPECT_FALSE ( emitter->PushListener ( 1, state ));
	EXPECT_FALSE ( emitter->PushListener ( 2, state ));
	EXPECT_EQ ( state.StackTop (), 0 );
}

//----------------------------------------------------------------//
TEST_F ( KGEEventSourceTest, MissingEventIdIsReportedAndSetsNothing ) {

	// With the colon, self is position 1, so the missing id is reported at 2. The dot call passes
	// 5 where self belongs and is refused at 1.
	Script ( "emitter = TestEmitter.new () emitter:setListener ( nil, print ) emitter.setListener ( 5, 1, print )" );
	EXPECT_EQ ( ReportedErrors (),
		"Param type mismatch at position 2: expected a 'number' but got a 'nil'\n"
		"Param type mismatch at position 1: expected a 'userdata' but got a 'number'\n" );

	KGELuaStateGuard state = mRuntime->ScopedState ();
	EXPECT_FALSE ( Emitter ( "emitter" )->PushListenerTable ( state ));
}

//----------------------------------------------------------------//
TEST_F ( KGEEventSourceTest, AFailingListenerIsReportedOnce ) {

	Script ( "emitter = TestEmitter.new () emitter:setListener ( 4, function () error ( 'listener broke' ) end )" );
	TestEmitter* emitter = Emitter ( "emitter" );

	EXPECT_TRUE ( Send ( *emitter, 4, true, "x" ));
	ASSERT_EQ ( LuaReports::Errors ().size (), 1u );
	EXPECT_NE ( LuaReports::Errors ()[ 0 ].mMessage.find ( "listener broke" ), std::string::npos );
	EXPECT_EQ ( mState.StackTop (), 0 );
}

//----------------------------------------------------------------//
// An instance's listeners go with its Lua face.
TEST_F ( KGEEventSourceTest, InstanceListenersLiveWithTheLuaFace ) {

	Script ( "emitter = TestEmitter.new () emitter:setListener ( 1, print )" );
	TestEmitter* emitter = Emitter ( "emitter" );
	// Keeps the native object alive when Lua lets go of it; without this the pointer would dangle
	// after the collection.
	emitter->Retain ();
	Script ( "emitter = nil" );
	mRuntime->ForceFullCollect ();

	KGELuaStateGuard state = mRuntime->ScopedState ();
	EXPECT_FALSE ( emitter->PushListener ( 1, state ));

	// A new face starts without listeners and takes new ones.
	mState.PushObject ( emitter );
	lua_setglobal ( mState, "emitter" );
	// Were the old listener table still attached, it would be found here. Listener 1 must stay
	// gone even after id 3 brings a new table into being.
	EXPECT_FALSE ( emitter->PushListenerTable ( state ));
	Script ( "emitter:setListener ( 3, function () end )" );
	EXPECT_FALSE ( emitter->PushListener ( 1, state ));
	EXPECT_TRUE ( emitter->PushListener ( 3, state ));
	emitter->Release ();
}

} // namespace
