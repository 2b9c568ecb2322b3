#ifndef KGE_KTX_HEADER_H
#define KGE_KTX_HEADER_H

#include "kgecore/image/KGETextureFormat.h"

//================================================================//
// KGEKtxHeader
//================================================================//
// The 64-byte header of a KTX file holding ETC1 data: each level follows
// with its 4-byte size first, in 8-byte blocks of 4 x 4 pixels. Such data
// is recognised and sized but not uploaded on this platform.
struct KGEKtxHeader {

	static constexpr u32 SIZE = 64;
	static constexpr u32 IDENTIFIER_SIZE = 12;
	static constexpr u32 ENDIANNESS = 0x04030201;

	u8      mIdentifier [ IDENTIFIER_SIZE ];
	u32     mEndianness;
	u32     mGLType;
	u32     mGLTypeSize;
	u32     mGLFormat;
	u32     mGLInternalFormat;
	u32     mGLBaseInternalFormat;
	u32     mPixelWidth;
	u32     mPixelHeight;
	u32     mPixelDepth;
	u32     mNumberOfArrayElements;
	u32     mNumberOfFaces;
	u32     mNumberOfMipmapLevels;
	u32     mBytesOfKeyValueData;

	//----------------------------------------------------------------//
	// The file size its header declares; 0 with a reason when key-value data,
	// a zero size or more levels than the size allows make it unusable.
	u64             GetFileSize         ( const char*& reason ) const;
	// Streams are recognised by the identifier alone.
	static bool     HasIdentifier       ( const void* data, u64 size );
	static bool     Read                ( const void* data, u64 size, KGEKtxHeader& header );
};

static_assert ( sizeof ( KGEKtxHeader ) == KGEKtxHeader::SIZE, "the KTX header is 64 bytes" );

#endif
