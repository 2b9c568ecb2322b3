/*
 * Drives the log manager through its Lua class: short scripts call functions of KGELogMgr, and the
 * tests then read the recorded lines and errors or ask mLogMgr for its state. Messages logged from
 * C++ in between show that a setting made by a script governs native logging too. Recorded lines
 * pile up within a test, so a test that counts them anew clears them first.
 */
#include "kgecore/core/KGELogMessages.h"
#include "support/LuaScriptFixture.h"

#include <fstream>
#include <sstream>

namespace {

class KGELogMgrClassTest : public LuaScriptFixture {};

//----------------------------------------------------------------//
TEST_F ( KGELogMgrClassTest, ConstantsLiveInTheClassTable ) {

	// The third assert makes sure the constants stay out of the globals: a bare KGE_BadCast_DS
	// must be nil.
	Script (
		"assert ( KGELogMgr.LOG_NONE == 0 and KGELogMgr.LOG_ERROR == 1 and KGELogMgr.LOG_WARNING == 2 and KGELogMgr.LOG_STATUS == 3 )\n"
		"assert ( KGELogMgr.KGE_BadCast_DS == 0 and KGELogMgr.KGETexture_NonPowerOfTwo_SDD == 20 )\n"
		"assert ( KGE_BadCast_DS == nil and type ( KGELogMgr ) == 'userdata' )\n"
		"assert ( KGELogMgr.getClassName () == 'KGELogMgr' and KGELogMgr.isDebugBuild () == false )\n" );
}

//----------------------------------------------------------------//
TEST_F ( KGELogMgrClassTest, LogWritesItsTextVerbatim ) {

	Script ( "KGELogMgr.log ( '100% %s %d %n done' ) KGELogMgr.log ( 5 )" );
	// The percent signs come through because log does not treat its text as a format. The number 5
	// is refused, not turned into text: its report adds the dashed separator to the lines and puts
	// the message itself among the errors.
	EXPECT_EQ ( LuaReports::Lines (), std::vector < std::string >({ "100% %s %d %n done", std::string ( 64, '-' ) + "\n" }));
	EXPECT_EQ ( ReportedErrors (), "Param type mismatch at position 1: expected a 'string' but got a 'number'\n" );
}

//----------------------------------------------------------------//
TEST_F ( KGELogMgrClassTest, LevelsFilterMessagesButNotLog ) {

	Script ( "KGELogMgr.setLogLevel ( KGELogMgr.LOG_WARNING )" );
	// With the level at LOG_WARNING (2), the memory message of level 3 is dropped and the
	// power-of-two message of level 2 is printed.
	KGELogMgr::LogMessage ( nullptr, KGETexture_MemoryUse_SDFS, "a.png", 1u, 1.0, "b" );
	KGELogMgr::LogMessage ( nullptr, KGETexture_NonPowerOfTwo_SDD, "a.png", 3, 5 );
	EXPECT_EQ ( LuaReports::Lines (), std::vector < std::string >({ "TEXTURE: 'a.png' is not a power of two (w:3, h:5)" }));

	LuaReports::Lines ().clear ();
	// Without an argument setLogLevel falls to a level where even the error KGE_FileNotFound_S is
	// dropped. Script log and native Print do not look at the level, so both still write.
	Script ( "KGELogMgr.setLogLevel () KGELogMgr.log ( 'still' )" );
	KGELogMgr::LogMessage ( nullptr, KGE_FileNotFound_S, "x" );
	KGELogMgr::Print ( "printed" );
	EXPECT_EQ ( LuaReports::Lines (), std::vector < std::string >({ "still", "printed" }));
}

//----------------------------------------------------------------//
// Script formats are filled with native arguments: each conversion must take
// what the message carries.
TEST_F ( KGELogMgrClassTest, RegisteredFormatsMustMatchTheMessageArguments ) {

	struct Case {
		const char*     mFormat;
		bool            mAccepted;
	};
	const Case cases [] = {
		{ "missing <%s>", true },
		{ "no arguments at all", true },
		{ "missing %d", false },
		{ "missing %s %n", false },
		{ "missing %s %s", false },
		{ "missing %*s", false },
	};
	for ( const Case& c : cases ) {
		SCOPED_TRACE ( c.mFormat );
		// Puts the known text back first, so a refused format is compared with this one and not
		// with what an earlier case left registered.
		mLogMgr->RegisterMessage ( KGE_FileNotFound_S, KGELogMgr::LOG_ERROR, "File not found: %s" );
		LuaReports::Lines ().clear ();
		lua_getglobal ( mState, "KGELogMgr" );
		lua_getfield ( mState, -1, "registerLogMessage" );
		mState.PushU32 ( KGE_FileNotFound_S );
		mState.PushString ( c.mFormat );
		ASSERT_EQ ( mState.DebugCall ( 2, 0 ), 0 );
		// The call takes the function and its two arguments off the stack; this drops the class
		// table still lying there.
		mState.SetStackTop ( 0 );

		EXPECT_STREQ ( mLogMgr->GetMessageFormat ( KGE_FileNotFound_S ), c.mAccepted ? c.mFormat : "File not found: %s" );
		EXPECT_EQ ( LuaReports::Lines ().size (), c.mAccepted ? 0u : 1u );
	}
	// Reads the report of the last case, which stays because the lines are cleared at the start of
	// a turn. The last case must therefore be a refused one, or there is no element 0 to read.
	EXPECT_EQ ( LuaReports::Lines ()[ 0 ], "Log message 1 not registered: its format must take the arguments 'S' in order, and no %n" );

	// The level is the third argument; the id is checked whatever the flag says.
	Script ( "KGELogMgr.setTypeCheckLuaParams ( false ) KGELogMgr.registerLogMessage ( 50, 'fifty', 1 ) KGELogMgr.registerLogMessage ( 'x', 'y' )" );
	EXPECT_STREQ ( mLogMgr->GetMessageFormat ( 50 ), "fifty" );
	EXPECT_EQ ( ReportedErrors (), "Param type mismatch at position 1: expected a 'number' but got a 'string'\n" );
}

//----------------------------------------------------------------//
TEST_F ( KGELogMgrClassTest, RemovingTheMismatchMessageSilencesArgumentReports ) {

	// An id without a format removes the message. The log call that follows lacks its argument,
	// and with the mismatch text gone neither the error nor its separator appears.
	Script ( "KGELogMgr.registerLogMessage ( KGELogMgr.KGE_ParamTypeMismatch_DSS ) KGELogMgr.log ()" );
	EXPECT_EQ ( mLogMgr->GetMessageFormat ( KGE_ParamTypeMismatch_DSS ), nullptr );
	EXPECT_TRUE ( LuaReports::Errors ().empty ());
	EXPECT_TRUE ( LuaReports::Lines ().empty ());
}

//----------------------------------------------------------------//
TEST_F ( KGELogMgrClassTest, TypeCheckFlagDefaultsToOffWithoutArgument ) {

	// The flag is switched on first, so the false seen below can come only from the call without
	// an argument.
	Script ( "KGELogMgr.setTypeCheckLuaParams ( true )" );
	EXPECT_TRUE ( mLogMgr->IsTypeCheckLuaParams ());
	Script ( "KGELogMgr.setTypeCheckLuaParams ()" );
	EXPECT_FALSE ( mLogMgr->IsTypeCheckLuaParams ());
}

//----------------------------------------------------------------//
TEST_F ( KGELogMgrClassTest, TheLogFileFollowsOpenAndClose ) {

	std::string path = ::testing::TempDir () + "kge_log_class_test.txt";
	// The path goes in as a global, so its characters need no escaping inside the script text.
	lua_pushstring ( mState, path.c_str ());
	lua_setglobal ( mState, "path" );

	// The second openFile fails and must leave the first file open: 'two' still lands in it.
	Script ( "KGELogMgr.openFile ( path ) KGELogMgr.log ( 'one' ) KGELogMgr.openFile ( '/no/such/folder/log.txt' ) KGELogMgr.log ( 'two' )" );
	EXPECT_TRUE ( mLogMgr->IsFileOpen ());
	// After closeFile, 'three' must not reach the file, and the number 7 is no path that openFile
	// accepts.
	Script ( "KGELogMgr.closeFile () KGELogMgr.log ( 'three' ) KGELogMgr.openFile ( 7 )" );
	EXPECT_FALSE ( mLogMgr->IsFileOpen ());

	std::ifstream file ( path );
	std::stringstream content;
	content << file.rdbuf ();
	EXPECT_EQ ( content.str (), "one\ntwo\n" );
	std::remove ( path.c_str ());
}

} // namespace
