/*
 * Loads compiled grammar tables from a stream and looks symbols up by name. LoadTables reads the
 * header text, then hands the stream to ReadRecord until its end; each record is a run of entries,
 * every one led by a type byte that the entry readers check. The table-size record has to come
 * before the records that fill the tables, since their indices are checked against the current
 * sizes. Reading only moves forward, so the first failure ends the load.
 */
#include "uslscore/util/USCgt.h"
#include "uslscore/stream/USFileStream.h"

#include <cstring>

namespace {

//----------------------------------------------------------------//
// Empties a record list and makes it count fresh entries long.
template < typename TYPE >
void Refill ( std::vector < TYPE >& list, u32 count ) {
	// Clearing first matters: resize alone would keep the old contents of entries that already
	// exist.
	list.clear ();
	list.resize ( count );
}

//----------------------------------------------------------------//
// A table index read from the file; false when it is at or beyond the table.
template < typename TYPE >
bool ReadIndex ( USStream& stream, const std::vector < TYPE >& table, u16& index ) {
	// The entry is consumed even when the index is refused. An empty table refuses every index, so
	// a symbol record ahead of the sizes fails on a fresh object.
	return USCgt::ReadInteger ( stream, index ) && ( index < table.size ());
}

//----------------------------------------------------------------//
const USGrammarSymbol* FindSymbol ( const std::vector < USGrammarSymbol >& symbols, const char* name, int kind ) {

	// A null name finds nothing and a negative kind matches every kind. Of symbols that share a
	// name, the one with the lowest index wins.
	for ( u32 i = 0; name && ( i < symbols.size ()); ++i ) {
		const USGrammarSymbol& symbol = symbols [ i ];
		if ((( kind < 0 ) || ( symbol.mKind == kind )) && ( symbol.mName == name )) return &symbol;
	}
	return nullptr;
}

//----------------------------------------------------------------//
bool ReadTyped ( USStream& stream, u8 type ) {
	// The type byte is consumed even when it does not match, so a caller cannot try another reader
	// on the same entry.
	u8 found = 0;
	return ( stream.ReadBytes ( &found, 1 ) == 1 ) && ( found == type );
}

} // namespace

//================================================================//
// USCgt
//================================================================//

//----------------------------------------------------------------//
const USGrammarSymbol* USCgt::FindNonterminalByName ( const char* name ) const {
	return FindSymbol ( this->mSymbols, name, USGrammarSymbol::NONTERMINAL );
}

//----------------------------------------------------------------//
const USGrammarSymbol* USCgt::FindSymbolByName ( const char* name ) const {
	return FindSymbol ( this->mSymbols, name, -1 );
}

//----------------------------------------------------------------//
const USGrammarSymbol* USCgt::FindTerminalByName ( const char* name ) const {
	return FindSymbol ( this->mSymbols, name, USGrammarSymbol::TERMINAL );
}

//----------------------------------------------------------------//
// A file that cannot be opened leaves the tables as they were.
bool USCgt::LoadTables ( const char* path ) {

	USFileStream file;
	if ( !file.OpenRead ( path )) {
		// Only the header is emptied here, so the tables of an earlier load can stand beside an
		// empty header.
		this->mHeader.clear ();
		return false;
	}
	return this->LoadTables ( file );
}

//----------------------------------------------------------------//
bool USCgt::LoadTables ( USStream& stream ) {

	this->mHeader = ReadText ( stream );
	u32 length = stream.GetLength ();
	// A stream that ends right after the header counts as a successful load with no records; the
	// tables then keep what they held.
	while ( stream.GetCursor () < length ) {
		if ( !this->ReadRecord ( stream )) return false;
	}
	return true;
}

//----------------------------------------------------------------//
bool USCgt::ReadBoolean ( USStream& stream, bool& value ) {
	u8 byte = 0;
	if ( !ReadTyped ( stream, 'B' ) || ( stream.ReadBytes ( &byte, 1 ) != 1 )) return false;
	value = byte != 0;
	return true;
}

//----------------------------------------------------------------//
bool USCgt::ReadByte ( USStream& stream, u8& value ) {
	return ReadTyped ( stream, 'b' ) && ( stream.ReadBytes ( &value, 1 ) == 1 );
}

//----------------------------------------------------------------//
bool USCgt::ReadEmpty ( USStream& stream ) {
	return ReadTyped ( stream, 'E' );
}

//----------------------------------------------------------------//
bool USCgt::ReadInteger ( USStream& stream, u16& value ) {
	u8 bytes [ 2 ];
	if ( !ReadTyped ( stream, 'I' ) || ( stream.ReadBytes ( bytes, 2 ) != 2 )) return false;
	// Low byte first: the bytes 0x34 0x12 give 0x1234.
	value = ( u16 )( bytes [ 0 ] | ( bytes [ 1 ] << 8 ));
	return true;
}

//----------------------------------------------------------------//
// One "M" record; false, ending the load, for anything malformed.
bool USCgt::ReadRecord ( USStream& stream ) {

	u8 type = 0;
	u8 counts [ 2 ];
	u8 kind = 0;
	if (( stream.ReadBytes ( &type, 1 ) != 1 ) || ( type != 'M' ) || ( stream.ReadBytes ( counts, 2 ) != 2 )) return false;
	// The number of entries in the record, the kind byte just below included. The variable-length
	// kinds derive their list sizes from it.
	u32 count = counts [ 0 ] | ( counts [ 1 ] << 8 );
	if ( !ReadByte ( stream, kind )) return false;

	u16 index = 0;
	switch ( kind ) {

		case 'P':
			// The && chain reads the entries strictly in file order and stops at the first bad
			// one; fields already read keep their new values.
			return ReadString ( stream, this->mName ) && ReadString ( stream, this->mVersion ) &&
				ReadString ( stream, this->mAuthor ) && ReadString ( stream, this->mAbout ) &&
				ReadBoolean ( stream, this->mCaseSensitive ) && ReadInteger ( stream, this->mStartSymbol );

		case 'T': {
			u16 sizes [ 5 ];
			// All five sizes are read before any table is touched, so a record cut short here
			// leaves the old tables whole.
			for ( u16& size : sizes ) {
				if ( !ReadInteger ( stream, size )) return false;
			}
			Refill ( this->mSymbols, sizes [ 0 ]);
			Refill ( this->mCharSets, sizes [ 1 ]);
			Refill ( this->mRules, sizes [ 2 ]);
			Refill ( this->mDfaStates, sizes [ 3 ]);
			Refill ( this->mLalrStates, sizes [ 4 ]);
			return true;
		}

		case 'I':
			return ReadInteger ( stream, this->mDfaInitialState ) && ReadInteger ( stream, this->mLalrInitialState );

		case 'C':
			return ReadIndex ( stream, this->mCharSets, index ) && ReadString ( stream, this->mCharSets [ index ]);

		case 'S': {
			if ( !ReadIndex ( stream, this->mSymbols, index )) return false;
			USGrammarSymbol& symbol = this->mSymbols [ index ];
			symbol.mIndex = index;
			return ReadString ( stream, symbol.mName ) && ReadInteger ( stream, symbol.mKind );
		}

		case 'R': {
			// Four entries are fixed: kind, index, head and an empty one. A count of 6 thus leaves
			// two symbols, and a count of 4 an empty rule. The lower bound keeps the unsigned
			// subtraction below from wrapping.
			if (( count < 4 ) || !ReadIndex ( stream, this->mRules, index )) return false;
			USGrammarRule& rule = this->mRules [ index ];
			// Cleared before further reads, so a failure cannot leave an earlier record's symbols
			// in the rule.
			rule.mSymbols.clear ();
			if ( !ReadInteger ( stream, rule.mHead ) || !ReadEmpty ( stream )) return false;
			Refill ( rule.mSymbols, count - 4 );
			for ( u32 i = 0; i < count - 4; ++i ) {
				if ( !ReadInteger ( stream, rule.mSymbols [ i ])) return false;
			}
			return true;
		}

		case 'D': {
			// Five fixed entries, then three for each edge: a count of 11 gives ( 11 - 5 ) / 3 = 2
			// edges. A remainder means a broken edge, and the record is refused before its state
			// is touched.
			if (( count < 5 ) || (( count - 5 ) % 3 ) || !ReadIndex ( stream, this->mDfaStates, index )) return false;
			USDfaStateRecord& state = this->mDfaStates [ index ];
			state.mIndex = index;
			state.mEdges.clear ();
			if ( !ReadBoolean ( stream, state.mAccepting ) || !ReadInteger ( stream, state.mAcceptSymbol ) || !ReadEmpty ( stream )) return false;
			Refill ( state.mEdges, ( count - 5 ) / 3 );
			for ( u32 i = 0; i < state.mEdges.size (); ++i ) {
				USDfaStateEdge& edge = state.mEdges [ i ];
				if ( !ReadInteger ( stream, edge.mCharSet ) || !ReadInteger ( stream, edge.mTarget ) || !ReadEmpty ( stream )) return false;
			}
			return true;
		}

		case 'L': {
			// Three fixed entries, then four for each action: a count of 11 gives ( 11 - 3 ) / 4 =
			// 2 actions.
			if (( count < 3 ) || (( count - 3 ) % 4 ) || !ReadIndex ( stream, this->mLalrStates, index )) return false;
			USLalrStateRecord& state = this->mLalrStates [ index ];
			state.mIndex = index;
			state.mActions.clear ();
			if ( !ReadEmpty ( stream )) return false;
			Refill ( state.mActions, ( count - 3 ) / 4 );
			for ( u32 i = 0; i < state.mActions.size (); ++i ) {
				USLalrAction& action = state.mActions [ i ];
				if ( !ReadInteger ( stream, action.mSymbol ) || !ReadInteger ( stream, action.mAction ) ||
					!ReadInteger ( stream, action.mTarget ) || !ReadEmpty ( stream )) return false;
			}
			return true;
		}
	}
	// Reached only by a kind that no case handles, which ends the load like a malformed record.
	return false;
}

//----------------------------------------------------------------//
bool USCgt::ReadString ( USStream& stream, std::string& value ) {
	// A wrong type leaves the value as it was. Past this check the answer is true even if the
	// stream ends inside the text.
	if ( !ReadTyped ( stream, 'S' )) return false;
	value = ReadText ( stream );
	return true;
}

//----------------------------------------------------------------//
std::string USCgt::ReadText ( USStream& stream ) {

	std::string text;
	u8 unit [ 2 ];
	// Both bytes must be 0 to end the text. The unit 0x41 0x01 adds 'A', and 0x00 0x01 adds a 0
	// character, so the string may hold zeros inside.
	while (( stream.ReadBytes ( unit, 2 ) == 2 ) && ( unit [ 0 ] || unit [ 1 ])) {
		text.push_back (( char )unit [ 0 ]);
	}
	return text;
}
