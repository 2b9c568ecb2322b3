// The UTF-8 routines over any bytes, every string and buffer in a block of
// exactly its size, so that the sanitizer sees a read or write past one.
// References: the decoder's calls add up to the counters and searches, a
// code point encodes and decodes back, and text whose code points encode
// back to its own bytes survives escaping and unescaping.

#include "FuzzInput.h"
#include "kgecore/text/UTF8.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

//----------------------------------------------------------------//
std::vector < char > Exact ( const std::string& bytes, bool nul ) {
	std::vector < char > block ( bytes.begin (), bytes.end ());
	if ( nul ) block.push_back ( 0 );
	return block;
}

//----------------------------------------------------------------//
// Every character UTF8NextChar gives before the NUL, with the index where
// each begins.
struct Decoded {
	std::vector < u32 > mCodes;
	std::vector < s32 > mStarts;
};

Decoded DecodeAll ( const char* text ) {
	Decoded decoded;
	for ( s32 index = 0; text [ index ]; ) {
		decoded.mStarts.push_back ( index );
		decoded.mCodes.push_back ( UTF8NextChar ( text, index ));
	}
	return decoded;
}

//----------------------------------------------------------------//
void CheckDecoding ( const std::string& bytes ) {

	std::vector < char > text = Exact ( bytes, true );
	Decoded decoded = DecodeAll ( text.data ());
	s32 count = ( s32 )decoded.mCodes.size ();

	s32 length = UTF8Length ( text.data ());
	FUZZ_CHECK ( length <= count );

	s32 index = -1;
	if ( count ) {
		u32 last = decoded.mCodes.back ();
		const char* found = UTF8FindChar ( text.data (), last, index );
		FUZZ_CHECK ( found && ( found - text.data () == decoded.mStarts [ index ]));
		FUZZ_CHECK ( decoded.mCodes [ index ] == last );
	}
	FUZZ_CHECK ( !UTF8FindChar ( text.data (), 0xFFFFFFFF, index ) || ( decoded.mCodes [ index ] == 0xFFFFFFFF ));

	std::vector < char > span = Exact ( bytes, false );
	UTF8FindCharInSpan ( span.data (), 'a', ( s32 )span.size (), index );
	FUZZ_CHECK (( index >= 0 ) && ( index <= ( s32 )span.size ()));

	for ( s32 step = 0; step <= ( s32 )bytes.size () + 1; ++step ) {
		FUZZ_CHECK ( UTF8ByteOffset ( text.data (), step ) <= ( s32 )bytes.size ());
		UTF8CharIndex ( text.data (), step );
	}
	for ( s32 at = 0; at < ( s32 )bytes.size (); ) {
		s32 before = at;
		UTF8StepForward ( text.data (), at );
		FUZZ_CHECK (( at > before ) && ( at <= before + 4 ));
		s32 back = at;
		UTF8StepBack ( text.data (), back );
		FUZZ_CHECK (( back >= 0 ) && ( back < at ));
	}

	for ( s32 capacity : { 0, 1, 3, count + 1 }) {
		std::vector < u32 > codes (( size_t )capacity );
		FUZZ_CHECK ( UTF8ToCodePoints ( codes.data (), capacity, text.data (), -1 ) <= ( capacity ? capacity - 1 : 0 ));
		UTF8ToCodePoints ( codes.data (), capacity, span.data (), ( s32 )span.size ());
	}
}

//----------------------------------------------------------------//
// Whether escaping keeps every character apart: the form "\x" with one
// digit (codes below 16 without a name) runs into a hexadecimal digit after it.
bool EscapesApart ( const std::vector < u32 >& codes ) {
	for ( size_t i = 0; i + 1 < codes.size (); ++i ) {
		bool oneDigit = ( codes [ i ] < 16 ) && (( codes [ i ] < 7 ) || ( codes [ i ] > 13 ));
		if ( oneDigit && ( codes [ i + 1 ] < 128 ) && UTF8IsHexDigit (( char )codes [ i + 1 ])) return false;
	}
	return true;
}

//----------------------------------------------------------------//
// Well-formed text, decoded and encoded again, is the same bytes.
bool IsCanonical ( const std::string& bytes, std::vector < u32 >& codes ) {
	if ( memchr ( bytes.data (), 0, bytes.size ())) return false;
	std::vector < char > text = Exact ( bytes, true );
	codes.assign ( bytes.size () + 1, 0 );
	s32 count = UTF8ToCodePoints ( codes.data (), ( s32 )codes.size (), text.data (), -1 );
	codes.resize (( size_t )count );
	std::vector < char > encoded ( 4 * ( size_t )count + 1 );    // room for every character and the NUL
	s32 consumed = UTF8FromCodePoints ( encoded.data (), ( s32 )encoded.size (), codes.data (), count );
	return ( consumed == count ) && ( std::string ( encoded.data ()) == bytes );
}

//----------------------------------------------------------------//
void CheckEscaping ( const std::string& bytes, bool quote, s32 room ) {

	std::vector < char > text = Exact ( bytes, true );
	std::vector < char > small (( size_t )room );
	FUZZ_CHECK ( UTF8Escape ( small.data (), room, text.data (), quote ) <= room );
	FUZZ_CHECK ( UTF8Unescape ( small.data (), room, text.data ()) <= room );

	std::vector < u32 > codes;
	if ( !IsCanonical ( bytes, codes ) || !EscapesApart ( codes )) return;

	s32 size = ( s32 )bytes.size () * 10 + 1;
	std::vector < char > escaped (( size_t )size );
	s32 written = UTF8Escape ( escaped.data (), size, text.data (), quote );
	FUZZ_CHECK ( written < size );

	std::vector < char > unescaped ( bytes.size () + 1 );
	s32 back = UTF8Unescape ( unescaped.data (), ( s32 )unescaped.size (), escaped.data ());
	FUZZ_CHECK (( back == ( s32 )bytes.size ()) && ( memcmp ( unescaped.data (), bytes.data (), bytes.size ()) == 0 ));
}

} // namespace

//----------------------------------------------------------------//
extern "C" int LLVMFuzzerTestOneInput ( const uint8_t* data, size_t size ) {

	FuzzInput input ( data, size );
	uint8_t flags = input.Byte ();
	s32 room = input.Byte () % 24;
	u32 codePoint = input.U32 ();
	std::string bytes = input.Rest ();

	char encoded [ 4 ];
	s32 length = UTF8EncodeChar ( encoded, codePoint );
	FUZZ_CHECK ( length == ( codePoint <= 0x10FFFF ? UTF8SeqLength ( encoded ) : 0 ));
	if ( length ) {
		std::vector < char > text = Exact ( std::string ( encoded, ( size_t )length ), true );
		s32 index = 0;
		FUZZ_CHECK ( UTF8NextChar ( text.data (), index ) == codePoint );
		FUZZ_CHECK ( index == length );
	}
	std::vector < char > escapeBuffer (( size_t )room );
	UTF8EscapeChar ( escapeBuffer.data (), room, codePoint );

	std::vector < char > escapeText = Exact ( bytes, true );
	u32 read = 0;
	FUZZ_CHECK ( UTF8ReadEscape ( escapeText.data (), read ) >= 1 );

	CheckDecoding ( bytes );
	CheckEscaping ( bytes, flags & 1, room );
	UTF8IsLocaleUTF8 ( escapeText.data ());
	return 0;
}
