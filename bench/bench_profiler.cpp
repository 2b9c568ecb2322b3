// The cost of one profiled zone (an enter and leave pair through the scope
// guard), with profiling on and off, against the baseline of two raw clock
// reads, the least a timed zone can cost. Ratios are printed at the end.

#include "RatioReporter.h"
#include "uslscore/system/USClock.h"
#include "uslscore/profile/USProfilerScope.h"

#include <benchmark/benchmark.h>


namespace {

const USHashedString sZone ( "bench zone" );

// Profiling on records every zone in the frame: the frame is closed and
// its report fed now and then, outside the timing.
const int kZonesPerFrame = 4096;

//----------------------------------------------------------------//
void TwoClockReads ( benchmark::State& state ) {
	for ( auto _ : state ) {
		u64 start;
		u64 end;
		USClock::GetTicks ( start );
		USClock::GetTicks ( end );
		benchmark::DoNotOptimize ( end - start );
	}
}

//----------------------------------------------------------------//
void ZonePair ( benchmark::State& state, bool profiling ) {

	USProfiler& profiler = USProfiler::Get ();
	if ( profiling ) {
		profiler.EnableProfiling ( true );
	}
	profiler.BeginFrame ();

	int zones = 0;
	for ( auto _ : state ) {
		{
			USProfilerScope scope ( sZone );
		}
		if ( ++zones == kZonesPerFrame ) {
			state.PauseTiming ();
			profiler.BeginFrame ();
			zones = 0;
			state.ResumeTiming ();
		}
	}

	profiler.EndFrame ();
	if ( profiling ) {
		profiler.EnableProfiling ( false );
	}
}

void ZonePairOff ( benchmark::State& state ) { ZonePair ( state, false ); }
void ZonePairOn ( benchmark::State& state ) { ZonePair ( state, true ); }

BENCHMARK ( TwoClockReads );
BENCHMARK ( ZonePairOff );
BENCHMARK ( ZonePairOn );

} // namespace

int main ( int argc, char** argv ) {

	benchmark::Initialize ( &argc, argv );
	RatioReporter reporter;
	benchmark::RunSpecifiedBenchmarks ( &reporter );

	reporter.PrintRatio ( "zone pair, profiling off / two clock reads", "ZonePairOff", "TwoClockReads" );
	reporter.PrintRatio ( "zone pair, profiling on  / two clock reads", "ZonePairOn", "TwoClockReads" );
	benchmark::Shutdown ();
	return 0;
}
