#ifndef KGE_DDS_HEADER_H
#define KGE_DDS_HEADER_H

#include "kgecore/image/KGETextureFormat.h"

//================================================================//
// KGEDdsHeader
//================================================================//
// The 128-byte header of a DDS file, magic included; the levels follow,
// largest first. Only the fields the engine reads are named.
struct KGEDdsHeader {

	static constexpr u32 SIZE = 128;
	static constexpr u32 MAGIC = 0x20534444;        // "DDS "

	static constexpr u32 DDSD_CAPS = 0x1;
	static constexpr u32 DDSD_PIXELFORMAT = 0x1000;
	static constexpr u32 DDSD_LINEARSIZE = 0x80000;

	static constexpr u32 DDPF_ALPHAPIXELS = 0x1;
	static constexpr u32 DDPF_FOURCC = 0x4;
	static constexpr u32 DDPF_RGB = 0x40;

	// The GL upload of a pixel format, and its level layout.
	struct Format {
		u32             mUploadFormat;      // 0 for compressed data
		u32             mGLFormat;          // the internal format
		u32             mPixelType;         // 0 for compressed data
		KGELevelLayout  mLayout;

		bool    IsCompressed    () const { return this->mLayout.mDivisor > 1; }
	};

	u32     mMagic;
	u32     mSize;
	u32     mFlags;
	u32     mHeight;
	u32     mWidth;
	u32     mPitchOrLinearSize;
	u32     mDepth;
	u32     mMipMapCount;
	u32     mReserved1 [ 11 ];
	u32     mPixelFormatSize;
	u32     mPixelFormatFlags;
	u32     mFourCC;
	u32     mRGBBitCount;
	u32     mRBitMask;
	u32     mGBitMask;
	u32     mBBitMask;
	u32     mABitMask;
	u32     mCaps [ 4 ];
	u32     mReserved2;

	//----------------------------------------------------------------//
	// The reason the data cannot be uploaded as it says, or null: a size, a
	// level count the size allows, and every level inside the data.
	const char*     CheckLevels         ( u64 dataSize ) const;
	// The upload format, or null for a format the engine does not upload.
	const Format*   GetFormat           () const;
	u64             GetFileSize         () const;
	// The levels from byte 128 on, at most as many as the size allows.
	KGETextureLevels GetLevels          () const;
	// The layout the levels are sized by, for every format, uploadable or not.
	KGELevelLayout  GetLayout           () const;
	u32             GetLevelCount       () const;
	static bool     Read                ( const void* data, u64 size, KGEDdsHeader& header );
};

static_assert ( sizeof ( KGEDdsHeader ) == KGEDdsHeader::SIZE, "the DDS header is 128 bytes" );

#endif
