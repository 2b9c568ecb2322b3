#ifndef KGE_TEX_HEADER_H
#define KGE_TEX_HEADER_H

#include "kgecore/image/KGETextureFormat.h"

//================================================================//
// KGETexHeader
//================================================================//
// The 32-byte header of the engine's "TEX " texture file. The payload
// follows: the low-mips block (levels 1 and smaller, one after another),
// then the high-mip block (level 0). Each block is stored plainly or as raw
// deflate; a block of size 0 is absent. Little-endian, read by copying so
// the data needs no alignment.
struct KGETexHeader {

	static constexpr u32 SIZE = 32;
	static constexpr u32 MAGIC = 0x20584554;        // "TEX "

	enum {
		TYPE_RGB = 1,
		TYPE_RGBA,
		TYPE_DXT1,
		TYPE_DXT3,
		TYPE_DXT5,
	};

	struct BlockSize {
		u32     mCompressedSize;
		u32     mUncompressedSize;

		bool    IsDeflated      () const { return this->mCompressedSize && ( this->mCompressedSize != this->mUncompressedSize ); }
	};

	// The GL upload of a pixel type, and its level layout.
	struct Format {
		u32             mGLFormat;
		u32             mPixelType;     // 0 for compressed data
		KGELevelLayout  mLayout;
		const char*     mLabel;

		bool    IsCompressed    () const { return this->mLayout.mDivisor > 1; }
	};

	u32         mMagic;
	u16         mWidth;
	u16         mHeight;
	u8          mNumMipMaps;
	u8          mType;
	u16         mReserved;
	BlockSize   mLowMipsSize;
	BlockSize   mHighMipSize;
	u32         mReserved2;

	//----------------------------------------------------------------//
	// The reason the plain data cannot be uploaded as it says, or null: a
	// known type, a size, a level count the size allows, plain blocks, and
	// every level the upload reads inside its block and the blocks inside
	// the data.
	const char*     CheckLevels         ( u64 dataSize ) const;
	const Format*   GetFormat           () const;
	// The level bytes the upload reads from each block.
	u64             GetHighMipBytes     () const;
	u64             GetLowMipsBytes     () const;
	u64             GetFileSize         () const;
	// The levels the upload walks, in the plain file image: level 0 in the
	// high-mip block, the others one after another from the payload start.
	KGETextureLevels GetLevels          () const;
	// Levels the upload walks: the declared count, cut where both sides
	// have halved to 0.
	u32             GetReadableLevels   () const;
	// Inflates the deflated blocks; the array gets the plain file image, or
	// stays empty when nothing was deflated. The reason when the data is not
	// TEX or a block does not inflate to its declared size.
	static const char*  Inflate         ( const void* data, u64 size, USDataBuffer::Bytes& out );
	static bool     Read                ( const void* data, u64 size, KGETexHeader& header );
	void            Write               ( void* data ) const;
};

static_assert ( sizeof ( KGETexHeader ) == KGETexHeader::SIZE, "the TEX header is 32 bytes" );

#endif
