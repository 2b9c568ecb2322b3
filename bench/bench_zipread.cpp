// Reading a large deflated archive entry through the file layer in 4 KiB
// pieces, sequentially and at random offsets, against zlib inflating the same
// deflated bytes from memory. Ratios of time per byte are printed at the end.

#include "RatioReporter.h"
#include "support/TempDir.h"
#include "support/TestArchiveWriter.h"
#include "uslscore/system/USFileOps.h"
#include "zlcore/zl_file.h"

#include <benchmark/benchmark.h>
#include <zlib.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

// Three benchmarks read one 16 MiB entry: one feeds its deflated bytes straight to zlib, the
// others go through the zl_ calls on a mounted archive. They share a single fixture, built on
// first use, and each asks for it ahead of its timed loop, so building and mounting stay out of
// the figures. Both file benchmarks are then set against the zlib one.
const size_t ENTRY_SIZE = 16 << 20;
const size_t PIECE = 4096;
const int RANDOM_READS = 32;
const char* ENTRY_PATH = "archive/entry.bin";

// Text-like bytes that deflate about as well as game data does.
std::string EntryBytes () {
	std::string bytes ( ENTRY_SIZE, 0 );
	u32 x = 1;
	for ( size_t i = 0; i < ENTRY_SIZE; ++i ) {
		x = x * 1664525u + 1013904223u;
		// The top byte picks one of 20 letters, 'a' to 't', since the low bits of such a generator
		// repeat in short cycles. The fixed seed gives the same bytes each run.
		bytes [ i ] = ( char )( 'a' + ( x >> 24 ) % 20 );
	}
	return bytes;
}

// The archive, mounted once for the whole run.
struct Fixture {
	TempDir         mTemp;
	std::string     mDeflated;

	Fixture () {
		std::string bytes = EntryBytes ();
		this->mDeflated = TestArchiveWriter::Deflate ( bytes );
		this->mTemp.Write ( "bench.zip", TestArchiveWriter ().AddFile ( "entry.bin", bytes ).Build ());
		zl_init ();
		zl_chdir ( this->mTemp.Path ().c_str ());
		USFileOps::MountVirtualDirectory ( "archive", this->mTemp.Path ( "bench.zip" ).c_str ());
	}

	~Fixture () {
		// Runs before the members are destroyed, so the file layer shuts down while mTemp still
		// exists.
		zl_cleanup ();
	}
};

Fixture& GetFixture () {
	static Fixture fixture;
	return fixture;
}

void InflateFromMemory ( benchmark::State& state ) {
	const std::string& deflated = GetFixture ().mDeflated;
	std::vector < u8 > piece ( PIECE );
	for ( auto _ : state ) {
		z_stream strm = {};
		// Negative window bits mean raw deflate, a 32 KiB window and no zlib header, so mDeflated
		// must be in that form.
		inflateInit2 ( &strm, -15 );
		strm.next_in = ( const Bytef* )deflated.data ();
		strm.avail_in = ( uInt )deflated.size ();
		int ret = Z_OK;
		while ( ret == Z_OK ) {
			strm.next_out = piece.data ();
			strm.avail_out = PIECE;
			ret = inflate ( &strm, Z_NO_FLUSH );
			benchmark::DoNotOptimize ( piece.data ());
		}
		inflateEnd ( &strm );
	}
	state.SetBytesProcessed ( state.iterations () * ENTRY_SIZE );
}

void SequentialReads ( benchmark::State& state ) {
	GetFixture ();
	std::vector < u8 > piece ( PIECE );
	for ( auto _ : state ) {
		ZLFile* file = zl_fopen ( ENTRY_PATH, "rb" );
		// The entry is an exact multiple of the piece, so 4096 full reads are followed by a short
		// one that ends the loop.
		while ( zl_fread ( piece.data (), 1, PIECE, file ) == PIECE ) {
			benchmark::DoNotOptimize ( piece.data ());
		}
		zl_fclose ( file );
	}
	state.SetBytesProcessed ( state.iterations () * ENTRY_SIZE );
}

void RandomReads ( benchmark::State& state ) {
	GetFixture ();
	std::vector < u8 > piece ( PIECE );
	ZLFile* file = zl_fopen ( ENTRY_PATH, "rb" );
	u32 x = 99;
	for ( auto _ : state ) {
		for ( int i = 0; i < RANDOM_READS; ++i ) {
			x = x * 1664525u + 1013904223u;
			// The modulus keeps the offset at 16773119 or less, so a full piece fits before the
			// end.
			zl_fseek ( file, ( long )(( x >> 8 ) % ( ENTRY_SIZE - PIECE )), SEEK_SET );
			zl_fread ( piece.data (), 1, PIECE, file );
			benchmark::DoNotOptimize ( piece.data ());
		}
	}
	zl_fclose ( file );
	state.SetBytesProcessed ( state.iterations () * RANDOM_READS * PIECE );
}

BENCHMARK ( InflateFromMemory )->Unit ( benchmark::kMillisecond );
BENCHMARK ( SequentialReads )->Unit ( benchmark::kMillisecond );
BENCHMARK ( RandomReads )->Unit ( benchmark::kMillisecond );

} // namespace

int main ( int argc, char** argv ) {

	benchmark::Initialize ( &argc, argv );
	RatioReporter reporter;
	benchmark::RunSpecifiedBenchmarks ( &reporter );

	// Times per byte read, against inflating from memory.
	reporter.PrintRatio ( "sequential zl_fread / zlib from memory", "SequentialReads", "InflateFromMemory" );
	// One random iteration reads 32 x 4096 = 131072 bytes, 1/128 of the entry, so the factor of
	// 128 evens out the byte counts.
	reporter.PrintRatio ( "random 4 KiB zl_fread / zlib from memory", "RandomReads", "InflateFromMemory",
		( double )ENTRY_SIZE / ( RANDOM_READS * PIECE ));
	benchmark::Shutdown ();
	return 0;
}
