/*
 * Checks the two halves of printf-style formatting through tables of cases. Matches compares a
 * format's conversions with a string of argument letters, and Format fills a format from an array
 * of KGELogArg. The second table also covers conversions that do not fit their argument, which
 * must come out as text.
 */
#include "kgecore/core/KGELogFormat.h"

#include <gtest/gtest.h>

namespace {

TEST ( KGELogFormatTest, FormatsAreCheckedAgainstArgumentLetters ) {

	struct Case {
		const char*     mFormat;
		// One letter per argument, in order: D goes with the integer conversions and %c, F with
		// the floating-point ones, S with %s, P with %p.
		const char*     mLetters;
		bool            mMatches;
	};
	const Case cases [] = {
		{ "Bad cast at position %d: unexpected '%s'", "DS", true },
		{ "TEXTURE: '%s' %10lu = %6.2fMB < %s", "SDFS", true },
		{ "KGEAction::Update(%p: %s [%s]) step %.2f ms took %.2f ms", "PSSFF", true },
		{ "only %s", "SDD", true },                 // fewer conversions than arguments
		{ "100%% done", "", true },
		{ "no arguments", "", true },
		{ "%c %i %u %x %X %o %hhd %lld %zu", "DDDDDDDDD", true },
		{ "%e %g %E %G %a %Lf", "FFFFFF", true },
		{ "%s", "D", false },                       // a string where an integer is given
		{ "%d", "S", false },
		{ "%f", "D", false },
		{ "%p", "S", false },
		{ "%s %s", "S", false },                    // more conversions than arguments
		{ "%n", "D", false },
		{ "%*d", "DD", false },
		{ "%1000d", "D", false },                   // widths beyond three digits
		{ "%.1000f", "F", false },
		{ "%lllld", "D", false },
		{ "%", "D", false },
		{ "%q", "D", false },
	};
	for ( const Case& c : cases ) {
		EXPECT_EQ ( KGELogFormat::Matches ( c.mFormat, c.mLetters ), c.mMatches ) << c.mFormat << " / " << c.mLetters;
	}
	// A null format is refused even with no arguments to match, where a text without conversions
	// passes.
	EXPECT_FALSE ( KGELogFormat::Matches ( nullptr, "" ));
}

TEST ( KGELogFormatTest, ConversionsTakeTheRealArgumentType ) {

	struct Case {
		const char*     mFormat;
		KGELogArg       mArg;
		const char*     mExpected;
	};
	int object = 0;
	const std::string owned = "owned";
	// The C library decides how a pointer looks, so the expected text is printed with the same %p.
	// The table keeps a pointer to this buffer.
	char pointerText [ 32 ];
	snprintf ( pointerText, sizeof ( pointerText ), "<%p>", ( void* )&object );

	const Case cases [] = {
		{ "%10lu|", KGELogArg ( 1048576u ), "   1048576|" },
		{ "%u", KGELogArg ( -1 ), "4294967295" },            // a 32-bit argument keeps its width
		{ "%llu", KGELogArg (( s64 )-1 ), "18446744073709551615" },
		{ "%d", KGELogArg ( 4294967295u ), "4294967295" },
		{ "%hd", KGELogArg ( -7 ), "-7" },
		{ "%05.1f", KGELogArg ( 2.25f ), "002.2" },
		{ "[%-4s]", KGELogArg ( "ab" ), "[ab  ]" },
		{ "%s", KGELogArg (( const char* )nullptr ), "(null)" },
		{ "%s", KGELogArg ( owned ), "owned" },
		{ "<%p>", KGELogArg (( const void* )&object ), pointerText },
		{ "%c", KGELogArg ( 'A' ), "A" },
		{ "%s", KGELogArg ( 5 ), "%s" },                     // wrong kind: copied as text
		{ "%d and %d", KGELogArg ( 5 ), "5 and %d" },        // no argument left
		{ "%999d|", KGELogArg ( 1 ), nullptr },              // long output needs no fixed buffer
	};
	for ( const Case& c : cases ) {
		std::string text = KGELogFormat::Format ( c.mFormat, &c.mArg, 1 );
		if ( c.mExpected ) {
			EXPECT_EQ ( text, c.mExpected ) << c.mFormat;
		}
		else {
			// A null mExpected marks the %999d case: 998 spaces and the digit fill the width, then
			// comes the bar.
			EXPECT_EQ ( text, std::string ( 998, ' ' ) + "1|" ) << c.mFormat;
		}
	}
	// %d finds no argument and stays, while %% still shrinks to one sign.
	EXPECT_EQ ( KGELogFormat::Format ( "%d%%", nullptr, 0 ), "%d%" );
}

} // namespace
