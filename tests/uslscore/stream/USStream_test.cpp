/*
 * Covers what the stream kinds share: seeking, overwriting, copying from one stream to another,
 * formatted printing, and typed, string and token reads. Most cases run on a byte stream over a
 * fixed array or on a growing memory stream. Two small subclasses help, one recording the size of
 * each read and one hiding its length. Reads and writes share one cursor, so a test that writes
 * and then reads has to seek back in between.
 */
#include "uslscore/stream/USByteStream.h"
#include "uslscore/stream/USFormatBuffer.h"
#include "uslscore/stream/USLexStream.h"
#include "uslscore/stream/USMemStream.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <memory>
#include <string>

namespace {

// A byte stream that counts its reads.
class CountingSource : public USByteStream {
public:
	// Holds the byte counts actually delivered, in call order, including a final 0 at the end of
	// the data.
	std::vector < u32 > mReads;
	u32 ReadBytes ( void* buffer, u32 size ) override {
		u32 read = USByteStream::ReadBytes ( buffer, size );
		this->mReads.push_back ( read );
		return read;
	}
};

// A seekable stream that cannot tell its length.
class LengthlessStream : public USByteStream {
public:
	u32 GetLength () override { return UNKNOWN_LENGTH; }
};


// The attribute stands on a separate declaration because GCC does not accept it on a definition.
// It lets the compiler check the arguments against the format, which is parameter 1 with its
// values from parameter 2 on.
std::unique_ptr < USFormatBuffer > Format ( const char* format, ... ) __attribute__ (( format ( printf, 1, 2 )));
std::unique_ptr < USFormatBuffer > Format ( const char* format, ... ) {
	va_list args;
	va_start ( args, format );
	// The text must be complete when the constructor returns, since args is no longer valid after
	// va_end.
	std::unique_ptr < USFormatBuffer > text ( new USFormatBuffer ( format, args ));
	va_end ( args );
	return text;
}

//================================================================//
// seeking
//================================================================//

TEST ( USStream, SeekMovesBackFreelyAndForwardOnlyToTheLength ) {
	struct Case { long mOffset; int mWhence; int mResult; u32 mCursor; };
	// Each case starts at cursor 5 with length 10, and a refused seek leaves the cursor at 5. The
	// bound is the length, not the capacity of 16: offset 10 is accepted and 11 is not. An unknown
	// whence such as 9 ignores its offset and goes to 0. The last case adds 5 to 0x7fffffff, which
	// does not fit in a signed 32-bit value and must not wrap into an accepted position.
	const Case cases [] = {
		{ 0, SEEK_SET, 0, 0 },      { 10, SEEK_SET, 0, 10 },    { 11, SEEK_SET, -1, 5 },
		{ -1, SEEK_SET, -1, 5 },    { -5, SEEK_CUR, 0, 0 },     { -6, SEEK_CUR, -1, 5 },
		{ 2, SEEK_CUR, 0, 7 },      { 0, SEEK_END, 0, 10 },     { 1, SEEK_END, -1, 5 },
		{ -10, SEEK_END, 0, 0 },    { 5, 9, 0, 0 },             { 0x7fffffffL, SEEK_CUR, -1, 5 },
	};
	u8 bytes [ 16 ] = {};
	for ( const Case& c : cases ) {
		USByteStream stream;
		stream.SetBuffer ( bytes, sizeof ( bytes ), 10 );
		stream.SetCursor ( 5 );
		EXPECT_EQ ( stream.Seek ( c.mOffset, c.mWhence ), c.mResult ) << c.mOffset << " " << c.mWhence;
		EXPECT_EQ ( stream.GetCursor (), c.mCursor ) << c.mOffset << " " << c.mWhence;
	}
}

TEST ( USStream, SeekWithoutALengthOnlyMovesBack ) {
	u8 bytes [ 16 ] = {};
	LengthlessStream stream;
	// The buffer does hold 16 bytes, but seeking asks GetLength, so even the step from 8 to 9 is
	// refused.
	stream.SetBuffer ( bytes, sizeof ( bytes ), 16 );
	stream.SetCursor ( 8 );
	EXPECT_EQ ( stream.Seek ( 0, SEEK_END ), -1 );
	EXPECT_EQ ( stream.Seek ( 1, SEEK_CUR ), -1 );
	EXPECT_EQ ( stream.Seek ( 3, SEEK_SET ), 0 );
	EXPECT_EQ ( stream.GetCursor (), 3u );
	EXPECT_FALSE ( stream.IsAtEnd ());
}

TEST ( USStream, ClosedStreamsRefuseEverything ) {
	// No buffer has been set, so the stream reports no capabilities and each call answers with its
	// failure value.
	USByteStream stream;
	u8 byte = 1;
	EXPECT_EQ ( stream.GetCaps (), 0u );
	EXPECT_EQ ( stream.Seek ( 0, SEEK_SET ), -1 );
	EXPECT_EQ ( stream.Print ( "x" ), 0u );
	EXPECT_EQ ( stream.WriteBytes ( &byte, 1 ), 0u );
	EXPECT_EQ ( stream.PeekBytes ( &byte, 1 ), 0u );
}

//================================================================//
// writing over earlier bytes, in every stream kind
//================================================================//

TEST ( USStream, OverwritingKeepsTheLength ) {
	// These arrays are the storage behind two of the stream kinds, so they must outlive the
	// streams made below. bytes also receives the last read, which delivers nothing.
	u8 bytes [ 32 ];
	char guest [ 16 ];
	std::vector < std::function < USStream* ()>> makers = {
		[]() { return new USMemStream (); },
		[]() { USMemStream* s = new USMemStream (); s->SetChunkSize ( 4 ); return s; },
		[ & ]() { USMemStream* s = new USMemStream (); s->SetGuestBuffer ( guest, sizeof ( guest )); return s; },
		[ & ]() { USByteStream* s = new USByteStream (); s->SetBuffer ( bytes, sizeof ( bytes ), 0 ); return s; },
	};
	for ( auto& make : makers ) {
		std::unique_ptr < USStream > stream ( make ());
		ASSERT_EQ ( stream->WriteBytes ( "0123456789", 10 ), 10u );
		ASSERT_EQ ( stream->Seek ( 2, SEEK_SET ), 0 );
		// With chunks of 4, the three bytes at offsets 2 to 4 cross from the first chunk into the
		// second.
		ASSERT_EQ ( stream->WriteBytes ( "abc", 3 ), 3u );
		// The length follows the furthest byte written, not the cursor, which now stands at 2 + 3
		// = 5.
		EXPECT_EQ ( stream->GetLength (), 10u );
		EXPECT_EQ ( stream->GetCursor (), 5u );
		stream->Seek ( 0, SEEK_SET );
		EXPECT_EQ ( stream->ReadString ( 10 ), "01abc56789" );
		EXPECT_TRUE ( stream->IsAtEnd ());
		EXPECT_EQ ( stream->ReadBytes ( bytes, 1 ), 0u );
	}
}

TEST ( USByteStream, WritesStopAtTheCapacityAndLengthIsHeldToIt ) {
	u8 bytes [ 8 ];
	USByteStream stream;
	// A claimed length of 100 is cut to the capacity of 8, so reads cannot run past the array.
	stream.SetBuffer ( bytes, sizeof ( bytes ), 100 );
	EXPECT_EQ ( stream.GetLength (), 8u );
	stream.SetBuffer ( bytes, sizeof ( bytes ), 0 );
	EXPECT_EQ ( stream.WriteBytes ( "0123456789", 10 ), 8u );
	EXPECT_EQ ( stream.WriteBytes ( "x", 1 ), 0u );
	// SetCursor, unlike Seek, accepts a position past the end; reads and writes there have to cope
	// and move nothing.
	stream.SetCursor ( 50 );
	EXPECT_EQ ( stream.WriteBytes ( "x", 1 ), 0u );
	EXPECT_EQ ( stream.ReadBytes ( bytes, 1 ), 0u );
}

//================================================================//
// copying between streams
//================================================================//

TEST ( USStream, WriteStreamReadsUntilAShortRead ) {
	std::vector < u8 > bytes ( 2048, 7 );
	CountingSource source;
	source.SetBuffer ( bytes.data (), 2048, 2048 );
	USMemStream target;
	EXPECT_EQ ( target.WriteStream ( source ), 2048u );
	// Copying goes in blocks of 1024. 2048 is an exact multiple, so only a third read, delivering
	// 0, shows that the source is finished.
	EXPECT_EQ ( source.mReads, ( std::vector < u32 >{ 1024, 1024, 0 }));
}

TEST ( USStream, WriteStreamStopsAtAShortWrite ) {
	std::vector < u8 > bytes ( 5000, 7 );
	std::vector < u8 > room ( 1500 );
	CountingSource source;
	source.SetBuffer ( bytes.data (), 5000, 5000 );
	USByteStream target;
	target.SetBuffer ( room.data (), 1500, 0 );
	EXPECT_EQ ( target.WriteStream ( source ), 1500u );
	// The first block fits whole and the second finds room for 1500 - 1024 = 476 bytes. That short
	// write ends the copy before a third read.
	EXPECT_EQ ( source.mReads.size (), 2u );
}

TEST ( USStream, WriteStreamSizedCopiesAtMostTheSize ) {
	std::vector < u8 > bytes ( 5000, 7 );
	CountingSource source;
	source.SetBuffer ( bytes.data (), 5000, 5000 );
	USMemStream target;
	EXPECT_EQ ( target.WriteStreamSized ( source, 1500 ), 1500u );
	// The second read asks only for the remaining 1500 - 1024 = 476 bytes, so the source stands
	// exactly behind what was copied and can be read on from there.
	EXPECT_EQ ( source.mReads, ( std::vector < u32 >{ 1024, 476 }));
	EXPECT_EQ ( source.GetCursor (), 1500u );
}

//================================================================//
// formatting
//================================================================//

TEST ( USStream, PrintGrowsItsBufferByDoubling ) {
	struct Case { u32 mLength; u32 mBufferSize; };
	// The buffer starts at 1024 and doubles until the text fits. A text of 1022 stays in 1024, but
	// 1023 already moves to 2048, although it would just fit with its terminator. 5000 passes
	// through 2048 and 4096 to reach 8192.
	const Case cases [] = {{ 0, 1024 }, { 1022, 1024 }, { 1023, 2048 }, { 1024, 2048 }, { 3000, 4096 }, { 5000, 8192 }};
	for ( const Case& c : cases ) {
		std::string text ( c.mLength, 'k' );
		auto formatted = Format ( "%s", text.c_str ());
		EXPECT_EQ ( formatted->GetBufferSize (), c.mBufferSize ) << c.mLength;
		EXPECT_EQ ( formatted->GetLength (), c.mLength );
		EXPECT_EQ ( std::string ( formatted->GetText ()), text );

		USMemStream stream;
		// Print goes through the same lengths, and neither its result nor the stream's length
		// counts a terminator.
		EXPECT_EQ ( stream.Print ( "%s", text.c_str ()), c.mLength );
		EXPECT_EQ ( stream.GetLength (), c.mLength );
	}
}

TEST ( USStream, PrintFormatsArgumentsAndNeedsWriting ) {
	USMemStream stream;
	EXPECT_EQ ( stream.Print ( "%d-%s-%.1f", 42, "kavo", 2.5 ), 11u );
	stream.Seek ( 0, SEEK_SET );
	EXPECT_EQ ( stream.ReadString ( 100 ), "42-kavo-2.5" );

	USLexStream readOnly;
	// The wrapper offers reading and seeking only, so Print writes nothing even though the stream
	// inside could be written.
	readOnly.SetStream ( &stream );
	EXPECT_EQ ( readOnly.Print ( "no" ), 0u );
}

//================================================================//
// typed reads and strings
//================================================================//

TEST ( USStream, TypedReadsFallBackToTheDefaultWhenShort ) {
	// Eight bytes are laid down, 4 + 1 + 1 + 2, and then read back with types that do not all
	// match the ones written.
	USMemStream stream;
	stream.Write < u32 >( 0xdeadbeef );
	stream.WriteBoolean ( true );
	stream.WriteByte ( 9 );
	stream.Write < u16 >( 7 );
	stream.Seek ( 0, SEEK_SET );
	EXPECT_EQ ( stream.Read < u32 >( 0 ), 0xdeadbeefu );
	EXPECT_TRUE ( stream.Read < bool >( false ));
	EXPECT_TRUE ( stream.Read < bool >( false ));    // any nonzero byte
	EXPECT_EQ ( stream.Read < u32 >( 5 ), 5u );      // only two bytes left
	EXPECT_EQ ( stream.GetLength (), 8u );
}

TEST ( USStream, ReadStringCutsAtNulAndHoldsToTheData ) {
	std::string big ( 3000, 'z' );
	USMemStream stream;
	// The explicit size matters: the literal has a NUL in its middle, and taking its length with
	// strlen would stop at 2.
	stream.WriteBytes ( "ab\0cd", 5 );
	stream.WriteBytes ( big.data (), ( u32 )big.size ());
	stream.Seek ( 0, SEEK_SET );
	EXPECT_EQ ( stream.ReadString ( 5 ), "ab" );
	// All five bytes are consumed although the string ends at the NUL, so the next read starts at
	// the first 'z'.
	EXPECT_EQ ( stream.GetCursor (), 5u );
	// The requested size is cut to the 3000 bytes that remain before it can decide how much is
	// read or allocated.
	EXPECT_EQ ( stream.ReadString ( 0xffffffff ), big );
	EXPECT_EQ ( stream.ReadString ( 10 ), "" );
}

TEST ( USStream, ReadTokenSkipsLeadingDelimiters ) {
	// A word longer than 1024 characters must come back in one piece, not split or cut.
	std::string longWord ( 1500, 'w' );
	std::string text = "  ,alpha, beta\n" + longWord + " ";
	USMemStream stream;
	stream.WriteBytes ( text.data (), ( u32 )text.size ());
	stream.Seek ( 0, SEEK_SET );
	EXPECT_EQ ( stream.ReadToken ( " ,\n" ), "alpha" );
	EXPECT_EQ ( stream.ReadToken ( " ,\n" ), "beta" );
	EXPECT_EQ ( stream.ReadToken ( " ,\n" ), longWord );
	// Nothing but delimiters is left at most, and that gives an empty token.
	EXPECT_EQ ( stream.ReadToken ( " ,\n" ), "" );
}

TEST ( USStream, PeekBytesPutsTheCursorBack ) {
	USMemStream stream;
	stream.WriteBytes ( "peek", 4 );
	stream.Seek ( 1, SEEK_SET );
	char bytes [ 8 ] = {};
	// Only three bytes lie beyond cursor 1, so a short peek must step back by what it read, not by
	// the 8 requested.
	EXPECT_EQ ( stream.PeekBytes ( bytes, 8 ), 3u );
	EXPECT_STREQ ( bytes, "eek" );
	EXPECT_EQ ( stream.GetCursor (), 1u );
}

} // namespace
