/*
 * Decodes a JPEG from an engine stream into the image's bitmap through libjpeg. LoadJpgChecked
 * installs the error hooks and calls DecodeJpg, which sets the jump target, attaches the stream as
 * a data source, reads the header, allocates the image and stores one scanline at a time. A fatal
 * libjpeg error lands back at the jump target and makes DecodeJpg return false. Cleanup sits in
 * LoadJpgChecked, outside the reach of the jump, so it runs after success and failure alike.
 */
#include "kgecore/core/KGELogMgr.h"
#include "kgecore/image/KGEImage.h"
#include "uslscore/stream/USStream.h"

#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <cstring>

#include <jpeglib.h>
#include <jerror.h>

//================================================================//
// libjpeg bindings
//================================================================//

namespace {

constexpr u32 JPG_BUFFER_SIZE = 2048;

// libjpeg may use this much memory for one image (coefficient buffers of
// progressive images are the largest part).
constexpr long JPG_MEMORY_LIMIT = 512L * 1024L * 1024L;

const JOCTET JPG_END_OF_IMAGE [ 2 ] = { 0xff, JPEG_EOI };

//================================================================//
// JpgErrors
//================================================================//
// A fatal error jumps back to the loader, which leaves the image empty,
// instead of ending the process as libjpeg's standard manager does.
struct JpgErrors {
	// Has to stay the first member: libjpeg keeps a pointer to it, which JpgErrorExit casts back
	// to the whole struct.
	jpeg_error_mgr  mManager;
	jmp_buf         mJump;
};

//----------------------------------------------------------------//
void JpgErrorExit ( j_common_ptr info ) {
	char message [ JMSG_LENGTH_MAX ];
	( *info->err->format_message )( info, message );
	KGEImage::LogLoadFailure ( "JPEG: %s", message );
	// The jump runs no destructors on its way, so code between here and DecodeJpg must not hold
	// objects that need one.
	longjmp ( reinterpret_cast < JpgErrors* >( info->err )->mJump, 1 );
}

//----------------------------------------------------------------//
void JpgOutputMessage ( j_common_ptr info ) {
	char message [ JMSG_LENGTH_MAX ];
	( *info->err->format_message )( info, message );
	KGELogMgr::Log ( KGELogMgr::LOG_WARNING, "KGEImage: JPEG: %s", message );
}

//================================================================//
// JpgSource
//================================================================//
// Reads the engine stream in blocks; at its end it supplies an end-of-image
// marker, as libjpeg's own sources do, so truncated data decodes what is
// there.
struct JpgSource {
	// First for the same reason as in JpgErrors: the callbacks cast info->src to a JpgSource.
	jpeg_source_mgr     mManager;
	USStream*           mStream;
	JOCTET*             mBuffer;
};

//----------------------------------------------------------------//
void JpgInitSource ( j_decompress_ptr info ) {
	JpgSource* source = reinterpret_cast < JpgSource* >( info->src );
	// With no bytes on hand, libjpeg calls JpgFillInputBuffer at its first read.
	source->mManager.bytes_in_buffer = 0;
}

//----------------------------------------------------------------//
boolean JpgFillInputBuffer ( j_decompress_ptr info ) {

	JpgSource* source = reinterpret_cast < JpgSource* >( info->src );
	// A short read is used as it is, and 0 counts as the end. Reading in blocks can leave the
	// stream standing past the end of the JPEG.
	u32 read = source->mStream->ReadBytes ( source->mBuffer, JPG_BUFFER_SIZE );
	if ( read ) {
		source->mManager.next_input_byte = source->mBuffer;
		source->mManager.bytes_in_buffer = read;
		return TRUE;
	}
	WARNMS ( info, JWRN_JPEG_EOF );
	// Served again on each later call, so a decoder that keeps asking keeps getting an end marker.
	// Both paths return TRUE, so this source never suspends the decoder.
	source->mManager.next_input_byte = JPG_END_OF_IMAGE;
	source->mManager.bytes_in_buffer = sizeof ( JPG_END_OF_IMAGE );
	return TRUE;
}

//----------------------------------------------------------------//
// A skip beyond the buffer seeks the stream on, or reads past the bytes on
// a stream that cannot seek; one beyond the end leaves the next fill to
// find the end.
void JpgSkipInputData ( j_decompress_ptr info, long count ) {

	JpgSource* source = reinterpret_cast < JpgSource* >( info->src );
	if ( count <= 0 ) return;

	if (( size_t )count <= source->mManager.bytes_in_buffer ) {
		source->mManager.next_input_byte += count;
		source->mManager.bytes_in_buffer -= ( size_t )count;
		return;
	}
	// The stream already stands behind the buffered bytes, so they come off the distance: with 100
	// buffered, a skip of 300 leaves 200 to seek.
	long beyond = count - ( long )source->mManager.bytes_in_buffer;
	source->mManager.bytes_in_buffer = 0;
	if ( source->mStream->Seek ( beyond, SEEK_CUR ) == 0 ) return;

	while ( beyond > 0 ) {
		// The bytes are dropped into the buffer, whose contents are used up by now, in pieces no
		// larger than it: 5000 goes as 2048, 2048 and 904 when the reads are full.
		u32 read = source->mStream->ReadBytes ( source->mBuffer, ( u32 )std::min < long >( beyond, JPG_BUFFER_SIZE ));
		if ( !read ) break;
		beyond -= read;
	}
}

//----------------------------------------------------------------//
void JpgTermSource ( j_decompress_ptr info ) {
}

} // namespace

//================================================================//
// KGEJpgLoad
//================================================================//
// What a JPEG read holds; the caller of the decoder destroys it whichever
// way the decoder ends.
struct KGEJpgLoad {
	// Its err pointer leads into mErrors next to it, so the struct must not be copied or moved
	// once set up.
	jpeg_decompress_struct  mInfo;
	JpgErrors               mErrors;
	USStream*               mStream;
};

//================================================================//
// KGEImage: JPEG
//================================================================//

//----------------------------------------------------------------//
bool KGEImage::DecodeJpg ( KGEJpgLoad& load, u32 transform ) {

	jpeg_decompress_struct* info = &load.mInfo;
	// Gives 0 on the way in and 1 after an error. The target is valid only while this function
	// runs, and has to be set before the first libjpeg call that can fail.
	if ( setjmp ( load.mErrors.mJump )) return false;

	jpeg_create_decompress ( info );
	// The memory manager exists only once the create call has made it.
	info->mem->max_memory_to_use = JPG_MEMORY_LIMIT;

	// the source and its buffer live in the decompressor's own memory
	JpgSource* source = ( JpgSource* )( *info->mem->alloc_small )(( j_common_ptr )info, JPOOL_PERMANENT, sizeof ( JpgSource ));
	// The permanent pool lasts until the decompressor is destroyed, so neither block is freed
	// here.
	source->mBuffer = ( JOCTET* )( *info->mem->alloc_small )(( j_common_ptr )info, JPOOL_PERMANENT, JPG_BUFFER_SIZE );
	source->mStream = load.mStream;
	source->mManager.init_source = JpgInitSource;
	source->mManager.fill_input_buffer = JpgFillInputBuffer;
	source->mManager.skip_input_data = JpgSkipInputData;
	source->mManager.resync_to_restart = jpeg_resync_to_restart;
	// libjpeg calls this hook when it finishes, so it has to be set although it does nothing.
	source->mManager.term_source = JpgTermSource;
	source->mManager.bytes_in_buffer = 0;
	source->mManager.next_input_byte = nullptr;
	info->src = &source->mManager;

	// TRUE makes a stream with tables but no image a fatal error, so the result needs no test. The
	// call also picks the default output colour space examined next.
	jpeg_read_header ( info, TRUE );

	u32 colorFormat;
	switch ( info->out_color_space ) {
		case JCS_GRAYSCALE:     colorFormat = USColor::A_8; break;
		case JCS_RGB:           colorFormat = USColor::RGB_888; break;
		default:
			KGEImage::LogLoadFailure ( "JPEG: colour space %d is not read", ( int )info->out_color_space );
			return false;
	}
	// Comes before jpeg_start_decompress, which allocates working buffers according to the image's
	// size.
	if ( !CheckSize ( info->image_width, info->image_height, colorFormat, USPixel::TRUECOLOR, "KGEImage: JPEG" )) return false;

	jpeg_start_decompress ( info );

	u32 decodedFormat = colorFormat;
	// Grey stays at 8 bits, while 24-bit colour is stored as 16. decodedFormat keeps what libjpeg
	// delivers for the conversion below.
	if (( transform & QUANTIZE ) && ( USColor::GetDepth ( colorFormat ) > 16 )) {
		colorFormat = USColor::RGB_565;
	}
	u32 width = info->output_width;
	u32 height = info->output_height;
	u32 imageWidth = ( transform & POW_TWO ) ? GetMinPowerOfTwo ( width ) : width;
	u32 imageHeight = ( transform & POW_TWO ) ? GetMinPowerOfTwo ( height ) : height;
	this->SetFormats ( imageWidth, imageHeight, colorFormat, USPixel::TRUECOLOR );
	if ( !this->Alloc ()) return false;
	// Where POW_TWO makes the image larger than the picture, the pixels outside it keep this
	// cleared value.
	this->ClearBitmap ();

	size_t lineBytes = ( size_t )info->output_components * width;
	// Decoding goes straight into the image only when no conversion is needed and a row holds a
	// full line, since a shorter row would be overrun.
	bool direct = ( colorFormat == decodedFormat ) && ( this->GetRowSize () >= lineBytes );
	// The image pool is released by the finish or destroy call, so the line needs no free on
	// either way out.
	JSAMPROW line = direct ? nullptr : ( JSAMPROW )( *info->mem->alloc_small )(( j_common_ptr )info, JPOOL_IMAGE, lineBytes );

	while ( info->output_scanline < height ) {
		// Taken before the read, which moves output_scanline on.
		u32 y = info->output_scanline;
		JSAMPROW row = direct ? ( JSAMPROW )this->GetRowAddr ( y ) : line;
		// Leaving early makes jpeg_finish_decompress raise an error over the lines not read, so
		// the load fails.
		if ( jpeg_read_scanlines ( info, &row, 1 ) != 1 ) break;
		if ( !direct ) {
			USColor::Convert ( this->GetRowAddr ( y ), colorFormat, line, decodedFormat, width );
		}
		// Works on the row in its stored format, so it has to follow the conversion.
		if ( transform & PREMULTIPLY_ALPHA ) {
			USColor::PremultiplyAlpha ( this->GetRowAddr ( y ), colorFormat, width );
		}
	}
	jpeg_finish_decompress ( info );
	return true;
}

//----------------------------------------------------------------//
bool KGEImage::LoadJpgChecked ( USStream& stream, u32 transform ) {

	KGEJpgLoad load;
	// Leaves the memory manager pointer null until the create call sets it, and
	// jpeg_destroy_decompress skips a null one.
	memset ( &load, 0, sizeof ( load ));
	load.mStream = &stream;
	// Fills in the standard hooks, so the two replacements have to come after it.
	load.mInfo.err = jpeg_std_error ( &load.mErrors.mManager );
	load.mErrors.mManager.error_exit = JpgErrorExit;
	load.mErrors.mManager.output_message = JpgOutputMessage;

	bool loaded = this->DecodeJpg ( load, transform );
	// Frees the pools, and with them the source, its buffer and any line buffer.
	jpeg_destroy_decompress ( &load.mInfo );
	return loaded;
}
