#include "zlcore/zl_file.h"

#include <cctype>
#include <cstdlib>
#include <cstring>
#include <string>

// A small scanf over a ZLFile: each conversion reads its token from the file
// by its own rules, then the C runtime converts the token text. Characters
// read past a token go back to the file with a relative seek.

namespace {

//================================================================//
// Conversion
//================================================================//
struct Conversion {
	std::string     mText;          // the conversion as written, e.g. "%*5lf"
	bool            mSuppress = false;
	int             mWidth = 0;     // 0 when none was given
	char            mLetter = 0;
};

//----------------------------------------------------------------//
// Parses the conversion starting at format [ 0 ] == '%'; false for one this
// engine does not know.
bool ParseConversion ( const char* format, Conversion& conversion, size_t& length ) {

	size_t i = 1;
	if ( format [ i ] == '*' ) {
		conversion.mSuppress = true;
		++i;
	}
	if ( isdigit (( unsigned char )format [ i ])) {
		conversion.mWidth = ( int )strtol ( format + i, nullptr, 10 );
		while ( isdigit (( unsigned char )format [ i ])) ++i;
	}
	while ( format [ i ] == 'h' || format [ i ] == 'l' || format [ i ] == 'L' ) ++i;

	if ( !format [ i ] || !strchr ( "cdefgEGosuxX", format [ i ])) return false;
	conversion.mLetter = format [ i ];
	length = i + 1;
	conversion.mText.assign ( format, length );
	return true;
}

//================================================================//
// TokenReader
//================================================================//
// Reads ahead as far as a token's rule needs, then keeps the token and gives
// the rest back.
class TokenReader {
private:

	ZLFile*         mFile;
	std::string     mSeen;

public:

	//----------------------------------------------------------------//
	int At ( size_t index ) {
		while ( mSeen.size () <= index ) {
			int c = zl_fgetc ( mFile );
			if ( c == EOF ) return EOF;
			mSeen.push_back (( char )c );
		}
		return ( unsigned char )mSeen [ index ];
	}

	//----------------------------------------------------------------//
	bool IsDigitAt ( size_t index ) {
		int c = this->At ( index );
		return c != EOF && isdigit ( c );
	}

	//----------------------------------------------------------------//
	bool IsHexDigitAt ( size_t index ) {
		int c = this->At ( index );
		return c != EOF && isxdigit ( c );
	}

	//----------------------------------------------------------------//
	bool IsSignAt ( size_t index ) {
		int c = this->At ( index );
		return c == '+' || c == '-';
	}

	//----------------------------------------------------------------//
	std::string Keep ( size_t length ) {
		size_t extra = mSeen.size () - length;
		if ( extra ) zl_fseek ( mFile, -( long )extra, SEEK_CUR );
		return mSeen.substr ( 0, length );
	}

	//----------------------------------------------------------------//
	TokenReader ( ZLFile* file ) : mFile ( file ) {}
};

//----------------------------------------------------------------//
size_t IntegerLength ( TokenReader& reader ) {
	size_t n = 0;
	while ( reader.IsSignAt ( n ) || reader.IsDigitAt ( n )) ++n;
	return n;
}

//----------------------------------------------------------------//
size_t HexLength ( TokenReader& reader ) {

	int first = reader.At ( 0 );
	if ( first == EOF ) return 0;

	size_t n = 1;
	if ( first == '0' ) {
		int second = reader.At ( 1 );
		if ( second == EOF || !( isxdigit ( second ) || second == 'x' || second == 'X' )) return n;
		n = 2;
	}
	else if ( !isxdigit ( first )) {
		return n;
	}
	while ( reader.IsHexDigitAt ( n )) ++n;
	return n;
}

//----------------------------------------------------------------//
// [sign] digits [. digit digits] [e [sign] digit digits]
size_t FloatLength ( TokenReader& reader ) {

	size_t n = 0;
	if ( reader.IsSignAt ( n )) ++n;
	while ( reader.IsDigitAt ( n )) ++n;

	if ( reader.At ( n ) == '.' && reader.IsDigitAt ( n + 1 )) {
		n += 2;
		while ( reader.IsDigitAt ( n )) ++n;
	}

	int e = reader.At ( n );
	if ( e == 'e' || e == 'E' ) {
		size_t m = n + 1;
		if ( reader.IsSignAt ( m )) ++m;
		if ( reader.IsDigitAt ( m )) {
			while ( reader.IsDigitAt ( m )) ++m;
			n = m;
		}
	}
	return n;
}

//----------------------------------------------------------------//
std::string ReadToken ( ZLFile* file, char letter ) {

	TokenReader reader ( file );
	switch ( letter ) {
		case 'c':
			return reader.Keep ( reader.At ( 0 ) == EOF ? 0 : 1 );
		case 'd': case 'o': case 'u':
			return reader.Keep ( IntegerLength ( reader ));
		case 'x': case 'X':
			return reader.Keep ( HexLength ( reader ));
		default:
			return reader.Keep ( FloatLength ( reader ));
	}
}

//----------------------------------------------------------------//
bool EndsWord ( int c ) {
	return c == EOF || c == ' ' || c == '\t' || c == '\n' || c == 0;
}

//----------------------------------------------------------------//
// Reads a word up to a blank, tab, newline, NUL (consumed) or the end; stores
// it when a target is given. A width bounds the characters stored, keeping
// the target's size as the C runtime does. Answers the characters read.
size_t ScanWord ( ZLFile* file, char* target, int width ) {

	size_t count = 0;
	while ( !width || count < ( size_t )width ) {
		int c = zl_fgetc ( file );
		if ( EndsWord ( c )) break;
		if ( target ) target [ count ] = ( char )c;
		++count;
	}
	if ( target && count ) target [ count ] = 0;
	return count;
}

//----------------------------------------------------------------//
bool MatchLiteral ( ZLFile* file, const char* literal, size_t length ) {
	for ( size_t i = 0; i < length; ++i ) {
		if ( zl_fgetc ( file ) != ( unsigned char )literal [ i ]) return false;
	}
	return true;
}

//----------------------------------------------------------------//
int ScanFile ( ZLFile* file, const char* format, va_list args ) {

	int assigned = 0;
	const char* cursor = format;

	while ( *cursor && !zl_feof ( file )) {

		if ( *cursor != '%' ) {
			size_t length = strcspn ( cursor, "%" );
			if ( !MatchLiteral ( file, cursor, length )) break;
			cursor += length;
			continue;
		}

		Conversion conversion;
		size_t length = 0;
		if ( !ParseConversion ( cursor, conversion, length )) break;
		cursor += length;

		if ( conversion.mLetter == 's' ) {
			char* target = conversion.mSuppress ? nullptr : va_arg ( args, char* );
			if ( ScanWord ( file, target, conversion.mWidth ) && target ) ++assigned;
			continue;
		}

		std::string token = ReadToken ( file, conversion.mLetter );
		void* target = conversion.mSuppress ? nullptr : va_arg ( args, void* );
		int result = sscanf ( token.c_str (), conversion.mText.c_str (), target );
		if ( result == EOF ) break;
		if ( result ) ++assigned;
	}
	return assigned;
}

} // namespace

//----------------------------------------------------------------//
int zl_fscanf ( ZLFile* file, const char* format, ... ) {

	if ( !file || !format ) return 0;

	va_list args;
	va_start ( args, format );
	int result = ScanFile ( file, format, args );
	va_end ( args );
	return result;
}
