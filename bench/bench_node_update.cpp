// The node update of moving props, the part of a frame before any drawing:
// each iteration moves 10^4 props sharing one single-quad deck (as in
// bench_layer), schedules them and runs the node manager, which rebuilds
// their matrices, colours and bounds. Measured with the props in a
// partition (re-filed on every move) and in none (matrices, colour and
// bounds alone); the share of the second in the first is printed.
//
// The close of a game holding many linked nodes: a script makes N transforms
// kept in a global, each linked to one root (its parent, or an attribute
// link), or the root linked to each; the context is then deleted (the VM
// closed, its finalizers run, the node manager gone). Each close is printed
// against the close of N transforms without links: a close linear in the
// links keeps the ratio the same at every N.

#include "RatioReporter.h"
#include "SceneContext.h"

#include "kgecore/space/KGETransform.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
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

// How each transform t of the close's scripts is joined to the root.
const struct Shape {
	const char*     mName;
	const char*     mLink;
} SHAPES [] = {
	{ "Unlinked", "" },
	{ "Parent", "t:setParent ( root )" },
	{ "AttrLink", "t:setAttrLink ( KGETransform.ATTR_X_LOC, root, KGETransform.ATTR_X_LOC )" },
	{ "RootLinked", "root:setNodeLink ( t )" },
};

const int CLOSE_COUNTS [] = { 5000, 10000, 20000, 40000 };

void Close ( benchmark::State& state, const Shape& shape ) {
	std::string source = std::string (
		"root = KGETransform.new ()\n"
		"nodes = {}\n"
		"for i = 1, " ) + std::to_string ( state.range ( 0 )) + " do\n"
		"	local t = KGETransform.new ()\n"
		"	" + shape.mLink + "\n"
		"	nodes [ i ] = t\n"
		"end\n";
	for ( auto _ : state ) {
		state.PauseTiming ();
		std::unique_ptr < SceneContext > scene ( new SceneContext ());
		KGERegisterLuaClass < KGETransform >();
		scene->Run ( source );
		state.ResumeTiming ();
		scene.reset ();
	}
}

void RegisterCloses () {
	for ( const Shape& shape : SHAPES ) {
		benchmark::RegisterBenchmark (( std::string ( "Close" ) + shape.mName ).c_str (), Close, shape )
			->ArgsProduct ({ std::vector < int64_t >( std::begin ( CLOSE_COUNTS ), std::end ( CLOSE_COUNTS ))})
			->Unit ( benchmark::kMillisecond );
	}
}

} // namespace

int main ( int argc, char** argv ) {
	benchmark::Initialize ( &argc, argv );
	RegisterCloses ();
	RatioReporter reporter;
	benchmark::RunSpecifiedBenchmarks ( &reporter );

	reporter.PrintRatio ( "node update without / with a partition, time ratio", "Alone", "InPartition" );
	for ( const Shape& shape : SHAPES ) {
		if ( !*shape.mLink ) continue;
		for ( int count : CLOSE_COUNTS ) {
			std::string label = "close of " + std::to_string ( count ) + " " + shape.mName + " / Unlinked, time ratio";
			std::string suffix = "/" + std::to_string ( count );
			reporter.PrintRatio ( label.c_str (), ( std::string ( "Close" ) + shape.mName + suffix ).c_str (), ( "CloseUnlinked" + suffix ).c_str ());
		}
	}
	return 0;
}
