// The PNG and JPEG loaders over any bytes: the input is either the file
// itself, or the recipe of a PNG or JPEG made as the tests make theirs
// (support/ImageFixtures.h) followed by bytes to flip in it. A load leaves
// an empty image or a whole one; a well-made file always loads; and a
// loaded image written as PNG reads back with the same colours.

#include "FuzzFile.h"
#include "FuzzInput.h"
#include "kgecore/image/KGEImage.h"
#include "support/ImageFixtures.h"
#include "uslscore/stream/USByteStream.h"
#include "uslscore/stream/USMemStream.h"

#include <cstdio>
#include <string>

namespace {

struct Made {
	std::string     mBytes;
	bool            mLoads = false;     // an intact file the loader must read
};

//----------------------------------------------------------------//
Made MakePngFrom ( FuzzInput& input ) {

	static const int types [] = { PNG_COLOR_TYPE_GRAY, PNG_COLOR_TYPE_RGB, PNG_COLOR_TYPE_PALETTE, PNG_COLOR_TYPE_GRAY_ALPHA, PNG_COLOR_TYPE_RGB_ALPHA };
	static const int grayDepths [] = { 1, 2, 4, 8, 16 };
	static const int paletteDepths [] = { 1, 2, 4, 8 };

	PngSpec recipe = {};
	recipe.mWidth = input.Byte () % 40 + 1;
	recipe.mHeight = input.Byte () % 40 + 1;
	recipe.mColorType = types [ input.Byte () % 5 ];
	u8 depth = input.Byte ();
	recipe.mBitDepth = recipe.mColorType == PNG_COLOR_TYPE_GRAY ? grayDepths [ depth % 5 ]
		: recipe.mColorType == PNG_COLOR_TYPE_PALETTE ? paletteDepths [ depth % 4 ] : ( depth & 1 ) ? 16 : 8;
	recipe.mInterlace = ( input.Byte () & 1 ) != 0;
	int most = 1 << recipe.mBitDepth;
	recipe.mPaletteSize = input.Byte () % ( most < 256 ? most : 256 ) + 1;
	recipe.mAlphaCount = input.Byte () % ( recipe.mPaletteSize + 1 );

	Made made;
	made.mBytes = MakePng ( recipe );
	made.mLoads = recipe.mColorType != PNG_COLOR_TYPE_GRAY_ALPHA;
	return made;
}

//----------------------------------------------------------------//
Made MakeJpegFrom ( FuzzInput& input ) {

	static const J_COLOR_SPACE spaces [] = { JCS_RGB, JCS_GRAYSCALE, JCS_CMYK };

	JpegSpec recipe = {};
	recipe.mWidth = input.Byte () % 40 + 1;
	recipe.mHeight = input.Byte () % 40 + 1;
	recipe.mSpace = spaces [ input.Byte () % 3 ];
	u8 choices = input.Byte ();
	recipe.mPattern = ( choices & 1 ) != 0;
	recipe.mProgressive = ( choices & 2 ) != 0;
	for ( int i = 0; i < 4; ++i ) recipe.mColor [ i ] = input.Byte ();

	Made made;
	made.mBytes = MakeJpeg ( recipe );
	made.mLoads = recipe.mSpace != JCS_CMYK;
	return made;
}

//----------------------------------------------------------------//
void CheckWhole ( const KGEImage& image ) {
	if ( !image.IsOK ()) {
		FUZZ_CHECK ( image.GetWidth () == 0 && image.GetHeight () == 0 );
		FUZZ_CHECK ( image.GetPixelFormat () == KGEImage::PIXEL_FMT_NONE );
		return;
	}
	FUZZ_CHECK ( image.GetWidth () <= KGEImage::MAX_SIDE && image.GetHeight () <= KGEImage::MAX_SIDE );
	FUZZ_CHECK ( image.GetBitmapSize () == image.GetRowSize () * image.GetHeight ());
}

//----------------------------------------------------------------//
// RGB565 and RGBA5551 images have no PNG form; the loaders never make them
// without QUANTIZE.
void CheckWrittenBack ( KGEImage& image ) {

	u32 format = image.GetColorFormat ();
	if ( !image.IsOK () || ( ( image.GetPixelFormat () == USPixel::TRUECOLOR ) && (( format == USColor::RGB_565 ) || ( format == USColor::RGBA_5551 )))) return;

	USMemStream stream;
	FUZZ_CHECK ( image.WritePNG ( stream ));
	stream.Seek ( 0, SEEK_SET );
	KGEImage back;
	back.Load ( stream, 0 );
	FUZZ_CHECK ( back.GetWidth () == image.GetWidth () && back.GetHeight () == image.GetHeight ());
	for ( u32 y = 0; y < image.GetHeight (); ++y ) {
		for ( u32 x = 0; x < image.GetWidth (); ++x ) {
			FUZZ_CHECK ( back.GetColor ( x, y ) == image.GetColor ( x, y ));
		}
	}
}

} // namespace

//----------------------------------------------------------------//
extern "C" int LLVMFuzzerTestOneInput ( const uint8_t* data, size_t size ) {

	FuzzInput input ( data, size );
	u8 mode = input.Byte () % 3;
	u32 transform = input.Byte () & 0x0f;

	Made made;
	if ( mode == 0 ) {
		made.mBytes = input.Rest ();
	}
	else {
		made = mode == 1 ? MakePngFrom ( input ) : MakeJpegFrom ( input );
		made.mLoads = made.mLoads && !FuzzDamage ( input, made.mBytes );
	}

	USByteStream stream;
	stream.SetBuffer ( &made.mBytes [ 0 ], ( u32 )made.mBytes.size (), ( u32 )made.mBytes.size ());
	KGEImage image;
	image.Load ( stream, transform );

	CheckWhole ( image );
	FUZZ_CHECK ( !made.mLoads || image.IsOK ());
	CheckWrittenBack ( image );
	return 0;
}
