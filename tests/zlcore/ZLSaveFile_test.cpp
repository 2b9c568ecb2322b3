#include "support/FileSystemFixture.h"
#include "support/SmallDisk.h"
#include "zlcore/ZLSaveFile.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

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

	// A whole save of the bytes, from its opening to its end.
	static bool SaveWhole ( const char* name, const std::string& bytes ) {
		ZLSaveFile save;
		return save.Open ( name ) && Save ( save, bytes ) && save.Finish ( true, true );
	}

	// The names that came in the folder since before.
	std::vector < std::string > NewEntries ( const std::vector < std::string >& before ) {
		std::vector < std::string > added;
		for ( const std::string& name : Entries ()) {
			if ( !std::binary_search ( before.begin (), before.end (), name )) added.push_back ( name );
		}
		return added;
	}
};

//================================================================//
// SaveInChild
//================================================================//
// A save in a process of its own that has written some of its bytes and
// waits there until it is killed, as a game is in the middle of a save.
class SaveInChild {
	pid_t   mPid = -1;
	bool    mWriting = false;

public:

	explicit SaveInChild ( const char* name ) {
		int ready [ 2 ];
		if ( pipe ( ready ) != 0 ) return;
		mPid = fork ();
		if ( mPid == 0 ) {
			ZLSaveFile save;
			const std::string bytes ( 100000, 'c' );
			char writing = save.Open ( name ) && ( save.Write ( bytes.data (), bytes.size ()) == bytes.size ());
			if ( write ( ready [ 1 ], &writing, 1 ) != 1 ) _exit ( 1 );
			for ( ;; ) pause ();
		}
		close ( ready [ 1 ]);
		char writing = 0;
		mWriting = ( mPid > 0 ) && ( read ( ready [ 0 ], &writing, 1 ) == 1 ) && writing;
		close ( ready [ 0 ]);
	}

	~SaveInChild () {
		this->Kill ();
	}

	SaveInChild ( const SaveInChild& ) = delete;
	SaveInChild& operator = ( const SaveInChild& ) = delete;

	bool IsWriting () const { return mWriting; }

	void Kill () {
		if ( mPid <= 0 ) return;
		kill ( mPid, SIGKILL );
		waitpid ( mPid, nullptr, 0 );
		mPid = -1;
	}
};

// The temporary file is new, in the target's folder, named after the target
// and unique; no two saves of one name share one. The later asked (opened)
// stays, whichever finishes last: an earlier save finishing after it gives
// way, answers true and leaves nothing beside the target.
TEST_F ( ZLSaveFileTest, TwoSavesOfOneNameEachWriteAFileOfTheirOwn ) {
	for ( bool laterFinishesFirst : { true, false }) {
		ASSERT_TRUE ( mTemp.Write ( "slot/save.bin", "old" ));
		ZLSaveFile earlier;
		ZLSaveFile later;
		ASSERT_TRUE ( earlier.Open ( "slot/save.bin" ));
		ASSERT_TRUE ( later.Open ( "slot/save.bin" ));
		ASSERT_TRUE ( Save ( earlier, "earlier" ));
		ASSERT_TRUE ( Save ( later, "later" ));

		std::vector < std::string > names = Entries ( "slot" );
		ASSERT_EQ ( names.size (), 3u );
		EXPECT_EQ ( names [ 0 ], "save.bin" );
		for ( size_t i = 1; i < 3; ++i ) {
			EXPECT_EQ ( names [ i ].rfind ( "save.bin.saving-", 0 ), 0u ) << names [ i ];
			EXPECT_EQ ( names [ i ].size (), std::string ( "save.bin.saving-" ).size () + 6 ) << names [ i ];
		}
		EXPECT_EQ ( mTemp.Read ( "slot/save.bin" ), "old" );

		ZLSaveFile& first = laterFinishesFirst ? later : earlier;
		ZLSaveFile& second = laterFinishesFirst ? earlier : later;
		EXPECT_TRUE ( first.Finish ( true, true ));
		EXPECT_TRUE ( second.Finish ( true, false ));
		EXPECT_EQ ( mTemp.Read ( "slot/save.bin" ), "later" ) << "the later finished " << ( laterFinishesFirst ? "first" : "last" );
		EXPECT_EQ ( Entries ( "slot" ), std::vector < std::string > { "save.bin" });
	}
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

	EXPECT_TRUE ( SaveWhole ( "save.bin", "new" ));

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

// A process's first save of a file begins by removing what earlier saves of
// it left: their temporary files that no save holds any more (one locks its
// own while it writes), here made by a process killed in the middle of a
// save and by the test as one would be left. A temporary file another
// process still writes stays until a later save finds its save ended, and
// so does one this process writes; so does all the engine did not make:
// other names and patterns, and a link, a named pipe or a folder named as a
// temporary. The folder is read once, at the process's first save there:
// what it held of another file's saves goes at that file's first save.
TEST_F ( ZLSaveFileTest, ASaveRemovesTheLeftoversOfEarlierSavesOfItsFile ) {
	ASSERT_TRUE ( mTemp.Write ( "save.bin", "old" ));
	ASSERT_TRUE ( mTemp.Write ( "other.txt", "other" ));
	for ( const char* name : { "other.bin.saving-abc123", "save.bin.saving", "save.bin.saving-abc12", "save.bin.saving-abc1234",
		"save.bin.saving-abc_12", "save.binsaving-abc123", "xsave.bin.saving-abc123" }) {
		ASSERT_TRUE ( mTemp.Write ( name, "not a leftover" )) << name;
	}
	ASSERT_TRUE ( this->MakeLink ( "save.bin.saving-link00", "other.txt" ));
	ASSERT_TRUE ( this->MakeFifo ( "save.bin.saving-fifo00" ));
	ASSERT_TRUE ( mTemp.Write ( "save.bin.saving-dir000/inside.txt", "inside" ));
	const std::vector < std::string > engineDidNotMake = Entries ();

	SaveInChild writing ( "save.bin" );
	ASSERT_TRUE ( writing.IsWriting ());
	const std::vector < std::string > writtenElsewhere = NewEntries ( engineDidNotMake );
	ASSERT_EQ ( writtenElsewhere.size (), 1u );
	SaveInChild killed ( "save.bin" );
	ASSERT_TRUE ( killed.IsWriting ());
	killed.Kill ();
	ASSERT_TRUE ( mTemp.Write ( "save.bin.saving-abc123", "cut short" ));
	ASSERT_TRUE ( mTemp.Write ( "save.bin.saving-ZZZZZZ", "" ));
	ASSERT_EQ ( NewEntries ( engineDidNotMake ).size (), 4u );

	ZLSaveFile concurrent;
	ASSERT_TRUE ( concurrent.Open ( "save.bin" ));
	ASSERT_TRUE ( Save ( concurrent, "concurrent" ));
	const std::vector < std::string > stillWritten = NewEntries ( engineDidNotMake );
	ASSERT_EQ ( stillWritten.size (), 2u );
	EXPECT_TRUE ( std::includes ( stillWritten.begin (), stillWritten.end (), writtenElsewhere.begin (), writtenElsewhere.end ()));

	EXPECT_TRUE ( SaveWhole ( "save.bin", "new" ));
	EXPECT_EQ ( NewEntries ( engineDidNotMake ), stillWritten );

	writing.Kill ();
	EXPECT_TRUE ( concurrent.Finish ( true, true ));
	EXPECT_EQ ( mTemp.Read ( "save.bin" ), "new" );
	EXPECT_TRUE ( SaveWhole ( "save.bin", "newer" ));
	EXPECT_EQ ( mTemp.Read ( "save.bin" ), "newer" );
	EXPECT_EQ ( Entries (), engineDidNotMake );
	for ( const char* name : { "other.bin.saving-abc123", "save.bin.saving", "save.bin.saving-abc12" }) {
		EXPECT_EQ ( mTemp.Read ( name ), "not a leftover" ) << name;
	}
	EXPECT_EQ ( mTemp.Read ( "other.txt" ), "other" );
	EXPECT_TRUE ( std::filesystem::is_symlink ( mTemp.Path ( "save.bin.saving-link00" )));
	EXPECT_TRUE ( std::filesystem::is_fifo ( mTemp.Path ( "save.bin.saving-fifo00" )));
	EXPECT_EQ ( mTemp.Read ( "save.bin.saving-dir000/inside.txt" ), "inside" );

	EXPECT_TRUE ( SaveWhole ( "other.bin", "other" ));
	EXPECT_FALSE ( std::filesystem::exists ( mTemp.Path ( "other.bin.saving-abc123" )));
}

// Where the process may (it runs as root), a replaced file keeps its owner
// and group beside its permission bits. Root may open a read-only file for
// writing, so its save replaces one.
TEST_F ( ZLSaveFileTest, AReplacedFileKeepsItsOwnerAndGroup ) {
	const std::string path = mTemp.Path ( "save.bin" );
	ASSERT_TRUE ( mTemp.Write ( "save.bin", "old" ));
	if ( chown ( path.c_str (), 65534, 65534 ) != 0 ) GTEST_SKIP () << "only root may give a file away";
	ASSERT_EQ ( chmod ( path.c_str (), 0444 ), 0 );

	EXPECT_TRUE ( SaveWhole ( "save.bin", "new" ));
	EXPECT_EQ ( mTemp.Read ( "save.bin" ), "new" );
	struct stat status;
	ASSERT_EQ ( stat ( path.c_str (), &status ), 0 );
	EXPECT_EQ ( status.st_uid, 65534u );
	EXPECT_EQ ( status.st_gid, 65534u );
	EXPECT_EQ ( status.st_mode & 07777, 0444u );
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
