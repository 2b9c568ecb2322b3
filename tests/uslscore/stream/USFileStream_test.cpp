/*
 * Opens real files in a temporary folder through USFileStream and checks what each open mode
 * permits, creates, keeps or refuses. Most tests run a table of cases, restoring the file between
 * rounds where a mode would change it. Besides plain files they cover pipes, oversized files, bad
 * links, remapped names, a full disk and a mounted archive. Refusals are judged by the return
 * value, by the exact line printed where the text matters, and by what is left on disk.
 */
#include "support/FileSystemFixture.h"
#include "support/SmallDisk.h"
#include "uslscore/stream/USFileStream.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>

namespace {

class USFileStreamTest : public FileSystemFixture {};

TEST_F ( USFileStreamTest, ModesGiveTheirCapabilities ) {
	ASSERT_TRUE ( mTemp.Write ( "old.bin", "0123456789" ));
	struct Case { u32 mMode; u32 mCaps; u32 mLength; };
	// As bits, 5 is 1 | 4, 6 is 2 | 4 and 7 is all three, so READ and WRITE each lack a bit the
	// other has. Only READ_WRITE_NEW empties the file; WRITE keeps its 10 bytes.
	const Case cases [] = {
		{ USFileStream::READ, 5, 10 }, { USFileStream::READ_WRITE, 7, 10 }, { USFileStream::READ_WRITE_AFFIRM, 7, 10 },
		{ USFileStream::READ_WRITE_NEW, 7, 0 }, { USFileStream::WRITE, 6, 10 },
	};
	for ( const Case& c : cases ) {
		// Written afresh each round, since READ_WRITE_NEW leaves the file empty and the WRITE case
		// after it expects 10 bytes.
		ASSERT_TRUE ( mTemp.Write ( "old.bin", "0123456789" ));
		USFileStream stream;
		ASSERT_TRUE ( stream.Open ( "old.bin", c.mMode )) << c.mMode;
		EXPECT_EQ ( stream.GetCaps (), c.mCaps ) << c.mMode;
		EXPECT_EQ ( stream.GetLength (), c.mLength ) << c.mMode;
		stream.Close ();
		EXPECT_EQ ( stream.GetCaps (), 0u );
	}
}

TEST_F ( USFileStreamTest, OpeningAMissingFile ) {
	struct Case { u32 mMode; bool mOpens; };
	const Case cases [] = {
		{ USFileStream::READ, false }, { USFileStream::READ_WRITE, false }, { USFileStream::WRITE, false },
		{ USFileStream::READ_WRITE_AFFIRM, true }, { USFileStream::READ_WRITE_NEW, true }, { 5, false },
	};
	for ( const Case& c : cases ) {
		// The folders do not exist either, so a creating mode has to make them too. A folder per
		// mode keeps one round's file out of the next round's way.
		std::string name = "made/" + std::to_string ( c.mMode ) + "/new.bin";
		USFileStream stream;
		EXPECT_EQ ( stream.Open ( name.c_str (), c.mMode ), c.mOpens ) << c.mMode;
		EXPECT_EQ ( mTemp.Exists ( name ), c.mOpens ) << c.mMode;
	}
	USFileStream stream;
	// A creating mode is used here because it would otherwise be the one to make something of a
	// missing name.
	EXPECT_FALSE ( stream.Open ( nullptr, USFileStream::READ_WRITE_NEW ));
	EXPECT_FALSE ( stream.Open ( "", USFileStream::READ_WRITE_NEW ));
}

// An existing file opens only when it is a regular file the stream's 32-bit
// length can measure; creating modes replace whatever was there.
TEST_F ( USFileStreamTest, ExistingFilesOpenOnlyWhenTheStreamCanMeasureThem ) {
	ASSERT_TRUE ( this->MakeFifo ( "pipe" ));
	// 0xffffffff is the largest length a u32 holds. 0x100000064 is 2^32 + 100, which would pass
	// for a 100-byte file if cut to 32 bits.
	ASSERT_TRUE ( this->MakeSparse ( "largest.bin", 0xffffffffu ));
	ASSERT_TRUE ( this->MakeSparse ( "huge.bin", 0x100000064u ));
	// The order matters: READ_WRITE_NEW empties "huge.bin", so it comes after the cases that need
	// it oversized. Opening a pipe in the ordinary blocking way could hang the test waiting for
	// the other end.
	const struct { const char* mName; u32 mMode; bool mOpens; u32 mLength; } cases [] = {
		{ "largest.bin", USFileStream::READ, true, 0xffffffffu },
		{ "huge.bin", USFileStream::READ, false, 0 },
		{ "huge.bin", USFileStream::WRITE, false, 0 },
		{ "huge.bin", USFileStream::READ_WRITE_AFFIRM, false, 0 },
		{ "pipe", USFileStream::READ, false, 0 },
		{ "pipe", USFileStream::READ_WRITE, false, 0 },
		{ "huge.bin", USFileStream::READ_WRITE_NEW, true, 0 },
	};
	for ( const auto& c : cases ) {
		USFileStream stream;
		::testing::internal::CaptureStdout ();
		EXPECT_EQ ( stream.Open ( c.mName, c.mMode ), c.mOpens ) << c.mName << " " << c.mMode;
		::testing::internal::GetCapturedStdout ();
		EXPECT_EQ ( stream.GetLength (), c.mLength ) << c.mName << " " << c.mMode;
	}
}

// A link that loops or leads nowhere is refused by every mode in the same
// line, the creating modes included: nothing is made through it, and the
// link stays as it was.
TEST_F ( USFileStreamTest, ABadLinkIsRefusedAlikeInEveryMode ) {
	// These two links name each other, so following either one does not end.
	ASSERT_TRUE ( this->MakeLink ( "a", "b" ) && this->MakeLink ( "b", "a" ));
	ASSERT_TRUE ( this->MakeLink ( "dangling", "nowhere" ));
	ASSERT_TRUE ( this->MakeLink ( "lost", "gone/nowhere" ));
	// mText is the target stored in the link, compared afterwards to show the link was not
	// replaced; mCause is the system's error text.
	const struct { const char* mName; const char* mText; const char* mCause; } links [] = {
		{ "a", "b", "Too many levels of symbolic links" },
		{ "dangling", "nowhere", "No such file or directory" },
		{ "lost", "gone/nowhere", "No such file or directory" },
	};
	const u32 modes [] = { USFileStream::READ, USFileStream::READ_WRITE, USFileStream::READ_WRITE_AFFIRM, USFileStream::READ_WRITE_NEW, USFileStream::WRITE };
	for ( const auto& link : links ) {
		for ( u32 mode : modes ) {
			USFileStream stream;
			::testing::internal::CaptureStdout ();
			EXPECT_FALSE ( stream.Open ( link.mName, mode )) << link.mName << " " << mode;
			// The report names the link as the caller gave it, not the target, and the match is
			// exact, so a second line would fail it.
			EXPECT_EQ ( ::testing::internal::GetCapturedStdout (), "ZLFile: cannot open '" + std::string ( link.mName ) + "': " + link.mCause + "\n" ) << link.mName << " " << mode;
			EXPECT_EQ ( stream.GetCaps (), 0u ) << link.mName << " " << mode;
			EXPECT_EQ ( std::filesystem::read_symlink ( mTemp.Path ( link.mName )), link.mText ) << link.mName << " " << mode;
		}
	}
	// Checked once all modes have run: a creating mode that followed a link would have left its
	// target or the target's folder behind.
	EXPECT_FALSE ( mTemp.Exists ( "nowhere" ));
	EXPECT_FALSE ( mTemp.Exists ( "gone" ));
}

// A name the path remap hook answers for opens where the hook points, also
// when nothing is at the name itself: the modes that open an existing file
// read the file pointed to, with its length; the modes that create a missing
// file create it at the name given.
TEST_F ( USFileStreamTest, NamesTheRemapHookAnswersForOpenWhereItPoints ) {
	// The hook is set on the shared file system object, not on a stream, so it applies to every
	// open below. It answers for exactly one path and returns false for the rest, which leaves
	// "game/_cache/a.txt" reachable under its own name.
	ZLFileSystem::Get ().SetPathRemapCallback ([]( const char* path, std::string* out ) {
		if ( strcmp ( path, "game/munged/a.txt" ) != 0 ) return false;
		*out = "game/_cache/a.txt";
		return true;
	});
	ASSERT_TRUE ( mTemp.Write ( "game/_cache/a.txt", "cached text" ));
	const struct { u32 mMode; bool mCreates; } cases [] = {
		{ USFileStream::READ, false }, { USFileStream::READ_WRITE, false }, { USFileStream::WRITE, false },
		{ USFileStream::READ_WRITE_AFFIRM, true }, { USFileStream::READ_WRITE_NEW, true },
	};
	for ( const auto& c : cases ) {
		USFileStream stream;
		ASSERT_TRUE ( stream.Open ( "game/munged/a.txt", c.mMode )) << c.mMode;
		// "cached text" is 11 bytes, so the length tells which file was opened: 11 for the one the
		// hook names, 0 for a newly created one.
		EXPECT_EQ ( stream.GetLength (), c.mCreates ? 0u : 11u ) << c.mMode;
		// WRITE opens without the read capability, so only its length can be checked.
		if ( stream.GetCaps () & USStream::CAN_READ ) {
			EXPECT_EQ ( stream.ReadString ( 64 ), c.mCreates ? "" : "cached text" ) << c.mMode;
		}
		EXPECT_EQ ( mTemp.Exists ( "game/munged/a.txt" ), c.mCreates ) << c.mMode;
		stream.Close ();
		// Removes what a creating mode made, so the next round again finds nothing at the name.
		// For the other modes there is no file, and remove then just returns false.
		std::filesystem::remove ( mTemp.Path ( "game/munged/a.txt" ));
	}
	// The creating modes must not have emptied the file the hook points to.
	EXPECT_EQ ( mTemp.Read ( "game/_cache/a.txt" ), "cached text" );
}

TEST_F ( USFileStreamTest, WriteModeKeepsTheBytesBeyondThoseWritten ) {
	ASSERT_TRUE ( mTemp.Write ( "keep.bin", "0123456789" ));
	{
		USFileStream stream;
		ASSERT_TRUE ( stream.Open ( "keep.bin", USFileStream::WRITE ));
		// Three bytes replace "012" and the file is not truncated, so "3456789" stays. The
		// stream's scope ends before the file is read back, so the bytes have reached it by then.
		EXPECT_EQ ( stream.WriteBytes ( "abc", 3 ), 3u );
		char byte;
		EXPECT_EQ ( stream.ReadBytes ( &byte, 1 ), 0u );
	}
	EXPECT_EQ ( mTemp.Read ( "keep.bin" ), "abc3456789" );
}

// A write the file refuses (a full disk, an entry of a mounted archive) is
// said once, in the file layer's line, whether a write, the flush or the close
// meets it first; the writes answer what they took.
TEST_F ( USFileStreamTest, ARefusedWriteIsSaidOnce ) {
	SmallDisk full ( mTemp.Path ( "full" ));
	// Mounting needs privileges the test run may lack, so the test is skipped rather than failed.
	if ( !full.IsMounted ()) GTEST_SKIP () << "no tmpfs can be mounted here (it takes root)";
	full.Fill ();
	TestArchiveWriter pack;
	pack.AddFile ( "entry.txt", "packed" );
	ASSERT_EQ ( zl_mount_virtual ( "pack", this->WriteArchive ( "pack.zip", pack ).c_str ()), 0 );

	const std::string big ( 65536, 'x' );
	// The cases differ in when the refusal shows. A write of 65536 bytes meets the full disk
	// itself and answers short; 10 bytes are accepted in full and the refusal surfaces in a later
	// call; the archive entry refuses even 10 bytes at once.
	const struct {
		const char*     mName;
		u32             mMode;
		u32             mSize;
		bool            mShort;     // the write itself answers fewer bytes
		const char*     mCause;
	} cases [] = {
		{ "full/big.bin", USFileStream::READ_WRITE_NEW, 65536, true, "No space left on device" },
		{ "full/small.bin", USFileStream::READ_WRITE_NEW, 10, false, "No space left on device" },
		{ "pack/entry.txt", USFileStream::READ_WRITE, 10, true, "a path in a mounted archive" },
	};
	for ( const auto& c : cases ) {
		USFileStream stream;
		ASSERT_TRUE ( stream.Open ( c.mName, c.mMode )) << c.mName;
		::testing::internal::CaptureStdout ();
		EXPECT_EQ ( stream.WriteBytes ( big.data (), c.mSize ) < c.mSize, c.mShort ) << c.mName;
		// Another write, a flush and a close follow the first write, and any of them may meet the
		// same refusal. The exact match below allows one line for all of them together.
		stream.WriteBytes ( big.data (), c.mSize );
		stream.Flush ();
		stream.Close ();
		EXPECT_EQ ( ::testing::internal::GetCapturedStdout (), "ZLFile: cannot write '" + std::string ( c.mName ) + "': " + c.mCause + "\n" ) << c.mName;
	}
}

TEST_F ( USFileStreamTest, WritesGrowTheLengthAndSeeksHoldToIt ) {
	USFileStream stream;
	ASSERT_TRUE ( stream.OpenWrite ( "grow.bin" ));
	EXPECT_EQ ( stream.WriteBytes ( "0123456789", 10 ), 10u );
	EXPECT_EQ ( stream.Seek ( 2, SEEK_SET ), 0 );
	// Overwrites bytes 2 to 4 inside the existing 10, so the length stays 10; only writing past
	// the end makes it grow.
	EXPECT_EQ ( stream.WriteBytes ( "abc", 3 ), 3u );
	EXPECT_EQ ( stream.GetLength (), 10u );
	// The length is 10, so 11 lies beyond the end and is refused, as is a negative position.
	EXPECT_EQ ( stream.Seek ( 11, SEEK_SET ), -1 );
	EXPECT_EQ ( stream.Seek ( -1, SEEK_SET ), -1 );
	EXPECT_EQ ( stream.Seek ( 0, SEEK_SET ), 0 );
	// Asking for 100 characters yields the 10 that exist. It also shows that a stream from
	// OpenWrite can be read.
	EXPECT_EQ ( stream.ReadString ( 100 ), "01abc56789" );
	EXPECT_TRUE ( stream.IsAtEnd ());
	stream.Close ();

	USFileStream reader;
	ASSERT_TRUE ( reader.OpenRead ( "grow.bin" ));
	// The refused write must not move the position either: the read after it still starts at the
	// first byte.
	EXPECT_EQ ( reader.WriteBytes ( "x", 1 ), 0u );
	EXPECT_EQ ( reader.ReadString ( 4 ), "01ab" );
}

} // namespace
