/*
 * Builds a sound zip of three entries in memory, lets a small function spoil some bytes, writes
 * the result to a temporary folder and mounts it as "data". The tests follow the three moments at
 * which damage shows: at the mount, when the entry is opened, or while a large entry is being
 * read. Which field gets spoiled decides the moment, so the cases are kept in separate tables.
 */
#include "support/FileSystemFixture.h"
#include "zlcore/zl_file.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

// Damaged archives fail with a message, never a crash, a hang or a read past
// the data. Each case damages one thing of a sound archive.

namespace {

// These index sNames and both header lists of the layout, so they must match the order in which
// Sound adds its files.
const size_t SMALL = 0, BIG = 1, STORED = 2;
const char* const sNames [] = { "small.txt", "big.txt", "stored.bin" };

std::string Pattern ( size_t size ) {
	std::string bytes ( size, '\0' );
	// Lower-case letters that any test can work out again for comparison: byte 0 is 'a', byte 1 is
	// 'h', byte 13 is 'o' since ( 91 + 1 ) % 26 = 14. The sequence repeats after 169 bytes, so it
	// deflates well.
	for ( size_t i = 0; i < size; ++i ) bytes [ i ] = ( char )( 'a' + ( i * 7 + i / 13 ) % 26 );
	return bytes;
}

struct Sound {
	std::string                 mBytes;
	TestArchiveWriter::Layout   mLayout;

	// The last entry is stored without compression, the other two are deflated. Build also fills
	// in the layout, which the damages need to find their bytes.
	Sound () {
		TestArchiveWriter writer;
		writer.AddFile ( sNames [ SMALL ], Pattern ( 1000 )).AddFile ( sNames [ BIG ], Pattern ( 20000 ))
			.AddFile ( sNames [ STORED ], Pattern ( 300 ), false );
		mBytes = writer.Build ( TestArchiveWriter::ZIP, &mLayout );
	}

	// Fields are byte offsets in a zip central header: 20 is the compressed size, 24 the
	// uncompressed size, 28 the name length and 42 the offset of the local header.
	size_t Central ( size_t entry, size_t field ) const { return mLayout.mCentralHeaders [ entry ] + field; }
	// Offsets in the end record: 4 is this disk, 6 the directory's disk, 8 the entries on this
	// disk, 10 all entries and 16 the directory's offset.
	size_t End ( size_t field ) const { return mLayout.mEndRecord + field; }
	// A local header has 30 fixed bytes and then the name. This finds the data as long as the
	// writer adds no extra field.
	size_t Data ( size_t entry ) const { return mLayout.mLocalHeaders [ entry ] + 30 + strlen ( sNames [ entry ]); }
	// Zip numbers are little-endian: E8 03 00 00 reads as 1000. The top byte is cast first so that
	// its shift can't run into the sign bit of an int.
	u32 CompressedSize ( size_t entry ) const {
		const u8* at = ( const u8* )&mBytes [ Central ( entry, 20 )];
		return at [ 0 ] | ( at [ 1 ] << 8 ) | ( at [ 2 ] << 16 ) | (( u32 )at [ 3 ] << 24 );
	}
};

struct Damage {
	const char*                                     mWhat;
	std::function < void ( Sound& )>                mApply;
};

// Damage to the end record or the central directory, which has to stop the mount itself. The huge
// offset lies so near the 32-bit limit that adding a size to it would wrap in 32 bits.
const Damage sBadArchives [] = {
	{ "empty file",                 []( Sound& s ) { s.mBytes.clear (); }},
	{ "garbage",                    []( Sound& s ) { s.mBytes = std::string ( 700, '\x17' ); }},
	{ "no end record",              []( Sound& s ) { s.mBytes.resize ( s.mBytes.size () / 2 ); }},
	{ "end record cut short",       []( Sound& s ) { s.mBytes.resize ( s.End ( 10 )); }},
	{ "directory past the end",     []( Sound& s ) { TestArchiveWriter::PutU32 ( s.mBytes, s.End ( 16 ), ( u32 )s.mBytes.size () + 1000 ); }},
	{ "directory offset huge",      []( Sound& s ) { TestArchiveWriter::PutU32 ( s.mBytes, s.End ( 16 ), 0xfffffff0 ); }},
	{ "wrong central signature",    []( Sound& s ) { s.mBytes [ s.Central ( BIG, 0 )] = 'Q'; }},
	{ "name past the end",          []( Sound& s ) { TestArchiveWriter::PutU16 ( s.mBytes, s.Central ( STORED, 28 ), 60000 ); }},
	{ "more entries than written",  []( Sound& s ) {
		// Both counts change together, so they still agree and the shortage must be noticed in the
		// directory itself.
		TestArchiveWriter::PutU16 ( s.mBytes, s.End ( 8 ), 50 );
		TestArchiveWriter::PutU16 ( s.mBytes, s.End ( 10 ), 50 ); }},
	{ "second disk",                []( Sound& s ) { TestArchiveWriter::PutU16 ( s.mBytes, s.End ( 4 ), 1 ); }},
	{ "directory on another disk",  []( Sound& s ) { TestArchiveWriter::PutU16 ( s.mBytes, s.End ( 6 ), 1 ); }},
	{ "entries on several disks",   []( Sound& s ) { TestArchiveWriter::PutU16 ( s.mBytes, s.End ( 8 ), 1 ); }},
};

// The central directory still lists every entry, so the mount succeeds and opening small.txt has
// to fail. Its true size is 1000, hence 2000 and 999 for data too short and too long. Equal sizes
// must not make a deflated entry pass for a stored one.
const Damage sBadEntries [] = {
	{ "wrong local signature",      []( Sound& s ) { s.mBytes [ s.mLayout.mLocalHeaders [ SMALL ] + 2 ] = 9; }},
	{ "local header past the end",  []( Sound& s ) { TestArchiveWriter::PutU32 ( s.mBytes, s.Central ( SMALL, 42 ), 0x7ffffff0 ); }},
	{ "data past the end",          []( Sound& s ) { TestArchiveWriter::PutU32 ( s.mBytes, s.Central ( SMALL, 20 ), 0x7fffff00 ); }},
	{ "deflated, equal, data longer", []( Sound& s ) { TestArchiveWriter::PutU32 ( s.mBytes, s.Central ( SMALL, 24 ), s.CompressedSize ( SMALL )); }},
	{ "deflated, data too short",   []( Sound& s ) { TestArchiveWriter::PutU32 ( s.mBytes, s.Central ( SMALL, 24 ), 2000 ); }},
	{ "deflated, data too long",    []( Sound& s ) { TestArchiveWriter::PutU32 ( s.mBytes, s.Central ( SMALL, 24 ), 999 ); }},
	{ "deflated, corrupt",          []( Sound& s ) { s.mBytes.replace ( s.Data ( SMALL ), 40, 40, '\xff' ); }},
	{ "deflated, input cut short",  []( Sound& s ) { TestArchiveWriter::PutU32 ( s.mBytes, s.Central ( SMALL, 20 ), 5 ); }},
};

class BadArchiveTest : public FileSystemFixture {
protected:

	// Starts from a new sound archive each time, so damages don't add up. EXPECT is used because a
	// gtest ASSERT can't stand in a function that returns a value.
	int Mount ( const Damage& damage ) {
		Sound sound;
		damage.mApply ( sound );
		EXPECT_TRUE ( mTemp.Write ( "bad.zip", sound.mBytes ));
		return zl_mount_virtual ( "data", mTemp.Path ( "bad.zip" ).c_str ());
	}
};

TEST_F ( BadArchiveTest, DamagedArchivesDoNotMount ) {
	for ( const Damage& damage : sBadArchives ) {
		::testing::internal::CaptureStdout ();
		int result = this->Mount ( damage );
		// Capturing ends before the first check, so that gtest's own failure messages reach the
		// console.
		std::string report = ::testing::internal::GetCapturedStdout ();
		EXPECT_EQ ( result, -1 ) << damage.mWhat;
		EXPECT_NE ( report.find ( "ZLZipArchive: cannot read" ), std::string::npos ) << damage.mWhat;
		EXPECT_EQ ( zl_fopen ( "data/small.txt", "rb" ), nullptr ) << damage.mWhat;
	}
	EXPECT_EQ ( zl_mount_virtual ( "data", mTemp.Path ().c_str ()), -1 );        // a folder
}

TEST_F ( BadArchiveTest, DamagedEntriesDoNotOpenWhileTheirNeighboursDo ) {
	for ( const Damage& damage : sBadEntries ) {
		ASSERT_EQ ( this->Mount ( damage ), 0 ) << damage.mWhat;
		::testing::internal::CaptureStdout ();
		ZLFile* file = zl_fopen ( "data/small.txt", "rb" );
		std::string report = ::testing::internal::GetCapturedStdout ();
		EXPECT_EQ ( file, nullptr ) << damage.mWhat;
		EXPECT_NE ( report.find ( "ZLZipStream: cannot open 'small.txt'" ), std::string::npos ) << damage.mWhat;
		// The pointer is null when the case passes; the call closes the file if it did open.
		zl_fclose ( file );
		// The stored entry was left alone, so reading it in full shows that the mount outlives a
		// failed open.
		EXPECT_EQ ( ReadAll ( "data/stored.bin" ), Pattern ( 300 )) << damage.mWhat;
	}
}

TEST_F ( BadArchiveTest, StoredEntryWhoseSizesDifferDoesNotOpen ) {
	// Stored data is as long as its entry, so 400 against 300 compressed bytes is a contradiction
	// that shows at the open.
	Damage damage = { "stored, sizes differ", []( Sound& s ) { TestArchiveWriter::PutU32 ( s.mBytes, s.Central ( STORED, 24 ), 400 ); }};
	ASSERT_EQ ( this->Mount ( damage ), 0 );
	::testing::internal::CaptureStdout ();
	EXPECT_EQ ( zl_fopen ( "data/stored.bin", "rb" ), nullptr );
	EXPECT_NE ( ::testing::internal::GetCapturedStdout ().find ( "stored entry whose sizes differ" ), std::string::npos );
}

// A streamed entry finds its damage only while reading: the data ends early.
TEST_F ( BadArchiveTest, CorruptStreamedEntryEndsEarly ) {
	const Damage damages [] = {
		{ "corrupt start",  []( Sound& s ) { s.mBytes.replace ( s.Data ( BIG ), 64, 64, '\xff' ); }},
		{ "corrupt middle", []( Sound& s ) { s.mBytes.replace ( s.Data ( BIG ) + s.CompressedSize ( BIG ) / 2, 64, 64, '\xfe' ); }},
		{ "input cut short", []( Sound& s ) { TestArchiveWriter::PutU32 ( s.mBytes, s.Central ( BIG, 20 ), s.CompressedSize ( BIG ) / 3 ); }},
	};
	for ( const Damage& damage : damages ) {
		ASSERT_EQ ( this->Mount ( damage ), 0 ) << damage.mWhat;
		ZLFile* file = zl_fopen ( "data/big.txt", "rb" );
		ASSERT_NE ( file, nullptr ) << damage.mWhat;

		std::string read ( 20000, '\0' );
		size_t total = zl_fread ( &read [ 0 ], 1, read.size (), file );
		EXPECT_LT ( total, 20000u ) << damage.mWhat;
		// The seek succeeds because 19000 is within the size the directory states; the missing
		// data shows at the next read.
		EXPECT_EQ ( zl_fseek ( file, 19000, SEEK_SET ), 0 );
		EXPECT_EQ ( zl_fgetc ( file ), -1 ) << damage.mWhat;         // nothing beyond the damage
		EXPECT_EQ ( zl_fseek ( file, 0, SEEK_SET ), 0 );
		// Going back to the start must give the same count again, so the failure may neither stick
		// nor move.
		EXPECT_EQ ( zl_fread ( &read [ 0 ], 1, read.size (), file ), total ) << damage.mWhat;
		zl_fclose ( file );
	}
}

} // namespace
