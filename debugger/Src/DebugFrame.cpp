/*
 * Turns protobuf debugger messages into length-prefixed frames and back. Incoming bytes are judged
 * by their head until the whole body has arrived, and the body is then parsed as a request. A
 * response is serialized on first demand and its frame kept.
 */
#include "debugger/Src/DebugFrame.h"

//----------------------------------------------------------------//
std::unique_ptr < debug::DebugRequestMessage > ParseDebugRequest ( const void* body, uint32_t length ) {
	std::unique_ptr < debug::DebugRequestMessage > request ( new debug::DebugRequestMessage ());
	// tested here rather than by the runtime, which would print its own complaint
	if ( !request->ParsePartialFromArray ( body, ( int )length ) || !request->IsInitialized ()) return nullptr;
	return request;
}

//----------------------------------------------------------------//
DebugFrameState PeekDebugFrame ( const uint8_t* head, size_t available, uint32_t& bodyLength ) {

	if ( available < DEBUG_FRAME_HEADER ) return DEBUG_FRAME_INCOMPLETE;

	bodyLength = (( uint32_t )head [ 0 ] << 24 ) | (( uint32_t )head [ 1 ] << 16 ) | (( uint32_t )head [ 2 ] << 8 ) | head [ 3 ];
	if ( bodyLength > DEBUG_FRAME_MAX_BODY ) return DEBUG_FRAME_BAD_LENGTH;
	// At least 4 bytes are available here, so the subtraction cannot wrap. A length word of 00 00
	// 01 02 means a 258-byte body: 261 bytes are incomplete, 262 ready.
	return available - DEBUG_FRAME_HEADER < bodyLength ? DEBUG_FRAME_INCOMPLETE : DEBUG_FRAME_READY;
}

//----------------------------------------------------------------//
void WriteFrameLength ( uint8_t* header, uint32_t length ) {
	header [ 0 ] = ( uint8_t )( length >> 24 );
	header [ 1 ] = ( uint8_t )( length >> 16 );
	header [ 2 ] = ( uint8_t )( length >> 8 );
	header [ 3 ] = ( uint8_t )length;
}

//================================================================//
// FramedResponse
//================================================================//

//----------------------------------------------------------------//
const uint8_t* FramedResponse::GetFrame () {

	// Once built, the frame is fixed, and later changes to the message do not reach it.
	if ( this->mFrame ) return this->mFrame;

	size_t bodyLength = this->mMessage.ByteSizeLong ();
	if ( bodyLength > DEBUG_FRAME_MAX_BODY ) return nullptr;

	size_t length = bodyLength + DEBUG_FRAME_HEADER;
	uint8_t* frame = this->mInline;
	// Bodies of up to 508 bytes fit inline, so the pointer returned may lie inside this object and
	// lasts no longer than it.
	if ( length > INLINE_SIZE ) {
		this->mHeapFrame.reset ( new uint8_t [ length ]);
		frame = this->mHeapFrame.get ();
	}
	WriteFrameLength ( frame, ( uint32_t )bodyLength );
	// Relies on the sizes cached by ByteSizeLong above, so the message must not change in between.
	this->mMessage.SerializeWithCachedSizesToArray ( frame + DEBUG_FRAME_HEADER );
	this->mFrame = frame;
	this->mFrameLength = length;
	return frame;
}

//----------------------------------------------------------------//
size_t FramedResponse::GetFrameLength () {
	return this->GetFrame () ? this->mFrameLength : 0;
}
