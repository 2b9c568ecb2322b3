// Partition queries and result sorts against their baselines, measured in
// one run: a rectangle query that sees 1% of 10^4 props in a partition with
// levels against the same partition without levels, and the result key sort
// of 10^4 entries (random, already sorted, all equal keys, and ascending
// runs, as a layer gathers props numbered in order cell by cell) against
// std::stable_sort of the same keys.

#include "RatioReporter.h"
#include "SceneContext.h"
#include "kgecore/scene/KGEPartitionResultBuffer.h"
#include "uslscore/math/USRand.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace {

const u32 COUNT = 10000;

//================================================================//
// queries
//================================================================//

// A context with the node manager and the scene classes; 10^4 props of
// extent 4 on a 100 x 100 lattice of spacing 10 are filed in a partition.
struct Scene {
	SceneContext mScene;
	KGEPartition* mPartition = nullptr;

	explicit Scene ( bool levels ) {
		std::string source = std::string ( "partition = KGEPartition.new ()\n" ) +
			( levels ? "partition:reserveLevels ( 1 ) partition:setLevel ( 1, 16, 64, 64 )\n" : "" ) +
			"local deck = KGEGfxQuad2D.new ()\n"
			"deck:setRect ( -2, -2, 2, 2 )\n"
			"for y = 0, 99 do for x = 0, 99 do\n"
			"	local prop = KGEProp.new ()\n"
			"	prop:setDeck ( deck )\n"
			"	prop:setLoc ( x * 10, y * 10 )\n"
			"	partition:insertProp ( prop )\n"
			"end end\n";
		KGELuaState& state = mScene.Run ( source );

		lua_getglobal ( state, "partition" );
		mPartition = state.GetObjectArg < KGEPartition >( -1, false );
		state.SetStackTop ( 0 );
	}
};

void RectQuery ( benchmark::State& state, bool levels ) {
	Scene scene ( levels );
	KGEPartitionResultBuffer buffer;
	USBox view;
	view.mMin.Init ( 400.0f, 400.0f, 0.0f );
	view.mMax.Init ( 499.0f, 499.0f, 0.0f );
	u32 found = 0;
	for ( auto _ : state ) {
		found = scene.mPartition->GatherPropsInRect ( buffer, nullptr, view, 3 );
		benchmark::DoNotOptimize ( found );
	}
	state.counters [ "found" ] = found;
}

void QueryWithLevels ( benchmark::State& state ) {
	RectQuery ( state, true );
}

void QueryWithoutLevels ( benchmark::State& state ) {
	RectQuery ( state, false );
}

//================================================================//
// sorts
//================================================================//

enum { RANDOM_KEYS, SORTED_KEYS, EQUAL_KEYS, RUN_KEYS };

// RUN_KEYS: 100 runs of 100 keys, the run of cell c holding c, c + 100 ...
const u32 RUNS = 100;

std::vector < u32 > Keys ( int kind ) {
	USRand::Seed ( 7 );
	std::vector < u32 > keys ( COUNT );
	for ( u32 i = 0; i < COUNT; ++i ) {
		u32 random = (( u32 )USRand::Next () << 17 ) ^ (( u32 )USRand::Next () << 2 ) ^ ( u32 )USRand::Next ();
		u32 run = ( i % ( COUNT / RUNS )) * RUNS + i / ( COUNT / RUNS );
		keys [ i ] = kind == RANDOM_KEYS ? random : kind == SORTED_KEYS ? i * 3 : kind == EQUAL_KEYS ? 42 : run;
	}
	return keys;
}

void KeySort ( benchmark::State& state ) {
	std::vector < u32 > keys = Keys (( int )state.range ( 0 ));
	KGEPartitionResultBuffer buffer;
	USBox box;
	box.Init ( 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f );
	for ( auto _ : state ) {
		state.PauseTiming ();
		buffer.Reset ();
		for ( u32 i = 0; i < COUNT; ++i ) {
			buffer.AddResult ( nullptr, keys [ i ], -1, 0, 0.0f, 0.0f, 0.0f, box );
		}
		state.ResumeTiming ();
		benchmark::DoNotOptimize ( buffer.Sort ( KGEPartitionResultBuffer::SORT_PRIORITY_ASCENDING ));
	}
}

void StableSort ( benchmark::State& state ) {
	std::vector < u32 > keys = Keys (( int )state.range ( 0 ));
	std::vector < KGEPartitionResult > entries ( COUNT );
	for ( auto _ : state ) {
		state.PauseTiming ();
		for ( u32 i = 0; i < COUNT; ++i ) {
			memset ( &entries [ i ], 0, sizeof ( KGEPartitionResult ));
			entries [ i ].mKey = keys [ i ];
		}
		state.ResumeTiming ();
		std::stable_sort ( entries.begin (), entries.end (), []( const KGEPartitionResult& a, const KGEPartitionResult& b ) {
			return a.mKey < b.mKey;
		});
		benchmark::DoNotOptimize ( entries.data ());
	}
}

BENCHMARK ( QueryWithLevels );
BENCHMARK ( QueryWithoutLevels );
BENCHMARK ( KeySort )->Arg ( RANDOM_KEYS )->Arg ( SORTED_KEYS )->Arg ( EQUAL_KEYS )->Arg ( RUN_KEYS );
BENCHMARK ( StableSort )->Arg ( RANDOM_KEYS )->Arg ( SORTED_KEYS )->Arg ( EQUAL_KEYS )->Arg ( RUN_KEYS );

} // namespace

int main ( int argc, char** argv ) {
	benchmark::Initialize ( &argc, argv );
	RatioReporter reporter;
	benchmark::RunSpecifiedBenchmarks ( &reporter );

	reporter.PrintRatio ( "rect query, levels / no levels time ratio", "QueryWithLevels", "QueryWithoutLevels" );
	reporter.PrintRatio ( "key sort / std::stable_sort time ratio, random keys", "KeySort/0", "StableSort/0" );
	reporter.PrintRatio ( "key sort / std::stable_sort time ratio, sorted keys", "KeySort/1", "StableSort/1" );
	reporter.PrintRatio ( "key sort / std::stable_sort time ratio, equal keys", "KeySort/2", "StableSort/2" );
	reporter.PrintRatio ( "key sort / std::stable_sort time ratio, ascending runs", "KeySort/3", "StableSort/3" );
	return 0;
}
