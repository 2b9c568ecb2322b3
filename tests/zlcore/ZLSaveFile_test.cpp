#include "support/FileSystemFixture.h"
#include "support/SmallDisk.h"
#include "zlcore/ZLSaveFile.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <climits>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

namespace {

class ZLSaveFileTest : public FileSystemFixture {
protected:

	// The names in a folder of the temporary one, sorted.
	std::vector < std::string > Entries ( const std::string& folder = "" ) {
		std::vector < std::string > names;
		for ( const auto& entry : std::filesystem::directory_iterator ( mTemp.Path ( folder ))) names.push_back ( entry.path ().filename ());
		std::sort ( names.begin (), names.end ());
		return names;
	}

	static bool Save ( ZLSaveFile& save, const std::string& bytes ) {
		return save.Write ( bytes.data (), bytes.size ()) == bytes.size ();
	}
};

// The temporary file is new, in the target's folder, named after the target
// and unique; no two saves of one name share one, and each lands whole: the
// later to finish stays.
TEST_F ( ZLSaveFileTest, TwoSavesOfOneNameEachWriteAFileOfTheirOwn ) {
	ASSERT_TRUE ( mTemp.Write ( "slot/save.bin", "old" ));
	ZLSaveFile first;
	ZLSaveFile second;
	ASSERT_TRUE ( first.Open ( "slot/save.bin" ));
	ASSERT_TRUE ( second.Open ( "slot/save.bin" ));
	ASSERT_TRUE ( Save ( first, "first" ));
	ASSERT_TRUE ( Save ( second, "second" ));

	std::vector < std::string > names = Entries ( "slot" );
	ASSERT_EQ ( names.size (), 3u );
	EXPECT_EQ ( names [ 0 ], "save.bin" );
	for ( size_t i = 1; i < 3; ++i ) {
		EXPECT_EQ ( names [ i ].rfind ( "save.bin.saving-", 0 ), 0u ) << names [ i ];
		EXPECT_EQ ( names [ i ].size (), std::string ( "save.bin.saving-" ).size () + 6 ) << names [ i ];
	}
	EXPECT_EQ ( mTemp.Read ( "slot/save.bin" ), "old" );

	EXPECT_TRUE ( second.Finish ( true, true ));
	EXPECT_EQ ( mTemp.Read ( "slot/save.bin" ), "second" );
	EXPECT_TRUE ( first.Finish ( true, false ));
	EXPECT_EQ ( mTemp.Read ( "slot/save.bin" ), "first" );
	EXPECT_EQ ( Entries ( "slot" ), std::vector < std::string > { "save.bin" });
}

// On a full disk the save fails as its bytes go out (more than a stream's
// buffer) or as they are flushed, on a read-only one as it opens: the old
// file stays whole, nothing is left beside it, one line says why.
TEST_F ( ZLSaveFileTest, AFullOrReadOnlyDiskKeepsTheOldFile ) {
	SmallDisk full ( mTemp.Path ( "full" ));
	SmallDisk readOnly ( mTemp.Path ( "ro" ));
	if ( !full.IsMounted () || !readOnly.IsMounted ()) GTEST_SKIP () << "no tmpfs can be mounted here (it takes root)";
	for ( const char* name : { "full/big.bin", "full/small.bin", "ro/big.bin" }) ASSERT_TRUE ( mTemp.Write ( name, "old" ));
	full.Fill ();
	ASSERT_TRUE ( readOnly.MakeReadOnly ());

	const struct {
		const char*     mName;
		size_t          mSize;
		const char*     mPrinted;
	} cases [] = {
		{ "full/big.bin", 100000, "ZLFile: cannot write 'full/big.bin': No space left on device\n" },
		{ "full/small.bin", 10, "ZLFile: cannot write 'full/small.bin': No space left on device\n" },
		{ "ro/big.bin", 100000, "ZLFile: cannot write 'ro/big.bin': Read-only file system\n" },
	};
	for ( const auto& c : cases ) {
		::testing::internal::CaptureStdout ();
		ZLSaveFile save;
		if ( save.Open ( c.mName )) {
			Save ( save, std::string ( c.mSize, 'x' ));
			EXPECT_FALSE ( save.Finish ( true, true )) << c.mName;
		}
		EXPECT_EQ ( ::testing::internal::GetCapturedStdout (), c.mPrinted ) << c.mName;
		EXPECT_EQ ( mTemp.Read ( c.mName ), "old" ) << c.mName;
	}
	EXPECT_EQ ( Entries ( "full" ), ( std::vector < std::string > { "big.bin", "filler", "small.bin" }));
	EXPECT_EQ ( Entries ( "ro" ), std::vector < std::string > { "big.bin" });
}

// A target whose name leaves no room for the suffix saves all the same: its
// temporary file is named by the suffix alone.
TEST_F ( ZLSaveFileTest, ANameAsLongAsAFolderTakesSavesToo ) {
	const std::string name ( NAME_MAX, 'n' );
	ZLSaveFile save;
	ASSERT_TRUE ( save.Open ( name.c_str ()));
	std::vector < std::string > names = Entries ();
	ASSERT_EQ ( names.size (), 1u );
	EXPECT_EQ ( names [ 0 ].rfind ( ".saving-", 0 ), 0u ) << names [ 0 ];
	ASSERT_TRUE ( Save ( save, "long" ));
	EXPECT_TRUE ( save.Finish ( true, false ));
	EXPECT_EQ ( mTemp.Read ( name ), "long" );
	EXPECT_EQ ( Entries (), std::vector < std::string > { name });
}

// Files with the temporary's name of any kind, and the names a save may
// draw, are left alone: a link does not take the bytes, a named pipe or a
// folder does not block the save. The new file keeps the old one's mode.
TEST_F ( ZLSaveFileTest, WhatIsBesideTheTargetIsLeftAlone ) {
	ASSERT_TRUE ( mTemp.Write ( "save.bin", "old" ));
	ASSERT_EQ ( chmod ( mTemp.Path ( "save.bin" ).c_str (), 0640 ), 0 );
	ASSERT_TRUE ( mTemp.Write ( "other.txt", "other" ));
	ASSERT_TRUE ( this->MakeLink ( "save.bin.saving", "other.txt" ));
	ASSERT_TRUE ( this->MakeFifo ( "save.bin.saving-" ));
	ASSERT_TRUE ( mTemp.Write ( "save.bin.saving-aaaaaa/inside.txt", "inside" ));

	ZLSaveFile save;
	ASSERT_TRUE ( save.Open ( "save.bin" ));
	ASSERT_TRUE ( Save ( save, "new" ));
	EXPECT_TRUE ( save.Finish ( true, true ));

	EXPECT_EQ ( mTemp.Read ( "save.bin" ), "new" );
	struct stat status;
	ASSERT_EQ ( lstat ( mTemp.Path ( "save.bin" ).c_str (), &status ), 0 );
	EXPECT_TRUE ( S_ISREG ( status.st_mode ));
	EXPECT_EQ ( status.st_mode & 07777, 0640u );
	EXPECT_EQ ( mTemp.Read ( "other.txt" ), "other" );
	EXPECT_TRUE ( std::filesystem::is_symlink ( mTemp.Path ( "save.bin.saving" )));
	EXPECT_TRUE ( std::filesystem::is_fifo ( mTemp.Path ( "save.bin.saving-" )));
	EXPECT_EQ ( mTemp.Read ( "save.bin.saving-aaaaaa/inside.txt" ), "inside" );
	EXPECT_EQ ( Entries ().size (), 5u );
}

// A save that is dropped, incomplete or refused leaves the target as it was
// and nothing beside it; only a refusal or a failure of the file prints.
TEST_F ( ZLSaveFileTest, ASaveThatDoesNotFinishLeavesTheTargetAlone ) {
	ASSERT_TRUE ( mTemp.Write ( "save.bin", "old" ));
	ASSERT_TRUE ( mTemp.Write ( "folder/inside.txt", "inside" ));
	ASSERT_TRUE ( mTemp.Write ( "blocker", "a file, not a folder" ));
	ASSERT_TRUE ( WriteArchive ( "pack.zip", TestArchiveWriter ().AddFile ( "in.txt", "packed" )).size ());
	ASSERT_EQ ( zl_mount_virtual ( "data", mTemp.Path ( "pack.zip" ).c_str ()), 0 );

	const struct {
		const char*     mName;
		int             mEnd;           // 0: dropped, 1: finished incomplete, 2: not opened
		const char*     mPrinted;
	} cases [] = {
		{ "save.bin", 0, "" },
		{ "save.bin", 1, "" },
		{ "folder", 2, "ZLFile: cannot write 'folder': not a regular file\n" },
		{ "blocker/inside.bin", 2, "ZLFile: cannot write 'blocker/inside.bin': Not a directory\n" },
		{ "data/in.txt", 2, "ZLFile: cannot write 'data/in.txt': a path in a mounted archive\n" },
		{ "", 2, "ZLFile: cannot write '': no file name\n" },
	};
	for ( const auto& c : cases ) {
		::testing::internal::CaptureStdout ();
		{
			ZLSaveFile save;
			EXPECT_EQ ( save.Open ( c.mName ), c.mEnd < 2 ) << c.mName;
			EXPECT_EQ ( Save ( save, "new" ), c.mEnd < 2 ) << c.mName;
			if ( c.mEnd > 0 ) {
				EXPECT_FALSE ( save.Finish ( false, true )) << c.mName;
			}
		}
		EXPECT_EQ ( ::testing::internal::GetCapturedStdout (), c.mPrinted ) << c.mName;
	}
	EXPECT_EQ ( mTemp.Read ( "save.bin" ), "old" );
	EXPECT_EQ ( Entries (), ( std::vector < std::string > { "blocker", "folder", "pack.zip", "save.bin" }));
	EXPECT_EQ ( Entries ( "folder" ), std::vector < std::string > { "inside.txt" });
}

} // namespace
