// TLSF pool against the C runtime heap for a mixed workload of small and
// medium blocks with interleaved frees; prints the pool's time as a ratio of
// the heap's, measured in the same run.

#include "RatioReporter.h"
#include "zlcore/zl_tlsf.h"
#include "zlcore/zl_types.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <vector>

namespace {

const size_t SLOTS = 1024;
const size_t POOL_BYTES = 64 << 20;

struct Heap {
	void* Alloc ( size_t size )     { return malloc ( size ); }
	void Free ( void* ptr )         { free ( ptr ); }
};

struct Pool {
	std::vector < char > mMemory;
	tlsf_t mTlsf;
	Pool () : mMemory ( POOL_BYTES + TLSF_ALIGN_SIZE ) {
		char* base = mMemory.data ();
		base += ( TLSF_ALIGN_SIZE - reinterpret_cast < uintptr_t >( base ) % TLSF_ALIGN_SIZE ) % TLSF_ALIGN_SIZE;
		this->mTlsf = tlsf_create ( base, POOL_BYTES );
	}
	void* Alloc ( size_t size )     { return tlsf_malloc ( this->mTlsf, size ); }
	void Free ( void* ptr )         { tlsf_free ( this->mTlsf, ptr ); }
};

// The same sequence of sizes and slots for both allocators (a fixed LCG).
std::vector < std::pair < u32, u32 >> Workload () {
	std::vector < std::pair < u32, u32 >> steps ( 1 << 16 );
	u32 x = 12345;
	for ( auto& step : steps ) {
		x = x * 1664525u + 1013904223u;
		u32 bucket = ( x >> 8 ) % 10;
		u32 size = bucket < 7 ? 8 + ( x >> 12 ) % 120 : bucket < 9 ? 128 + ( x >> 12 ) % 2000 : 4096 + ( x >> 12 ) % 60000;
		step = { size, ( x >> 20 ) % SLOTS };
	}
	return steps;
}

template < typename ALLOCATOR >
void MixedSizes ( benchmark::State& state ) {
	static const auto steps = Workload ();
	ALLOCATOR allocator;
	std::vector < void* > slots ( SLOTS, nullptr );
	for ( auto _ : state ) {
		for ( const auto& step : steps ) {
			void*& slot = slots [ step.second ];
			if ( slot ) allocator.Free ( slot );
			slot = allocator.Alloc ( step.first );
			benchmark::DoNotOptimize ( slot );
		}
	}
	for ( void*& slot : slots ) allocator.Free ( slot );
	state.SetItemsProcessed ( state.iterations () * steps.size ());
}

BENCHMARK_TEMPLATE ( MixedSizes, Heap );
BENCHMARK_TEMPLATE ( MixedSizes, Pool );

} // namespace

int main ( int argc, char** argv ) {
	benchmark::Initialize ( &argc, argv );
	RatioReporter reporter;
	benchmark::RunSpecifiedBenchmarks ( &reporter );
	reporter.PrintRatio ( "TLSF pool / C heap time ratio", "MixedSizes<Pool>", "MixedSizes<Heap>" );
	benchmark::Shutdown ();
	return 0;
}
