#ifndef TESTS_IMAGE_FIXTURES_H
#define TESTS_IMAGE_FIXTURES_H

#include <png.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include <jpeglib.h>

// Small PNG and JPEG files made with libpng and libjpeg, so that no binary
// fixture is kept. Pixel values follow ImageSample, which the Lua scripts
// repeat: sample ( x, y, channel ) = ( x * 37 + y * 101 + channel * 53 )
// modulo 256 (then cut to the bit depth). Palette entry i is ( 16 i + 1,
// 255 - 5 i, 3 i ) with alpha 10 i for the first alpha-count entries, and
// pixel ( x, y ) of a palette image is ( x + 3 y ) modulo the palette size.

//----------------------------------------------------------------//
inline unsigned ImageSample ( unsigned x, unsigned y, unsigned channel ) {
	return (( x * 37 ) + ( y * 101 ) + ( channel * 53 )) & 0xff;
}

//================================================================//
// PngSpec
//================================================================//
struct PngSpec {
	int     mWidth;
	int     mHeight;
	int     mColorType;             // PNG_COLOR_TYPE_*
	int     mBitDepth;
	bool    mInterlace;
	int     mPaletteSize;           // palette images
	int     mAlphaCount;            // tRNS entries of palette images
};

//----------------------------------------------------------------//
inline void AppendPngBytes ( png_structp png, png_bytep data, size_t size ) {
	static_cast < std::string* >( png_get_io_ptr ( png ))->append (( const char* )data, size );
}

//----------------------------------------------------------------//
inline std::string MakePng ( const PngSpec& recipe ) {

	std::string out;
	png_structp png = png_create_write_struct ( PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr );
	png_infop info = png_create_info_struct ( png );
	if ( setjmp ( png_jmpbuf ( png ))) {
		png_destroy_write_struct ( &png, &info );
		return std::string ();
	}
	png_set_write_fn ( png, &out, AppendPngBytes, nullptr );
	png_set_IHDR ( png, info, recipe.mWidth, recipe.mHeight, recipe.mBitDepth, recipe.mColorType,
		recipe.mInterlace ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT );

	bool palette = recipe.mColorType == PNG_COLOR_TYPE_PALETTE;
	if ( palette ) {
		std::vector < png_color > colors ( recipe.mPaletteSize );
		std::vector < png_byte > alphas ( recipe.mAlphaCount > 0 ? recipe.mAlphaCount : 1 );
		for ( int i = 0; i < recipe.mPaletteSize; ++i ) {
			colors [ i ] = {( png_byte )( i * 16 + 1 ), ( png_byte )( 255 - i * 5 ), ( png_byte )( i * 3 )};
		}
		for ( int i = 0; i < recipe.mAlphaCount; ++i ) {
			alphas [ i ] = ( png_byte )( i * 10 );
		}
		png_set_PLTE ( png, info, colors.data (), recipe.mPaletteSize );
		if ( recipe.mAlphaCount > 0 ) {
			png_set_tRNS ( png, info, alphas.data (), recipe.mAlphaCount, nullptr );
		}
	}
	png_write_info ( png, info );
	if ( recipe.mBitDepth < 8 ) {
		png_set_packing ( png );
	}

	int channels = palette ? 1 : png_get_channels ( png, info );
	int sampleBytes = recipe.mBitDepth == 16 ? 2 : 1;
	std::vector < png_byte > image (( size_t )recipe.mWidth * recipe.mHeight * channels * sampleBytes );
	std::vector < png_bytep > rows ( recipe.mHeight );
	for ( int y = 0; y < recipe.mHeight; ++y ) {
		png_bytep row = image.data () + (( size_t )y * recipe.mWidth * channels * sampleBytes );
		rows [ y ] = row;
		for ( int x = 0; x < recipe.mWidth; ++x ) {
			for ( int c = 0; c < channels; ++c ) {
				unsigned value = palette ? ( unsigned )(( x + 3 * y ) % recipe.mPaletteSize ) : ImageSample ( x, y, c );
				if ( recipe.mBitDepth < 8 && !palette ) {
					value >>= ( 8 - recipe.mBitDepth );
				}
				png_bytep sample = row + (( size_t )( x * channels + c ) * sampleBytes );
				sample [ 0 ] = ( png_byte )value;
				if ( sampleBytes == 2 ) {
					sample [ 1 ] = 0x11;     // the low byte, dropped when read as 8 bits
				}
			}
		}
	}
	png_write_image ( png, rows.data ());
	png_write_end ( png, nullptr );
	png_destroy_write_struct ( &png, &info );
	return out;
}

//================================================================//
// JpegSpec
//================================================================//
// A JPEG of one colour (grey uses the red value; CMYK the four given
// values), or of the sample pattern when mPattern is set.
struct JpegSpec {
	int             mWidth;
	int             mHeight;
	J_COLOR_SPACE   mSpace;         // JCS_RGB, JCS_GRAYSCALE or JCS_CMYK
	unsigned char   mColor [ 4 ];
	bool            mPattern;
	bool            mProgressive;
};

//----------------------------------------------------------------//
inline std::string MakeJpeg ( const JpegSpec& recipe ) {

	jpeg_compress_struct info;
	jpeg_error_mgr errors;
	info.err = jpeg_std_error ( &errors );
	jpeg_create_compress ( &info );

	unsigned char* buffer = nullptr;
	unsigned long size = 0;
	jpeg_mem_dest ( &info, &buffer, &size );

	int components = recipe.mSpace == JCS_GRAYSCALE ? 1 : recipe.mSpace == JCS_CMYK ? 4 : 3;
	info.image_width = recipe.mWidth;
	info.image_height = recipe.mHeight;
	info.input_components = components;
	info.in_color_space = recipe.mSpace;
	jpeg_set_defaults ( &info );
	jpeg_set_quality ( &info, 95, TRUE );
	if ( recipe.mProgressive ) {
		jpeg_simple_progression ( &info );
	}
	jpeg_start_compress ( &info, TRUE );

	std::vector < unsigned char > row (( size_t )recipe.mWidth * components );
	while ( info.next_scanline < info.image_height ) {
		unsigned y = info.next_scanline;
		for ( int x = 0; x < recipe.mWidth; ++x ) {
			for ( int c = 0; c < components; ++c ) {
				row [( size_t )x * components + c ] = recipe.mPattern ? ( unsigned char )ImageSample ( x, y, c ) : recipe.mColor [ c ];
			}
		}
		JSAMPROW line = row.data ();
		jpeg_write_scanlines ( &info, &line, 1 );
	}
	jpeg_finish_compress ( &info );
	jpeg_destroy_compress ( &info );

	std::string out (( const char* )buffer, size );
	free ( buffer );
	return out;
}

#endif
