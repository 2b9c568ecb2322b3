/*
 * Decides whether a DDS file can be uploaded and where its mip levels lie. Read has to succeed
 * first; the fields it fills are still the file's claims, which CheckLevels then holds against the
 * size of the data. GetFormat picks the GL settings, while GetLayout and GetLevelCount feed
 * GetLevels, whose last entry gives GetFileSize its answer.
 */
#include "kgecore/image/KGEDdsHeader.h"

#include <GL/glew.h>

#include <cstring>

namespace {

constexpr u32 FourCC ( const char* code ) {
	// The first character lands in the low byte, matching four file bytes read on a little-endian
	// machine: DXT1 gives 0x31545844. Being constexpr, the results can serve as case labels.
	return ( u32 )code [ 0 ] | (( u32 )code [ 1 ] << 8 ) | (( u32 )code [ 2 ] << 16 ) | (( u32 )code [ 3 ] << 24 );
}

const KGEDdsHeader::Format sRGBA32 = { GL_BGRA, GL_RGBA8, GL_UNSIGNED_BYTE, { 4, 1, 1 }};
// The fourth byte is still in the data, so four bytes a pixel are read and GL drops the last.
const KGEDdsHeader::Format sRGB32 = { GL_BGRA, GL_RGB8, GL_UNSIGNED_BYTE, { 4, 1, 1 }};
const KGEDdsHeader::Format sRGB24 = { GL_BGR, GL_RGB8, GL_UNSIGNED_BYTE, { 3, 1, 1 }};
// The REV type puts blue in the low five bits and alpha in bit 15, as in the masks GetFormat
// compares.
const KGEDdsHeader::Format sRGBA5551 = { GL_BGRA, GL_RGB5_A1, GL_UNSIGNED_SHORT_1_5_5_5_REV, { 2, 1, 1 }};
// GL takes 5_6_5 pixels only as GL_RGB, whose red is the top five bits:
// the masks of these files.
const KGEDdsHeader::Format sRGB565 = { GL_RGB, GL_RGB, GL_UNSIGNED_SHORT_5_6_5, { 2, 1, 1 }};
// 4 / 8 is half a byte a pixel, so a 4x4 block takes 8 bytes; for DXT3 and DXT5, 4 / 4 gives 16.
const KGEDdsHeader::Format sDXT1 = { 0, GL_COMPRESSED_RGBA_S3TC_DXT1_EXT, 0, { 4, 8, 4 }};
const KGEDdsHeader::Format sDXT3 = { 0, GL_COMPRESSED_RGBA_S3TC_DXT3_EXT, 0, { 4, 4, 4 }};
const KGEDdsHeader::Format sDXT5 = { 0, GL_COMPRESSED_RGBA_S3TC_DXT5_EXT, 0, { 4, 4, 4 }};

//----------------------------------------------------------------//
bool HasMasks ( const KGEDdsHeader& header, u32 r, u32 g, u32 b, u32 a ) {
	return ( header.mRBitMask == r ) && ( header.mGBitMask == g ) && ( header.mBBitMask == b ) && ( header.mABitMask == a );
}

} // namespace

//================================================================//
// KGEDdsHeader
//================================================================//

//----------------------------------------------------------------//
const char* KGEDdsHeader::CheckLevels ( u64 dataSize ) const {

	if ( !( this->mWidth && this->mHeight )) return "zero width or height";
	// GetLevels trims the count to what the size allows, so an excess has to be caught here or
	// GetFileSize would hide it. A 4x4 image allows three levels: 4x4, 2x2 and 1x1.
	if ( this->GetLevelCount () > KGETextureFormat::CountLevels ( this->mWidth, this->mHeight )) return "too many mip levels";
	if ( this->GetFileSize () > dataSize ) return "the levels run past the end of the data";
	return nullptr;
}

//----------------------------------------------------------------//
const KGEDdsHeader::Format* KGEDdsHeader::GetFormat () const {

	// RGB is tested before FOURCC, as in GetLayout, so both methods agree on a header that sets
	// both flags.
	if ( this->mPixelFormatFlags & DDPF_RGB ) {
		bool alpha = ( this->mPixelFormatFlags & DDPF_ALPHAPIXELS ) != 0;
		switch ( this->mRGBBitCount ) {
			case 32: return alpha ? &sRGBA32 : &sRGB32;
			case 24: return alpha ? nullptr : &sRGB24;
			case 16:
				// Sixteen bits can be split between the channels in several ways, so the masks
				// have to match exactly.
				if ( alpha && HasMasks ( *this, 0x7C00, 0x03E0, 0x001F, 0x8000 )) return &sRGBA5551;
				if ( !alpha && HasMasks ( *this, 0xF800, 0x07E0, 0x001F, 0 )) return &sRGB565;
				return nullptr;
		}
		return nullptr;
	}
	if ( this->mPixelFormatFlags & DDPF_FOURCC ) {
		switch ( this->mFourCC ) {
			case FourCC ( "DXT1" ): return &sDXT1;
			case FourCC ( "DXT3" ): return &sDXT3;
			case FourCC ( "DXT5" ): return &sDXT5;
		}
	}
	return nullptr;
}

//----------------------------------------------------------------//
// Sized with the same layout and level rule as the upload, so a file whose
// size this answers holds every level the upload reads.
u64 KGEDdsHeader::GetFileSize () const {

	KGETextureLevels levels = this->GetLevels ();
	// The last level ends the file: one 4x4 DXT1 level starts at 128 and takes 8 bytes, giving
	// 136.
	return levels.empty () ? SIZE : levels.back ().mOffset + levels.back ().mSize;
}

//----------------------------------------------------------------//
KGETextureLevels KGEDdsHeader::GetLevels () const {

	u32 count = this->GetLevelCount ();
	u32 possible = KGETextureFormat::CountLevels ( this->mWidth, this->mHeight );
	KGETextureLevels levels;
	// The count comes from the file and could ask for billions of levels, hence the limit.
	KGETextureFormat::ListLevels ( this->mWidth, this->mHeight, count < possible ? count : possible, SIZE, this->GetLayout (), levels );
	return levels;
}

//----------------------------------------------------------------//
KGELevelLayout KGEDdsHeader::GetLayout () const {

	if ( this->mPixelFormatFlags & DDPF_RGB ) {
		return { this->mRGBBitCount / 8, 1, 1 };
	}
	if ( this->mPixelFormatFlags & DDPF_FOURCC ) {
		switch ( this->mFourCC ) {
			// The ATC codes get a size here although GetFormat answers null for them.
			case FourCC ( "ATC " ):
			case FourCC ( "DXT1" ):
				return { 4, 8, 4 };
			case FourCC ( "DXT3" ):
			case FourCC ( "DXT5" ):
			case FourCC ( "ATCA" ):
			case FourCC ( "ATCI" ):
				return { 4, 4, 4 };
		}
	}
	return { 4, 1, 1 };
}

//----------------------------------------------------------------//
u32 KGEDdsHeader::GetLevelCount () const {

	// A count of 0 still leaves the main image, so it is read as one level.
	return this->mMipMapCount ? this->mMipMapCount : 1;
}

//----------------------------------------------------------------//
bool KGEDdsHeader::Read ( const void* data, u64 size, KGEDdsHeader& header ) {

	// Data that is too short leaves header untouched. A wrong magic or a missing flag is found
	// after the copy, so header is then filled although the answer is false.
	if ( !data || ( size < SIZE )) return false;
	memcpy ( &header, data, SIZE );
	u32 required = DDSD_CAPS | DDSD_PIXELFORMAT;
	return ( header.mMagic == MAGIC ) && (( header.mFlags & required ) == required );
}
