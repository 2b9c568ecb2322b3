/*
 * Tests KGEImage on pixels, rectangles, copies, PNG writing and loading. The fixture writes a set
 * of good and damaged PNG and JPEG files into a temporary folder before each test, for the Lua
 * scripts to load by name. The C++ tests build their images in memory instead and look at packed
 * bytes, clipping results and refused input directly. The two PNG helpers assemble files by hand,
 * which allows headers whose sizes have no pixel data behind them.
 */
#include "kgecore/data/KGEDataBuffer.h"
#include "kgecore/image/KGEImage.h"
#include "support/ImageFixtures.h"
#include "support/TempFolderScriptFixture.h"
#include "uslscore/stream/USByteStream.h"
#include "uslscore/stream/USMemStream.h"

#include <zlib.h>

#include <fstream>
#include <sstream>

namespace {

//----------------------------------------------------------------//
// A PNG chunk: length, type, data and CRC.
std::string PngChunk ( const char* type, const std::string& data ) {
	// PNG numbers are big-endian, so the bytes go out from the top: a length of 16 becomes 00 00
	// 00 10.
	std::string chunk;
	u32 length = ( u32 )data.size ();
	for ( int shift = 24; shift >= 0; shift -= 8 ) chunk += ( char )( length >> shift );
	chunk += std::string ( type, 4 ) + data;
	// The CRC covers the type and the data but not the length, hence the 4 bytes skipped at the
	// front.
	u32 crc = ( u32 )crc32 ( 0, ( const Bytef* )chunk.data () + 4, ( uInt )( chunk.size () - 4 ));
	for ( int shift = 24; shift >= 0; shift -= 8 ) chunk += ( char )( crc >> shift );
	return chunk;
}

//----------------------------------------------------------------//
// The start of a PNG: its header and the first data chunk's length and
// type, enough for the reader to size the image.
std::string PngHeader ( u32 width, u32 height, u8 depth, u8 colorType, const std::string& extra = "" ) {
	std::string header;
	for ( u32 value : { width, height }) {
		for ( int shift = 24; shift >= 0; shift -= 8 ) header += ( char )( value >> shift );
	}
	// Depth, colour type and three zeros for compression, filter and interlace bring the header to
	// the 13 bytes that IHDR requires.
	header += std::string ({ ( char )depth, ( char )colorType, 0, 0, 0 });
	// The explicit lengths keep the zero bytes, at which a plain C string would end. The data
	// chunk announces 16 bytes that never follow.
	return std::string ( "\x89PNG\r\n\x1a\n", 8 ) + PngChunk ( "IHDR", header ) + extra + std::string ( "\0\0\0\x10IDAT", 8 );
}

//================================================================//
// KGEImageTest
//================================================================//
// Images with PNG and JPEG files made by the test in the working folder;
// scripts read logged ( text ) and clearLog ().
class KGEImageTest : public TempFolderScriptFixture {
protected:

	void SetUp () override {
		TempFolderScriptFixture::SetUp ();
		// A failed ASSERT in the base SetUp only leaves that function, so the failure has to be
		// asked for here.
		if ( HasFatalFailure ()) return;
		RegisterClass < KGEImage >();
		RegisterClass < KGEDataBuffer >();
		RegisterLogFunctions ();

		const struct { const char* mName; PngSpec mSpec; } pngs [] = {
			{ "grey.png",           { 3, 2, PNG_COLOR_TYPE_GRAY, 8, false, 0, 0 }},
			{ "grey2.png",          { 3, 2, PNG_COLOR_TYPE_GRAY, 2, false, 0, 0 }},
			{ "rgb.png",            { 3, 2, PNG_COLOR_TYPE_RGB, 8, false, 0, 0 }},
			{ "rgba.png",           { 3, 2, PNG_COLOR_TYPE_RGB_ALPHA, 8, false, 0, 0 }},
			{ "rgb16.png",          { 3, 2, PNG_COLOR_TYPE_RGB, 16, false, 0, 0 }},
			{ "pal4t.png",          { 3, 2, PNG_COLOR_TYPE_PALETTE, 4, false, 16, 5 }},
			{ "pal8.png",           { 5, 3, PNG_COLOR_TYPE_PALETTE, 8, false, 40, 0 }},
			{ "interlaced.png",     { 9, 9, PNG_COLOR_TYPE_RGB, 8, true, 0, 0 }},
			{ "interlaced4.png",    { 9, 9, PNG_COLOR_TYPE_PALETTE, 4, true, 16, 16 }},
			{ "greyalpha.png",      { 3, 2, PNG_COLOR_TYPE_GRAY_ALPHA, 8, false, 0, 0 }},
			{ "wide.png",           { 100, 60, PNG_COLOR_TYPE_RGB, 8, false, 0, 0 }},
		};
		for ( const auto& png : pngs ) {
			ASSERT_TRUE ( mTemp.Write ( png.mName, MakePng ( png.mSpec ))) << png.mName;
		}
		const struct { const char* mName; JpegSpec mSpec; } jpegs [] = {
			{ "rgb.jpg",            { 16, 16, JCS_RGB, { 200, 100, 50, 0 }, false, false }},
			{ "grey.jpg",           { 16, 8, JCS_GRAYSCALE, { 77, 0, 0, 0 }, false, false }},
			{ "cmyk.jpg",           { 8, 8, JCS_CMYK, { 10, 20, 30, 40 }, false, false }},
			{ "progressive.jpg",    { 24, 16, JCS_RGB, { 30, 60, 90, 0 }, false, true }},
			{ "pattern.jpg",        { 100, 60, JCS_RGB, { 0, 0, 0, 0 }, true, false }},
		};
		for ( const auto& jpeg : jpegs ) {
			ASSERT_TRUE ( mTemp.Write ( jpeg.mName, MakeJpeg ( jpeg.mSpec ))) << jpeg.mName;
		}

		// damaged and hostile files
		std::string rgb = MakePng ({ 3, 2, PNG_COLOR_TYPE_RGB, 8, false, 0, 0 });
		std::string badCrc = rgb;
		// The end chunk is 12 bytes: length, type and CRC with no data. The 13th byte from the end
		// is therefore the last one of the CRC before it.
		badCrc [ badCrc.size () - 13 ] ^= 0x40;        // the data chunk's CRC, before the end chunk
		std::string pattern = MakeJpeg ({ 100, 60, JCS_RGB, { 0, 0, 0, 0 }, true, false });
		// Begins with the JPEG start marker, so the file passes for a JPEG until its contents are
		// parsed. The bytes after it come from a formula and are the same on each run.
		std::string garbage = "\xff\xd8\xff\xe0";
		for ( int i = 0; i < 300; ++i ) garbage += ( char )(( i * 131 ) ^ ( i >> 3 ));
		ASSERT_TRUE ( mTemp.Write ( "truncated.png", rgb.substr ( 0, rgb.size () / 2 )));
		ASSERT_TRUE ( mTemp.Write ( "badcrc.png", badCrc ));
		// 100000 x 100000 pixels of 3 bytes come to 30,000,000,000 bytes, more than 32 bits can
		// count.
		ASSERT_TRUE ( mTemp.Write ( "huge.png", PngHeader ( 100000, 100000, 8, PNG_COLOR_TYPE_RGB )));
		// 16384 x 16384 pixels of 4 bytes are 2^30 bytes, which still fits 32 bits, but counted in
		// bits the image is 2^33 and does not.
		ASSERT_TRUE ( mTemp.Write ( "overflow.png", PngHeader ( 16384, 16384, 8, PNG_COLOR_TYPE_RGB_ALPHA )));
		// One entry more than the 256 that a PNG palette may hold.
		ASSERT_TRUE ( mTemp.Write ( "palette257.png", PngHeader ( 2, 2, 8, PNG_COLOR_TYPE_PALETTE, PngChunk ( "PLTE", std::string ( 257 * 3, '\x40' )))));
		ASSERT_TRUE ( mTemp.Write ( "garbage.jpg", garbage ));
		ASSERT_TRUE ( mTemp.Write ( "truncated.jpg", pattern.substr ( 0, pattern.size () * 6 / 10 )));
		ASSERT_TRUE ( mTemp.Write ( "notimage.png", "hello" ));
	}

	void ScriptFile ( const char* name ) {
		std::string path = std::string ( IMAGE_SCRIPT_DIR ) + name;
		std::ifstream file ( path );
		// Ends only this helper when the script is absent; the test is still marked as failed,
		// with the path in the message.
		ASSERT_TRUE ( file.good ()) << path;
		std::stringstream text;
		text << file.rdbuf ();
		Script ( text.str ());
	}
};

//----------------------------------------------------------------//
TEST_F ( KGEImageTest, PixelsAndRectanglesScript ) {
	ScriptFile ( "image.lua" );
}

//----------------------------------------------------------------//
TEST_F ( KGEImageTest, FilesScript ) {
	ScriptFile ( "image_files.lua" );
}

//----------------------------------------------------------------//
// Odd x lives in the high half-byte of an INDEX_4 row's byte.
TEST_F ( KGEImageTest, HalfBytePixelsKeepTheirNeighbours ) {

	KGEImage image;
	ASSERT_TRUE ( image.Init ( 5, 2, USColor::RGBA_8888, USPixel::INDEX_4 ));
	// Five half-bytes take two and a half bytes, rounded up to 3.
	EXPECT_EQ ( image.GetRowSize (), 3u );
	image.SetPixel ( 2, 1, 0x0a );
	// Only the low half-byte of 0x1c fits, so 0xc is stored. It goes above the 0xa of x 2, and
	// byte 1 becomes 0xca.
	image.SetPixel ( 3, 1, 0x1c );
	// x 5 is outside the width, but its half-byte would still fall within the row's last byte. The
	// write must be dropped, not land in that spare half.
	image.SetPixel ( 5, 1, 0x0f );
	const u8* row = ( const u8* )image.GetRowAddr ( 1 );
	EXPECT_EQ ( row [ 1 ], 0xca );
	EXPECT_EQ ( row [ 2 ], 0x00 );
	EXPECT_EQ ( image.GetPixel ( 3, 1 ), 0x0cu );

	image.SetPaletteColor ( 12, 0x11223344 );
	// A 4-bit palette ends at index 15, so this write is ignored and the read below gives 0.
	image.SetPaletteColor ( 16, 0x55555555 );
	EXPECT_EQ ( image.GetColor ( 3, 1 ), 0x11223344u );
	EXPECT_EQ ( image.GetPaletteColor ( 16 ), 0u );

	// clearing x 3 .. 4 leaves x 2 in the same byte
	image.ClearRect ({ 3, 5, 0, 2 });
	EXPECT_EQ ( row [ 1 ], 0x0a );
}

//----------------------------------------------------------------//
// Clipping by either start and by either image's far edges.
TEST_F ( KGEImageTest, CopyBitsClipsToBothImages ) {

	// mRow0 is the destination row expected after the copy, one digit per pixel. With a source x
	// of -1 and width 3, the first column has no source, so pixels 1 and 2 land at x 1 and 2:
	// "0120".
	struct Case { int mSrcX, mSrcY, mDestX, mDestY, mWidth, mHeight; const char* mRow0; };
	const Case cases [] = {
		{ 0, 0, 0, 0, 4, 4, "1234" },
		{ 1, 0, 0, 0, 9, 1, "2340" },
		{ -1, 0, 0, 0, 3, 1, "0120" },
		{ 0, 0, -2, 0, 4, 1, "3400" },
		{ 0, 0, 2, 0, 4, 1, "0012" },
		{ 4, 0, 0, 0, 4, 1, "0000" },
		{ 0, 0, 0, 0, 0, 1, "0000" },
		{ 0, -1, 0, 0, 4, 2, "1234" },
	};
	for ( const Case& test : cases ) {
		KGEImage source;
		KGEImage dest;
		ASSERT_TRUE ( source.Init ( 4, 4, USColor::A_8, USPixel::TRUECOLOR ));
		ASSERT_TRUE ( dest.Init ( 4, 4, USColor::A_8, USPixel::TRUECOLOR ));
		// Source values start at 1, so a 0 in the result means that the pixel was not written.
		for ( u32 x = 0; x < 4; ++x ) source.SetPixel ( x, 0, x + 1 );
		dest.CopyBits ( source, test.mSrcX, test.mSrcY, test.mDestX, test.mDestY, test.mWidth, test.mHeight );
		std::string row;
		// With a source y of -1, the first row copied is outside the source, and source row 0
		// lands on destination row 1.
		for ( u32 x = 0; x < 4; ++x ) row += ( char )( '0' + dest.GetPixel ( x, test.mSrcY < 0 ? 1 : 0 ));
		EXPECT_EQ ( row, test.mRow0 ) << test.mSrcX << " " << test.mDestX << " " << test.mWidth;
	}

	// Images of different colour formats are not converted: the copy leaves the destination as it
	// was.
	KGEImage other;
	ASSERT_TRUE ( other.Init ( 4, 4, USColor::RGB_888, USPixel::TRUECOLOR ));
	KGEImage dest;
	ASSERT_TRUE ( dest.Init ( 4, 4, USColor::A_8, USPixel::TRUECOLOR ));
	other.SetPixel ( 0, 0, 0xffffff );
	dest.CopyBits ( other, 0, 0, 0, 0, 4, 4 );
	EXPECT_EQ ( dest.GetPixel ( 0, 0 ), 0u );
}

//----------------------------------------------------------------//
// RGBA4444 and indexed images go out as 8-bit RGBA; RGB565 is refused;
// a stream that refuses bytes fails the write.
TEST_F ( KGEImageTest, WritePngExpandsWhatPngCannotHold ) {

	KGEImage image;
	ASSERT_TRUE ( image.Init ( 2, 1, USColor::RGBA_4444, USPixel::TRUECOLOR ));
	// Four bits per channel cannot keep this value exactly, so the loaded image is compared with
	// what this one returns, not with the literal.
	image.SetColor ( 0, 0, 0x80ff2211 );
	USMemStream stream;
	ASSERT_TRUE ( image.WritePNG ( stream ));
	// Writing left the cursor at the end of the stream; loading reads from the cursor.
	stream.Seek ( 0, SEEK_SET );
	KGEImage back;
	back.Load ( stream, 0 );
	EXPECT_EQ ( back.GetColorFormat (), ( u32 )USColor::RGBA_8888 );
	EXPECT_EQ ( back.GetColor ( 0, 0 ), image.GetColor ( 0, 0 ));
	EXPECT_EQ ( back.GetColor ( 1, 0 ), 0u );

	KGEImage wide;
	ASSERT_TRUE ( wide.Init ( 2, 1, USColor::RGB_565, USPixel::TRUECOLOR ));
	USMemStream refused;
	EXPECT_FALSE ( wide.WritePNG ( refused ));

	// 16 bytes have room for the 8-byte PNG signature but not for the header chunk after it, so
	// the write fails part of the way.
	u8 small [ 16 ];
	USByteStream full;
	full.SetBuffer ( small, sizeof ( small ), 0 );
	EXPECT_FALSE ( image.WritePNG ( full ));
}

//----------------------------------------------------------------//
// A data buffer's bytes load like a file's; any other bytes leave the
// image empty.
TEST_F ( KGEImageTest, LoadsFromDataBuffers ) {

	std::string png = MakePng ({ 3, 2, PNG_COLOR_TYPE_RGB, 8, false, 0, 0 });
	USDataBuffer buffer;
	buffer.SetBytes ( png.data (), ( u32 )png.size ());
	KGEImage image;
	// QUANTIZE turns the 24-bit pixels into 16-bit RGB_565 while loading.
	image.LoadFromBuffer ( buffer, KGEImage::QUANTIZE );
	EXPECT_EQ ( image.GetWidth (), 3u );
	EXPECT_EQ ( image.GetColorFormat (), ( u32 )USColor::RGB_565 );

	// Uses the image that already holds 3 x 2 pixels, so a failed load must also drop the old
	// contents.
	USDataBuffer empty;
	image.LoadFromBuffer ( empty, 0 );
	EXPECT_FALSE ( image.IsOK ());
}

} // namespace
