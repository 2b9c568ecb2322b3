#ifndef KGE_PVR_HEADER_H
#define KGE_PVR_HEADER_H

#include "kgecore/image/KGETextureFormat.h"

//================================================================//
// KGEPvrHeader
//================================================================//
// The 52-byte version 2 header of a PVR file, followed by its data length
// of texture data. Recognised and sized, not uploaded on this platform.
struct KGEPvrHeader {

	static constexpr u32 SIZE = 52;
	static constexpr u32 TAG = 0x21525650;          // "PVR!"

	u32     mHeaderSize;
	u32     mHeight;
	u32     mWidth;
	u32     mMipMapCount;
	u32     mFlags;
	u32     mDataLength;
	u32     mBitsPerPixel;
	u32     mRedMask;
	u32     mGreenMask;
	u32     mBlueMask;
	u32     mAlphaMask;
	u32     mTag;
	u32     mNumSurfaces;

	//----------------------------------------------------------------//
	u64             GetFileSize         () const { return ( u64 )SIZE + this->mDataLength; }
	static bool     Read                ( const void* data, u64 size, KGEPvrHeader& header );
};

static_assert ( sizeof ( KGEPvrHeader ) == KGEPvrHeader::SIZE, "the PVR header is 52 bytes" );

#endif
