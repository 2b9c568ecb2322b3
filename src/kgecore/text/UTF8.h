#ifndef KGE_UTF8_H
#define KGE_UTF8_H

#include "zlcore/zl_types.h"

#include <cstdarg>

//================================================================//
// UTF-8 routines
//================================================================//
// Free functions over UTF-8 byte strings and arrays of 32-bit code points.
// Every text class reads its strings one character at a time through
// UTF8NextChar. Nothing is validated: a lead byte and the continuation
// bytes (10xxxxxx) after it decode by the same arithmetic whether the
// sequence is well formed or not, so malformed text gives odd code points,
// never an error. What the routines do guard against is reading or writing
// outside what they were given: strings end at their NUL (or at a span's
// size), writers stop at their buffer's size.
//
// Byte indices are signed 32-bit values the caller holds; the routines that
// take an index by reference move it.

// 1 plus the number of continuation bytes the lead byte announces (1 to 6).
s32             UTF8SeqLength           ( const char* lead );

// Decodes at most capacity - 1 characters into the array, then writes a 0
// code point; answers the count decoded. With a negative size (-1) the
// source ends at its NUL, otherwise after size bytes; a character cut by the
// end is not decoded. A lead byte announcing more than three continuation
// bytes (0xF8-0xFF) is a character of its own.
s32             UTF8ToCodePoints        ( u32* dest, s32 capacity, const char* src, s32 size );
// Encodes code points into the buffer: count of them, or up to a 0 code
// point when count is negative, then a NUL when a byte is left. A character
// that does not fit whole ends the writing without a NUL. Answers the count
// of code points consumed; those above 0x10FFFF write nothing.
s32             UTF8FromCodePoints      ( char* dest, s32 size, const u32* src, s32 count );
// The bytes of one code point (the buffer holds at least 4); 0 above 0x10FFFF.
s32             UTF8EncodeChar          ( char* dest, u32 codePoint );

// Character and byte positions; a character is its first byte and at most
// three continuation bytes after it, and counting stops at the NUL.
s32             UTF8ByteOffset          ( const char* str, s32 charCount );
s32             UTF8CharIndex           ( const char* str, s32 byteOffset );

// The character at the index, the index moved past it; at the NUL, 0 with
// the index one past the NUL. A character takes at most six bytes.
u32             UTF8NextChar            ( const char* str, s32& index );
// One character forward or back, at most four bytes; never back before 0.
void            UTF8StepForward         ( const char* str, s32& index );
void            UTF8StepBack            ( const char* str, s32& index );

bool            UTF8IsOctalDigit        ( char c );
bool            UTF8IsHexDigit          ( char c );

// One backslash escape, read from the text after the backslash; answers the
// characters consumed (at least 1).
s32             UTF8ReadEscape          ( const char* text, u32& codePoint );
// The source with its escapes resolved, as UTF-8; bytes 0x80-0xFF are
// copied as they are, so UTF-8 text passes through. Answers the bytes
// written before the NUL (written when room is left).
s32             UTF8Unescape            ( char* buf, s32 size, const char* src );
// The escaped form of one code point, as snprintf writes it: answers the
// length of the whole form even when the buffer is too small for it.
s32             UTF8EscapeChar          ( char* buf, s32 size, u32 codePoint );
// The escaped form of every character of the source; a double quote is
// escaped too when quote is set. An escape that does not fit whole ends the
// text. Answers the bytes written before the NUL (written when room is left).
s32             UTF8Escape              ( char* buf, s32 size, const char* src, bool quote );

// The first character equal to the code point: a pointer to its first byte
// and its character index; null, and the count of characters, when there is
// none. The span form reads size bytes, NUL bytes included.
const char*     UTF8FindChar            ( const char* str, u32 codePoint, s32& charIndex );
const char*     UTF8FindCharInSpan      ( const char* str, u32 codePoint, s32 size, s32& charIndex );

// Whether the locale name's code set (after its ".") is "UTF-8" or "utf8".
bool            UTF8IsLocaleUTF8        ( const char* locale );

// printf to standard output; answers the number of code points printed.
s32             UTF8Print               ( const char* format, ... );
s32             UTF8PrintV              ( const char* format, va_list args );

// The number of characters before the NUL, or before a character that
// decodes to 0 (an overlong form).
s32             UTF8Length              ( const char* str );

#endif
