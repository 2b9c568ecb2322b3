/*
 * Expands a TEX image whose two blocks may be deflated and locates its mip levels. The low-mips
 * block comes first and holds level 1 and smaller; the high-mip block after it holds level 0.
 * Inflate rebuilds the data with both blocks expanded, CheckLevels accepts only that plain form,
 * and the offsets from GetLevels describe it. Inflate and CheckLevels return null on success and
 * otherwise the reason for refusal.
 */
#include "kgecore/image/KGETexHeader.h"

#include <GL/glew.h>

#include <cstring>

namespace {

// Indexed by mType - TYPE_RGB, so the rows must keep the order of the type constants.
const KGETexHeader::Format sFormats [] = {
	{ GL_RGB,                               GL_UNSIGNED_BYTE,   { 3, 1, 1 }, "RGB" },
	{ GL_RGBA,                              GL_UNSIGNED_BYTE,   { 4, 1, 1 }, "RGBA" },
	{ GL_COMPRESSED_RGBA_S3TC_DXT1_EXT,     0,                  { 4, 8, 4 }, "DXT1" },
	{ GL_COMPRESSED_RGBA_S3TC_DXT3_EXT,     0,                  { 4, 4, 4 }, "DXT3" },
	{ GL_COMPRESSED_RGBA_S3TC_DXT5_EXT,     0,                  { 4, 4, 4 }, "DXT5" },
};

//----------------------------------------------------------------//
// Inflates one block into place, or copies it as stored.
bool CopyBlock ( const u8* stored, const KGETexHeader::BlockSize& size, u8* out ) {

	if ( size.IsDeflated ()) {
		return KGETextureFormat::InflateRaw ( stored, size.mCompressedSize, out, size.mUncompressedSize );
	}
	// Output blocks are spaced by uncompressed size, so a stored block must have both sizes equal
	// to fill its place exactly.
	memcpy ( out, stored, size.mCompressedSize );
	return true;
}

//----------------------------------------------------------------//
const char* CheckDeflatedSize ( const KGETexHeader::BlockSize& size ) {

	if ( !size.mCompressedSize && size.mUncompressedSize ) {
		return "an absent block declares inflated bytes";
	}
	// Inflate runs this before it allocates, so a small block can't demand a buffer larger than it
	// could ever fill.
	if ( size.IsDeflated () && ( size.mUncompressedSize > KGETextureFormat::MaxInflatedSize ( size.mCompressedSize ))) {
		return "a block declares more bytes than it can inflate to";
	}
	return nullptr;
}

} // namespace

//================================================================//
// KGETexHeader
//================================================================//

//----------------------------------------------------------------//
const char* KGETexHeader::CheckLevels ( u64 dataSize ) const {

	const Format* format = this->GetFormat ();
	// This has to come first: for an unknown type GetLevels is empty, both byte counts below are 0
	// and the size checks would pass.
	if ( !format ) return "unknown pixel type";
	if ( !( this->mWidth && this->mHeight )) return "zero width or height";
	if ( !this->mNumMipMaps ) return "no levels";
	if ( this->mLowMipsSize.mCompressedSize != this->mLowMipsSize.mUncompressedSize ) return "the low mips are not inflated";
	if ( this->mHighMipSize.mCompressedSize != this->mHighMipSize.mUncompressedSize ) return "the high mip is not inflated";
	if ( this->GetFileSize () > dataSize ) return "the blocks run past the end of the data";
	if ( this->GetLowMipsBytes () > this->mLowMipsSize.mUncompressedSize ) return "the levels run past the low-mips block";
	// An empty high-mip block is accepted, so passing this check doesn't mean that level 0 has
	// data.
	if ( this->mHighMipSize.mUncompressedSize && ( this->GetHighMipBytes () > this->mHighMipSize.mUncompressedSize )) return "level 0 runs past the high-mip block";
	return nullptr;
}

//----------------------------------------------------------------//
const KGETexHeader::Format* KGETexHeader::GetFormat () const {

	if (( this->mType < TYPE_RGB ) || ( this->mType > TYPE_DXT5 )) return nullptr;
	return &sFormats [ this->mType - TYPE_RGB ];
}

//----------------------------------------------------------------//
u64 KGETexHeader::GetFileSize () const {

	return ( u64 )SIZE + this->mLowMipsSize.mCompressedSize + this->mHighMipSize.mCompressedSize;
}

//----------------------------------------------------------------//
u64 KGETexHeader::GetHighMipBytes () const {

	KGETextureLevels levels = this->GetLevels ();
	return levels.empty () ? 0 : levels [ 0 ].mSize;
}

//----------------------------------------------------------------//
KGETextureLevels KGETexHeader::GetLevels () const {

	KGETextureLevels levels;
	const Format* format = this->GetFormat ();
	if ( !format ) return levels;

	KGETextureFormat::ListLevels ( this->mWidth, this->mHeight, this->GetReadableLevels (), SIZE, format->mLayout, levels );
	if ( levels.empty ()) return levels;

	// level 0 lies after the low mips, which move up into its place
	u64 top = levels [ 0 ].mSize;
	// With level sizes 64, 16 and 4 and a low-mips block of 20 bytes, levels 1 and 2 move from
	// SIZE + 64 and SIZE + 80 to SIZE and SIZE + 16. Level 0 is shifted too, but its offset is
	// replaced after the loop by SIZE + 20.
	for ( KGETextureLevel& level : levels ) {
		level.mOffset -= top;
	}
	levels [ 0 ].mOffset = SIZE + this->mLowMipsSize.mUncompressedSize;
	return levels;
}

//----------------------------------------------------------------//
u64 KGETexHeader::GetLowMipsBytes () const {

	KGETextureLevels levels = this->GetLevels ();
	u64 bytes = 0;
	for ( size_t i = 1; i < levels.size (); ++i ) {
		bytes += levels [ i ].mSize;
	}
	return bytes;
}

//----------------------------------------------------------------//
u32 KGETexHeader::GetReadableLevels () const {

	// Levels declared beyond what the image size allows are ignored rather than refused.
	u32 possible = KGETextureFormat::CountLevels ( this->mWidth, this->mHeight );
	return this->mNumMipMaps < possible ? this->mNumMipMaps : possible;
}

//----------------------------------------------------------------//
const char* KGETexHeader::Inflate ( const void* data, u64 size, USDataBuffer::Bytes& out ) {

	KGETexHeader header;
	if ( !Read ( data, size, header )) return "not a TEX image";
	if ( header.GetFileSize () > size ) return "the blocks run past the end of the data";
	// Null with out untouched means the data is already plain and can be used as it is.
	if ( !( header.mLowMipsSize.IsDeflated () || header.mHighMipSize.IsDeflated ())) return nullptr;

	const char* reason = CheckDeflatedSize ( header.mLowMipsSize );
	if ( !reason ) reason = CheckDeflatedSize ( header.mHighMipSize );
	if ( reason ) return reason;

	// Summed in 64 bits so that two large 32-bit sizes can't wrap; the limit is tested before the
	// cast to u32 below.
	u64 plainSize = ( u64 )SIZE + header.mLowMipsSize.mUncompressedSize + header.mHighMipSize.mUncompressedSize;
	if ( plainSize > KGETextureFormat::MAX_DATA_SIZE ) return "the inflated blocks are too large";

	USDataBuffer::Bytes plain;
	plain.Resize (( u32 )plainSize );
	const u8* low = ( const u8* )data + SIZE;
	// The high-mip block sits at different places in input and output. A low-mips block of 100
	// bytes that inflates to 300 puts it at SIZE + 100 here and at SIZE + 300 in the result.
	const u8* high = low + header.mLowMipsSize.mCompressedSize;
	u8* lowOut = plain.Data () + SIZE;
	u8* highOut = lowOut + header.mLowMipsSize.mUncompressedSize;
	if ( !CopyBlock ( low, header.mLowMipsSize, lowOut )) return "the low-mips block does not inflate to its declared size";
	if ( !CopyBlock ( high, header.mHighMipSize, highOut )) return "the high-mip block does not inflate to its declared size";

	// Equal sizes mark the blocks as plain, which CheckLevels requires. The header is written only
	// now, and out is swapped last, so a failed block leaves the caller's buffer as it was.
	header.mLowMipsSize.mCompressedSize = header.mLowMipsSize.mUncompressedSize;
	header.mHighMipSize.mCompressedSize = header.mHighMipSize.mUncompressedSize;
	header.Write ( plain.Data ());
	out.Swap ( plain );
	return nullptr;
}

//----------------------------------------------------------------//
bool KGETexHeader::Read ( const void* data, u64 size, KGETexHeader& header ) {

	if ( !data || ( size < SIZE )) return false;
	memcpy ( &header, data, SIZE );
	return header.mMagic == MAGIC;
}

//----------------------------------------------------------------//
void KGETexHeader::Write ( void* data ) const {

	// The destination must have room for SIZE bytes.
	memcpy ( data, this, SIZE );
}
