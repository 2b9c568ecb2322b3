// The deflate reader against zlib inflating the same raw data in one call:
// the same bytes, failure exactly when zlib fails, and the same bytes again
// after seeking back (which may restart the inflater).

#include "FuzzInput.h"
#include "uslscore/stream/USByteStream.h"
#include "uslscore/stream/USDeflateReader.h"

#include <zlib.h>

#include <cstdio>
#include <string>

namespace {

// Output past this is not compared: a small input can inflate to gigabytes.
const size_t MAX_OUTPUT = 1 << 20;

struct Inflated {
	std::string     mBytes;
	bool            mComplete = false;      // the data ended as deflate data should
};

//----------------------------------------------------------------//
Inflated Reference ( const std::string& data ) {

	Inflated out;
	z_stream strm = {};
	if ( inflateInit2 ( &strm, -MAX_WBITS ) != Z_OK ) abort ();
	out.mBytes.resize ( MAX_OUTPUT + 1 );
	strm.next_in = ( const Bytef* )data.data ();
	strm.avail_in = ( uInt )data.size ();
	strm.next_out = ( Bytef* )&out.mBytes [ 0 ];
	strm.avail_out = ( uInt )out.mBytes.size ();
	out.mComplete = inflate ( &strm, Z_FINISH ) == Z_STREAM_END;
	out.mBytes.resize ( strm.total_out );
	inflateEnd ( &strm );
	return out;
}

} // namespace

//----------------------------------------------------------------//
extern "C" int LLVMFuzzerTestOneInput ( const uint8_t* data, size_t size ) {

	FuzzInput input ( data, size );
	uint32_t chunk = input.U32 () % 5000 + 1;
	uint32_t backTo = input.U32 ();
	std::string deflated = input.Rest ();

	USByteStream source;
	source.SetBuffer ( &deflated [ 0 ], ( u32 )deflated.size (), ( u32 )deflated.size ());
	USDeflateReader reader;
	FUZZ_CHECK ( reader.Open ( &source ));

	std::string read;
	std::string buffer ( chunk, '\0' );
	while ( read.size () <= MAX_OUTPUT ) {
		u32 got = reader.ReadBytes ( &buffer [ 0 ], chunk );
		if ( !got ) break;
		read.append ( buffer, 0, got );
	}

	Inflated expected = Reference ( deflated );
	if ( expected.mBytes.size () <= MAX_OUTPUT && read.size () <= MAX_OUTPUT ) {
		FUZZ_CHECK ( read == expected.mBytes );
		FUZZ_CHECK ( reader.HasFailed () == !expected.mComplete );
	}
	else {
		size_t common = std::min ( read.size (), expected.mBytes.size ());
		FUZZ_CHECK ( read.compare ( 0, common, expected.mBytes, 0, common ) == 0 );
	}

	if ( !read.empty ()) {
		u32 from = backTo % ( u32 )read.size ();
		FUZZ_CHECK ( reader.Seek (( long )from, SEEK_SET ) == 0 );
		u32 count = std::min < u32 >( 3000, ( u32 )read.size () - from );
		std::string again ( count, '\0' );
		FUZZ_CHECK ( reader.ReadBytes ( &again [ 0 ], count ) == count );
		FUZZ_CHECK ( again == read.substr ( from, count ));
	}
	return 0;
}
