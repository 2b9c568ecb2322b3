/*
 * Recognises GPU-ready texture data by its header, derives sizes and mip layouts from it, and
 * inflates gzip or raw deflate to an exact size. ReadFromStream is the streaming path: it peeks,
 * gets a type from RecognizePeeked, turns the header into a total size with GetFileSize, and only
 * then consumes bytes through ReadGrowing. No state is kept between calls. Recognize does not test
 * for gzip, so such files must go through InflateGzip before their type can be found.
 */
#include "kgecore/image/KGETextureFormat.h"
#include "kgecore/image/KGEDdsHeader.h"
#include "kgecore/image/KGEKtxHeader.h"
#include "kgecore/image/KGEPvrHeader.h"
#include "kgecore/image/KGETexHeader.h"
#include "uslscore/stream/USStream.h"

#include <zlib.h>

#include <cstring>

namespace {

// To zlib a negative window means a bare deflate stream without header or checksum; adding 16 to
// the window of 15, as below, makes it expect a gzip wrapper.
constexpr int RAW_DEFLATE_BITS = -15;
constexpr int GZIP_BITS = 31;
constexpr u32 GZIP_MIN_SIZE = 18;       // header and trailer of an empty member

//----------------------------------------------------------------//
// Inflates into exactly outSize bytes; true only when the stream ended there
// (and, when whole is set, used every input byte).
bool InflateExact ( const void* in, u64 inSize, void* out, u64 outSize, int windowBits, bool whole ) {

	z_stream strm = {};
	if ( inflateInit2 ( &strm, windowBits ) != Z_OK ) return false;
	strm.next_in = ( const Bytef* )in;
	strm.avail_in = ( uInt )inSize;
	strm.next_out = ( Bytef* )out;
	strm.avail_out = ( uInt )outSize;
	// Z_FINISH asks for the whole stream in one call. Data that would exceed outSize fills the
	// output and never reaches Z_STREAM_END; data that ends short does reach it, and is caught by
	// comparing total_out.
	int result = inflate ( &strm, Z_FINISH );
	bool exact = ( result == Z_STREAM_END ) && ( strm.total_out == outSize ) && !( whole && strm.avail_in );
	inflateEnd ( &strm );
	return exact;
}

//----------------------------------------------------------------//
// Reads size bytes into the array, growing it no faster than the bytes
// arrive; false when the stream ends first.
bool ReadGrowing ( USStream& stream, u64 size, USDataBuffer::Bytes& out ) {

	u32 length = stream.GetLength ();
	// A stream that knows its length is refused here, before any allocation; one of unknown length
	// is only found short in the loop.
	if (( length != USStream::UNKNOWN_LENGTH ) && ( size > ( u64 )( length - stream.GetCursor ()))) return false;

	USDataBuffer::Bytes bytes;
	u64 filled = 0;
	while ( filled < size ) {
		// Starts with STREAM_READ_STEP, then doubles what is already there: a 5 MiB file is filled
		// to 1, 2, 4 and 5 MiB, so a false size claim costs little memory.
		u64 step = filled ? filled : KGETextureFormat::STREAM_READ_STEP;
		u64 target = ( filled + step < size ) ? filled + step : size;
		bytes.Resize (( u32 )target );
		u32 want = ( u32 )( target - filled );
		if ( stream.ReadBytes ( bytes.Data () + filled, want ) != want ) return false;
		filled = target;
	}
	out.Swap ( bytes );
	return true;
}

//----------------------------------------------------------------//
// Streams recognise KTX by its identifier alone.
u32 RecognizePeeked ( const u8* peek, u32 size ) {

	u32 type = KGETextureFormat::Recognize ( peek, size );
	// A KTX header that Recognize refuses still gets its type, so GetFileSize can give a reason
	// instead of the stream passing for one without a texture.
	if (( type == KGETextureFormat::CTEX_TYPE_NONE ) && KGEKtxHeader::HasIdentifier ( peek, size )) {
		type = KGETextureFormat::CTEX_TYPE_ETC1;
	}
	return type;
}

} // namespace

//================================================================//
// KGETextureFormat
//================================================================//

//----------------------------------------------------------------//
u64 KGETextureFormat::CappedProduct ( u64 a, u64 b ) {

	// Dividing first avoids a product that wraps: for a = 2^40 and b = 2^20 the quotient is 2^16,
	// b is larger, and 2^56 is returned. Testing a avoids a division by zero.
	if ( a && ( b > SATURATED / a )) return SATURATED;
	return a * b;
}

//----------------------------------------------------------------//
u32 KGETextureFormat::CountLevels ( u32 width, u32 height ) {

	u32 side = width > height ? width : height;
	u32 levels = 0;
	// Halves the larger side until nothing is left: 256 x 64 gives 9 levels, 0 x 0 gives none.
	for ( ; side; side >>= 1 ) {
		++levels;
	}
	return levels;
}

//----------------------------------------------------------------//
bool KGETextureFormat::GetDimensions ( u32 type, const void* data, u64 size, u32& width, u32& height ) {

	switch ( type ) {
		case CTEX_TYPE_TEX: {
			KGETexHeader header;
			if ( !KGETexHeader::Read ( data, size, header )) return false;
			width = header.mWidth;
			height = header.mHeight;
			return true;
		}
		case CTEX_TYPE_DXT: {
			KGEDdsHeader header;
			if ( !KGEDdsHeader::Read ( data, size, header )) return false;
			width = header.mWidth;
			height = header.mHeight;
			return true;
		}
		case CTEX_TYPE_PVR: {
			KGEPvrHeader header;
			if ( !KGEPvrHeader::Read ( data, size, header )) return false;
			width = header.mWidth;
			height = header.mHeight;
			return true;
		}
		case CTEX_TYPE_ETC1: {
			// The same test as in GetFileSize, without KGEKtxHeader::Read, so a type that came
			// from the identifier alone is accepted here too. The size check keeps the copy below
			// inside the data.
			if ( !KGEKtxHeader::HasIdentifier ( data, size ) || ( size < KGEKtxHeader::SIZE )) return false;
			KGEKtxHeader header;
			memcpy ( &header, data, KGEKtxHeader::SIZE );
			width = header.mPixelWidth;
			height = header.mPixelHeight;
			return true;
		}
	}
	return false;
}

//----------------------------------------------------------------//
u64 KGETextureFormat::GetFileSize ( u32 type, const void* header, u64 size, const char*& reason ) {

	reason = nullptr;
	u64 fileSize = 0;
	switch ( type ) {
		case CTEX_TYPE_TEX: {
			KGETexHeader tex;
			if ( KGETexHeader::Read ( header, size, tex )) fileSize = tex.GetFileSize ();
			break;
		}
		case CTEX_TYPE_DXT: {
			KGEDdsHeader dds;
			if ( KGEDdsHeader::Read ( header, size, dds )) fileSize = dds.GetFileSize ();
			break;
		}
		case CTEX_TYPE_PVR: {
			KGEPvrHeader pvr;
			if ( KGEPvrHeader::Read ( header, size, pvr )) fileSize = pvr.GetFileSize ();
			break;
		}
		case CTEX_TYPE_ETC1: {
			if ( !KGEKtxHeader::HasIdentifier ( header, size ) || ( size < KGEKtxHeader::SIZE )) break;
			KGEKtxHeader ktx;
			memcpy ( &ktx, header, KGEKtxHeader::SIZE );
			fileSize = ktx.GetFileSize ( reason );
			break;
		}
	}
	// Fills in a general reason only where the KTX branch has not already set its own.
	if ( !fileSize && !reason ) {
		reason = "a short or unknown header";
	}
	if ( fileSize > MAX_DATA_SIZE ) {
		reason = "the header declares a file larger than any texture";
		fileSize = 0;
	}
	return fileSize;
}

//----------------------------------------------------------------//
const char* KGETextureFormat::InflateGzip ( const void* in, u64 inSize, USDataBuffer::Bytes& out ) {

	if ( !IsGzip ( in, inSize )) return "not a gzip file";

	u32 declared;
	// A gzip file ends with its uncompressed length in four bytes. IsGzip has already required 18
	// bytes, so the subtraction cannot go below the start.
	memcpy ( &declared, ( const u8* )in + inSize - 4, 4 );
	// Checked before allocating: a 100-byte file may declare at most 100 * 1032 = 103200 bytes.
	if (( declared > MaxInflatedSize ( inSize )) || ( declared > MAX_DATA_SIZE )) return "the gzip trailer declares more than the file can inflate to";
	if ( !declared ) return "the gzip file inflates to nothing";

	USDataBuffer::Bytes inflated;
	inflated.Resize ( declared );
	if ( !InflateExact ( in, inSize, inflated.Data (), declared, GZIP_BITS, true )) return "the gzip data is corrupt or does not match its trailer";
	out.Swap ( inflated );
	return nullptr;
}

//----------------------------------------------------------------//
bool KGETextureFormat::InflateRaw ( const void* in, u64 inSize, void* out, u64 outSize ) {

	return InflateExact ( in, inSize, out, outSize, RAW_DEFLATE_BITS, false );
}

//----------------------------------------------------------------//
bool KGETextureFormat::IsGzip ( const void* data, u64 size ) {

	const u8* bytes = ( const u8* )data;
	return data && ( size >= GZIP_MIN_SIZE ) && ( bytes [ 0 ] == 0x1f ) && ( bytes [ 1 ] == 0x8b ) && ( bytes [ 2 ] == 8 );
}

//----------------------------------------------------------------//
u64 KGETextureFormat::LevelSize ( u64 width, u64 height, const KGELevelLayout& layout ) {

	u64 wide = width > layout.mMinEdge ? width : layout.mMinEdge;
	u64 high = height > layout.mMinEdge ? height : layout.mMinEdge;
	// Multiplies before dividing so small levels keep their bytes: with 8 bytes per 16 pixels and
	// a minimum edge of 4, a 2 x 2 level counts as 4 x 4 and takes 16 * 8 / 16 = 8 bytes.
	u64 bytes = CappedProduct ( CappedProduct ( wide, high ), layout.mBytes );
	return layout.mDivisor ? bytes / layout.mDivisor : bytes;
}

//----------------------------------------------------------------//
void KGETextureFormat::ListLevels ( u32 width, u32 height, u32 count, u64 offset, const KGELevelLayout& layout, KGETextureLevels& levels ) {

	for ( u32 level = 0; level < count; ++level ) {
		u32 w = width >> level;
		u32 h = height >> level;
		u64 size = LevelSize ( w, h, layout );
		// Appends without clearing the list. For 8 x 2 at 4 bytes per pixel from offset 0, the
		// levels start at 0, 64, 80 and 88; the last two have a height shifted to 0, which is
		// listed as 1.
		levels.push_back ({ level, offset, size, w ? w : 1, h ? h : 1 });
		offset += size;
	}
}

//----------------------------------------------------------------//
u64 KGETextureFormat::MaxInflatedSize ( u64 compressedSize ) {

	return CappedProduct ( compressedSize, MAX_INFLATE_RATIO );
}

//----------------------------------------------------------------//
u32 KGETextureFormat::ReadFromStream ( USStream& stream, USDataBuffer::Bytes& out, const char*& reason ) {

	reason = nullptr;
	u8 peek [ PEEK_SIZE ];
	u32 peeked = stream.PeekBytes ( peek, PEEK_SIZE );
	u32 type = RecognizePeeked ( peek, peeked );
	// The reason stays null here, which tells a stream without a texture from one whose texture is
	// unusable.
	if ( type == CTEX_TYPE_NONE ) return type;

	u64 size = GetFileSize ( type, peek, peeked, reason );
	if ( !size ) return CTEX_TYPE_NONE;
	if ( !ReadGrowing ( stream, size, out )) {
		reason = "the stream ends before the size its header declares";
		return CTEX_TYPE_NONE;
	}
	return type;
}

//----------------------------------------------------------------//
u32 KGETextureFormat::Recognize ( const void* data, u64 size, bool ddsBeforePvr ) {

	KGETexHeader tex;
	KGEDdsHeader dds;
	KGEPvrHeader pvr;
	KGEKtxHeader ktx;

	// The first header that accepts the data decides the type, so changing this order can change
	// the result for data that more than one would take.
	if ( KGETexHeader::Read ( data, size, tex )) return CTEX_TYPE_TEX;
	if ( ddsBeforePvr && KGEDdsHeader::Read ( data, size, dds )) return CTEX_TYPE_DXT;
	if ( KGEPvrHeader::Read ( data, size, pvr )) return CTEX_TYPE_PVR;
	if ( KGEDdsHeader::Read ( data, size, dds )) return CTEX_TYPE_DXT;
	if ( KGEKtxHeader::Read ( data, size, ktx )) return CTEX_TYPE_ETC1;
	return CTEX_TYPE_NONE;
}
