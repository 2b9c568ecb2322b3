/*
 * Exercises the zl_ file functions, which mirror C stdio, on real files in a temporary working
 * directory and on entries of an archive mounted at data/. Many tests run the same steps over a
 * stored and a deflated copy, because the two are read differently but must agree, pushback aside.
 * The first group fixes which paths loaders and writers may open and what is printed on refusal;
 * the rest covers reading, seeking, pushback, status, temporary files and pipes. The mount, the
 * remap hook and the standard streams are global to the layer, so the fixture sets up the mount
 * anew for each test. Null handles have answers of their own, which lets tests close a file that
 * did not open.
 */
#include "support/FileSystemFixture.h"
#include "support/WithinASecond.h"
#include "zlcore/zl_file.h"

#include <gtest/gtest.h>

#include <utime.h>

#include <cstring>
#include <filesystem>
#include <functional>
#include <iostream>
#include <string>

namespace {

// An archive mounted at data/ with a stored and a deflated copy of each text.
class ZLFileTest : public FileSystemFixture {
protected:

	// Path of the archive on disk, kept because the status test changes that file's times.
	std::string mArchive;

	void SetUp () override {
		// The override replaces the base SetUp, so it has to be called by hand, and before the
		// mount.
		FileSystemFixture::SetUp ();
		// Two literals, because a hex escape takes every hex digit after it: written as one,
		// "\xffcd" would swallow the 'c' and 'd'.
		std::string bytes = std::string ( "ab\xff" ) + "cd";
		// The length is given since the text holds a NUL, at which a plain conversion would stop:
		// 6 letters, the newline, 'x', the NUL, 'y' and 'z' make 11.
		std::string lines ( "abcdef\nx\0yz", 11 );
		TestArchiveWriter writer;
		// The file names match in both folders, so a test can put either prefix of sKinds before
		// the same name. big.txt exists only deflated, and is long enough to be streamed, not
		// loaded whole.
		writer.AddFile ( "stored/bytes.bin", bytes, false ).AddFile ( "deflated/bytes.bin", bytes )
			.AddFile ( "stored/lines.txt", lines, false ).AddFile ( "deflated/lines.txt", lines )
			.AddFile ( "stored/ten.bin", "0123456789", false ).AddFile ( "deflated/ten.bin", "0123456789" )
			.AddFile ( "deflated/big.txt", std::string ( 20000, 'z' ));
		mArchive = this->WriteArchive ( "pack.zip", writer );
		ASSERT_EQ ( zl_mount_virtual ( "data", mArchive.c_str ()), 0 );
	}
};

// Prefixes ending in '/', ready for a file name to be appended.
const char* const sKinds [] = { "data/stored/", "data/deflated/" };

// What a loader opens: a regular file whose size the layer's positions cover,
// or an archive entry; everything else is refused at once, said so, as is a
// name there that cannot be opened; a missing file is left quiet. The quiet
// open refuses the same and says the cause to its caller alone.
TEST_F ( ZLFileTest, LoadersOpenOnlyRegularFilesTheLayerCanAddress ) {
	ASSERT_TRUE ( mTemp.Write ( "plain.txt", "plain" ));
	ASSERT_TRUE ( mTemp.Write ( "folder/inside.txt", "in" ));
	ASSERT_TRUE ( this->MakeFifo ( "pipe" ));
	// The largest size that still opens. The file is sparse, so its 4 GB need not be written out.
	ASSERT_TRUE ( this->MakeSparse ( "largest.bin", ZL_MAX_POSITION ));
	// Widened before adding, so that the sum cannot wrap in 32 bits: 4294967295 + 101 =
	// 4294967396, the size quoted in the refusal.
	ASSERT_TRUE ( this->MakeSparse ( "huge.bin", ( u64 )ZL_MAX_POSITION + 101 ));
	ASSERT_TRUE ( this->MakeSocket ( "socket" ));
	ASSERT_TRUE ( this->MakeLink ( "loop", "loop" ));
	ASSERT_TRUE ( this->MakeLink ( "dangling", "nowhere" ));

	const struct {
		const char*     mName;
		const char*     mMode;
		// Three states: null means the file opens, an empty string that it fails without a word,
		// and other text is the exact line printed.
		const char*     mRefusal;       // null: it opens
	} cases [] = {
		{ "plain.txt", "rb", nullptr },
		{ "plain.txt", "rb+", nullptr },
		{ "largest.bin", "rb", nullptr },
		{ "data/deflated/ten.bin", "rb", nullptr },
		{ "pipe", "rb", "ZLFile: cannot open 'pipe': not a regular file\n" },
		{ "folder", "r", "ZLFile: cannot open 'folder': not a regular file\n" },
		{ "folder", "rb+", "ZLFile: cannot open 'folder': not a regular file\n" },
		{ "socket", "rb", "ZLFile: cannot open 'socket': not a regular file\n" },
		{ "loop", "rb", "ZLFile: cannot open 'loop': Too many levels of symbolic links\n" },
		{ "dangling", "rb+", "ZLFile: cannot open 'dangling': No such file or directory\n" },
		{ "huge.bin", "rb", "ZLFile: cannot open 'huge.bin': its 4294967396 bytes are more than the 4294967295 the file layer reads\n" },
		{ "missing.txt", "rb", "" },
		{ "plain.txt", "wb", "" },
	};
	// Each row goes through the printing open and then the quiet one, which must decide alike and
	// differ only in where the cause goes.
	for ( const auto& c : cases ) {
		::testing::internal::CaptureStdout ();
		ZLFile* file = zl_fopen_regular ( c.mName, c.mMode );
		std::string report = ::testing::internal::GetCapturedStdout ();
		EXPECT_EQ ( file != nullptr, c.mRefusal == nullptr ) << c.mName << " " << c.mMode;
		EXPECT_EQ ( report, c.mRefusal ? c.mRefusal : "" ) << c.mName;
		zl_fclose ( file );

		std::string line = c.mRefusal ? c.mRefusal : "";
		// Cuts the cause out of the printed line: 3 characters for the separator and 1 for the
		// newline make the 4. For 'pipe' the separator is at 25 and the line is 47 long, so 47 -
		// 25 - 4 = 18 characters remain, "not a regular file".
		std::string cause = line.empty () ? "" : line.substr ( line.find ( "': " ) + 3, line.size () - line.find ( "': " ) - 4 );
		// Filled beforehand to show that the call clears the string when the file opens or is
		// merely missing.
		std::string refusal = "left over";
		::testing::internal::CaptureStdout ();
		file = zl_fopen_regular_quiet ( c.mName, c.mMode, refusal );
		EXPECT_EQ ( ::testing::internal::GetCapturedStdout (), "" ) << c.mName;
		EXPECT_EQ ( file != nullptr, c.mRefusal == nullptr ) << c.mName << " " << c.mMode;
		EXPECT_EQ ( refusal, cause ) << c.mName;
		zl_fclose ( file );
	}
	// The refused "wb" must not have emptied the file on its way to failing.
	EXPECT_EQ ( ReadAll ( "plain.txt" ), "plain" );
}

// A name that reads as missing is refused, with the cause, only when it is
// there all the same: a link that loops or leads nowhere.
TEST_F ( ZLFileTest, UnreachableNamesAreRefusedAndMissingOnesLeftQuiet ) {
	ASSERT_TRUE ( this->MakeLink ( "loop", "loop" ));
	ASSERT_TRUE ( this->MakeLink ( "dangling", "nowhere" ));
	ASSERT_TRUE ( mTemp.Write ( "folder/inside.txt", "in" ));
	// The link's text counts from the link's own folder, so this one leads to folder/nowhere.
	ASSERT_TRUE ( this->MakeLink ( "folder/dangling", "nowhere" ));

	const struct {
		const char*     mName;
		const char*     mRefusal;       // empty: left to the caller
	} cases [] = {
		{ "loop", "ZLFile: cannot open 'loop': Too many levels of symbolic links\n" },
		{ "dangling", "ZLFile: cannot open 'dangling': No such file or directory\n" },
		{ "folder/dangling", "ZLFile: cannot open 'folder/dangling': No such file or directory\n" },
		{ "missing.txt", "" },
		{ "nowhere/missing.txt", "" },
		{ "data/stored/missing.bin", "" },
	};
	for ( const auto& c : cases ) {
		::testing::internal::CaptureStdout ();
		bool refused = zl_refuse_unreachable ( c.mName );
		EXPECT_EQ ( ::testing::internal::GetCapturedStdout (), c.mRefusal ) << c.mName;
		// The answer and the output go together: true exactly when a line was printed, so a caller
		// that gets false still has to report the missing file itself.
		EXPECT_EQ ( refused, c.mRefusal [ 0 ] != 0 ) << c.mName;
	}
	EXPECT_FALSE ( zl_refuse_unreachable ( nullptr ));
}

// Where a writer's file lands: the path, or the file at the end of a chain
// of links with its folder resolved; what is no regular file is refused.
TEST_F ( ZLFileTest, WriteTargetsFollowLinksToRegularFilesOnly ) {
	ASSERT_TRUE ( mTemp.Write ( "plain.txt", "plain" ));
	ASSERT_TRUE ( mTemp.Write ( "folder/inside.txt", "in" ));
	ASSERT_TRUE ( this->MakeFifo ( "pipe" ));
	ASSERT_TRUE ( this->MakeSocket ( "socket" ));
	// Making a device node usually takes privileges, so failure here drops one row and not the
	// whole test.
	bool device = this->MakeDevice ( "device" );
	if ( !device ) std::cout << "no device node can be made here: its case is skipped\n";
	const struct { const char* mName; const char* mText; } links [] = {
		{ "to_plain", "plain.txt" }, { "chain", "to_plain" }, { "folder/up", "../plain.txt" },
		{ "to_new", "folder/new.txt" }, { "to_nowhere", "gone/new.txt" }, { "to_folder", "folder" },
		{ "to_pipe", "pipe" }, { "loop_a", "loop_b" }, { "loop_b", "loop_a" },
	};
	for ( const auto& link : links ) ASSERT_TRUE ( this->MakeLink ( link.mName, link.mText )) << link.mName;
	// A resolved target has no links left in its folder. The temporary directory may itself be
	// reached through one, so the expected paths start from its canonical form.
	const std::string real = std::filesystem::canonical ( mTemp.Path ()).string () + "/";

	// A path that is no link comes back as given, even when its folder is missing; a followed link
	// comes back absolute. The refusal for to_nowhere quotes the link's text as written, since
	// there is no folder to resolve.
	const struct {
		const char*     mPath;
		std::string     mTarget;        // empty: refused
		std::string     mRefusal;
	} cases [] = {
		{ "plain.txt", "plain.txt", "" },
		{ "missing.txt", "missing.txt", "" },
		{ "missing/deeper.txt", "missing/deeper.txt", "" },
		{ "to_plain", real + "plain.txt", "" },
		{ "chain", real + "plain.txt", "" },
		{ "folder/up", real + "plain.txt", "" },
		{ "to_new", real + "folder/new.txt", "" },
		{ "pipe", "", "not a regular file" },
		{ "socket", "", "not a regular file" },
		{ "device", "", "not a regular file" },
		{ "folder", "", "not a regular file" },
		{ "to_pipe", "", "a link to '" + real + "pipe', which is not a regular file" },
		{ "to_folder", "", "a link to '" + real + "folder', which is not a regular file" },
		{ "to_nowhere", "", "a link to 'gone/new.txt', whose folder does not exist" },
		{ "loop_a", "", "a loop of links, or a chain of more than 40" },
	};
	for ( const auto& c : cases ) {
		if ( !device && !strcmp ( c.mPath, "device" )) continue;
		std::string target;
		std::string refusal;
		EXPECT_EQ ( zl_write_target ( c.mPath, target, refusal ), c.mTarget.size () > 0 ) << c.mPath;
		EXPECT_EQ ( refusal, c.mRefusal ) << c.mPath;
		// On refusal only the returned false and the cause are fixed; what target then holds is
		// left open.
		if ( c.mTarget.size ()) {
			EXPECT_EQ ( target, c.mTarget ) << c.mPath;
		}
	}
	// Working out a target creates nothing, not even for to_new, whose file could be made.
	EXPECT_FALSE ( mTemp.Exists ( "folder/new.txt" ));
}

// Writers open a regular file or the one a link names, at once; a special
// file is left as it is; with 'x' only a new file opens. What does not open
// is said, with the cause.
TEST_F ( ZLFileTest, WritersOpenRegularFilesThroughLinks ) {
	ASSERT_TRUE ( mTemp.Write ( "plain.txt", "old" ));
	ASSERT_TRUE ( this->MakeFifo ( "pipe" ));
	ASSERT_TRUE ( this->MakeLink ( "link", "plain.txt" ));

	// The rows share plain.txt and depend on their order: "wb" leaves "ab", "a" makes it "abab",
	// and "w+b" cuts it back to "ab". Later rows leave it alone.
	const struct {
		const char*     mName;
		const char*     mMode;
		const char*     mReport;        // null: it opens
		const char*     mPlain;         // plain.txt after writing "ab" when it opens
	} cases [] = {
		{ "link", "wb", nullptr, "ab" },
		{ "link", "a", nullptr, "abab" },
		{ "plain.txt", "w+b", nullptr, "ab" },
		{ "pipe", "wb", "ZLFile: cannot write 'pipe': not a regular file\n", "ab" },
		{ "pipe", "a", "ZLFile: cannot write 'pipe': not a regular file\n", "ab" },
		{ "link", "wbx", "ZLFile: cannot write 'link': File exists\n", "ab" },
		{ "fresh.txt", "wbx", nullptr, "ab" },
		{ "data/stored/ten.bin", "wb", "ZLFile: cannot write 'data/stored/ten.bin': a path in a mounted archive\n", "ab" },
	};
	for ( const auto& c : cases ) {
		ZLFile* file = nullptr;
		// Opening a pipe for writing blocks until a reader comes, so the check for a regular file
		// has to happen first. The time limit turns such a wait into a failure.
		std::string report = PrintedWithinASecond ([ & ]() { file = zl_fopen_write ( c.mName, c.mMode ); });
		EXPECT_EQ ( file != nullptr, c.mReport == nullptr ) << c.mName << " " << c.mMode;
		EXPECT_EQ ( report, c.mReport ? c.mReport : "" ) << c.mName << " " << c.mMode;
		// zl_fputs answers 1, not a count of characters, and EOF for the null handle of a refused
		// row.
		EXPECT_EQ ( zl_fputs ( "ab", file ), file ? 1 : EOF );
		// Closing flushes the buffered text; read before this, plain.txt could still show its old
		// contents.
		zl_fclose ( file );
		EXPECT_EQ ( mTemp.Read ( "plain.txt" ), c.mPlain ) << c.mName << " " << c.mMode;
	}
	// lstat looks at the name itself, where stat would follow it. Writing through the link must
	// not have replaced it with a regular file, nor the pipe.
	struct stat status;
	EXPECT_TRUE ( lstat ( mTemp.Path ( "link" ).c_str (), &status ) == 0 && S_ISLNK ( status.st_mode ));
	EXPECT_TRUE ( lstat ( mTemp.Path ( "pipe" ).c_str (), &status ) == 0 && S_ISFIFO ( status.st_mode ));
	EXPECT_EQ ( mTemp.Read ( "fresh.txt" ), "ab" );
}

// The byte 0xff has to come out as 255, for as a signed char it would be -1 and look like the end.
TEST_F ( ZLFileTest, GetcAnswersBytesAsUnsignedAndMinusOneAtTheEnd ) {
	for ( const char* kind : sKinds ) {
		ZLFile* file = zl_fopen (( std::string ( kind ) + "bytes.bin" ).c_str (), "rb" );
		ASSERT_NE ( file, nullptr ) << kind;
		EXPECT_EQ ( zl_fgetc ( file ), 'a' );
		EXPECT_EQ ( zl_getc ( file ), 'b' );
		EXPECT_EQ ( zl_fgetc ( file ), 255 );
		EXPECT_EQ ( zl_fgetc ( file ), 'c' );
		EXPECT_EQ ( zl_feof ( file ), 0 );
		EXPECT_EQ ( zl_fgetc ( file ), 'd' );
		// The end shows as soon as the last byte is taken. C stdio would report it only after a
		// read has failed.
		EXPECT_NE ( zl_feof ( file ), 0 );
		EXPECT_EQ ( zl_fgetc ( file ), -1 );
		zl_fclose ( file );
	}
}

TEST_F ( ZLFileTest, FgetsSplitsAtTheBufferAndDropsNul ) {
	for ( const char* kind : sKinds ) {
		ZLFile* file = zl_fopen (( std::string ( kind ) + "lines.txt" ).c_str (), "r" );
		ASSERT_NE ( file, nullptr ) << kind;
		char line [ 4 ];
		// With room for the terminator alone nothing is read: the first piece below still starts
		// at 'a'.
		EXPECT_EQ ( zl_fgets ( line, 1, file ), nullptr );
		// Four bytes hold three characters and the terminator, so "abcdef" splits in two and its
		// newline comes alone. The NUL ends the piece "x" and is consumed, so the next one begins
		// at 'y'.
		const char* expected [] = { "abc", "def", "\n", "x", "yz" };
		for ( const char* text : expected ) {
			ASSERT_EQ ( zl_fgets ( line, sizeof ( line ), file ), line ) << kind;
			EXPECT_STREQ ( line, text ) << kind;
		}
		EXPECT_EQ ( zl_fgets ( line, sizeof ( line ), file ), nullptr );
		zl_fclose ( file );
	}
}

TEST_F ( ZLFileTest, FreadCountsWholeElementsAndConsumesThePartialOne ) {
	for ( const char* kind : sKinds ) {
		ZLFile* file = zl_fopen (( std::string ( kind ) + "ten.bin" ).c_str (), "rb" );
		ASSERT_NE ( file, nullptr ) << kind;
		char buffer [ 16 ] = {};
		// 12 bytes are asked for and 10 are there: two whole elements are counted, yet the 2 bytes
		// of the third are also copied and the position ends at 10, not 8.
		EXPECT_EQ ( zl_fread ( buffer, 4, 3, file ), 2u );
		EXPECT_EQ ( zl_ftell ( file ), 10 );
		EXPECT_EQ ( std::string ( buffer, 10 ), "0123456789" );
		EXPECT_EQ ( zl_fread ( buffer, 0, 3, file ), 0u );
		zl_rewind ( file );
		// 2 * SIZE_MAX does not fit in size_t, so the size has to be limited without trusting the
		// product; the 10 bytes present give 5 elements.
		EXPECT_EQ ( zl_fread ( buffer, 2, SIZE_MAX, file ), 5u );     // a count beyond any size
		zl_fclose ( file );
	}
}

TEST_F ( ZLFileTest, SeekRulesOnArchiveEntries ) {
	for ( const char* kind : sKinds ) {
		ZLFile* file = zl_fopen (( std::string ( kind ) + "ten.bin" ).c_str (), "rb" );
		ASSERT_NE ( file, nullptr ) << kind;
		EXPECT_EQ ( zl_fseek ( file, -2, SEEK_END ), 0 );
		EXPECT_EQ ( zl_fgetc ( file ), '8' );
		EXPECT_EQ ( zl_fseek ( file, 7, 7 ), 0 );                 // unknown whence: to the start
		EXPECT_EQ ( zl_ftell ( file ), 0 );
		EXPECT_EQ ( zl_fseek ( file, 4, SEEK_CUR ), 0 );
		// 4 + 7 = 11 lies beyond the 10 bytes, and 4 - 5 below zero. Both fail without being
		// clamped.
		EXPECT_EQ ( zl_fseek ( file, 7, SEEK_CUR ), -1 );         // past the end: cursor kept
		EXPECT_EQ ( zl_fseek ( file, -5, SEEK_CUR ), -1 );
		EXPECT_EQ ( zl_ftell ( file ), 4 );
		// The position just behind the last byte is allowed, and counts as the end without a read.
		EXPECT_EQ ( zl_fseek ( file, 10, SEEK_SET ), 0 );
		EXPECT_NE ( zl_feof ( file ), 0 );
		zl_fclose ( file );
	}
}

// Positions are 32-bit: a larger offset fails either way, it is not cut down
// to its low bits, and the position stays.
TEST_F ( ZLFileTest, SeeksBeyondThirtyTwoBitPositionsFail ) {
	ASSERT_TRUE ( mTemp.Write ( "real.bin", "0123456789" ));
	// Cut to 32 bits, these would become usable offsets: ( 1 << 32 ) + 3 would turn into 3, 1 <<
	// 32 into 0 and INT64_MAX into -1.
	const s64 offsets [] = { 1ll << 40, ( 1ll << 32 ) + 3, 1ll << 32, -( 1ll << 32 ), INT64_MAX, INT64_MIN };
	// The real file is held to the same limit as the entries, though the system's own seek could
	// go further.
	for ( const char* path : { "data/stored/ten.bin", "data/deflated/ten.bin", "real.bin" }) {
		ZLFile* file = zl_fopen ( path, "rb" );
		ASSERT_NE ( file, nullptr ) << path;
		ASSERT_EQ ( zl_fseek ( file, 3, SEEK_SET ), 0 );
		for ( s64 offset : offsets ) {
			for ( int origin : { SEEK_SET, SEEK_CUR, SEEK_END }) {
				// Cleared first, so that EINVAL is known to come from the calls below and not from
				// an earlier round.
				errno = 0;
				EXPECT_EQ ( zl_fseeki64 ( file, offset, origin ), -1 ) << path << " " << offset << " " << origin;
				EXPECT_EQ ( zl_fseek ( file, ( long )offset, origin ), -1 ) << path << " " << offset << " " << origin;
				EXPECT_EQ ( errno, EINVAL );
			}
		}
		EXPECT_EQ ( zl_ftell ( file ), 3 ) << path;
		EXPECT_EQ ( zl_fgetc ( file ), '3' ) << path;
		zl_fclose ( file );
	}
}

// Stored entries take a push back as one step back and ignore the character. Deflated ones keep
// the character on a stack of 32, since stepping back could mean inflating again.
TEST_F ( ZLFileTest, UngetcStepsBackStoredAndStacksDeflated ) {
	ZLFile* stored = zl_fopen ( "data/stored/ten.bin", "rb" );
	ASSERT_NE ( stored, nullptr );
	EXPECT_EQ ( zl_ungetc ( 'X', stored ), -1 );                  // nothing before the start
	EXPECT_EQ ( zl_fgetc ( stored ), '0' );
	EXPECT_EQ ( zl_ungetc ( 'X', stored ), 0 );
	EXPECT_EQ ( zl_fgetc ( stored ), '0' );                       // the file's byte, read again
	zl_fclose ( stored );

	ZLFile* deflated = zl_fopen ( "data/deflated/big.txt", "rb" );
	ASSERT_NE ( deflated, nullptr );
	char buffer [ 40 ];
	// Reading 40 bytes first leaves room for 32 steps back, to position 8. The refusal that
	// follows is therefore due to the full stack, not to the start of the file.
	ASSERT_EQ ( zl_fread ( buffer, 1, 40, deflated ), 40u );
	for ( int i = 0; i < 32; ++i ) EXPECT_EQ ( zl_ungetc ( 'A' + i, deflated ), 0 ) << i;
	EXPECT_EQ ( zl_ungetc ( '!', deflated ), -1 );
	EXPECT_EQ ( zl_ungetc ( EOF, deflated ), -1 );
	EXPECT_EQ ( zl_ftell ( deflated ), 8 );
	EXPECT_EQ ( zl_fgetc ( deflated ), 'A' + 31 );                // last pushed, first out
	// Moves by nothing, yet discards the 31 characters still pushed back, so the entry's own 'z'
	// follows.
	EXPECT_EQ ( zl_fseek ( deflated, 0, SEEK_CUR ), 0 );          // a seek empties the stack
	EXPECT_EQ ( zl_fgetc ( deflated ), 'z' );
	zl_fclose ( deflated );
}

TEST_F ( ZLFileTest, OpenFilesOutliveTheirMount ) {
	ZLFile* streamed = zl_fopen ( "data/deflated/big.txt", "rb" );
	ZLFile* stored = zl_fopen ( "data/stored/ten.bin", "rb" );
	ASSERT_TRUE ( streamed && stored );
	// A null archive removes the mount. The handles opened before must keep what they read from
	// alive on their own.
	ASSERT_EQ ( zl_mount_virtual ( "data", nullptr ), 0 );

	// The last byte of the streamed entry was not read before the unmount, so the archive's data
	// must still be reachable.
	EXPECT_EQ ( zl_fseek ( streamed, 19999, SEEK_SET ), 0 );
	EXPECT_EQ ( zl_fgetc ( streamed ), 'z' );
	EXPECT_EQ ( zl_fgetc ( stored ), '0' );
	zl_fclose ( streamed );
	zl_fclose ( stored );
}

TEST_F ( ZLFileTest, ArchiveFilesRefuseWritesQuietly ) {
	// The mount hides this file: a write mode fails instead of falling through to it, and the read
	// below gets the entry's '0', not the 'r' of "real".
	ASSERT_TRUE ( mTemp.Write ( "data/stored/ten.bin", "real" ));   // a real file under the mount
	const char* modes [] = { "w", "a", "wb", "a+" };
	for ( const char* mode : modes ) EXPECT_EQ ( zl_fopen ( "data/stored/ten.bin", mode ), nullptr ) << mode;
	EXPECT_EQ ( zl_fopen ( "data/stored/missing.bin", "rb" ), nullptr );

	ZLFile* file = zl_fopen ( "data/stored/ten.bin", "r+" );        // read modes open the entry
	ASSERT_NE ( file, nullptr );
	EXPECT_EQ ( zl_fgetc ( file ), '0' );
	// "r+" opens the entry, but each write fails by its return value alone and zl_ferror stays 0.
	EXPECT_EQ ( zl_fwrite ( "x", 1, 1, file ), 0u );
	EXPECT_EQ ( zl_fputc ( 'x', file ), -1 );
	EXPECT_EQ ( zl_fputs ( "x", file ), -1 );
	EXPECT_EQ ( zl_fprintf ( file, "%d", 1 ), -1 );
	EXPECT_EQ ( zl_ferror ( file ), 0 );
	EXPECT_EQ ( zl_fflush ( file ), 0 );
	EXPECT_EQ ( zl_fileno ( file ), -1 );
	EXPECT_EQ ( zl_setvbuf ( file, nullptr, _IONBF, 0 ), 0 );
	// A handle that is no pipe is refused and left open, which is why zl_fclose can still follow.
	EXPECT_EQ ( zl_pclose ( file ), -1 );
	EXPECT_EQ ( zl_fclose ( file ), 0 );
}

TEST_F ( ZLFileTest, FreopenMovesAnArchiveHandleToAnotherFile ) {
	ASSERT_TRUE ( mTemp.Write ( "real.txt", "real" ));
	ZLFile* file = zl_fopen ( "data/stored/ten.bin", "rb" );
	ASSERT_NE ( file, nullptr );
	// The handle object stays the same while what lies behind it changes from an entry to a real
	// file, so pointers held by callers remain usable.
	ASSERT_EQ ( zl_freopen ( "real.txt", "rb", file ), file );
	EXPECT_EQ ( zl_fgetc ( file ), 'r' );
	EXPECT_GE ( zl_fileno ( file ), 0 );
	ASSERT_EQ ( zl_freopen ( mTemp.Path ( "real.txt" ).c_str (), "rb", file ), file );
	EXPECT_EQ ( zl_fgetc ( file ), 'r' );
	// A failed reopen closes the old file as well, so no zl_fclose may follow here.
	EXPECT_EQ ( zl_freopen ( "missing.txt", "rb", file ), nullptr );    // the handle is gone
	EXPECT_EQ ( zl_freopen ( "real.txt", "rb", nullptr ), nullptr );
}

TEST_F ( ZLFileTest, StatOfArchiveItemsTakesTheArchiveFileTimes ) {
	// The fields are access time, then modification time. The two differ so that a swap would
	// show.
	utimbuf times = { 1000000, 2000000 };
	ASSERT_EQ ( utime ( mArchive.c_str (), &times ), 0 );

	ZLSTAT filestat;
	ASSERT_EQ ( zl_stat ( "data/DEFLATED/big.txt", &filestat ), 0 );
	EXPECT_EQ ( filestat.mExists, 1u );
	EXPECT_EQ ( filestat.mIsDir, 0u );
	EXPECT_EQ ( filestat.mSize, 20000u );
	EXPECT_EQ ( filestat.mTimeModified, 2000000 );
	EXPECT_EQ ( filestat.mTimeAccessed, 1000000 );

	// A directory is found with or without its '/', the mount point included, and has size 0.
	const char* directories [] = { "data/deflated/", "data/deflated", "data", "data/" };
	for ( const char* path : directories ) {
		ASSERT_EQ ( zl_stat ( path, &filestat ), 0 ) << path;
		EXPECT_EQ ( filestat.mExists, 1u ) << path;
		EXPECT_EQ ( filestat.mIsDir, 1u ) << path;
		EXPECT_EQ ( filestat.mSize, 0u ) << path;
	}
	EXPECT_EQ ( zl_stat ( "data/deflated/none.txt", &filestat ), -1 );
	// filestat still held the last directory's values, so the failed call has to clear mExists
	// itself.
	EXPECT_EQ ( filestat.mExists, 0u );

	ASSERT_EQ ( zl_stat ( mTemp.Path ().c_str (), &filestat ), 0 );        // trailing '/' stripped
	EXPECT_EQ ( filestat.mIsDir, 1u );
	// The root is the one path where stripping the trailing '/' would leave nothing.
	ASSERT_EQ ( zl_stat ( "/", &filestat ), 0 );
	EXPECT_EQ ( filestat.mIsDir, 1u );
}

TEST_F ( ZLFileTest, GetcwdNeedsRoomForTheTerminator ) {
	std::string path = this->WorkingPath ();
	// Filled with '#', so a terminator that was not written would leave a visible character at the
	// end.
	std::string buffer ( path.size () + 1, '#' );
	// One byte short: all characters fit but not the terminator, and the answer is null, not a
	// shortened path.
	EXPECT_EQ ( zl_getcwd ( &buffer [ 0 ], path.size ()), nullptr );
	ASSERT_EQ ( zl_getcwd ( &buffer [ 0 ], path.size () + 1 ), &buffer [ 0 ]);
	EXPECT_STREQ ( buffer.c_str (), mTemp.Path ().c_str ());
	EXPECT_EQ ( zl_getcwd ( nullptr, 100 ), nullptr );
}

TEST_F ( ZLFileTest, RemapHookRenamesReadsOnly ) {
	// Static, because a lambda without captures can still use it. Set to zero separately, since
	// the initial value would not return if the test ran twice in one process.
	static int sCalls;
	sCalls = 0;
	ZLFileSystem::Get ().SetPathRemapCallback ([]( const char* path, std::string* out ) {
		++sCalls;
		if ( strcmp ( path, "asked.txt" ) != 0 ) return false;
		*out = "given.txt";
		return true;
	});
	ASSERT_TRUE ( mTemp.Write ( "given.txt", "given" ));
	// Both files exist, so reading "given" proves that the hook was followed and not used merely
	// as a fallback.
	ASSERT_TRUE ( mTemp.Write ( "asked.txt", "asked" ));

	EXPECT_EQ ( ReadAll ( "asked.txt" ), "given" );
	EXPECT_EQ ( sCalls, 1 );
	ZLFile* file = zl_fopen ( "asked.txt", "ab" );
	ASSERT_NE ( file, nullptr );
	// The count stands still: opening for append does not ask the hook, so a write goes to the
	// name as given.
	EXPECT_EQ ( sCalls, 1 );
	zl_fclose ( file );
}

TEST_F ( ZLFileTest, RealFilesBehaveAsTheRuntimeDoes ) {
	ZLFile* file = nullptr;
	zl_fopen_s ( &file, "out.txt", "w+" );
	ASSERT_NE ( file, nullptr );
	EXPECT_EQ ( zl_fprintf ( file, "%s=%d\n", "v", 7 ), 4 );
	EXPECT_EQ ( zl_fputs ( "tail", file ), 1 );
	// C requires a reposition between writing and reading on an update stream.
	zl_rewind ( file );
	char line [ 16 ];
	ASSERT_EQ ( zl_fgets ( line, sizeof ( line ), file ), line );
	EXPECT_STREQ ( line, "v=7\n" );
	// A real file answers the character pushed back, where an archive entry answers 0. The file's
	// contents do not change, as the last read of out.txt shows.
	EXPECT_EQ ( zl_ungetc ( 'Q', file ), 'Q' );
	EXPECT_EQ ( zl_fgetc ( file ), 'Q' );
	EXPECT_EQ ( zl_fclose ( file ), 0 );
	EXPECT_EQ ( mTemp.Read ( "out.txt" ), "v=7\ntail" );
	EXPECT_EQ ( zl_fopen_s ( nullptr, "out.txt", "r" ), EINVAL );
}

TEST_F ( ZLFileTest, TmpnamCreatesTheFileItNames ) {
	char name [ L_tmpnam ];
	ASSERT_EQ ( zl_tmpnam ( name ), name );
	ZLSTAT filestat;
	// The file already exists, empty, when the name is handed out, so a second call cannot choose
	// the same name. The test has to remove both.
	EXPECT_EQ ( zl_stat ( name, &filestat ), 0 );
	EXPECT_EQ ( filestat.mSize, 0u );
	// With null the name comes from storage the function provides, so it is not freed here.
	char* other = zl_tmpnam ( nullptr );
	ASSERT_NE ( other, nullptr );
	EXPECT_STRNE ( other, name );
	EXPECT_EQ ( remove ( other ), 0 );
	EXPECT_EQ ( remove ( name ), 0 );

	ZLFile* scratch = zl_tmpfile ();
	ASSERT_NE ( scratch, nullptr );
	EXPECT_EQ ( zl_fputc ( 'k', scratch ), 'k' );
	zl_fclose ( scratch );
}

TEST_F ( ZLFileTest, PipesReadTheCommandsOutput ) {
	ZLFile* pipe = zl_popen ( "echo piped", "r" );
	ASSERT_NE ( pipe, nullptr );
	char line [ 32 ];
	ASSERT_EQ ( zl_fgets ( line, sizeof ( line ), pipe ), line );
	EXPECT_STREQ ( line, "piped\n" );
	// zl_pclose answers the status of the finished command, 0 for a successful echo, where
	// zl_fclose would be the wrong partner for a pipe.
	EXPECT_EQ ( zl_pclose ( pipe ), 0 );
	EXPECT_EQ ( zl_popen ( nullptr, "r" ), nullptr );
}

// The failure value differs by function: closing, flushing and the state queries answer 0, reads
// and writes of blocks a count of 0, and most others -1 or null. Functions without a result only
// have to return.
TEST_F ( ZLFileTest, NullFileGivesEveryFunctionsFailureValue ) {
	ZLFile* none = nullptr;
	char buffer [ 8 ];
	fpos_t position;
	EXPECT_EQ ( zl_fclose ( none ), 0 );
	EXPECT_EQ ( zl_feof ( none ), 0 );
	EXPECT_EQ ( zl_ferror ( none ), 0 );
	zl_clearerr ( none );
	EXPECT_EQ ( zl_fflush ( none ), 0 );
	EXPECT_EQ ( zl_fgetc ( none ), -1 );
	EXPECT_EQ ( zl_getc ( none ), -1 );
	EXPECT_EQ ( zl_fgets ( buffer, sizeof ( buffer ), none ), nullptr );
	EXPECT_EQ ( zl_fread ( buffer, 1, 1, none ), 0u );
	EXPECT_EQ ( zl_fwrite ( buffer, 1, 1, none ), 0u );
	EXPECT_EQ ( zl_fputc ( 'a', none ), -1 );
	EXPECT_EQ ( zl_putc ( 'a', none ), -1 );
	EXPECT_EQ ( zl_fputs ( "a", none ), -1 );
	EXPECT_EQ ( zl_fprintf ( none, "a" ), -1 );
	EXPECT_EQ ( zl_fscanf ( none, "%s", buffer ), 0 );
	EXPECT_EQ ( zl_fseek ( none, 0, SEEK_SET ), -1 );
	EXPECT_EQ ( zl_fseeki64 ( none, 0, SEEK_SET ), -1 );
	EXPECT_EQ ( zl_ftell ( none ), -1 );
	zl_rewind ( none );
	EXPECT_EQ ( zl_fileno ( none ), -1 );
	zl_setbuf ( none, nullptr );
	EXPECT_EQ ( zl_setvbuf ( none, nullptr, _IONBF, 0 ), 0 );
	EXPECT_EQ ( zl_ungetc ( 'a', none ), -1 );
	EXPECT_EQ ( zl_pclose ( none ), -1 );
	EXPECT_EQ ( zl_freopen ( "x", "r", none ), nullptr );
	EXPECT_EQ ( zl_fgetpos ( none, &position ), -1 );
	EXPECT_EQ ( zl_fsetpos ( none, &position ), -1 );
	// Cast because wint_t may be unsigned, in which case the failure value is its largest number.
	EXPECT_EQ ( zl_fgetwc ( none ), ( wint_t )-1 );
	EXPECT_EQ ( zl_dir_read_entry ( nullptr ), 0 );
	EXPECT_EQ ( zl_dir_entry_name ( nullptr ), nullptr );
	EXPECT_EQ ( zl_dir_entry_is_subdir ( nullptr ), 0 );
	zl_dir_close ( nullptr );
	EXPECT_EQ ( zl_fopen ( nullptr, "r" ), nullptr );
	EXPECT_EQ ( zl_fopen ( "x", nullptr ), nullptr );
	EXPECT_EQ ( zl_stat ( nullptr, nullptr ), -1 );
}

TEST_F ( ZLFileTest, CleanupLeavesTheRuntimeStreamsOpen ) {
	ASSERT_NE ( zl_stdout, nullptr );
	EXPECT_EQ ( zl_fileno ( zl_stdout ), fileno ( stdout ));
	EXPECT_EQ ( zl_fileno ( zl_stdin ), fileno ( stdin ));
	// A null file sends the text to stdout; the empty string makes the count 0 and leaves the
	// test's output alone.
	EXPECT_EQ ( zl_fprintf_or_stdout ( nullptr, "%s", "" ), 0 );
	// Drops the layer's three stream handles without closing the streams of the runtime below
	// them, which the writes to stdout and stderr then prove.
	zl_cleanup ();
	EXPECT_EQ ( zl_stdout, nullptr );
	EXPECT_EQ ( zl_stderr, nullptr );
	EXPECT_EQ ( zl_stdin, nullptr );
	EXPECT_GE ( fputs ( "", stdout ), 0 );
	EXPECT_EQ ( ferror ( stdout ), 0 );
	EXPECT_GE ( fflush ( stderr ), 0 );
	zl_init ();             // the fixture cleans up once more
}

} // namespace
