// The GL version string reader over any text: it never reads past the text,
// answers digits only when the string has them where a version stands, and
// reads anything else as a 1.0 context.

#include "kgecore/gfx/KGEGfxCaps.h"

#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput ( const uint8_t* data, size_t size ) {

	std::string text ( reinterpret_cast < const char* >( data ), size );
	KGEGfxCaps::ContextVersion version = KGEGfxCaps::ParseContextVersion ( text.c_str ());

	if ( version.mMajor > 9 || version.mMinor > 9 ) abort ();
	if ( !version.mParsed && ( version.mMajor != 1 || version.mMinor != 0 )) abort ();
	return 0;
}
