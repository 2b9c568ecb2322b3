/*
 * Converts one base64 group at a time in either direction. Encoding packs three bytes into a
 * 24-bit word and cuts it into four 6-bit indexes into the alphabet; decoding looks the characters
 * up in a reverse table built from that same alphabet and unpacks the word. Nothing is kept
 * between groups, so callers do the grouping.
 */
#include "uslscore/stream/USBase64.h"

#include <cstring>

namespace {

const char sAlphabet [] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
const u8 NOT_BASE64 = 0xff;

struct ReverseTable {
	u8 mValues [ 256 ];
	ReverseTable () {
		for ( u32 i = 0; i < 256; ++i ) this->mValues [ i ] = NOT_BASE64;
		for ( u32 i = 0; i < 64; ++i ) this->mValues [( u8 )sAlphabet [ i ]] = ( u8 )i;
	}
};

const ReverseTable sReverse;

} // namespace

//================================================================//
// USBase64
//================================================================//

//----------------------------------------------------------------//
void USBase64::EncodeGroup ( const u8* bytes, u32 count, char* group ) {

	u32 word = 0;
	for ( u32 i = 0; i < 3; ++i ) {
		word = ( word << 8 ) | ( i < count ? bytes [ i ] : 0 );
	}
	for ( u32 i = 0; i < 4; ++i ) {
		// A group of count bytes needs count + 1 characters: the single byte 0x4D gives the word
		// 0x4D0000, indexes 19 and 16, and so "TQ==".
		group [ i ] = i <= count ? sAlphabet [( word >> ( 18 - 6 * i )) & 0x3f ] : '=';
	}
}

//----------------------------------------------------------------//
u32 USBase64::DecodeGroup ( const char* group, u8* bytes ) {

	if ( group [ 0 ] == '=' ) {
		return memcmp ( group, "====", 4 ) ? INVALID_GROUP : 0;
	}
	// An '=' in the second place still counts as data here, so the lookup below refuses it.
	u32 count = group [ 2 ] == '=' ? 1 : group [ 3 ] == '=' ? 2 : 3;

	u32 word = 0;
	for ( u32 i = 0; i < 4; ++i ) {
		u8 value = 0;
		if ( i <= count ) {
			value = sReverse.mValues [( u8 )group [ i ]];
			if ( value == NOT_BASE64 ) return INVALID_GROUP;
		}
		else if ( group [ i ] != '=' ) {
			return INVALID_GROUP;
		}
		word = ( word << 6 ) | value;
	}
	for ( u32 i = 0; i < count; ++i ) {
		bytes [ i ] = ( u8 )( word >> ( 16 - 8 * i ));
	}
	return count;
}
