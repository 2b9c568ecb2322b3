// Whole-file gzip of texture files, against zlib inflating the same bytes
// without a bound: a file that inflates gives exactly zlib's bytes, as many
// as its trailer declares; anything else leaves nothing.

#include "FuzzInput.h"
#include "kgecore/image/KGETextureFormat.h"
#include "support/TextureFileWriter.h"

#include <zlib.h>

namespace {

//----------------------------------------------------------------//
// zlib's inflation of the first gzip member, and whether it ended cleanly
// with every input byte used.
bool Reference ( const std::string& in, std::string& out ) {
	z_stream strm = {};
	if ( inflateInit2 ( &strm, 31 ) != Z_OK ) return false;
	strm.next_in = ( const Bytef* )in.data ();
	strm.avail_in = ( uInt )in.size ();
	char buffer [ 4096 ];
	int result = Z_OK;
	while ( result == Z_OK ) {
		strm.next_out = ( Bytef* )buffer;
		strm.avail_out = sizeof ( buffer );
		result = inflate ( &strm, Z_NO_FLUSH );
		out.append ( buffer, sizeof ( buffer ) - strm.avail_out );
		if ( out.size () > ( 1u << 24 )) break;
	}
	bool clean = ( result == Z_STREAM_END ) && ( strm.avail_in == 0 );
	inflateEnd ( &strm );
	return clean;
}

} // namespace

//----------------------------------------------------------------//
extern "C" int LLVMFuzzerTestOneInput ( const uint8_t* data, size_t size ) {

	FuzzInput input ( data, size );
	u8 mode = input.Byte ();
	std::string file = input.Rest ();
	if ( mode & 1 ) {
		file = TextureFiles::Gzip ( file );
		if (( mode & 2 ) && file.size () > 20 ) file [ mode % ( file.size () - 4 )] ^= ( char )mode;
	}

	USDataBuffer::Bytes out;
	const char* reason = KGETextureFormat::InflateGzip ( file.data (), file.size (), out );
	if ( reason ) {
		FUZZ_CHECK ( out.Size () == 0 );
		return 0;
	}
	std::string expected;
	FUZZ_CHECK ( Reference ( file, expected ));
	FUZZ_CHECK ( expected == std::string (( const char* )out.Data (), out.Size ()));
	return 0;
}
