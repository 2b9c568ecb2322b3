/*
 * Recognises a KTX header in raw bytes and works out the file size its fields imply. Read copies
 * the header out, and GetFileSize then uses those fields alone, so comparing the result with the
 * real data length is left to the caller.
 */
#include "kgecore/image/KGEKtxHeader.h"

#include <cstring>

namespace {

const u8 sIdentifier [ KGEKtxHeader::IDENTIFIER_SIZE ] = { 0xAB, 0x4B, 0x54, 0x58, 0x20, 0x31, 0x31, 0xBB, 0x0D, 0x0A, 0x1A, 0x0A };

constexpr u32 ETC1_BLOCK_BYTES = 8;
constexpr u32 IMAGE_SIZE_BYTES = 4;

} // namespace

//================================================================//
// KGEKtxHeader
//================================================================//

//----------------------------------------------------------------//
u64 KGEKtxHeader::GetFileSize ( const char*& reason ) const {

	reason = nullptr;
	if ( this->mBytesOfKeyValueData ) {
		reason = "key-value data is not supported";
		return 0;
	}
	if ( !( this->mPixelWidth && this->mPixelHeight )) {
		reason = "zero width or height";
		return 0;
	}
	// A mip count of 0 is sized as one level.
	u32 levels = this->mNumberOfMipmapLevels ? this->mNumberOfMipmapLevels : 1;
	if ( levels > KGETextureFormat::CountLevels ( this->mPixelWidth, this->mPixelHeight )) {
		reason = "too many mip levels";
		return 0;
	}

	u64 elements = this->mNumberOfArrayElements ? this->mNumberOfArrayElements : 1;
	u64 size = SIZE;
	for ( u32 level = 0; level < levels; ++level ) {
		u64 blocksWide = ( this->mPixelWidth >> level ) / 4;
		u64 blocksHigh = ( this->mPixelHeight >> level ) / 4;
		// A side that shifts down below 4 pixels still takes one block. An 8 x 8 image with 4
		// levels has 4, 1, 1 and 1 blocks, so 64 + 36 + 12 + 12 + 12 = 136 bytes.
		u64 blocks = ( blocksWide ? blocksWide : 1 ) * ( blocksHigh ? blocksHigh : 1 );
		size += IMAGE_SIZE_BYTES + blocks * elements * ETC1_BLOCK_BYTES;
	}
	return size;
}

//----------------------------------------------------------------//
bool KGEKtxHeader::HasIdentifier ( const void* data, u64 size ) {

	return data && ( size >= IDENTIFIER_SIZE ) && ( memcmp ( data, sIdentifier, IDENTIFIER_SIZE ) == 0 );
}

//----------------------------------------------------------------//
bool KGEKtxHeader::Read ( const void* data, u64 size, KGEKtxHeader& header ) {

	if ( !HasIdentifier ( data, size ) || ( size < SIZE )) return false;
	memcpy ( &header, data, SIZE );
	return header.mEndianness == ENDIANNESS;
}
