#include "kgecore/text/UTF8.h"
#include "zlcore/zl_file.h"

#include <climits>
#include <cstdio>
#include <cstring>
#include <vector>

namespace {

// The longest sequence the offsets below decode.
const s32 MAX_SEQUENCE = 6;

// What the marker bits of a well-formed sequence of n bytes add up to once
// its bytes are shifted together, indexed by n - 1.
const u32 OFFSETS [ MAX_SEQUENCE ] = {
	0x00000000, 0x00003080, 0x000E2080, 0x03C82080, 0xFA082080, 0x82082080,
};

// The widest escape: a backslash, "U" and eight digits.
const s32 MAX_ESCAPE = 10;

//----------------------------------------------------------------//
bool IsContinuation ( u8 byte ) {
	return ( byte & 0xC0 ) == 0x80;
}

//----------------------------------------------------------------//
// The continuation bytes a lead byte announces.
s32 TrailingBytes ( u8 lead ) {
	if ( lead < 0xC0 ) return 0;
	if ( lead < 0xE0 ) return 1;
	if ( lead < 0xF0 ) return 2;
	if ( lead < 0xF8 ) return 3;
	if ( lead < 0xFC ) return 4;
	return 5;
}

//----------------------------------------------------------------//
// The byte at the index and the continuation bytes after it, at most
// MAX_SEQUENCE bytes in all and none at or past the end, shifted together;
// the index moves past them.
u32 DecodeRun ( const u8* bytes, s32& index, s32 end ) {

	u32 value = 0;
	s32 length = 0;
	do {
		value = ( value << 6 ) + bytes [ index++ ];
		++length;
	} while (( length < MAX_SEQUENCE ) && ( index < end ) && IsContinuation ( bytes [ index ]));

	return value - OFFSETS [ length - 1 ];
}

//----------------------------------------------------------------//
// Past one character: its first byte and at most three continuation bytes.
s32 SkipChar ( const u8* bytes, s32 index ) {
	++index;
	for ( s32 i = 0; ( i < 3 ) && IsContinuation ( bytes [ index ]); ++i ) {
		++index;
	}
	return index;
}

//----------------------------------------------------------------//
u32 HexValue ( char c ) {
	if ( c <= '9' ) return ( u32 )( c - '0' );
	if ( c <= 'F' ) return ( u32 )( c - 'A' + 10 );
	return ( u32 )( c - 'a' + 10 );
}

//----------------------------------------------------------------//
// Whether the bytes from the index up to (not including) the index plus the
// count are all before the NUL.
bool HasBytes ( const u8* bytes, s32 index, s32 count ) {
	for ( s32 i = 1; i <= count; ++i ) {
		if ( !bytes [ index + i ]) return false;
	}
	return true;
}

//----------------------------------------------------------------//
// Appends the bytes when they fit whole in the room left.
bool AppendWhole ( char* buf, s32 size, s32& written, const char* bytes, s32 length ) {
	if ( length > size - written ) return false;
	memcpy ( buf + written, bytes, ( size_t )length );
	written += length;
	return true;
}

//----------------------------------------------------------------//
// A NUL after what was written, when there is room; answers the bytes
// written before it.
s32 Terminate ( char* buf, s32 size, s32 written ) {
	if ( written < size ) {
		buf [ written ] = 0;
	}
	return written;
}

} // namespace

//================================================================//
// UTF-8 routines
//================================================================//

//----------------------------------------------------------------//
s32 UTF8SeqLength ( const char* lead ) {
	return 1 + TrailingBytes (( u8 )*lead );
}

//----------------------------------------------------------------//
// A character's continuation bytes are taken as they are; only its end is
// checked against the source's end, so nothing past the NUL or the size is
// read.
s32 UTF8ToCodePoints ( u32* dest, s32 capacity, const char* src, s32 size ) {

	if ( capacity <= 0 ) return 0;

	const u8* bytes = ( const u8* )src;
	bool toNul = size < 0;
	s32 count = 0;
	s32 index = 0;

	while ( count < capacity - 1 ) {

		if ( toNul ? !bytes [ index ] : index >= size ) break;

		s32 trailing = TrailingBytes ( bytes [ index ]);
		trailing = trailing > 3 ? 0 : trailing;
		if ( toNul ? !HasBytes ( bytes, index, trailing ) : ( s64 )index + trailing >= size ) break;

		u32 value = 0;
		for ( s32 i = 0; i <= trailing; ++i ) {
			value = ( value << 6 ) + bytes [ index++ ];
		}
		dest [ count++ ] = value - OFFSETS [ trailing ];
	}
	dest [ count ] = 0;
	return count;
}

//----------------------------------------------------------------//
s32 UTF8FromCodePoints ( char* dest, s32 size, const u32* src, s32 count ) {

	s32 written = 0;
	s32 consumed = 0;

	for ( ; count < 0 ? src [ consumed ] != 0 : consumed < count; ++consumed ) {
		char bytes [ 4 ];
		if ( !AppendWhole ( dest, size, written, bytes, UTF8EncodeChar ( bytes, src [ consumed ]))) return consumed;
	}
	Terminate ( dest, size, written );
	return consumed;
}

//----------------------------------------------------------------//
s32 UTF8EncodeChar ( char* dest, u32 codePoint ) {

	if ( codePoint < 0x80 ) {
		dest [ 0 ] = ( char )codePoint;
		return 1;
	}
	if ( codePoint < 0x800 ) {
		dest [ 0 ] = ( char )(( codePoint >> 6 ) | 0xC0 );
		dest [ 1 ] = ( char )(( codePoint & 0x3F ) | 0x80 );
		return 2;
	}
	if ( codePoint < 0x10000 ) {
		dest [ 0 ] = ( char )(( codePoint >> 12 ) | 0xE0 );
		dest [ 1 ] = ( char )((( codePoint >> 6 ) & 0x3F ) | 0x80 );
		dest [ 2 ] = ( char )(( codePoint & 0x3F ) | 0x80 );
		return 3;
	}
	if ( codePoint <= 0x10FFFF ) {
		dest [ 0 ] = ( char )(( codePoint >> 18 ) | 0xF0 );
		dest [ 1 ] = ( char )((( codePoint >> 12 ) & 0x3F ) | 0x80 );
		dest [ 2 ] = ( char )((( codePoint >> 6 ) & 0x3F ) | 0x80 );
		dest [ 3 ] = ( char )(( codePoint & 0x3F ) | 0x80 );
		return 4;
	}
	return 0;
}

//----------------------------------------------------------------//
s32 UTF8ByteOffset ( const char* str, s32 charCount ) {

	const u8* bytes = ( const u8* )str;
	s32 offset = 0;
	for ( ; ( charCount > 0 ) && bytes [ offset ]; --charCount ) {
		offset = SkipChar ( bytes, offset );
	}
	return offset;
}

//----------------------------------------------------------------//
s32 UTF8CharIndex ( const char* str, s32 byteOffset ) {

	const u8* bytes = ( const u8* )str;
	s32 count = 0;
	for ( s32 offset = 0; ( offset < byteOffset ) && bytes [ offset ]; ++count ) {
		offset = SkipChar ( bytes, offset );
	}
	return count;
}

//----------------------------------------------------------------//
// The NUL ends every run of continuation bytes, so nothing after it is read.
u32 UTF8NextChar ( const char* str, s32& index ) {

	const u8* bytes = ( const u8* )str;
	if ( !bytes [ index ]) {
		++index;
		return 0;
	}
	return DecodeRun ( bytes, index, INT_MAX );
}

//----------------------------------------------------------------//
void UTF8StepForward ( const char* str, s32& index ) {
	index = SkipChar (( const u8* )str, index );
}

//----------------------------------------------------------------//
void UTF8StepBack ( const char* str, s32& index ) {

	const u8* bytes = ( const u8* )str;
	if ( index <= 0 ) return;
	--index;
	for ( s32 i = 0; ( i < 3 ) && ( index > 0 ) && IsContinuation ( bytes [ index ]); ++i ) {
		--index;
	}
}

//----------------------------------------------------------------//
bool UTF8IsOctalDigit ( char c ) {
	return ( c >= '0' ) && ( c <= '7' );
}

//----------------------------------------------------------------//
bool UTF8IsHexDigit ( char c ) {
	return (( c >= '0' ) && ( c <= '9' )) || (( c >= 'A' ) && ( c <= 'F' )) || (( c >= 'a' ) && ( c <= 'f' ));
}

//----------------------------------------------------------------//
// Any character without a meaning of its own stands for itself, a byte
// 0x80-0xFF as its unsigned value.
s32 UTF8ReadEscape ( const char* text, u32& codePoint ) {

	static const char CONTROLS [] = "abtnvfr";    // 7 to 13
	const char* control = text [ 0 ] ? strchr ( CONTROLS, text [ 0 ]) : nullptr;
	if ( control ) {
		codePoint = ( u32 )( 7 + ( control - CONTROLS ));
		return 1;
	}

	if ( UTF8IsOctalDigit ( text [ 0 ])) {
		u32 value = 0;
		s32 digits = 0;
		for ( ; ( digits < 3 ) && UTF8IsOctalDigit ( text [ digits ]); ++digits ) {
			value = value * 8 + ( u32 )( text [ digits ] - '0' );
		}
		codePoint = value;
		return digits;
	}

	s32 maxDigits = text [ 0 ] == 'x' ? 2 : ( text [ 0 ] == 'u' ? 4 : ( text [ 0 ] == 'U' ? 8 : 0 ));
	u32 value = 0;
	s32 digits = 0;
	for ( ; ( digits < maxDigits ) && UTF8IsHexDigit ( text [ digits + 1 ]); ++digits ) {
		value = value * 16 + HexValue ( text [ digits + 1 ]);
	}
	codePoint = digits ? value : ( u32 )( u8 )text [ 0 ];
	return 1 + digits;
}

//----------------------------------------------------------------//
// A backslash that ends the source stands for itself.
s32 UTF8Unescape ( char* buf, s32 size, const char* src ) {

	const u8* bytes = ( const u8* )src;
	s32 written = 0;

	while ( *bytes && ( written < size )) {

		bool escaped = ( *bytes == '\\' ) && bytes [ 1 ];
		bytes += escaped ? 1 : 0;

		char encoded [ 4 ];
		s32 length = 1;
		if ( *bytes >= 0x80 ) {
			encoded [ 0 ] = ( char )*bytes++;
		}
		else {
			u32 codePoint = *bytes;
			bytes += escaped ? UTF8ReadEscape (( const char* )bytes, codePoint ) : 1;
			length = UTF8EncodeChar ( encoded, codePoint );
		}

		if ( !AppendWhole ( buf, size, written, encoded, length )) break;
	}
	return Terminate ( buf, size, written );
}

//----------------------------------------------------------------//
s32 UTF8EscapeChar ( char* buf, s32 size, u32 codePoint ) {

	static const char CONTROLS [] = "abtnvfr";    // 7 to 13
	size_t room = size > 0 ? ( size_t )size : 0;

	if (( codePoint >= 7 ) && ( codePoint <= 13 )) {
		return snprintf ( buf, room, "\\%c", CONTROLS [ codePoint - 7 ]);
	}
	if ( codePoint == '\\' ) {
		return snprintf ( buf, room, "\\\\" );
	}
	if (( codePoint < 32 ) || ( codePoint == 127 )) {
		return snprintf ( buf, room, "\\x%hhX", ( unsigned char )codePoint );
	}
	if ( codePoint > 0xFFFF ) {
		return snprintf ( buf, room, "\\U%.8X", codePoint );
	}
	if ( codePoint >= 0x80 ) {
		return snprintf ( buf, room, "\\u%.4hX", ( unsigned short )codePoint );
	}
	return snprintf ( buf, room, "%c", ( char )codePoint );
}

//----------------------------------------------------------------//
// Each escape is formed aside first, so that one cut by the buffer's end
// is left out whole rather than written in part.
s32 UTF8Escape ( char* buf, s32 size, const char* src, bool quote ) {

	s32 written = 0;
	s32 index = 0;

	while ( src [ index ] && ( written < size )) {

		char form [ MAX_ESCAPE + 1 ];
		s32 length = 2;
		if ( quote && ( src [ index ] == '"' )) {
			memcpy ( form, "\\\"", 2 );
			++index;
		}
		else {
			length = UTF8EscapeChar ( form, sizeof ( form ), UTF8NextChar ( src, index ));
		}

		if ( !AppendWhole ( buf, size, written, form, length )) break;
	}
	return Terminate ( buf, size, written );
}

//----------------------------------------------------------------//
const char* UTF8FindChar ( const char* str, u32 codePoint, s32& charIndex ) {

	charIndex = 0;
	for ( s32 index = 0; str [ index ]; ++charIndex ) {
		s32 start = index;
		if ( UTF8NextChar ( str, index ) == codePoint ) return str + start;
	}
	return nullptr;
}

//----------------------------------------------------------------//
const char* UTF8FindCharInSpan ( const char* str, u32 codePoint, s32 size, s32& charIndex ) {

	charIndex = 0;
	for ( s32 index = 0; index < size; ++charIndex ) {
		s32 start = index;
		if ( DecodeRun (( const u8* )str, index, size ) == codePoint ) return str + start;
	}
	return nullptr;
}

//----------------------------------------------------------------//
bool UTF8IsLocaleUTF8 ( const char* locale ) {

	if ( !locale ) return false;

	// The name ends at its NUL or at one of these.
	const char* ends = "@+,";
	const char* c = locale;
	while ( *c && !strchr ( ends, *c ) && ( *c != '.' )) {
		++c;
	}
	if ( *c != '.' ) return false;

	const char* codeSet = ++c;
	while ( *c && !strchr ( ends, *c )) {
		++c;
	}
	size_t length = ( size_t )( c - codeSet );
	return (( length == 5 ) && !strncmp ( codeSet, "UTF-8", 5 )) || (( length == 4 ) && !strncmp ( codeSet, "utf8", 4 ));
}

//----------------------------------------------------------------//
s32 UTF8Print ( const char* format, ... ) {

	va_list args;
	va_start ( args, format );
	s32 count = UTF8PrintV ( format, args );
	va_end ( args );
	return count;
}

//----------------------------------------------------------------//
// The arguments are formatted twice when the text is longer than the first
// buffer, each time from a copy of the list.
s32 UTF8PrintV ( const char* format, va_list args ) {

	const int FIRST_BUFFER = 512;
	std::vector < char > text ( FIRST_BUFFER );

	va_list copy;
	va_copy ( copy, args );
	int length = vsnprintf ( text.data (), text.size (), format, copy );
	va_end ( copy );
	if ( length < 0 ) return 0;

	if ( length >= FIRST_BUFFER ) {
		text.resize (( size_t )length + 1 );
		va_copy ( copy, args );
		vsnprintf ( text.data (), text.size (), format, copy );
		va_end ( copy );
	}

	std::vector < u32 > codePoints (( size_t )length + 1 );
	s32 count = UTF8ToCodePoints ( codePoints.data (), length + 1, text.data (), length );
	zl_printf ( "%s", text.data ());
	return count;
}

//----------------------------------------------------------------//
s32 UTF8Length ( const char* str ) {

	s32 count = 0;
	s32 index = 0;
	while ( UTF8NextChar ( str, index )) {
		++count;
	}
	return count;
}
