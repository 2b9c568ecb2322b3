/*
 * Serialises a parser's character sets, symbols, rules, DFA and LALR states into one byte string.
 * The static helpers encode single entries, Record wraps them with a count and a kind letter, and
 * Build walks the public vectors in a fixed order. Tests fill those vectors themselves or start
 * from Expressions, which returns a complete grammar they can alter before building. Records refer
 * to each other by vector index, so inserting an element in the middle shifts the meaning of the
 * numbers after it.
 */
#ifndef TESTS_TEST_GRAMMAR_WRITER_H
#define TESTS_TEST_GRAMMAR_WRITER_H

#include "zlcore/zl_types.h"

#include <string>
#include <utility>
#include <vector>

// Compiled grammar table files made by tests: a grammar's records written in
// the table file's layout (a header string, then "M" records of typed
// entries, 16-bit values little-endian, strings as 16-bit units).
class TestGrammarWriter {
public:

	struct DfaState {
		bool                                    mAccepting;
		u16                                     mSymbol;
		std::vector < std::pair < u16, u16 >>   mEdges;         // character set, target
	};

	struct Action {
		u16     mSymbol;
		u16     mAction;    // 1 shift, 2 reduce, 3 goto, 4 accept
		u16     mTarget;
	};

	std::vector < std::pair < std::string, u16 >>           mSymbols;   // name, kind
	std::vector < std::string >                             mCharSets;
	std::vector < std::pair < u16, std::vector < u16 >>>    mRules;     // head, right-hand side
	std::vector < DfaState >                                mDfaStates;
	std::vector < std::vector < Action >>                   mLalrStates;
	u16                                                     mStartSymbol = 0;

	//----------------------------------------------------------------//
	static std::string Int ( u16 value ) {
		return std::string ( "I" ) + ( char )( value & 0xff ) + ( char )( value >> 8 );
	}

	static std::string Text ( const std::string& text ) {
		std::string units;
		// Each character becomes a unit with a zero high byte, and a zero unit ends the string:
		// "A" gives 41 00 00 00.
		for ( char c : text ) units += std::string ( 1, c ) + '\0';
		return units + std::string ( 2, '\0' );
	}

	static std::string Str ( const std::string& text ) { return "S" + Text ( text ); }
	static std::string Bool ( bool value ) { return std::string ( "B" ) + ( char )( value ? 1 : 0 ); }
	static std::string Empty () { return "E"; }

	// A record of the kind with its entries (the kind entry counts too).
	static std::string Record ( char kind, const std::vector < std::string >& entries ) {
		// For the two entries of the 'I' record in Build the count is 3, the kind entry plus two
		// integers, so the record opens with 4D 03 00 62 49.
		u16 count = ( u16 )( entries.size () + 1 );
		std::string record = std::string ( "M" ) + ( char )( count & 0xff ) + ( char )( count >> 8 ) + "b" + kind;
		for ( const std::string& entry : entries ) record += entry;
		return record;
	}

	//----------------------------------------------------------------//
	std::string Build () const {

		std::string file = Text ( "GOLD Parser Tables/v1.0" );
		file += Record ( 'P', { Str ( "Expressions" ), Str ( "1" ), Str ( "tests" ), Str ( "a small grammar" ), Bool ( true ), Int ( mStartSymbol )});
		// The table sizes go ahead of the tables themselves, so a reader can allocate before the
		// indexed records arrive.
		file += Record ( 'T', { Int (( u16 )mSymbols.size ()), Int (( u16 )mCharSets.size ()), Int (( u16 )mRules.size ()),
			Int (( u16 )mDfaStates.size ()), Int (( u16 )mLalrStates.size ())});
		file += Record ( 'I', { Int ( 0 ), Int ( 0 )});
		for ( u16 i = 0; i < mCharSets.size (); ++i ) {
			file += Record ( 'C', { Int ( i ), Str ( mCharSets [ i ])});
		}
		for ( u16 i = 0; i < mSymbols.size (); ++i ) {
			file += Record ( 'S', { Int ( i ), Str ( mSymbols [ i ].first ), Int ( mSymbols [ i ].second )});
		}
		for ( u16 i = 0; i < mRules.size (); ++i ) {
			std::vector < std::string > entries = { Int ( i ), Int ( mRules [ i ].first ), Empty ()};
			for ( u16 symbol : mRules [ i ].second ) entries.push_back ( Int ( symbol ));
			file += Record ( 'R', entries );
		}
		for ( u16 i = 0; i < mDfaStates.size (); ++i ) {
			const DfaState& state = mDfaStates [ i ];
			std::vector < std::string > entries = { Int ( i ), Bool ( state.mAccepting ), Int ( state.mSymbol ), Empty ()};
			// Three entries an edge follow the four fixed ones: the eight edges of the start state
			// in Expressions make 28 entries, and a count of 29 with the kind.
			for ( const auto& edge : state.mEdges ) {
				entries.push_back ( Int ( edge.first ));
				entries.push_back ( Int ( edge.second ));
				entries.push_back ( Empty ());
			}
			file += Record ( 'D', entries );
		}
		for ( u16 i = 0; i < mLalrStates.size (); ++i ) {
			std::vector < std::string > entries = { Int ( i ), Empty ()};
			for ( const Action& action : mLalrStates [ i ]) {
				entries.push_back ( Int ( action.mSymbol ));
				entries.push_back ( Int ( action.mAction ));
				entries.push_back ( Int ( action.mTarget ));
				entries.push_back ( Empty ());
			}
			file += Record ( 'L', entries );
		}
		return file;
	}

	//----------------------------------------------------------------//
	// Expressions of identifiers with "+" and "==", parentheses around an
	// optional expression, whitespace, "//" line comments and "/* */" block
	// comments. "=" is a terminal the rules never use.
	//   0 Expr ::= Expr '+' Term      1 Expr ::= Expr '==' Term     2 Expr ::= Term
	//   3 Term ::= Id                 4 Term ::= '(' Opt ')'
	//   5 Opt ::= Expr                6 Opt ::=
	static TestGrammarWriter Expressions () {

		// The enumerators must keep the order of mSymbols below, as their values serve as symbol
		// indices in the rules and both state tables.
		enum { END, ERROR, SPACE, LINE, OPEN, CLOSE, PLUS, EQUALS, ASSIGN, LEFT, RIGHT, ID, EXPR, TERM, OPT };
		enum { SHIFT = 1, REDUCE, GOTO, ACCEPT };

		TestGrammarWriter grammar;
		grammar.mSymbols = {
			{ "EOF", 3 }, { "Error", 7 }, { "Whitespace", 2 }, { "Comment Line", 6 }, { "Comment Start", 4 },
			{ "Comment End", 5 }, { "+", 1 }, { "==", 1 }, { "=", 1 }, { "(", 1 }, { ")", 1 }, { "Id", 1 },
			{ "Expr", 0 }, { "Term", 0 }, { "Opt", 0 },
		};
		grammar.mCharSets = { " \t\r\n", "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ_", "+", "=", "(", ")", "/", "*" };
		grammar.mRules = {
			{ EXPR, { EXPR, PLUS, TERM }}, { EXPR, { EXPR, EQUALS, TERM }}, { EXPR, { TERM }},
			{ TERM, { ID }}, { TERM, { LEFT, OPT, RIGHT }}, { OPT, { EXPR }}, { OPT, {}},
		};
		// Edges name a set of mCharSets, then a state. "==" goes from 0 over set 3 to 4, which
		// accepts "=", and over set 3 again to 5, which accepts "==". States 8 and 11 do not
		// accept, so a lone "/" or "*" is no token.
		grammar.mDfaStates = {
			{ false, 0, {{ 0, 1 }, { 1, 2 }, { 2, 3 }, { 3, 4 }, { 4, 6 }, { 5, 7 }, { 6, 8 }, { 7, 11 }}},
			{ true, SPACE, {{ 0, 1 }}}, { true, ID, {{ 1, 2 }}}, { true, PLUS, {}}, { true, ASSIGN, {{ 3, 5 }}},
			{ true, EQUALS, {}}, { true, LEFT, {}}, { true, RIGHT, {}}, { false, 0, {{ 6, 9 }, { 7, 10 }}},
			{ true, LINE, {}}, { true, OPEN, {}}, { false, 0, {{ 6, 12 }}}, { true, CLOSE, {}},
		};
		// Expr and Term can be followed by the same four symbols, so rules 0 to 4 share these
		// lookaheads; the Opt rules 5 and 6 reduce only before ")".
		auto reduceOnFollow = []( u16 rule ) {
			return std::vector < Action > {{ PLUS, REDUCE, rule }, { EQUALS, REDUCE, rule }, { RIGHT, REDUCE, rule }, { END, REDUCE, rule }};
		};
		// For "a+b" state 0 shifts the Id to 3, rules 3 and 2 reduce it to Expr in state 1, "+"
		// leads to 4 and the second Id to 3. Rule 3 then goes to 5, where rule 0 reduces on the
		// end symbol back to state 1, which accepts. In "()" state 6 reduces the empty rule 6
		// before ")".
		grammar.mLalrStates = {
			{{ ID, SHIFT, 3 }, { LEFT, SHIFT, 6 }, { EXPR, GOTO, 1 }, { TERM, GOTO, 2 }},
			{{ PLUS, SHIFT, 4 }, { EQUALS, SHIFT, 7 }, { END, ACCEPT, 0 }},
			reduceOnFollow ( 2 ),
			reduceOnFollow ( 3 ),
			{{ ID, SHIFT, 3 }, { LEFT, SHIFT, 6 }, { TERM, GOTO, 5 }},
			reduceOnFollow ( 0 ),
			{{ ID, SHIFT, 3 }, { LEFT, SHIFT, 6 }, { RIGHT, REDUCE, 6 }, { EXPR, GOTO, 9 }, { TERM, GOTO, 2 }, { OPT, GOTO, 10 }},
			{{ ID, SHIFT, 3 }, { LEFT, SHIFT, 6 }, { TERM, GOTO, 8 }},
			reduceOnFollow ( 1 ),
			{{ RIGHT, REDUCE, 5 }, { PLUS, SHIFT, 4 }, { EQUALS, SHIFT, 7 }},
			{{ RIGHT, SHIFT, 11 }},
			reduceOnFollow ( 4 ),
		};
		grammar.mStartSymbol = EXPR;
		return grammar;
	}
};

#endif
