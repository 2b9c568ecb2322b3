// Compiled message catalogues from outside, loaded by the text bundle and
// asked for keys: the empty key, keys taken from the input and every source
// string the catalogue claims to hold.

#include "FuzzInput.h"
#include "kgecore/text/KGETextBundle.h"
#include "uslscore/stream/USDataBuffer.h"

#include <string>

//----------------------------------------------------------------//
extern "C" int LLVMFuzzerTestOneInput ( const uint8_t* data, size_t size ) {

	FuzzInput input ( data, size );
	std::string key = input.Take ( input.Byte () % 16 );
	std::string bytes = input.Rest ();

	USDataBuffer buffer;
	buffer.SetBytes ( bytes.data (), ( u32 )bytes.size ());
	KGETextBundle* bundle = new KGETextBundle ();
	bundle->Retain ();
	if ( bundle->LoadBuffer ( buffer )) {
		bundle->Translate ( "" );
		bundle->Translate ( key.c_str ());
		for ( u32 i = 0; i < 64; ++i ) {
			const char* source = bundle->GetSource ( i );
			if ( source ) bundle->Translate ( source );
		}
	}
	bundle->Release ();
	return 0;
}
