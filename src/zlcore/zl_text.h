/*
 * Tells whether two C strings match regardless of letter case, over at most a given number of
 * bytes or up to their terminators.
 */
#ifndef ZL_TEXT_H
#define ZL_TEXT_H

#include <cctype>
#include <cstddef>

// Letter-case-blind comparisons of the file layer, byte by byte with tolower.

//----------------------------------------------------------------//
inline bool zl_same_text ( const char* a, const char* b, size_t length ) {
	for ( size_t i = 0; i < length; ++i ) {
		if ( tolower (( unsigned char )a [ i ]) != tolower (( unsigned char )b [ i ])) return false;
		// The bytes matched, so both strings end here and nothing after the terminators is read.
		if ( !a [ i ]) return true;
	}
	return true;
}

//----------------------------------------------------------------//
inline bool zl_same_text ( const char* a, const char* b ) {
	for ( ;; ++a, ++b ) {
		if ( tolower (( unsigned char )*a ) != tolower (( unsigned char )*b )) return false;
		if ( !*a ) return true;
	}
}

#endif
