// The node update of moving props, the part of a frame before any drawing:
// each iteration moves 10^4 props sharing one single-quad deck (as in
// bench_layer), schedules them and runs the node manager, which rebuilds
// their matrices, colours and bounds. Measured with the props in a
// partition (re-filed on every move) and in none (matrices, colour and
// bounds alone); the share of the second in the first is printed.

#include "RatioReporter.h"
#include "SceneContext.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <string>
#include <vector>

namespace {

const u32 COUNT = 10000;

//----------------------------------------------------------------//
// Where prop i is at step t: a circle of its own around the origin.
void Position ( u32 i, u32 t, float& x, float& y ) {
	float phase = ( float )i * 0.37f + ( float )t * 0.05f;
	float radius = 20.0f + ( float )( i % 100 );
	x = cosf ( phase ) * radius;
	y = sinf ( phase ) * radius;
}

// A context with the node manager and the scene classes, and the props.
struct Scene {
	SceneContext mScene;
	std::vector < KGEProp* > mProps;

	explicit Scene ( bool partitioned ) {
		std::string source = std::string (
			"local partition = KGEPartition.new ()\n"
			"partition:reserveLevels ( 1 )\n"
			"partition:setLevel ( 1, 16, 16, 16 )\n"
			"local deck = KGEGfxQuad2D.new ()\n"
			"deck:setRect ( -4, -4, 4, 4 )\n"
			"props = {}\n"
			"for i = 1, " ) + std::to_string ( COUNT ) + " do\n"
			"	local prop = KGEProp.new ()\n"
			"	prop:setDeck ( deck )\n" +
			( partitioned ? "	partition:insertProp ( prop )\n" : "" ) +
			"	props [ i ] = prop\n"
			"end\n";
		KGELuaState& state = mScene.Run ( source );

		lua_getglobal ( state, "props" );
		for ( u32 i = 1; i <= COUNT; ++i ) {
			lua_rawgeti ( state, -1, ( int )i );
			mProps.push_back ( state.GetObjectArg < KGEProp >( -1, false ));
			lua_pop ( state, 1 );
		}
		state.SetStackTop ( 0 );

		// the first update of a prop builds what later ones reuse and files
		// it where step 0 puts it, so that a single measured step is a steady one
		for ( u32 i = 0; i < COUNT; ++i ) {
			float x, y;
			Position ( i, 0, x, y );
			mProps [ i ]->SetLoc ( x, y, 0.0f );
			mProps [ i ]->ScheduleUpdate ();
		}
		KGEGlobals::Get < KGENodeMgr >()->OnUpdate ();
	}

};

// One step, apart so that an instruction counter can be limited to it
// (valgrind --tool=callgrind --toggle-collect='*Step*').
__attribute__ (( noinline )) void Step ( Scene& scene, u32 t ) {
	for ( u32 i = 0; i < COUNT; ++i ) {
		float x, y;
		Position ( i, t, x, y );
		scene.mProps [ i ]->SetLoc ( x, y, 0.0f );
		scene.mProps [ i ]->ScheduleUpdate ();
	}
	KGEGlobals::Get < KGENodeMgr >()->OnUpdate ();
}

void Update ( benchmark::State& state, bool partitioned ) {
	Scene scene ( partitioned );
	u32 t = 1;
	for ( auto _ : state ) {
		Step ( scene, t++ );
	}
	state.SetItemsProcessed ( state.iterations () * COUNT );
}

void InPartition ( benchmark::State& state ) {
	Update ( state, true );
}

void Alone ( benchmark::State& state ) {
	Update ( state, false );
}

BENCHMARK ( InPartition )->Unit ( benchmark::kMillisecond );
BENCHMARK ( Alone )->Unit ( benchmark::kMillisecond );

} // namespace

int main ( int argc, char** argv ) {
	benchmark::Initialize ( &argc, argv );
	RatioReporter reporter;
	benchmark::RunSpecifiedBenchmarks ( &reporter );

	reporter.PrintRatio ( "node update without / with a partition, time ratio", "Alone", "InPartition" );
	return 0;
}
