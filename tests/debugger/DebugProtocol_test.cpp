/*
 * Pins down the bytes the debugger and a front end exchange, with no socket and no Lua state
 * involved. A request travels as a frame, a four-byte big-endian length and then a protobuf body:
 * PeekDebugFrame judges the head, ParseDebugRequest turns the body into a message or null. In the
 * other direction FramedResponse puts the same kind of head before a serialized response. The
 * tests share no state, so they can run in any order.
 */
#include "debugger/Src/DebugFrame.h"

#include <gtest/gtest.h>

#include <string>

//----------------------------------------------------------------//
TEST ( DebugProtocolTest, WireFormOfRequests ) {

	debug::DebugRequestMessage add;
	debug::RequestBreakpointAdd* breakpoint = add.MutableExtension ( debug::request_breakpoint_add );
	breakpoint->set_file ( "main.lua" );
	breakpoint->set_line ( 10 );
	EXPECT_EQ ( add.SerializeAsString (), std::string ( "\x22\x0c\x0a\x08main.lua\x10\x0a", 14 ));

	// a negative int32 takes ten bytes, identities always eight
	debug::RequestEvaluate evaluate;
	evaluate.set_frame_level ( -1 );
	// Eleven is one tag byte plus the ten; a negative int32 is sign-extended to 64 bits and sent
	// seven bits a byte. The nine below is one tag byte plus eight.
	EXPECT_EQ ( evaluate.ByteSizeLong (), 11u );
	debug::Status status;
	status.set_thread_id ( 1 );
	EXPECT_EQ ( status.ByteSizeLong (), 9u );
}

//----------------------------------------------------------------//
TEST ( DebugProtocolTest, RequestsMissingRequiredPartsAreRejected ) {

	debug::DebugRequestMessage step;
	step.MutableExtension ( debug::request_step )->set_kind ( debug::RequestStep::STEP_OUT );
	std::string badKind = step.SerializeAsString ();
	// The kind is the last byte of the body. Proto2 files an enum value it does not know under the
	// unknown fields, so the request then lacks its kind.
	badKind.back () = 3;

	debug::DebugRequestMessage noLine;
	// With the line unset the message is incomplete, which is why the table serializes it with the
	// Partial call.
	noLine.MutableExtension ( debug::request_breakpoint_add )->set_file ( "main.lua" );

	debug::DebugRequestMessage noCondition;
	noCondition.MutableExtension ( debug::request_breakpoint_add )->set_file ( "main.lua" );
	noCondition.MutableExtension ( debug::request_breakpoint_add )->set_line ( 1 );

	debug::DebugRequestMessage several;
	several.MutableExtension ( debug::request_pause );
	several.MutableExtension ( debug::request_continue );

	struct Case { std::string body; bool valid; };
	// The lone ff ff is a varint that never ends. The explicit size 3 keeps the trailing zero
	// byte, which a plain literal would lose.
	const Case cases [] = {
		{ "", true },
		{ step.SerializeAsString (), true },
		{ badKind, false },
		{ noLine.SerializePartialAsString (), false },
		{ noCondition.SerializeAsString (), true },
		{ several.SerializeAsString (), true },
		{ "\xff\xff", false },
		{ std::string ( "\xf8\x01\x00", 3 ), true },       // an unknown field is skipped
	};
	for ( const Case& c : cases ) {
		SCOPED_TRACE ( testing::PrintToString ( c.body ));
		EXPECT_EQ ( ParseDebugRequest ( c.body.data (), ( uint32_t )c.body.size ()) != nullptr, c.valid );
	}
	// An empty body still yields a message to dereference; an extension it lacks reads as the
	// empty default instance.
	EXPECT_TRUE ( ParseDebugRequest ( "", 0 )->GetExtension ( debug::request_pause ).ByteSizeLong () == 0 );
}

//----------------------------------------------------------------//
TEST ( DebugProtocolTest, FrameHeadsAreJudgedAtTheLengthWord ) {

	struct Case { std::string bytes; DebugFrameState state; uint32_t length; };
	// The largest body is 64 << 20 = 67108864 bytes, and one more is refused from the four head
	// bytes alone. Bytes beyond the body, as in the seven-byte case with length 2, leave the frame
	// ready.
	const Case cases [] = {
		{ std::string ( "\x00\x00\x00", 3 ), DEBUG_FRAME_INCOMPLETE, 0 },
		{ std::string ( "\x00\x00\x00\x00", 4 ), DEBUG_FRAME_READY, 0 },
		{ std::string ( "\x00\x00\x00\x02\x01", 5 ), DEBUG_FRAME_INCOMPLETE, 2 },
		{ std::string ( "\x00\x00\x00\x02\x01\x02\x03", 7 ), DEBUG_FRAME_READY, 2 },
		{ std::string ( "\x04\x00\x00\x00", 4 ), DEBUG_FRAME_INCOMPLETE, 64u << 20 },
		{ std::string ( "\x04\x00\x00\x01", 4 ), DEBUG_FRAME_BAD_LENGTH, ( 64u << 20 ) + 1 },
		{ std::string ( "\xff\xff\xff\xff", 4 ), DEBUG_FRAME_BAD_LENGTH, 0xffffffffu },
	};
	for ( const Case& c : cases ) {
		SCOPED_TRACE ( testing::PrintToString ( c.bytes ));
		uint32_t length = 0;
		EXPECT_EQ ( PeekDebugFrame (( const uint8_t* )c.bytes.data (), c.bytes.size (), length ), c.state );
		// Under four bytes there is no length word to compare.
		if ( c.bytes.size () >= 4 ) {
			EXPECT_EQ ( length, c.length );
		}
	}
}

//----------------------------------------------------------------//
// Small frames stay inline, large ones get a block; both carry the body length.
TEST ( DebugProtocolTest, ResponsesAreFramedWithTheirLength ) {
	for ( size_t size : { size_t ( 10 ), size_t ( 5000 )}) {
		FramedResponse response;
		response.Message ().MutableExtension ( debug::log_output )->set_text ( std::string ( size, 'z' ));
		const uint8_t* frame = response.GetFrame ();
		ASSERT_NE ( frame, nullptr );
		// The frame length counts the four head bytes, the length word does not.
		size_t body = response.GetFrameLength () - 4;
		EXPECT_EQ ((( size_t )frame [ 0 ] << 24 ) | (( size_t )frame [ 1 ] << 16 ) | (( size_t )frame [ 2 ] << 8 ) | frame [ 3 ], body );
		debug::DebugResponseMessage parsed;
		ASSERT_TRUE ( parsed.ParseFromArray ( frame + 4, ( int )body ));
		EXPECT_EQ ( parsed.GetExtension ( debug::log_output ).text ().size (), size );
	}
}
