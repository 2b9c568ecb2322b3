/*
 * Checks which characters zl_fscanf takes for each conversion and which it leaves unread, on a
 * plain file and, for the float case, also on an entry of a mounted archive. Each test gets its
 * file from Open and scans it; where the position matters, Rest reads on from there, so a reader
 * that takes one character too many shows as a shorter remainder. The table at the end feeds one
 * format per case into a single unsigned target.
 */
#include "support/FileSystemFixture.h"
#include "zlcore/zl_file.h"

#include <gtest/gtest.h>

#include <string>

namespace {

class ZLFscanfTest : public FileSystemFixture {
protected:

	// Opens a real file, or an archive entry, holding the text.
	ZLFile* Open ( const std::string& text, bool inArchive ) {
		if ( !inArchive ) {
			EXPECT_TRUE ( mTemp.Write ( "in.txt", text ));
			return zl_fopen ( "in.txt", "rb" );
		}
		TestArchiveWriter writer;
		writer.AddFile ( "in.txt", text + std::string ( 9000, ' ' ));      // large enough to stream
		std::string archive = this->WriteArchive ( "in.zip", writer );
		EXPECT_EQ ( zl_mount_virtual ( "data", archive.c_str ()), 0 );
		return zl_fopen ( "data/in.txt", "rb" );
	}

	static std::string Rest ( ZLFile* file, size_t count ) {
		// The string gets its full length first so that zl_fread can write into it, then is cut to
		// the count really read. A short remainder therefore compares equal without trailing
		// zeros.
		std::string rest ( count, '\0' );
		rest.resize ( zl_fread ( &rest [ 0 ], 1, count, file ));
		return rest;
	}
};

TEST_F ( ZLFscanfTest, FloatTakesOnlyAWholeExponent ) {
	for ( bool inArchive : { false, true }) {
		ZLFile* file = this->Open ( "3.5e+x", inArchive );
		ASSERT_NE ( file, nullptr );
		double value = 0.0;
		EXPECT_EQ ( zl_fscanf ( file, "%lf", &value ), 1 );
		EXPECT_EQ ( value, 3.5 );
		// Asks for just three characters because the archive entry goes on with 9000 blanks after
		// the text.
		EXPECT_EQ ( Rest ( file, 3 ), "e+x" ) << inArchive;
		zl_fclose ( file );
	}
}

TEST_F ( ZLFscanfTest, BlanksInTheFormatMatchBlanksExactly ) {
	ZLFile* file = this->Open ( "12 34", false );
	int a = 0, b = 0;
	EXPECT_EQ ( zl_fscanf ( file, "%d %d", &a, &b ), 2 );
	EXPECT_EQ ( a, 12 );
	EXPECT_EQ ( b, 34 );
	zl_fclose ( file );

	// A blank in the format takes one blank, where the standard fscanf would take a whole run, and
	// %d skips none itself. It meets the second blank, so b keeps its 0.
	file = this->Open ( "12  34", false );
	a = b = 0;
	EXPECT_EQ ( zl_fscanf ( file, "%d %d", &a, &b ), 1 );          // the second blank is no digit
	EXPECT_EQ ( b, 0 );
	zl_fclose ( file );
}

TEST_F ( ZLFscanfTest, StringsDoNotSkipLeadingBlanks ) {
	ZLFile* file = this->Open ( "  word", false );
	char word [ 16 ] = "untouched";
	EXPECT_EQ ( zl_fscanf ( file, "%s", word ), 0 );
	EXPECT_STREQ ( word, "untouched" );
	zl_fclose ( file );

	file = this->Open ( "alpha\tbeta gamma", false );
	char first [ 16 ], second [ 4 ], third [ 16 ];
	// With no blanks in the format, these tokens come out only if %s also takes the blank that
	// ends it: "alpha" and the tab, then "bet", then %*s drops "a" and the space, leaving "gamma".
	// The dropped token is not counted, hence 3.
	EXPECT_EQ ( zl_fscanf ( file, "%s%3s%*s%s", first, second, third ), 3 );
	EXPECT_STREQ ( first, "alpha" );
	EXPECT_STREQ ( second, "bet" );                                 // the width bounds the store
	EXPECT_STREQ ( third, "gamma" );
	zl_fclose ( file );
}

struct ScanCase {
	const char*     mText;
	const char*     mFormat;
	int             mAssigned;
	unsigned        mValue;
	const char*     mRest;
};

// A mismatch treats literals and conversions differently: "kez=4" loses the k, the e and the
// mismatching z, so "=4" remains, while %d on "q1" takes nothing. Where nothing is assigned,
// mValue is 0 because the target starts at 0.
const ScanCase sScanCases [] = {
	{ "0x1Fz",      "%x",       1,  0x1f,   "z" },
	{ "ff;",        "%X",       1,  0xff,   ";" },
	{ "0;",         "%x",       1,  0,      ";" },
	{ "-17.",       "%d",       1,  ( unsigned )-17, "." },
	{ "5,6",        "%*d,%u",   1,  6,      "" },
	{ "9-9x",       "%d",       1,  9,      "x" },      // signs anywhere belong to the token
	{ "q1",         "%d",       0,  0,      "q1" },
	{ "key=4",      "key=%o",   1,  4,      "" },
	{ "kez=4",      "key=%o",   0,  0,      "=4" },
	{ "%5",         "%%%d",     0,  0,      "%5" },     // an unknown conversion ends the scan
};

TEST_F ( ZLFscanfTest, ReadersTakeTheirTokensAndGiveBackTheRest ) {
	for ( const ScanCase& test : sScanCases ) {
		ZLFile* file = this->Open ( test.mText, false );
		ASSERT_NE ( file, nullptr );
		unsigned value = 0;
		int assigned = zl_fscanf ( file, test.mFormat, &value );
		EXPECT_EQ ( assigned, test.mAssigned ) << test.mText;
		EXPECT_EQ ( value, test.mValue ) << test.mText;
		EXPECT_EQ ( Rest ( file, 16 ), test.mRest ) << test.mText;
		zl_fclose ( file );
	}
}

} // namespace
