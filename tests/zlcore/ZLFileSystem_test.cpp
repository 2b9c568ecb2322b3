/*
 * Checks path handling from pure text work up to zip archives mounted as folders. The first tests
 * compare strings only. The fixture tests then write real files and archives into a temporary
 * folder, mount the archives through ZLFileSystem and look at the result through the zl_ calls.
 * Two directories matter throughout: the engine's working path, which may lie inside a mount, and
 * the process's own, which can only be a real folder. Mounts and the working path are state of the
 * one shared file system, so the order of mounting, changing directory and checking matters within
 * each test.
 */
#include "support/FileSystemFixture.h"
#include "support/WithinASecond.h"
#include "zlcore/ZLAllocationFailure.h"
#include "zlcore/ZLFileSystem.h"
#include "zlcore/zl_file.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <new>
#include <set>
#include <string>
#include <thread>

namespace {

//================================================================//
// normalisation
//================================================================//

struct NormalCase {
	const char*     mPath;
	// Chooses the function under test: true calls NormalizeDirPath, which ends its result in '/',
	// false calls NormalizePath.
	bool            mAsDir;
	const char*     mExpected;
};

// A ".." takes away the segment before it and stops at the top: "C:/../x" has nothing left to
// remove and gives "C:/x". A path that ends in ".." names a directory, so "/a/b/.." keeps its '/'
// as "/a/" even when it is not asked for as a directory.
const NormalCase sNormalCases [] = {
	{ "C:\\a\\\\b/./c/../d",    false,  "C:/a/b/d" },
	{ "C:/../x",                false,  "C:/x" },
	{ "/a/b/..",                true,   "/a/" },
	{ "/a/b/..",                false,  "/a/" },
	{ "/../../x/",              false,  "/x/" },
	{ "//a///b",                false,  "/a/b" },
	{ "/a/./././b/.",           true,   "/a/b/" },
	{ "/a/..b/c..",             false,  "/a/..b/c.." },   // only whole segments are special
	{ "C:",                     true,   "C:/" },
};

TEST ( ZLFileSystemNormalize, SeparatorsDotsAndDriveTops ) {
	for ( const NormalCase& test : sNormalCases ) {
		std::string normal = test.mAsDir ? ZLFileSystem::NormalizeDirPath ( test.mPath ) : ZLFileSystem::NormalizePath ( test.mPath );
		EXPECT_EQ ( normal, test.mExpected ) << test.mPath;
	}
	// A run of mixed separators counts as one: the three between a and b become a single '/',
	// while the one at the end is kept.
	EXPECT_EQ ( ZLFileSystem::NormalizeSeparators ( "a\\/\\b//c\\" ), "a/b/c/" );
	EXPECT_EQ ( ZLFileSystem::Get ().GetPathPart ( "a\\\\b/c.txt" ), "a/b/" );
	EXPECT_EQ ( ZLFileSystem::Get ().GetPathPart ( "c.txt" ), "" );
}

TEST ( ZLFileSystemNormalize, ComparePathsCountsSharedDirectories ) {
	// The count is in characters and stops after the last shared '/': "C:/game/" is 8 long, and
	// "bin" and "data" then differ.
	EXPECT_EQ ( ZLFileSystem::ComparePaths ( "C:/game/bin/", "C:/game/data/a.lua" ), 8u );
	// Case is ignored. The result 13 is one more than the 12 characters of the second path, so a
	// caller that cuts that path by this count must allow for it.
	EXPECT_EQ ( ZLFileSystem::ComparePaths ( "C:/GAME/data/", "c:/game/data" ), 13u );   // b ends on a's '/'
	// The drives differ at the first character, so the equal "x/" after them counts for nothing.
	EXPECT_EQ ( ZLFileSystem::ComparePaths ( "D:/x/", "C:/x/" ), 0u );
}

//================================================================//
// working path and mounts
//================================================================//

class ZLFileSystemTest : public FileSystemFixture {
protected:

	ZLFileSystem& mFS = ZLFileSystem::Get ();

	// Mounting an archive at a drive path lets a test stand the working path
	// where it likes, e.g. on C:/game/bin/.
	void StandAt ( const char* mountPath, const char* workingPath ) {
		TestArchiveWriter writer;
		writer.AddDirectory ( "bin/" ).AddFile ( "data/a.lua", "return 1" );
		// Each call gets an archive name of its own, "standa.zip" and then "standb.zip", so that a
		// second stand in one test does not overwrite an archive that is still mounted. The cast
		// makes the sum a character to append.
		std::string archive = this->WriteArchive ( std::string ( "stand" ) + ( char )( 'a' + mStands++ ) + ".zip", writer );
		ASSERT_EQ ( mFS.MountVirtualDirectory ( mountPath, archive.c_str (), true ), 0 );
		ASSERT_EQ ( zl_chdir ( workingPath ), 0 );
		// The working path is held in normal form, so callers must pass workingPath with '/'
		// separators and a closing '/'.
		ASSERT_EQ ( this->WorkingPath (), workingPath );
	}

	int mStands = 0;
};

TEST_F ( ZLFileSystemTest, RelativePathsJoinTheWorkingPath ) {
	this->StandAt ( "C:/game/", "C:/game/" );

	EXPECT_EQ ( mFS.GetAbsoluteFilePath ( "x.txt" ), "C:/game/x.txt" );
	EXPECT_EQ ( mFS.GetAbsoluteFilePath ( "" ), "C:/game/" );
	// Joined first and normalised after: "C:/game/sub/../../y" loses sub, then game, and leaves
	// "C:/y".
	EXPECT_EQ ( mFS.GetAbsoluteFilePath ( "sub\\..\\..\\y" ), "C:/y" );
	EXPECT_EQ ( mFS.GetAbsoluteFilePath ( "/abs/p" ), "/abs/p" );          // no drive is given
	// Null is not treated as an empty path: that gives the working path, null gives the top.
	EXPECT_EQ ( mFS.GetAbsoluteFilePath ( nullptr ), "/" );
	EXPECT_EQ ( mFS.GetAbsoluteDirPath ( "a" ), "C:/game/a/" );
}

// The working path is copied under the file system's lock: a copy that
// finds no memory throws, and lets go of the lock on its way out, so that
// another thread's read, the IO thread's say, still returns.
TEST_F ( ZLFileSystemTest, AReadThatFindsNoMemoryLeavesTheLockFree ) {
	// Long enough that a std::string cannot keep it within itself: the copy has to allocate, or
	// the armed failure would not be met.
	const char* folder = "C:/a/folder/long/enough/to/be/copied/";
	this->StandAt ( folder, folder );

	ZLAllocationFailure::Arm ( 1, false );
	EXPECT_THROW ( mFS.GetWorkingPath (), std::bad_alloc );
	ZLAllocationFailure::Disarm ();

	std::string read;
	PrintedWithinASecond ([ & ] {
		// Read from a second thread, because a lock that its owner may take again would let this
		// one through even if it were still held. The join also makes the string ready to compare
		// below.
		std::thread other ([ & ] { read = mFS.GetWorkingPath (); });
		other.join ();
	});
	EXPECT_EQ ( read, folder );
}

TEST_F ( ZLFileSystemTest, RelativeFormClimbsOutOfTheWorkingPath ) {
	this->StandAt ( "C:/game/", "C:/game/bin/" );
	// "C:/game/" is shared; the one directory left of the working path, "bin/", becomes one "../",
	// and the rest of the target follows.
	EXPECT_EQ ( mFS.GetRelativePath ( "C:/game/data/a.lua" ), "../data/a.lua" );
	EXPECT_EQ ( mFS.GetRelativePath ( "C:/game/bin/x/y" ), "x/y" );

	this->StandAt ( "D:/x/", "D:/x/" );
	// No climb leads from D: to C:, so the answer is the full path, normalised.
	EXPECT_EQ ( mFS.GetRelativePath ( "C:\\game\\data\\a.lua" ), "C:/game/data/a.lua" );
}

TEST_F ( ZLFileSystemTest, VirtualPathsAreThoseInsideAMount ) {
	this->StandAt ( "C:/game/data/", "C:/game/data/" );

	EXPECT_TRUE ( mFS.IsVirtualPath ( "C:/game/data" ));
	// Only the place counts: the archive holds no "whatever", yet the path is virtual.
	EXPECT_TRUE ( mFS.IsVirtualPath ( "c:/GAME/data/whatever" ));
	EXPECT_FALSE ( mFS.IsVirtualPath ( "C:/game/" ));
	// "data" is a prefix of "database" only as text; a mount matches whole segments.
	EXPECT_FALSE ( mFS.IsVirtualPath ( "C:/game/database" ));
}

TEST_F ( ZLFileSystemTest, ListingShowsMountsAtAnyDepthThenRealEntries ) {
	TestArchiveWriter writer;
	writer.AddFile ( "inner.txt", "x" );
	std::string archive = this->WriteArchive ( "pack.zip", writer );
	ASSERT_TRUE ( mTemp.Write ( "real.txt", "r" ));
	ASSERT_TRUE ( mTemp.Write ( "sub/keep.txt", "k" ));
	ASSERT_EQ ( mFS.MountVirtualDirectory ( "data", archive.c_str (), false ), 0 );
	// Neither sub/deep nor er exists on the disk; the mount is still listed in the top folder, two
	// levels above its parent.
	ASSERT_EQ ( mFS.MountVirtualDirectory ( "sub/deep/er", archive.c_str (), false ), 0 );

	std::vector < std::pair < std::string, int >> entries;
	ZLDIR* dir = zl_dir_open ();
	while ( zl_dir_read_entry ( dir )) entries.emplace_back ( zl_dir_entry_name ( dir ), zl_dir_entry_is_subdir ( dir ));
	EXPECT_EQ ( zl_dir_read_entry ( dir ), 0 );
	EXPECT_EQ ( zl_dir_entry_name ( dir ), nullptr );
	zl_dir_close ( dir );

	// Two mounts and five real entries. It has to be an ASSERT, since begin () + 2 below needs at
	// least two entries.
	ASSERT_EQ ( entries.size (), 7u );
	// Mounts come first, newest first, by their last component.
	EXPECT_EQ ( entries [ 0 ], std::make_pair ( std::string ( "er" ), 1 ));
	EXPECT_EQ ( entries [ 1 ], std::make_pair ( std::string ( "data" ), 1 ));
	// Compared as a set because the system gives directory entries in no fixed order.
	std::set < std::pair < std::string, int >> real ( entries.begin () + 2, entries.end ());
	std::set < std::pair < std::string, int >> expected = {
		{ ".", 1 }, { "..", 1 }, { "real.txt", 0 }, { "sub", 1 }, { "pack.zip", 0 },
	};
	EXPECT_EQ ( real, expected );
}

TEST_F ( ZLFileSystemTest, ListingInsideAnArchiveGivesDirectoriesThenFiles ) {
	TestArchiveWriter writer;
	writer.AddFile ( "top/a.txt", "a" ).AddFile ( "top/b.txt", "b" ).AddDirectory ( "top/inner/" );
	std::string archive = this->WriteArchive ( "pack.zip", writer );
	ASSERT_EQ ( mFS.MountVirtualDirectory ( "data", archive.c_str (), false ), 0 );
	ASSERT_EQ ( zl_chdir ( "data/TOP" ), 0 );

	std::vector < std::pair < std::string, int >> entries;
	ZLDIR* dir = zl_dir_open ();
	while ( zl_dir_read_entry ( dir )) entries.emplace_back ( zl_dir_entry_name ( dir ), zl_dir_entry_is_subdir ( dir ));
	EXPECT_EQ ( zl_dir_read_entry ( dir ), 0 );     // stays at its end
	zl_dir_close ( dir );

	// Compared in order: the directory comes first with its '/', then the files, the last added
	// first. There is no "." or ".." here.
	std::vector < std::pair < std::string, int >> expected = { { "inner/", 1 }, { "b.txt", 0 }, { "a.txt", 0 } };
	EXPECT_EQ ( entries, expected );
}

TEST_F ( ZLFileSystemTest, EnteringAMountLeavesTheProcessDirectoryAlone ) {
	TestArchiveWriter writer;
	writer.AddFile ( "levels/one.lua", "1" );
	std::string archive = this->WriteArchive ( "pack.zip", writer );
	ASSERT_TRUE ( mTemp.Write ( "real/file.txt", "f" ));
	ASSERT_EQ ( mFS.MountVirtualDirectory ( "data", archive.c_str (), false ), 0 );

	std::string before = ProcessDir ();
	ASSERT_EQ ( zl_chdir ( "data/levels" ), 0 );
	EXPECT_EQ ( this->WorkingPath (), mTemp.Path ( "data/levels/" ));
	EXPECT_EQ ( ProcessDir (), before );
	EXPECT_EQ ( ReadAll ( "one.lua" ), "1" );

	// Looked for inside the mount, at data/levels/missing; a failed change must leave the working
	// path as it was.
	EXPECT_EQ ( zl_chdir ( "missing" ), -1 );
	EXPECT_EQ ( this->WorkingPath (), mTemp.Path ( "data/levels/" ));

	// Two levels up leave the mount, and real is a folder on the disk, so this time the process's
	// directory follows.
	ASSERT_EQ ( zl_chdir ( "../../real" ), 0 );
	EXPECT_EQ ( ProcessDir () + "/", mTemp.Path ( "real/" ));
}

TEST_F ( ZLFileSystemTest, NewerMountAnswersAndUnmountTakesTheArchiveFile ) {
	TestArchiveWriter older, newer;
	older.AddFile ( "v.txt", "older" ).AddFile ( "only_old.txt", "o" );
	newer.AddFile ( "v.txt", "newer" );
	std::string olderPath = this->WriteArchive ( "older.zip", older );
	std::string newerPath = this->WriteArchive ( "newer.zip", newer );

	ASSERT_EQ ( mFS.MountVirtualDirectory ( "data", olderPath.c_str (), true ), 0 );
	ASSERT_EQ ( mFS.MountVirtualDirectory ( "data", newerPath.c_str (), true ), 0 );
	EXPECT_EQ ( ReadAll ( "data/v.txt" ), "newer" );
	EXPECT_EQ ( ReadAll ( "data/only_old.txt" ), "o" );   // an item the newer one lacks

	// Unmounting goes by the archive's path and not by the mount point, so "data" matches nothing.
	// "NEWER.zip" below is found relative to the working path and regardless of case.
	EXPECT_EQ ( mFS.UnmountVirtualDirectory ( "data" ), -1 );
	EXPECT_EQ ( mFS.UnmountVirtualDirectory ( nullptr ), -1 );
	EXPECT_EQ ( mFS.UnmountVirtualDirectory ( "NEWER.zip" ), 0 );
	EXPECT_EQ ( ReadAll ( "data/v.txt" ), "older" );

	// Without keeping others, a mount replaces every mount at its path; a null
	// archive only unmounts.
	ASSERT_EQ ( mFS.MountVirtualDirectory ( "data", newerPath.c_str (), false ), 0 );
	EXPECT_EQ ( ReadAll ( "data/only_old.txt" ), "<missing>" );
	EXPECT_EQ ( zl_mount_virtual ( "data", nullptr ), 0 );
	EXPECT_FALSE ( mFS.IsVirtualPath ( mTemp.Path ( "data/v.txt" ).c_str ()));
}

// What no archive reader can take is refused at once, in one line naming the
// file and the cause, and nothing is mounted. The end record is sought near
// the end only, so a large file that is no archive is refused as fast as a
// small one.
TEST_F ( ZLFileSystemTest, MountRefusesAtOnceWhatIsNoArchive ) {
	// Opening a pipe to read normally waits for a writer, so the kind of file has to be known
	// before a blocking open.
	ASSERT_TRUE ( this->MakeFifo ( "pipe" ));
	ASSERT_TRUE ( mTemp.Write ( "folder/inside.txt", "in" ));
	ASSERT_TRUE ( mTemp.Write ( "text.txt", "not an archive" ));
	ASSERT_TRUE ( this->MakeSparse ( "large.bin", 3ull << 30 ));
	// Widened before adding: 4294967295 + 101 is 4294967396, which in 32 bits would wrap to 100.
	ASSERT_TRUE ( this->MakeSparse ( "huge.bin", ( u64 )ZL_MAX_POSITION + 101 ));
	const struct { const char* mName; const char* mCause; } cases [] = {
		{ "pipe", "not a regular file" },
		{ "folder", "not a regular file" },
		{ "text.txt", "no end record" },
		{ "large.bin", "no end record" },
		{ "huge.bin", "its 4294967396 bytes are more than the 4294967295 the file layer reads" },
		{ "missing.zip", "the file cannot be opened" },
	};
	for ( const auto& c : cases ) {
		int result = 0;
		std::string printed = PrintedWithinASecond ([ & ]() { result = mFS.MountVirtualDirectory ( "data", c.mName, false ); });
		EXPECT_EQ ( result, -1 ) << c.mName;
		EXPECT_EQ ( printed, "ZLZipArchive: cannot read '" + mTemp.Path ( c.mName ) + "': " + c.mCause + "\n" );
		EXPECT_FALSE ( mFS.IsVirtualPath ( mTemp.Path ( "data/" ).c_str ())) << c.mName;
	}
}

// An archive file replaced by a named pipe after it was mounted: its entries
// no longer open, at once.
TEST_F ( ZLFileSystemTest, EntriesOfAnArchiveReplacedByAPipeAreRefusedAtOnce ) {
	TestArchiveWriter writer;
	writer.AddFile ( "v.txt", "value" );
	std::string path = this->WriteArchive ( "a.zip", writer );
	ASSERT_EQ ( mFS.MountVirtualDirectory ( "data", path.c_str (), false ), 0 );
	// The name must be free before the pipe can take it. The mount stays, so v.txt is still found
	// and the refusal comes when its data is opened from the archive's path.
	ASSERT_EQ ( remove ( path.c_str ()), 0 );
	ASSERT_TRUE ( this->MakeFifo ( "a.zip" ));

	ZLFile* file = nullptr;
	std::string printed = PrintedWithinASecond ([ & ]() { file = zl_fopen ( "data/v.txt", "rb" ); });
	EXPECT_EQ ( file, nullptr );
	EXPECT_EQ ( printed, "ZLZipStream: cannot open 'v.txt' in '" + path + "': not a regular file\n" );
	// Reached with null when the checks above hold, so zl_fclose has to accept null.
	zl_fclose ( file );
}

TEST_F ( ZLFileSystemTest, AffirmPathCreatesEveryLevelWithinTheLimit ) {
	EXPECT_EQ ( zl_affirm_path ( "a/b/c" ), 0 );
	EXPECT_TRUE ( mTemp.Exists ( "a/b/c" ));
	EXPECT_EQ ( zl_affirm_path ( "a/b/c/" ), 0 );       // already there

	std::string tooLong = "long/" + std::string ( 300, 'x' );
	EXPECT_EQ ( zl_affirm_path ( tooLong.c_str ()), -1 );
	// "long" alone would be a valid name; that it is absent shows the whole path is checked before
	// the first level is made.
	EXPECT_FALSE ( mTemp.Exists ( "long" ));

	ASSERT_TRUE ( mTemp.Write ( "file", "f" ));
	EXPECT_EQ ( zl_affirm_path ( "file/below" ), -1 );
}

// The process's directory stays on the real folder while the engine works
// inside a mount: relative names must resolve against the engine's path.
TEST_F ( ZLFileSystemTest, RelativeChangesResolveAgainstTheEnginePath ) {
	TestArchiveWriter writer;
	writer.AddFile ( "inside.txt", "i" );
	std::string archive = this->WriteArchive ( "pack.zip", writer );
	ASSERT_TRUE ( mTemp.Write ( "a.txt", "a" ));
	ASSERT_TRUE ( mTemp.Write ( "gone.txt", "g" ));
	ASSERT_EQ ( mFS.MountVirtualDirectory ( "data", archive.c_str (), false ), 0 );
	ASSERT_EQ ( zl_chdir ( "data" ), 0 );

	EXPECT_EQ ( zl_mkdir ( "made" ), -1 );              // inside the mount
	EXPECT_FALSE ( mTemp.Exists ( "made" ));
	EXPECT_EQ ( zl_mkdir ( "../made" ), 0 );
	EXPECT_TRUE ( mTemp.Exists ( "made" ));
	EXPECT_EQ ( zl_rmdir ( "../made" ), 0 );
	EXPECT_FALSE ( mTemp.Exists ( "made" ));

	EXPECT_EQ ( zl_rename ( "../a.txt", "../b.txt" ), 0 );
	EXPECT_TRUE ( mTemp.Exists ( "b.txt" ));
	// A rename is refused if either end lies in the mount: here the target does, in the next line
	// the source.
	EXPECT_EQ ( zl_rename ( "../b.txt", "b.txt" ), -1 );
	EXPECT_EQ ( zl_rename ( "inside.txt", "../c.txt" ), -1 );
	EXPECT_EQ ( zl_remove ( "inside.txt" ), -1 );
	EXPECT_EQ ( zl_remove ( "gone.txt" ), -1 );         // not the real folder's file
	EXPECT_TRUE ( mTemp.Exists ( "gone.txt" ));
	EXPECT_EQ ( zl_remove ( "../gone.txt" ), 0 );
	EXPECT_FALSE ( mTemp.Exists ( "gone.txt" ));
	EXPECT_EQ ( zl_mkdir ( nullptr ), -1 );
}

TEST_F ( ZLFileSystemTest, PathsBeyondTheSystemLimitFailCleanly ) {
	// 5006 characters, past Linux's PATH_MAX of 4096, with a first segment also past the 255 bytes
	// a name may have.
	std::string tooLong = std::string ( 5000, 'q' ) + "/x.txt";
	ZLSTAT filestat;
	EXPECT_EQ ( zl_fopen ( tooLong.c_str (), "rb" ), nullptr );
	EXPECT_EQ ( zl_fopen ( tooLong.c_str (), "wb" ), nullptr );
	EXPECT_EQ ( zl_stat ( tooLong.c_str (), &filestat ), -1 );
	// The struct starts uninitialised, so zl_stat must clear mExists even when it fails.
	EXPECT_EQ ( filestat.mExists, 0u );
	EXPECT_EQ ( zl_chdir ( tooLong.c_str ()), -1 );
	EXPECT_EQ ( zl_mkdir ( tooLong.c_str ()), -1 );
	EXPECT_EQ ( this->WorkingPath (), mTemp.Path ());
}

} // namespace
