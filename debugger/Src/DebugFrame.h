#ifndef DEBUG_FRAME_H
#define DEBUG_FRAME_H

#include "debug.pb.h"

#include <cstddef>
#include <cstdint>
#include <memory>

// Frames in both directions: a 4-byte big-endian body length, then the body.

// Longer bodies are refused at the length word, before anything is buffered for them.
const uint32_t DEBUG_FRAME_MAX_BODY = 64u << 20;
const size_t DEBUG_FRAME_HEADER = 4;

enum DebugFrameState {
	DEBUG_FRAME_INCOMPLETE,     // wait for more bytes
	DEBUG_FRAME_BAD_LENGTH,     // the length word is over the limit
	DEBUG_FRAME_READY,          // header and body are all there
};

// Judges the frame at the start of a stream of which `available` bytes have
// arrived; `head` holds at least the first min ( 4, available ) of them.
DebugFrameState     PeekDebugFrame      ( const uint8_t* head, size_t available, uint32_t& bodyLength );
// Null for a body that is no complete request.
std::unique_ptr < debug::DebugRequestMessage >  ParseDebugRequest   ( const void* body, uint32_t length );
void                WriteFrameLength    ( uint8_t* header, uint32_t length );

//================================================================//
// FramedResponse
//================================================================//
// A response and its frame, built on first use; small frames need no heap block.
class FramedResponse {
private:

	static const size_t INLINE_SIZE = 512;

	debug::DebugResponseMessage     mMessage;
	uint8_t*                        mFrame = nullptr;
	size_t                          mFrameLength = 0;
	std::unique_ptr < uint8_t []>   mHeapFrame;
	uint8_t                         mInline [ INLINE_SIZE ];

public:

	debug::DebugResponseMessage&    Message         () { return this->mMessage; }
	// Null when the message is too large to frame.
	const uint8_t*                  GetFrame        ();
	size_t                          GetFrameLength  ();

	                FramedResponse      () = default;
	                FramedResponse      ( const FramedResponse& ) = delete;
	FramedResponse& operator =          ( const FramedResponse& ) = delete;
};

#endif
