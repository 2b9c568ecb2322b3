/*
 * Tests file operations that treat real folders and archives mounted as folders alike: existence
 * checks, copying, deleting, renaming and path handling. The fixture mounts a small archive at
 * "data" before each test, and the tests add real files under a temporary folder that is also the
 * working folder. Archive contents can be read and copied out but not written, renamed into or
 * deleted. Several tests also check that an operation leaves the working folder where it was.
 */
#include "support/FileSystemFixture.h"
#include "support/WithinASecond.h"
#include "uslscore/system/USFileOps.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

class USFileOpsTest : public FileSystemFixture {
protected:

	void SetUp () override {
		// The base set-up comes first, since writing the archive and mounting it by a relative
		// name depend on the temporary folder.
		FileSystemFixture::SetUp ();
		TestArchiveWriter writer;
		writer.AddFile ( "tree/a.txt", "alpha" ).AddFile ( "tree/sub/b.txt", std::string ( 9000, 'b' ))
			.AddDirectory ( "tree/empty/" ).AddFile ( "top.txt", "top", false );
		std::string archive = this->WriteArchive ( "pack.zip", writer );
		ASSERT_TRUE ( USFileOps::MountVirtualDirectory ( "data", archive.c_str ()));
	}
};

TEST_F ( USFileOpsTest, ExistenceOfFilesAndDirectories ) {
	ASSERT_TRUE ( mTemp.Write ( "real/file.txt", "f" ));
	struct Case { const char* mPath; bool mFile; bool mDir; };
	// A path is a file or a directory, not both, with or without a trailing slash. The mount point
	// "data" itself counts as a directory although nothing of that name exists on disk.
	const Case cases [] = {
		{ "real/file.txt", true, false }, { "real", false, true }, { "real/", false, true },
		{ "data/top.txt", true, false }, { "data/tree/sub", false, true }, { "data", false, true },
		{ "data/none", false, false }, { "none", false, false },
	};
	for ( const Case& test : cases ) {
		EXPECT_EQ ( USFileOps::CheckFileExists ( test.mPath ), test.mFile ) << test.mPath;
		EXPECT_EQ ( USFileOps::CheckPathExists ( test.mPath ), test.mDir ) << test.mPath;
	}
}

TEST_F ( USFileOpsTest, RemapIsConsultedOnlyWhenAsked ) {
	ZLFileSystem::Get ().SetPathRemapCallback ([]( const char* path, std::string* out ) {
		// Answering false leaves the path as it was given.
		if ( strcmp ( path, "alias.txt" ) != 0 ) return false;
		*out = "data/top.txt";
		return true;
	});
	EXPECT_FALSE ( USFileOps::CheckFileExists ( "alias.txt" ));
	EXPECT_TRUE ( USFileOps::CheckFileExists ( "alias.txt", true ));
	// The remapped name is still relative and is made absolute against the working folder, even
	// though it leads into the archive.
	EXPECT_EQ ( USFileOps::GetAbsoluteFilePath ( "alias.txt", true ), mTemp.Path ( "data/top.txt" ));
	EXPECT_EQ ( USFileOps::GetAbsoluteFilePath ( "alias.txt" ), mTemp.Path ( "alias.txt" ));
}

TEST_F ( USFileOpsTest, CopyTakesATreeOutOfAnArchive ) {
	std::string before = ProcessDir ();
	// Neither "out" nor "out/copy" exists yet; the copy creates both.
	ASSERT_TRUE ( USFileOps::Copy ( "data/tree", "out/copy" ));
	EXPECT_EQ ( mTemp.Read ( "out/copy/a.txt" ), "alpha" );
	EXPECT_EQ ( mTemp.Read ( "out/copy/sub/b.txt" ), std::string ( 9000, 'b' ));
	EXPECT_TRUE ( USFileOps::CheckPathExists ( "out/copy/empty" ));
	EXPECT_EQ ( USFileOps::GetWorkingDirectory (), mTemp.Path ());
	// The engine's working folder and that of the process are separate things, and the copy must
	// leave both unchanged.
	EXPECT_EQ ( ProcessDir (), before );

	ASSERT_TRUE ( USFileOps::Copy ( "data/top.txt", "top-copy.txt" ));
	EXPECT_EQ ( mTemp.Read ( "top-copy.txt" ), "top" );
	EXPECT_FALSE ( USFileOps::Copy ( "missing.txt", "x.txt" ));
	EXPECT_FALSE ( USFileOps::Copy ( "data/top.txt", "data/into-archive.txt" ));
}

// A copy's source is a regular file within the file layer's bound, or a
// folder of such: anything else is refused at once, in one line naming it,
// and nothing is written in its place (a pipe would wait for a writer, a
// device would fill the disk).
TEST_F ( USFileOpsTest, CopyRefusesAtOnceWhatIsNoRegularFile ) {
	ASSERT_TRUE ( this->MakeFifo ( "pipe" ));
	// The cast widens the sum to 64 bits: 4294967295 + 101 is 4294967396, which 32 bits would wrap
	// to 100.
	ASSERT_TRUE ( this->MakeSparse ( "huge.bin", ( u64 )ZL_MAX_POSITION + 101 ));
	ASSERT_TRUE ( mTemp.Write ( "tree/one.txt", "1" ));
	ASSERT_TRUE ( this->MakeFifo ( "tree/pipe" ));
	const struct {
		std::string     mSource;
		// A single file is named in the message as the caller gave it, but an entry met while
		// copying a folder is named by its absolute path.
		std::string     mNamed;
		const char*     mCause;
		std::string     mDestination;
		// For the folder only the pipe's own place is checked, since one.txt beside it may already
		// have been copied when the pipe is refused.
		std::string     mUnwritten;
	} cases [] = {
		{ "pipe", "pipe", "not a regular file", "out/pipe", "out/pipe" },
		{ "/dev/zero", "/dev/zero", "not a regular file", "out/zero", "out/zero" },
		{ "huge.bin", "huge.bin", "its 4294967396 bytes are more than the 4294967295 the file layer reads", "out/huge.bin", "out/huge.bin" },
		{ "tree", mTemp.Path ( "tree/pipe" ), "not a regular file", "out/tree", "out/tree/pipe" },
	};
	for ( const auto& c : cases ) {
		// Starts as true so that the false expected below must come from Copy.
		bool copied = true;
		std::string printed = PrintedWithinASecond ([ & ]() { copied = USFileOps::Copy ( c.mSource.c_str (), c.mDestination.c_str ()); });
		EXPECT_FALSE ( copied ) << c.mSource;
		EXPECT_EQ ( printed, "ZLFile: cannot open '" + c.mNamed + "': " + c.mCause + "\n" );
		EXPECT_FALSE ( mTemp.Exists ( c.mUnwritten )) << c.mSource;
	}
}

// A folder copied into itself or a folder inside it would copy its own copy
// again and again: it is refused in one line and nothing is written; a
// folder beside it, whose name only begins the same, is copied.
TEST_F ( USFileOpsTest, AFolderIsNotCopiedIntoItself ) {
	ASSERT_TRUE ( mTemp.Write ( "tree/one.txt", "1" ));
	// The last two spellings reach into the folder only once "." and ".." are worked out, and
	// "other" does not exist, so a comparison of the raw text would miss them.
	for ( const char* destination : { "tree", "tree/", "tree/copy", "./tree/deep/copy", "other/../tree/copy" }) {
		bool copied = true;
		std::string printed = PrintedWithinASecond ([ & ]() { copied = USFileOps::Copy ( "tree", destination ); });
		EXPECT_FALSE ( copied ) << destination;
		// rfind with position 0 matches only at the very start, so this is a prefix test; how the
		// destination is spelled after it is left open.
		EXPECT_EQ ( printed.rfind ( "USFileOps: cannot copy the folder '" + mTemp.Path ( "tree/" ) + "' into itself, to '", 0 ), 0u ) << printed;
	}
	EXPECT_FALSE ( mTemp.Exists ( "tree/copy" ));
	EXPECT_FALSE ( mTemp.Exists ( "tree/deep" ));
	// "tree-copy" begins with "tree" but not with "tree/", so the check has to compare whole
	// folder names.
	ASSERT_TRUE ( USFileOps::Copy ( "tree", "tree-copy" ));
	EXPECT_EQ ( mTemp.Read ( "tree-copy/one.txt" ), "1" );
}

// Another thread may open relative paths while a folder is copied: each
// file of the copy is opened with the working folder where it was.
TEST_F ( USFileOpsTest, CopyLeavesTheWorkingFolderAloneWhileItRuns ) {
	// Static because the callback captures nothing and can reach no ordinary local. It is cleared
	// since a repeated run in the same process would find the old entries.
	static std::vector < std::string > sSeen;
	sSeen.clear ();
	ASSERT_TRUE ( mTemp.Write ( "real/tree/one.txt", "1" ));
	ASSERT_TRUE ( mTemp.Write ( "real/tree/deep/two.txt", "2" ));
	// The remap callback serves as a probe: it notes both working folders each time a path is
	// looked up during the copy, and changes no path.
	ZLFileSystem::Get ().SetPathRemapCallback ([]( const char* path, std::string* out ) {
		sSeen.push_back ( USFileOps::GetWorkingDirectory () + " " + ProcessDir ());
		return false;
	});
	ASSERT_TRUE ( USFileOps::Copy ( "real/tree", "real/copy" ));
	ASSERT_TRUE ( USFileOps::Copy ( "data/tree", "real/unpacked" ));
	EXPECT_EQ ( mTemp.Read ( "real/copy/deep/two.txt" ), "2" );
	// Without this check the loop below would pass with nothing recorded.
	ASSERT_FALSE ( sSeen.empty ());
	std::string expected = mTemp.Path () + " " + ProcessDir ();
	for ( const std::string& seen : sSeen ) {
		EXPECT_EQ ( seen, expected );
	}
}

TEST_F ( USFileOpsTest, DeleteDirectoryNeedsLeaveForItsContents ) {
	ASSERT_TRUE ( mTemp.Write ( "victim/one.txt", "1" ));
	ASSERT_TRUE ( mTemp.Write ( "victim/deep/two.txt", "2" ));
	// The link made below points at the folder holding this file, so a delete that followed the
	// link would take it too.
	ASSERT_TRUE ( mTemp.Write ( "outside.txt", "o" ));
	// A link inside the tree is removed as a link; its target stays.
	ASSERT_EQ ( symlink ( mTemp.Path ().c_str (), mTemp.Path ( "victim/deep/link" ).c_str ()), 0 );

	// The two flags permit deleting files and subfolders, in that order. With neither, a folder
	// that has contents is refused.
	EXPECT_FALSE ( USFileOps::DeleteDirectory ( "victim", false, false ));
	// A refused delete is not undone: one.txt is already gone when deep/ makes the call answer
	// false.
	EXPECT_FALSE ( USFileOps::DeleteDirectory ( "victim", true, false ));     // deep/ stays
	EXPECT_FALSE ( mTemp.Exists ( "victim/one.txt" ));
	EXPECT_TRUE ( USFileOps::DeleteDirectory ( "victim", true, true ));
	EXPECT_FALSE ( mTemp.Exists ( "victim" ));
	EXPECT_TRUE ( mTemp.Exists ( "outside.txt" ));
	EXPECT_EQ ( USFileOps::GetWorkingDirectory (), mTemp.Path ());

	// A folder that is not there counts as deleted, so callers need not check for it first.
	EXPECT_TRUE ( USFileOps::DeleteDirectory ( "victim", false, false ));     // nothing to delete
	EXPECT_TRUE ( USFileOps::DeleteFile ( "data" ));
	EXPECT_FALSE ( USFileOps::DeleteFile ( "data/top.txt" ));
	EXPECT_TRUE ( USFileOps::DeleteFile ( "outside.txt" ));
	EXPECT_FALSE ( mTemp.Exists ( "outside.txt" ));
}

TEST_F ( USFileOpsTest, PathsAndRenames ) {
	ASSERT_TRUE ( USFileOps::AffirmPath ( "x/y" ));
	ASSERT_TRUE ( USFileOps::SetWorkingDirectory ( "x/y" ));
	EXPECT_EQ ( USFileOps::GetWorkingDirectory (), mTemp.Path ( "x/y/" ));
	// From x/y the path climbs two levels to the temporary folder and goes down again.
	EXPECT_EQ ( USFileOps::GetRelativePath ( mTemp.Path ( "data/top.txt" ).c_str ()), "../../data/top.txt" );
	EXPECT_EQ ( USFileOps::GetAbsoluteDirectoryPath ( ".." ), mTemp.Path ( "x/" ));
	// Backslashes are taken as separators and come back as forward slashes, and the folder part
	// keeps its trailing one.
	EXPECT_EQ ( USFileOps::GetPathPart ( "a\\b.txt" ), "a/" );
	// A failed change leaves x/y as the working folder, which the relative names below depend on.
	EXPECT_FALSE ( USFileOps::SetWorkingDirectory ( "nowhere" ));

	ASSERT_TRUE ( mTemp.Write ( "x/y/old.txt", "o" ));
	EXPECT_TRUE ( USFileOps::Rename ( "old.txt", "new.txt" ));
	EXPECT_TRUE ( mTemp.Exists ( "x/y/new.txt" ));
	EXPECT_FALSE ( USFileOps::Rename ( "new.txt", "../../data/new.txt" ));

	ZLSTAT filestat;
	EXPECT_TRUE ( USFileOps::GetFileStat ( "new.txt", filestat ));
	EXPECT_EQ ( filestat.mSize, 1u );
	// Unmounting goes by the archive's path, not by the mount name "data", and a second attempt
	// finds nothing mounted.
	EXPECT_TRUE ( USFileOps::UnmountVirtualDirectory ( mTemp.Path ( "pack.zip" ).c_str ()));
	EXPECT_FALSE ( USFileOps::UnmountVirtualDirectory ( mTemp.Path ( "pack.zip" ).c_str ()));
}

} // namespace
