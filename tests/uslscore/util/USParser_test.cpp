/*
 * Loads a small expression grammar from bytes that TestGrammarWriter builds in memory, parses
 * short texts with it and compares the trees as one-line strings. Data runs from the writer
 * through a USByteStream into USCgt, and a USParser is then bound to those tables for a single
 * parse. A refused text gives a null tree, so the failure tests check just the pointer. The
 * fixture loads sound tables before each of its tests, while the USCgtTest cases spoil the bytes
 * or the indices first and load the result themselves.
 */
#include "support/TestGrammarWriter.h"
#include "uslscore/stream/USByteStream.h"
#include "uslscore/util/USCgt.h"
#include "uslscore/util/USParser.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {

//----------------------------------------------------------------//
bool LoadTables ( USCgt& tables, const std::string& file ) {
	// The stream is handed the string's own bytes, so the string has to live until the load is
	// done. The const_cast is needed because data () of a const string is const.
	USByteStream stream;
	stream.SetBuffer ( const_cast < char* >( file.data ()), ( u32 )file.size (), ( u32 )file.size ());
	return tables.LoadTables ( stream );
}

//----------------------------------------------------------------//
std::unique_ptr < USParseTreeNode > Parse ( const USCgt& tables, const std::string& text ) {
	// A new parser for each text keeps one case from leaving state to the next. Bind comes before
	// ParseInput, and the caller owns the tree.
	USByteStream stream;
	stream.SetBuffer ( const_cast < char* >( text.data ()), ( u32 )text.size (), ( u32 )text.size ());
	USParser parser;
	parser.Bind ( tables );
	return parser.ParseInput ( stream );
}

//----------------------------------------------------------------//
// The tree in one line: inner nodes as name<id>[children], leaves as name:value@line.
std::string Shape ( const USParseTreeNode* node ) {
	// A failed parse becomes text as well, so a comparison reports a mismatch instead of following
	// a null pointer.
	if ( !node ) return "<none>";
	if ( node->IsTerminal ()) return node->GetName () + ":" + node->GetValue () + "@" + std::to_string ( node->mLine );
	// The number in angle brackets is the rule that made the node: Opt<6>[] comes from rule 6,
	// whose symbol list is empty.
	std::string shape = node->GetName () + "<" + std::to_string ( node->mID ) + ">[";
	for ( u32 i = 0; i < node->GetChildCount (); ++i ) {
		shape += ( i ? " " : "" ) + Shape ( node->GetChild ( i ));
	}
	return shape + "]";
}

class USParserTest : public ::testing::Test {
protected:
	USCgt mTables;
	void SetUp () override {
		// A failed ASSERT in SetUp makes gtest skip the test body, so no test runs on half-loaded
		// tables.
		ASSERT_TRUE ( LoadTables ( mTables, TestGrammarWriter::Expressions ().Build ()));
	}
};

TEST_F ( USParserTest, TablesLoadAsWritten ) {
	EXPECT_EQ ( mTables.mHeader, "GOLD Parser Tables/v1.0" );
	EXPECT_EQ ( mTables.mName, "Expressions" );
	EXPECT_TRUE ( mTables.mCaseSensitive );
	// Symbol 12 is Expr, as the lookup below confirms. With 15 symbols the valid indices are 0 to
	// 14.
	EXPECT_EQ ( mTables.mStartSymbol, 12 );
	EXPECT_EQ ( mTables.mSymbols.size (), 15u );
	EXPECT_EQ ( mTables.mCharSets [ 0 ], " \t\r\n" );
	EXPECT_EQ ( mTables.mRules [ 6 ].mSymbols.size (), 0u );
	EXPECT_EQ ( mTables.mDfaStates [ 0 ].mEdges.size (), 8u );
	EXPECT_EQ ( mTables.mLalrStates [ 6 ].mActions.size (), 6u );
	ASSERT_NE ( mTables.FindTerminalByName ( "Id" ), nullptr );
	EXPECT_EQ ( mTables.FindTerminalByName ( "Id" )->mIndex, 11 );
	// Expr is a known name but a nonterminal, so the lookup among terminals has to miss it.
	EXPECT_EQ ( mTables.FindTerminalByName ( "Expr" ), nullptr );
	EXPECT_EQ ( mTables.FindNonterminalByName ( "Expr" )->mIndex, 12 );
	EXPECT_EQ ( mTables.FindSymbolByName ( "Whitespace" )->mIndex, 2 );
	EXPECT_EQ ( mTables.FindSymbolByName ( "none" ), nullptr );
}

TEST_F ( USParserTest, StringUnitsKeepTheirLowByte ) {
	// Four 16-bit units, low byte first: 0x00E9, 0x0141, 0x0042 and the closing 0. The length is
	// given because the literal holds zero bytes. 0x0141 loses its high byte and reads as 'A'.
	std::string units = std::string ( "\xe9\0A\x01\x42\x00\0\0", 8 );
	USByteStream stream;
	stream.SetBuffer ( &units [ 0 ], ( u32 )units.size (), ( u32 )units.size ());
	// The literal is split because a hex escape takes every hex digit that follows, and A and B
	// are hex digits.
	EXPECT_EQ ( USCgt::ReadText ( stream ), "\xe9" "AB" );
}

TEST_F ( USParserTest, ParsesSentencesIntoTrees ) {
	struct Case { const char* mText; const char* mShape; };
	// For "a+b", a becomes Term by rule 3 and Expr by rule 2, b becomes Term by rule 3, and rule 0
	// joins them around the '+'. Line numbers count the newlines inside skipped blanks and
	// comments too.
	const Case cases [] = {
		{ "a+b", "Expr<0>[Expr<2>[Term<3>[Id:a@1]] +:+@1 Term<3>[Id:b@1]]" },
		{ "ab==cd", "Expr<1>[Expr<2>[Term<3>[Id:ab@1]] ==:==@1 Term<3>[Id:cd@1]]" },     // the longest match
		{ " x // a line comment\n + /* a /* nested */ y\n", "Expr<0>[Expr<2>[Term<3>[Id:x@1]] +:+@2 Term<3>[Id:y@2]]" },
		{ "a\n+\nb", "Expr<0>[Expr<2>[Term<3>[Id:a@1]] +:+@2 Term<3>[Id:b@3]]" },
		{ "()", "Expr<2>[Term<4>[(:(@1 Opt<6>[):)@1] ):)@1]]" },                          // the empty rule
		{ "(a)", "Expr<2>[Term<4>[(:(@1 Opt<5>[Expr<2>[Term<3>[Id:a@1]]] ):)@1]]" },
		{ "a", "Expr<2>[Term<3>[Id:a@1]]" },
	};
	for ( const Case& test : cases ) {
		std::unique_ptr < USParseTreeNode > root = Parse ( mTables, test.mText );
		EXPECT_EQ ( Shape ( root.get ()), test.mShape ) << test.mText;
	}
	std::unique_ptr < USParseTreeNode > root = Parse ( mTables, "a+b" );
	ASSERT_TRUE ( root );
	// The root has three children, so index 3 is the first one out of range and gives null.
	EXPECT_EQ ( root->GetChild ( root->GetChildCount ()), nullptr );
	EXPECT_TRUE ( root->IsNonterminal ());
}

TEST_F ( USParserTest, SyntaxErrorsGiveNoTree ) {
	// The empty text is refused too: an Expr needs at least one Term, and only the part between
	// brackets may be empty.
	const char* texts [] = {
		"", "a+", "+a", "a=b", "a # b", "(a", "a)", "/* never closed", "a */ b", "a b",
	};
	for ( const char* text : texts ) {
		EXPECT_EQ ( Parse ( mTables, text ), nullptr ) << text;
	}
}

TEST_F ( USParserTest, NestingBeyondTheLimitFailsInsteadOfOverflowing ) {
	std::string deep = std::string ( 5000, '(' ) + "a" + std::string ( 5000, ')' );
	EXPECT_EQ ( Parse ( mTables, deep ), nullptr );
	// Rule 0 puts the Expr so far on the left, so each "+a" wraps the tree in one more level. The
	// tree gets thousands of levels deep although no bracket is open.
	std::string chain = "a";
	for ( int i = 0; i < 5000; ++i ) chain += "+a";
	EXPECT_EQ ( Parse ( mTables, chain ), nullptr );
	std::string fine = std::string ( 300, '(' ) + "a" + std::string ( 300, ')' );
	EXPECT_NE ( Parse ( mTables, fine ), nullptr );
}

TEST_F ( USParserTest, NoTablesNoTree ) {
	USCgt empty;
	EXPECT_EQ ( Parse ( empty, "a+b" ), nullptr );
	EXPECT_EQ ( Parse ( empty, "" ), nullptr );
}

//----------------------------------------------------------------//
// Each damaged file ends its load; whatever it left, a parse fails or
// succeeds without reading outside the tables.
TEST ( USCgtTest, DamagedFilesEndTheLoadSafely ) {

	typedef TestGrammarWriter W;
	std::string good = W::Expressions ().Build ();
	struct Case { const char* mName; std::string mFile; };
	// Each bad record follows a complete good file, so the tables are already filled when the load
	// fails. Symbol 15 is the first index past the table.
	const Case cases [] = {
		{ "unknown record type", good + "X" },
		{ "unknown record kind", good + W::Record ( 'Z', {}) },
		{ "entry of the wrong type", good + W::Record ( 'I', { W::Str ( "x" ), W::Int ( 0 )}) },
		{ "symbol index beyond the table", good + W::Record ( 'S', { W::Int ( 15 ), W::Str ( "x" ), W::Int ( 1 )}) },
		{ "rule index beyond the table", good + W::Record ( 'R', { W::Int ( 99 ), W::Int ( 0 ), W::Empty ()}) },
		{ "edges that don't fit", good + W::Record ( 'D', { W::Int ( 0 ), W::Bool ( false ), W::Int ( 0 ), W::Empty (), W::Int ( 0 )}) },
		{ "actions that don't fit", good + W::Record ( 'L', { W::Int ( 0 ), W::Empty (), W::Int ( 0 ), W::Int ( 1 )}) },
		{ "truncated record", good + "M" },
	};
	for ( const Case& test : cases ) {
		USCgt tables;
		EXPECT_FALSE ( LoadTables ( tables, test.mFile )) << test.mName;
		Parse ( tables, "(a+b)==c" );
	}
	// Prefixes in steps of 7 bytes, from the empty file up. The load's result is left unchecked,
	// and the text carries both kinds of comment so that the parse tries those paths as well.
	for ( size_t length = 0; length < good.size (); length += 7 ) {
		USCgt tables;
		LoadTables ( tables, good.substr ( 0, length ));
		Parse ( tables, "(a+b)==c //x\n/**/" );
	}
}

//----------------------------------------------------------------//
// Indices that point outside their tables fail the parse.
TEST ( USCgtTest, TablesPointingOutsideThemselvesFailTheParse ) {

	struct Case { const char* mName; void ( *mDamage )( TestGrammarWriter& ); };
	const Case cases [] = {
		{ "scanner target", []( TestGrammarWriter& g ) { g.mDfaStates [ 0 ].mEdges [ 1 ].second = 900; }},
		{ "character set", []( TestGrammarWriter& g ) { g.mDfaStates [ 0 ].mEdges [ 1 ].first = 900; }},
		{ "accepted symbol", []( TestGrammarWriter& g ) { g.mDfaStates [ 2 ].mSymbol = 900; }},
		{ "shift target", []( TestGrammarWriter& g ) { g.mLalrStates [ 0 ][ 0 ].mTarget = 900; }},
		{ "reduced rule", []( TestGrammarWriter& g ) { g.mLalrStates [ 3 ][ 3 ].mTarget = 900; }},
		{ "rule head", []( TestGrammarWriter& g ) { g.mRules [ 3 ].first = 900; }},
		{ "start symbol", []( TestGrammarWriter& g ) { g.mStartSymbol = 900; }},
		{ "a rule longer than the stack", []( TestGrammarWriter& g ) { g.mRules [ 3 ].second.assign ( 40, 11 ); }},
		{ "a head that reduces again", []( TestGrammarWriter& g ) { g.mLalrStates [ 0 ][ 3 ] = { 13, 2, 6 }; }},
		{ "an empty rule reduced for ever", []( TestGrammarWriter& g ) {
			// On Id, symbol 11, state 0 now reduces the empty rule 6, which consumes nothing, and
			// the entry for 14 leads back to state 0. Without a bound the parser would circle at
			// the same token.
			g.mLalrStates [ 0 ].insert ( g.mLalrStates [ 0 ].begin (), {{ 11, 2, 6 }, { 14, 3, 0 }});
		}},
	};
	for ( const Case& test : cases ) {
		// Every case damages its own grammar, so damages don't add up. The undamaged grammar
		// parses "a", which leaves the damage as the reason for a null tree.
		TestGrammarWriter grammar = TestGrammarWriter::Expressions ();
		test.mDamage ( grammar );
		USCgt tables;
		LoadTables ( tables, grammar.Build ());
		EXPECT_EQ ( Parse ( tables, "a" ), nullptr ) << test.mName;
	}
}

} // namespace
