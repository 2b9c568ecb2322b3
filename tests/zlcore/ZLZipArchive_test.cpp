/*
 * Builds small archives with TestArchiveWriter, writes them to a temporary directory and checks
 * what ZLZipArchive makes of them. A test adds entries, builds the bytes, opens the written file
 * and then examines the resulting tree, either by lookup or as a flat listing from Describe. Open
 * answers 0 on success, and the tree is read after that. The cases cover the search for the end
 * record, name lookup, merging of directories, names that are skipped, and the pack format
 * measured against plain zip.
 */
#include "support/TempDir.h"
#include "support/TestArchiveWriter.h"
#include "zlcore/ZLZipArchive.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

class ZLZipArchiveTest : public ::testing::Test {
protected:

	// Declared before mArchive and so destroyed after it: members go in reverse order, and the
	// directory object outlives the archive opened from it.
	TempDir         mTemp;
	ZLZipArchive    mArchive;

	// Reuses the name a.zip, so a second call replaces the file of the first. The check is an
	// EXPECT because the ASSERT macros return without a value, which does not compile in a
	// function returning int.
	int Open ( const std::string& bytes ) {
		EXPECT_TRUE ( mTemp.Write ( "a.zip", bytes ));
		return mArchive.Open ( mTemp.Path ( "a.zip" ).c_str ());
	}

	// The tree as lines "dir/name size", in listing order.
	static void Describe ( const ZLZipDirEntry* dir, const std::string& prefix, std::vector < std::string >& lines ) {
		// A directory's name keeps its '/', so plain concatenation builds the path: "a/" and
		// "b.txt" give "a/b.txt". A directory is listed ahead of its contents, and subdirectories
		// ahead of files.
		for ( const ZLZipDirEntry* child = dir->mChildDirs; child; child = child->mNext ) {
			lines.push_back ( prefix + child->mName );
			Describe ( child, prefix + child->mName, lines );
		}
		for ( const ZLZipFileEntry* file = dir->mChildFiles; file; file = file->mNext ) {
			lines.push_back ( prefix + file->mName + " " + std::to_string ( file->mUncompressedSize ));
		}
	}
};

// The comment puts the start of the 22-byte end record 1022 bytes before the end of the file, so
// looking at the last 22 bytes alone would miss it.
TEST_F ( ZLZipArchiveTest, EndRecordIsFoundBehindALongComment ) {
	TestArchiveWriter writer;
	writer.AddFile ( "x.txt", "x" ).SetComment ( std::string ( 1000, 'c' ));
	ASSERT_EQ ( this->Open ( writer.Build ()), 0 );
	EXPECT_NE ( mArchive.FindFile ( "x.txt" ), nullptr );
	EXPECT_FALSE ( mArchive.IsPack ());
}

// The end record lies within the last 22 + 65,535 bytes, the longest comment
// included: it is found there, and not sought further back.
TEST_F ( ZLZipArchiveTest, EndRecordIsSoughtWhereAnArchiveCanHoldIt ) {
	const size_t longest = 0xffff;      // the longest comment a 16-bit length gives
	// The two failing rows each leave 65,536 bytes behind the record, one too many: 0 + 65,536 and
	// 1000 + 64,536. Comment and trailing bytes add up against the same limit.
	const struct { size_t mComment; size_t mTrailing; int mResult; } cases [] = {
		{ 0, 0, 0 },
		{ longest, 0, 0 },
		{ 0, longest, 0 },
		{ 0, longest + 1, -1 },
		{ 1000, longest - 999, -1 },
	};
	for ( const auto& c : cases ) {
		TestArchiveWriter writer;
		writer.AddFile ( "x.txt", "x" ).SetComment ( std::string ( c.mComment, 'c' ));
		// A new archive for each row, so that an entry found here cannot stem from an earlier row
		// that opened.
		ZLZipArchive archive;
		EXPECT_TRUE ( mTemp.Write ( "a.zip", writer.Build () + std::string ( c.mTrailing, 't' )));
		::testing::internal::CaptureStdout ();
		EXPECT_EQ ( archive.Open ( mTemp.Path ( "a.zip" ).c_str ()), c.mResult ) << c.mComment << " " << c.mTrailing;
		std::string printed = ::testing::internal::GetCapturedStdout ();
		// The message has to appear exactly when the open fails; a successful search prints
		// nothing of the kind.
		EXPECT_EQ ( printed.find ( "no end record" ) != std::string::npos, c.mResult != 0 ) << printed;
		EXPECT_EQ ( archive.FindFile ( "x.txt" ) != nullptr, c.mResult == 0 ) << c.mComment << " " << c.mTrailing;
	}
}

TEST_F ( ZLZipArchiveTest, LookupsIgnoreLetterCase ) {
	TestArchiveWriter writer;
	// The second name is stored with a leading '/', yet both files end up in the one directory
	// "a/".
	writer.AddFile ( "a/b.txt", "b" ).AddFile ( "/a/c.txt", "cc" );
	ASSERT_EQ ( this->Open ( writer.Build ()), 0 );

	ZLZipFileEntry* file = mArchive.FindFile ( "A/B.TXT" );
	ASSERT_NE ( file, nullptr );
	EXPECT_EQ ( file->mName, "b.txt" );
	EXPECT_EQ ( mArchive.FindFile ( "/a/C.txt" )->mUncompressedSize, 2u );   // one leading '/' is skipped
	// FindDir ignores what follows the last '/', so a file's path answers the directory holding
	// it.
	EXPECT_EQ ( mArchive.FindDir ( "a/b.txt" ), mArchive.FindDir ( "A/" ));
	EXPECT_EQ ( mArchive.FindDir ( "a/b.txt" )->mName, "a/" );
	EXPECT_EQ ( mArchive.FindDir ( "" ), mArchive.GetRoot ());

	EXPECT_EQ ( mArchive.FindFile ( "a/" ), nullptr );
	EXPECT_EQ ( mArchive.FindFile ( "" ), nullptr );
	EXPECT_EQ ( mArchive.FindFile ( nullptr ), nullptr );
	EXPECT_EQ ( mArchive.FindDir ( nullptr ), nullptr );
	// The directory part "b/" does not exist, and the lookup gives null, not the nearest parent.
	EXPECT_EQ ( mArchive.FindDir ( "b/x" ), nullptr );
}

TEST_F ( ZLZipArchiveTest, DirectoryEntriesMakeDirectoriesOnly ) {
	TestArchiveWriter writer;
	// "DIR/f.txt" joins the directory made as "dir/": names merge without regard to case and the
	// first spelling stays.
	writer.AddDirectory ( "dir/" ).AddDirectory ( "dir/sub/" ).AddFile ( "DIR/f.txt", "f" );
	ASSERT_EQ ( this->Open ( writer.Build ()), 0 );

	std::vector < std::string > lines;
	Describe ( mArchive.GetRoot (), "", lines );
	std::vector < std::string > expected = { "dir/", "dir/sub/", "dir/f.txt 1" };
	EXPECT_EQ ( lines, expected );
}

TEST_F ( ZLZipArchiveTest, NamesLeavingTheirDirectoryAreSkipped ) {
	TestArchiveWriter writer;
	// A component that is exactly "." or ".." drops the entry, while dots inside a longer name
	// such as "ok..txt" are harmless. "a/" is listed because that last file needs it.
	writer.AddFile ( "../escape.txt", "e" ).AddFile ( "a/./b.txt", "b" ).AddFile ( "a/..", "c" ).AddFile ( "a/ok..txt", "ok" );
	ASSERT_EQ ( this->Open ( writer.Build ()), 0 );

	std::vector < std::string > lines;
	Describe ( mArchive.GetRoot (), "", lines );
	std::vector < std::string > expected = { "a/", "a/ok..txt 2" };
	EXPECT_EQ ( lines, expected );
}

TEST_F ( ZLZipArchiveTest, PackArchiveHoldsTheSameTreeAsZip ) {
	TestArchiveWriter writer;
	// The entries added with false are stored at full length, which spreads the offsets of the
	// headers after them. Changing the sizes can leave only one kind of key, and the assertion
	// below then fails.
	writer.AddFile ( "a.txt", std::string ( 100, 'a' ), false )
		.AddFile ( "Maps/level1.lua", "return 1" ).AddDirectory ( "empty/" )
		.AddFile ( "maps/deep/x.bin", std::string ( 300, 'x' ), false ).AddFile ( "z.txt", "z" );

	TestArchiveWriter::Layout layout;
	std::string pack = writer.Build ( TestArchiveWriter::PACK, &layout );
	// Both kinds of name key occur: offsets with and without the top bit.
	bool highKey = false, fixedKey = false;
	// The conditional yields one of the two flags itself, not a copy, so the assignment sets that
	// flag: offset 0x87 sets highKey, offset 0x07 sets fixedKey.
	for ( size_t offset : layout.mLocalHeaders ) ( offset & 0x80 ? highKey : fixedKey ) = true;
	ASSERT_TRUE ( highKey && fixedKey );

	ASSERT_EQ ( this->Open ( writer.Build ( TestArchiveWriter::ZIP )), 0 );
	std::vector < std::string > zipLines;
	Describe ( mArchive.GetRoot (), "", zipLines );

	ZLZipArchive packed;
	ASSERT_TRUE ( mTemp.Write ( "a.pack", pack ));
	ASSERT_EQ ( packed.Open ( mTemp.Path ( "a.pack" ).c_str ()), 0 );
	EXPECT_TRUE ( packed.IsPack ());
	std::vector < std::string > packLines;
	Describe ( packed.GetRoot (), "", packLines );

	EXPECT_EQ ( packLines, zipLines );
	// Three directories (Maps/, Maps/deep/, empty/) and four files. The count also rules out two
	// listings that agree because both are empty.
	EXPECT_EQ ( zipLines.size (), 7u );
}

} // namespace
