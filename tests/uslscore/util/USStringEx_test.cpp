/*
 * Checks USStringEx piece by piece: formatting, number conversion, hex, splitting, clipping,
 * replacing and searching. Expected results are written out as literals, with the edge cases
 * beside the plain ones.
 */
#include "uslscore/util/USStringEx.h"

#include <gtest/gtest.h>

namespace {

TEST ( USStringEx, AppendFormatGrowsForLongResults ) {
	// The result has 1 + 3000 + 2 = 3003 characters, and the "<" already there has to survive the
	// growth.
	std::string word ( 3000, 'q' );
	USStringEx text ( "<" );
	text.AppendFormat ( "%s>%d", word.c_str (), 7 );
	EXPECT_EQ ( text, "<" + word + ">7" );
}

TEST ( USStringEx, NumbersToText ) {
	struct Case { int mValue; int mRadix; const char* mText; };
	// Hex is padded to eight digits and shows -1 as its 32-bit pattern. Radix 2 falls back to
	// decimal, so 7 stays "7" and not "111".
	const Case cases [] = {
		{ 255, 16, "000000FF" }, { -1, 16, "FFFFFFFF" }, { 8, 8, "10" }, { -42, 10, "-42" }, { 7, 2, "7" },
	};
	USStringEx text;
	for ( const Case& c : cases ) {
		EXPECT_EQ ( text.FromInt ( c.mValue, c.mRadix ), c.mText );
	}
	EXPECT_EQ ( text.FromDouble ( 1.5 ), "1.500000" );
}

TEST ( USStringEx, TextToNumbers ) {
	EXPECT_EQ ( USStringEx ( "42abc" ).ToInt (), 42 );
	// Text without leading digits gives 0, the same as a real "0".
	EXPECT_EQ ( USStringEx ( "junk" ).ToInt (), 0 );
	EXPECT_DOUBLE_EQ ( USStringEx ( "2.25" ).ToDouble (), 2.25 );
	EXPECT_FLOAT_EQ ( USStringEx ( "0.1" ).ToFloat (), 0.1f );
}

TEST ( USStringEx, HexEncodeUsesTwoUpperCaseDigitsPerByte ) {
	const u8 bytes [] = { 0x0a, 0xff, 0x00 };
	// The old content is replaced, and the count of 2 leaves the third byte out.
	EXPECT_EQ ( USStringEx ( "old" ).HexEncode ( bytes, 2 ), "0AFF" );
	EXPECT_EQ ( USStringEx ().HexEncode ( bytes, 3 ), "0AFF00" );
}

TEST ( USStringEx, TokenizeNeverGivesEmptyTokens ) {
	struct Case { const char* mText; const char* mDelimiters; std::vector < USStringEx > mTokens; };
	// Each character of the delimiters separates by itself; with none the whole text is one token.
	const Case cases [] = {
		{ ",a,,b,", ",", { "a", "b" }},
		{ "", ",", {}},
		{ ",,,", ",", {}},
		{ "one two\tthree", " \t", { "one", "two", "three" }},
		{ "whole", "", { "whole" }},
	};
	for ( const Case& c : cases ) {
		std::vector < USStringEx > tokens;
		USStringEx ( c.mText ).Tokenize ( tokens, c.mDelimiters );
		EXPECT_EQ ( tokens, c.mTokens ) << c.mText;
	}
}

TEST ( USStringEx, ClipsHoldToTheText ) {
	USStringEx text ( "kavogame" );
	// The end index is exclusive: 2 to 4 takes characters 2 and 3. An end past the text is cut
	// back, and a start past the text or the end gives "".
	EXPECT_EQ ( text.Clip ( 2, 4 ), "vo" );
	EXPECT_EQ ( text.ClipToFront ( 4 ), "kavo" );
	EXPECT_EQ ( text.ClipToBack ( 4 ), "game" );
	EXPECT_EQ ( text.Clip ( 6, 100 ), "me" );
	EXPECT_EQ ( text.Clip ( 20, 30 ), "" );
	EXPECT_EQ ( text.Clip ( 5, 2 ), "" );
	EXPECT_EQ ( text.ClipToBack ( 100 ), "" );
}

TEST ( USStringEx, CharactersAndCase ) {
	USStringEx text ( "Path\\To\\File.TXT" );
	text.Replace ( '\\', '/' );
	EXPECT_EQ ( text, "Path/To/File.TXT" );
	text.ToLower ();
	EXPECT_EQ ( text, "path/to/file.txt" );
	text.ToUpper ();
	EXPECT_EQ ( text, "PATH/TO/FILE.TXT" );
	EXPECT_EQ ( text.GetChar ( 0 ), 'P' );
	EXPECT_EQ ( text.GetChar ( 100 ), 0 );
	EXPECT_EQ ( text.FindFirstOf ( "/." ), 4u );
	EXPECT_EQ ( text.FindFirstOf ( "/.", 5 ), 7u );
	// The argument is a set of characters, not a word.
	EXPECT_EQ ( text.FindFirstNotOf ( "PATH" ), 4u );
	EXPECT_EQ ( text.FindFirstOf ( "#" ), std::string::npos );

	// Six bytes with a zero in the middle: the '-' behind it must change too, so Replace has to go
	// by the length.
	USStringEx withNul ( std::string ( "a-b\0-c", 6 ));
	withNul.Replace ( '-', '+' );
	EXPECT_EQ ( withNul, std::string ( "a+b\0-c", 6 ));
}

} // namespace
