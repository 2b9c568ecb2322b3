#ifndef US_PIXEL_H
#define US_PIXEL_H

#include "zlcore/zl_types.h"

//================================================================//
// USPixel
//================================================================//
// Pixel formats: a true colour of the colour format (USColor), or an index into
// a palette of entries of the colour format. INDEX_4 packs two pixels a byte,
// the even pixel in the low nibble.
class USPixel {
public:

	enum Format {
		TRUECOLOR   = 0,
		INDEX_4     = 1,
		INDEX_8     = 2,
	};

	static u32      GetDepth        ( u32 pixelFormat, u32 colorFormat );
	static u32      GetMask         ( u32 pixelFormat, u32 colorFormat );
	static u32      GetPaletteCount ( u32 pixelFormat );
	static u32      GetPaletteSize  ( u32 pixelFormat, u32 colorFormat );
	// Bytes per pixel: 0.5 for INDEX_4.
	static float    GetSize         ( u32 pixelFormat, u32 colorFormat );

	// Little-endian values of 1 to 4 bytes; other sizes read 0 and write nothing.
	static u32      ReadPixel       ( const void* bytes, u32 size );
	static void     WritePixel      ( void* bytes, u32 value, u32 size );

	// Expands count pixels to colours of the colour format.
	static void     ToTrueColor     ( void* dst, const void* src, const void* palette, u32 count, u32 colorFormat, u32 pixelFormat );
};

#endif
