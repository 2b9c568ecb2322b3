/*
 * Formats log text from a printf-style string and an array of typed arguments, without handing the
 * caller's string to printf. ParseSpec cuts out one conversion, Format compares its kind with the
 * next argument, and AppendArg rebuilds the conversion with a length modifier that fits the stored
 * type. Matches runs the same parser over a format without any arguments, to tell beforehand
 * whether its conversions agree with a list of kind letters.
 */
#include "kgecore/KGELogFormat.h"

#include <cstdio>
#include <cstring>

namespace {

//================================================================//
// Spec
//================================================================//
// One parsed conversion: the text it spans in the format and the parts that
// are rebuilt for the argument's real type (length modifiers are dropped).
struct Spec {
	const char*     mStart = nullptr;
	const char*     mEnd = nullptr;
	std::string     mFlagsWidthPrecision;
	char            mConversion = 0;
	// One of 'D', 'F', 'S' or 'P', the same letters that arguments and letter lists use, or 0 for
	// a refused conversion.
	char            mKind = 0;
};

//----------------------------------------------------------------//
char KindOf ( char conversion ) {
	// strchr also finds the terminating null, so without the first test an unfinished conversion
	// would count as an integer.
	if ( conversion && strchr ( "diuoxXc", conversion )) return 'D';
	if ( conversion && strchr ( "fFeEgGaA", conversion )) return 'F';
	if ( conversion == 's' ) return 'S';
	if ( conversion == 'p' ) return 'P';
	return 0;
}

//----------------------------------------------------------------//
// Reads digits into the spec; false when there are more than the limit.
bool ReadDigits ( const char*& cursor, std::string& out ) {
	u32 count = 0;
	for ( ; *cursor >= '0' && *cursor <= '9'; ++cursor, ++count ) {
		// Digits over the limit are still consumed, so the refused conversion is skipped as a
		// whole.
		out += *cursor;
	}
	return count <= KGELogFormat::MAX_SPEC_DIGITS;
}

//----------------------------------------------------------------//
// Parses the conversion starting at the '%' under cursor. Answers false for a
// malformed or refused one; spec.mEnd is then just past what was read.
bool ParseSpec ( const char* cursor, Spec& spec ) {

	spec = Spec ();
	spec.mStart = cursor++;

	while ( *cursor && strchr ( "-+ #0", *cursor )) {
		spec.mFlagsWidthPrecision += *cursor++;
	}
	bool digitsOK = ReadDigits ( cursor, spec.mFlagsWidthPrecision );
	if ( *cursor == '.' ) {
		spec.mFlagsWidthPrecision += *cursor++;
		// ReadDigits stands left of && so that it runs, and moves the cursor, even when the width
		// has already failed.
		digitsOK = ReadDigits ( cursor, spec.mFlagsWidthPrecision ) && digitsOK;
	}
	u32 modifiers = 0;
	for ( ; *cursor && strchr ( "hlLqjzt", *cursor ); ++cursor ) {
		++modifiers;
	}
	// A '*' width ends up here as the conversion and has no kind, so it is refused and no argument
	// is taken for a width.
	spec.mConversion = *cursor;
	spec.mKind = KindOf ( spec.mConversion );
	// At the end of the string the end stays on the null, so the callers' loops stop there.
	spec.mEnd = *cursor ? cursor + 1 : cursor;
	return digitsOK && modifiers <= 2 && spec.mKind;
}

//----------------------------------------------------------------//
template < typename TYPE >
void AppendFormatted ( std::string& out, const std::string& spec, TYPE value ) {
	char buffer [ 64 ];
	// snprintf returns the full length even when it had to cut the text, which gives the exact
	// size for the second attempt.
	int length = snprintf ( buffer, sizeof ( buffer ), spec.c_str (), value );
	if ( length < 0 ) return;
	if (( size_t )length < sizeof ( buffer )) {
		out.append ( buffer, ( size_t )length );
		return;
	}
	std::string large (( size_t )length + 1, '\0' );
	snprintf ( &large [ 0 ], large.size (), spec.c_str (), value );
	out.append ( large.c_str (), ( size_t )length );
}

//----------------------------------------------------------------//
void AppendArg ( std::string& out, const Spec& spec, const KGELogArg& arg ) {

	std::string base = "%" + spec.mFlagsWidthPrecision;

	switch ( spec.mKind ) {
		case 'D':
			if ( spec.mConversion == 'c' ) {
				AppendFormatted ( out, base + 'c', ( int )arg.mInt );
			}
			else if ( spec.mConversion == 'd' || spec.mConversion == 'i' ) {
				// The value is widened to long long and "ll" is put in to match, so "%5ld" is
				// printed as "%5lld".
				AppendFormatted ( out, base + "ll" + spec.mConversion, ( long long )arg.mInt );
			}
			else {
				// A 32-bit argument keeps its 32-bit unsigned meaning, as printf gives it.
				u64 value = arg.mWide ? ( u64 )arg.mInt : ( u64 )( u32 )arg.mInt;
				// For a 32-bit -1, "%x" therefore gives ffffffff and not sixteen f's.
				AppendFormatted ( out, base + "ll" + spec.mConversion, ( unsigned long long )value );
			}
			break;
		case 'F':
			AppendFormatted ( out, base + spec.mConversion, arg.mFloat );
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

		Spec spec;
		bool valid = ParseSpec ( cursor, spec );
		// An argument is used up only on a match. With a lone string argument, "%d %s" keeps "%d"
		// as literal text and "%s" still gets the string.
		if ( valid && next < count && args [ next ].mKind == spec.mKind ) {
			AppendArg ( out, spec, args [ next++ ]);
		}
		else {
			out.append ( spec.mStart, ( size_t )( spec.mEnd - spec.mStart ));
		}
		cursor = spec.mEnd;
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

		Spec spec;
		if ( !ParseSpec ( cursor, spec )) return false;
		// Kinds must agree in order. Letters left over at the end are fine: "SD" accepts "%s" but
		// not "%d".
		if ( used >= available || letters [ used ] != spec.mKind ) return false;
		++used;
		cursor = spec.mEnd;
	}
	return true;
}
