/*
 * Builds log text from a printf-style format and a list of arguments tagged by kind. Format and
 * Matches walk a format the same way: they pass over plain text and %%, and ParseConversion reads
 * each remaining conversion. Matches only compares the kinds with a string of letters, while
 * Format rebuilds the conversion for the argument's stored type and lets snprintf print that one
 * value. As both share the parser, a format that Matches accepts has its conversions filled when
 * the arguments are of those kinds.
 */
#include "kgecore/core/KGELogFormat.h"

#include <cstdio>
#include <cstring>

namespace {

//================================================================//
// Conversion
//================================================================//
// One parsed conversion: the text it spans in the format and the parts that
// are rebuilt for the argument's real type (length modifiers are dropped).
struct Conversion {
	const char*     mStart = nullptr;
	const char*     mEnd = nullptr;
	// Holds no length modifiers: "%08.3lf" leaves "08.3" here, and AppendArg rebuilds it as
	// "%08.3f".
	std::string     mFlagsWidthPrecision;
	char            mConversion = 0;
	char            mKind = 0;
};

//----------------------------------------------------------------//
char KindOf ( char conversion ) {
	// The test for zero is needed because strchr also finds the terminator, which would give a
	// format ending in '%' a kind.
	if ( conversion && strchr ( "diuoxXc", conversion )) return 'D';
	if ( conversion && strchr ( "fFeEgGaA", conversion )) return 'F';
	if ( conversion == 's' ) return 'S';
	if ( conversion == 'p' ) return 'P';
	return 0;
}

//----------------------------------------------------------------//
// Reads digits into the conversion; false when there are more than the limit.
bool ReadDigits ( const char*& cursor, std::string& out ) {
	u32 count = 0;
	// Digits past the limit are still consumed, so a refused conversion is copied out with its
	// whole number.
	for ( ; *cursor >= '0' && *cursor <= '9'; ++cursor, ++count ) {
		out += *cursor;
	}
	return count <= KGELogFormat::MAX_SPEC_DIGITS;
}

//----------------------------------------------------------------//
// Parses the conversion starting at the '%' under cursor. Answers false for a
// malformed or refused one; conversion.mEnd is then just past what was read.
bool ParseConversion ( const char* cursor, Conversion& conversion ) {

	conversion = Conversion ();
	conversion.mStart = cursor++;

	while ( *cursor && strchr ( "-+ #0", *cursor )) {
		conversion.mFlagsWidthPrecision += *cursor++;
	}
	bool digitsOK = ReadDigits ( cursor, conversion.mFlagsWidthPrecision );
	if ( *cursor == '.' ) {
		conversion.mFlagsWidthPrecision += *cursor++;
		// ReadDigits stands first so that the precision is read even when the width was already
		// too long.
		digitsOK = ReadDigits ( cursor, conversion.mFlagsWidthPrecision ) && digitsOK;
	}
	u32 modifiers = 0;
	for ( ; *cursor && strchr ( "hlLqjzt", *cursor ); ++cursor ) {
		++modifiers;
	}
	// A '*' or 'n' lands here as the conversion letter, has no kind and is refused for that.
	conversion.mConversion = *cursor;
	conversion.mKind = KindOf ( conversion.mConversion );
	// At the end of the text mEnd stays on the terminator, so the callers' loops stop there.
	conversion.mEnd = *cursor ? cursor + 1 : cursor;
	return digitsOK && modifiers <= 2 && conversion.mKind;
}

//----------------------------------------------------------------//
template < typename TYPE >
void AppendFormatted ( std::string& out, const std::string& conversion, TYPE value ) {
	char buffer [ 64 ];
	int length = snprintf ( buffer, sizeof ( buffer ), conversion.c_str (), value );
	if ( length < 0 ) return;
	// The length leaves out the terminator, so 63 characters fit the buffer and 64 take the second
	// pass.
	if (( size_t )length < sizeof ( buffer )) {
		out.append ( buffer, ( size_t )length );
		return;
	}
	std::string large (( size_t )length + 1, '\0' );
	snprintf ( &large [ 0 ], large.size (), conversion.c_str (), value );
	out.append ( large.c_str (), ( size_t )length );
}

//----------------------------------------------------------------//
void AppendArg ( std::string& out, const Conversion& conversion, const KGELogArg& arg ) {

	std::string base = "%" + conversion.mFlagsWidthPrecision;

	switch ( conversion.mKind ) {
		case 'D':
			if ( conversion.mConversion == 'c' ) {
				AppendFormatted ( out, base + 'c', ( int )arg.mInt );
			}
			else if ( conversion.mConversion == 'd' || conversion.mConversion == 'i' ) {
				AppendFormatted ( out, base + "ll" + conversion.mConversion, ( long long )arg.mInt );
			}
			else {
				// A 32-bit argument keeps its 32-bit unsigned meaning, as printf gives it.
				u64 value = arg.mWide ? ( u64 )arg.mInt : ( u64 )( u32 )arg.mInt;
				// For an int of -1, %x gives ffffffff; without the cut to 32 bits it would give
				// sixteen f's.
				AppendFormatted ( out, base + "ll" + conversion.mConversion, ( unsigned long long )value );
			}
			break;
		case 'F':
			AppendFormatted ( out, base + conversion.mConversion, arg.mFloat );
			break;
		case 'S':
			AppendFormatted ( out, base + 's', arg.mString ? arg.mString : "(null)" );
			break;
		case 'P':
			AppendFormatted ( out, base + 'p', arg.mPointer );
			break;
	}
}

} // namespace

//================================================================//
// KGELogFormat
//================================================================//

//----------------------------------------------------------------//
std::string KGELogFormat::Format ( const char* format, const KGELogArg* args, u32 count ) {

	std::string out;
	if ( !format ) return out;

	u32 next = 0;
	for ( const char* cursor = format; *cursor; ) {

		if ( *cursor != '%' ) {
			out += *cursor++;
			continue;
		}
		if ( cursor [ 1 ] == '%' ) {
			out += '%';
			cursor += 2;
			continue;
		}

		Conversion conversion;
		bool valid = ParseConversion ( cursor, conversion );
		// A mismatch leaves next alone, so the argument waits for a later conversion: "%s %d" with
		// the single integer 5 gives "%s 5".
		if ( valid && next < count && args [ next ].mKind == conversion.mKind ) {
			AppendArg ( out, conversion, args [ next++ ]);
		}
		else {
			out.append ( conversion.mStart, ( size_t )( conversion.mEnd - conversion.mStart ));
		}
		cursor = conversion.mEnd;
	}
	return out;
}

//----------------------------------------------------------------//
bool KGELogFormat::Matches ( const char* format, const char* letters ) {

	if ( !format ) return false;
	if ( !letters ) letters = "";

	size_t available = strlen ( letters );
	size_t used = 0;
	for ( const char* cursor = format; *cursor; ) {

		if ( *cursor != '%' ) {
			++cursor;
			continue;
		}
		if ( cursor [ 1 ] == '%' ) {
			cursor += 2;
			continue;
		}

		Conversion conversion;
		if ( !ParseConversion ( cursor, conversion )) return false;
		// With the letters "SDD", "%s %d" is accepted and "%d" is refused: the order counts, but
		// trailing letters may stay unused.
		if ( used >= available || letters [ used ] != conversion.mKind ) return false;
		++used;
		cursor = conversion.mEnd;
	}
	return true;
}
