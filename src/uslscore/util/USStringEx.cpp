/*
 * Works on the characters held by the std::string base and keeps no state beside them. Numbers
 * become text by one path: the string is cleared, AppendFormat gathers the arguments, and
 * AppendFormatV formats and appends them. Base64 goes through the stream classes in both
 * directions. The slicing calls and Tokenize all cut through Clip, which holds positions to the
 * length.
 */
#include "uslscore/util/USStringEx.h"
#include "uslscore/stream/USBase64Reader.h"
#include "uslscore/stream/USBase64Writer.h"
#include "uslscore/stream/USByteStream.h"
#include "uslscore/stream/USFormatBuffer.h"
#include "uslscore/stream/USMemStream.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>

//================================================================//
// USStringEx
//================================================================//

//----------------------------------------------------------------//
USStringEx& USStringEx::AppendFormat ( const char* format, ... ) {
	va_list args;
	va_start ( args, format );
	this->AppendFormatV ( format, args );
	va_end ( args );
	return *this;
}

//----------------------------------------------------------------//
USStringEx& USStringEx::AppendFormatV ( const char* format, va_list args ) {
	// The text is formatted in full before the append, so an argument may point into this string's
	// own characters. The caller still owns args and must end it.
	USFormatBuffer text ( format, args );
	this->append ( text.GetText (), text.GetLength ());
	return *this;
}

//----------------------------------------------------------------//
u32 USStringEx::Base64Decode ( void* buffer, u32 size ) const {

	if ( !buffer || !size ) return 0;

	USByteStream text;
	text.SetBuffer ( const_cast < char* >( this->data ()), ( u32 )this->size (), ( u32 )this->size ());
	USBase64Reader reader;
	reader.Open ( &text );
	u32 decoded = reader.ReadBytes ( buffer, size );
	// A failure discards the count, though buffer may already hold some decoded bytes.
	return reader.HasFailed () ? 0 : decoded;
}

//----------------------------------------------------------------//
USStringEx& USStringEx::Base64Encode ( const void* bytes, u32 size ) {

	USMemStream text;
	{
		// The inner scope destroys the writer before the length is read, so anything it still
		// writes on closing is counted.
		USBase64Writer writer;
		writer.Open ( &text );
		writer.WriteBytes ( bytes, size );
	}
	this->assign ( text.GetLength (), 0 );
	// Writing left the stream at its end; reading starts again from the front.
	text.Seek ( 0, SEEK_SET );
	text.ReadBytes ( &( *this )[ 0 ], text.GetLength ());
	return *this;
}

//----------------------------------------------------------------//
USStringEx USStringEx::Clip ( size_t start, size_t end ) const {
	size_t length = this->size ();
	if ( end > length ) end = length;
	// Past this test start < end <= length, so substr cannot throw. On "hello", Clip ( 2, 99 )
	// holds end to 5 and gives "llo"; Clip ( 7, 99 ) gives an empty string.
	if ( start >= end ) return USStringEx ();
	return USStringEx ( this->substr ( start, end - start ));
}

//----------------------------------------------------------------//
USStringEx USStringEx::ClipToBack ( size_t n ) const {
	// Drops the first n characters, where ClipToFront keeps them.
	return this->Clip ( n, this->size ());
}

//----------------------------------------------------------------//
USStringEx USStringEx::ClipToFront ( size_t n ) const {
	return this->Clip ( 0, n );
}

//----------------------------------------------------------------//
size_t USStringEx::FindFirstNotOf ( const char* set, size_t position ) const {
	// std::string may not be handed a null pointer, so a null set is replaced first.
	return this->find_first_not_of ( set ? set : "", position );
}

//----------------------------------------------------------------//
size_t USStringEx::FindFirstOf ( const char* set, size_t position ) const {
	return this->find_first_of ( set ? set : "", position );
}

//----------------------------------------------------------------//
USStringEx& USStringEx::FromDouble ( double value ) {
	this->clear ();
	return this->AppendFormat ( "%f", value );
}

//----------------------------------------------------------------//
USStringEx& USStringEx::FromInt ( int value, int radix ) {
	this->clear ();
	switch ( radix ) {
		// Octal and hex show the bit pattern, not a sign: -1 in radix 16 is "FFFFFFFF", and 255 is
		// padded to "000000FF". A radix other than 8 or 16 gives decimal.
		case 8:     return this->AppendFormat ( "%o", ( unsigned )value );
		case 16:    return this->AppendFormat ( "%08X", ( unsigned )value );
		default:    return this->AppendFormat ( "%i", value );
	}
}

//----------------------------------------------------------------//
char USStringEx::GetChar ( size_t index ) const {
	return index < this->size () ? ( *this )[ index ] : 0;
}

//----------------------------------------------------------------//
USStringEx& USStringEx::HexEncode ( const void* bytes, u32 size ) {
	static const char digits [] = "0123456789ABCDEF";
	const u8* cursor = static_cast < const u8* >( bytes );
	// Clearing comes before the bytes are read, so they must not lie in this string.
	this->clear ();
	this->reserve ( size * 2 );
	for ( u32 i = 0; i < size; ++i ) {
		// High half first: the byte 0x3A becomes "3A".
		this->push_back ( digits [ cursor [ i ] >> 4 ]);
		this->push_back ( digits [ cursor [ i ] & 0x0f ]);
	}
	return *this;
}

//----------------------------------------------------------------//
void USStringEx::Replace ( char from, char to ) {
	// Each character is tested before it is changed, so when to is 0 the loop still goes on past
	// the NULs it writes.
	for ( size_t i = 0; i < this->size () && ( *this )[ i ]; ++i ) {
		if (( *this )[ i ] == from ) ( *this )[ i ] = to;
	}
}

//----------------------------------------------------------------//
double USStringEx::ToDouble () const {
	return atof ( this->c_str ());
}

//----------------------------------------------------------------//
float USStringEx::ToFloat () const {
	return ( float )atof ( this->c_str ());
}

//----------------------------------------------------------------//
int USStringEx::ToInt () const {
	// Reads a leading number and ignores what follows: "12ab" gives 12, and text with no number
	// gives 0. The value must fit an int.
	return atoi ( this->c_str ());
}

//----------------------------------------------------------------//
void USStringEx::ToLower () {
	// tolower takes only unsigned char values or EOF, so a negative char must be cast first.
	for ( char& c : *this ) c = ( char )tolower (( unsigned char )c );
}

//----------------------------------------------------------------//
void USStringEx::ToUpper () {
	for ( char& c : *this ) c = ( char )toupper (( unsigned char )c );
}

//----------------------------------------------------------------//
void USStringEx::Tokenize ( std::vector < USStringEx >& tokens, const char* delimiters ) const {
	// Tokens are added after those already in the vector. With "," as the delimiter, ",a,,b"
	// starts at 1 and ends at 2 for "a", then skips to 4, where no delimiter follows and "b" runs
	// to the end.
	const char* set = delimiters ? delimiters : "";
	size_t start = this->find_first_not_of ( set );
	while ( start != npos ) {
		size_t end = this->find_first_of ( set, start );
		tokens.push_back ( this->Clip ( start, end == npos ? this->size () : end ));
		start = end == npos ? npos : this->find_first_not_of ( set, end );
	}
}
