/*
 * Checks that ZLZipStream returns the exact bytes of archive entries, whichever way it reads them.
 * Entries of up to 8192 bytes that are deflated load whole, longer ones are inflated block by
 * block, and stored ones are read from the file without being loaded. The data comes from
 * fixed-seed generators, so a test can produce the expected bytes again instead of keeping them.
 * The fixture opens one archive with an entry for each way of reading, and the streams opened from
 * it share that archive.
 */
#include "support/TempDir.h"
#include "support/TestArchiveWriter.h"
#include "zlcore/ZLZipArchive.h"
#include "zlcore/ZLZipStream.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {

// Text that deflates but not to nothing: a small linear congruential sequence.
std::string Pattern ( size_t size ) {
	// Each byte is one of the eight letters 'a' to 'h', taken from the upper half of the state
	// because the low bits of such a sequence repeat quickly. The first step gives 3554416254;
	// shifted by 16 that is 54236, and modulo 8 it is 4, so the text starts with 'e'.
	std::string bytes ( size, '\0' );
	u32 state = 12345;
	for ( size_t i = 0; i < size; ++i ) {
		state = state * 1103515245u + 12345u;
		bytes [ i ] = ( char )( 'a' + (( state >> 16 ) % 8 ));
	}
	return bytes;
}

// The data grown by one byte at a time until deflate makes it exactly as long
// as it is: small text, or noise with a run that pays for the block overhead.
std::string DeflatesToItsOwnSize ( std::string data, char grow ) {
	// Appends one byte per round. With grow 0 the letters cycle, starting at 'b' because ++i runs
	// before the append; otherwise the same byte repeats, which lengthens the data faster than its
	// deflated form.
	for ( size_t i = 0; i < 300; ++i, data += ( char )( grow ? grow : 'a' + i % 26 )) {
		if ( !data.empty () && TestArchiveWriter::Deflate ( data ).size () == data.size ()) return data;
	}
	// No match within 300 lengths gives an empty string, which the caller has to check for.
	return std::string ();
}

// Uses all 256 byte values, unlike Pattern, so deflate finds next to nothing to shorten and the
// block overhead makes the result longer than the input.
std::string Noise ( size_t size ) {
	std::string bytes ( size, '\0' );
	u32 state = 777;
	for ( char& byte : bytes ) {
		state = state * 1103515245u + 12345u;
		byte = ( char )( state >> 23 );
	}
	return bytes;
}

class ZLZipStreamTest : public ::testing::Test {
protected:

	TempDir         mTemp;
	ZLZipArchive    mArchive;

	// 8192 and 8193 sit on either side of the limit for loading whole. The 5000 stored bytes are
	// below it, so only the method can explain why that entry is not loaded.
	void SetUp () override {
		TestArchiveWriter writer;
		writer.AddFile ( "whole.txt", Pattern ( 8192 )).AddFile ( "streamed.txt", Pattern ( 8193 ))
			.AddFile ( "long.txt", Pattern ( 20000 )).AddFile ( "stored.bin", Pattern ( 5000 ), false );
		ASSERT_TRUE ( mTemp.Write ( "a.zip", writer.Build ()));
		ASSERT_EQ ( mArchive.Open ( mTemp.Path ( "a.zip" ).c_str ()), 0 );
	}

	std::unique_ptr < ZLZipStream > Open ( const char* name ) {
		return std::unique_ptr < ZLZipStream >( ZLZipStream::Open ( &mArchive, name ));
	}

	// Answers 0 to 255, or -1 when the seek or the read fails. Callers cast the expected char to
	// u8, since a signed char above 127 would compare as negative.
	static int ByteAt ( ZLZipStream& stream, long position ) {
		u8 c = 0;
		if ( stream.Seek ( position, SEEK_SET ) != 0 || stream.Read ( &c, 1 ) != 1 ) return -1;
		return c;
	}
};

TEST_F ( ZLZipStreamTest, SmallEntriesLoadWholeAndLargerOnesStream ) {
	auto whole = this->Open ( "whole.txt" );
	auto streamed = this->Open ( "streamed.txt" );
	ASSERT_TRUE ( whole && streamed );
	EXPECT_TRUE ( whole->IsFullyLoaded ());
	EXPECT_FALSE ( streamed->IsFullyLoaded ());

	// Both streams go through the same loop, so the way of loading must not show in the bytes, the
	// total or the end state.
	for ( ZLZipStream* stream : { whole.get (), streamed.get () }) {
		std::string expected = Pattern ( stream->GetSize ());
		std::string read ( expected.size () + 10, '\0' );
		size_t total = 0;
		// Uneven pieces cross block edges.
		for ( size_t count; ( count = stream->Read ( &read [ total ], 777 )) > 0; ) total += count;
		EXPECT_EQ ( total, expected.size ());
		EXPECT_EQ ( read.substr ( 0, total ), expected );
		EXPECT_TRUE ( stream->IsAtEnd ());
	}
}

// GetLastInflatedBlock serves as the witness: it stays put when a read comes from the cache and
// falls back to 0 when inflating starts over. Blocks count from 0.
TEST_F ( ZLZipStreamTest, OnlyBackwardSeeksPastTheCacheReinflate ) {
	auto stream = this->Open ( "long.txt" );
	ASSERT_TRUE ( stream );
	std::string expected = Pattern ( 20000 );

	EXPECT_EQ ( ByteAt ( *stream, 5000 ), ( u8 )expected [ 5000 ]);
	EXPECT_EQ ( stream->GetLastInflatedBlock (), 2 );
	EXPECT_EQ ( ByteAt ( *stream, 3000 ), ( u8 )expected [ 3000 ]);        // block 1 is cached
	EXPECT_EQ ( stream->GetLastInflatedBlock (), 2 );
	EXPECT_EQ ( ByteAt ( *stream, 100 ), ( u8 )expected [ 100 ]);          // back to the start
	EXPECT_EQ ( stream->GetLastInflatedBlock (), 0 );
	EXPECT_EQ ( ByteAt ( *stream, 19999 ), ( u8 )expected [ 19999 ]);
	// The refused seek leaves the position at 20000, where reading the last byte had put it.
	EXPECT_EQ ( stream->Seek ( 1, SEEK_END ), -1 );
	EXPECT_EQ ( stream->Tell (), 20000u );
}

TEST_F ( ZLZipStreamTest, StoredEntriesReadStraightFromTheFile ) {
	auto stream = this->Open ( "STORED.BIN" );
	ASSERT_TRUE ( stream );
	std::string expected = Pattern ( 5000 );
	EXPECT_FALSE ( stream->IsFullyLoaded ());
	EXPECT_EQ ( ByteAt ( *stream, 4999 ), ( u8 )expected [ 4999 ]);
	EXPECT_EQ ( ByteAt ( *stream, 7 ), ( u8 )expected [ 7 ]);
	// For a stored entry the push back only moves the position from 8 to 7; the '#' is not kept,
	// and the next read gives the file's own byte.
	EXPECT_EQ ( stream->UnGetChar ( '#' ), 0 );
	EXPECT_EQ ( stream->Tell (), 7u );
	EXPECT_EQ ( ByteAt ( *stream, 7 ), ( u8 )expected [ 7 ]);
	EXPECT_EQ ( this->Open ( "nothing.bin" ), nullptr );
	EXPECT_EQ ( ZLZipStream::Open ( nullptr, "stored.bin" ), nullptr );
}

// The method decides how an entry is read, whatever its sizes.
TEST_F ( ZLZipStreamTest, DeflatedEntriesAsLongAsTheirDataOpen ) {
	// Equal sizes could pass for a stored entry. Were one read that way, the stream would hand out
	// the deflated bytes, which the comparison with mData catches.
	const struct {
		const char*     mName;
		std::string     mData;
		bool            mWhole;
	} cases [] = {
		{ "text.txt", DeflatesToItsOwnSize ( "", 0 ), true },
		{ "noise.bin", DeflatesToItsOwnSize ( Noise ( 9000 ), 'a' ), false },
	};
	TestArchiveWriter writer;
	for ( const auto& entry : cases ) {
		ASSERT_FALSE ( entry.mData.empty ()) << entry.mName;
		writer.AddFile ( entry.mName, entry.mData );
	}
	ASSERT_TRUE ( mTemp.Write ( "equal.zip", writer.Build ()));
	ZLZipArchive archive;
	ASSERT_EQ ( archive.Open ( mTemp.Path ( "equal.zip" ).c_str ()), 0 );

	for ( const auto& entry : cases ) {
		std::unique_ptr < ZLZipStream > stream ( ZLZipStream::Open ( &archive, entry.mName ));
		ASSERT_TRUE ( stream ) << entry.mName;
		EXPECT_EQ ( stream->IsFullyLoaded (), entry.mWhole ) << entry.mName;
		// Asks for one byte more than there is, so the count also proves that reading stops at the
		// entry's end.
		std::string read ( entry.mData.size () + 1, '\0' );
		EXPECT_EQ ( stream->Read ( &read [ 0 ], read.size ()), entry.mData.size ()) << entry.mName;
		EXPECT_EQ ( read.substr ( 0, entry.mData.size ()), entry.mData ) << entry.mName;
		EXPECT_EQ ( stream->UnGetChar ( '#' ), 0 ) << "pushed back, not read again from the file";
		EXPECT_EQ ( stream->Read ( &read [ 0 ], 1 ), 1u );
		EXPECT_EQ ( read [ 0 ], '#' );
	}
}

} // namespace
