/*
 * Checks raw deflate in two forms: USZip on whole blocks and streams, and the reader and writer
 * adapters that work piecemeal over another stream. Generated bytes are packed either by the code
 * under test or directly by zlib, then unpacked and compared with the source. The DeflateReading
 * fixture holds one open reader whose position and known length carry over between the reads of a
 * test. Damaged input, short output and bad levels must surface as error codes or failure flags.
 */
#include "uslscore/stream/USByteStream.h"
#include "uslscore/stream/USDeflateReader.h"
#include "uslscore/stream/USDeflateWriter.h"
#include "uslscore/stream/USMemStream.h"
#include "uslscore/stream/USZip.h"
#include "zlcore/zl_file.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <string>
#include <vector>

namespace {

// Compressible but not trivial bytes.
std::vector < u8 > Sample ( size_t size ) {
	// The generator starts from a fixed seed, so equal sizes give equal bytes and a shorter sample
	// is a prefix of a longer one. The values are the 16 letters 'a' to 'p', about 4 bits of
	// information per byte, so deflate can roughly halve them. The u32 product wraps by design.
	std::vector < u8 > bytes ( size );
	u32 x = 7;
	for ( size_t i = 0; i < size; ++i ) {
		x = x * 1103515245u + 12345u;
		bytes [ i ] = ( u8 )(( x >> 16 ) % 16 + 'a' );
	}
	return bytes;
}

// Raw deflate straight from zlib, so the fixtures do not depend on the code under test.
std::vector < u8 > RawDeflate ( const std::vector < u8 >& bytes ) {
	z_stream strm = {};
	// Negative window bits ask zlib for raw deflate with a 32 KiB window and no header or
	// checksum.
	deflateInit2 ( &strm, 9, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY );
	// deflateBound gives the worst-case size, so the single Z_FINISH call below can complete
	// without a loop for more room.
	std::vector < u8 > out ( deflateBound ( &strm, bytes.size ()));
	strm.next_in = const_cast < u8* >( bytes.data ());
	strm.avail_in = ( uInt )bytes.size ();
	strm.next_out = out.data ();
	strm.avail_out = ( uInt )out.size ();
	deflate ( &strm, Z_FINISH );
	out.resize ( strm.total_out );
	deflateEnd ( &strm );
	return out;
}

std::vector < u8 > ToVector ( USLeanArray < u8 >& array ) {
	return std::vector < u8 >( array.Data (), array.Data () + array.Size ());
}

int InflateInto ( const std::vector < u8 >& packed, USLeanArray < u8 >& out ) {
	return USZip::Inflate ( packed.data (), ( u32 )packed.size (), out );
}

//================================================================//
// whole blocks
//================================================================//

TEST ( USZip, DeflateAndInflateRoundTrip ) {
	// Size 0 matters: packing nothing still yields a valid, non-empty deflate stream, whereas a
	// packed input of no bytes is an error in the next test.
	for ( size_t size : { 0, 1, 2047, 2048, 4096, 20000, 100000 }) {
		std::vector < u8 > bytes = Sample ( size );
		USLeanArray < u8 > packed;
		ASSERT_EQ ( USZip::Deflate ( bytes.data (), ( u32 )size, packed, 9 ), 0 );
		USLeanArray < u8 > unpacked;
		ASSERT_EQ ( USZip::Inflate ( packed.Data (), packed.Size (), unpacked ), 0 ) << size;
		EXPECT_EQ ( ToVector ( unpacked ), bytes ) << size;

		// Unpacking zlib's own output as well keeps a mistake shared by Deflate and Inflate from
		// cancelling itself out.
		USLeanArray < u8 > fromZlib;
		ASSERT_EQ ( InflateInto ( RawDeflate ( bytes ), fromZlib ), 0 );
		EXPECT_EQ ( ToVector ( fromZlib ), bytes );
	}
}

TEST ( USZip, BadDataIsReportedAndLeavesTheOutputAlone ) {
	std::vector < u8 > packed = RawDeflate ( Sample ( 5000 ));
	// In the 0xff case the first three bits are all set: a final block of type 3, which the format
	// reserves.
	std::vector < std::vector < u8 >> bad = {
		{},                                                     // empty
		std::vector < u8 >( packed.begin (), packed.begin () + packed.size () / 2 ),   // cut short
		std::vector < u8 >( packed.begin (), packed.end () - 1 ),                       // last byte missing
		std::vector < u8 >( 16, 0xff ),                         // an invalid block type
	};
	for ( const auto& data : bad ) {
		USLeanArray < u8 > out;
		// A starting size of 3 makes an untouched output distinguishable from one that was cleared
		// or partly filled.
		out.Resize ( 3 );
		EXPECT_EQ ( InflateInto ( data, out ), Z_DATA_ERROR ) << data.size ();
		EXPECT_EQ ( out.Size (), 3u );
	}
}

TEST ( USZip, ShortOutputAndBadLevelAreReported ) {
	std::vector < u8 > bytes = Sample ( 50000 );
	USByteStream input;
	input.SetBuffer ( bytes.data (), ( u32 )bytes.size (), ( u32 )bytes.size ());
	u8 room [ 100 ];
	USByteStream output;
	output.SetBuffer ( room, sizeof ( room ), 0 );
	// 50000 bytes of this sample pack to roughly 25000, far beyond the 100 bytes of room, so the
	// output refuses part of the result.
	EXPECT_EQ ( USZip::DeflateStream ( input, output, 9 ), -1 );
	EXPECT_EQ ( USZip::DeflateStream ( input, output, 42 ), Z_STREAM_ERROR );
}

TEST ( USZip, ErrorStrings ) {
	struct Case { int mCode; const char* mText; };
	// The codes are zlib's: -6 version, -4 memory, -3 data, -2 stream. A code without a text of
	// its own, such as -5, answers the same as 0.
	const Case cases [] = {
		{ -6, "zpipe: zlib version mismatch!" }, { -4, "zpipe: out of memory" },
		{ -3, "zpipe: invalid or incomplete deflate data" }, { -2, "zpipe: invalid compression level" },
		{ 0, "zpipe: ok" }, { -5, "zpipe: ok" },
	};
	zl_init ();     // the prefix goes to the file layer's standard error
	for ( const Case& c : cases ) {
		testing::internal::CaptureStderr ();
		EXPECT_STREQ ( USZip::GetErrorString ( c.mCode ), c.mText );
		EXPECT_EQ ( testing::internal::GetCapturedStderr (), "zpipe: " );
	}
	zl_cleanup ();
}

//================================================================//
// adapters
//================================================================//

class DeflateReading : public ::testing::Test {
protected:
	// Must be declared before mPacked, which is initialized from it. The extra 100 bytes make the
	// last block a partial one.
	std::vector < u8 > mBytes = Sample ( 8 * USDeflateReader::BLOCK_SIZE + 100 );
	std::vector < u8 > mPacked = RawDeflate ( mBytes );
	USByteStream mInput;
	USDeflateReader mReader;

	void SetUp () override {
		this->mInput.SetBuffer ( this->mPacked.data (), ( u32 )this->mPacked.size (), ( u32 )this->mPacked.size ());
		// A fatal failure here makes googletest skip the test body, so the tests can rely on an
		// open reader.
		ASSERT_TRUE ( this->mReader.Open ( &this->mInput ));
	}

	std::vector < u8 > ReadAt ( u32 position, u32 size ) {
		EXPECT_EQ ( this->mReader.Seek ( position, SEEK_SET ), 0 ) << position;
		std::vector < u8 > bytes ( size );
		// ReadBytes fills the vector first and its answer then trims it, so a short read shows up
		// as a size difference in the comparison.
		bytes.resize ( this->mReader.ReadBytes ( bytes.data (), size ));
		return bytes;
	}

	std::vector < u8 > Expected ( u32 position, u32 size ) {
		// The range must lie within mBytes; nothing here clamps it.
		return std::vector < u8 >( this->mBytes.begin () + position, this->mBytes.begin () + position + size );
	}
};

TEST_F ( DeflateReading, SeekingBackYieldsTheSameBytes ) {
	EXPECT_EQ ( this->ReadAt ( 0, 10000 ), this->Expected ( 0, 10000 ));
	EXPECT_EQ ( this->ReadAt ( 0, 10000 ), this->Expected ( 0, 10000 ));
	// Until the end has been found, the length is how far reading has got, not the full size.
	// Reading the same range twice must not add to it.
	EXPECT_EQ ( this->mReader.GetLength (), 10000u );
	EXPECT_FALSE ( this->mReader.IsAtEnd ());
}

// Any order of visits reads the right bytes, including a jump back and then
// forward past blocks the inflater has not reached again.
TEST_F ( DeflateReading, VisitsInAnyOrderReadTheRightBytes ) {
	struct Visit { u32 mPosition; u32 mSize; };
	// The visits share one reader, so their order is part of the test. Each starts no further than
	// the furthest byte read so far: the first reaches 12288 and the third 14336. The visit at 100
	// ends at 7100, after which 14000 is a jump forward over data that has to be inflated again.
	const Visit visits [] = {
		{ 0, 12288 }, { 4096, 100 }, { 12288, 2048 }, { 2047, 3 }, { 8000, 500 },
		{ 100, 7000 }, { 14000, 300 }, { 3000, 1 },
	};
	for ( const Visit& v : visits ) {
		EXPECT_EQ ( this->ReadAt ( v.mPosition, v.mSize ), this->Expected ( v.mPosition, v.mSize )) << v.mPosition;
	}
	EXPECT_FALSE ( this->mReader.HasFailed ());
}

TEST_F ( DeflateReading, TheEndIsFoundAndReadsStopThere ) {
	u32 total = ( u32 )this->mBytes.size ();
	std::vector < u8 > all ( total + 50 );
	EXPECT_EQ ( this->mReader.ReadBytes ( all.data (), total + 50 ), total );
	EXPECT_TRUE ( this->mReader.IsAtEnd ());
	EXPECT_EQ ( this->mReader.GetLength (), total );
	// One past the length is refused, and the reader stays usable: the next read asks for 20 bytes
	// from 10 before the end and gets 10.
	EXPECT_EQ ( this->mReader.Seek ( total + 1, SEEK_SET ), -1 );
	EXPECT_EQ ( this->ReadAt ( total - 10, 20 ), this->Expected ( total - 10, 10 ));
}

TEST ( USDeflateReader, DataEndingOnABlockBoundary ) {
	// With exactly two full blocks, no short last block marks the end; the reader must still find
	// it without reporting a failure.
	std::vector < u8 > bytes = Sample ( 2 * USDeflateReader::BLOCK_SIZE );
	std::vector < u8 > packed = RawDeflate ( bytes );
	USByteStream input;
	input.SetBuffer ( packed.data (), ( u32 )packed.size (), ( u32 )packed.size ());
	USMemStream output;
	USDeflateReader reader;
	ASSERT_TRUE ( reader.Open ( &input ));
	EXPECT_EQ ( output.WriteStream ( reader ), bytes.size ());
	EXPECT_TRUE ( reader.IsAtEnd ());
	EXPECT_FALSE ( reader.HasFailed ());
}

TEST ( USDeflateReader, CorruptOrTruncatedDataEndsTheStreamWithAReport ) {
	std::vector < u8 > bytes = Sample ( 20000 );
	std::vector < u8 > packed = RawDeflate ( bytes );
	std::vector < u8 > corrupt = packed;
	// Only the second half is altered, so inflating starts well and meets the damage midway. Raw
	// deflate has no checksum; damage shows only once the bits stop making sense or run out.
	for ( size_t i = corrupt.size () / 2; i < corrupt.size (); ++i ) corrupt [ i ] ^= 0x5a;
	for ( auto data : { std::vector < u8 >( packed.begin (), packed.begin () + packed.size () / 2 ), corrupt, std::vector < u8 >()}) {
		USByteStream input;
		input.SetBuffer ( data.data (), ( u32 )data.size (), ( u32 )data.size ());
		USDeflateReader reader;
		// Open succeeds even on empty or damaged data. The failure appears while reading, and the
		// length then settles at the bytes delivered.
		ASSERT_TRUE ( reader.Open ( &input ));
		USMemStream output;
		testing::internal::CaptureStdout ();
		testing::internal::CaptureStderr ();
		u32 read = output.WriteStream ( reader );
		std::string report = testing::internal::GetCapturedStdout ();
		testing::internal::GetCapturedStderr ();
		EXPECT_TRUE ( reader.HasFailed ());
		EXPECT_LT ( read, bytes.size ());
		EXPECT_EQ ( reader.GetLength (), read );
		EXPECT_NE ( report.find ( "zpipe: invalid or incomplete deflate data" ), std::string::npos );
	}
}

TEST ( USDeflateWriter, WritesRawDeflateCompletedByClose ) {
	std::vector < u8 > bytes = Sample ( 30000 );
	USMemStream packed;
	{
		// There is no Close call: leaving the scope must finish the stream, or InflateStream below
		// would find it cut short.
		USDeflateWriter writer;
		ASSERT_TRUE ( writer.Open ( &packed ));
		EXPECT_EQ ( writer.GetCaps (), ( u32 )USStream::CAN_WRITE );
		// The sample size must stay a multiple of 1000, or the last write would read past the
		// vector.
		for ( size_t i = 0; i < bytes.size (); i += 1000 ) {
			EXPECT_EQ ( writer.WriteBytes ( &bytes [ i ], 1000 ), 1000u );
		}
		// The writer's length counts the bytes handed to it, not the packed bytes it puts out.
		EXPECT_EQ ( writer.GetLength (), 30000u );
	}
	EXPECT_LT ( packed.GetLength (), bytes.size ());
	// Writing left the position at the end, so the stream is rewound before it is read.
	packed.Seek ( 0, SEEK_SET );
	USMemStream unpacked;
	EXPECT_EQ ( USZip::InflateStream ( packed, unpacked ), 0 );
	EXPECT_EQ ( unpacked.GetLength (), bytes.size ());
}

TEST ( USDeflateWriter, ShortOutputIsFlaggedAndBadLevelRefused ) {
	std::vector < u8 > bytes = Sample ( 100000 );
	u8 room [ 64 ];
	USByteStream output;
	output.SetBuffer ( room, sizeof ( room ), 0 );
	USDeflateWriter writer;
	ASSERT_TRUE ( writer.Open ( &output ));
	writer.WriteBytes ( bytes.data (), ( u32 )bytes.size ());
	writer.Close ();
	// Asked after Close because the deflater may hold output back until then; the flag has to
	// outlive the closing.
	EXPECT_TRUE ( writer.HasFailed ());

	// The level is checked by the next Open, which refuses it and leaves the writer without
	// capabilities.
	writer.SetCompressionLevel ( 42 );
	EXPECT_FALSE ( writer.Open ( &output ));
	EXPECT_EQ ( writer.GetCaps (), 0u );
}

} // namespace
