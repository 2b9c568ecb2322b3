/*
 * Exercises a growable memory stream that keeps its bytes either in chunks of its own or in a
 * buffer lent by the caller. A small subclass exposes which of the two is in use and how many
 * chunks are held. The cases push known patterns across chunk boundaries and between both kinds of
 * storage, then read everything back. Others check that a refused request leaves the length and
 * the earlier bytes untouched.
 */
#include "support/AssertCapture.h"
#include "uslscore/stream/USMemStream.h"
#include "zlcore/zl_mem.h"
#include "zlcore/zl_tlsf.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

class ChunkedStream : public USMemStream {
public:
	u32 Chunks () const { return this->mTotalChunks; }
	bool InGuest () const { return this->mGuestBuffer != nullptr; }
};

std::vector < u8 > Pattern ( size_t size ) {
	std::vector < u8 > bytes ( size );
	// i * 31 alone repeats after 256 bytes; the i / 251 term shifts it as i grows, so bytes put in
	// the wrong place show up.
	for ( size_t i = 0; i < size; ++i ) bytes [ i ] = ( u8 )( i * 31 + i / 251 );
	return bytes;
}

// Reads the whole stream from its start and leaves the cursor at the end, so a later write would
// append.
std::vector < u8 > Contents ( USStream& stream ) {
	std::vector < u8 > bytes ( stream.GetLength ());
	stream.Seek ( 0, SEEK_SET );
	stream.ReadBytes ( bytes.data (), ( u32 )bytes.size ());
	return bytes;
}

TEST ( USMemStream, ReserveTakesWholeChunksWithOneToSpare ) {
	struct Case { u32 mReserve; u32 mChunks; };
	// The count is size / 2048 + 1, except that 0 takes none: 2047 gives 1, while 2048 gives 2
	// although one chunk would hold it.
	const Case cases [] = {{ 0, 0 }, { 1, 1 }, { 2047, 1 }, { 2048, 2 }, { 4096, 3 }, { 4097, 3 }};
	for ( const Case& c : cases ) {
		ChunkedStream stream;
		EXPECT_TRUE ( stream.Reserve ( c.mReserve ));
		EXPECT_EQ ( stream.Chunks (), c.mChunks ) << c.mReserve;
	}
}

TEST ( USMemStream, BytesCrossChunkBoundariesIntact ) {
	std::vector < u8 > bytes = Pattern ( 1000 );
	ChunkedStream stream;
	// Writes of 13 bytes into chunks of 7 cross at least one boundary each time. The 1000 bytes
	// end up in 142 + 1 = 143 chunks.
	stream.SetChunkSize ( 7 );
	for ( size_t i = 0; i < bytes.size (); i += 13 ) {
		u32 size = ( u32 )std::min < size_t >( 13, bytes.size () - i );
		ASSERT_EQ ( stream.WriteBytes ( &bytes [ i ], size ), size );
	}
	EXPECT_EQ ( Contents ( stream ), bytes );
	EXPECT_EQ ( stream.Chunks (), 1000u / 7 + 1 );
}

TEST ( USMemStream, OutgrowingTheGuestBufferMovesTheBytesIntoChunks ) {
	std::vector < u8 > bytes = Pattern ( 40 );
	char guest [ 16 ];
	ChunkedStream stream;
	stream.SetGuestBuffer ( guest, sizeof ( guest ));
	stream.WriteBytes ( bytes.data (), 10 );
	EXPECT_TRUE ( stream.InGuest ());
	EXPECT_EQ ( memcmp ( guest, bytes.data (), 10 ), 0 );
	// 10 + 30 = 40 bytes no longer fit in the 16 lent ones, so the first 10 must be carried over
	// before the rest is appended.
	stream.WriteBytes ( bytes.data () + 10, 30 );
	EXPECT_FALSE ( stream.InGuest ());
	EXPECT_EQ ( Contents ( stream ), bytes );
}

TEST ( USMemStream, GuestBufferTooSmallForTheBytesIsRefused ) {
	std::vector < u8 > bytes = Pattern ( 100 );
	char small [ 50 ];
	char large [ 200 ];
	ChunkedStream stream;
	stream.WriteBytes ( bytes.data (), 100 );
	stream.SetGuestBuffer ( small, sizeof ( small ));
	EXPECT_FALSE ( stream.InGuest ());
	EXPECT_EQ ( Contents ( stream ), bytes );
	// With room for all 100 bytes the buffer is taken, the bytes move into it and the chunks are
	// given up.
	stream.SetGuestBuffer ( large, sizeof ( large ));
	EXPECT_TRUE ( stream.InGuest ());
	EXPECT_EQ ( stream.Chunks (), 0u );
	EXPECT_EQ ( Contents ( stream ), bytes );
}

TEST ( USMemStream, WritesThatWouldPassFourGigabytesAreRefused ) {
	ChunkedStream stream;
	stream.WriteBytes ( "abc", 3 );
	// 0xfffffff0 + 17 is 0x100000001, which a 32-bit sum would wrap to 1 and mistake for a small
	// write.
	stream.SetCursor ( 0xfffffff0u );
	EXPECT_EQ ( stream.WriteBytes ( "0123456789abcdefg", 17 ), 0u );
	EXPECT_EQ ( stream.GetLength (), 3u );
	EXPECT_EQ ( stream.Chunks (), 1u );
}

// The engine heap answering null (an exhausted pool) leaves the stream as it was.
TEST ( USMemStream, ReserveFailsCleanlyWhenMemoryRunsOut ) {
	ZLTlsfPool* pool = zl_tlsf_create_pool ( 64 << 10 );
	ASSERT_NE ( pool, nullptr );
	ChunkedStream* stream = new ChunkedStream ();

	zl_tlsf_set_pool ( pool );
	stream->WriteBytes ( "keep", 4 );
	bool reserved = stream->Reserve ( 0xffffffffu );
	// These four bytes fit in the chunk that "keep" already occupies, so they succeed even after
	// the failed reserve.
	u32 written = stream->WriteBytes ( "more", 4 );
	// A write at 1048576 needs far more chunks than the 65536-byte pool can supply.
	stream->SetCursor ( 1 << 20 );
	u32 far = stream->WriteBytes ( "far", 3 );
	zl_tlsf_set_pool ( nullptr );

	EXPECT_FALSE ( reserved );
	EXPECT_EQ ( written, 4u );
	EXPECT_EQ ( far, 0u );
	EXPECT_EQ ( stream->GetLength (), 8u );
	stream->Seek ( 0, SEEK_SET );
	EXPECT_EQ ( stream->ReadString ( 8 ), "keepmore" );
	// The stream took its chunks while the pool was set, so it must go before the pool is checked
	// and destroyed.
	delete stream;
	EXPECT_EQ ( tlsf_check_heap ( zl_tlsf_get_handle ( pool )), 0 );
	zl_tlsf_destroy_pool ( pool );
}

TEST ( USMemStream, ZeroChunkSizeIsReportedAndIgnored ) {
	AssertCapture capture;
	ChunkedStream stream;
	stream.WriteBytes ( "abc", 3 );
	stream.SetChunkSize ( 0 );
	EXPECT_EQ ( capture.Expressions (), ( std::vector < std::string >{ "chunkSize" }));
	EXPECT_EQ ( stream.GetLength (), 3u );
	// A valid chunk size empties the stream, so it has to be chosen before anything is written.
	stream.SetChunkSize ( 16 );
	EXPECT_EQ ( stream.GetLength (), 0u );
}

} // namespace
