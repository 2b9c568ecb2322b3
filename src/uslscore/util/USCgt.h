#ifndef US_CGT_H
#define US_CGT_H

#include "zlcore/zl_types.h"

#include <string>
#include <vector>

class USStream;

//================================================================//
// grammar records
//================================================================//

struct USGrammarSymbol {
	enum {
		NONTERMINAL,
		TERMINAL,
		WHITESPACE,
		END_OF_INPUT,
		COMMENT_START,
		COMMENT_END,
		COMMENT_LINE,
		ERROR,
	};
	u16             mIndex = 0;
	std::string     mName;
	u16             mKind = NONTERMINAL;
};

struct USGrammarRule {
	u16                 mHead = 0;
	std::vector < u16 > mSymbols;       // the right-hand side; empty for an empty rule
};

struct USDfaStateEdge {
	u16             mCharSet = 0;
	u16             mTarget = 0;
};

struct USDfaStateRecord {
	u16                             mIndex = 0;
	bool                            mAccepting = false;
	u16                             mAcceptSymbol = 0;
	std::vector < USDfaStateEdge >  mEdges;
};

struct USLalrAction {
	enum {
		SHIFT = 1,
		REDUCE,
		GOTO,
		ACCEPT,
	};
	u16             mSymbol = 0;
	u16             mAction = 0;
	u16             mTarget = 0;
};

struct USLalrStateRecord {
	u16                         mIndex = 0;
	std::vector < USLalrAction > mActions;
};

//================================================================//
// USCgt
//================================================================//
// The compiled tables of a grammar, read from a compiled grammar table file
// (version 1): symbols, character sets, rules, the scanner's automaton and
// the LALR states. A malformed file ends the load at the record where it
// goes wrong; what was read before stays, and LoadTables answers false.
class USCgt {
public:

	std::string     mHeader;
	std::string     mName;
	std::string     mVersion;
	std::string     mAuthor;
	std::string     mAbout;
	bool            mCaseSensitive = false;
	u16             mStartSymbol = 0;
	u16             mDfaInitialState = 0;
	u16             mLalrInitialState = 0;

	std::vector < USGrammarSymbol >     mSymbols;
	std::vector < std::string >         mCharSets;
	std::vector < USGrammarRule >       mRules;
	std::vector < USDfaStateRecord >    mDfaStates;
	std::vector < USLalrStateRecord >   mLalrStates;

private:

	//----------------------------------------------------------------//
	bool            ReadRecord              ( USStream& stream );

public:

	//----------------------------------------------------------------//
	const USGrammarSymbol*  FindNonterminalByName   ( const char* name ) const;
	const USGrammarSymbol*  FindSymbolByName        ( const char* name ) const;
	const USGrammarSymbol*  FindTerminalByName      ( const char* name ) const;
	bool                    LoadTables              ( const char* path );
	bool                    LoadTables              ( USStream& stream );

	// Entry readers: false when the entry has another type byte.
	static bool             ReadBoolean             ( USStream& stream, bool& value );
	static bool             ReadByte                ( USStream& stream, u8& value );
	static bool             ReadEmpty               ( USStream& stream );
	static bool             ReadInteger             ( USStream& stream, u16& value );
	static bool             ReadString              ( USStream& stream, std::string& value );
	// 16-bit units up to a 0 unit (or the end of the stream), each becoming
	// its low byte.
	static std::string      ReadText                ( USStream& stream );
};

#endif
