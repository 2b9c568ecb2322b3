/*
 * Compresses bytes with zlib and hands the result block by block to the output stream. Open sets
 * up the zlib state, WriteBytes feeds it through Deflate, and Close finishes it by the same route.
 * A non-null mOutputStream marks the state as live. That stream must outlast the Close, which
 * still writes to it.
 */
#include "uslscore/stream/USDeflateWriter.h"
#include "uslscore/stream/USZip.h"
#include "zlcore/zl_file.h"

//================================================================//
// USDeflateWriter
//================================================================//

//----------------------------------------------------------------//
USDeflateWriter::~USDeflateWriter () {
	this->Close ();
}

//----------------------------------------------------------------//
void USDeflateWriter::Close () {
	if ( !this->mOutputStream ) return;
	this->Deflate ( nullptr, 0, Z_FINISH );
	deflateEnd ( &this->mZStream );
	this->mOutputStream = nullptr;
	this->mCursor = 0;
}

//----------------------------------------------------------------//
u32 USDeflateWriter::Deflate ( const void* buffer, u32 size, int flush ) {

	u8 out [ BLOCK_SIZE ];
	z_stream& strm = this->mZStream;
	strm.next_in = static_cast < Bytef* >( const_cast < void* >( buffer ));
	strm.avail_in = size;

	do {
		strm.next_out = out;
		strm.avail_out = BLOCK_SIZE;
		int ret = deflate ( &strm, flush );

		u32 have = BLOCK_SIZE - strm.avail_out;
		if ( have && this->mOutputStream->WriteBytes ( out, have ) < have ) {
			this->mFailed = true;
			break;
		}
		if ( ret != Z_OK ) {
			if ( ret != Z_STREAM_END ) {
				this->mFailed = true;
				zl_printf ( "%s\n", USZip::GetErrorString ( ret ));
			}
			break;
		}
	} while ( strm.avail_out == 0 );

	return size - strm.avail_in;
}

//----------------------------------------------------------------//
bool USDeflateWriter::Open ( USStream* stream ) {
	this->Close ();
	// Cleared after Close, since finishing the previous stream may itself set it.
	this->mFailed = false;
	if ( !stream ) return false;

	// Null allocator fields make zlib use its own defaults, and must be in place before the init
	// call.
	this->mZStream = z_stream ();
	int ret = deflateInit2 ( &this->mZStream, this->mCompressionLevel, Z_DEFLATED, this->mWindowBits, USZip::DEFLATE_MEM_LEVEL, Z_DEFAULT_STRATEGY );
	if ( ret != Z_OK ) return false;

	// Set only once the init has succeeded, so that Close does not end a state that was not set
	// up.
	this->mOutputStream = stream;
	return true;
}

//----------------------------------------------------------------//
u32 USDeflateWriter::WriteBytes ( const void* buffer, u32 size ) {
	if ( !this->mOutputStream || !size ) return 0;
	u32 accepted = this->Deflate ( buffer, size, Z_NO_FLUSH );
	this->mCursor += accepted;
	return accepted;
}
