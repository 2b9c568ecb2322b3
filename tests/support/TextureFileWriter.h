#ifndef TESTS_TEXTURE_FILE_WRITER_H
#define TESTS_TEXTURE_FILE_WRITER_H

// Builds texture files in memory for the texture tests: TEX with plain or
// deflated blocks, with or without the high mip; DDS in every pixel format
// the engine reads, with any mip count; PVR; KTX; whole-file gzip.
//
//     std::string file = TextureFiles::Tex ({ 8, 8, KGETexHeader::TYPE_RGBA, 4 });
//     u32 texel = TextureFiles::Texel ( TextureFiles::RGBA8, 2, 3, 1 );  // level 1
//
// Every level has known contents: plain formats colour each texel after its
// position and level (TexelColor), compressed formats colour each 4 x 4
// block as one solid colour of its top-left texel, so a test that samples a
// texel centre knows what it must see.

#include "kgecore/image/KGEDdsHeader.h"
#include "kgecore/image/KGEKtxHeader.h"
#include "kgecore/image/KGEPvrHeader.h"
#include "kgecore/image/KGETexHeader.h"

#include <zlib.h>

#include <cstring>
#include <string>

namespace TextureFiles {

// Pixel layouts a level can be written in.
enum Layout {
	RGB8,           // r, g, b bytes
	RGBA8,          // r, g, b, a bytes
	BGR8,           // DDS 24 bits
	BGRA8,          // DDS 32 bits
	BGRX8,          // DDS 32 bits without alpha
	RGB565,
	RGBA5551,
	DXT1,
	DXT3,
	DXT5,
};

//----------------------------------------------------------------//
// Colour of a texel, packed red in the low byte; channels are multiples of
// 32 plus 16 so that 5- and 6-bit formats keep them to within 8.
inline u32 TexelColor ( u32 x, u32 y, u32 level ) {
	u32 r = (( x * 3 + level ) % 8 ) * 32 + 16;
	u32 g = (( y * 5 + level * 3 ) % 8 ) * 32 + 16;
	u32 b = (( x + y + level * 5 ) % 8 ) * 32 + 16;
	u32 a = ( x + y ) % 2 ? 0xff : 0x90;
	return r | ( g << 8 ) | ( b << 16 ) | ( a << 24 );
}

inline bool IsCompressed ( Layout layout ) {
	return layout >= DXT1;
}

inline u16 To565 ( u32 color ) {
	return ( u16 )((( color & 0xff ) >> 3 ) << 11 | ((( color >> 8 ) & 0xff ) >> 2 ) << 5 | ((( color >> 16 ) & 0xff ) >> 3 ));
}

// What the texel reads back as after the format's precision loss.
inline u32 Texel ( Layout layout, u32 x, u32 y, u32 level ) {
	if ( IsCompressed ( layout )) {
		x &= ~3u;
		y &= ~3u;
	}
	u32 c = TexelColor ( x, y, level );
	u32 r = c & 0xff, g = ( c >> 8 ) & 0xff, b = ( c >> 16 ) & 0xff, a = c >> 24;
	switch ( layout ) {
		case RGB8: case BGR8: case BGRX8: a = 0xff; break;
		case RGB565: case DXT1: {
			u16 p = To565 ( c );
			r = (( p >> 11 ) & 31 ) * 255 / 31;
			g = (( p >> 5 ) & 63 ) * 255 / 63;
			b = ( p & 31 ) * 255 / 31;
			a = 0xff;
			break;
		}
		case RGBA5551:
			r = ( r >> 3 ) * 255 / 31;
			g = ( g >> 3 ) * 255 / 31;
			b = ( b >> 3 ) * 255 / 31;
			a = ( a & 0x80 ) ? 0xff : 0;
			break;
		case DXT3: {
			u16 p = To565 ( c );
			r = (( p >> 11 ) & 31 ) * 255 / 31;
			g = (( p >> 5 ) & 63 ) * 255 / 63;
			b = ( p & 31 ) * 255 / 31;
			a = ( a >> 4 ) * 17;
			break;
		}
		case DXT5: {
			u16 p = To565 ( c );
			r = (( p >> 11 ) & 31 ) * 255 / 31;
			g = (( p >> 5 ) & 63 ) * 255 / 63;
			b = ( p & 31 ) * 255 / 31;
			break;
		}
		default: break;
	}
	return r | ( g << 8 ) | ( b << 16 ) | ( a << 24 );
}

//----------------------------------------------------------------//
template < typename TYPE >
void Append ( std::string& out, TYPE value ) {
	out.append (( const char* )&value, sizeof ( TYPE ));
}

//----------------------------------------------------------------//
// One 4 x 4 block of solid colour c.
inline void AppendBlock ( std::string& out, Layout layout, u32 c ) {
	if ( layout == DXT3 ) {
		u8 alpha = ( u8 )(( c >> 24 ) >> 4 );
		u8 pair = ( u8 )( alpha | ( alpha << 4 ));
		for ( int i = 0; i < 8; ++i ) Append < u8 >( out, pair );
	}
	if ( layout == DXT5 ) {
		Append < u8 >( out, ( u8 )( c >> 24 ));
		Append < u8 >( out, 0 );
		for ( int i = 0; i < 6; ++i ) Append < u8 >( out, 0 );     // every index 0: alpha0
	}
	// colour 0 (never 0 here) above colour 1 keeps DXT1 in four-colour mode; index 0 everywhere
	Append < u16 >( out, To565 ( c ));
	Append < u16 >( out, 0 );
	Append < u32 >( out, 0 );
}

//----------------------------------------------------------------//
// The bytes of a level of width × height (each side at least 1).
inline std::string Level ( Layout layout, u32 width, u32 height, u32 level ) {
	std::string out;
	width = width ? width : 1;
	height = height ? height : 1;
	if ( IsCompressed ( layout )) {
		for ( u32 by = 0; by < height; by += 4 ) {
			for ( u32 bx = 0; bx < width; bx += 4 ) {
				AppendBlock ( out, layout, TexelColor ( bx, by, level ));
			}
		}
		if ( out.empty ()) AppendBlock ( out, layout, TexelColor ( 0, 0, level ));
		return out;
	}
	for ( u32 y = 0; y < height; ++y ) {
		for ( u32 x = 0; x < width; ++x ) {
			u32 c = TexelColor ( x, y, level );
			u8 r = ( u8 )c, g = ( u8 )( c >> 8 ), b = ( u8 )( c >> 16 ), a = ( u8 )( c >> 24 );
			switch ( layout ) {
				case RGB8: out += { ( char )r, ( char )g, ( char )b }; break;
				case RGBA8: out += { ( char )r, ( char )g, ( char )b, ( char )a }; break;
				case BGR8: out += { ( char )b, ( char )g, ( char )r }; break;
				case BGRA8: out += { ( char )b, ( char )g, ( char )r, ( char )a }; break;
				case BGRX8: out += { ( char )b, ( char )g, ( char )r, ( char )0 }; break;
				case RGB565: Append < u16 >( out, To565 ( c )); break;
				case RGBA5551: Append < u16 >( out, ( u16 )(( r >> 3 ) << 10 | ( g >> 3 ) << 5 | ( b >> 3 ) | (( a & 0x80 ) << 8 ))); break;
				default: break;
			}
		}
	}
	return out;
}

//----------------------------------------------------------------//
inline std::string RawDeflate ( const std::string& data ) {
	std::string out ( compressBound (( uLong )data.size ()) + 64, '\0' );
	z_stream strm = {};
	deflateInit2 ( &strm, 9, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY );
	strm.next_in = ( const Bytef* )data.data ();
	strm.avail_in = ( uInt )data.size ();
	strm.next_out = ( Bytef* )&out [ 0 ];
	strm.avail_out = ( uInt )out.size ();
	deflate ( &strm, Z_FINISH );
	out.resize ( strm.total_out );
	deflateEnd ( &strm );
	return out;
}

//----------------------------------------------------------------//
inline std::string Gzip ( const std::string& data ) {
	std::string out ( compressBound (( uLong )data.size ()) + 64, '\0' );
	z_stream strm = {};
	deflateInit2 ( &strm, 9, Z_DEFLATED, 31, 8, Z_DEFAULT_STRATEGY );
	strm.next_in = ( const Bytef* )data.data ();
	strm.avail_in = ( uInt )data.size ();
	strm.next_out = ( Bytef* )&out [ 0 ];
	strm.avail_out = ( uInt )out.size ();
	deflate ( &strm, Z_FINISH );
	out.resize ( strm.total_out );
	deflateEnd ( &strm );
	return out;
}

//----------------------------------------------------------------//
inline Layout TexLayout ( u8 type ) {
	switch ( type ) {
		case KGETexHeader::TYPE_RGB: return RGB8;
		case KGETexHeader::TYPE_DXT1: return DXT1;
		case KGETexHeader::TYPE_DXT3: return DXT3;
		case KGETexHeader::TYPE_DXT5: return DXT5;
	}
	return RGBA8;
}

struct TexSpec {
	u16     mWidth;
	u16     mHeight;
	u8      mType;
	u8      mLevels;
	bool    mDeflateLow = false;
	bool    mDeflateHigh = false;
	bool    mWithHighMip = true;
};

// A TEX file: header, low-mips block (levels 1...), high-mip block (level 0).
inline std::string Tex ( const TexSpec& recipe ) {
	Layout layout = TexLayout ( recipe.mType );
	std::string low;
	for ( u32 level = 1; level < recipe.mLevels; ++level ) {
		low += Level ( layout, recipe.mWidth >> level, recipe.mHeight >> level, level );
	}
	std::string high = recipe.mWithHighMip ? Level ( layout, recipe.mWidth, recipe.mHeight, 0 ) : "";
	std::string lowStored = ( recipe.mDeflateLow && low.size ()) ? RawDeflate ( low ) : low;
	std::string highStored = ( recipe.mDeflateHigh && high.size ()) ? RawDeflate ( high ) : high;

	KGETexHeader header = {};
	header.mMagic = KGETexHeader::MAGIC;
	header.mWidth = recipe.mWidth;
	header.mHeight = recipe.mHeight;
	header.mNumMipMaps = recipe.mLevels;
	header.mType = recipe.mType;
	header.mLowMipsSize = { ( u32 )lowStored.size (), ( u32 )low.size () };
	header.mHighMipSize = { ( u32 )highStored.size (), ( u32 )high.size () };
	std::string out ( KGETexHeader::SIZE, '\0' );
	header.Write ( &out [ 0 ]);
	return out + lowStored + highStored;
}

// The header of a DDS file of the layout; unsupported formats are made by
// editing the result.
inline KGEDdsHeader DdsHeader ( Layout layout, u32 width, u32 height, u32 mipCount ) {
	KGEDdsHeader header = {};
	header.mMagic = KGEDdsHeader::MAGIC;
	header.mSize = 124;
	header.mFlags = KGEDdsHeader::DDSD_CAPS | KGEDdsHeader::DDSD_PIXELFORMAT | 0x2 | 0x4;
	header.mWidth = width;
	header.mHeight = height;
	header.mMipMapCount = mipCount;
	header.mPixelFormatSize = 32;
	auto rgb = [ & ]( u32 bits, bool alpha, u32 r, u32 g, u32 b, u32 a ) {
		header.mPixelFormatFlags = KGEDdsHeader::DDPF_RGB | ( alpha ? KGEDdsHeader::DDPF_ALPHAPIXELS : 0 );
		header.mRGBBitCount = bits;
		header.mRBitMask = r;
		header.mGBitMask = g;
		header.mBBitMask = b;
		header.mABitMask = a;
	};
	auto fourCC = [ & ]( const char* code ) {
		header.mPixelFormatFlags = KGEDdsHeader::DDPF_FOURCC;
		memcpy ( &header.mFourCC, code, 4 );
		header.mFlags |= KGEDdsHeader::DDSD_LINEARSIZE;
	};
	switch ( layout ) {
		case BGRA8: rgb ( 32, true, 0xff0000, 0xff00, 0xff, 0xff000000 ); break;
		case BGRX8: rgb ( 32, false, 0xff0000, 0xff00, 0xff, 0 ); break;
		case BGR8: rgb ( 24, false, 0xff0000, 0xff00, 0xff, 0 ); break;
		case RGBA5551: rgb ( 16, true, 0x7C00, 0x03E0, 0x001F, 0x8000 ); break;
		case RGB565: rgb ( 16, false, 0xF800, 0x07E0, 0x001F, 0 ); break;
		case DXT1: fourCC ( "DXT1" ); break;
		case DXT3: fourCC ( "DXT3" ); break;
		case DXT5: fourCC ( "DXT5" ); break;
		default: break;
	}
	if ( IsCompressed ( layout )) {
		header.mPitchOrLinearSize = ( u32 )Level ( layout, width, height, 0 ).size ();
	}
	return header;
}

// A header's bytes alone.
template < typename HEADER >
std::string HeaderBytes ( const HEADER& header ) {
	return std::string (( const char* )&header, sizeof ( HEADER ));
}

inline std::string Dds ( const KGEDdsHeader& header, Layout layout ) {
	std::string out = HeaderBytes ( header );
	u32 levels = header.mMipMapCount ? header.mMipMapCount : 1;
	for ( u32 level = 0; level < levels; ++level ) {
		out += Level ( layout, header.mWidth >> level, header.mHeight >> level, level );
	}
	return out;
}

inline std::string Dds ( Layout layout, u32 width, u32 height, u32 mipCount ) {
	return Dds ( DdsHeader ( layout, width, height, mipCount ), layout );
}

inline std::string Pvr ( u32 width, u32 height, u32 dataLength ) {
	KGEPvrHeader header = {};
	header.mHeaderSize = KGEPvrHeader::SIZE;
	header.mWidth = width;
	header.mHeight = height;
	header.mDataLength = dataLength;
	header.mTag = KGEPvrHeader::TAG;
	std::string out ( KGEPvrHeader::SIZE, '\0' );
	memcpy ( &out [ 0 ], &header, KGEPvrHeader::SIZE );
	return out + std::string ( dataLength, '\x5a' );
}

inline std::string Ktx ( u32 width, u32 height, u32 levels, u32 keyValueBytes = 0 ) {
	static const u8 identifier [] = { 0xAB, 0x4B, 0x54, 0x58, 0x20, 0x31, 0x31, 0xBB, 0x0D, 0x0A, 0x1A, 0x0A };
	KGEKtxHeader header = {};
	memcpy ( header.mIdentifier, identifier, sizeof ( identifier ));
	header.mEndianness = KGEKtxHeader::ENDIANNESS;
	header.mGLInternalFormat = 0x8D64;      // ETC1
	header.mPixelWidth = width;
	header.mPixelHeight = height;
	header.mNumberOfFaces = 1;
	header.mNumberOfMipmapLevels = levels;
	header.mBytesOfKeyValueData = keyValueBytes;
	std::string out ( KGEKtxHeader::SIZE, '\0' );
	memcpy ( &out [ 0 ], &header, KGEKtxHeader::SIZE );
	out += std::string ( keyValueBytes, '\0' );
	for ( u32 level = 0; level < ( levels ? levels : 1 ); ++level ) {
		u32 w = ( width >> level ) / 4, h = ( height >> level ) / 4;
		u32 size = ( w ? w : 1 ) * ( h ? h : 1 ) * 8;
		Append < u32 >( out, size );
		out += std::string ( size, '\x33' );
	}
	return out;
}

} // namespace TextureFiles

#endif
