#include "support/AssertCapture.h"
#include "uslscore/stream/USLexStream.h"
#include "uslscore/stream/USMemStream.h"

#include <gtest/gtest.h>

namespace {

// The second counter starts at 1 beside the line, and stays there however
// the line moves.
TEST ( USLexStream, CountsLinesBothWays ) {
	USMemStream inner;
	inner.WriteBytes ( "a\nb\n", 4 );
	inner.Seek ( 0, SEEK_SET );
	USLexStream lex;
	lex.SetStream ( &inner );
	EXPECT_EQ ( lex.GetCaps (), ( u32 )( USStream::CAN_READ | USStream::CAN_SEEK ));
	EXPECT_EQ ( lex.GetSecondCounter (), 1u );

	char bytes [ 8 ] = {};
	EXPECT_EQ ( lex.ReadBytes ( bytes, 8 ), 4u );
	EXPECT_STREQ ( bytes, "a\nb\n" );
	EXPECT_EQ ( lex.GetLine (), 3u );
	// Offset 2 lies just past the first newline, so going back takes one newline off: 3 - 1 = 2.
	EXPECT_EQ ( lex.Seek ( 2, SEEK_SET ), 0 );
	EXPECT_EQ ( lex.GetLine (), 2u );
	EXPECT_EQ ( lex.Seek ( 0, SEEK_SET ), 0 );
	EXPECT_EQ ( lex.GetLine (), 1u );
	EXPECT_EQ ( lex.ReadByte (), 'a' );
	EXPECT_EQ ( lex.ReadByte (), '\n' );
	EXPECT_EQ ( lex.GetLine (), 2u );
	lex.Seek ( 0, SEEK_END );
	EXPECT_EQ ( lex.ReadByte (), 0 );
	EXPECT_EQ ( lex.GetLine (), 3u );
	EXPECT_EQ ( lex.GetSecondCounter (), 1u );
}

TEST ( USLexStream, WithoutAnInnerStreamNothingHappens ) {
	AssertCapture capture;
	USLexStream lex;
	char byte;
	EXPECT_EQ ( lex.GetCaps (), 0u );
	EXPECT_EQ ( lex.ReadBytes ( &byte, 1 ), 0u );
	EXPECT_EQ ( lex.SetCursor ( 3 ), -1 );
	EXPECT_FALSE ( capture.Expressions ().empty ());
	EXPECT_EQ ( capture.Expressions ()[ 0 ], "this->mStream" );
}

} // namespace
