#include "kgecore/core/KGEFoo.h"
#include "kgecore/core/KGEFooMgr.h"
#include "kgecore/image/KGEImage.h"
#include "support/FailingAlloc.h"
#include "support/LuaScriptFixture.h"
#include "support/VMStillWorks.h"

#include <cstdio>
#include <vector>

namespace {

class KGELuaObjectTest : public LuaScriptFixture {
protected:
	void SetUp () override {
		LuaScriptFixture::SetUp ();
		RegisterClass < KGEFoo >();
		RegisterClass < KGEFooMgr >();
	}

	// The native object of a global's userdata.
	template < typename TYPE = KGEFoo >
	TYPE* ObjectOf ( const char* global ) {
		lua_getglobal ( mState, global );
		TYPE* object = mState.GetObjectArg < TYPE >( -1, false );
		mState.SetStackTop ( 0 );
		return object;
	}

	void Collect () {
		mRuntime->ForceFullCollect ();
	}
};

//----------------------------------------------------------------//
TEST_F ( KGELuaObjectTest, PrintsItsAddressAndClassName ) {

	Script ( "foo = KGEFoo.new () KGEFoo.extend ( 'MyFoo' ) myFoo = MyFoo.new ()" );

	KGELuaObject* foo = ObjectOf ( "foo" );
	KGELuaObject* myFoo = ObjectOf ( "myFoo" );
	std::string expectFoo = lua_pushfstring ( mState, "%p <%s>", ( void* )foo, "KGEFoo" );
	std::string expectMyFoo = lua_pushfstring ( mState, "%p <%s>", ( void* )myFoo, "MyFoo" );
	mState.SetStackTop ( 0 );

	EXPECT_EQ ( Text ( "foo" ), expectFoo );
	EXPECT_EQ ( Text ( "myFoo" ), expectMyFoo );
}

//----------------------------------------------------------------//
TEST_F ( KGELuaObjectTest, FieldsAndInterfacesBelongToOneInstance ) {

	Script (
		"local a, b = KGEFoo.new (), KGEFoo.new ()\n"
		"a.score = 5\n"
		"assert ( a.score == 5 and b.score == nil and KGEFoo.score == nil )\n"
		"a:setInterface ({ greet = function ( self ) return 'hi ' .. self.score end })\n"
		"assert ( a:greet () == 'hi 5' and a.instanceHello == nil )\n"
		"assert ( b.greet == nil and b.instanceHello == KGEFoo.getInterfaceTable ().instanceHello )\n" );
}

//----------------------------------------------------------------//
// Anything but a table is refused, with the type check on or off.
TEST_F ( KGELuaObjectTest, SetInterfaceRefusesANonTable ) {

	Script ( "a = KGEFoo.new () a:setInterface ( 5 )" );
	EXPECT_EQ ( ReportedErrors (), "Param type mismatch at position 2: expected a 'table' but got a 'number'\n" );

	Script (
		"KGELogMgr.setTypeCheckLuaParams ( false )\n"
		"a:setInterface ( 'text' ) a:setInterface ()\n"
		"assert ( a.instanceHello == KGEFoo.getInterfaceTable ().instanceHello )\n" );
}

//----------------------------------------------------------------//
TEST_F ( KGELuaObjectTest, UnheldObjectsAreCollectedAndRetainedOnesSurvive ) {

	s32 before = mRuntime->GetObjectCount ();
	Script ( "KGEFoo.new () kept = KGEFoo.new () kept.mark = 1" );
	EXPECT_EQ ( mRuntime->GetObjectCount (), before + 2 );
	Collect ();
	EXPECT_EQ ( mRuntime->GetObjectCount (), before + 1 ) << "the unreferenced object is deleted";

	KGEFoo* kept = ObjectOf ( "kept" );
	ASSERT_NE ( kept, nullptr );
	kept->Retain ();
	Script ( "kept = nil" );
	Collect ();
	EXPECT_EQ ( mRuntime->GetObjectCount (), before + 1 ) << "a natively retained object survives its userdata";
	EXPECT_FALSE ( kept->HasUserdata ());

	// Its next push makes a fresh Lua face, without the old fields.
	mState.PushObject ( kept );
	lua_setglobal ( mState, "again" );
	Script ( "assert ( again.mark == nil and again:getClassName () == 'KGEFoo' )" );

	// Once native code lets go, the script's value owns it again.
	kept->Release ();
	EXPECT_EQ ( mRuntime->GetObjectCount (), before + 1 );
	Script ( "again = nil" );
	Collect ();
	EXPECT_EQ ( mRuntime->GetObjectCount (), before );
}

//----------------------------------------------------------------//
TEST_F ( KGELuaObjectTest, DetachedUserdataReportsTheMissingInstance ) {

	Script ( "foo = KGEFoo.new () hello = foo.instanceHello kge.deleteLuaData ( foo )" );

	std::string out = Output ( "print ( foo.anything ) foo.field = 1" );
	EXPECT_NE ( out.find ( std::string ( 64, '-' ) + "\nERROR: Attempt to access missing object instance.\nstack traceback:" ), std::string::npos ) << out;
	EXPECT_NE ( out.find ( "\nnil\n" ), std::string::npos ) << out;

	// Methods find nothing, or find no object: no values, no crash.
	LuaReports::Errors ().clear ();
	out = Output ( "hello ( foo ) foo:instanceHello ()" );
	EXPECT_EQ ( out.find ( "Hello from" ), std::string::npos ) << out;
	EXPECT_NE ( ReportedErrors ().find ( "instanceHello" ), std::string::npos ) << ReportedErrors ();
}

//----------------------------------------------------------------//
// A script that calls the collector hook itself leaves an empty userdata.
TEST_F ( KGELuaObjectTest, CallingTheCollectorHookByHandLeavesNoDanglingObject ) {

	s32 before = mRuntime->GetObjectCount ();
	std::string out = Output (
		"local foo = KGEFoo.new ()\n"
		"getmetatable ( foo ).__gc ( foo )\n"
		"foo:instanceHello ()\n"
		"getmetatable ( foo ).__gc ( foo )\n" );
	Collect ();
	EXPECT_EQ ( out, "" );
	EXPECT_EQ ( mRuntime->GetObjectCount (), before );
}

//----------------------------------------------------------------//
// "__gc" is the collector hook: a script's value in its place is refused with
// a log line (it left the object alive for ever); other fields are stored.
TEST_F ( KGELuaObjectTest, ScriptsCannotReplaceTheCollectorHook ) {

	s32 before = mRuntime->GetObjectCount ();
	Script (
		"local foo = KGEFoo.new ()\n"
		"local hook = foo.__gc\n"
		"foo.__gc = function () error ( 'mine' ) end\n"
		"foo.__gc = nil\n"
		"foo.mark = 1 foo [ 2 ] = 'two'\n"
		"assert ( foo.__gc == hook and foo.mark == 1 and foo [ 2 ] == 'two' )\n" );
	Collect ();
	EXPECT_EQ ( mRuntime->GetObjectCount (), before );
	std::string refusal = "KGEFoo.__gc: refused, the finalizer of an engine object is its own\n";
	EXPECT_EQ ( ReportedErrors (), refusal + refusal );
}

//----------------------------------------------------------------//
// Whatever a script does to an instance's metatable, the collected object is
// released, and a script's finalizer never runs in place of the engine's:
// one log line says so, however many objects. The loops are compiled.
TEST_F ( KGELuaObjectTest, CollectedObjectsAreReleasedWhateverScriptsDidToTheirMetatable ) {

	const char* changes [] = {
		"rawset ( getmetatable ( foo ), '__gc', nil )",
		"getmetatable ( foo ).__gc = mine",
		"rawset ( getmetatable ( foo ), '__gc', mine )",
		"debug.setmetatable ( foo, {})",
		"debug.setmetatable ( foo, nil )",
		"debug.setmetatable ( foo, { __gc = mine })",
	};
	Script ( "ran = 0 function mine () ran = ran + 1 end" );
	s32 before = mRuntime->GetObjectCount ();
	for ( const char* change : changes ) {
		SCOPED_TRACE ( change );
		Script ( std::string ( "for i = 1, 200 do local foo = KGEFoo.new () " ) + change + " end" );
		Collect ();
		EXPECT_EQ ( mRuntime->GetObjectCount (), before );
	}
	Script ( "assert ( ran == 0 )" );
	EXPECT_EQ ( LuaReports::Lines (), std::vector < std::string >({
		"KGELuaObject: a script changed the collector hook in a KGEFoo's metatable; engine objects keep their own (said once)" }));
}

//----------------------------------------------------------------//
// Objects made while the VM fails one allocation after another, compiler on
// and off: faces whose making ran out of memory are collected with their
// objects, never taken for a script's change to the collector hook. One
// memory error is one line: when the call's report names it, the collection
// says nothing more; when a script's pcall took it, the collection says it,
// once.
TEST_F ( KGELuaObjectTest, FacesCutShortByMemoryAreNotTakenForScriptChanges ) {

	struct Case {
		const char*                 mMake;
		bool                        mNamed;
	};
	const Case cases [] = {
		{ "local foo = KGEFoo.new ()", true },
		{ "pcall ( KGEFoo.new )", false },
	};
	const std::string notice = "KGELuaObject: memory ran out while a KGEFoo's Lua face was made; the unfinished face is collected (said once)";
	for ( const Case& c : cases ) {
		LuaReports::Errors ().clear ();
		LuaReports::Lines ().clear ();
		s32 before = mRuntime->GetObjectCount ();
		for ( const char* compiler : { "jit.off ()", "jit.on ()" }) {
			SCOPED_TRACE ( std::string ( c.mMake ) + ", " + compiler );
			Script ( std::string ( compiler ) + " make = function () for i = 1, 3 do " + c.mMake + " end end" );
			FailingAlloc failing;
			for ( int n = 1; failing.mCountdown <= 0; ++n ) {
				lua_getglobal ( mState, "make" );
				failing.mCountdown = n;
				failing.Install ( mState );
				mState.DebugCall ( 0, 0, "make" );
				failing.Uninstall ( mState );
				Collect ();
			}
			EXPECT_EQ ( mRuntime->GetObjectCount (), before );
		}
		EXPECT_EQ ( ReportedErrors ().find ( "make: not enough memory\n" ) != std::string::npos, c.mNamed );
		EXPECT_EQ ( LuaReports::Lines (), c.mNamed ? std::vector < std::string > () : std::vector < std::string > { notice });
	}
}

//----------------------------------------------------------------//
TEST_F ( KGELuaObjectTest, DeleteLuaDataRefusesObjectsNativeCodeHolds ) {

	Script ( "kge.deleteLuaData ( KGEFooMgr ) kge.deleteLuaData ( 5 ) kge.deleteLuaData ()" );
	EXPECT_EQ ( LuaReports::Lines (), std::vector < std::string >({ "kge.deleteLuaData: refused, the KGEFooMgr is still held by native code" }));
	Script ( "assert ( KGEFooMgr.getClassName () == 'KGEFooMgr' )" );
}

//----------------------------------------------------------------//
// Objects reach bindings as userdata or as tables wrapping one.
TEST_F ( KGELuaObjectTest, ObjectArgumentsAreCastOrRefused ) {

	struct Case {
		const char*     mArgument;
		bool            mHello;
		const char*     mError;
	};
	const Case cases [] = {
		{ "KGEFoo.new ()", true, "" },
		{ "{ _UserData = KGEFoo.new ()}", true, "" },
		{ "{ _UserData = 5 }", false, "" },
		{ "{}", false, "" },
		{ "KGEFooMgr", false, "Bad cast at position 1: unexpected 'KGEFooMgr'\n" },
		{ "5", false, "Param type mismatch at position 1: expected a 'userdata' but got a 'number'\n" },
	};
	for ( const Case& c : cases ) {
		SCOPED_TRACE ( c.mArgument );
		LuaReports::Errors ().clear ();
		std::string out = Output ( std::string ( "KGEFoo.getInterfaceTable ().instanceHello ( " ) + c.mArgument + " )" );
		EXPECT_EQ ( out.find ( "Hello from KGEFoo instance!" ) != std::string::npos, c.mHello ) << out;
		EXPECT_EQ ( ReportedErrors (), c.mError );
	}
}

//----------------------------------------------------------------//
// Records the retains and releases of one object.
struct Member : public KGEFoo {
	static std::vector < std::string >& Events () { static std::vector < std::string > events; return events; }
	std::string mName;
	explicit Member ( const char* name ) : mName ( name ) {
		RTTI_BEGIN RTTI_EXTEND ( KGEFoo ) RTTI_END
	}
	void OnRetain ( u32 count ) override { Events ().push_back ( "+" + mName ); KGEFoo::OnRetain ( count ); }
	void OnRelease ( u32 count ) override { Events ().push_back ( "-" + mName ); KGEFoo::OnRelease ( count ); }
};

struct Owner : public KGEFoo {
	KGELuaSharedPtr < KGEFoo > mHeld;
	Owner () { RTTI_BEGIN RTTI_EXTEND ( KGEFoo ) RTTI_END }
	~Owner () override { mHeld.Set ( *this, nullptr ); }
};

TEST_F ( KGELuaObjectTest, SharedPointersRetainTheNewcomerFirst ) {

	Member::Events ().clear ();
	Owner* owner = new Owner ();
	owner->Retain ();
	Member* a = new Member ( "a" );
	Member* b = new Member ( "b" );

	owner->mHeld.Set ( *owner, a );
	owner->mHeld.Set ( *owner, a );
	EXPECT_EQ ( a->GetRefCount (), 1u );
	b->Retain ();
	owner->mHeld.Set ( *owner, b );
	EXPECT_EQ ( Member::Events (), std::vector < std::string >({ "+a", "+b", "+b", "-a" })) << "a is deleted at its release";
	EXPECT_EQ ( b->GetRefCount (), 2u );

	b->Release ();
	owner->Release ();
	EXPECT_EQ ( Member::Events ().back (), "-b" );
}

//----------------------------------------------------------------//
// A held object's userdata, with its fields, lives as long as its holder's.
TEST_F ( KGELuaObjectTest, RetainedMembersKeepTheirLuaFace ) {

	Owner* owner = new Owner ();
	owner->Retain ();
	mState.PushObject ( owner );
	lua_setglobal ( mState, "owner" );
	Script ( "member = KGEFoo.new () member.tag = 'kept'" );

	KGEFoo* member = ObjectOf ( "member" );
	owner->mHeld.Set ( *owner, member );
	Script ( "member = nil" );
	Collect ();

	mState.PushObject ( member );
	lua_setglobal ( mState, "member" );
	Script ( "assert ( member.tag == 'kept' )" );

	owner->mHeld.Set ( *owner, nullptr );
	owner->Release ();
}

//----------------------------------------------------------------//
// Objects collected while the VM refuses to grow anything are released all
// the same, an owner of members among them: the finalizer asks the VM for
// no memory (the references to its members go with its face).
TEST_F ( KGELuaObjectTest, ObjectsCollectedWhileMemoryRunsOutAreReleased ) {

	FailingAlloc refusing;
	refusing.RegisterRefuseGrowth ( mState );
	s32 before = mRuntime->GetObjectCount ();

	Owner* owner = new Owner ();
	mState.PushObject ( owner );
	lua_setglobal ( mState, "owner" );
	Script ( "member = KGEFoo.new () owner.name = 'owner' owner.size = 2" );
	owner->mHeld.Set ( *owner, ObjectOf ( "member" ));
	Script ( "owner = nil member = nil refuseGrowth ( true ) collectgarbage () collectgarbage () refuseGrowth ( false )" );
	EXPECT_EQ ( mRuntime->GetObjectCount (), before );
	EXPECT_FALSE ( Logged ( "finalizer" ));
}

//----------------------------------------------------------------//
// Objects destroyed while the VM refuses to grow anything (an image, and an
// owner letting go of its member): each lets go of its Lua face all the
// same, whose userdata then holds nothing and otherwise stays as it was; the
// script that deleted them goes on, and the VM still collects and compiles.
TEST_F ( KGELuaObjectTest, ObjectsDestroyedWhileMemoryRunsOutLeaveTheirFacesEmpty ) {

	RegisterClass < KGEImage >();
	FailingAlloc refusing;
	refusing.RegisterRefuseGrowth ( mState );
	s32 before = mRuntime->GetObjectCount ();

	Owner* owner = new Owner ();
	mState.PushObject ( owner );
	lua_setglobal ( mState, "owner" );
	Script ( "image = KGEImage.new () member = KGEFoo.new ()" );
	owner->mHeld.Set ( *owner, ObjectOf ( "member" ));

	Script (
		"refuseGrowth ( true )\n"
		"kge.deleteLuaData ( image )\n"
		"kge.deleteLuaData ( owner )\n"
		"refuseGrowth ( false )\n"
		"assert ( select ( '#', image:getClassName ()) == 0 and select ( '#', owner:getClassName ()) == 0 )\n"
		"assert ( member:getClassName () == 'KGEFoo' )\n" );
	EXPECT_EQ ( mRuntime->GetObjectCount (), before + 1 );
	EXPECT_TRUE ( Logged ( "not enough memory" ));

	EXPECT_EQ ( WhatTheVMNoLongerDoes ( mState ), "" );
}

//----------------------------------------------------------------//
TEST_F ( KGELuaObjectTest, LeakReportShowsThePathsThatHoldAnObject ) {

	mRuntime->SetAllocTracebacksEnabled ( true );
	Script ( "t = { obj = KGEFoo.new ()}\nt [ 'a key' ] = KGEFoo.new ()" );

	std::FILE* file = std::tmpfile ();
	mRuntime->ReportLeaks ( file, true );
	std::string report;
	std::rewind ( file );
	char buffer [ 512 ];
	for ( size_t count; ( count = std::fread ( buffer, 1, sizeof ( buffer ), file )) > 0; ) report.append ( buffer, count );
	std::fclose ( file );

	char first [ 128 ];
	char second [ 128 ];
	ASSERT_EQ ( Eval ( "return t.obj" ), 0 );
	KGEObject* obj = mState.GetObjectArg < KGEFoo >( -1, false );
	ASSERT_EQ ( Eval ( "return t [ 'a key' ]" ), 0 );
	KGEObject* keyed = mState.GetObjectArg < KGEFoo >( -1, false );
	mState.SetStackTop ( 0 );
	snprintf ( first, sizeof ( first ), "\tLua Ref: _G.t.obj = KGEFoo <%p>\n", ( void* )obj );
	snprintf ( second, sizeof ( second ), "\tLua Ref: _G.t[\"a key\"] = KGEFoo <%p>\n", ( void* )keyed );

	EXPECT_NE ( report.find ( first ), std::string::npos ) << report;
	EXPECT_NE ( report.find ( second ), std::string::npos ) << report;
	EXPECT_EQ ( report.find ( "_G._G" ), std::string::npos ) << "each value is walked once";
}

} // namespace
