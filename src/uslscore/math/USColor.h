#ifndef US_COLOR_H
#define US_COLOR_H

#include "uslscore/math/USColorVec.h"
#include "zlcore/zl_types.h"

//================================================================//
// USColor
//================================================================//
// Conversions between packed RGBA8888 colours (red in bits 0-7, green 8-15,
// blue 16-23, alpha 24-31) and the colour formats images store. Stored values
// are little-endian in memory. Format values above RGBA_8888 are unknown: they
// have no size and convert to and from 0.
class USColor {
public:

	enum Format {
		A_8         = 0,
		RGB_888     = 1,
		RGB_565     = 2,    // r5 bits 11-15, g6 bits 5-10, b5 bits 0-4
		RGBA_5551   = 3,    // r5 bits 0-4, g5 bits 5-9, b5 bits 10-14, a1 bit 15
		RGBA_4444   = 4,    // r4 bits 12-15, g4 bits 8-11, b4 bits 4-7, a4 bits 0-3
		RGBA_8888   = 5,
	};

	static u32          GetDepth            ( u32 format );
	static u32          GetSize             ( u32 format );
	static u32          GetMask             ( u32 format );

	static u32          PackRGBA            ( u8 r, u8 g, u8 b, u8 a );
	// Each channel is the low byte of value × 255 truncated toward zero.
	static u32          PackRGBAFloat       ( float r, float g, float b, float a );
	static USColorVec   UnpackRGBA          ( u32 packed );

	static u32          ConvertFromRGBA     ( u32 packed, u32 format );
	static u32          ConvertToRGBA       ( u32 value, u32 format );
	static u32          ReadRGBA            ( const void* bytes, u32 format );
	static void         WriteRGBA           ( void* bytes, u32 packed, u32 format );
	static void         Convert             ( void* dst, u32 dstFormat, const void* src, u32 srcFormat, u32 count );
	// Formats without alpha are left as they are.
	static void         PremultiplyAlpha    ( void* pixels, u32 format, u32 count );

	static u32          Average             ( u32 c0, u32 c1 );
	static u32          Average4            ( u32 c0, u32 c1, u32 c2, u32 c3 );
	// t is a weight out of 256; channels are interpolated apart, without carries.
	static u32          LerpPacked          ( u32 c0, u32 c1, u8 t );
	static u32          BilerpPacked        ( u32 c0, u32 c1, u32 c2, u32 c3, u8 tx, u8 ty );
	static u32          PickNearest         ( u32 c0, u32 c1, u32 c2, u32 c3, u8 tx, u8 ty );
	// The sampling filters by their names: linear and nearest.
	static u32          Bilerp              ( u32 c0, u32 c1, u32 c2, u32 c3, u8 tx, u8 ty ) { return BilerpPacked ( c0, c1, c2, c3, tx, ty ); }
	static u32          Nearest             ( u32 c0, u32 c1, u32 c2, u32 c3, u8 tx, u8 ty ) { return PickNearest ( c0, c1, c2, c3, tx, ty ); }
};

#endif
