/*
 * Describes pixel layouts and expands palette indices into colours. A pixel either holds a colour
 * itself, in which case the answers come from USColor, or an index of 4 or 8 bits into a palette
 * of such colours. An unknown pixel format gives 0 from the size and mask queries and makes
 * ToTrueColor write nothing.
 */
#include "uslscore/math/USPixel.h"
#include "uslscore/math/USColor.h"

#include <cstring>

//================================================================//
// USPixel
//================================================================//

//----------------------------------------------------------------//
u32 USPixel::GetDepth ( u32 pixelFormat, u32 colorFormat ) {
	// Counted in bits. The colour format matters only for TRUECOLOR, as an index is equally wide
	// whatever its palette holds.
	switch ( pixelFormat ) {
		case TRUECOLOR: return USColor::GetDepth ( colorFormat );
		case INDEX_4:   return 4;
		case INDEX_8:   return 8;
		default:        return 0;
	}
}

//----------------------------------------------------------------//
u32 USPixel::GetMask ( u32 pixelFormat, u32 colorFormat ) {
	// The indexed masks cover the low 4 or 8 bits, matching GetDepth.
	switch ( pixelFormat ) {
		case TRUECOLOR: return USColor::GetMask ( colorFormat );
		case INDEX_4:   return 15;
		case INDEX_8:   return 255;
		default:        return 0;
	}
}

//----------------------------------------------------------------//
u32 USPixel::GetPaletteCount ( u32 pixelFormat ) {
	// One entry for each value an index can take, 2 to the power of its depth; TRUECOLOR falls to
	// the default, as it uses no palette.
	switch ( pixelFormat ) {
		case INDEX_4:   return 16;
		case INDEX_8:   return 256;
		default:        return 0;
	}
}

//----------------------------------------------------------------//
u32 USPixel::GetPaletteSize ( u32 pixelFormat, u32 colorFormat ) {
	// In bytes: INDEX_8 with 4-byte colours needs 256 * 4 = 1024. Without a palette the count of 0
	// makes the size 0.
	return USPixel::GetPaletteCount ( pixelFormat ) * USColor::GetSize ( colorFormat );
}

//----------------------------------------------------------------//
float USPixel::GetSize ( u32 pixelFormat, u32 colorFormat ) {
	// Bytes a pixel, as a float because two INDEX_4 pixels share one byte: 10 of them take 5
	// bytes.
	switch ( pixelFormat ) {
		case TRUECOLOR: return ( float )USColor::GetSize ( colorFormat );
		case INDEX_4:   return 0.5f;
		case INDEX_8:   return 1.0f;
		default:        return 0.0f;
	}
}

//----------------------------------------------------------------//
u32 USPixel::ReadPixel ( const void* bytes, u32 size ) {
	// A u32 holds four bytes at most, and a fifth would need a shift by 32, which is undefined.
	if ( size < 1 || size > 4 ) return 0;
	const u8* cursor = static_cast < const u8* >( bytes );
	u32 value = 0;
	for ( u32 i = 0; i < size; ++i ) {
		// The lowest byte comes first whatever the machine's own order: 0x34, 0x12 reads as
		// 0x1234. Going byte by byte also puts no alignment demand on the pointer.
		value |= ( u32 )cursor [ i ] << ( i * 8 );
	}
	return value;
}

//----------------------------------------------------------------//
void USPixel::WritePixel ( void* bytes, u32 value, u32 size ) {
	if ( size < 1 || size > 4 ) return;
	u8* cursor = static_cast < u8* >( bytes );
	for ( u32 i = 0; i < size; ++i ) {
		// Same byte order as ReadPixel, so the two round-trip. The cast keeps the low 8 bits, and
		// bits of value above size bytes are dropped.
		cursor [ i ] = ( u8 )( value >> ( i * 8 ));
	}
}

//----------------------------------------------------------------//
void USPixel::ToTrueColor ( void* dst, const void* src, const void* palette, u32 count, u32 colorFormat, u32 pixelFormat ) {

	u32 colorSize = USColor::GetSize ( colorFormat );
	// Returns before any pointer is used, so nothing is read or written for an empty run or a
	// colour size of 0.
	if ( !count || !colorSize ) return;

	const u8* in = static_cast < const u8* >( src );
	const u8* entries = static_cast < const u8* >( palette );
	u8* out = static_cast < u8* >( dst );

	switch ( pixelFormat ) {
		case TRUECOLOR:
			// The count is widened before multiplying so that a large image does not wrap at 32
			// bits. Source and destination must not overlap.
			memcpy ( out, in, ( size_t )count * colorSize );
			break;
		case INDEX_4:
			for ( u32 i = 0; i < count; ++i, out += colorSize ) {
				// Two pixels a byte, the even one in the low half: 0xA3 holds index 3, then index
				// 10. An odd count leaves the high half of the last byte unused.
				u32 index = ( in [ i >> 1 ] >> (( i & 1 ) * 4 )) & 15;
				memcpy ( out, entries + ( index * colorSize ), colorSize );
			}
			break;
		case INDEX_8:
			for ( u32 i = 0; i < count; ++i, out += colorSize ) {
				// The byte is used as the index without a range check, so the palette must reach
				// as far as the highest index in the source.
				memcpy ( out, entries + ( in [ i ] * colorSize ), colorSize );
			}
			break;
		default:
			break;
	}
}
