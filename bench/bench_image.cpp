// Images: converting the colours of a 1024 x 1024 image against a plain
// conversion loop, and loading a 512 x 512 PNG and JPEG through the engine's
// streams against libpng and libjpeg reading the same bytes from memory
// directly. Ratios of time are printed at the end.

#include "RatioReporter.h"
#include "kgecore/image/KGEImage.h"
#include "support/ImageFixtures.h"
#include "uslscore/stream/USByteStream.h"

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

namespace {

const u32 CONVERT_SIDE = 1024;
const int LOAD_SIDE = 512;

// The inputs for the benchmarks here: one raw image and two encoded files. Both sides of a
// comparison take the same member, so their times differ only by the code that handles it.
struct Fixture {
	KGEImage        mImage;
	std::string     mPng;
	std::string     mJpeg;

	Fixture () {
		this->mImage.Init ( CONVERT_SIDE, CONVERT_SIDE, USColor::RGBA_8888, USPixel::TRUECOLOR );
		for ( u32 y = 0; y < CONVERT_SIDE; ++y ) {
			for ( u32 x = 0; x < CONVERT_SIDE; ++x ) {
				// The products wrap modulo 2^32, which spreads values over the four bytes; the
				// conversions therefore work on varied colours instead of one flat fill.
				this->mImage.SetPixel ( x, y, ( x * 2654435761u ) ^ ( y * 40503u ));
			}
		}
		// Eight-bit RGBA gives four bytes a pixel, the size LibpngDirect allots for its rows.
		// Changing the format here means changing that buffer too.
		this->mPng = MakePng ({ LOAD_SIDE, LOAD_SIDE, PNG_COLOR_TYPE_RGB_ALPHA, 8, false, 0, 0 });
		this->mJpeg = MakeJpeg ({ LOAD_SIDE, LOAD_SIDE, JCS_RGB, { 0, 0, 0, 0 }, true, false });
	}
};

Fixture& GetFixture () {
	// Built on the first call and kept until exit. Callers fetch it before their timing loops, so
	// the encoding is not measured.
	static Fixture fixture;
	return fixture;
}

//----------------------------------------------------------------//
void ConvertColors ( benchmark::State& state ) {
	const KGEImage& source = GetFixture ().mImage;
	KGEImage converted;
	for ( auto _ : state ) {
		converted.ConvertColors ( source, USColor::RGB_565 );
		benchmark::DoNotOptimize ( converted.GetBitmap ());
	}
}

//----------------------------------------------------------------//
// The same conversion written out for this one pair of formats.
void ConvertLoop ( benchmark::State& state ) {
	const KGEImage& source = GetFixture ().mImage;
	std::vector < u16 > converted ( CONVERT_SIDE * CONVERT_SIDE );
	const u32* pixels = ( const u32* )source.GetBitmap ();
	for ( auto _ : state ) {
		for ( size_t i = 0; i < converted.size (); ++i ) {
			u32 c = pixels [ i ];
			// The low byte goes to the top five bits, the second to the middle six and the third
			// to the bottom five; the fourth is dropped. For c = 0xFF8040C0: 0xC0 >> 3 = 24 gives
			// 0xC000, 0x40 >> 2 = 16 gives 0x0200, 0x80 >> 3 = 16 gives 0x0010, together 0xC210.
			converted [ i ] = ( u16 )(((( c & 0xff ) >> 3 ) << 11 ) | (((( c >> 8 ) & 0xff ) >> 2 ) << 5 ) | ((( c >> 16 ) & 0xff ) >> 3 ));
		}
		benchmark::DoNotOptimize ( converted.data ());
	}
}

//----------------------------------------------------------------//
void LoadThroughStream ( benchmark::State& state, const std::string& file ) {
	// SetBuffer is handed a non-const pointer, so the shared fixture string is copied, once and
	// outside the timing.
	std::string bytes = file;
	KGEImage image;
	for ( auto _ : state ) {
		// A new stream for each iteration, so that each load starts at the first byte.
		USByteStream stream;
		stream.SetBuffer ( &bytes [ 0 ], ( u32 )bytes.size (), ( u32 )bytes.size ());
		image.Load ( stream, 0 );
		benchmark::DoNotOptimize ( image.GetBitmap ());
	}
}

void LoadPng ( benchmark::State& state ) { LoadThroughStream ( state, GetFixture ().mPng ); }
void LoadJpeg ( benchmark::State& state ) { LoadThroughStream ( state, GetFixture ().mJpeg ); }

//----------------------------------------------------------------//
struct MemoryReader {
	// Borrowed: the string must outlive the reads.
	const std::string*  mBytes;
	size_t              mCursor;
};

// libpng calls this whenever it wants input and expects exactly size bytes, so at least that many
// must remain past the cursor.
void ReadFromMemory ( png_structp png, png_bytep data, size_t size ) {
	MemoryReader* reader = ( MemoryReader* )png_get_io_ptr ( png );
	memcpy ( data, reader->mBytes->data () + reader->mCursor, size );
	reader->mCursor += size;
}

void LibpngDirect ( benchmark::State& state ) {
	const std::string& bytes = GetFixture ().mPng;
	std::vector < png_byte > pixels (( size_t )LOAD_SIDE * LOAD_SIDE * 4 );
	std::vector < png_bytep > rows ( LOAD_SIDE );
	// The row pointers point into pixels, 2048 bytes apart (512 * 4), so that vector must not be
	// resized while they are in use.
	for ( int y = 0; y < LOAD_SIDE; ++y ) rows [ y ] = pixels.data () + ( size_t )y * LOAD_SIDE * 4;
	for ( auto _ : state ) {
		MemoryReader reader = { &bytes, 0 };
		png_structp png = png_create_read_struct ( PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr );
		png_infop info = png_create_info_struct ( png );
		// Has to precede png_read_info, which already pulls bytes through the callback.
		png_set_read_fn ( png, &reader, ReadFromMemory );
		png_read_info ( png, info );
		png_read_image ( png, rows.data ());
		png_destroy_read_struct ( &png, &info, nullptr );
		benchmark::DoNotOptimize ( pixels.data ());
	}
}

//----------------------------------------------------------------//
void LibjpegDirect ( benchmark::State& state ) {
	const std::string& bytes = GetFixture ().mJpeg;
	std::vector < JSAMPLE > pixels (( size_t )LOAD_SIDE * LOAD_SIDE * 3 );
	for ( auto _ : state ) {
		jpeg_decompress_struct info;
		jpeg_error_mgr errors;
		// The error manager is set before the decompressor is created, because creation itself
		// reports failures through it.
		info.err = jpeg_std_error ( &errors );
		jpeg_create_decompress ( &info );
		jpeg_mem_src ( &info, ( const unsigned char* )bytes.data (), ( unsigned long )bytes.size ());
		jpeg_read_header ( &info, TRUE );
		jpeg_start_decompress ( &info );
		// jpeg_read_scanlines advances output_scanline, which both ends the loop and picks the
		// next row's place, 1536 bytes (512 * 3) after the last.
		while ( info.output_scanline < info.output_height ) {
			JSAMPROW row = pixels.data () + ( size_t )info.output_scanline * LOAD_SIDE * 3;
			jpeg_read_scanlines ( &info, &row, 1 );
		}
		// libjpeg accepts this only once all scanlines have been read.
		jpeg_finish_decompress ( &info );
		jpeg_destroy_decompress ( &info );
		benchmark::DoNotOptimize ( pixels.data ());
	}
}

BENCHMARK ( ConvertLoop )->Unit ( benchmark::kMillisecond );
BENCHMARK ( ConvertColors )->Unit ( benchmark::kMillisecond );
BENCHMARK ( LibpngDirect )->Unit ( benchmark::kMillisecond );
BENCHMARK ( LoadPng )->Unit ( benchmark::kMillisecond );
BENCHMARK ( LibjpegDirect )->Unit ( benchmark::kMillisecond );
BENCHMARK ( LoadJpeg )->Unit ( benchmark::kMillisecond );

} // namespace

int main ( int argc, char** argv ) {

	benchmark::Initialize ( &argc, argv );
	RatioReporter reporter;
	benchmark::RunSpecifiedBenchmarks ( &reporter );

	// The names given here must match the registered function names.
	reporter.PrintRatio ( "convertColors 1024x1024 RGBA8888 to RGB565 / plain loop", "ConvertColors", "ConvertLoop" );
	reporter.PrintRatio ( "PNG load through a stream / libpng from memory", "LoadPng", "LibpngDirect" );
	reporter.PrintRatio ( "JPEG load through a stream / libjpeg from memory", "LoadJpeg", "LibjpegDirect" );
	benchmark::Shutdown ();
	return 0;
}
