/*
 * Holds a bitmap in memory, as direct colours or as palette indices, and loads, converts, copies,
 * scales and clears it for C++ callers and Lua scripts. A load peeks at the stream's first bytes,
 * picks the PNG or JPEG decoder and ends in an empty image when decoding fails. Memory is taken
 * through Init, which clears, sets the formats and runs Alloc, and ownership passes between images
 * through Take. Pixel work goes through GetPixel and SetPixel or through whole-row memory moves,
 * the latter where pixels fill whole bytes. The Lua bindings at the end clamp or check script
 * numbers before they reach the 32-bit methods. A thread's current load is shared through two
 * thread-local variables, so that errors raised deep in decoding can name the file.
 */
#include "kgecore/core/KGELogMgr.h"
#include "kgecore/data/KGEDataBuffer.h"
#include "kgecore/image/KGEImage.h"
#include "kgecore/lua/KGELuaClass.h"
#include "uslscore/stream/USByteStream.h"
#include "uslscore/stream/USDataBuffer.h"
#include "uslscore/stream/USFileStream.h"
#include "zlcore/zl_mem.h"

#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

const u8 PNG_SIGNATURE [ 8 ] = { 0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a };

// The file a load is reading, named in its failure; whether the failure was told.
thread_local const char*    sLoadingFile = nullptr;
// LogLoadFailure sets this and Load resets it, so Load adds its general message only when no
// specific reason was logged. Being thread-local, it keeps loads on different threads from mixing
// up their messages.
thread_local bool           sLoadFailureLogged = false;

//----------------------------------------------------------------//
// A range [start, end) ordered and held to [0, size].
void ClampRange ( int& start, int& end, u32 size ) {
	// The swap has to come before the clamping, which assumes start is the lower end. A range
	// wholly outside still comes out with end at or below start: 10 to 20 with size 5 gives 10 to
	// 5. Callers must therefore treat such a result as empty.
	if ( end < start ) std::swap ( start, end );
	start = std::max ( start, 0 );
	end = std::min ( end, ( int )size );
}

//----------------------------------------------------------------//
// One colour's share of a 16-bin histogram: 4 bins for each channel.
void AddToHistogram ( float* bins, u32 color ) {
	for ( u32 channel = 0; channel < 4; ++channel ) {
		float value = ( float )(( color >> ( channel * 8 )) & 0xff ) / 255.0f;
		// The bins are not equally wide, because 1 is subtracted before truncation: 0 to 127 fall
		// in bin 0, 128 to 191 in bin 1, 192 to 254 in bin 2, and 255 alone in bin 3. For 128 the
		// sum is 0.502 * 4 - 1 = 1.008, which truncates to 1. The inner max keeps dark values from
		// going negative before the unsigned cast.
		u32 bin = ( u32 )std::max (( value * 4.0f ) - 1.0f, 0.0f );
		bins [( channel * 4 ) + std::min ( bin, 3u )] += 1.0f;
	}
}

} // namespace

//================================================================//
// KGEIntRect
//================================================================//

//----------------------------------------------------------------//
void KGEIntRect::Order () {
	// A reversed rectangle is legal input and means mirroring in CopyRect, so the direction has to
	// be read before this call discards it.
	if ( this->mXMax < this->mXMin ) std::swap ( this->mXMin, this->mXMax );
	if ( this->mYMax < this->mYMin ) std::swap ( this->mYMin, this->mYMax );
}

//================================================================//
// KGEImage
//================================================================//

//----------------------------------------------------------------//
// Frees what the image held and takes memory for its size and formats: the
// bitmap's contents are undefined, a palette starts zeroed.
bool KGEImage::Alloc () {

	// SetFormats must have run before this, since the sizes below come from the fields. The
	// pointers are nulled at once because a refusal returns early, and the Clear that Init then
	// runs would otherwise free the same blocks again.
	zl_free ( this->mBitmapBlock );
	zl_free ( this->mPalette );
	this->mBitmapBlock = nullptr;
	this->mPalette = nullptr;
	this->mBitmap = nullptr;

	if ( !CheckSize ( this->mWidth, this->mHeight, this->mColorFormat, this->mPixelFormat, "KGEImage" )) return false;

	u32 size = this->GetBitmapSize ();
	if ( !size ) return false;
	this->mBitmapBlock = zl_malloc ( size );
	// The block is what the image owns and frees; mBitmap is where pixels are read and written.
	// They are kept apart so that GetSubImage can point mBitmap at a caller's buffer without the
	// image ever freeing it.
	this->mBitmap = this->mBitmapBlock;

	u32 paletteSize = USPixel::GetPaletteSize ( this->mPixelFormat, this->mColorFormat );
	if ( paletteSize ) {
		this->mPalette = zl_calloc ( 1, paletteSize );
	}
	return this->mBitmap != nullptr;
}

//----------------------------------------------------------------//
// Copies the outermost pixels of the rectangle one pixel outward.
void KGEImage::BleedRect ( int xMin, int yMin, int xMax, int yMax ) {

	// INDEX_4 is turned away because the row copies below need a whole number of bytes for each
	// pixel.
	if ( !this->IsOK () || ( this->mPixelFormat == USPixel::INDEX_4 )) return;

	int width = ( int )this->mWidth;
	int height = ( int )this->mHeight;
	xMin = std::max ( xMin, 0 );
	yMin = std::max ( yMin, 0 );
	xMax = std::min ( xMax, width );
	yMax = std::min ( yMax, height );
	if (( xMax <= xMin ) || ( yMax <= yMin ) || ( xMin >= width ) || ( yMin >= height ) || ( xMax <= 0 ) || ( yMax <= 0 )) return;

	// The side columns must be done before the rows. The row copies then span one pixel more on
	// each side where there is room, and so carry the new columns into the corners. With the
	// rectangle 2 to 4 both ways in an 8 x 8 image, columns 1 and 4 are written for rows 2 and 3,
	// then columns 1 to 4 of those rows are copied to rows 1 and 4.
	if (( xMin > 0 ) || ( xMax < width )) {
		for ( int y = yMin; y < yMax; ++y ) {
			if ( xMin > 0 ) {
				this->SetPixel ( xMin - 1, y, this->GetPixel ( xMin, y ));
			}
			if ( xMax < width ) {
				this->SetPixel ( xMax, y, this->GetPixel ( xMax - 1, y ));
			}
		}
	}

	u32 pixelBytes = this->GetPixelBytes ();
	int spanStart = std::max ( xMin - 1, 0 );
	// The end is exclusive, so xMax + 1 takes in the column just written at xMax. At the right
	// border there is no such column and the span stops at the image's width.
	int spanEnd = xMax < width ? xMax + 1 : width;
	size_t spanBytes = ( size_t )( spanEnd - spanStart ) * pixelBytes;
	size_t offset = ( size_t )spanStart * pixelBytes;

	if ( yMin > 0 ) {
		memmove (( u8* )this->GetRowAddr ( yMin - 1 ) + offset, ( u8* )this->GetRowAddr ( yMin ) + offset, spanBytes );
	}
	if ( yMax < height ) {
		memmove (( u8* )this->GetRowAddr ( yMax ) + offset, ( u8* )this->GetRowAddr ( yMax - 1 ) + offset, spanBytes );
	}
}

//----------------------------------------------------------------//
// Refuses sizes beyond MAX_SIDE and MAX_PIXELS before any memory is taken.
bool KGEImage::CheckSize ( u64 width, u64 height, u32 colorFormat, u32 pixelFormat, const char* caller ) {

	// The sides are tested first, so the product is only formed from two bounded numbers and
	// cannot wrap in 64 bits. Callers holding wider or signed values have to check them here
	// before narrowing to 32 bits.
	if (( width <= MAX_SIDE ) && ( height <= MAX_SIDE ) && (( width * height ) <= MAX_PIXELS )) return true;

	char reason [ 128 ];
	snprintf ( reason, sizeof ( reason ), "an image of %llu x %llu pixels is refused (at most %u on a side, %llu in all)",
		( unsigned long long )width, ( unsigned long long )height, MAX_SIDE, ( unsigned long long )MAX_PIXELS );
	// During a load that names its source, the refusal goes through LogLoadFailure, which names
	// the file and marks the failure as told. Elsewhere the caller's name leads the line, which is
	// why script entry points check under their own name before Init checks again.
	if ( sLoadingFile ) {
		LogLoadFailure ( "%s", reason );
	}
	else {
		KGELogMgr::Log ( KGELogMgr::LOG_ERROR, "%s: %s", caller, reason );
	}
	return false;
}

//----------------------------------------------------------------//
void KGEImage::Clear () {

	// Only the two owned blocks are freed, and mBitmap is merely forgotten. Resetting the size and
	// formats along with the pointers makes the image empty, and nulling the pointers lets Clear
	// run again on it, as the destructor may do.
	zl_free ( this->mBitmapBlock );
	zl_free ( this->mPalette );
	this->mPixelFormat = PIXEL_FMT_NONE;
	this->mColorFormat = COLOR_FMT_NONE;
	this->mWidth = 0;
	this->mHeight = 0;
	this->mBitmapBlock = nullptr;
	this->mPalette = nullptr;
	this->mBitmap = nullptr;
}

//----------------------------------------------------------------//
void KGEImage::ClearBitmap () {
	if ( this->mBitmap ) {
		memset ( this->mBitmap, 0, this->GetBitmapSize ());
	}
}

//----------------------------------------------------------------//
// Half-bytes of column x, rows yMin up to yMax, of an INDEX_4 image.
void KGEImage::ClearHalfBytes ( int x, int yMin, int yMax ) {
	for ( int y = yMin; y < yMax; ++y ) {
		// SetPixel rewrites one half of the byte, so the neighbouring pixel in the other half is
		// kept.
		this->SetPixel ( x, y, 0 );
	}
}

//----------------------------------------------------------------//
void KGEImage::ClearRect ( KGEIntRect rect ) {

	if ( !this->IsOK ()) return;
	// The rectangle is a copy, so ordering, clamping and trimming it here does not reach the
	// caller.
	ClampRange ( rect.mXMin, rect.mXMax, this->mWidth );
	ClampRange ( rect.mYMin, rect.mYMax, this->mHeight );
	if (( rect.Width () <= 0 ) || ( rect.Height () <= 0 )) return;

	if ( this->mPixelFormat == USPixel::INDEX_4 ) {
		// a column sharing its byte with one outside the rectangle goes pixel by pixel
		if ( rect.mXMin & 1 ) {
			// The increment moves the left edge to an even column, where a byte begins. Clearing
			// columns 3 to 7 goes: column 3 alone, then column 6 alone because 7 is odd, which
			// leaves 4 to 6, one whole byte at offset 2. Clearing 3 to 4 leaves 4 to 4, and the
			// memset below gets zero bytes.
			this->ClearHalfBytes ( rect.mXMin++, rect.mYMin, rect.mYMax );
		}
		if (( rect.mXMax & 1 ) && ( rect.mXMax > rect.mXMin )) {
			this->ClearHalfBytes ( --rect.mXMax, rect.mYMin, rect.mYMax );
		}
		for ( int y = rect.mYMin; y < rect.mYMax; ++y ) {
			memset (( u8* )this->GetRowAddr ( y ) + ( rect.mXMin >> 1 ), 0, ( size_t )( rect.Width () >> 1 ));
		}
		return;
	}
	u32 pixelBytes = this->GetPixelBytes ();
	for ( int y = rect.mYMin; y < rect.mYMax; ++y ) {
		memset (( u8* )this->GetRowAddr ( y ) + (( size_t )rect.mXMin * pixelBytes ), 0, ( size_t )rect.Width () * pixelBytes );
	}
}

//----------------------------------------------------------------//
// Similar when the two colour histograms (four bins a channel, shares of
// the pixel count) differ by less than 0.02 in all.
bool KGEImage::Compare ( const KGEImage& image ) const {

	// Only the sizes must agree; the formats may differ, since GetColor brings both sides to RGBA.
	// Histograms ignore position, so two images with the same pixels in a different arrangement
	// count as similar.
	if (( this->mWidth != image.mWidth ) || ( this->mHeight != image.mHeight )) return false;

	float mine [ 16 ] = {};
	float theirs [ 16 ] = {};
	for ( u32 y = 0; y < this->mHeight; ++y ) {
		for ( u32 x = 0; x < this->mWidth; ++x ) {
			AddToHistogram ( mine, this->GetColor ( x, y ));
			AddToHistogram ( theirs, image.GetColor ( x, y ));
		}
	}
	float pixels = ( float )this->mWidth * ( float )this->mHeight;
	float difference = 0.0f;
	// The pixel count guards the division, and two images without pixels therefore compare as
	// similar. A moved pixel counts twice in a channel, once where it left and once where it
	// arrived. In a 20 x 20 image, one pixel going from opaque black to opaque white adds 3 * 2 /
	// 400 = 0.015 and still passes, while two such pixels add 0.03 and do not.
	for ( u32 bin = 0; pixels && ( bin < 16 ); ++bin ) {
		difference += std::fabs (( mine [ bin ] / pixels ) - ( theirs [ bin ] / pixels ));
	}
	return difference < 0.02f;
}

//----------------------------------------------------------------//
// Indexed images keep their indices and convert their palettes.
void KGEImage::ConvertColors ( const KGEImage& image, u32 colorFormat ) {

	if ( colorFormat == image.mColorFormat ) {
		this->Copy ( image );
		return;
	}
	// A refusal here, or a failed Init below, leaves this image as it was, unlike the Copy path
	// above, which clears it first.
	if ( !image.IsOK () || !USColor::GetSize ( colorFormat )) return;

	// The result is built aside and taken over at the end, so an image can be converted into
	// itself: the source stays readable until the conversion is done.
	KGEImage converted;
	if ( !converted.Init ( image.mWidth, image.mHeight, colorFormat, image.mPixelFormat )) return;

	if ( image.IsTrueColor ()) {
		USColor::Convert ( converted.mBitmap, colorFormat, image.mBitmap, image.mColorFormat, image.mWidth * image.mHeight );
	}
	else {
		memcpy ( converted.mBitmap, image.mBitmap, image.GetBitmapSize ());
		USColor::Convert ( converted.mPalette, colorFormat, image.mPalette, image.mColorFormat, USPixel::GetPaletteCount ( image.mPixelFormat ));
	}
	this->Take ( converted );
}

//----------------------------------------------------------------//
void KGEImage::Copy ( const KGEImage& image ) {

	// Without this test, copying an image onto itself would free the pixels before they were read.
	// From any other source that holds nothing, the copy ends up empty.
	if ( &image == this ) return;
	this->Clear ();
	if ( !image.IsOK () || !this->Init ( image.mWidth, image.mHeight, image.mColorFormat, image.mPixelFormat )) return;

	memcpy ( this->mBitmap, image.mBitmap, image.GetBitmapSize ());
	u32 paletteSize = USPixel::GetPaletteSize ( image.mPixelFormat, image.mColorFormat );
	if ( paletteSize ) {
		memcpy ( this->mPalette, image.mPalette, paletteSize );
	}
}

//----------------------------------------------------------------//
// A raw copy between images of the same formats, clipped to both.
void KGEImage::CopyBits ( const KGEImage& image, int srcX, int srcY, int destX, int destY, int width, int height ) {

	if ( !this->IsOK () || !image.IsOK ()) return;
	if (( this->mPixelFormat != image.mPixelFormat ) || ( this->mColorFormat != image.mColorFormat )) return;
	// Offsets below are counted in whole bytes, which INDEX_4 pixels do not have. INDEX_8 is
	// copied as bare indices and the palette is not touched, so the caller has to see that both
	// palettes agree.
	if ( this->mPixelFormat == USPixel::INDEX_4 ) return;

	// negative starts move the other start on and shorten the rectangle
	if ( srcX < 0 ) { destX -= srcX; width += srcX; srcX = 0; }
	// This comes after the source step, which may already have moved destX. With srcX -3, destX -5
	// and width 10, the first step gives destX -2, width 7 and srcX 0; this one gives srcX 2,
	// width 5 and destX 0. Source pixel 2 lands on 0, the same offset of -2 the caller asked for.
	if ( destX < 0 ) { srcX -= destX; width += destX; destX = 0; }
	if ( srcY < 0 ) { destY -= srcY; height += srcY; srcY = 0; }
	if ( destY < 0 ) { srcY -= destY; height += destY; destY = 0; }
	if (( srcX >= ( int )image.mWidth ) || ( destX >= ( int )this->mWidth )) return;
	if (( srcY >= ( int )image.mHeight ) || ( destY >= ( int )this->mHeight )) return;

	// Both starts are inside their images by now, so the remaining room is positive and only the
	// requested size can make the result zero or negative.
	width = std::min ({ width, ( int )image.mWidth - srcX, ( int )this->mWidth - destX });
	height = std::min ({ height, ( int )image.mHeight - srcY, ( int )this->mHeight - destY });
	if (( width <= 0 ) || ( height <= 0 )) return;

	u32 pixelBytes = this->GetPixelBytes ();
	size_t rowBytes = ( size_t )width * pixelBytes;
	// within one image, rows moving down are copied from the bottom up
	bool upward = ( &image == this ) && ( destY > srcY );
	// When the destination lies lower in the same image, a top-down copy would overwrite source
	// rows still to be read. Three rows are then copied in the order 2, 1, 0.
	for ( int i = 0; i < height; ++i ) {
		int row = upward ? height - 1 - i : i;
		const u8* from = ( const u8* )image.GetRowAddr ( srcY + row ) + (( size_t )srcX * pixelBytes );
		u8* to = ( u8* )this->GetRowAddr ( destY + row ) + (( size_t )destX * pixelBytes );
		// Source and destination may overlap within a single row when an image is shifted sideways
		// onto itself, which memcpy does not allow.
		memmove ( to, from, rowBytes );
	}
}

//----------------------------------------------------------------//
// A scaled, optionally mirrored copy into a truecolor image. Only the
// destination pixels inside this image whose sample point falls inside the
// source are written: that is the clip of both rectangles.
void KGEImage::CopyRect ( const KGEImage& image, KGEIntRect srcRect, KGEIntRect destRect, u32 filter ) {

	if ( !this->IsOK () || !image.IsOK ()) return;

	// An axis is mirrored when exactly one of the two rectangles is reversed on it; two reversed
	// ones cancel out. This has to be worked out before Order removes the direction.
	bool flipX = ( srcRect.mXMax < srcRect.mXMin ) != ( destRect.mXMax < destRect.mXMin );
	bool flipY = ( srcRect.mYMax < srcRect.mYMin ) != ( destRect.mYMax < destRect.mYMin );
	srcRect.Order ();
	destRect.Order ();

	bool sameFormats = ( this->mPixelFormat == image.mPixelFormat ) && ( this->mColorFormat == image.mColorFormat );
	// Equal sizes and formats need no sampling, so the bytes are copied as they are. It is also
	// the only way an indexed image can be the destination, because the sampling below writes
	// colours and not indices.
	if ( !flipX && !flipY && sameFormats && ( srcRect.Width () == destRect.Width ()) && ( srcRect.Height () == destRect.Height ())) {
		this->CopyBits ( image, srcRect.mXMin, srcRect.mYMin, destRect.mXMin, destRect.mYMin, srcRect.Width (), srcRect.Height ());
		return;
	}
	if ( !this->IsTrueColor ()) return;
	if (( srcRect.mXMin > ( int )image.mWidth ) || ( srcRect.mXMax < 0 ) || ( srcRect.mYMin > ( int )image.mHeight ) || ( srcRect.mYMax < 0 )) return;
	if (( destRect.mXMin > ( int )this->mWidth ) || ( destRect.mXMax < 0 ) || ( destRect.mYMin > ( int )this->mHeight ) || ( destRect.mYMax < 0 )) return;
	// Empty destinations stop here, before their width and height become divisors.
	if (( destRect.Width () <= 0 ) || ( destRect.Height () <= 0 )) return;

	// The step is how far the sample point moves in the source for one destination pixel.
	// Stretching 4 pixels over 8 gives 0.5, so destination column 3 samples at 1.5: columns 1 and
	// 2 with a weight of 127 out of 255.
	float stepX = ( float )srcRect.Width () / ( float )destRect.Width ();
	float stepY = ( float )srcRect.Height () / ( float )destRect.Height ();
	float startU = flipX ? ( float )srcRect.mXMax : ( float )srcRect.mXMin;
	float startV = flipY ? ( float )srcRect.mYMax : ( float )srcRect.mYMin;
	if ( flipX ) stepX = -stepX;
	if ( flipY ) stepY = -stepY;

	int lastColumn = ( int )image.mWidth - 1;
	int lastRow = ( int )image.mHeight - 1;
	int yEnd = std::min ( destRect.mYMax, ( int )this->mHeight );
	int xEnd = std::min ( destRect.mXMax, ( int )this->mWidth );

	for ( int y = std::max ( destRect.mYMin, 0 ); y < yEnd; ++y ) {

		// The offset is counted from the rectangle's own edge and not from the clipped start of
		// the loop, so a destination that hangs over the border keeps its scale and position.
		float v = startV + ( stepY * ( float )( y - destRect.mYMin ));
		float y0f = std::floor ( v );
		// The range is tested while the value is still a float, since converting an out-of-range
		// float to int is undefined. Skipped rows keep what the destination held before.
		if (( y0f < 0.0f ) || ( y0f > ( float )lastRow )) continue;
		int y0 = ( int )y0f;
		// At the last row there is no neighbour below, so the row is blended with itself. Columns
		// do the same at the right border.
		int y1 = std::min ( y0 + 1, lastRow );
		u8 ty = ( u8 )(( v - y0f ) * 255.0f );

		for ( int x = std::max ( destRect.mXMin, 0 ); x < xEnd; ++x ) {

			float u = startU + ( stepX * ( float )( x - destRect.mXMin ));
			float x0f = std::floor ( u );
			if (( x0f < 0.0f ) || ( x0f > ( float )lastColumn )) continue;
			int x0 = ( int )x0f;
			int x1 = std::min ( x0 + 1, lastColumn );
			u8 tx = ( u8 )(( u - x0f ) * 255.0f );

			// GetColor looks up palettes and converts formats, so the source may be indexed or of
			// another colour format than this image.
			u32 c0 = image.GetColor ( x0, y0 );
			u32 c1 = image.GetColor ( x1, y0 );
			u32 c2 = image.GetColor ( x0, y1 );
			u32 c3 = image.GetColor ( x1, y1 );
			// Any filter value other than FILTER_LINEAR, including an unknown one from a script,
			// picks the nearest sample.
			u32 color = filter == FILTER_LINEAR ? USColor::BilerpPacked ( c0, c1, c2, c3, tx, ty ) : USColor::PickNearest ( c0, c1, c2, c3, tx, ty );
			this->SetColor ( x, y, color );
		}
	}
}

//----------------------------------------------------------------//
// Colour 0 clears the rectangle in any image; other colours fill truecolor
// images only.
void KGEImage::FillRect ( KGEIntRect rect, u32 color ) {

	// Clearing writes zero bytes, so it suits indexed images too, where it sets index 0; what that
	// looks like depends on the palette's first entry.
	if ( !color ) {
		this->ClearRect ( rect );
		return;
	}
	if ( !this->IsOK () || !this->IsTrueColor ()) return;

	// SetPixel takes unsigned coordinates, so negative ones are clamped away here. A rectangle
	// wholly outside becomes an empty range and the loops do not run.
	ClampRange ( rect.mXMin, rect.mXMax, this->mWidth );
	ClampRange ( rect.mYMin, rect.mYMax, this->mHeight );
	u32 pixel = USColor::ConvertFromRGBA ( color, this->mColorFormat );
	for ( int y = rect.mYMin; y < rect.mYMax; ++y ) {
		for ( int x = rect.mXMin; x < rect.mXMax; ++x ) {
			this->SetPixel ( x, y, pixel );
		}
	}
}

//----------------------------------------------------------------//
u32 KGEImage::GetColor ( u32 x, u32 y ) const {

	// 0 is also a valid colour, so a caller cannot tell a pixel outside the image from a fully
	// transparent black one.
	if ( !this->IsOK () || ( x >= this->mWidth ) || ( y >= this->mHeight )) return 0;
	u32 pixel = this->GetPixel ( x, y );
	return this->IsTrueColor () ? USColor::ConvertToRGBA ( pixel, this->mColorFormat ) : this->GetPaletteColor ( pixel );
}

//----------------------------------------------------------------//
u32 KGEImage::GetMinPowerOfTwo ( u32 size ) {

	u32 power = 1;
	// A size of 5 gives 8, 8 stays 8 and 0 gives 1. The second condition stops at the highest bit:
	// another shift would turn the value into 0 and the loop would not end for larger sizes.
	while (( power < size ) && ( power < 0x80000000u )) {
		power <<= 1;
	}
	return power;
}

//----------------------------------------------------------------//
u32 KGEImage::GetPaletteColor ( u32 index ) const {

	// The index is checked against the pixel format's palette count, so an index beyond it reads
	// as 0 and not as memory past the palette.
	if ( !this->mPalette || ( index >= USPixel::GetPaletteCount ( this->mPixelFormat ))) return 0;
	return USColor::ReadRGBA (( const u8* )this->mPalette + ( index * USColor::GetSize ( this->mColorFormat )), this->mColorFormat );
}

//----------------------------------------------------------------//
u32 KGEImage::GetPixel ( u32 x, u32 y ) const {

	if ( !this->IsOK () || ( x >= this->mWidth ) || ( y >= this->mHeight )) return 0;
	const u8* row = ( const u8* )this->GetRowAddr ( y );
	if ( this->mPixelFormat == USPixel::INDEX_4 ) {
		// The even column sits in the low half of the byte and the odd one in the high half: a
		// first byte of 0xA3 holds 3 at x = 0 and 10 at x = 1. SetPixel and ClearRect rely on the
		// same layout.
		return ( row [ x >> 1 ] >> (( x & 1 ) * 4 )) & 0x0f;
	}
	u32 pixelBytes = this->GetPixelBytes ();
	return USPixel::ReadPixel ( row + (( size_t )x * pixelBytes ), pixelBytes );
}

//----------------------------------------------------------------//
// 0 for INDEX_4, whose pixels share bytes.
u32 KGEImage::GetPixelBytes () const {
	// Multiplying a column by this result would send INDEX_4 pixels to the start of the row, so
	// code that uses it handles or refuses that format beforehand.
	return USPixel::GetDepth ( this->mPixelFormat, this->mColorFormat ) / 8;
}

//----------------------------------------------------------------//
void* KGEImage::GetRowAddr ( u32 y ) {
	// Rows follow each other without padding. The row number is not checked here, so callers clip
	// first; the cast makes the product size_t wide.
	return ( u8* )this->mBitmap + (( size_t )y * this->GetRowSize ());
}

//----------------------------------------------------------------//
const void* KGEImage::GetRowAddr ( u32 y ) const {
	return ( const u8* )this->mBitmap + (( size_t )y * this->GetRowSize ());
}

//----------------------------------------------------------------//
u32 KGEImage::GetRowSize () const {

	if ( this->mPixelFormat == USPixel::INDEX_4 ) {
		// Rounding up gives an odd last pixel its own byte: 5 pixels take 3 bytes, and the high
		// half of the last one is unused.
		return ( this->mWidth + 1 ) >> 1;
	}
	return ( USPixel::GetDepth ( this->mPixelFormat, this->mColorFormat ) / 8 ) * this->mWidth;
}

//----------------------------------------------------------------//
// The rectangle's rows packed into the buffer, which holds
// GetSubImageSize bytes.
void KGEImage::GetSubImage ( KGEIntRect rect, void* buffer ) const {

	if ( !this->IsTrueColor () || !buffer ) return;
	rect.Order ();

	// A temporary image is laid over the caller's buffer, so CopyBits does the clipping and its
	// row size makes the rows packed. SetFormats without Alloc means that it owns no memory. Parts
	// of the rectangle outside this image leave their bytes in the buffer as they were.
	KGEImage view;
	view.SetFormats (( u32 )rect.Width (), ( u32 )rect.Height (), this->mColorFormat, this->mPixelFormat );
	view.mBitmap = buffer;
	view.CopyBits ( *this, rect.mXMin, rect.mYMin, 0, 0, rect.Width (), rect.Height ());
	// The borrowed buffer is let go before the temporary image is destroyed; it stays the caller's
	// to free.
	view.mBitmap = nullptr;
}

//----------------------------------------------------------------//
u32 KGEImage::GetSubImageSize ( KGEIntRect rect ) const {
	rect.Order ();
	return (( USPixel::GetDepth ( this->mPixelFormat, this->mColorFormat ) * ( u32 )rect.Width ()) / 8 ) * ( u32 )rect.Height ();
}

//----------------------------------------------------------------//
// A zeroed image of the size and formats; false, and an empty image, when
// the size is refused or has no pixels.
bool KGEImage::Init ( u32 width, u32 height, u32 colorFormat, u32 pixelFormat ) {

	// The old contents go first, so they are lost even when the new size or format is then
	// refused.
	this->Clear ();
	if ( !USColor::GetSize ( colorFormat ) || ( pixelFormat > USPixel::INDEX_8 )) return false;

	this->SetFormats ( width, height, colorFormat, pixelFormat );
	if ( !this->Alloc ()) {
		this->Clear ();
		return false;
	}
	// Alloc leaves the bitmap undefined, and ResizeCanvas relies on the zeroes for the area its
	// copy does not cover.
	this->ClearBitmap ();
	return true;
}

//----------------------------------------------------------------//
bool KGEImage::InitFromBitmap ( const void* bitmap, u32 width, u32 height, u32 colorFormat ) {

	// The source must hold tightly packed rows for the full size. It must not point into this
	// image's own pixels, because Init frees them before the copy.
	if ( !this->Init ( width, height, colorFormat, USPixel::TRUECOLOR )) return false;
	memcpy ( this->mBitmap, bitmap, this->GetBitmapSize ());
	return true;
}

//----------------------------------------------------------------//
bool KGEImage::IsPow2 () const {
	// A side of 0 does not count as a power of two, since the smallest power returned is 1; a side
	// of 1 does.
	return ( GetMinPowerOfTwo ( this->mWidth ) == this->mWidth ) && ( GetMinPowerOfTwo ( this->mHeight ) == this->mHeight );
}

//----------------------------------------------------------------//
KGEImage::KGEImage () {
	RTTI_BEGIN
		RTTI_EXTEND ( KGELuaObject )
	RTTI_END
}

//----------------------------------------------------------------//
KGEImage::~KGEImage () {
	this->Clear ();
}

//----------------------------------------------------------------//
void KGEImage::Load ( const char* filename, u32 transform ) {

	this->Clear ();
	USFileStream stream;
	if ( !stream.OpenRead ( filename )) {
		KGELogMgr::Log ( KGELogMgr::LOG_ERROR, "KGEImage: cannot open '%s'", filename );
		return;
	}
	this->Load ( stream, transform, filename );
}

//----------------------------------------------------------------//
// The decoder is chosen by the stream's first bytes. With a source, a
// failure is told in one line that names it.
void KGEImage::Load ( USStream& stream, u32 transform, const char* source ) {

	// Set before decoding, so that CheckSize and LogLoadFailure can name the source from deep
	// inside a decoder. Only the pointer is kept, so the string has to outlive this call.
	sLoadingFile = source;
	sLoadFailureLogged = false;
	this->Decode ( stream, transform );
	if ( source && !this->IsOK () && !sLoadFailureLogged ) {
		LogLoadFailure ( "the data could not be decoded" );
	}
	// Reset at the end, as a size refused later outside a load would otherwise be blamed on this
	// file, through a pointer that may no longer be valid.
	sLoadingFile = nullptr;
}

//----------------------------------------------------------------//
void KGEImage::Decode ( USStream& stream, u32 transform ) {

	this->Clear ();

	u8 signature [ 8 ] = {};
	u32 peeked = stream.PeekBytes ( signature, sizeof ( signature ));
	// The count is tested along with the bytes, so a short stream fails the test. PNG needs all
	// eight bytes to match. JPEG needs four, and the last must have 0xe as its high half: 0xe0 and
	// 0xe1 pass, while 0xdb goes to the failure branch.
	if (( peeked == 8 ) && !memcmp ( signature, PNG_SIGNATURE, 8 )) {
		this->LoadPng ( stream, transform );
	}
	else if (( peeked >= 4 ) && ( signature [ 0 ] == 0xff ) && ( signature [ 1 ] == 0xd8 ) && ( signature [ 2 ] == 0xff ) && (( signature [ 3 ] & 0xf0 ) == 0xe0 )) {
		this->LoadJpg ( stream, transform );
	}
	else {
		LogLoadFailure ( "the data is no PNG or JPEG image" );
	}
}

//----------------------------------------------------------------//
void KGEImage::LogLoadFailure ( const char* format, ... ) {

	// Longer messages are cut to fit the buffer, terminator included.
	char reason [ 512 ];
	va_list args;
	va_start ( args, format );
	vsnprintf ( reason, sizeof ( reason ), format, args );
	va_end ( args );

	if ( sLoadingFile ) {
		KGELogMgr::Log ( KGELogMgr::LOG_ERROR, "KGEImage: '%s' could not be read as an image: %s", sLoadingFile, reason );
	}
	else {
		KGELogMgr::Log ( KGELogMgr::LOG_ERROR, "KGEImage: %s", reason );
	}
	sLoadFailureLogged = true;
}

//----------------------------------------------------------------//
// A load that failed part-way leaves an empty image.
void KGEImage::LoadJpg ( USStream& stream, u32 transform ) {
	if ( !this->LoadJpgChecked ( stream, transform )) {
		this->Clear ();
	}
}

//----------------------------------------------------------------//
void KGEImage::LoadPng ( USStream& stream, u32 transform ) {
	if ( !this->LoadPngChecked ( stream, transform )) {
		this->Clear ();
	}
}

//----------------------------------------------------------------//
// The buffer stays locked while the image loads from its bytes.
void KGEImage::LoadFromBuffer ( USDataBuffer& buffer, u32 transform ) {

	void* bytes = nullptr;
	u32 size = 0;
	buffer.Lock ( &bytes, &size );
	USByteStream stream;
	stream.SetBuffer ( bytes, size, size );
	this->Load ( stream, transform );
	buffer.Unlock ();
}

//----------------------------------------------------------------//
void KGEImage::PadToPow2 ( const KGEImage& image ) {
	// The fields are in the order x min, x max, y min, y max. Both minimums are 0, so the picture
	// keeps its place at the origin and the padding goes after the last column and row: 5 x 3
	// becomes 8 x 4.
	KGEIntRect rect = { 0, ( int )GetMinPowerOfTwo ( image.mWidth ), 0, ( int )GetMinPowerOfTwo ( image.mHeight )};
	this->ResizeCanvas ( image, rect );
}

//----------------------------------------------------------------//
// Destination pixel (x, y) is source pixel (x + xMin, y + yMin), or 0 where
// that lies outside the source.
void KGEImage::ResizeCanvas ( const KGEImage& image, KGEIntRect rect ) {

	if ( !image.IsOK () || ( image.mPixelFormat == USPixel::INDEX_4 )) return;
	rect.Order ();

	// The canvas is separate from this image, so the source may be this image itself, and a
	// refused size leaves this image unchanged.
	KGEImage canvas;
	if ( !CheckSize (( u32 )rect.Width (), ( u32 )rect.Height (), image.mColorFormat, image.mPixelFormat, "KGEImage:resizeCanvas" )) return;
	if ( !canvas.Init (( u32 )rect.Width (), ( u32 )rect.Height (), image.mColorFormat, image.mPixelFormat )) return;

	// The negative or oversized parts of the rectangle are left to CopyBits to clip. For x from -2
	// to 6 over a source 4 wide, the canvas is 8 wide, source columns 0 to 3 land on 2 to 5, and
	// columns 0, 1, 6 and 7 stay 0. In an indexed image that 0 is palette entry 0.
	canvas.CopyBits ( image, rect.mXMin, rect.mYMin, 0, 0, rect.Width (), rect.Height ());
	u32 paletteSize = USPixel::GetPaletteSize ( image.mPixelFormat, image.mColorFormat );
	if ( paletteSize ) {
		memcpy ( canvas.mPalette, image.mPalette, paletteSize );
	}
	this->Take ( canvas );
}

//----------------------------------------------------------------//
// True colour only.
void KGEImage::SetColor ( u32 x, u32 y, u32 color ) {
	if ( !this->IsTrueColor ()) return;
	this->SetPixel ( x, y, USColor::ConvertFromRGBA ( color, this->mColorFormat ));
}

//----------------------------------------------------------------//
void KGEImage::SetFormats ( u32 width, u32 height, u32 colorFormat, u32 pixelFormat ) {
	// Only the description changes here and no memory does. The caller must follow up with a
	// matching bitmap, by allocating, taking over or borrowing one, before pixels are touched.
	this->mWidth = width;
	this->mHeight = height;
	this->mColorFormat = colorFormat;
	this->mPixelFormat = pixelFormat;
}

//----------------------------------------------------------------//
void KGEImage::SetPaletteColor ( u32 index, u32 color ) {
	if ( !this->mPalette || ( index >= USPixel::GetPaletteCount ( this->mPixelFormat ))) return;
	USColor::WriteRGBA (( u8* )this->mPalette + ( index * USColor::GetSize ( this->mColorFormat )), color, this->mColorFormat );
}

//----------------------------------------------------------------//
void KGEImage::SetPixel ( u32 x, u32 y, u32 value ) {

	if ( !this->IsOK () || ( x >= this->mWidth ) || ( y >= this->mHeight )) return;
	u8* row = ( u8* )this->GetRowAddr ( y );
	if ( this->mPixelFormat == USPixel::INDEX_4 ) {
		// Only the addressed half is masked out and replaced: writing 5 at x = 1 turns 0xA3 into
		// 0x53. Values above 15 lose their upper bits.
		u32 shift = ( x & 1 ) * 4;
		u8& pair = row [ x >> 1 ];
		pair = ( u8 )(( pair & ~( 0x0f << shift )) | (( value & 0x0f ) << shift ));
		return;
	}
	u32 pixelBytes = this->GetPixelBytes ();
	USPixel::WritePixel ( row + (( size_t )x * pixelBytes ), value, pixelBytes );
}

//----------------------------------------------------------------//
void KGEImage::Take ( KGEImage& image ) {

	// Clearing this image would otherwise throw away the very contents it is meant to take.
	if ( &image == this ) return;
	this->Clear ();
	this->SetFormats ( image.mWidth, image.mHeight, image.mColorFormat, image.mPixelFormat );
	this->mBitmapBlock = image.mBitmapBlock;
	this->mPalette = image.mPalette;
	this->mBitmap = image.mBitmap;

	// The pointers must be nulled before Clear runs, or it would free the blocks this image now
	// owns. The source ends up empty and can be used again.
	image.mBitmapBlock = nullptr;
	image.mPalette = nullptr;
	image.mBitmap = nullptr;
	image.Clear ();
}

//================================================================//
// KGEImage: Lua
//================================================================//

namespace {

// Coordinates from scripts are held to this, so that sums and differences
// of two stay within an int.
constexpr s64 MAX_COORD = 1 << 29;

//----------------------------------------------------------------//
int ReadCoord ( KGELuaState& state, int index, s64 fallback ) {
	// The clamp runs in 64 bits before the cast, so a large number ends at the limit and does not
	// wrap: 5000000000 becomes 536870912.
	return ( int )std::min ( std::max ( state.ValueOr < s64 >( index, fallback ), -MAX_COORD ), MAX_COORD );
}

//----------------------------------------------------------------//
// Four integers from the index on (0 when missing) as a rectangle given
// x min, y min, x max, y max.
KGEIntRect ReadRect ( KGELuaState& state, int index ) {
	// The script's order and the struct's differ, hence the crossed offsets: read from index 2,
	// the fields take arguments 2, 4, 3 and 5.
	return {
		ReadCoord ( state, index, 0 ),
		ReadCoord ( state, index + 2, 0 ),
		ReadCoord ( state, index + 1, 0 ),
		ReadCoord ( state, index + 3, 0 ),
	};
}

//----------------------------------------------------------------//
// A pixel's x and y (arguments 2 and 3); false, logged, for coordinates a
// 32-bit read would wrap onto another pixel. Reads of such a pixel answer as
// for one outside the image.
bool ReadPixelArgs ( KGELuaState& state, u32& x, u32& y ) {
	// When x is refused, y is not read at all, so neither value may be used after a false result.
	return state.IntegerArg < u32 >( 2, 0, x ) && state.IntegerArg < u32 >( 3, 0, y );
}

//----------------------------------------------------------------//
u32 ReadColorFloats ( KGELuaState& state, int index, float alpha ) {
	// The fallback for alpha comes from the caller: setRGBA passes 1, so leaving it out means
	// opaque, while fillRect passes 0.
	return USColor::PackRGBAFloat (
		state.ValueOr < float >( index, 0.0f ),
		state.ValueOr < float >( index + 1, 0.0f ),
		state.ValueOr < float >( index + 2, 0.0f ),
		state.ValueOr < float >( index + 3, alpha )
	);
}

} // namespace

//----------------------------------------------------------------//
// The new image belongs to the script's value.
int KGEImage::PushNewImage ( KGELuaState& state, KGEImage* image ) {
	// The 1 is the number of Lua results, so a binding can return this call's value directly.
	image->PushUserdata ( state );
	return 1;
}

//----------------------------------------------------------------//
void KGEImage::RegisterClassTable ( KGELuaState& state ) {

	static const struct { const char* mName; u32 mValue; } constants [] = {
		{ "FILTER_LINEAR",          FILTER_LINEAR },
		{ "FILTER_NEAREST",         FILTER_NEAREST },
		{ "POW_TWO",                POW_TWO },
		{ "QUANTIZE",               QUANTIZE },
		{ "TRUECOLOR",              TRUECOLOR },
		{ "PREMULTIPLY_ALPHA",      PREMULTIPLY_ALPHA },
		{ "PIXEL_FMT_TRUECOLOR",    USPixel::TRUECOLOR },
		{ "PIXEL_FMT_INDEX_4",      USPixel::INDEX_4 },
		{ "PIXEL_FMT_INDEX_8",      USPixel::INDEX_8 },
		{ "COLOR_FMT_A_8",          USColor::A_8 },
		{ "COLOR_FMT_RGB_888",      USColor::RGB_888 },
		{ "COLOR_FMT_RGB_565",      USColor::RGB_565 },
		{ "COLOR_FMT_RGBA_5551",    USColor::RGBA_5551 },
		{ "COLOR_FMT_RGBA_4444",    USColor::RGBA_4444 },
		{ "COLOR_FMT_RGBA_8888",    USColor::RGBA_8888 },
	};
	for ( const auto& constant : constants ) {
		// Index -1 is the top of the Lua stack, so the class table must be there when this is
		// called.
		state.SetConstant ( -1, constant.mName, constant.mValue );
	}
}

//----------------------------------------------------------------//
void KGEImage::RegisterInterfaceTable ( KGELuaState& state ) {

	// The pair of null pointers marks the end of the list, so new methods go above it.
	static const luaL_Reg methods [] = {
		{ "bleedRect",          _bleedRect },
		{ "compare",            _compare },
		{ "convertColors",      _convertColors },
		{ "copy",               _copy },
		{ "copyBits",           _copyBits },
		{ "copyRect",           _copyRect },
		{ "fillRect",           _fillRect },
		{ "getColor32",         _getColor32 },
		{ "getFormat",          _getFormat },
		{ "getRGBA",            _getRGBA },
		{ "getSize",            _getSize },
		{ "init",               _init },
		{ "load",               _load },
		{ "loadFromBuffer",     _loadFromBuffer },
		{ "padToPow2",          _padToPow2 },
		{ "resize",             _resize },
		{ "resizeCanvas",       _resizeCanvas },
		{ "setColor32",         _setColor32 },
		{ "setRGBA",            _setRGBA },
		{ "writePNG",           _writePNG },
		{ nullptr, nullptr },
	};
	KGELuaClass::SetFunctions ( state, methods );
}

//----------------------------------------------------------------//
// lua: image:bleedRect ( [ xMin, yMin, xMax, yMax ])
int KGEImage::_bleedRect ( lua_State* L ) {
	KGE_LUA_SETUP ( KGEImage, "U" )
	KGEIntRect rect = ReadRect ( state, 2 );
	// Argument 1 is the image itself, so the rectangle starts at 2. Without arguments it is empty
	// and BleedRect does nothing; a reversed one is not reordered and has no effect either.
	self->BleedRect ( rect.mXMin, rect.mYMin, rect.mXMax, rect.mYMax );
	return 0;
}

//----------------------------------------------------------------//
// lua: similar = image:compare ( other )
int KGEImage::_compare ( lua_State* L ) {
	KGE_LUA_SETUP ( KGEImage, "UU" )
	KGEImage* other = state.GetObjectArg < KGEImage >( 2, true );
	// Without a second image nothing is returned, which a script sees as nil and not as false.
	if ( !other ) return 0;
	state.PushBool ( self->Compare ( *other ));
	return 1;
}

//----------------------------------------------------------------//
// lua: converted = image:convertColors ( [ colorFormat ])
int KGEImage::_convertColors ( lua_State* L ) {
	KGE_LUA_SETUP ( KGEImage, "UN" )
	KGEImage* image = new KGEImage ();
	// A new image is returned even when the conversion is refused; it is then empty, with a size
	// of 0 x 0, and not nil.
	image->ConvertColors ( *self, state.ValueOr < u32 >( 2, USColor::RGBA_8888 ));
	return PushNewImage ( state, image );
}

//----------------------------------------------------------------//
// lua: copy = image:copy ()
int KGEImage::_copy ( lua_State* L ) {
	KGE_LUA_SETUP ( KGEImage, "U" )
	KGEImage* image = new KGEImage ();
	image->Copy ( *self );
	return PushNewImage ( state, image );
}

//----------------------------------------------------------------//
// lua: image:copyBits ( source, srcX, srcY, destX, destY, width, height )
int KGEImage::_copyBits ( lua_State* L ) {
	KGE_LUA_SETUP ( KGEImage, "UUNNNNNN" )
	KGEImage* source = state.GetObjectArg < KGEImage >( 2, true );
	if ( !source ) return 0;
	self->CopyBits ( *source,
		ReadCoord ( state, 3, 0 ), ReadCoord ( state, 4, 0 ),
		ReadCoord ( state, 5, 0 ), ReadCoord ( state, 6, 0 ),
		ReadCoord ( state, 7, 0 ), ReadCoord ( state, 8, 0 ));
	return 0;
}

//----------------------------------------------------------------//
// lua: image:copyRect ( source, srcXMin, srcYMin, srcXMax, srcYMax, destXMin, destYMin [, destXMax, destYMax [, filter ]])
int KGEImage::_copyRect ( lua_State* L ) {
	KGE_LUA_SETUP ( KGEImage, "UUNNNNNN" )
	KGEImage* source = state.GetObjectArg < KGEImage >( 2, true );
	if ( !source ) return 0;

	KGEIntRect srcRect = ReadRect ( state, 3 );
	KGEIntRect destRect;
	destRect.mXMin = ReadCoord ( state, 7, 0 );
	destRect.mYMin = ReadCoord ( state, 8, 0 );
	// The default maximum keeps the source's size: source columns 2 to 6 placed at 10 end at 14.
	// The width is made absolute because a reversed source has a negative one; its default
	// destination runs forward, so the copy comes out mirrored.
	destRect.mXMax = ReadCoord ( state, 9, destRect.mXMin + std::abs ( srcRect.Width ()));
	destRect.mYMax = ReadCoord ( state, 10, destRect.mYMin + std::abs ( srcRect.Height ()));
	self->CopyRect ( *source, srcRect, destRect, state.ValueOr < u32 >( 11, FILTER_LINEAR ));
	return 0;
}

//----------------------------------------------------------------//
// lua: image:fillRect ( [ xMin, yMin, xMax, yMax, r, g, b, a ])
int KGEImage::_fillRect ( lua_State* L ) {
	// With a rectangle but no colour, the four channels fall back to 0 and the rectangle is
	// cleared, which works on indexed images as well.
	KGE_LUA_SETUP ( KGEImage, "U" )
	self->FillRect ( ReadRect ( state, 2 ), ReadColorFloats ( state, 6, 0.0f ));
	return 0;
}

//----------------------------------------------------------------//
// lua: color = image:getColor32 ( x, y )
int KGEImage::_getColor32 ( lua_State* L ) {
	KGE_LUA_SETUP ( KGEImage, "UNN" )
	u32 x, y;
	state.PushU32 ( ReadPixelArgs ( state, x, y ) ? self->GetColor ( x, y ) : 0 );
	return 1;
}

//----------------------------------------------------------------//
// lua: colorFormat = image:getFormat ()
int KGEImage::_getFormat ( lua_State* L ) {
	KGE_LUA_SETUP ( KGEImage, "U" )
	state.PushU32 ( self->mColorFormat );
	return 1;
}

//----------------------------------------------------------------//
// lua: r, g, b, a = image:getRGBA ( x, y )
int KGEImage::_getRGBA ( lua_State* L ) {
	KGE_LUA_SETUP ( KGEImage, "UNN" )
	u32 x, y;
	USColorVec color = USColor::UnpackRGBA ( ReadPixelArgs ( state, x, y ) ? self->GetColor ( x, y ) : 0 );
	state.PushFloat ( color.mR );
	state.PushFloat ( color.mG );
	state.PushFloat ( color.mB );
	state.PushFloat ( color.mA );
	return 4;
}

//----------------------------------------------------------------//
// lua: width, height = image:getSize ()
int KGEImage::_getSize ( lua_State* L ) {
	KGE_LUA_SETUP ( KGEImage, "U" )
	state.PushU32 ( self->mWidth );
	state.PushU32 ( self->mHeight );
	return 2;
}

//----------------------------------------------------------------//
// lua: image:init ( width, height [, colorFormat ])
// Sizes are checked in 64 bits, so a negative one is refused, not wrapped.
int KGEImage::_init ( lua_State* L ) {
	KGE_LUA_SETUP ( KGEImage, "UNN" )
	s64 width = state.ValueOr < s64 >( 2, 0 );
	s64 height = state.ValueOr < s64 >( 3, 0 );
	u32 colorFormat = state.ValueOr < u32 >( 4, USColor::RGBA_8888 );
	// Caught before the unsigned cast, which would turn -1 into a huge number and log that. Sizes
	// refused here or by CheckSize leave the image untouched, whereas a size of 0 gets through to
	// Init and empties it.
	if (( width < 0 ) || ( height < 0 )) {
		KGELogMgr::LogForState ( L, KGELogMgr::LOG_ERROR, "KGEImage:init: a negative size is refused" );
		return 0;
	}
	if ( !CheckSize (( u64 )width, ( u64 )height, colorFormat, USPixel::TRUECOLOR, "KGEImage:init" )) return 0;
	self->Init (( u32 )width, ( u32 )height, colorFormat, USPixel::TRUECOLOR );
	return 0;
}

//----------------------------------------------------------------//
// lua: image:load ( filename [, transform ])
int KGEImage::_load ( lua_State* L ) {
	// Nothing is returned to the script. After a failed load the image is empty, so getSize
	// answers 0, 0.
	KGE_LUA_SETUP ( KGEImage, "US" )
	self->Load ( state.FileNameOr ( 2, "" ), state.ValueOr < u32 >( 3, 0 ));
	return 0;
}

//----------------------------------------------------------------//
// lua: image:loadFromBuffer ( dataBuffer [, transform ])
int KGEImage::_loadFromBuffer ( lua_State* L ) {
	KGE_LUA_SETUP ( KGEImage, "UU" )
	KGEDataBuffer* buffer = state.GetObjectArg < KGEDataBuffer >( 2, true );
	if ( !buffer ) return 0;
	self->LoadFromBuffer ( *buffer, state.ValueOr < u32 >( 3, 0 ));
	return 0;
}

//----------------------------------------------------------------//
// lua: padded = image:padToPow2 ()
int KGEImage::_padToPow2 ( lua_State* L ) {
	KGE_LUA_SETUP ( KGEImage, "U" )
	KGEImage* image = new KGEImage ();
	image->PadToPow2 ( *self );
	return PushNewImage ( state, image );
}

//----------------------------------------------------------------//
// lua: resized = image:resize ( width, height [, filter ])
int KGEImage::_resize ( lua_State* L ) {
	KGE_LUA_SETUP ( KGEImage, "UNN" )
	s64 width = state.ValueOr < s64 >( 2, 0 );
	s64 height = state.ValueOr < s64 >( 3, 0 );
	KGEImage* image = new KGEImage ();
	// The order matters: the signs are tested before the unsigned casts, and the size is checked
	// under this method's name before Init allocates. If a step fails, the script still gets an
	// image, an empty one.
	if (( width >= 0 ) && ( height >= 0 ) && CheckSize (( u64 )width, ( u64 )height, self->mColorFormat, self->mPixelFormat, "KGEImage:resize" )
		&& image->Init (( u32 )width, ( u32 )height, self->mColorFormat, self->mPixelFormat )) {
		image->CopyRect ( *self, self->GetRect (), image->GetRect (), state.ValueOr < u32 >( 4, FILTER_LINEAR ));
	}
	return PushNewImage ( state, image );
}

//----------------------------------------------------------------//
// lua: canvas = image:resizeCanvas ( xMin, yMin, xMax, yMax ) or image:resizeCanvas ( width, height )
int KGEImage::_resizeCanvas ( lua_State* L ) {
	KGE_LUA_SETUP ( KGEImage, "UNN" )
	KGEIntRect rect;
	// Both forms share the first two arguments, so the call counts as a rectangle only when
	// arguments 4 and 5 are both numbers. Otherwise 64, 32 means 0 to 64 by 0 to 32: the picture
	// stays at the origin and is cropped or padded with 0.
	if ( state.IsOfType ( 4, LUA_TNUMBER ) && state.IsOfType ( 5, LUA_TNUMBER )) {
		rect = ReadRect ( state, 2 );
	}
	else {
		rect = { 0, ReadCoord ( state, 2, 0 ), 0, ReadCoord ( state, 3, 0 )};
	}
	KGEImage* image = new KGEImage ();
	image->ResizeCanvas ( *self, rect );
	return PushNewImage ( state, image );
}

//----------------------------------------------------------------//
// lua: image:setColor32 ( x, y, color )
int KGEImage::_setColor32 ( lua_State* L ) {
	KGE_LUA_SETUP ( KGEImage, "UNNN" )
	u32 x, y;
	if ( !ReadPixelArgs ( state, x, y )) return 0;
	self->SetColor ( x, y, state.ValueOr < u32 >( 4, 0 ));
	return 0;
}

//----------------------------------------------------------------//
// lua: image:setRGBA ( x, y, r, g, b [, a ])
int KGEImage::_setRGBA ( lua_State* L ) {
	KGE_LUA_SETUP ( KGEImage, "UNNNNN" )
	u32 x, y;
	// A refused coordinate ends the call before anything is written, so it cannot change some
	// other pixel.
	if ( !ReadPixelArgs ( state, x, y )) return 0;
	self->SetColor ( x, y, ReadColorFloats ( state, 4, 1.0f ));
	return 0;
}

//----------------------------------------------------------------//
// lua: ok = image:writePNG ( filename )
// The file is replaced only once the whole PNG is written; otherwise it stays
// as it was and one line says why: the file's cause, or the image's. A file
// the game could not open for writing is kept.
int KGEImage::_writePNG ( lua_State* L ) {
	KGE_LUA_SETUP ( KGEImage, "US" )
	const char* filename = state.FileNameOr ( 2, "" );
	USFileStream stream;
	bool saved = false;
	if ( stream.OpenSave ( filename )) {
		bool encoded = self->WritePNG ( stream );
		// The stream's state is read before CloseSave ends the save. It separates the two causes:
		// if encoding failed while the stream had not, the image is to blame and the line below is
		// logged here.
		bool failed = stream.HasFailed ();
		saved = stream.CloseSave ( encoded, false );
		if ( !encoded && !failed ) {
			KGELogMgr::LogForState ( L, KGELogMgr::LOG_ERROR, "KGEImage:writePNG: '%s' was not written", filename );
		}
	}
	// The script gets the answer of CloseSave, or false when the file could not be opened for
	// saving.
	state.PushBool ( saved );
	return 1;
}
