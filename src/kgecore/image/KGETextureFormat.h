#ifndef KGE_TEXTURE_FORMAT_H
#define KGE_TEXTURE_FORMAT_H

#include "uslscore/stream/USDataBuffer.h"
#include "zlcore/zl_types.h"

#include <vector>

class USStream;

//================================================================//
// KGELevelLayout
//================================================================//
// How the pixels of one mip level are stored: mBytes bytes for every
// mDivisor pixels, each side counted as at least mMinEdge (4 for 4 x 4
// compressed blocks, 1 for plain pixels).
struct KGELevelLayout {
	u32     mBytes;
	u32     mDivisor;
	u32     mMinEdge;
};

//================================================================//
// KGETextureLevel
//================================================================//
// Where one mip level lies in a file image, and the size it uploads at
// (each side at least 1).
struct KGETextureLevel {
	u32     mLevel;
	u64     mOffset;
	u64     mSize;
	u32     mWidth;
	u32     mHeight;
};

typedef std::vector < KGETextureLevel > KGETextureLevels;

//================================================================//
// KGETextureFormat
//================================================================//
// What the GPU-ready texture files (TEX, DDS, PVR, KTX, whole-file gzip)
// have in common: the compression-type codes scripts see, the one level-size
// rule that both sizing and upload use, recognition in a fixed order, and
// inflation that never produces more than the size the data declares.
// Every size read from a header is worked out in 64 bits and held to
// MAX_DATA_SIZE before anything is allocated.
class KGETextureFormat {
public:

	enum {
		CTEX_TYPE_NONE,
		CTEX_TYPE_TEX,
		CTEX_TYPE_PVR,
		CTEX_TYPE_DXT,
		CTEX_TYPE_ETC1,
	};

	// The largest texture file image the engine takes in (a 16384 x 16384
	// RGBA level with its mips fits).
	static constexpr u64 MAX_DATA_SIZE = u64 ( 3 ) << 30 >> 1;
	// Deflate cannot expand its input more than about 1032 times, so a
	// declared size beyond that is a lie and is refused before allocating.
	static constexpr u64 MAX_INFLATE_RATIO = 1032;
	// Streams are read in steps of at most this, so a header that claims more
	// than the stream holds costs no more memory than the stream gives.
	static constexpr u32 STREAM_READ_STEP = 1 << 20;
	// Products of header fields stop growing here, far above MAX_DATA_SIZE
	// and far enough below 2^64 that sums over every level cannot wrap.
	static constexpr u64 SATURATED = u64 ( 1 ) << 56;
	// Bytes at the start of a stream that are enough to recognise any format.
	static constexpr u32 PEEK_SIZE = 128;

	//----------------------------------------------------------------//
	// Levels of a chain that ends at 1 x 1: 1 + log2 of the larger side.
	static u32          CountLevels         ( u32 width, u32 height );
	// a × b, held to SATURATED.
	static u64          CappedProduct       ( u64 a, u64 b );
	// The compression type of the data, recognised in the order TEX, PVR,
	// DDS, KTX (files), or with DDS before PVR (memory blocks);
	// CTEX_TYPE_NONE when none takes it.
	static u32          Recognize           ( const void* data, u64 size, bool ddsBeforePvr = false );
	// Width and height from the header of recognised data.
	static bool         GetDimensions       ( u32 type, const void* data, u64 size, u32& width, u32& height );
	// The whole file's size from the header at its start (at least
	// PEEK_SIZE bytes); 0 with a reason when the header declares no usable size.
	static u64          GetFileSize         ( u32 type, const void* header, u64 size, const char*& reason );
	// Raw-inflates exactly outSize bytes from the input; false when the
	// deflate stream is broken, ends early or would give more.
	static bool         InflateRaw          ( const void* in, u64 inSize, void* out, u64 outSize );
	// Inflates a whole gzip file (one member, nothing after it) into the
	// array, bounded by the size its trailer declares; a reason when it fails
	// (the array is then unchanged).
	static const char*  InflateGzip         ( const void* in, u64 inSize, USDataBuffer::Bytes& out );
	static bool         IsGzip              ( const void* data, u64 size );
	static u64          LevelSize           ( u64 width, u64 height, const KGELevelLayout& layout );
	// The chain of count levels from width × height, the first at offset
	// and each following the one before.
	static void         ListLevels          ( u32 width, u32 height, u32 count, u64 offset, const KGELevelLayout& layout, KGETextureLevels& levels );
	static u64          MaxInflatedSize     ( u64 compressedSize );
	// Recognises a GPU-ready texture file at the stream's cursor and reads it
	// whole into the array; the type (CTEX_TYPE_NONE and the cursor back when
	// the stream holds none). A file that ends early or is too large leaves
	// the array empty and sets the reason.
	static u32          ReadFromStream      ( USStream& stream, USDataBuffer::Bytes& out, const char*& reason );
};

#endif
