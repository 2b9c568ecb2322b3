/*
 * Compresses and expands raw deflate data with zlib, moving it through two fixed buffers on the
 * stack. The stream functions do the work: an outer loop fills the input buffer and an inner loop
 * runs zlib until it stops filling the output buffer. The memory functions wrap their block in a
 * stream, run the same code through CodeBlock and copy the result out. Each exit after a
 * successful init ends the zlib state, which would otherwise leak.
 */
#include "uslscore/stream/USZip.h"
#include "uslscore/stream/USByteStream.h"
#include "uslscore/stream/USMemStream.h"
#include "zlcore/ZLAssert.h"
#include "zlcore/zl_file.h"

#include <cstdio>
#include <zlib.h>

namespace {

typedef int ( *StreamCoder )( USStream& input, USStream& output, int level );

int DeflateCoder ( USStream& input, USStream& output, int level ) {
	return USZip::DeflateStream ( input, output, level );
}

// The level is there to fit StreamCoder; inflating has no use for one.
int InflateCoder ( USStream& input, USStream& output, int level ) {
	return USZip::InflateStream ( input, output );
}

// Runs a stream coder over a memory block; the array changes only on success.
int CodeBlock ( StreamCoder coder, const void* bytes, u32 size, USLeanArray < u8 >& out, int level ) {

	USByteStream input;
	// SetBuffer takes a non-const pointer, but both coders only read from their input.
	input.SetBuffer ( const_cast < void* >( bytes ), size, size );
	USMemStream output;

	int result = coder ( input, output, level );
	if ( result != 0 ) return result;

	out.Clear ();
	u32 length = output.GetLength ();
	// An empty result is still a success and leaves the array cleared.
	if ( length ) {
		out.Resize ( length );
		// Writing left the cursor at the end, so it goes back to the start before the read.
		output.Seek ( 0, SEEK_SET );
		output.ReadBytes ( out.Data (), length );
	}
	return 0;
}

bool WriteAll ( USStream& output, const u8* bytes, u32 size ) {
	return output.WriteBytes ( bytes, size ) == size;
}

} // namespace

//================================================================//
// USZip
//================================================================//

//----------------------------------------------------------------//
int USZip::Deflate ( const void* bytes, u32 size, USLeanArray < u8 >& out, int level ) {
	return CodeBlock ( DeflateCoder, bytes, size, out, level );
}

//----------------------------------------------------------------//
// A read that brings nothing also ends the input, so a source that never
// reports its end cannot keep the loop going.
int USZip::DeflateStream ( USStream& input, USStream& output, int level ) {

	u8 in [ BUFFER_SIZE ];
	u8 out [ BUFFER_SIZE ];

	z_stream strm = {};
	// Negative window bits mean no header or checksum around the data, so InflateStream must use
	// the same value.
	int ret = deflateInit2 ( &strm, level, Z_DEFLATED, DEFLATE_WINDOW_BITS, DEFLATE_MEM_LEVEL, Z_DEFAULT_STRATEGY );
	if ( ret != Z_OK ) return ret;

	int flush;
	do {
		u32 read = input.ReadBytes ( in, BUFFER_SIZE );
		// Z_FINISH tells deflate that no input follows. For 20000 bytes the reads bring 16384 and
		// 3616; if the input does not report its end then, a third read of 0 bytes finishes the
		// stream. Empty input finishes on the first pass and still yields a valid, empty deflate
		// stream.
		flush = ( !read || input.IsAtEnd ()) ? Z_FINISH : Z_NO_FLUSH;
		strm.avail_in = read;
		strm.next_in = in;

		do {
			strm.avail_out = BUFFER_SIZE;
			strm.next_out = out;
			ret = deflate ( &strm, flush );
			KGE_ASSERT ( ret != Z_STREAM_ERROR );
			// A full output buffer may mean that deflate holds more, so the loop repeats until
			// some room is left over. By then all the input is used and the input buffer can be
			// refilled.
			u32 have = BUFFER_SIZE - strm.avail_out;
			if ( !WriteAll ( output, out, have )) {
				deflateEnd ( &strm );
				return -1;
			}
		} while ( strm.avail_out == 0 );
		KGE_ASSERT ( strm.avail_in == 0 );

	} while ( flush != Z_FINISH );

	KGE_ASSERT ( ret == Z_STREAM_END );
	deflateEnd ( &strm );
	return 0;
}

//----------------------------------------------------------------//
const char* USZip::GetErrorString ( int code ) {

	zl_fputs ( "zpipe: ", zl_stderr );

	switch ( code ) {
		case Z_VERSION_ERROR:   return "zpipe: zlib version mismatch!";
		case Z_MEM_ERROR:       return "zpipe: out of memory";
		case Z_DATA_ERROR:      return "zpipe: invalid or incomplete deflate data";
		case Z_STREAM_ERROR:    return "zpipe: invalid compression level";
		case Z_ERRNO:
			if ( zl_ferror ( zl_stdin )) return "zpipe: error reading stdin";
			if ( zl_ferror ( zl_stdout )) return "zpipe: error writing stdout";
			break;
	}
	return "zpipe: ok";
}

//----------------------------------------------------------------//
int USZip::Inflate ( const void* bytes, u32 size, USLeanArray < u8 >& out ) {
	return CodeBlock ( InflateCoder, bytes, size, out, 0 );
}

//----------------------------------------------------------------//
int USZip::InflateStream ( USStream& input, USStream& output ) {

	u8 in [ BUFFER_SIZE ];
	u8 out [ BUFFER_SIZE ];

	z_stream strm = {};
	int ret = inflateInit2 ( &strm, DEFLATE_WINDOW_BITS );
	if ( ret != Z_OK ) return ret;

	do {
		// Input is taken in whole blocks, so its cursor may end up past the last byte of the
		// deflate data.
		strm.avail_in = input.ReadBytes ( in, BUFFER_SIZE );
		// Input that runs out here, empty input included, leaves ret short of Z_STREAM_END, and
		// the last line turns that into Z_DATA_ERROR.
		if ( !strm.avail_in ) break;
		strm.next_in = in;

		do {
			strm.avail_out = BUFFER_SIZE;
			strm.next_out = out;
			ret = inflate ( &strm, Z_NO_FLUSH );
			KGE_ASSERT ( ret != Z_STREAM_ERROR );
			// No dictionary is ever supplied, so a request for one counts as bad data and takes
			// the error exit below.
			if ( ret == Z_NEED_DICT ) ret = Z_DATA_ERROR;
			if ( ret == Z_DATA_ERROR || ret == Z_MEM_ERROR || ret == Z_STREAM_ERROR ) {
				inflateEnd ( &strm );
				return ret == Z_STREAM_ERROR ? Z_DATA_ERROR : ret;
			}
			u32 have = BUFFER_SIZE - strm.avail_out;
			if ( !WriteAll ( output, out, have )) {
				inflateEnd ( &strm );
				return -1;
			}
		} while ( strm.avail_out == 0 );

	} while ( ret != Z_STREAM_END );

	inflateEnd ( &strm );
	return ret == Z_STREAM_END ? 0 : Z_DATA_ERROR;
}
