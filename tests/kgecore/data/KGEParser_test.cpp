/*
 * Scripts load a grammar and a text into a KGEParser, walk the resulting tree through Lua
 * callbacks, and compare the calls, joined into one string, with the expected walk. The fixture
 * writes the grammar and a sentence to the temp folder and defines the callbacks and walk () as
 * globals for the tests' own scripts. Rules have to be loaded before a text, since a text without
 * rules gives no tree. Where a load or a callback fails, the tests look for the cause in the
 * reports or the log.
 */
#include "kgecore/data/KGEParser.h"
#include "support/TempFolderScriptFixture.h"
#include "support/TestGrammarWriter.h"

#include <gtest/gtest.h>

namespace {

// Scripts with the expression grammar's tables in "expr.cgt" and a sentence
// in "sentence.txt".
class KGEParserScript : public TempFolderScriptFixture {
protected:
	void SetUp () override {
		TempFolderScriptFixture::SetUp ();
		// A failed ASSERT in the base SetUp returns only from that function, so without this check
		// the set-up would go on after it.
		if ( HasFatalFailure ()) return;
		RegisterClass < KGEParser >();
		ASSERT_TRUE ( mTemp.Write ( "expr.cgt", TestGrammarWriter::Expressions ().Build ()));
		ASSERT_TRUE ( mTemp.Write ( "sentence.txt", "(a)\n== b // done\n" ));
		Script ( R"(
			calls = {}
			function onStart ( id, line, name ) calls [ #calls + 1 ] = string.format ( "<%s%d@%d", name, id, line ) end
			function onEnd ( id ) calls [ #calls + 1 ] = ">" .. id end
			function onTerminal ( id, line, value ) calls [ #calls + 1 ] = string.format ( "%s@%d", value, line ) end
			function walk ( parser )
				calls = {}
				parser:traverse ()
				return table.concat ( calls, " " )
			end
		)" );
	}
};

TEST_F ( KGEParserScript, WalksTheTreeThroughItsCallbacks ) {
	// An assert that has walk ( parser ) as its message walks the tree twice, because Lua
	// evaluates the message even when the condition holds.
	Script ( R"(
		local parser = KGEParser.new ()
		parser:loadRules ( "expr.cgt" )
		parser:setCallbacks ( onStart, onEnd, onTerminal )
		parser:loadString ( "a + /* skipped */ bc" )
		assert ( walk ( parser ) == "<Expr0@1 <Expr2@1 <Term3@1 a@1 >3 >2 +@1 <Term3@1 bc@1 >3 >0", walk ( parser ))

		parser:loadFile ( "sentence.txt" )
		assert ( walk ( parser ) == "<Expr1@1 <Expr2@1 <Term4@1 (@1 <Opt5@1 <Expr2@1 <Term3@1 a@1 >3 >2 >5 )@1 >4 >2 ==@2 <Term3@2 b@2 >3 >1", walk ( parser ))

		-- only the callbacks given are called
		parser:setCallbacks ( onStart )
		assert ( walk ( parser ) == "<Expr1@1 <Expr2@1 <Term4@1 <Opt5@1 <Expr2@1 <Term3@1 <Term3@2", walk ( parser ))
		parser:setCallbacks ( nil, nil, onTerminal )
		assert ( walk ( parser ) == "(@1 a@1 )@1 ==@2 b@2" )

		-- a syntax error leaves no tree
		parser:loadString ( "a + + b" )
		assert ( walk ( parser ) == "" )
		parser:loadString ( "x" )
		assert ( walk ( parser ) == "x@1" )

		-- an error in a callback is reported and the walk goes on
		parser:setCallbacks ( function () error ( "expected by the test" ) end, nil, onTerminal )
		assert ( walk ( parser ) == "x@1" )
	)" );
	EXPECT_NE ( ReportedErrors ().find ( "expected by the test" ), std::string::npos );
}

// A text that gives no tree says why in one log line: a syntax error, or a
// tree deeper than the limit, which a long left-recursive list reaches.
TEST_F ( KGEParserScript, TextWithoutATreeIsLoggedWithItsCause ) {
	// The parser is a global here because the scripts run below use it again.
	Script ( R"(
		parser = KGEParser.new ()
		parser:loadRules ( "expr.cgt" )
		parser:setCallbacks ( onStart, onEnd, onTerminal )
	)" );
	// mText is a Lua expression pasted into the loadString call. The second one appends 2100
	// terms, each nesting the tree further, which takes it past 2000 levels.
	const struct { const char* mText; const char* mCause; } cases [] = {
		{ "'a + + b'", "a syntax error at line 1" },
		{ "'a' .. string.rep ( '\\n+ a', 2100 )", "deeper than MAX_TREE_DEPTH (2000 levels)" },
		{ "'a /* open'", "the end of the input inside a comment" },
	};
	for ( const auto& each : cases ) {
		size_t before = LuaReports::Lines ().size ();
		Script ( std::string ( "parser:loadString ( " ) + each.mText + " ) assert ( walk ( parser ) == '' )" );
		// This has to be an ASSERT, as back () below needs a line to read.
		ASSERT_EQ ( LuaReports::Lines ().size (), before + 1 ) << each.mText;
		EXPECT_NE ( LuaReports::Lines ().back ().find ( each.mCause ), std::string::npos ) << LuaReports::Lines ().back ();
	}
	// A list of 1000 more terms stays under the limit, so it gives a tree and logs nothing.
	size_t before = LuaReports::Lines ().size ();
	Script ( "parser:loadString ( 'a' .. string.rep ( ' + a', 1000 )) assert ( walk ( parser ) ~= '' )" );
	EXPECT_EQ ( LuaReports::Lines ().size (), before );
}

TEST_F ( KGEParserScript, MissingFilesAndMissingRulesChangeNothing ) {
	// The tree walked after the two missing files is the one loaded before them.
	Script ( R"(
		local parser = KGEParser.new ()
		parser:setCallbacks ( onStart, onEnd, onTerminal )
		parser:loadString ( "a" )                          -- no rules yet: no tree
		assert ( walk ( parser ) == "" )
		parser:loadRules ( "expr.cgt" )
		parser:loadString ( "a" )
		parser:loadRules ( "missing.cgt" )
		parser:loadFile ( "missing.txt" )
		assert ( walk ( parser ) == "<Expr2@1 <Term3@1 a@1 >3 >2" )
		parser:loadRules ( "sentence.txt" )                -- not a table file: the load ends early
		parser:loadString ( "a" )
	)" );
	EXPECT_NE ( ReportedErrors ().find ( "File not found" ), std::string::npos );
}

// A callback that deletes the parser mid-walk is refused: the walk goes on
// over a live parser and tree, and the parser is deleted once it is over.
TEST_F ( KGEParserScript, ACallbackCannotDeleteTheParserItWalks ) {
	// The start callback asks for the deletion at every rule, not just once, and getClassName ()
	// then shows that the script's object still answers after the walk.
	Script ( R"(
		parser = KGEParser.new ()
		parser:loadRules ( "expr.cgt" )
		parser:setCallbacks ( function ( id, line, name )
			kge.deleteLuaData ( parser )
			onStart ( id, line, name )
		end, onEnd, onTerminal )
		parser:loadString ( "a + bc" )
		assert ( walk ( parser ) == "<Expr0@1 <Expr2@1 <Term3@1 a@1 >3 >2 +@1 <Term3@1 bc@1 >3 >0", walk ( parser ))
		assert ( parser:getClassName () == "KGEParser" )
		kge.deleteLuaData ( parser )
	)" );
	EXPECT_TRUE ( Logged ( "kge.deleteLuaData: refused, the KGEParser is still held by native code" ));
}

} // namespace
