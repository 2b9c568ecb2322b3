#ifndef US_PARSER_H
#define US_PARSER_H

#include "uslscore/util/USParseTreeNode.h"

#include <memory>
#include <string>
#include <vector>

class USCgt;
class USLexStream;
class USStream;

//================================================================//
// USGrammarToken
//================================================================//
struct USGrammarToken {
	u16                                 mSymbol = 0;
	std::string                         mName;
	u16                                 mKind = 0;
	std::string                         mText;
	u16                                 mState = 0;
	std::unique_ptr < USParseTreeNode > mNode;
	u32                                 mLine = 0;
};

//================================================================//
// USParser
//================================================================//
// Runs a grammar's tables over a stream: the scanner cuts the input into
// tokens by the longest match of the automaton, the LALR(1) driver shifts and
// reduces them into a parse tree; whitespace and comments are skipped. Any
// index the tables give is checked, so damaged tables fail the parse. Trees
// deeper than MAX_TREE_DEPTH, stacks beyond MAX_STACK and runs of reductions
// that consume nothing fail it too.
class USParser {
public:

	enum {
		RESULT_ERROR,
		RESULT_SHIFT,
		RESULT_REDUCE,
		RESULT_GOTO,
		RESULT_ACCEPT,
	};

	static constexpr u32 MAX_TREE_DEPTH = 2000;
	static constexpr u32 MAX_STACK = 100000;
	static constexpr u32 MAX_REDUCTIONS_PER_TOKEN = 100000;

private:

	const USCgt*                    mTables = nullptr;
	u16                             mState = 0;
	std::vector < USGrammarToken >  mStack;
	const char*                     mFailure = nullptr;     // why the last parse failed
	u32                             mFailureLine = 0;

	//----------------------------------------------------------------//
	bool            MakeToken               ( USGrammarToken& token, u16 symbol );
	bool            Push                    ( USGrammarToken& token, u16 target );
	int             Reduce                  ( USGrammarToken& lookahead, u16 rule );
	void            SkipLine                ( USLexStream& stream );

public:

	//----------------------------------------------------------------//
	int                                 ApplyToken      ( USGrammarToken& token );
	void                                Bind            ( const USCgt& tables ) { this->mTables = &tables; }
	// Why the last parse gave no tree (null after a tree), and the line it stopped at.
	const char*                         GetFailure      () const { return this->mFailure; }
	u32                                 GetFailureLine  () const { return this->mFailureLine; }
	std::unique_ptr < USParseTreeNode > ParseInput      ( USStream& stream );
	std::unique_ptr < USParseTreeNode > ParseStream     ( USLexStream& stream );
	void                                ScanToken       ( USGrammarToken& token, USLexStream& stream );
};

#endif
