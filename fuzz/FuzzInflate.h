#ifndef FUZZ_FUZZ_INFLATE_H
#define FUZZ_FUZZ_INFLATE_H

#include <zlib.h>

#include <string>

// What zlib makes of raw deflate data, the reference of the harnesses whose
// parsers inflate saved cells.
struct FuzzInflated {
	std::string     mBytes;
	bool            mFits = false;      // a whole deflate stream within the limit
};

//----------------------------------------------------------------//
// The whole stream, inflated into one byte more than the limit so that an
// overflow shows.
inline FuzzInflated FuzzInflate ( const std::string& deflated, size_t limit ) {

	FuzzInflated out;
	std::string buffer ( limit + 1, '\0' );
	z_stream strm = {};
	if ( inflateInit2 ( &strm, -15 ) != Z_OK ) return out;
	strm.next_in = ( const Bytef* )deflated.data ();
	strm.avail_in = ( uInt )deflated.size ();
	strm.next_out = ( Bytef* )&buffer [ 0 ];
	strm.avail_out = ( uInt )buffer.size ();
	int result = inflate ( &strm, Z_FINISH );
	size_t produced = buffer.size () - strm.avail_out;
	inflateEnd ( &strm );

	out.mFits = ( result == Z_STREAM_END ) && ( produced <= limit );
	out.mBytes = buffer.substr ( 0, produced );
	return out;
}

#endif
