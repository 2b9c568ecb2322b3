/*
 * Exercises base64 from three sides: whole strings through USStringEx, and streamed decoding and
 * encoding through a reader and a writer laid over a USByteStream. Four characters stand for three
 * bytes, so the stream tests pick positions and buffer sizes that fall inside or between such
 * groups. The byte streams work on local arrays, which lets a test inspect what was written or cap
 * the room available.
 */
#include "uslscore/stream/USBase64Reader.h"
#include "uslscore/stream/USBase64Writer.h"
#include "uslscore/stream/USByteStream.h"
#include "uslscore/stream/USMemStream.h"
#include "uslscore/util/USStringEx.h"

#include <gtest/gtest.h>

#include <string>

namespace {

struct Coding {
	std::string mBytes;
	std::string mText;
};

const Coding sCodings [] = {
	{ "", "" },
	{ "f", "Zg==" },
	{ "fo", "Zm8=" },
	{ "foo", "Zm9v" },
	{ "abc", "YWJj" },
	{ "\xff", "/w==" },
	{ "\xff\xff", "//8=" },
	{ std::string ( "\0\x10\x83\xfb\xff", 5 ), "ABCD+/8=" },
};

TEST ( USBase64, EncodesAndDecodesTheStandardAlphabet ) {
	USStringEx text;
	for ( const Coding& c : sCodings ) {
		// The same string, reused, shows no state carries over between encodings.
		text.Base64Encode ( c.mBytes.data (), ( u32 )c.mBytes.size ());
		EXPECT_EQ ( text, c.mText );

		char bytes [ 16 ] = {};
		EXPECT_EQ ( USStringEx ( c.mText ).Base64Decode ( bytes, sizeof ( bytes )), c.mBytes.size ()) << c.mText;
		EXPECT_EQ ( std::string ( bytes, c.mBytes.size ()), c.mBytes );
	}
}

TEST ( USBase64, DecodeStopsAtTheBufferSize ) {
	char bytes [ 4 ] = {};
	EXPECT_EQ ( USStringEx ( "YWJjZGVm" ).Base64Decode ( bytes, 4 ), 4u );
	EXPECT_EQ ( std::string ( bytes, 4 ), "abcd" );
}

TEST ( USBase64, TextOutsideTheAlphabetIsRefused ) {
	// In order: a foreign character, a line break, a space, data after padding, too much padding,
	// padding first, and a lone character, which carries only 6 bits and so no whole byte.
	const char* bad [] = { "YW*j", "YWJj\nZGVm", "YWJj ZGVm", "QQ=Q", "Q===", "=QQQ", "Q" };
	for ( const char* text : bad ) {
		testing::internal::CaptureStdout ();
		char bytes [ 16 ];
		EXPECT_EQ ( USStringEx ( text ).Base64Decode ( bytes, sizeof ( bytes )), 0u ) << text;
		EXPECT_NE ( testing::internal::GetCapturedStdout ().find ( "invalid base64" ), std::string::npos ) << text;
	}
}

TEST ( USBase64Reader, ReadsOneGroupAtATimeAndSeeks ) {
	std::string text = "QQ==";
	USByteStream input;
	input.SetBuffer ( &text [ 0 ], 4, 4 );
	USBase64Reader reader;
	ASSERT_TRUE ( reader.Open ( &input ));
	u8 byte = 0;
	// Q is 16, so "QQ" gives the bits 010000 010000; the first eight, 01000001, are 65. The next
	// read answers 0 without setting the failure flag.
	EXPECT_EQ ( reader.ReadBytes ( &byte, 1 ), 1u );
	EXPECT_EQ ( byte, 65 );
	EXPECT_EQ ( reader.ReadBytes ( &byte, 1 ), 0u );
	EXPECT_FALSE ( reader.HasFailed ());

	std::string longer = "xxYWJjZGVmZ2g=";     // after two bytes that are not part of it
	input.SetBuffer ( &longer [ 0 ], ( u32 )longer.size (), ( u32 )longer.size ());
	input.Seek ( 2, SEEK_SET );
	ASSERT_TRUE ( reader.Open ( &input, 8 ));
	char bytes [ 8 ] = {};
	// Offsets count decoded bytes from where the input stood at Open. Byte 4 is the second one of
	// the group "ZGVm", so decoding has to start at that group and skip 'd'.
	EXPECT_EQ ( reader.Seek ( 4, SEEK_SET ), 0 );   // within the given length
	EXPECT_EQ ( reader.ReadBytes ( bytes, 8 ), 4u );
	EXPECT_STREQ ( bytes, "efgh" );
	EXPECT_TRUE ( reader.IsAtEnd ());
	EXPECT_EQ ( reader.Seek ( 1, SEEK_SET ), 0 );
	EXPECT_EQ ( reader.ReadBytes ( bytes, 2 ), 2u );
	EXPECT_EQ ( std::string ( bytes, 2 ), "bc" );
}

TEST ( USBase64Writer, CountsOnlyTheBytesWhoseGroupWasWritten ) {
	char room [ 4 ];
	USByteStream output;
	output.SetBuffer ( room, sizeof ( room ), 0 );
	USBase64Writer writer;
	ASSERT_TRUE ( writer.Open ( &output ));
	EXPECT_FALSE ( writer.HasFailed ());
	// Six bytes need eight characters and the room holds four, so "abc" goes out as "YWJj" and
	// "def" is not counted.
	EXPECT_EQ ( writer.WriteBytes ( "abcdef", 6 ), 3u );
	EXPECT_TRUE ( writer.HasFailed ());             // the output refused the second group
	EXPECT_EQ ( writer.GetLength (), 3u );
	EXPECT_EQ ( std::string ( room, 4 ), "YWJj" );
	writer.Close ();
	EXPECT_EQ ( writer.GetCaps (), 0u );
	ASSERT_TRUE ( writer.Open ( &output ));
	EXPECT_FALSE ( writer.HasFailed ());            // a new output starts clean
}

} // namespace
