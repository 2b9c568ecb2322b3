/*
 * Drives a table-based scanner and LALR parser that turn a stream into a tree. ParseStream takes
 * one token at a time from ScanToken, drops whitespace and comments, and hands the rest to
 * ApplyToken, which shifts through Push or builds a node through Reduce. mState is the current
 * state, and each stack entry remembers the state that was current before it was pushed. Bind must
 * come first, and the tables must outlive their use, as only their address is kept.
 */
#include "uslscore/util/USParser.h"
#include "uslscore/stream/USLexStream.h"
#include "uslscore/util/USCgt.h"

#include <algorithm>

namespace {

//----------------------------------------------------------------//
std::unique_ptr < USParseTreeNode > MakeLeaf ( s32 id, const USGrammarToken& token ) {
	std::unique_ptr < USParseTreeNode > leaf ( new USParseTreeNode ());
	leaf->mID = id;
	leaf->mLine = ( s32 )token.mLine;
	leaf->mName = token.mName;
	leaf->mValue = token.mText;
	return leaf;
}

} // namespace

//================================================================//
// USParser
//================================================================//

//----------------------------------------------------------------//
// The first action of the current state for the token's symbol.
int USParser::ApplyToken ( USGrammarToken& token ) {

	// Push stores the target state unchecked, so a bad one from the tables is caught here, at the
	// next token.
	if ( this->mState >= this->mTables->mLalrStates.size ()) return RESULT_ERROR;

	for ( const USLalrAction& action : this->mTables->mLalrStates [ this->mState ].mActions ) {
		if ( action.mSymbol != token.mSymbol ) continue;
		switch ( action.mAction ) {
			case USLalrAction::SHIFT:
				if ( token.mKind == USGrammarSymbol::TERMINAL ) {
					// The leaf copies the token's name and text, and must exist before Push moves
					// the token onto the stack.
					token.mNode = MakeLeaf ( token.mSymbol, token );
				}
				return this->Push ( token, action.mTarget ) ? RESULT_SHIFT : RESULT_ERROR;
			case USLalrAction::REDUCE:
				return this->Reduce ( token, action.mTarget );
			case USLalrAction::GOTO:
				return this->Push ( token, action.mTarget ) ? RESULT_GOTO : RESULT_ERROR;
			case USLalrAction::ACCEPT:
				return RESULT_ACCEPT;
		}
		return RESULT_ERROR;
	}
	return RESULT_ERROR;
}

//----------------------------------------------------------------//
bool USParser::MakeToken ( USGrammarToken& token, u16 symbol ) {

	// On failure the token is left as it was; on success only symbol, name and kind change.
	if ( symbol >= this->mTables->mSymbols.size ()) return false;
	const USGrammarSymbol& record = this->mTables->mSymbols [ symbol ];
	token.mSymbol = symbol;
	token.mName = record.mName;
	token.mKind = record.mKind;
	return true;
}

//----------------------------------------------------------------//
std::unique_ptr < USParseTreeNode > USParser::ParseInput ( USStream& stream ) {
	USLexStream lexStream;
	lexStream.SetStream ( &stream );
	return this->ParseStream ( lexStream );
}

//----------------------------------------------------------------//
// A block-comment end outside a comment, the end of the input inside one and
// kinds the tables shouldn't give fail the parse.
std::unique_ptr < USParseTreeNode > USParser::ParseStream ( USLexStream& stream ) {

	this->mStack.clear ();
	this->mFailure = "no usable grammar tables";
	this->mFailureLine = 0;
	USGrammarToken start;
	if ( !this->mTables || !this->MakeToken ( start, this->mTables->mStartSymbol )) return nullptr;
	this->mFailure = nullptr;
	start.mState = this->mTables->mLalrInitialState;
	this->mState = this->mTables->mLalrInitialState;
	// The bottom entry stands for the start and is never popped, since Reduce refuses a rule that
	// would take it.
	this->mStack.push_back ( std::move ( start ));

	USGrammarToken token;
	this->ScanToken ( token, stream );
	u32 commentDepth = 0;
	u32 reductions = 0;

	for ( ;; ) {
		if ( commentDepth > 0 ) {
			// Leaves with mFailure still null, which selects the message after the loop.
			if ( token.mKind == USGrammarSymbol::END_OF_INPUT ) break;
			if ( token.mKind == USGrammarSymbol::COMMENT_START ) ++commentDepth;
			if ( token.mKind == USGrammarSymbol::COMMENT_END ) commentDepth = 0;
			this->ScanToken ( token, stream );
			continue;
		}

		// Kinds without a case below, such as an error token, keep this result and fail the parse.
		int result = RESULT_ERROR;
		switch ( token.mKind ) {
			case USGrammarSymbol::WHITESPACE:
				// Nothing is pushed; reporting a shift just makes the loop scan the next token.
				result = RESULT_SHIFT;
				break;
			case USGrammarSymbol::COMMENT_START:
				commentDepth = 1;
				result = RESULT_SHIFT;
				break;
			case USGrammarSymbol::COMMENT_LINE:
				this->SkipLine ( stream );
				result = RESULT_SHIFT;
				break;
			case USGrammarSymbol::NONTERMINAL:
			case USGrammarSymbol::TERMINAL:
			case USGrammarSymbol::END_OF_INPUT:
				result = this->ApplyToken ( token );
				break;
		}

		if ( result == RESULT_ERROR ) {
			if ( !this->mFailure ) this->mFailure = "a syntax error";
			break;
		}
		if ( result == RESULT_ACCEPT ) {
			std::unique_ptr < USParseTreeNode > root = std::move ( this->mStack.back ().mNode );
			this->mStack.clear ();
			return root;
		}
		if ( result == RESULT_REDUCE ) {
			if ( ++reductions > MAX_REDUCTIONS_PER_TOKEN ) {
				this->mFailure = "a run of reductions that reads nothing";
				break;
			}
			// The lookahead was not consumed, so the same token is tried again in the state the
			// reduction led to.
			continue;
		}
		// The limit applies to one run of reductions; any consumed token starts the count afresh.
		reductions = 0;
		this->ScanToken ( token, stream );
	}
	if ( !this->mFailure ) this->mFailure = "the end of the input inside a comment";
	this->mFailureLine = token.mLine;
	this->mStack.clear ();
	return nullptr;
}

//----------------------------------------------------------------//
bool USParser::Push ( USGrammarToken& token, u16 target ) {

	if ( this->mStack.size () >= MAX_STACK ) {
		this->mFailure = "a parse stack deeper than MAX_STACK";
		return false;
	}
	// Reduce returns to this state when it pops the entry. On a full stack the token is left
	// unmoved.
	token.mState = this->mState;
	this->mStack.push_back ( std::move ( token ));
	this->mState = target;
	return true;
}

//----------------------------------------------------------------//
// The rule's symbols come off the stack as the new node's children; an empty
// rule gets one leaf for the lookahead. The head then takes the goto of the
// state uncovered, and nothing else: a table whose head would reduce again
// could loop without end.
int USParser::Reduce ( USGrammarToken& lookahead, u16 ruleIndex ) {

	const USCgt& tables = *this->mTables;
	if ( ruleIndex >= tables.mRules.size ()) return RESULT_ERROR;
	const USGrammarRule& rule = tables.mRules [ ruleIndex ];

	USGrammarToken head;
	if ( !this->MakeToken ( head, rule.mHead )) return RESULT_ERROR;

	std::unique_ptr < USParseTreeNode > node ( new USParseTreeNode ());
	node->mID = ruleIndex;
	node->mName = head.mName;

	size_t count = rule.mSymbols.size ();
	if ( count ) {
		// Equality is refused too: with the start entry and three symbols on the stack, a rule may
		// take three but not four.
		if ( count >= this->mStack.size ()) return RESULT_ERROR;
		size_t first = this->mStack.size () - count;
		for ( size_t i = first; i < this->mStack.size (); ++i ) {
			if ( this->mStack [ i ].mNode ) {
				node->mChildren.push_back ( std::move ( this->mStack [ i ].mNode ));
			}
		}
		node->mLine = node->mChildren.empty () ? ( s32 )lookahead.mLine : node->mChildren [ 0 ]->mLine;
		// Read before the resize destroys the entry. If a was pushed in state 0 and b in state 3,
		// reducing "a b" goes back to state 0.
		this->mState = this->mStack [ first ].mState;
		this->mStack.resize ( first );
	}
	else {
		// The state stays as it is, since nothing is popped. The leaf also keeps the node from
		// counting as a terminal, which is a node without children.
		node->mChildren.push_back ( MakeLeaf ( 0, lookahead ));
		node->mLine = ( s32 )lookahead.mLine;
	}

	// Children already carry their depths, so one level is enough: children of depth 1 and 3 make
	// this node 4.
	for ( const std::unique_ptr < USParseTreeNode >& child : node->mChildren ) {
		node->mDepth = std::max ( node->mDepth, child->mDepth + 1 );
	}
	if ( node->mDepth > MAX_TREE_DEPTH ) {
		this->mFailure = "a parse tree deeper than MAX_TREE_DEPTH (2000 levels)";
		return RESULT_ERROR;
	}
	head.mNode = std::move ( node );

	if ( this->mState >= tables.mLalrStates.size ()) return RESULT_ERROR;
	for ( const USLalrAction& action : tables.mLalrStates [ this->mState ].mActions ) {
		if ( action.mSymbol != head.mSymbol ) continue;
		if ( action.mAction != USLalrAction::GOTO ) return RESULT_ERROR;
		return this->Push ( head, action.mTarget ) ? RESULT_REDUCE : RESULT_ERROR;
	}
	return RESULT_ERROR;
}

//----------------------------------------------------------------//
// The longest match of the automaton from the cursor; no match, or an empty
// one, gives an error token of one byte. The automaton never reads past the
// end of the input.
void USParser::ScanToken ( USGrammarToken& token, USLexStream& stream ) {

	// Clears what the last token left behind, including a node or text.
	token = USGrammarToken ();
	const USCgt& tables = *this->mTables;

	if ( stream.IsAtEnd ()) {
		// Supplies the name if the tables have symbol 0; the lines below set the rest either way.
		this->MakeToken ( token, 0 );
		token.mSymbol = 0;
		token.mKind = USGrammarSymbol::END_OF_INPUT;
		token.mText = "EOF";
		token.mLine = stream.GetLine ();
		return;
	}

	u32 start = stream.GetCursor ();
	u32 state = tables.mDfaInitialState;
	s32 accepted = -1;
	u32 acceptedLength = 0;

	while ( state < tables.mDfaStates.size ()) {
		const USDfaStateRecord& record = tables.mDfaStates [ state ];
		// Noting each accepting state and reading on gives the longest match: if states accept
		// after 1 and 3 bytes and the run dies at 5, the token has 3.
		if ( record.mAccepting ) {
			accepted = record.mAcceptSymbol;
			acceptedLength = stream.GetCursor () - start;
		}
		if ( stream.IsAtEnd ()) break;

		char c = ( char )stream.ReadByte ();
		// One past the last state means no edge fits, and ends the outer loop.
		u32 next = ( u32 )tables.mDfaStates.size ();
		for ( const USDfaStateEdge& edge : record.mEdges ) {
			// The first edge whose set holds the byte wins; an edge with a bad set index is passed
			// over.
			if (( edge.mCharSet < tables.mCharSets.size ()) && ( tables.mCharSets [ edge.mCharSet ].find ( c ) != std::string::npos )) {
				next = edge.mTarget;
				break;
			}
		}
		state = next;
	}

	// Rewinds over bytes read beyond the match, and makes GetLine give the line where the token
	// starts.
	stream.SetCursor ( start );
	token.mLine = stream.GetLine ();
	u32 length = 1;
	if (( accepted >= 0 ) && acceptedLength && this->MakeToken ( token, ( u16 )accepted )) {
		length = acceptedLength;
	}
	else {
		token.mKind = USGrammarSymbol::ERROR;
	}
	// The string needs its full length before bytes are read into it; the second resize trims it
	// to what was actually read.
	token.mText.resize ( length );
	token.mText.resize ( stream.ReadBytes ( &token.mText [ 0 ], length ));
}

//----------------------------------------------------------------//
void USParser::SkipLine ( USLexStream& stream ) {
	// The newline itself is consumed, so scanning resumes on the next line; a comment on the last
	// line may end without one.
	while ( !stream.IsAtEnd () && ( stream.ReadByte () != '\n' )) {
	}
}
