/*
 * Calls the hello functions of two sample classes from Lua and compares what they print and which
 * errors are reported.
 */
#include "kgecore/core/KGEFoo.h"
#include "kgecore/core/KGEFooMgr.h"
#include "support/LuaScriptFixture.h"

namespace {

class KGEFooTest : public LuaScriptFixture {
protected:
	void SetUp () override {
		LuaScriptFixture::SetUp ();
		RegisterClass < KGEFoo >();
		RegisterClass < KGEFooMgr >();
	}
};

//----------------------------------------------------------------//
TEST_F ( KGEFooTest, SampleClassesSayHello ) {

	// The extra arguments of the second call are ignored: both calls print the same line.
	EXPECT_EQ ( Output ( "KGEFoo.classHello () KGEFoo.classHello ( 1, 'two', {})" ), "Hello from KGEFoo class!\nHello from KGEFoo class!\n" );
	EXPECT_EQ ( Output ( "KGEFoo.new ():instanceHello ()" ), "Hello from KGEFoo instance!\n" );
	EXPECT_EQ ( Output ( "KGEFooMgr.singletonHello ()" ), "KGEFooMgr singleton foo!\n" );
	Script ( "assert ( KGEFoo.getClassName () == 'KGEFoo' and KGEFooMgr.getClassName () == 'KGEFooMgr' )" );
	EXPECT_TRUE ( LuaReports::Errors ().empty ()) << ReportedErrors ();
}

//----------------------------------------------------------------//
TEST_F ( KGEFooTest, InstanceHelloOnAnythingElseWritesNothing ) {

	// Taken from the interface table, the method can be called with a wrong self: first an object
	// of another class, then a plain number. The two are refused with different reports.
	std::string out = Output ( "local hello = KGEFoo.getInterfaceTable ().instanceHello\nhello ( KGEFooMgr )\nhello ( 7 )" );
	EXPECT_EQ ( out.find ( "Hello" ), std::string::npos ) << out;
	EXPECT_EQ ( ReportedErrors (),
		"Bad cast at position 1: unexpected 'KGEFooMgr'\n"
		"Param type mismatch at position 1: expected a 'userdata' but got a 'number'\n" );
}

} // namespace
