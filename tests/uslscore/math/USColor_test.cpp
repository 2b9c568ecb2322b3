/*
 * Pins the exact results of the colour and pixel conversions: format encoding, float packing,
 * blending, premultiplied alpha, bulk conversion and palette lookup. Two tables drive it: the
 * FormatRow rows all pass through one round-trip test, while the kCases entries are self-contained
 * lambdas that share no state. Packed colours are built with Bytes, red in the low byte. Only
 * white's luma and the colour recovered from YUV get a tolerance, so a change of rounding
 * elsewhere shows up as a failure.
 */
#include "EdgeCaseTable.h"

#include "uslscore/math/USColor.h"
#include "uslscore/math/USColorVec.h"
#include "uslscore/math/USPixel.h"

#include <cmath>
#include <cstddef>
#include <cstring>
#include <vector>

namespace {

static_assert ( sizeof ( USColorVec ) == 4 * sizeof ( float ) && offsetof ( USColorVec, mR ) == 0, "USColorVec layout: r, g, b, a" );

// Each argument must be 0 to 255: the shifts do not mask, so a larger one would spill into the
// next channel.
u32 Bytes ( u32 r, u32 g, u32 b, u32 a ) {
	return r | ( g << 8 ) | ( b << 16 ) | ( a << 24 );
}

//----------------------------------------------------------------//
// Encoding a packed colour into a format, then decoding it again.
struct FormatRow {
	u32     mFormat;
	u32     mPacked;
	u32     mEncoded;
	// Dropped low bits come back as zeros, not as copies of the high bits: 255 kept in 5 bits is
	// 31, and 31 << 3 is 248. A missing alpha reads as 255, missing colour channels as 0.
	u32     mDecoded;
};

// These rows get only an index as their test name, so this text tells which one failed.
void PrintTo ( const FormatRow& row, std::ostream* out ) {
	*out << "format " << row.mFormat << " 0x" << std::hex << row.mPacked;
}

class USColorFormatRoundTrip : public ::testing::TestWithParam < FormatRow > {};

TEST_P ( USColorFormatRoundTrip, EncodesAndDecodes ) {
	const FormatRow& row = GetParam ();
	u32 encoded = USColor::ConvertFromRGBA ( row.mPacked, row.mFormat );
	EXPECT_EQ ( encoded, row.mEncoded );
	EXPECT_EQ ( USColor::ConvertToRGBA ( encoded, row.mFormat ), row.mDecoded );

	// The filler shows a write past the format's size: the bytes from GetSize up to 4 must still
	// be 0xAA.
	u8 bytes [ 4 ] = { 0xAA, 0xAA, 0xAA, 0xAA };
	USColor::WriteRGBA ( bytes, row.mPacked, row.mFormat );
	EXPECT_EQ ( USColor::ReadRGBA ( bytes, row.mFormat ), row.mDecoded );
	u32 size = USColor::GetSize ( row.mFormat );
	for ( u32 i = 0; i < size; ++i ) EXPECT_EQ ( bytes [ i ], ( u8 )( row.mEncoded >> ( 8 * i ))) << i;     // little-endian
	for ( u32 i = size; i < 4; ++i ) EXPECT_EQ ( bytes [ i ], 0xAA ) << i;
}

// RGBA_5551 keeps red in the low five bits, RGB_565 in the high five: 0x8C41 is the alpha bit,
// then blue 3, green 2 and red 1, from 24, 16 and 8 shifted right by 3. Alpha 15 leaves the alpha
// bit clear and 16 sets it. Format 9 is unknown and must give 0 both ways.
INSTANTIATE_TEST_SUITE_P ( Table, USColorFormatRoundTrip, ::testing::Values (
	FormatRow { USColor::RGB_565, Bytes ( 255, 0, 0, 255 ), 0xF800, Bytes ( 248, 0, 0, 255 )},
	FormatRow { USColor::RGB_565, Bytes ( 0, 255, 0, 255 ), 0x07E0, Bytes ( 0, 252, 0, 255 )},
	FormatRow { USColor::RGBA_4444, Bytes ( 17, 34, 51, 68 ), 0x1234, Bytes ( 16, 32, 48, 64 )},
	FormatRow { USColor::RGBA_5551, Bytes ( 255, 255, 255, 128 ), 0xFFFF, Bytes ( 248, 248, 248, 255 )},
	FormatRow { USColor::RGBA_5551, Bytes ( 255, 255, 255, 15 ), 0x7FFF, Bytes ( 248, 248, 248, 0 )},
	FormatRow { USColor::RGBA_5551, Bytes ( 8, 16, 24, 16 ), 0x8C41, Bytes ( 8, 16, 24, 255 )},
	FormatRow { USColor::A_8, Bytes ( 1, 2, 3, 200 ), 200, Bytes ( 0, 0, 0, 200 )},
	FormatRow { USColor::RGB_888, Bytes ( 1, 2, 3, 4 ), 0x030201, Bytes ( 1, 2, 3, 255 )},
	FormatRow { USColor::RGBA_8888, Bytes ( 1, 2, 3, 4 ), Bytes ( 1, 2, 3, 4 ), Bytes ( 1, 2, 3, 4 )},
	FormatRow { 9, Bytes ( 1, 2, 3, 4 ), 0, 0 }
));

//----------------------------------------------------------------//
const EdgeCase kCases [] = {

	{ "FormatSizes", [] {
		// The three arrays are indexed by the format's number, so they must follow the order of
		// the enum's values. Slot 6 is no format and gives 0.
		const u32 depths [] = { 8, 24, 16, 16, 16, 32, 0 };
		const u32 sizes [] = { 1, 3, 2, 2, 2, 4, 0 };
		const u32 masks [] = { 0xff, 0xffffff, 0xffff, 0xffff, 0xffff, 0xffffffff, 0 };
		for ( u32 format = 0; format < 7; ++format ) {
			EXPECT_EQ ( USColor::GetDepth ( format ), depths [ format ]);
			EXPECT_EQ ( USColor::GetSize ( format ), sizes [ format ]);
			EXPECT_EQ ( USColor::GetMask ( format ), masks [ format ]);
		}
		EXPECT_EQ ( USColor::GetSize ( 0xffffffff ), 0u );
	}},

	{ "PixelFormatSizes", [] {
		// Two pixels share a byte, which is why the size is a float.
		EXPECT_EQ ( USPixel::GetSize ( USPixel::INDEX_4, USColor::RGBA_8888 ), 0.5f );
		EXPECT_EQ ( USPixel::GetSize ( USPixel::INDEX_8, USColor::RGBA_8888 ), 1.0f );
		EXPECT_EQ ( USPixel::GetSize ( USPixel::TRUECOLOR, USColor::RGB_888 ), 3.0f );
		EXPECT_EQ ( USPixel::GetSize ( 3, USColor::RGB_888 ), 0.0f );
		// 256 entries of 3 bytes: the colour format sets the size of the palette's entries, not of
		// the indices.
		EXPECT_EQ ( USPixel::GetPaletteSize ( USPixel::INDEX_8, USColor::RGB_888 ), 768u );
		EXPECT_EQ ( USPixel::GetPaletteSize ( USPixel::TRUECOLOR, USColor::RGB_888 ), 0u );
		EXPECT_EQ ( USPixel::GetPaletteCount ( USPixel::INDEX_4 ), 16u );
		EXPECT_EQ ( USPixel::GetDepth ( USPixel::INDEX_4, 0 ), 4u );
		EXPECT_EQ ( USPixel::GetDepth ( USPixel::TRUECOLOR, USColor::RGB_565 ), 16u );
		EXPECT_EQ ( USPixel::GetDepth ( 7, USColor::RGB_565 ), 0u );
		EXPECT_EQ ( USPixel::GetMask ( USPixel::INDEX_8, 0 ), 255u );
		EXPECT_EQ ( USPixel::GetMask ( USPixel::TRUECOLOR, USColor::RGB_888 ), 0xffffffu );
	}},

	{ "PixelReadWriteLittleEndian", [] {
		u8 bytes [ 5 ] = { 0, 0, 0, 0, 0x55 };
		// Only the low three bytes go out, as 44 33 22; the 0x11 must not reach bytes [ 3 ].
		USPixel::WritePixel ( bytes, 0x11223344, 3 );
		EXPECT_EQ ( bytes [ 0 ], 0x44 );
		EXPECT_EQ ( bytes [ 2 ], 0x22 );
		EXPECT_EQ ( bytes [ 3 ], 0x00 );
		EXPECT_EQ ( USPixel::ReadPixel ( bytes, 3 ), 0x223344u );
		// Five bytes is no pixel size: the read gives 0 and the write must leave the marker in the
		// last byte alone.
		EXPECT_EQ ( USPixel::ReadPixel ( bytes, 5 ), 0u );
		USPixel::WritePixel ( bytes, 0xffffffff, 5 );
		EXPECT_EQ ( bytes [ 4 ], 0x55 );
	}},

	{ "PackFloatTakesTheLowByte", [] {
		// Channels are scaled by 255 and truncated, so 127.5 gives 127. Values out of range wrap
		// instead of clamping: 1.5 gives 382, and 382 - 256 is 126.
		EXPECT_EQ ( USColor::PackRGBAFloat ( 1, 0.5f, 0, 1 ), Bytes ( 255, 127, 0, 255 ));
		EXPECT_EQ ( USColor::PackRGBAFloat ( 1.5f, 0, 0, 0 ), Bytes ( 126, 0, 0, 0 ));
		EXPECT_EQ ( USColor::PackRGBAFloat ( -0.5f, 0, 0, 0 ), Bytes ( 129, 0, 0, 0 ));  // -127 as a byte
		// NaN and the infinities have no remainder and are pinned to 0. 1e20f is finite, but a
		// float that large times 255 is a multiple of 256, so its low byte is 0 too.
		EXPECT_EQ ( USColor::PackRGBAFloat ( kNaN, kInf, -kInf, 1e20f ), Bytes ( 0, 0, 0, 0 ));
		EXPECT_EQ ( USColor::PackRGBA ( 1, 2, 3, 4 ), Bytes ( 1, 2, 3, 4 ));
		USColorVec c ( 0, 1, 0.2f, 0.6f );
		EXPECT_EQ ( c.PackRGBA (), Bytes ( 0, 255, 51, 153 ));
	}},

	// Either side of the values an int holds the byte is the remainder of
	// the truncated channel by 256.
	{ "PackFloatLowByteAtEveryMagnitude", [] {
		// The product is taken in float and only then widened, so it carries float rounding, while
		// fmod in double is exact. fmod keeps the sign of its dividend: -3.7f gives -943, whose
		// remainder -175 becomes 81.
		const auto remainder = []( float channel ) {
			const double low = std::fmod ( std::trunc (( double )( channel * 255.0f )), 256.0 );
			return ( u32 )( low < 0.0 ? low + 256.0 : low );
		};
		// Times 255 this is 2^31, the first value too large for a 32-bit int; nextafter supplies
		// the neighbouring floats on both sides.
		const float edge = 2147483648.0f / 255.0f;
		const float values [] = {
			-0.0f, 0.999f, -1.0f, 3.7f, -3.7f, 1e6f, -1e6f, 3e8f / 255.0f,
			std::nextafter ( edge, 0.0f ), edge, std::nextafter ( edge, 1e30f ),
			-std::nextafter ( edge, 0.0f ), -edge, -std::nextafter ( edge, 1e30f ),
			1e12f, -1e12f, 3e38f / 255.0f,
		};
		for ( float value : values ) {
			EXPECT_EQ ( USColor::PackRGBAFloat ( value, 0, 0, value ), Bytes (( u8 )remainder ( value ), 0, 0, ( u8 )remainder ( value ))) << value;
		}
	}},

	{ "UnpackAndColorVec", [] {
		USColorVec c;
		c.SetRGBA ( Bytes ( 255, 0, 51, 102 ));
		EXPECT_EQ ( c.mR, 1.0f );
		EXPECT_EQ ( c.mG, 0.0f );
		EXPECT_EQ ( c.mB, 0.2f );
		EXPECT_EQ ( c.mA, 102.0f / 255.0f );
		EXPECT_EQ ( c.PackRGBA (), Bytes ( 255, 0, 51, 102 ));

		USColorVec black, white, mid;
		black.SetBlack ();
		white.SetWhite ();
		// Red goes 0.25, then 0.5 after Add, then 1 after Modulate; green misses the Add and ends
		// at 0.5. These steps are exact in binary, so they can be compared with EXPECT_EQ.
		mid.Lerp ( black, white, 0.25f );
		EXPECT_EQ ( mid.mR, 0.25f );
		EXPECT_EQ ( mid.mA, 1.0f );
		mid.Add ( USColorVec ( 0.25f, 0, 0, 0 ));
		mid.Modulate ( USColorVec ( 2, 2, 2, 0.5f ));
		EXPECT_EQ ( mid.mR, 1.0f );
		EXPECT_EQ ( mid.mG, 0.5f );
		EXPECT_EQ ( mid.mA, 0.5f );
		EXPECT_NEAR ( white.GetLuma (), 1.0f, 1e-6f );
	}},

	{ "YUVRoundTripKeepsAlpha", [] {
		USColorVec c ( 0.8f, 0.3f, 0.1f, 0.4f );
		float y, u, v;
		c.GetYUV ( y, u, v );
		EXPECT_EQ ( y, c.GetLuma ());
		// SetYUV takes no alpha, so the colour is built with one that must survive the call.
		USColorVec back ( 0, 0, 0, 0.4f );
		back.SetYUV ( y, u, v );
		EXPECT_NEAR ( back.mR, 0.8f, 1e-4f );
		EXPECT_NEAR ( back.mG, 0.3f, 1e-4f );
		EXPECT_NEAR ( back.mB, 0.1f, 1e-4f );
		EXPECT_EQ ( back.mA, 0.4f );
	}},

	{ "AverageLerpPick", [] {
		// The weight counts out of 256 and the result rounds down: 255 * 128 / 256 is 127. Even
		// weight 255 stops short of the second colour, so 0 to 255 ends at 254 and 10 to 20 at 19.
		EXPECT_EQ ( USColor::LerpPacked ( Bytes ( 255, 0, 0, 255 ), Bytes ( 0, 0, 0, 255 ), 128 ), Bytes ( 127, 0, 0, 255 ));
		EXPECT_EQ ( USColor::LerpPacked ( Bytes ( 0, 10, 200, 0 ), Bytes ( 255, 20, 100, 255 ), 0 ), Bytes ( 0, 10, 200, 0 ));
		EXPECT_EQ ( USColor::LerpPacked ( Bytes ( 0, 10, 200, 0 ), Bytes ( 255, 20, 100, 255 ), 255 ), Bytes ( 254, 19, 100, 254 ));
		EXPECT_EQ ( USColor::BilerpPacked ( Bytes ( 0, 0, 0, 0 ), Bytes ( 255, 0, 0, 0 ), Bytes ( 0, 255, 0, 0 ), Bytes ( 255, 255, 0, 0 ), 128, 128 ), Bytes ( 127, 127, 0, 0 ));
		// Averages round down in each channel, with no carry into the next: 1 and 2 give 1, and
		// 255 with 255 stays 255. With four colours, 1019 / 4 gives 254 and 3 / 4 gives 0.
		EXPECT_EQ ( USColor::Average ( Bytes ( 255, 1, 2, 255 ), Bytes ( 255, 2, 4, 0 )), Bytes ( 255, 1, 3, 127 ));
		EXPECT_EQ ( USColor::Average4 ( Bytes ( 255, 0, 0, 255 ), Bytes ( 255, 0, 0, 255 ), Bytes ( 255, 0, 0, 255 ), Bytes ( 254, 3, 0, 255 )), Bytes ( 254, 0, 0, 255 ));
		// 127 still picks the near side and 128 the far one; x adds 1 to the index and y adds 2.
		EXPECT_EQ ( USColor::PickNearest ( 0, 1, 2, 3, 127, 128 ), 2u );
		EXPECT_EQ ( USColor::PickNearest ( 0, 1, 2, 3, 127, 127 ), 0u );
		EXPECT_EQ ( USColor::PickNearest ( 0, 1, 2, 3, 128, 0 ), 1u );
		EXPECT_EQ ( USColor::PickNearest ( 0, 1, 2, 3, 255, 255 ), 3u );
	}},

	{ "TheFiltersAreTheBlendAndThePickOfFourColours", [] {
		const u32 c [ 4 ] = { Bytes ( 0, 10, 200, 255 ), Bytes ( 255, 20, 100, 0 ), Bytes ( 30, 40, 50, 60 ), Bytes ( 70, 80, 90, 100 )};
		for ( u32 tx : { 0u, 127u, 128u, 255u }) {
			for ( u32 ty : { 0u, 127u, 128u, 255u }) {
				// The blend rounds down after each step, so the nesting matters: along x in both
				// rows first, then along y.
				EXPECT_EQ ( USColor::Bilerp ( c [ 0 ], c [ 1 ], c [ 2 ], c [ 3 ], ( u8 )tx, ( u8 )ty ),
					USColor::LerpPacked ( USColor::LerpPacked ( c [ 0 ], c [ 1 ], ( u8 )tx ), USColor::LerpPacked ( c [ 2 ], c [ 3 ], ( u8 )tx ), ( u8 )ty )) << tx << " " << ty;
				EXPECT_EQ ( USColor::Nearest ( c [ 0 ], c [ 1 ], c [ 2 ], c [ 3 ], ( u8 )tx, ( u8 )ty ), c [( tx >= 128 ? 1 : 0 ) + ( ty >= 128 ? 2 : 0 )]) << tx << " " << ty;
			}
		}
	}},

	{ "PremultiplyAlpha", [] {
		u32 pixels [ 2 ] = { Bytes ( 255, 255, 255, 255 ), Bytes ( 200, 100, 50, 128 )};
		USColor::PremultiplyAlpha ( pixels, USColor::RGBA_8888, 2 );
		// The product is divided by 256, so even opaque white drops to 254; alpha itself is
		// unchanged.
		EXPECT_EQ ( pixels [ 0 ], Bytes ( 254, 254, 254, 255 ));
		EXPECT_EQ ( pixels [ 1 ], Bytes ( 100, 50, 25, 128 ));

		u16 p4444 [ 1 ] = { 0xF8F8 };
		USColor::PremultiplyAlpha ( p4444, USColor::RGBA_4444, 1 );
		// In 4-bit channels with alpha 8, 15 * 8 / 16 gives 7 and 8 * 8 / 16 gives 4; the low
		// nibble is the alpha and stays 8.
		EXPECT_EQ ( p4444 [ 0 ], 0x7478 );
		u16 p5551 [ 2 ] = { 0x7FFF, 0x8421 };
		USColor::PremultiplyAlpha ( p5551, USColor::RGBA_5551, 2 );
		// One alpha bit means all or nothing: a clear bit zeroes the pixel, a set bit leaves it as
		// it was.
		EXPECT_EQ ( p5551 [ 0 ], 0 );
		EXPECT_EQ ( p5551 [ 1 ], 0x8421 );
		u16 p565 [ 1 ] = { 0x1234 };
		USColor::PremultiplyAlpha ( p565, USColor::RGB_565, 1 );
		EXPECT_EQ ( p565 [ 0 ], 0x1234 );
	}},

	{ "ConvertRunsAcrossChunks", [] {
		const u32 count = 3000;
		std::vector < u32 > source ( count );
		// An odd multiplier modulo 2^32 makes every pixel different, so a pixel skipped, repeated
		// or moved in the long run is noticed.
		for ( u32 i = 0; i < count; ++i ) source [ i ] = i * 2654435761u;
		std::vector < u8 > packed565 ( count * 2 );
		// The extra byte at the end must keep its 0xEE, which shows that the last 3-byte pixel is
		// not written as four bytes.
		std::vector < u8 > rgb ( count * 3 + 1, 0xEE );
		std::vector < u32 > back ( count );

		USColor::Convert ( packed565.data (), USColor::RGB_565, source.data (), USColor::RGBA_8888, count );
		USColor::Convert ( back.data (), USColor::RGBA_8888, packed565.data (), USColor::RGB_565, count );
		USColor::Convert ( rgb.data (), USColor::RGB_888, source.data (), USColor::RGBA_8888, count );
		for ( u32 i = 0; i < count; ++i ) {
			EXPECT_EQ ( back [ i ], USColor::ConvertToRGBA ( USColor::ConvertFromRGBA ( source [ i ], USColor::RGB_565 ), USColor::RGB_565 )) << i;
			EXPECT_EQ ( USColor::ReadRGBA ( &rgb [ i * 3 ], USColor::RGB_888 ), source [ i ] | 0xff000000 ) << i;
		}
		EXPECT_EQ ( rgb [ count * 3 ], 0xEE );

		// An unknown format, as source or as destination, must leave the destination as it was.
		std::vector < u32 > untouched ( 4, 7 );
		USColor::Convert ( untouched.data (), USColor::RGBA_8888, source.data (), 6, 4 );
		USColor::Convert ( untouched.data (), 6, source.data (), USColor::RGBA_8888, 4 );
		EXPECT_EQ ( untouched, std::vector < u32 > ( 4, 7 ));
	}},

	{ "PaletteToTrueColor", [] {
		u16 palette [ 16 ];
		// Entry 0 is 1, not 0, so a fourth pixel written by mistake would show in out [ 3 ].
		for ( u16 i = 0; i < 16; ++i ) palette [ i ] = ( u16 )( 0x1000 * i + 1 );
		const u8 index4 [ 2 ] = { 0x21, 0x0F };    // even pixel in the low nibble
		u16 out [ 4 ] = {};
		// Three pixels end in the middle of a byte: 0x21 gives entries 1 and 2, then only the low
		// nibble of 0x0F is used, giving entry 15.
		USPixel::ToTrueColor ( out, index4, palette, 3, USColor::RGBA_4444, USPixel::INDEX_4 );
		EXPECT_EQ ( out [ 0 ], palette [ 1 ]);
		EXPECT_EQ ( out [ 1 ], palette [ 2 ]);
		EXPECT_EQ ( out [ 2 ], palette [ 15 ]);
		EXPECT_EQ ( out [ 3 ], 0 );

		u16 palette256 [ 256 ];
		for ( u32 i = 0; i < 256; ++i ) palette256 [ i ] = ( u16 )( i * 3 );
		const u8 index8 [ 2 ] = { 200, 7 };
		USPixel::ToTrueColor ( out, index8, palette256, 2, USColor::RGBA_4444, USPixel::INDEX_8 );
		EXPECT_EQ ( out [ 0 ], 600 );
		EXPECT_EQ ( out [ 1 ], 21 );

		const u16 direct [ 2 ] = { 0xABCD, 0x1234 };
		// Truecolor pixels are copied without a lookup, so the palette may be null.
		USPixel::ToTrueColor ( out, direct, nullptr, 2, USColor::RGB_565, USPixel::TRUECOLOR );
		EXPECT_EQ ( out [ 1 ], 0x1234 );
		// A count of zero must simply return; nothing is compared afterwards.
		USPixel::ToTrueColor ( out, direct, nullptr, 0, USColor::RGB_565, USPixel::TRUECOLOR );
	}},
};

class USColorEdgeCases : public ::testing::TestWithParam < EdgeCase > {};

TEST_P ( USColorEdgeCases, Hold ) {
	GetParam ().mCheck ();
}

INSTANTIATE_TEST_SUITE_P ( Table, USColorEdgeCases, ::testing::ValuesIn ( kCases ), EdgeCaseName );

} // namespace
