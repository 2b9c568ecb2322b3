/*
 * Moves colours between packed 32-bit words, four floats and the stored pixel layouts, and filters
 * packed words. Packed RGBA8888 is the hub: ConvertToRGBA and ConvertFromRGBA translate one value
 * to or from it, ReadRGBA and WriteRGBA add memory access through USPixel, and Convert runs those
 * two over a buffer. PremultiplyAlpha bypasses the hub and edits pixels in their stored layout.
 * The averaging and interpolation methods split words into channels, so a sum in one cannot carry
 * into the next. No state survives a call; the shared data are constant tables indexed by format.
 */
#include "uslscore/math/USColor.h"
#include "uslscore/math/USPixel.h"

#include <cmath>

namespace {

const u32 FORMAT_COUNT = USColor::RGBA_8888 + 1;
// Counted in pixels, not bytes: Convert keeps this many u32 values on the stack, 8 KB.
const u32 CONVERT_CHUNK = 2048;

// The three tables are indexed by USColor::Format, so their entries must stay in enum order, and a
// format added after RGBA_8888 must extend FORMAT_COUNT and each table together.
const u32 sDepths [ FORMAT_COUNT ]  = { 8, 24, 16, 16, 16, 32 };
const u32 sSizes [ FORMAT_COUNT ]   = { 1, 3, 2, 2, 2, 4 };
const u32 sMasks [ FORMAT_COUNT ]   = { 0xff, 0xffffff, 0xffff, 0xffff, 0xffff, 0xffffffff };

u32 FormatEntry ( const u32* table, u32 format ) {
	return format < FORMAT_COUNT ? table [ format ] : 0;
}

u32 Channel ( u32 packed, u32 index ) {
	return ( packed >> ( index * 8 )) & 0xff;
}

u32 Pack ( u32 r, u32 g, u32 b, u32 a ) {
	return r | ( g << 8 ) | ( b << 16 ) | ( a << 24 );
}

// The low byte of the truncated value, exact for any finite float (fmod is
// exact); values that are not finite give 0. A value an int holds is
// truncated by the conversion, and its two's complement has the same low
// byte as the remainder.
u32 LowByteOf ( float value ) {
	// NaN fails both comparisons and so reaches the isfinite test below, never the integer cast,
	// which would be undefined for it.
	if (( value > -2147483648.0f ) && ( value < 2147483648.0f )) {
		// 300.7 truncates to 300 and gives 44; -1.5 truncates to -1, whose low byte is 255.
		return ( u32 )( s32 )value & 0xff;
	}
	if ( !std::isfinite ( value )) return 0;
	float low = std::fmod ( std::trunc ( value ), 256.0f );
	// fmod keeps the sign of its dividend, so a negative remainder is moved up into 1 to 255
	// before the unsigned cast.
	if ( low < 0.0f ) low += 256.0f;
	return ( u32 )low;
}

// Builds a packed colour channel by channel, red first.
template < typename FUNC >
u32 PerChannel ( FUNC channelValue ) {
	u32 result = 0;
	for ( u32 i = 0; i < 4; ++i ) {
		result |= ( channelValue ( i ) & 0xff ) << ( i * 8 );
	}
	return result;
}

// Floor of numerator / 256 for either sign.
int FloorDiv256 ( int numerator ) {
	// Integer division truncates toward zero, so negatives are biased by 255 first: -1 gives -(256
	// / 256) = -1, -256 gives -(511 / 256) = -1, and -257 gives -2.
	return numerator >= 0 ? numerator / 256 : -(( 255 - numerator ) / 256 );
}

} // namespace

//================================================================//
// USColor
//================================================================//

//----------------------------------------------------------------//
u32 USColor::GetDepth ( u32 format ) {
	return FormatEntry ( sDepths, format );
}

//----------------------------------------------------------------//
u32 USColor::GetSize ( u32 format ) {
	return FormatEntry ( sSizes, format );
}

//----------------------------------------------------------------//
u32 USColor::GetMask ( u32 format ) {
	return FormatEntry ( sMasks, format );
}

//----------------------------------------------------------------//
u32 USColor::PackRGBA ( u8 r, u8 g, u8 b, u8 a ) {
	return Pack ( r, g, b, a );
}

//----------------------------------------------------------------//
u32 USColor::PackRGBAFloat ( float r, float g, float b, float a ) {
	// Channels wrap instead of saturating: 1.0 gives 255, but 1.01 gives 257, whose low byte is 1.
	// Callers that want saturation must clamp first.
	return Pack ( LowByteOf ( r * 255.0f ), LowByteOf ( g * 255.0f ), LowByteOf ( b * 255.0f ), LowByteOf ( a * 255.0f ));
}

//----------------------------------------------------------------//
USColorVec USColor::UnpackRGBA ( u32 packed ) {
	return USColorVec (
		( float )Channel ( packed, 0 ) / 255.0f,
		( float )Channel ( packed, 1 ) / 255.0f,
		( float )Channel ( packed, 2 ) / 255.0f,
		( float )Channel ( packed, 3 ) / 255.0f
	);
}

//----------------------------------------------------------------//
// The 5551 alpha bit is set for any alpha of 16 or more.
u32 USColor::ConvertFromRGBA ( u32 packed, u32 format ) {

	u32 r = Channel ( packed, 0 );
	u32 g = Channel ( packed, 1 );
	u32 b = Channel ( packed, 2 );
	u32 a = Channel ( packed, 3 );

	// Narrowing drops low bits without rounding. Red sits in the top bits of 565 and 4444 but in
	// the bottom bits of 5551. For 565, r 255, g 128, b 8 become 31, 32 and 1, packed as 0xFC01.
	switch ( format ) {
		case A_8:       return a;
		case RGB_888:   return packed & 0xffffff;
		case RGB_565:   return (( r >> 3 ) << 11 ) | (( g >> 2 ) << 5 ) | ( b >> 3 );
		case RGBA_5551: return ( r >> 3 ) | (( g >> 3 ) << 5 ) | (( b >> 3 ) << 10 ) | (( a >= 16 ? 1u : 0u ) << 15 );
		case RGBA_4444: return (( r >> 4 ) << 12 ) | (( g >> 4 ) << 8 ) | (( b >> 4 ) << 4 ) | ( a >> 4 );
		case RGBA_8888: return packed;
		default:        return 0;
	}
}

//----------------------------------------------------------------//
// Expanded channels keep zero low bits.
u32 USColor::ConvertToRGBA ( u32 value, u32 format ) {

	// Full channels do not return to 255: white in 565 expands to 248, 252, 248. Narrowing the
	// result again restores the stored value, because the bits it drops are the zeros added here.
	// Formats without alpha come back opaque, and A_8 comes back as black with its alpha.
	switch ( format ) {
		case A_8:
			return Pack ( 0, 0, 0, value & 0xff );
		case RGB_888:
			return ( value & 0xffffff ) | 0xff000000;
		case RGB_565:
			return Pack ((( value >> 11 ) & 31 ) << 3, (( value >> 5 ) & 63 ) << 2, ( value & 31 ) << 3, 255 );
		case RGBA_5551:
			return Pack (( value & 31 ) << 3, (( value >> 5 ) & 31 ) << 3, (( value >> 10 ) & 31 ) << 3, ( value & 0x8000 ) ? 255 : 0 );
		case RGBA_4444:
			return Pack ((( value >> 12 ) & 15 ) << 4, (( value >> 8 ) & 15 ) << 4, (( value >> 4 ) & 15 ) << 4, ( value & 15 ) << 4 );
		case RGBA_8888:
			return value;
		default:
			return 0;
	}
}

//----------------------------------------------------------------//
u32 USColor::ReadRGBA ( const void* bytes, u32 format ) {
	return USColor::ConvertToRGBA ( USPixel::ReadPixel ( bytes, USColor::GetSize ( format )), format );
}

//----------------------------------------------------------------//
void USColor::WriteRGBA ( void* bytes, u32 packed, u32 format ) {
	USPixel::WritePixel ( bytes, USColor::ConvertFromRGBA ( packed, format ), USColor::GetSize ( format ));
}

//----------------------------------------------------------------//
// Pixels go through packed RGBA8888 a chunk at a time. Every chunk is read
// before any of it is written, so a conversion to a format no larger than the
// source may work in place.
void USColor::Convert ( void* dst, u32 dstFormat, const void* src, u32 srcFormat, u32 count ) {

	u32 srcSize = USColor::GetSize ( srcFormat );
	u32 dstSize = USColor::GetSize ( dstFormat );
	// An unknown format has size 0, so the call ends here with the destination untouched.
	if ( !srcSize || !dstSize ) return;

	const u8* srcCursor = static_cast < const u8* >( src );
	u8* dstCursor = static_cast < u8* >( dst );
	u32 chunk [ CONVERT_CHUNK ];

	// 5000 pixels are handled as 2048, 2048 and 904; a count of 0 does nothing.
	while ( count ) {
		u32 n = count < CONVERT_CHUNK ? count : CONVERT_CHUNK;

		for ( u32 i = 0; i < n; ++i, srcCursor += srcSize ) {
			chunk [ i ] = USColor::ReadRGBA ( srcCursor, srcFormat );
		}
		// In place, the write cursor must not pass the read cursor. From 8888 to 565 a full chunk
		// reads 8192 bytes and writes 4096, which is fine; the other way round it would overwrite
		// 4096 bytes of source not yet read.
		for ( u32 i = 0; i < n; ++i, dstCursor += dstSize ) {
			USColor::WriteRGBA ( dstCursor, chunk [ i ], dstFormat );
		}
		count -= n;
	}
}

//----------------------------------------------------------------//
void USColor::PremultiplyAlpha ( void* pixels, u32 format, u32 count ) {

	u32 size = USColor::GetSize ( format );
	u8* cursor = static_cast < u8* >( pixels );

	// The result replaces the source pixels, so a second call on the same buffer scales the
	// colours again.
	for ( u32 i = 0; i < count; ++i, cursor += size ) {
		u32 v = USPixel::ReadPixel ( cursor, size );
		switch ( format ) {
			case RGBA_5551:
				// With one alpha bit a pixel is either kept whole or cleared.
				if ( !( v & 0x8000 )) v = 0;
				break;
			case RGBA_4444: {
				u32 a = v & 15;
				// The shift divides by 16, so the product stays within four bits: 8 at alpha 8
				// gives 4, and 15 at alpha 15 gives 14.
				u32 r = ((( v >> 12 ) & 15 ) * a ) >> 4;
				u32 g = ((( v >> 8 ) & 15 ) * a ) >> 4;
				u32 b = ((( v >> 4 ) & 15 ) * a ) >> 4;
				v = ( r << 12 ) | ( g << 8 ) | ( b << 4 ) | a;
				break;
			}
			case RGBA_8888: {
				u32 a = Channel ( v, 3 );
				// The same scheme with a divisor of 256: 200 at alpha 128 gives 100, and 255 at
				// alpha 255 gives 254. Alpha itself is stored unchanged.
				v = Pack (( Channel ( v, 0 ) * a ) >> 8, ( Channel ( v, 1 ) * a ) >> 8, ( Channel ( v, 2 ) * a ) >> 8, a );
				break;
			}
			default:
				// The format is the same for the whole run, so this ends the call at the first
				// pixel, before anything is written. A_8 lands here too, having no colour to
				// scale.
				return;
		}
		USPixel::WritePixel ( cursor, v, size );
	}
}

//----------------------------------------------------------------//
u32 USColor::Average ( u32 c0, u32 c1 ) {
	return PerChannel ([ = ]( u32 i ) {
		return ( Channel ( c0, i ) + Channel ( c1, i )) >> 1;
	});
}

//----------------------------------------------------------------//
u32 USColor::Average4 ( u32 c0, u32 c1, u32 c2, u32 c3 ) {
	return PerChannel ([ = ]( u32 i ) {
		// One shift after the full sum rounds down once. Averaging in pairs could lose more: 1, 0,
		// 1, 2 give 1 here, but pairs give 0 and 1, and then 0.
		return ( Channel ( c0, i ) + Channel ( c1, i ) + Channel ( c2, i ) + Channel ( c3, i )) >> 2;
	});
}

//----------------------------------------------------------------//
u32 USColor::LerpPacked ( u32 c0, u32 c1, u8 t ) {
	return PerChannel ([ = ]( u32 i ) {
		int k0 = ( int )Channel ( c0, i );
		int k1 = ( int )Channel ( c1, i );
		// Signed arithmetic is needed because k1 may be below k0. Flooring makes both directions
		// agree: at t = 128, 10 toward 5 is 10 - 3 = 7, and 5 toward 10 is 5 + 2 = 7. As t stops
		// at 255, a rise from 0 to 255 ends at 254.
		return ( u32 )( k0 + FloorDiv256 (( k1 - k0 ) * t ));
	});
}

//----------------------------------------------------------------//
u32 USColor::BilerpPacked ( u32 c0, u32 c1, u32 c2, u32 c3, u8 tx, u8 ty ) {
	// tx blends within the pairs c0, c1 and c2, c3, then ty blends the two results; each stage
	// rounds down.
	return USColor::LerpPacked ( USColor::LerpPacked ( c0, c1, tx ), USColor::LerpPacked ( c2, c3, tx ), ty );
}

//----------------------------------------------------------------//
u32 USColor::PickNearest ( u32 c0, u32 c1, u32 c2, u32 c3, u8 tx, u8 ty ) {
	// 128 is half of the 256 weight scale, and a tie goes to the farther colour: tx 127 picks c0,
	// 128 picks c1.
	if ( ty < 128 ) return tx < 128 ? c0 : c1;
	return tx < 128 ? c2 : c3;
}
