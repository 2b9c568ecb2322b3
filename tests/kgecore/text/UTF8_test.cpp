/*
 * Checks how the UTF8 functions decode, encode, convert, step through, escape, search and print
 * text, ill-formed input and short buffers included. Many tests walk a table of cases, each with
 * its input and the exact return value and bytes expected. Source text mostly goes through Exact,
 * and Decode records what repeated UTF8NextChar calls give; output buffers are sized by the case
 * and often filled with a marker, so a stray or missing write shows up. The tests share only the
 * constant MIXED and these helpers, no changing state, so their order does not matter.
 */
#include "kgecore/text/UTF8.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

// "a", e acute, the euro sign and a face: 1, 2, 3 and 4 bytes.
const char* const MIXED = "a\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80";

//----------------------------------------------------------------//
// Bytes in a block of exactly their size (a NUL added only when asked), so
// the address sanitizer sees any read past them.
std::vector < char > Exact ( const std::string& bytes, bool nul = true ) {
	// The range copy takes bytes.size () characters, so an embedded NUL stays in, as in "a\0b"
	// with its 3 bytes. With nul false the block has no end mark, and the function under test must
	// stop at the size it was given.
	std::vector < char > block ( bytes.begin (), bytes.end ());
	if ( nul ) block.push_back ( 0 );
	return block;
}

//----------------------------------------------------------------//
// Every UTF8NextChar call until the NUL: each code point and the index after it.
std::vector < std::pair < u32, s32 >> Decode ( const std::string& bytes ) {
	std::vector < char > text = Exact ( bytes );
	std::vector < std::pair < u32, s32 >> calls;
	s32 index = 0;
	// The size counts the added NUL, so the last call decodes it and records { 0, size }: "A"
	// gives { 65, 1 } and { 0, 2 }. The loop relies on every call moving index forward.
	while ( index < ( s32 )text.size ()) {
		u32 code = UTF8NextChar ( text.data (), index );
		calls.push_back ({ code, index });
	}
	return calls;
}

typedef std::vector < std::pair < u32, s32 >> Calls;

//----------------------------------------------------------------//
TEST ( UTF8Test, NextCharDecodesWellAndIllFormedSequencesAlike ) {

	struct Case {
		const char*     mName;
		std::string     mBytes;
		// The pair for the closing NUL is part of the expectation, so each list is one longer than
		// the characters in mBytes.
		Calls           mCalls;
	};
	// Each code is the bytes read, joined by shifts of 6 and lessened by an offset for their
	// number: C3 A9 gives ( 0xC3 << 6 ) + 0xA9 - 0x3080 = 0xE9. The offset follows the bytes
	// found, not the length the lead byte promises, so E2 82 before the NUL gives 0x882. Sums wrap
	// at 32 bits: the stray run 80 80 gives 0x2080 - 0x3080 = 0xFFFFF000. "\x80" "A" is split
	// because the A would otherwise be taken as another hex digit.
	const Case cases [] = {
		{ "one letter", "A", {{ 65, 1 }, { 0, 2 }}},
		{ "two bytes", "\xC3\xA9", {{ 0xE9, 2 }, { 0, 3 }}},
		{ "three bytes", "\xE2\x82\xAC", {{ 0x20AC, 3 }, { 0, 4 }}},
		{ "four bytes", "\xF0\x9F\x98\x80", {{ 0x1F600, 4 }, { 0, 5 }}},
		{ "five bytes", "\xF8\x88\x80\x80\x80", {{ 0x200000, 5 }, { 0, 6 }}},
		{ "six bytes", "\xFC\x84\x80\x80\x80\x80", {{ 0x4000000, 6 }, { 0, 7 }}},
		{ "a stray continuation byte leads", "\x80" "A", {{ 0x80, 1 }, { 65, 2 }, { 0, 3 }}},
		{ "an overlong zero", std::string ( "\xC0\x80", 2 ), {{ 0, 2 }, { 0, 3 }}},
		{ "an overlong slash", "\xC0\xAF", {{ '/', 2 }, { 0, 3 }}},
		{ "seven continuation bytes: six bytes, then a stray run", "\xC3\x80\x80\x80\x80\x80\x80\x80",
			{{ ( 0xC3u << 30 ) + ( 0x80u << 24 ) + ( 0x80u << 18 ) + ( 0x80u << 12 ) + ( 0x80u << 6 ) + 0x80u - 0x82082080u, 6 },
			 {( 0x80u << 6 ) + 0x80u - 0x3080u, 8 }, { 0, 9 }}},
		{ "cut by the NUL", "\xE2\x82", {{ ( 0xE2u << 6 ) + 0x82u - 0x3080u, 2 }, { 0, 3 }}},
		{ "a lead byte alone", "\xFF", {{ 0xFF, 1 }, { 0, 2 }}},
	};
	for ( const Case& test : cases ) {
		EXPECT_EQ ( Decode ( test.mBytes ), test.mCalls ) << test.mName;
	}
}

//----------------------------------------------------------------//
TEST ( UTF8Test, EncodeCharWritesOneToFourBytesAndNothingBeyondTheRange ) {

	// Codes on both sides of each change of length. The surrogate 0xD800 is encoded like any other
	// three-byte code, and from 0x110000 on the length is 0.
	const struct { u32 mCode; s32 mLength; } cases [] = {
		{ 0x7F, 1 }, { 0x80, 2 }, { 0x7FF, 2 }, { 0x800, 3 }, { 0xD800, 3 }, { 0xFFFF, 3 },
		{ 0x10000, 4 }, { 0x10FFFF, 4 }, { 0x110000, 0 }, { 0xFFFFFFFF, 0 },
	};
	for ( const auto& test : cases ) {
		// Exactly the longest encoding, with no room for a NUL; the decoding below therefore works
		// on a string copy, whose c_str () supplies one.
		char bytes [ 4 ] = { 0 };
		// An assertion rather than an expectation, because mLength is used next as the number of
		// bytes to copy.
		ASSERT_EQ ( UTF8EncodeChar ( bytes, test.mCode ), test.mLength ) << std::hex << test.mCode;
		if ( test.mLength ) {
			s32 index = 0;
			std::string text ( bytes, ( size_t )test.mLength );
			EXPECT_EQ ( UTF8NextChar ( text.c_str (), index ), test.mCode );
			EXPECT_EQ ( UTF8SeqLength ( bytes ), test.mLength );
		}
	}
}

//----------------------------------------------------------------//
TEST ( UTF8Test, ToCodePointsStopsAtTheCapacityTheSizeOrTheNul ) {

	struct Case {
		const char*     mName;
		std::string     mBytes;
		s32             mSize;          // -1: to the NUL
		// Counted in code points with the closing 0 included, so 3 leaves room for two characters.
		s32             mCapacity;
		std::vector < u32 > mCodes;     // the terminating 0 included
	};
	// The characters of MIXED start at bytes 0, 1, 3 and 6. A size of 5 ends inside the euro sign,
	// which is then dropped whole, while 6 takes it in. With a size given, a 0 in the source is a
	// character like others. F8 80 gives two codes here, whereas UTF8NextChar would join the
	// bytes.
	const Case cases [] = {
		{ "to the NUL", MIXED, -1, 10, { 'a', 0xE9, 0x20AC, 0x1F600, 0 }},
		{ "capacity 1 holds only the 0", MIXED, -1, 1, { 0 }},
		{ "capacity 3 holds two", MIXED, -1, 3, { 'a', 0xE9, 0 }},
		{ "a size cutting a character", MIXED, 5, 10, { 'a', 0xE9, 0 }},
		{ "a size holding it", MIXED, 6, 10, { 'a', 0xE9, 0x20AC, 0 }},
		{ "a sized source reads NULs", std::string ( "a\0b", 3 ), 3, 10, { 'a', 0, 'b', 0 }},
		{ "a character cut by the NUL", "a\xE2\x82", -1, 10, { 'a', 0 }},
		{ "lead bytes past F7 are characters of their own", "\xF8\x80" "b", -1, 10, { 0xF8, 0x80, 'b', 0 }},
	};
	for ( const Case& test : cases ) {
		// Sized sources get no NUL, so the size alone has to end the reading.
		std::vector < char > source = Exact ( test.mBytes, test.mSize < 0 );
		// The fill value differs from every expected code, so an entry left unwritten, the closing
		// 0 included, fails the comparison.
		std::vector < u32 > codes (( size_t )test.mCapacity, 0xAAAAAAAA );
		s32 count = UTF8ToCodePoints ( codes.data (), test.mCapacity, source.data (), test.mSize );
		EXPECT_EQ ( count, ( s32 )test.mCodes.size () - 1 ) << test.mName;
		// Cuts off the capacity behind the closing 0, which would otherwise make the vectors
		// differ in length.
		codes.resize ( test.mCodes.size ());
		EXPECT_EQ ( codes, test.mCodes ) << test.mName;
	}
	// A null destination is accepted together with a capacity of 0.
	EXPECT_EQ ( UTF8ToCodePoints ( nullptr, 0, MIXED, -1 ), 0 );
}

//----------------------------------------------------------------//
TEST ( UTF8Test, FromCodePointsWritesWholeCharactersAndTheNulWhenThereIsRoom ) {

	struct Case {
		const char*     mName;
		std::vector < u32 > mCodes;
		// With -1 the codes are read up to a 0 among them, which is not counted as consumed.
		s32             mCount;
		s32             mSize;
		// Code points taken from the source, not bytes written: all of MIXED counts 4 for its 10
		// bytes.
		s32             mConsumed;
		std::string     mWritten;       // with its NUL when one is written
	};
	// In the third case "A" leaves one byte free and e acute needs two, so writing ends there and
	// the free byte stays untouched, without a NUL. The code 0x110000 counts as consumed although
	// it adds no byte, hence 3 consumed for "ab".
	const Case cases [] = {
		{ "room for all and the NUL", { 'a', 0xE9, 0x20AC, 0x1F600 }, 4, 11, 4, std::string ( MIXED ) + '\0' },
		{ "up to the 0 code point", { 'a', 0xE9, 0, 'b' }, -1, 8, 2, std::string ( "a\xC3\xA9" ) + '\0' },
		{ "a character that does not fit ends it without a NUL", { 0x41, 0xE9 }, 2, 2, 1, "A" },
		{ "exactly full: no NUL", { 'a', 'b' }, 2, 2, 2, "ab" },
		{ "beyond the range is consumed and writes nothing", { 'a', 0x110000, 'b' }, 3, 4, 3, std::string ( "ab" ) + '\0' },
		{ "no room", { 'a' }, 1, 0, 0, "" },
	};
	for ( const Case& test : cases ) {
		std::vector < char > buffer (( size_t )test.mSize, '#' );
		EXPECT_EQ ( UTF8FromCodePoints ( buffer.data (), test.mSize, test.mCodes.data (), test.mCount ), test.mConsumed ) << test.mName;
		EXPECT_EQ ( std::string ( buffer.data (), test.mWritten.size ()), test.mWritten ) << test.mName;
		// The bytes behind the expected output must still hold the fill, which proves that nothing
		// was written past the end or past the NUL.
		for ( size_t i = test.mWritten.size (); i < buffer.size (); ++i ) {
			EXPECT_EQ ( buffer [ i ], '#' ) << test.mName << " wrote at " << i;
		}
	}
}

//----------------------------------------------------------------//
TEST ( UTF8Test, PositionsCountCharactersOfAtMostFourBytes ) {

	std::vector < char > text = Exact ( MIXED );
	// Characters end at bytes 1, 3, 6 and 10. A count beyond the text gives the offset of the NUL,
	// and a negative one gives 0.
	const struct { s32 mChars; s32 mBytes; } offsets [] = { { 0, 0 }, { 1, 1 }, { 2, 3 }, { 3, 6 }, { 4, 10 }, { 9, 10 }, { -1, 0 } };
	for ( const auto& test : offsets ) {
		EXPECT_EQ ( UTF8ByteOffset ( text.data (), test.mChars ), test.mBytes ) << test.mChars;
	}
	// A byte inside a character counts that character as well: byte 2 lies within e acute and
	// gives 2, byte 4 within the euro sign gives 3. Past the end the result stays at the length,
	// 4.
	const struct { s32 mBytes; s32 mChars; } indices [] = { { 0, 0 }, { 1, 1 }, { 2, 2 }, { 4, 3 }, { 10, 4 }, { 99, 4 } };
	for ( const auto& test : indices ) {
		EXPECT_EQ ( UTF8CharIndex ( text.data (), test.mBytes ), test.mChars ) << test.mBytes;
	}
	// Five continuation bytes after a lead: the character ends after three.
	std::vector < char > long_ = Exact ( "\xC3\x80\x80\x80\x80\x80" );
	// The lead and three continuation bytes make the first character, ending at 4; the two bytes
	// left over form the second, ending at 6.
	EXPECT_EQ ( UTF8ByteOffset ( long_.data (), 1 ), 4 );
	EXPECT_EQ ( UTF8ByteOffset ( long_.data (), 2 ), 6 );
	EXPECT_EQ ( UTF8Length ( text.data ()), 4 );
	// The overlong pair C0 80 decodes to 0 and ends the count like a real NUL, so the "b" behind
	// it is not reached.
	EXPECT_EQ ( UTF8Length ( Exact ( std::string ( "a\xC0\x80" "b", 4 )).data ()), 1 );
}

//----------------------------------------------------------------//
TEST ( UTF8Test, StepsGoCharacterByCharacterAndNeverBeforeTheStart ) {

	std::vector < char > text = Exact ( MIXED );
	std::vector < s32 > forward;
	for ( s32 index = 0; index < 10; ) {
		UTF8StepForward ( text.data (), index );
		forward.push_back ( index );
	}
	EXPECT_EQ ( forward, std::vector < s32 >({ 1, 3, 6, 10 }));

	std::vector < s32 > back;
	// Starts on the NUL at byte 10 and visits the same boundaries as the forward walk, in reverse,
	// down to 0.
	for ( s32 index = 10; index > 0; ) {
		UTF8StepBack ( text.data (), index );
		back.push_back ( index );
	}
	EXPECT_EQ ( back, std::vector < s32 >({ 6, 3, 1, 0 }));

	s32 index = 0;
	UTF8StepBack ( text.data (), index );
	EXPECT_EQ ( index, 0 );
	// With continuation bytes alone before the "A" there is no lead byte to stop at, so the step
	// runs back to the start of the text.
	std::vector < char > stray = Exact ( "\x80\x80" "A" );
	index = 2;
	UTF8StepBack ( stray.data (), index );
	EXPECT_EQ ( index, 0 );
}

//----------------------------------------------------------------//
TEST ( UTF8Test, ReadEscapeTakesNamedOctalAndHexadecimalEscapes ) {

	// The text begins after the backslash, and mConsumed counts from there. An "x" takes at most
	// two digits, an octal escape three, "u" four and "U" eight, so "7777" yields 0777 = 511 and
	// leaves the last 7. A letter without digits behind it stands for itself. Empty text still
	// reports 1 with code 0, which would carry a caller past the NUL, so the end has to be tested
	// before stepping on.
	const struct { const char* mText; s32 mConsumed; u32 mCode; } cases [] = {
		{ "x41", 3, 0x41 }, { "xyz", 1, 'x' }, { "x4142", 3, 0x41 }, { "101", 3, 65 }, { "7777", 3, 511 },
		{ "8", 1, '8' }, { "U0001F600", 9, 0x1F600 }, { "u00e9z", 5, 0xE9 }, { "u", 1, 'u' }, { "UFFFFFFFFF", 9, 0xFFFFFFFF },
		{ "n", 1, 10 }, { "t", 1, 9 }, { "r", 1, 13 }, { "b", 1, 8 }, { "f", 1, 12 }, { "v", 1, 11 }, { "a", 1, 7 },
		{ "\"", 1, '"' }, { "\xE9", 1, 0xE9 }, { "", 1, 0 },
	};
	for ( const auto& test : cases ) {
		std::vector < char > text = Exact ( test.mText );
		// A start value that no case expects, so a call that leaves code unset is noticed, even
		// where 0 is expected.
		u32 code = 0xAAAAAAAA;
		EXPECT_EQ ( UTF8ReadEscape ( text.data (), code ), test.mConsumed ) << test.mText;
		EXPECT_EQ ( code, test.mCode ) << test.mText;
	}
	EXPECT_TRUE ( UTF8IsOctalDigit ( '7' ));
	EXPECT_FALSE ( UTF8IsOctalDigit ( '8' ));
	EXPECT_TRUE ( UTF8IsHexDigit ( 'f' ));
	EXPECT_TRUE ( UTF8IsHexDigit ( 'F' ));
	EXPECT_FALSE ( UTF8IsHexDigit ( 'g' ));
}

//----------------------------------------------------------------//
TEST ( UTF8Test, UnescapeWritesUtf8AndStopsAtTheBufferSize ) {

	struct Case {
		const char*     mName;
		const char*     mSource;
		s32             mSize;
		// Bytes written without the NUL.
		s32             mWritten;
		std::string     mBytes;         // with its NUL when one is written
	};
	const Case cases [] = {
		{ "escapes", "a\\tb\\u00e9\\101", 16, 6, std::string ( "a\tb\xC3\xA9" "A" ) + '\0' },
		{ "UTF-8 passes through", "caf\xC3\xA9", 8, 5, std::string ( "caf\xC3\xA9" ) + '\0' },
		{ "a trailing backslash stands for itself", "a\\", 4, 2, std::string ( "a\\" ) + '\0' },
		{ "a character that does not fit ends it", "ab\\u00e9", 3, 2, std::string ( "ab" ) + '\0' },
		{ "exactly full: no NUL", "abc", 3, 3, "abc" },
		{ "no room", "abc", 0, 0, "" },
	};
	for ( const Case& test : cases ) {
		std::vector < char > source = Exact ( test.mSource );
		std::vector < char > buffer (( size_t )test.mSize, '#' );
		EXPECT_EQ ( UTF8Unescape ( buffer.data (), test.mSize, source.data ()), test.mWritten ) << test.mName;
		EXPECT_EQ ( std::string ( buffer.data (), test.mBytes.size ()), test.mBytes ) << test.mName;
	}
}

//----------------------------------------------------------------//
TEST ( UTF8Test, EscapeCharFormsEachRangeAndReportsTheFullLength ) {

	const struct { u32 mCode; const char* mForm; } cases [] = {
		{ 9, "\\t" }, { 7, "\\a" }, { 13, "\\r" }, { 0x7F, "\\x7F" }, { 0, "\\x0" }, { 0x1B, "\\x1B" },
		{ 0xE9, "\\u00E9" }, { 0xFFFF, "\\uFFFF" }, { 0x1F600, "\\U0001F600" }, { 65, "A" }, { '\\', "\\\\" }, { '"', "\"" },
	};
	for ( const auto& test : cases ) {
		char buffer [ 16 ];
		EXPECT_EQ ( UTF8EscapeChar ( buffer, sizeof ( buffer ), test.mCode ), ( s32 )strlen ( test.mForm )) << test.mCode;
		EXPECT_STREQ ( buffer, test.mForm ) << test.mCode;
	}
	std::vector < char > small ( 3 );
	// The result is the length the whole form needs, as with snprintf, although three bytes hold
	// just two characters and the NUL. A null buffer of size 0 can thus be used to measure.
	EXPECT_EQ ( UTF8EscapeChar ( small.data (), 3, 0xE9 ), 6 );
	EXPECT_STREQ ( small.data (), "\\u" );
	EXPECT_EQ ( UTF8EscapeChar ( nullptr, 0, 0xE9 ), 6 );
}

//----------------------------------------------------------------//
TEST ( UTF8Test, EscapeLeavesOutAnEscapeThatDoesNotFitWhole ) {

	struct Case {
		const char*     mName;
		bool            mQuote;
		s32             mSize;
		s32             mWritten;
		std::string     mBytes;         // with its NUL when one is written
	};
	const char* source = "a\"b\t\xC3\xA9";
	const Case cases [] = {
		{ "quotes escaped", true, 16, 12, std::string ( "a\\\"b\\t\\u00E9" ) + '\0' },
		{ "quotes kept", false, 16, 11, std::string ( "a\"b\\t\\u00E9" ) + '\0' },
		{ "exactly up to the tab: no NUL", false, 5, 5, "a\"b\\t" },
		{ "the last escape left out", false, 7, 5, std::string ( "a\"b\\t" ) + '\0' },
		{ "no room", false, 0, 0, "" },
	};
	for ( const Case& test : cases ) {
		std::vector < char > text = Exact ( source );
		std::vector < char > buffer (( size_t )test.mSize, '#' );
		EXPECT_EQ ( UTF8Escape ( buffer.data (), test.mSize, text.data (), test.mQuote ), test.mWritten ) << test.mName;
		EXPECT_EQ ( std::string ( buffer.data (), test.mBytes.size ()), test.mBytes ) << test.mName;
	}
}

//----------------------------------------------------------------//
TEST ( UTF8Test, FindCharGivesThePlaceAndIndexOrTheCount ) {

	std::vector < char > text = Exact ( MIXED );
	s32 index = -1;
	// The pointer is a byte position, the index a count of characters: the euro sign starts at
	// byte 3 and is character 2.
	EXPECT_EQ ( UTF8FindChar ( text.data (), 0x20AC, index ), text.data () + 3 );
	EXPECT_EQ ( index, 2 );
	EXPECT_EQ ( UTF8FindChar ( text.data (), 'z', index ), nullptr );
	// A miss still sets index, to the number of characters searched.
	EXPECT_EQ ( index, 4 );

	std::vector < char > span = Exact ( std::string ( "a\0b", 3 ), false );
	// The span is measured in bytes and a NUL inside does not end it, so the "b" behind it is
	// found.
	EXPECT_EQ ( UTF8FindCharInSpan ( span.data (), 'b', 3, index ), span.data () + 2 );
	EXPECT_EQ ( index, 2 );
	// The span ends inside the euro sign, which then decodes otherwise.
	std::vector < char > cut = Exact ( "a\xE2\x82", false );
	EXPECT_EQ ( UTF8FindCharInSpan ( cut.data (), 0x20AC, 3, index ), nullptr );
	// E2 82 counts as one character, which makes two with the "a" although the span has three
	// bytes.
	EXPECT_EQ ( index, 2 );
}

//----------------------------------------------------------------//
TEST ( UTF8Test, LocaleNamesAreUtf8ByTheirCodeSet ) {

	// What counts is the part between the dot and an "@" or "+", and it must be exactly UTF-8 or
	// utf8, case included. A dot behind the "@" does not start a code set, and a null name is
	// simply not UTF-8.
	const struct { const char* mName; bool mUTF8; } cases [] = {
		{ "en_US.UTF-8", true }, { "de_DE.utf8", true }, { "sr_RS.utf8@latin", true }, { "en_US.UTF-8+x", true },
		{ "C", false }, { "en_US.UTF8", false }, { "en_US.utf-8", false }, { "sr_RS@latin.UTF-8", false },
		{ "en_US.ISO-8859-1", false }, { "", false }, { nullptr, false },
	};
	for ( const auto& test : cases ) {
		EXPECT_EQ ( UTF8IsLocaleUTF8 ( test.mName ), test.mUTF8 ) << ( test.mName ? test.mName : "null" );
	}
}

//----------------------------------------------------------------//
TEST ( UTF8Test, PrintWritesTheTextAndCountsItsCodePoints ) {

	// Both prints go into one capture, which GetCapturedStdout ends, so it is read once after them
	// and holds their texts back to back.
	testing::internal::CaptureStdout ();
	// The text has four bytes but three code points, and the latter are returned.
	EXPECT_EQ ( UTF8Print ( "%s-%d", "\xC3\xA9", 5 ), 3 );
	// Long enough to show that a long formatted text comes out whole, without being cut.
	std::string longText ( 700, 'x' );
	EXPECT_EQ ( UTF8Print ( "%s!", longText.c_str ()), 701 );
	EXPECT_EQ ( testing::internal::GetCapturedStdout (), "\xC3\xA9-5" + longText + "!" );
}

} // namespace
