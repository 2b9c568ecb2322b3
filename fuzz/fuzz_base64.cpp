// The base64 reader against a reference decoder written from the alphabet:
// the same bytes, the same point where bad text ends the data, and the same
// bytes again after seeking back.

#include "FuzzInput.h"
#include "uslscore/stream/USBase64Reader.h"
#include "uslscore/stream/USByteStream.h"

#include <cstdio>
#include <string>

namespace {

const std::string ALPHABET = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

struct Decoded {
	std::string     mBytes;
	bool            mBad = false;
};

//----------------------------------------------------------------//
// Groups of four; a short last group is padded with '='. A padded group (or
// "====") ends the data; a group with a character outside the alphabet or
// padding anywhere but the last one or two places ends it as bad.
Decoded Reference ( const std::string& text ) {

	Decoded out;
	for ( size_t at = 0; at < text.size (); at += 4 ) {

		std::string group = text.substr ( at, 4 );
		group.resize ( 4, '=' );
		if ( group == "====" ) break;

		size_t pad = group [ 3 ] != '=' ? 0 : group [ 2 ] != '=' ? 1 : 2;
		unsigned bits = 0;
		for ( size_t i = 0; i < 4 - pad; ++i ) {
			size_t value = ALPHABET.find ( group [ i ]);
			if ( value == std::string::npos ) {
				out.mBad = true;
				return out;
			}
			bits |= ( unsigned )value << ( 18 - 6 * i );
		}
		for ( size_t i = 0; i < 3 - pad; ++i ) {
			out.mBytes += ( char )(( bits >> ( 16 - 8 * i )) & 0xff );
		}
		if ( pad ) break;
	}
	return out;
}

} // namespace

//----------------------------------------------------------------//
extern "C" int LLVMFuzzerTestOneInput ( const uint8_t* data, size_t size ) {

	FuzzInput input ( data, size );
	size_t chunk = input.Byte () % 7 + 1;
	uint32_t backTo = input.U32 ();
	std::string text = input.Rest ();

	USByteStream source;
	source.SetBuffer ( &text [ 0 ], ( u32 )text.size (), ( u32 )text.size ());
	USBase64Reader reader;
	FUZZ_CHECK ( reader.Open ( &source ));

	std::string read;
	char buffer [ 8 ];
	while ( u32 got = reader.ReadBytes ( buffer, ( u32 )chunk )) {
		read.append ( buffer, got );
	}

	Decoded expected = Reference ( text );
	FUZZ_CHECK ( read == expected.mBytes );
	FUZZ_CHECK ( reader.HasFailed () == expected.mBad );

	if ( !read.empty ()) {
		u32 from = backTo % ( u32 )read.size ();
		FUZZ_CHECK ( reader.Seek (( long )from, SEEK_SET ) == 0 );
		std::string again ( read.size () - from, '\0' );
		FUZZ_CHECK ( reader.ReadBytes ( &again [ 0 ], ( u32 )again.size ()) == again.size ());
		FUZZ_CHECK ( again == read.substr ( from ));
	}
	return 0;
}
