/*
 * Tests the code that recognises texture files, works out their sizes, inflates them and finds
 * their mip levels, with no GL context needed. A generator writes valid TEX, DDS, PVR and KTX
 * files, and the tests then cut them short or edit single header fields. Functions that can fail
 * give a reason string, null on success, and leave the output buffer empty on failure. The order
 * of the tests follows a file on its way to the upload: recognise, size, inflate, check levels,
 * then walk them.
 */
#include "kgecore/image/KGETextureFormat.h"
#include "support/TextureFileWriter.h"
#include "uslscore/stream/USByteStream.h"

#include <GL/glew.h>
#include <gtest/gtest.h>

using namespace TextureFiles;

namespace {

typedef KGETextureFormat TF;

std::string WithDds ( KGEDdsHeader header, Layout layout ) {
	return Dds ( header, layout );
}

// The size is passed explicitly because texture data contains zero bytes, which would end a C
// string.
std::string Bytes ( const USDataBuffer::Bytes& bytes ) {
	return std::string (( const char* )bytes.Data (), bytes.Size ());
}

KGETexHeader TexHeaderOf ( const std::string& file ) {
	KGETexHeader header;
	// Uses EXPECT because ASSERT cannot be used in a function that returns a value.
	EXPECT_TRUE ( KGETexHeader::Read ( file.data (), file.size (), header ));
	return header;
}

} // namespace

//----------------------------------------------------------------//
TEST ( KGETextureFormat, RecognisesEachFormatOnlyWithItsWholeHeader ) {

	KGEDdsHeader noCaps = DdsHeader ( BGRA8, 4, 4, 1 );
	noCaps.mFlags &= ~KGEDdsHeader::DDSD_CAPS;
	KGEDdsHeader noPixelFormat = DdsHeader ( BGRA8, 4, 4, 1 );
	noPixelFormat.mFlags &= ~KGEDdsHeader::DDSD_PIXELFORMAT;
	// As long as a whole 52-byte PVR header, so it is the tag's place that decides and not the
	// size.
	std::string pvrAtZero = "PVR!" + std::string ( 48, '\0' );
	std::string ktxBigEndian = Ktx ( 8, 8, 1 );
	// The byte-order mark is at offset 12 and reads 0x04030201 in native order, stored as 01 02 03
	// 04. Changing its outer bytes makes it a mark the reader must refuse.
	ktxBigEndian [ 12 ] = 4;
	ktxBigEndian [ 15 ] = 1;

	// The cut files stand on both sides of the header lengths: 31 and 32 bytes for TEX, 127 for
	// DDS, whose header takes 128.
	struct Case { const char* name; std::string data; u32 type; };
	const Case cases [] = {
		{ "empty", "", TF::CTEX_TYPE_NONE },
		{ "31 bytes of TEX", Tex ({ 4, 4, KGETexHeader::TYPE_RGBA, 1 }).substr ( 0, 31 ), TF::CTEX_TYPE_NONE },
		{ "TEX header alone", Tex ({ 4, 4, KGETexHeader::TYPE_RGBA, 1 }).substr ( 0, 32 ), TF::CTEX_TYPE_TEX },
		{ "DDS", Dds ( BGRA8, 4, 4, 1 ), TF::CTEX_TYPE_DXT },
		{ "DDS of 127 bytes", Dds ( BGRA8, 4, 4, 1 ).substr ( 0, 127 ), TF::CTEX_TYPE_NONE },
		{ "DDS without DDSD_CAPS", WithDds ( noCaps, BGRA8 ), TF::CTEX_TYPE_NONE },
		{ "DDS without DDSD_PIXELFORMAT", WithDds ( noPixelFormat, BGRA8 ), TF::CTEX_TYPE_NONE },
		{ "PVR tag at 44", Pvr ( 4, 4, 0 ), TF::CTEX_TYPE_PVR },
		{ "PVR tag at 0", pvrAtZero, TF::CTEX_TYPE_NONE },
		{ "KTX", Ktx ( 8, 8, 1 ), TF::CTEX_TYPE_ETC1 },
		{ "KTX of another byte order", ktxBigEndian, TF::CTEX_TYPE_NONE },
		{ "PNG signature", "\x89PNG\r\n\x1a\n" + std::string ( 200, '\0' ), TF::CTEX_TYPE_NONE },
	};
	for ( const Case& c : cases ) {
		EXPECT_EQ ( TF::Recognize ( c.data.data (), c.data.size ()), c.type ) << c.name;
	}
	EXPECT_EQ ( TF::Recognize ( nullptr, 200 ), ( u32 )TF::CTEX_TYPE_NONE );
}

//----------------------------------------------------------------//
// Sizes come from the header alone, with the level rule of the upload:
// uncompressed levels below 4 x 4 take their true size.
TEST ( KGETextureFormat, FileSizesFollowTheHeaderAndTheUploadsLevelRule ) {

	// A TEX file that is only a header: right magic, no blocks, so its size is the 32 header
	// bytes.
	std::string emptyTex ( 32, '\0' );
	KGETexHeader blank = {};
	blank.mMagic = KGETexHeader::MAGIC;
	blank.Write ( &emptyTex [ 0 ]);

	// A size of 0 means that the generated file's own length is expected, since a deflated length
	// is not known beforehand. For 8 x 8 DXT1, level 0 has 2 x 2 blocks of 8 bytes, 32 in all; 4 x
	// 4, 2 x 2 and 1 x 1 each still take one whole block. The KTX sizes add a 4-byte length before
	// each level.
	struct Case { const char* name; u32 type; std::string file; u64 size; };
	const Case cases [] = {
		{ "TEX without blocks", TF::CTEX_TYPE_TEX, emptyTex, 32 },
		{ "TEX deflated", TF::CTEX_TYPE_TEX, Tex ({ 16, 8, KGETexHeader::TYPE_RGBA, 5, true, true }), 0 },
		{ "DDS 8 x 8 DXT1, 4 levels", TF::CTEX_TYPE_DXT, Dds ( DXT1, 8, 8, 4 ), 128 + 32 + 8 + 8 + 8 },
		{ "DDS 2 x 2 32 bits, 2 levels", TF::CTEX_TYPE_DXT, Dds ( BGRA8, 2, 2, 2 ), 128 + 16 + 4 },
		{ "DDS 5 x 3 24 bits, 3 levels", TF::CTEX_TYPE_DXT, Dds ( BGR8, 5, 3, 3 ), 128 + 45 + 6 + 3 },
		{ "DDS 2 x 2 DXT5, mip count 0", TF::CTEX_TYPE_DXT, Dds ( DXT5, 2, 2, 0 ), 128 + 16 },
		{ "PVR", TF::CTEX_TYPE_PVR, Pvr ( 8, 8, 100 ), 152 },
		{ "KTX 16 x 8, 3 levels", TF::CTEX_TYPE_ETC1, Ktx ( 16, 8, 3 ), 64 + ( 4 + 64 ) + ( 4 + 16 ) + ( 4 + 8 ) },
	};
	for ( const Case& c : cases ) {
		const char* reason = nullptr;
		u64 size = TF::GetFileSize ( c.type, c.file.data (), c.file.size (), reason );
		EXPECT_EQ ( size, c.size ? c.size : c.file.size ()) << c.name;
		EXPECT_EQ ( size, c.file.size ()) << c.name << ": the generator and the sizing agree";
		EXPECT_EQ ( reason, nullptr ) << c.name;
	}
}

//----------------------------------------------------------------//
TEST ( KGETextureFormat, HeadersThatDeclareNoUsableSizeGiveAReason ) {

	// 65536 x 65536 pixels of 4 bytes are 2^34 bytes, which 32-bit arithmetic would wrap to 0.
	KGEDdsHeader huge = DdsHeader ( BGRA8, 0x10000, 0x10000, 1 );
	std::string hugePvr = Pvr ( 4, 4, 0 );
	// Goes into the data length at offset 20. With the 52 header bytes added, a 32-bit sum would
	// wrap to a believable 36.
	u32 length = 0xfffffff0;
	memcpy ( &hugePvr [ 20 ], &length, 4 );

	// 8 x 8 has 4 levels at most: 8, 4, 2 and 1. The KTX that declares 5 is refused for that.
	struct Case { const char* name; u32 type; std::string header; };
	const Case cases [] = {
		{ "KTX with key-value data", TF::CTEX_TYPE_ETC1, Ktx ( 8, 8, 1, 16 ) },
		{ "KTX of zero width", TF::CTEX_TYPE_ETC1, Ktx ( 0, 8, 1 ) },
		{ "KTX with too many levels", TF::CTEX_TYPE_ETC1, Ktx ( 8, 8, 5 ) },
		{ "DDS beyond any texture", TF::CTEX_TYPE_DXT, HeaderBytes ( huge ) },
		{ "PVR beyond any texture", TF::CTEX_TYPE_PVR, hugePvr },
		{ "a short header", TF::CTEX_TYPE_TEX, "TEX " },
	};
	for ( const Case& c : cases ) {
		const char* reason = nullptr;
		// 0 is the answer for an unusable header, and the reason must come with it.
		EXPECT_EQ ( TF::GetFileSize ( c.type, c.header.data (), c.header.size (), reason ), 0u ) << c.name;
		EXPECT_NE ( reason, nullptr ) << c.name;
	}
}

//----------------------------------------------------------------//
TEST ( KGETextureFormat, LevelSizesCountWholeBlocksAndNeverWrap ) {

	const KGELevelLayout dxt1 = { 4, 8, 4 }, dxt5 = { 4, 4, 4 }, rgba = { 4, 1, 1 };
	// A 2 x 2 level still takes a whole 4 x 4 block: 16 texels at half a byte are 8 bytes for
	// DXT1, and at one byte 16 for DXT5.
	EXPECT_EQ ( TF::LevelSize ( 2, 2, dxt1 ), 8u );
	EXPECT_EQ ( TF::LevelSize ( 2, 2, dxt5 ), 16u );
	// Sides of 0 count as 1, which gives one texel of 4 bytes. The upload relies on this when the
	// shorter side of a long texture runs out first.
	EXPECT_EQ ( TF::LevelSize ( 0, 0, rgba ), 4u );
	// The true product is far beyond 64 bits, so the result stops at SATURATED. A wrapped one
	// could look small enough to fit the data.
	EXPECT_EQ ( TF::LevelSize ( 0xffffffff, 0xffffffff, { 0x1fffffff, 1, 1 }), TF::SATURATED );
	EXPECT_EQ ( TF::CountLevels ( 1, 1 ), 1u );
	// The longer side decides: 300, 150, 75, 37, 18, 9, 4, 2, 1 are 9 levels.
	EXPECT_EQ ( TF::CountLevels ( 4, 300 ), 9u );
	EXPECT_EQ ( TF::CountLevels ( 0, 0 ), 0u );
}

//----------------------------------------------------------------//
// Only deflated blocks are inflated; plain ones are copied byte for byte,
// and the result is the file the generator writes plainly.
TEST ( KGETextureFormat, TexBlocksInflateToThePlainFile ) {

	struct Case { const char* name; bool low; bool high; bool withHigh; };
	const Case cases [] = {
		{ "both deflated", true, true, true },
		{ "only the high mip deflated", false, true, true },
		{ "only the low mips deflated", true, false, true },
		{ "no high mip, low mips deflated", true, false, false },
	};
	for ( const Case& c : cases ) {
		// The two specs differ only in which blocks are deflated, so the inflated output must
		// equal the plain file, header included.
		TexSpec plainSpec = { 16, 8, KGETexHeader::TYPE_RGBA, 5, false, false, c.withHigh };
		TexSpec packedSpec = { 16, 8, KGETexHeader::TYPE_RGBA, 5, c.low, c.high, c.withHigh };
		std::string packed = Tex ( packedSpec );
		USDataBuffer::Bytes out;
		EXPECT_EQ ( KGETexHeader::Inflate ( packed.data (), packed.size (), out ), nullptr ) << c.name;
		EXPECT_EQ ( Bytes ( out ), Tex ( plainSpec )) << c.name;
	}

	std::string plain = Tex ({ 16, 8, KGETexHeader::TYPE_RGB, 5 });
	USDataBuffer::Bytes out;
	EXPECT_EQ ( KGETexHeader::Inflate ( plain.data (), plain.size (), out ), nullptr );
	// Success with an empty output means that there was nothing to inflate. A caller has to go on
	// with its input in that case, not with the output.
	EXPECT_EQ ( out.Size (), 0u ) << "plain data stays where it is";
}

//----------------------------------------------------------------//
TEST ( KGETextureFormat, BrokenTexBlocksAreRefusedWithAReason ) {

	std::string good = Tex ({ 16, 8, KGETexHeader::TYPE_RGBA, 5, true, true });
	KGETexHeader header = TexHeaderOf ( good );

	// Changes the header in a copy of the good file and leaves the blocks as they are, so the
	// declared sizes no longer match the data. The edits capture nothing, which lets them convert
	// to plain function pointers.
	auto edited = [ & ]( void ( *edit )( KGETexHeader& )) {
		KGETexHeader h = header;
		edit ( h );
		std::string file = good;
		h.Write ( &file [ 0 ]);
		return file;
	};
	std::string corrupt = good;
	// Offsets 40 and 41 are past the 32-byte header, so the header stays valid and the damage
	// shows only while inflating.
	corrupt [ 40 ] ^= 0x55;
	corrupt [ 41 ] ^= 0xff;

	// Declared sizes are tried one way and the other: too small would overrun the space set aside,
	// too large would leave its end unfilled. 0xfffffff0 is more than deflate can produce from so
	// few bytes.
	struct Case { const char* name; std::string file; };
	const Case cases [] = {
		{ "not TEX", "DDS " + good.substr ( 4 ) },
		{ "truncated", good.substr ( 0, good.size () - 1 ) },
		{ "low mips inflating to more", edited ([]( KGETexHeader& h ) { h.mLowMipsSize.mUncompressedSize -= 1; }) },
		{ "low mips inflating to less", edited ([]( KGETexHeader& h ) { h.mLowMipsSize.mUncompressedSize += 1; }) },
		{ "high mip inflating to more", edited ([]( KGETexHeader& h ) { h.mHighMipSize.mUncompressedSize -= 4; }) },
		{ "a size no deflate reaches", edited ([]( KGETexHeader& h ) { h.mHighMipSize.mUncompressedSize = 0xfffffff0; }) },
		{ "an absent block with bytes", edited ([]( KGETexHeader& h ) { h.mLowMipsSize.mCompressedSize = 0; }) },
		{ "corrupt deflate data", corrupt },
	};
	for ( const Case& c : cases ) {
		USDataBuffer::Bytes out;
		EXPECT_NE ( KGETexHeader::Inflate ( c.file.data (), c.file.size (), out ), nullptr ) << c.name;
		// Some of these fail after inflating has begun, and even then no partial data may be left
		// in the output.
		EXPECT_EQ ( out.Size (), 0u ) << c.name;
	}
}

//----------------------------------------------------------------//
// What the upload reads is checked against the data before it reads.
TEST ( KGETextureFormat, LevelChecksFindEveryLevelInsideItsBlock ) {

	std::string tex = Tex ({ 8, 8, KGETexHeader::TYPE_DXT1, 4 });
	KGETexHeader texHeader = TexHeaderOf ( tex );
	EXPECT_EQ ( texHeader.CheckLevels ( tex.size ()), nullptr );
	// Without the high mip the file has no level 0, and the check must accept the remaining levels
	// on their own.
	std::string withoutHighMip = Tex ({ 8, 8, KGETexHeader::TYPE_RGB, 3, false, false, false });
	EXPECT_EQ ( TexHeaderOf ( withoutHighMip ).CheckLevels ( withoutHighMip.size ()), nullptr );

	// Each edit breaks one thing in a valid 8 x 8 DXT1 header. At width 16, level 0 would need 4 x
	// 2 blocks, 64 bytes, while its block holds 32. Differing compressed and uncompressed sizes
	// mark a block as still deflated, and levels cannot be read from it.
	struct TexCase { const char* name; void ( *edit )( KGETexHeader& ); };
	const TexCase texCases [] = {
		{ "unknown type", []( KGETexHeader& h ) { h.mType = 9; }},
		{ "zero width", []( KGETexHeader& h ) { h.mWidth = 0; }},
		{ "no levels", []( KGETexHeader& h ) { h.mNumMipMaps = 0; }},
		{ "deflated blocks", []( KGETexHeader& h ) { h.mLowMipsSize.mUncompressedSize += 8; }},
		{ "a wider level 0", []( KGETexHeader& h ) { h.mWidth = 16; }},
		{ "a larger type", []( KGETexHeader& h ) { h.mType = KGETexHeader::TYPE_RGBA; }},
		{ "blocks past the data", []( KGETexHeader& h ) { h.mHighMipSize = { 4096, 4096 }; }},
	};
	for ( const TexCase& c : texCases ) {
		KGETexHeader h = texHeader;
		c.edit ( h );
		EXPECT_NE ( h.CheckLevels ( tex.size ()), nullptr ) << c.name;
	}

	// Levels of 4 x 2, 2 x 1 and 1 x 1 at 4 bytes a pixel take 32 + 8 + 4 bytes. A 4 x 2 texture
	// has no fourth level, which is why a count of 4 is refused below.
	std::string dds = Dds ( BGRA8, 4, 2, 3 );
	KGEDdsHeader ddsHeader;
	ASSERT_TRUE ( KGEDdsHeader::Read ( dds.data (), dds.size (), ddsHeader ));
	EXPECT_EQ ( ddsHeader.CheckLevels ( dds.size ()), nullptr );
	EXPECT_NE ( ddsHeader.CheckLevels ( dds.size () - 1 ), nullptr ) << "the last level short by a byte";

	// The height of 0x40000000 gives 2^30 rows of 16 bytes, 2^34 in all; cut to 32 bits that is 0
	// and would seem to fit.
	struct DdsCase { const char* name; void ( *edit )( KGEDdsHeader& ); };
	const DdsCase ddsCases [] = {
		{ "zero width", []( KGEDdsHeader& h ) { h.mWidth = 0; }},
		{ "too many mip levels", []( KGEDdsHeader& h ) { h.mMipMapCount = 4; }},
		{ "a billion mip levels", []( KGEDdsHeader& h ) { h.mMipMapCount = 1000000000; }},
		{ "a height past the data", []( KGEDdsHeader& h ) { h.mHeight = 0x40000000; }},
	};
	for ( const DdsCase& c : ddsCases ) {
		KGEDdsHeader h = ddsHeader;
		c.edit ( h );
		EXPECT_NE ( h.CheckLevels ( dds.size ()), nullptr ) << c.name;
	}
}

//----------------------------------------------------------------//
TEST ( KGETextureFormat, DdsFormatsMapToTheirUploadOrToNone ) {

	// glFormat 0 stands for a header without a matching format, for which GetFormat returns null.
	struct Case { const char* name; KGEDdsHeader header; u32 glFormat; };
	KGEDdsHeader atc = DdsHeader ( DXT1, 4, 4, 1 );
	memcpy ( &atc.mFourCC, "ATC ", 4 );
	KGEDdsHeader bits8 = DdsHeader ( BGR8, 4, 4, 1 );
	// Only the bit count changes, so a match must look at the count as well as at the masks.
	bits8.mRGBBitCount = 8;
	KGEDdsHeader otherMasks = DdsHeader ( RGB565, 4, 4, 1 );
	// A green mask of five bits where 565 has six, 0x07E0. Both are 16 bits wide, so only the
	// masks tell them apart.
	otherMasks.mGBitMask = 0x03E0;
	const Case cases [] = {
		{ "32 bits with alpha", DdsHeader ( BGRA8, 4, 4, 1 ), GL_RGBA8 },
		{ "32 bits", DdsHeader ( BGRX8, 4, 4, 1 ), GL_RGB8 },
		{ "24 bits", DdsHeader ( BGR8, 4, 4, 1 ), GL_RGB8 },
		{ "5551", DdsHeader ( RGBA5551, 4, 4, 1 ), GL_RGB5_A1 },
		{ "565", DdsHeader ( RGB565, 4, 4, 1 ), GL_RGB },
		{ "DXT1", DdsHeader ( DXT1, 4, 4, 1 ), GL_COMPRESSED_RGBA_S3TC_DXT1_EXT },
		{ "DXT3", DdsHeader ( DXT3, 4, 4, 1 ), GL_COMPRESSED_RGBA_S3TC_DXT3_EXT },
		{ "DXT5", DdsHeader ( DXT5, 4, 4, 1 ), GL_COMPRESSED_RGBA_S3TC_DXT5_EXT },
		{ "ATC", atc, 0 },
		{ "8 bits", bits8, 0 },
		{ "16 bits of other masks", otherMasks, 0 },
	};
	for ( const Case& c : cases ) {
		const KGEDdsHeader::Format* format = c.header.GetFormat ();
		EXPECT_EQ ( format ? format->mGLFormat : 0, c.glFormat ) << c.name;
	}
}

//----------------------------------------------------------------//
TEST ( KGETextureFormat, GzipInflatesWithinItsTrailer ) {

	std::string file = Tex ({ 16, 16, KGETexHeader::TYPE_RGB, 5 });
	std::string zipped = Gzip ( file );
	USDataBuffer::Bytes out;
	ASSERT_EQ ( TF::InflateGzip ( zipped.data (), zipped.size (), out ), nullptr );
	EXPECT_EQ ( Bytes ( out ), file );

	std::string corrupt = zipped;
	corrupt [ zipped.size () / 2 ] ^= 0x5a;
	std::string shortTrailer = zipped;
	// A gzip file ends with the CRC and then the inflated length in 4 little-endian bytes. The
	// byte at size - 4 is the lowest, so this edit moves the length by one.
	shortTrailer [ zipped.size () - 4 ] -= 1;
	std::string longTrailer = zipped;
	longTrailer [ zipped.size () - 4 ] += 1;
	std::string hugeTrailer = zipped;
	// The highest byte of the length: the file now claims about 2 GB, which so little input cannot
	// inflate to.
	hugeTrailer [ zipped.size () - 1 ] = 0x7f;

	// Cutting 6 bytes leaves 2 of the 8 trailer bytes. In the doubled file the trailer describes
	// the second member alone, so the output of both would not match it; it is refused.
	struct Case { const char* name; std::string data; };
	const Case cases [] = {
		{ "not gzip", file },
		{ "corrupt", corrupt },
		{ "truncated", zipped.substr ( 0, zipped.size () - 6 ) },
		{ "a trailer declaring less", shortTrailer },
		{ "a trailer declaring more", longTrailer },
		{ "a trailer beyond what deflate can give", hugeTrailer },
		{ "empty", Gzip ( "" ) },
		{ "a second member after the first", zipped + zipped },
	};
	for ( const Case& c : cases ) {
		USDataBuffer::Bytes none;
		EXPECT_NE ( TF::InflateGzip ( c.data.data (), c.data.size (), none ), nullptr ) << c.name;
		EXPECT_EQ ( none.Size (), 0u ) << c.name;
	}
}

//----------------------------------------------------------------//
TEST ( KGETextureFormat, StreamsGiveWholeFilesOrNothing ) {

	std::string deflated = Tex ({ 16, 8, KGETexHeader::TYPE_RGBA, 5, true, true });
	std::string dds = Dds ( DXT3, 8, 8, 4 );
	std::string ktx = Ktx ( 16, 16, 2 );
	std::string pvr = Pvr ( 8, 8, 40 );
	// 8192 x 8192 pixels of 4 bytes are 256 MB, while the stream holds 72 bytes after the header.
	KGEDdsHeader liar = DdsHeader ( BGRA8, 8192, 8192, 1 );

	// read says whether the stream gave no reason for failure. The PNG has type NONE with read
	// true: a file that is no texture is not an error, unlike a texture that is cut short or
	// unusable.
	struct Case { const char* name; std::string data; u32 type; bool read; };
	const Case cases [] = {
		{ "deflated TEX, kept as stored", deflated + "tail", TF::CTEX_TYPE_TEX, true },
		{ "DDS", dds, TF::CTEX_TYPE_DXT, true },
		{ "KTX", ktx, TF::CTEX_TYPE_ETC1, true },
		{ "PVR", pvr, TF::CTEX_TYPE_PVR, true },
		{ "truncated DDS", dds.substr ( 0, dds.size () - 1 ), TF::CTEX_TYPE_NONE, false },
		{ "truncated PVR", pvr.substr ( 0, 60 ), TF::CTEX_TYPE_NONE, false },
		{ "a header claiming 256 MB", HeaderBytes ( liar ) + std::string ( 72, '\0' ), TF::CTEX_TYPE_NONE, false },
		{ "KTX with key-value data", Ktx ( 8, 8, 1, 8 ), TF::CTEX_TYPE_NONE, false },
		{ "a PNG", "\x89PNG\r\n\x1a\n" + std::string ( 100, '\0' ), TF::CTEX_TYPE_NONE, true },
	};
	for ( const Case& c : cases ) {
		// SetBuffer takes writable memory, so the stream gets its own copy of the constant case
		// data.
		std::string bytes = c.data;
		USByteStream stream;
		stream.SetBuffer ( &bytes [ 0 ], ( u32 )bytes.size (), ( u32 )bytes.size ());
		USDataBuffer::Bytes out;
		const char* reason = nullptr;
		EXPECT_EQ ( TF::ReadFromStream ( stream, out, reason ), c.type ) << c.name;
		EXPECT_EQ ( reason == nullptr, c.read ) << c.name;
		if ( c.type != TF::CTEX_TYPE_NONE ) {
			const char* ignored;
			// Just the size declared by the header is taken, so "tail" after the TEX file is left
			// out.
			EXPECT_EQ ( out.Size (), TF::GetFileSize ( c.type, c.data.data (), c.data.size (), ignored )) << c.name;
			// Equal to the start of the input, which also shows that the deflated TEX was not
			// inflated on the way.
			EXPECT_EQ ( Bytes ( out ), c.data.substr ( 0, out.Size ())) << c.name;
		}
		else {
			EXPECT_EQ ( out.Size (), 0u ) << c.name;
		}
	}
}

//----------------------------------------------------------------//
// The level walk the upload follows finds each level's own bytes.
TEST ( KGETextureFormat, LevelWalksFindEachLevelsBytes ) {

	// levels is the count the walk should give, not the one in the file: the 4 x 4 TEX declares 5
	// levels, but the walk ends at 1 x 1, after 3.
	struct Case { const char* name; std::string file; Layout layout; u32 width; u32 height; u32 levels; };
	const Case cases [] = {
		{ "TEX RGBA", Tex ({ 16, 8, KGETexHeader::TYPE_RGBA, 5 }), RGBA8, 16, 8, 5 },
		{ "TEX DXT5", Tex ({ 16, 16, KGETexHeader::TYPE_DXT5, 5 }), DXT5, 16, 16, 5 },
		{ "TEX over-long chain", Tex ({ 4, 4, KGETexHeader::TYPE_RGB, 5 }), RGB8, 4, 4, 3 },
		{ "DDS 565", Dds ( RGB565, 8, 2, 4 ), RGB565, 8, 2, 4 },
		{ "DDS DXT1", Dds ( DXT1, 8, 8, 4 ), DXT1, 8, 8, 4 },
	};
	for ( const Case& c : cases ) {
		KGETextureLevels levels;
		KGETexHeader tex;
		KGEDdsHeader dds;
		// Each Read accepts only its own format, so one of the two fills levels. If neither did,
		// the list would stay empty and the count below would fail.
		if ( KGETexHeader::Read ( c.file.data (), c.file.size (), tex )) levels = tex.GetLevels ();
		if ( KGEDdsHeader::Read ( c.file.data (), c.file.size (), dds )) levels = dds.GetLevels ();
		ASSERT_EQ ( levels.size (), c.levels ) << c.name;
		for ( const KGETextureLevel& level : levels ) {
			// A short side shifts down to 0 before the long one ends: for 8 x 2, level 2 asks for
			// 2 x 0. The generator is given that 0 as it is.
			std::string want = Level ( c.layout, c.width >> level.mLevel, c.height >> level.mLevel, level.mLevel );
			// mOffset counts from the start of the file, header included, so it can index the file
			// directly.
			EXPECT_EQ ( c.file.substr ( level.mOffset, level.mSize ), want ) << c.name << " level " << level.mLevel;
		}
	}
}
