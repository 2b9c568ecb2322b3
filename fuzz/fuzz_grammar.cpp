// Compiled grammar table files from outside, loaded and then run over a
// sentence taken from the input and over a few fixed ones: the loader, the
// scanner and the LALR driver must stay inside the tables whatever they hold.

#include "FuzzInput.h"
#include "uslscore/stream/USByteStream.h"
#include "uslscore/util/USCgt.h"
#include "uslscore/util/USParser.h"

#include <string>

namespace {

//----------------------------------------------------------------//
void Parse ( const USCgt& tables, std::string text ) {
	USByteStream stream;
	stream.SetBuffer ( &text [ 0 ], ( u32 )text.size (), ( u32 )text.size ());
	USParser parser;
	parser.Bind ( tables );
	parser.ParseInput ( stream );
}

} // namespace

//----------------------------------------------------------------//
extern "C" int LLVMFuzzerTestOneInput ( const uint8_t* data, size_t size ) {

	FuzzInput input ( data, size );
	std::string sentence = input.Take ( input.Byte ());
	std::string file = input.Rest ();

	USCgt tables;
	USByteStream stream;
	stream.SetBuffer ( &file [ 0 ], ( u32 )file.size (), ( u32 )file.size ());
	tables.LoadTables ( stream );

	Parse ( tables, sentence );
	Parse ( tables, "" );
	Parse ( tables, "(a + b) == c // line\n/* block /* */ d" );
	return 0;
}
