/*
 * Tests the log manager from C++. A message is looked up by its id, held against the current
 * level, filled with its arguments and sent as a line to the hook, standard output and an open log
 * file; given a Lua state, its text goes to the error report instead. The static calls work on the
 * manager of the current globals, which the fixture provides along with a hook that records lines.
 * Levels, message texts and the hook are shared state that the tests change as they go.
 */
#include "support/LuaFixture.h"

#include <cstdio>
#include <fstream>
#include <sstream>

namespace {

class KGELogMgrTest : public LuaFixture {};

//----------------------------------------------------------------//
TEST_F ( KGELogMgrTest, MessagesPrintAtOrBelowTheCurrentLevel ) {

	struct Case {
		u32         mLevel;
		u32         mID;
		bool        mPrinted;
	};
	const Case cases [] = {
		{ KGELogMgr::LOG_WARNING, KGETexture_MemoryUse_SDFS, false },     // level 3
		{ KGELogMgr::LOG_WARNING, KGETexture_NonPowerOfTwo_SDD, true },   // level 2
		{ KGELogMgr::LOG_WARNING, KGE_FileNotFound_S, true },             // level 1
		{ KGELogMgr::LOG_ERROR, KGETexture_NonPowerOfTwo_SDD, false },
		{ KGELogMgr::LOG_STATUS, KGETexture_MemoryUse_SDFS, true },
		{ KGELogMgr::LOG_NONE, KGE_FileNotFound_S, false },
	};
	for ( const Case& c : cases ) {
		SCOPED_TRACE ( c.mID );
		LuaReports::Lines ().clear ();
		mLogMgr->SetLogLevel ( c.mLevel );
		// One argument list serves all the ids, since just the number of lines counts here. It is
		// made for KGETexture_MemoryUse_SDFS; KGE_FileNotFound_S uses the first argument and
		// leaves the rest.
		KGELogMgr::LogMessage ( nullptr, c.mID, "tex.png", 1048576u, 1.0, "src" );
		EXPECT_EQ ( LuaReports::Lines ().size (), c.mPrinted ? 1u : 0u );
	}

	// Plain lines ignore the level; Log tests it.
	LuaReports::Lines ().clear ();
	// The level is still LOG_NONE from the last case of the table, which is why the LOG_ERROR line
	// below is dropped. Another case at the end would change that.
	KGELogMgr::Print ( "always %d", 1 );
	KGELogMgr::Log ( KGELogMgr::LOG_ERROR, "dropped" );
	mLogMgr->SetLogLevel ( KGELogMgr::LOG_ERROR );
	KGELogMgr::Log ( KGELogMgr::LOG_ERROR, "kept" );
	KGELogMgr::Log ( KGELogMgr::LOG_WARNING, "dropped" );
	EXPECT_EQ ( LuaReports::Lines (), std::vector < std::string >({ "always 1", "kept" }));
}

//----------------------------------------------------------------//
TEST_F ( KGELogMgrTest, DefaultMessagesFormatTheirArguments ) {

	// Every default text passes the check scripts' texts will have to pass.
	for ( u32 id = 0; id < KGELogMessages::TOTAL; ++id ) {
		const char* format = mLogMgr->GetMessageFormat ( id );
		// The null test comes first, so an id without a text fails here and no null format is
		// passed on.
		EXPECT_TRUE ( format && mLogMgr->IsFormatAllowed ( id, format )) << id;
	}

	KGELogMgr::LogMessage ( nullptr, KGETexture_MemoryUse_SDFS, "tex.png", 1048576u, 1.0, "src" );
	// The percent sign inside the argument must survive: a filled-in text is not formatted a
	// second time.
	KGELogMgr::LogMessage ( nullptr, KGETexture_NonPowerOfTwo_SDD, "a%sb", 3, 5 );
	// CheckIndexPlusOne takes a zero-based index but reports it counted from one: index 5 of 5
	// becomes 6 outside [1, 5]. With size 0 there is no range to name, so the line is "Nothing
	// reserved". CheckIndex reports from zero: 7 outside [0, 2].
	KGELogMessages::CheckIndexPlusOne ( 5, 5, nullptr );
	KGELogMessages::CheckIndexPlusOne ( 0, 0, nullptr );
	KGELogMessages::CheckIndex ( 7, 3, nullptr );
	// Neither the passing CheckReserved nor the message with id 99 adds a line to the five
	// expected below.
	EXPECT_TRUE ( KGELogMessages::CheckReserved ( 2, 3, nullptr ));
	KGELogMgr::LogMessage ( nullptr, 99 );

	EXPECT_EQ ( LuaReports::Lines (), std::vector < std::string >({
		"TEXTURE: 'tex.png'    1048576 =   1.00MB < src",
		"TEXTURE: 'a%sb' is not a power of two (w:3, h:5)",
		"Index 6 is out of acceptable range [1, 5]",
		"Nothing reserved",
		"Index 7 is out of acceptable range [0, 2]",
	}));
}

//----------------------------------------------------------------//
TEST_F ( KGELogMgrTest, RegisteredFormatsReplaceAndEmptyFormatsRemove ) {

	mLogMgr->RegisterMessage ( KGE_FileNotFound_S, KGELogMgr::LOG_ERROR, "missing <%s>" );
	KGELogMgr::LogMessage ( nullptr, KGE_FileNotFound_S, "x.lua" );
	mLogMgr->RegisterMessage ( KGE_FileNotFound_S, KGELogMgr::LOG_ERROR, "" );
	EXPECT_EQ ( mLogMgr->GetMessageFormat ( KGE_FileNotFound_S ), nullptr );
	// The id has no text any more, so this call prints nothing.
	KGELogMgr::LogMessage ( nullptr, KGE_FileNotFound_S, "x.lua" );

	// A format that asks for what the message does not carry prints its
	// conversions as text instead of reading arguments that are not there.
	mLogMgr->RegisterMessage ( KGE_FileNotFound_S, KGELogMgr::LOG_ERROR, "%s %d %s %n %p" );
	KGELogMgr::LogMessage ( nullptr, KGE_FileNotFound_S, "x.lua" );

	EXPECT_EQ ( LuaReports::Lines (), std::vector < std::string >({ "missing <x.lua>", "x.lua %d %s %n %p" }));
	// The check goes by the arguments the message carries, not by the text registered now, which
	// itself would not pass. An id without known arguments, such as 500, takes only formats
	// without conversions; %% is none.
	EXPECT_TRUE ( mLogMgr->IsFormatAllowed ( KGE_FileNotFound_S, "gone: %s" ));
	EXPECT_FALSE ( mLogMgr->IsFormatAllowed ( KGE_FileNotFound_S, "gone: %d" ));
	EXPECT_FALSE ( mLogMgr->IsFormatAllowed ( 500, "id %d" ));
	EXPECT_TRUE ( mLogMgr->IsFormatAllowed ( 500, "no arguments, 100%%" ));
}

//----------------------------------------------------------------//
TEST_F ( KGELogMgrTest, LinesGoToHookStandardOutputAndTheLogFile ) {

	std::string path = ::testing::TempDir () + "kge_log_test.txt";
	EXPECT_FALSE ( mLogMgr->OpenFile (( ::testing::TempDir () + "no/such/dir/log.txt" ).c_str ()));
	EXPECT_FALSE ( mLogMgr->IsFileOpen ());
	ASSERT_TRUE ( mLogMgr->OpenFile ( path.c_str ()));

	// Lines of 10, 254 and 300 characters must all arrive whole, with their newline, in both
	// outputs.
	std::string longLine ( 300, 'x' );
	testing::internal::CaptureStdout ();
	KGELogMgr::Print ( "short %s", "line" );
	KGELogMgr::Print ( "%s", std::string ( 254, 's' ).c_str ());
	KGELogMgr::Print ( "%s", longLine.c_str ());
	std::string out = testing::internal::GetCapturedStdout ();

	std::string expected = "short line\n" + std::string ( 254, 's' ) + "\n" + longLine + "\n";
	EXPECT_EQ ( out, expected );
	// The hook gets the line without the newline that standard output and the file receive.
	EXPECT_EQ ( LuaReports::Lines (), std::vector < std::string >({ "short line", std::string ( 254, 's' ), longLine }));

	// Closing comes before reading, so that buffered text is in the file; the manager then falls
	// back to stdout.
	mLogMgr->CloseFile ();
	EXPECT_EQ ( mLogMgr->GetFile (), stdout );
	std::ifstream file ( path );
	std::stringstream content;
	content << file.rdbuf ();
	EXPECT_EQ ( content.str (), expected );
	std::remove ( path.c_str ());
}

//----------------------------------------------------------------//
TEST_F ( KGELogMgrTest, WithAStateTheTextGoesToTheErrorReportAfterASeparator ) {

	std::string path = ::testing::TempDir () + "kge_log_state_test.txt";
	ASSERT_TRUE ( mLogMgr->OpenFile ( path.c_str ()));
	KGELogMgr::LogMessage ( mState, KGE_FileNotFound_S, "x.lua" );
	mLogMgr->CloseFile ();

	// Only the separator travels as a line. The message text appears among the errors and in
	// neither the lines nor the file.
	EXPECT_EQ ( LuaReports::Lines (), std::vector < std::string >({ std::string ( 64, '-' ) + "\n" }));
	ASSERT_EQ ( LuaReports::Errors ().size (), 1u );
	EXPECT_EQ ( LuaReports::Errors ()[ 0 ].mMessage, "File not found: x.lua" );
	EXPECT_EQ ( LuaReports::Errors ()[ 0 ].mLevel, 0 );

	std::ifstream file ( path );
	std::stringstream content;
	content << file.rdbuf ();
	// The separator carries a newline of its own and writing a line adds another, hence two.
	EXPECT_EQ ( content.str (), std::string ( 64, '-' ) + "\n\n" );
	std::remove ( path.c_str ());

	// Removing the mismatch message silences argument reports.
	mLogMgr->RegisterMessage ( KGE_ParamTypeMismatch_DSS, 1, "" );
	LuaReports::Errors ().clear ();
	// The argument check still fails as before; just its report is gone.
	EXPECT_FALSE ( mState.CheckArgTypes ( 1, "N", true ));
	EXPECT_TRUE ( LuaReports::Errors ().empty ());
}

//----------------------------------------------------------------//
TEST_F ( KGELogMgrTest, WithoutALogManagerLinesAreDropped ) {
	// With no current globals there is no manager to find, and both calls must return quietly. The
	// context is set back before the check, so what runs afterwards finds its globals again.
	KGEGlobalsRegistry::SetCurrent ( nullptr );
	KGELogMgr::Print ( "nobody hears %d", 1 );
	KGELogMgr::LogMessage ( nullptr, KGE_FileNotFound_S, "x" );
	KGEGlobalsRegistry::SetCurrent ( mContext );
	EXPECT_TRUE ( LuaReports::Lines ().empty ());
}

//----------------------------------------------------------------//
TEST_F ( KGELogMgrTest, TheLogHookHearsEveryLineUntilReplaced ) {

	// Static because a lambda can become a plain function pointer only without captures, so it
	// cannot reach a local list. It outlives the test, hence the clear.
	static std::vector < std::string > sHeard;
	sHeard.clear ();
	KGELogMgr::LogHook fixtureHook = KGELogMgr::SetLogHook ([]( const char* line ) { sHeard.push_back ( line ); });
	EXPECT_EQ ( fixtureHook, &LuaReports::OnLine );

	KGELogMgr::Print ( "heard %d", 1 );
	KGELogMgr::LogMessage ( nullptr, KGE_FileNotFound_S, "a.png" );
	// SetLogHook returns the hook it replaces: here the lambda, and in the next call the null set
	// here.
	EXPECT_NE ( KGELogMgr::SetLogHook ( nullptr ), nullptr );
	KGELogMgr::Print ( "not heard" );
	EXPECT_EQ ( KGELogMgr::SetLogHook ( fixtureHook ), nullptr );

	EXPECT_EQ ( sHeard, std::vector < std::string >({ "heard 1", "File not found: a.png" }));
	EXPECT_TRUE ( LuaReports::Lines ().empty ());
}

//----------------------------------------------------------------//
TEST_F ( KGELogMgrTest, MessageConstantsGoIntoAClassTable ) {
	lua_newtable ( mState );
	// The constants go into the table on top of the stack.
	KGELogMessages::RegisterConstants ( mState );
	// The constant is a number, and FieldAsString gives the default instead of turning it into
	// text.
	EXPECT_EQ ( mState.FieldAsString ( -1, "KGE_BadCast_DS", "" ), "" );
	mState.PushField ( -1, "KGETexture_NonPowerOfTwo_SDD" );
	EXPECT_EQ ( mState.ValueOr < u32 >( -1, 0 ), 20u );
	// The value pushed before now lies on top, so the table has moved from -1 to -2. The default
	// 99 below differs from the expected 0, so a missing constant cannot pass.
	mState.PushField ( -2, "KGE_BadCast_DS" );
	EXPECT_EQ ( mState.ValueOr < u32 >( -1, 99 ), 0u );
}

} // namespace
