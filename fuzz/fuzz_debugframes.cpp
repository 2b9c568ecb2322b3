// The debugger's frame reader and request decoding over a byte stream as a
// front end would send it: every frame is judged at its length word, complete
// bodies are decoded, and a decoded request survives a round trip unchanged.

#include "debugger/Src/DebugFrame.h"

#include <cstdlib>
#include <string>

//----------------------------------------------------------------//
extern "C" int LLVMFuzzerTestOneInput ( const uint8_t* data, size_t size ) {

	size_t at = 0;
	for ( ;; ) {
		uint32_t length = 0;
		DebugFrameState state = PeekDebugFrame ( data + at, size - at, length );
		if ( state != DEBUG_FRAME_READY ) break;
		if ( length > size - at - DEBUG_FRAME_HEADER ) abort ();

		std::unique_ptr < debug::DebugRequestMessage > request = ParseDebugRequest ( data + at + DEBUG_FRAME_HEADER, length );
		if ( request ) {
			std::string bytes = request->SerializeAsString ();
			std::unique_ptr < debug::DebugRequestMessage > again = ParseDebugRequest ( bytes.data (), ( uint32_t )bytes.size ());
			if ( !again || again->SerializeAsString () != bytes ) abort ();
		}
		at += DEBUG_FRAME_HEADER + length;
	}
	return 0;
}
