#include "kgecore/core/KGELogMgr.h"
#include "kgecore/image/KGEImage.h"
#include "uslscore/stream/USStream.h"
#include "zlcore/zl_mem.h"

#include <png.h>

#include <cstring>

//================================================================//
// libpng bindings
//================================================================//
// libpng reports errors through PngError, which jumps back to the setjmp of
// the call that is running; reading and writing go through the engine's
// stream, memory through the engine's allocator.

namespace {

//----------------------------------------------------------------//
void PngError ( png_structp png, png_const_charp message ) {
	KGEImage::LogLoadFailure ( "PNG: %s", message );
	png_longjmp ( png, 1 );
}

//----------------------------------------------------------------//
void PngWarning ( png_structp png, png_const_charp message ) {
	KGELogMgr::Log ( KGELogMgr::LOG_WARNING, "KGEImage: PNG: %s", message );
}

//----------------------------------------------------------------//
png_voidp PngAlloc ( png_structp png, png_alloc_size_t size ) {
	return zl_malloc ( size );
}

//----------------------------------------------------------------//
void PngFree ( png_structp png, png_voidp block ) {
	zl_free ( block );
}

//----------------------------------------------------------------//
// Every request is read in full, or it is an error.
void PngRead ( png_structp png, png_bytep data, size_t size ) {
	USStream* stream = static_cast < USStream* >( png_get_io_ptr ( png ));
	if ( stream->ReadBytes ( data, ( u32 )size ) != size ) {
		png_error ( png, "the data ends early" );
	}
}

//----------------------------------------------------------------//
// A stream that takes fewer bytes ends the encoding without a line: its
// writer knows why (a file's failure comes with its cause).
void PngWrite ( png_structp png, png_bytep data, size_t size ) {
	USStream* stream = static_cast < USStream* >( png_get_io_ptr ( png ));
	if ( stream->WriteBytes ( data, ( u32 )size ) != size ) {
		png_longjmp ( png, 1 );
	}
}

//----------------------------------------------------------------//
void PngFlush ( png_structp png ) {
	static_cast < USStream* >( png_get_io_ptr ( png ))->Flush ();
}

} // namespace

//================================================================//
// KGEPngLoad
//================================================================//
// What a PNG read holds: the libpng structures and the row buffer, freed by
// the caller of the decoder whichever way it ends.
struct KGEPngLoad {
	USStream*       mStream;
	png_structp     mPng;
	png_infop       mInfo;
	u8*             mBuffer;
	size_t          mRowBytes;
	u32             mFileWidth;
	u32             mFileHeight;
	u32             mSourceFormat;      // the colour format libpng delivers
	int             mPasses;
	bool            mPremultiply;
};

//================================================================//
// KGEPngSave
//================================================================//
struct KGEPngSave {
	USStream*       mStream;
	png_structp     mPng;
	png_infop       mInfo;
	u8*             mRow;               // a row expanded to RGBA8888, when needed
};

//================================================================//
// KGEImage: PNG
//================================================================//

//----------------------------------------------------------------//
// Reads the header, picks the formats and reads the rows; false stops the
// load and leaves the image to be cleared.
bool KGEImage::DecodePng ( KGEPngLoad& load, u32 transform ) {

	png_structp png = load.mPng;
	png_infop info = load.mInfo;
	if ( setjmp ( png_jmpbuf ( png ))) return false;

	png_set_user_limits ( png, MAX_SIDE, MAX_SIDE );
	png_set_read_fn ( png, load.mStream, PngRead );
	png_read_info ( png, info );

	png_uint_32 width, height;
	int depth, colorType;
	png_get_IHDR ( png, info, &width, &height, &depth, &colorType, nullptr, nullptr, nullptr );

	png_colorp palette = nullptr;
	int paletteCount = 0;
	png_bytep alphas = nullptr;
	int alphaCount = 0;
	if ( png_get_valid ( png, info, PNG_INFO_PLTE )) {
		png_get_PLTE ( png, info, &palette, &paletteCount );
	}
	if ( png_get_valid ( png, info, PNG_INFO_tRNS )) {
		png_get_tRNS ( png, info, &alphas, &alphaCount, nullptr );
	}
	load.mPasses = png_set_interlace_handling ( png );

	if ( paletteCount > 256 ) {
		KGEImage::LogLoadFailure ( "PNG: a palette of %d colours", paletteCount );
		return false;
	}

	u32 pixelFormat = USPixel::TRUECOLOR;
	u32 colorFormat;
	switch ( colorType ) {
		case PNG_COLOR_TYPE_GRAY:
			colorFormat = USColor::A_8;
			break;
		case PNG_COLOR_TYPE_RGB:
			colorFormat = USColor::RGB_888;
			break;
		case PNG_COLOR_TYPE_PALETTE:
			pixelFormat = paletteCount <= 16 ? USPixel::INDEX_4 : USPixel::INDEX_8;
			colorFormat = alphaCount ? USColor::RGBA_8888 : USColor::RGB_888;
			break;
		case PNG_COLOR_TYPE_RGB_ALPHA:
			colorFormat = USColor::RGBA_8888;
			break;
		default:
			KGEImage::LogLoadFailure ( "PNG: colour type %d is not read", colorType );
			return false;
	}
	if ( transform & TRUECOLOR ) {
		pixelFormat = USPixel::TRUECOLOR;
	}
	load.mSourceFormat = colorFormat;
	if (( transform & QUANTIZE ) && ( USColor::GetDepth ( colorFormat ) > 16 )) {
		colorFormat = colorFormat == USColor::RGB_888 ? USColor::RGB_565 : USColor::RGBA_4444;
	}

	load.mFileWidth = width;
	load.mFileHeight = height;
	load.mPremultiply = ( transform & PREMULTIPLY_ALPHA ) != 0;
	u32 imageWidth = ( transform & POW_TWO ) ? GetMinPowerOfTwo ( width ) : width;
	u32 imageHeight = ( transform & POW_TWO ) ? GetMinPowerOfTwo ( height ) : height;
	this->SetFormats ( imageWidth, imageHeight, colorFormat, pixelFormat );

	if ( depth < 8 ) {
		png_set_packing ( png );
	}
	if ( pixelFormat == USPixel::TRUECOLOR ) {
		if ( depth == 16 ) {
			png_set_strip_16 ( png );
		}
		if ( palette ) {
			png_set_expand ( png );
		}
	}
	png_read_update_info ( png, info );
	load.mRowBytes = png_get_rowbytes ( png, info );

	if ( !this->Alloc ()) return false;
	this->ClearBitmap ();

	if ( pixelFormat != USPixel::TRUECOLOR ) {
		for ( int i = 0; i < paletteCount; ++i ) {
			u32 alpha = i < alphaCount ? alphas [ i ] : 255;
			u32 r = palette [ i ].red;
			u32 g = palette [ i ].green;
			u32 b = palette [ i ].blue;
			if ( load.mPremultiply ) {
				r = ( alpha * r ) >> 8;
				g = ( alpha * g ) >> 8;
				b = ( alpha * b ) >> 8;
			}
			this->SetPaletteColor (( u32 )i, USColor::PackRGBA (( u8 )r, ( u8 )g, ( u8 )b, ( u8 )alpha ));
		}
		// INDEX_4 images keep two pixels a byte, libpng delivers one
		this->ReadPngRows ( load, pixelFormat == USPixel::INDEX_8 );
	}
	else {
		this->ReadPngRows ( load, colorFormat == load.mSourceFormat );
	}
	return true;
}

//----------------------------------------------------------------//
bool KGEImage::EncodePng ( KGEPngSave& save ) {

	png_structp png = save.mPng;
	if ( setjmp ( png_jmpbuf ( png ))) return false;

	// RGBA4444 and indexed images go out as 8-bit RGBA rows
	int colorType = PNG_COLOR_TYPE_RGB_ALPHA;
	bool direct = this->IsTrueColor ();
	if ( direct ) {
		switch ( this->mColorFormat ) {
			case USColor::A_8:          colorType = PNG_COLOR_TYPE_GRAY; break;
			case USColor::RGB_888:      colorType = PNG_COLOR_TYPE_RGB; break;
			case USColor::RGBA_8888:    break;
			case USColor::RGBA_4444:    direct = false; break;
			default:
				KGELogMgr::Log ( KGELogMgr::LOG_ERROR, "KGEImage: colour format %u has no PNG form", this->mColorFormat );
				return false;
		}
	}
	if ( !direct ) {
		save.mRow = ( u8* )zl_malloc (( size_t )this->mWidth * 4 );
		if ( !save.mRow ) return false;
	}

	png_set_write_fn ( png, save.mStream, PngWrite, PngFlush );
	png_set_IHDR ( png, save.mInfo, this->mWidth, this->mHeight, 8, colorType, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT );
	png_write_info ( png, save.mInfo );

	for ( u32 y = 0; y < this->mHeight; ++y ) {
		if ( direct ) {
			png_write_row ( png, ( png_const_bytep )this->GetRowAddr ( y ));
			continue;
		}
		for ( u32 x = 0; x < this->mWidth; ++x ) {
			u32 color = this->GetColor ( x, y );
			u8* pixel = save.mRow + (( size_t )x * 4 );
			pixel [ 0 ] = ( u8 )color;
			pixel [ 1 ] = ( u8 )( color >> 8 );
			pixel [ 2 ] = ( u8 )( color >> 16 );
			pixel [ 3 ] = ( u8 )( color >> 24 );
		}
		png_write_row ( png, save.mRow );
	}
	png_write_end ( png, nullptr );
	return true;
}

//----------------------------------------------------------------//
bool KGEImage::LoadPngChecked ( USStream& stream, u32 transform ) {

	KGEPngLoad load = {};
	load.mStream = &stream;
	load.mPng = png_create_read_struct_2 ( PNG_LIBPNG_VER_STRING, nullptr, PngError, PngWarning, nullptr, PngAlloc, PngFree );
	if ( !load.mPng ) return false;
	load.mInfo = png_create_info_struct ( load.mPng );

	bool loaded = load.mInfo && this->DecodePng ( load, transform );
	png_destroy_read_struct ( &load.mPng, load.mInfo ? &load.mInfo : nullptr, nullptr );
	zl_free ( load.mBuffer );
	return loaded;
}

//----------------------------------------------------------------//
// Every pass of every row, straight into the image's rows or through the
// row buffer (the whole image for interlaced files) and converted.
void KGEImage::ReadPngRows ( KGEPngLoad& load, bool direct ) {

	png_structp png = load.mPng;

	if ( direct ) {
		if ( load.mRowBytes > this->GetRowSize ()) {
			png_error ( png, "rows wider than the image" );
		}
		for ( int pass = 0; pass < load.mPasses; ++pass ) {
			for ( u32 y = 0; y < load.mFileHeight; ++y ) {
				png_read_row ( png, ( png_bytep )this->GetRowAddr ( y ), nullptr );
			}
		}
	}
	else {
		u32 rows = load.mPasses > 1 ? load.mFileHeight : 1;
		load.mBuffer = ( u8* )zl_calloc ( rows, load.mRowBytes );
		if ( !load.mBuffer ) {
			png_error ( png, "no memory for the rows" );
		}
		for ( int pass = 0; pass < load.mPasses; ++pass ) {
			for ( u32 y = 0; y < load.mFileHeight; ++y ) {
				u8* row = load.mBuffer + ( rows > 1 ? y * load.mRowBytes : 0 );
				png_read_row ( png, row, nullptr );
				if ( rows > 1 ) continue;
				this->StorePngRow ( load, row, y );
			}
		}
		for ( u32 y = 0; ( rows > 1 ) && ( y < load.mFileHeight ); ++y ) {
			this->StorePngRow ( load, load.mBuffer + ( y * load.mRowBytes ), y );
		}
		return;
	}
	// an indexed image's palette is premultiplied already
	for ( u32 y = 0; load.mPremultiply && this->IsTrueColor () && ( y < load.mFileHeight ); ++y ) {
		USColor::PremultiplyAlpha ( this->GetRowAddr ( y ), this->mColorFormat, load.mFileWidth );
	}
}

//----------------------------------------------------------------//
// One decoded row into image row y: indices packed two a byte, colours
// converted from the decoded format.
void KGEImage::StorePngRow ( KGEPngLoad& load, const u8* row, u32 y ) {

	if ( this->mPixelFormat == USPixel::INDEX_4 ) {
		for ( u32 x = 0; x < load.mFileWidth; ++x ) {
			this->SetPixel ( x, y, row [ x ]);
		}
		return;
	}
	void* dest = this->GetRowAddr ( y );
	USColor::Convert ( dest, this->mColorFormat, row, load.mSourceFormat, load.mFileWidth );
	if ( load.mPremultiply ) {
		USColor::PremultiplyAlpha ( dest, this->mColorFormat, load.mFileWidth );
	}
}

//----------------------------------------------------------------//
// A non-interlaced PNG; RGBA4444 and indexed images are written as 8-bit
// RGBA, RGB565 and RGBA5551 images not at all.
bool KGEImage::WritePNG ( USStream& stream ) {

	if ( !this->IsOK ()) return false;

	KGEPngSave save = {};
	save.mStream = &stream;
	save.mPng = png_create_write_struct_2 ( PNG_LIBPNG_VER_STRING, nullptr, PngError, PngWarning, nullptr, PngAlloc, PngFree );
	if ( !save.mPng ) return false;
	save.mInfo = png_create_info_struct ( save.mPng );

	bool written = save.mInfo && this->EncodePng ( save );
	png_destroy_write_struct ( &save.mPng, save.mInfo ? &save.mInfo : nullptr );
	zl_free ( save.mRow );
	return written;
}
