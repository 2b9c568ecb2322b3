// Serialized files ("--KGE" scripts) from outside, loaded by the
// deserializer in a sandboxed context (fuzz/FuzzContext.h).

#include "FuzzContext.h"
#include "FuzzInput.h"
#include "kgecore/serial/KGEDeserializer.h"

#include <cstdio>
#include <string>

//----------------------------------------------------------------//
extern "C" int LLVMFuzzerTestOneInput ( const uint8_t* data, size_t size ) {

	// Made anew for each input, because loading runs a script whose leftovers could otherwise
	// change the next run.
	FuzzContext context;
	std::string path = context.Folder () + "input.lua";
	FILE* file = fopen ( path.c_str (), "wb" );
	if ( !file ) abort ();
	fwrite ( data, 1, size, file );
	// Closing flushes the buffered bytes, so it must come before the deserializer opens the path.
	fclose ( file );

	KGEDeserializer* deserializer = new KGEDeserializer ();
	deserializer->Retain ();
	if ( deserializer->IsSerializedFile ( path.c_str ()) == KGEDeserializer::MAGIC_FOUND ) {
		deserializer->LoadFile ( path.c_str ());
		// Ids are asked for whether or not the load succeeded or defined them.
		for ( u32 id = 0; id < 16; ++id ) deserializer->ObjectForID ( id );
	}
	deserializer->Release ();
	return 0;
}
