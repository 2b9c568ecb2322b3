// The GPU profiler's command reader over anything a client may send: a
// message is what one receive brings, read as a C string. Only the exact
// capture command asks for a capture, and a key press always carries a
// non-zero 16-bit key code.

#include "kgecore/profile/KGEGpuProfiler.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

extern "C" int LLVMFuzzerTestOneInput ( const uint8_t* data, size_t size ) {

	std::string message ( reinterpret_cast < const char* >( data ), size < KGEGpuProfilerServer::RECEIVE_SIZE ? size : KGEGpuProfilerServer::RECEIVE_SIZE );
	KGEGpuProfiler::Command command = KGEGpuProfiler::ParseCommand ( message.c_str ());

	switch ( command.mType ) {
		case KGEGpuProfiler::Command::NONE:
			break;
		case KGEGpuProfiler::Command::CAPTURE:
			if ( strcmp ( message.c_str (), "capturefullgpuframe" ) != 0 ) abort ();
			break;
		case KGEGpuProfiler::Command::KEY_PRESS:
			if (( command.mKeyCode == 0 ) || ( command.mKeyCode > 0xffff )) abort ();
			if ( strncmp ( message.c_str (), "keypress:", 9 ) != 0 ) abort ();
			break;
		default:
			abort ();
	}
	return 0;
}
