#ifndef BENCH_WORKLOAD_H
#define BENCH_WORKLOAD_H

#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

//================================================================//
// Workload
//================================================================//
// One side of a comparison: made once per benchmark run, then run as often
// as the benchmark asks; each run does Items () items (calls, pairs, sprites).
class Workload {
public:
	virtual         ~Workload       () {}
	virtual unsigned Items          () const = 0;
	virtual void    Run             () = 0;
};

// Makes the named side, or null for a name it does not know.
typedef std::unique_ptr < Workload > ( *WorkloadMaker )( const std::string& side );

//----------------------------------------------------------------//
// Registers each side once as "SIDE/round:N", so that the sides alternate
// within a round (RatioReporter::PrintMedianRatio reads them back).
inline void RegisterRound ( WorkloadMaker make, const std::vector < std::string >& sides, int round ) {
	for ( const std::string& side : sides ) {
		std::string name = side + "/round:" + std::to_string ( round );
		benchmark::RegisterBenchmark ( name.c_str (), [ make, side ] ( benchmark::State& state ) {
			std::unique_ptr < Workload > work = make ( side );
			for ( auto _ : state ) {
				work->Run ();
			}
			state.SetItemsProcessed ( state.iterations () * work->Items ());
		});
	}
}

//----------------------------------------------------------------//
// The callgrind scripts count the instructions of this function alone.
__attribute__(( noinline )) inline void CountedRun ( Workload& work ) {
	work.Run ();
}

//----------------------------------------------------------------//
// "PROGRAM --count SIDE N": runs the side N times outside the benchmark
// library and prints "items TOTAL" for bench/callgrind_count.sh.
inline int CountSide ( WorkloadMaker make, const char* side, int runs ) {
	std::unique_ptr < Workload > work = make ( side );
	if ( !work ) {
		fprintf ( stderr, "unknown side %s\n", side );
		return 1;
	}
	for ( int i = 0; i < runs; ++i ) {
		CountedRun ( *work );
	}
	printf ( "items %u\n", work->Items () * runs );
	return 0;
}

#endif
