// How the Lua collector keeps pace with a game's frames: the heap's peak, the
// collector cycles finished (a finalizer that makes the next one counts them)
// and the frame times, 99th percentile and maximum, by the wall clock and by
// the main thread's CPU time, of frames the engine's simulation runs as the
// programs do (one 1 ms step a frame, whose coroutine does the frame's script
// work; the collector's settings at their defaults but where named):
// - SpriteScene: 10,000 props moved by setLoc from Lua every frame, the
//   peer programs' sprite scene, the baseline;
// - GarbageScene: the same, each prop's place and move new tables of two
//   fields, 2.1 MiB of short-lived tables a frame;
// - ClosedUpvalueChurn: a new 6,000-entry table stored in a closed upvalue
//   every frame, compiler on, and ClosedUpvalueChurnInterpreted, compiler off;
// - ...Limited: the scene with the steps during a frame limited to 1 ms
//   (KGESim.setGcFrameMaxDuration), ...WithSlice also with 2 ms of
//   collection at each frame's end (KGESim.setGcConstantDuration);
// then the same churn in the project's luajit program, compiler on and off
// (a frame is one churn there, timed by os.clock); the two programs whose
// cycles end with the threshold below the heap (a pause of 0, a chain of
// finalizers that allocate), compiler on and off, in the project's luajit
// program and in LuaJIT built without the patch: cycles and CPU time; and in
// both programs the churn beside a live heap of 100,000 tables with
// collectgarbage ( "step", n ) at each frame's end, n = 0, 1 and 10, a game's
// idiom: cycles and the heap's peak.
//
// The sides alternate within each round; each figure printed is the median
// over the rounds, the ratio of the garbage scene's CPU time a frame to the
// sprite scene's the median of its per-round ratios. Run it with
// KGE_KEEP_FREED_HEAP=1, as the program runs under a software renderer.

#include "KeepFreedHeap.h"
#include "RatioReporter.h"
#include "aku/AKU.h"
#include "kgecore/lua/KGELuaState.h"
#include "support/ClosedUpvalueChurn.h"
#include "support/CyclesBelowTheHeap.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include <time.h>

namespace {

const int ROUNDS = 3;
const int SPRITE_FRAMES = 600;
const int CHURN_FRAMES = 1500;

// The peer programs' sprite scene without its drawing; the garbage scene's
// frame makes each prop's place and move tables.
const char* const SPRITES =
	"local N = 10000\n"
	"local deck = KGEGfxQuad2D.new ()\n"
	"deck:setRect ( -16, -16, 16, 16 )\n"
	"local props, places, moves = {}, {}, {}\n"
	"for i = 1, N do props [ i ] = KGEProp.new () props [ i ]:setDeck ( deck ) end\n"
	"local function place ( i, t ) local phase = i * 0.37 + t * 0.05 local r = 20 + ( i % 250 ) return math.cos ( phase ) * r, math.sin ( phase ) * r end\n"
	"function spriteFrame ( t ) for i = 1, N do props [ i ]:setLoc ( place ( i, t )) end end\n"
	"function garbageFrame ( t )\n"
	"	for i = 1, N do\n"
	"		local x, y = place ( i, t )\n"
	"		local last = places [ i ] or { x = x, y = y }\n"
	"		places [ i ] = { x = x, y = y }\n"
	"		moves [ i ] = { dx = x - last.x, dy = y - last.y }\n"
	"		props [ i ]:setLoc ( x, y )\n"
	"	end\n"
	"end\n";

// One step a frame, each running the frame function in a coroutine.
const char* const FRAME_LOOP =
	"KGESim.setStep ( 0.001 )\n"
	"KGESim.clearLoopFlags ()\n"
	"KGESim.setLoopFlags ( KGESim.LOOP_FLAGS_FIXED )\n"
	"KGECoroutine.new ():run ( function () local t = 0 while true do t = t + 1 frame ( t ) coroutine.yield () end end )\n";

// The collector's settings of the scenes that do not keep the defaults: a
// limit of 1 ms on the steps during a frame, and with it 2 ms of collection
// at the frame's end.
const char* const LIMITED = "KGESim.setGcFrameMaxDuration ( 1000 )\n";
const char* const LIMITED_WITH_SLICE = "KGESim.setGcFrameMaxDuration ( 1000 ) KGESim.setGcConstantDuration ( 2000 )\n";

// Every scene has the churn's finalizer that counts the finished cycles.
struct Scene {
	const char*     mName;
	const char*     mSetup;
	const char*     mFrame;
	const char*     mSettings;
	bool            mCompiler;
	int             mFrames;
};

const Scene sScenes [] = {
	{ "SpriteScene", SPRITES, "frame = spriteFrame\n", "", true, SPRITE_FRAMES },
	{ "GarbageScene", SPRITES, "frame = garbageFrame\n", "", true, SPRITE_FRAMES },
	{ "GarbageSceneLimited", SPRITES, "frame = garbageFrame\n", LIMITED, true, SPRITE_FRAMES },
	{ "GarbageSceneLimitedWithSlice", SPRITES, "frame = garbageFrame\n", LIMITED_WITH_SLICE, true, SPRITE_FRAMES },
	{ "ClosedUpvalueChurn", "", "frame = churnFrame\n", "", true, CHURN_FRAMES },
	{ "ClosedUpvalueChurnInterpreted", "", "frame = churnFrame\n", "", false, CHURN_FRAMES },
	{ "ClosedUpvalueChurnLimited", "", "frame = churnFrame\n", LIMITED, true, CHURN_FRAMES },
};

//----------------------------------------------------------------//
double Percentile99 ( std::vector < double > times ) {
	std::sort ( times.begin (), times.end ());
	size_t rank = ( size_t )std::ceil ( 0.99 * times.size ());
	return times [ std::max < size_t >( rank, 1 ) - 1 ];
}

double HeapKiB ( lua_State* L ) {
	return lua_gc ( L, LUA_GCCOUNT, 0 ) + lua_gc ( L, LUA_GCCOUNTB, 0 ) / 1024.0;
}

// Milliseconds of the clock.
double Now ( clockid_t clock ) {
	timespec now;
	clock_gettime ( clock, &now );
	return now.tv_sec * 1e3 + now.tv_nsec * 1e-6;
}

//----------------------------------------------------------------//
// A context of its own running the scene; each iteration is one frame,
// timed by the wall clock and by the main thread's CPU time, which the other
// programs of a loaded machine stretch less.
void RunScene ( benchmark::State& state, const Scene& scene ) {

	int context = AKUCreateContext ();
	lua_State* L = AKUGetLuaState ();
	luaJIT_setmode ( L, 0, LUAJIT_MODE_ENGINE | ( scene.mCompiler ? LUAJIT_MODE_ON : LUAJIT_MODE_OFF ));
	std::string script = std::string ( CLOSED_UPVALUE_CHURN ) + scene.mSetup + scene.mFrame + scene.mSettings + FRAME_LOOP;
	AKURunString ( script.c_str ());

	std::vector < double > wall, cpu;
	double peak = 0.0;
	for ( auto _ : state ) {
		double wallStart = Now ( CLOCK_MONOTONIC );
		double cpuStart = Now ( CLOCK_THREAD_CPUTIME_ID );
		AKUUpdate ();
		cpu.push_back ( Now ( CLOCK_THREAD_CPUTIME_ID ) - cpuStart );
		wall.push_back ( Now ( CLOCK_MONOTONIC ) - wallStart );
		peak = std::max ( peak, HeapKiB ( L ));
	}
	lua_getglobal ( L, "finishedCycles" );
	state.counters [ "heap_peak_KiB" ] = peak;
	state.counters [ "cycles" ] = lua_tonumber ( L, -1 );
	state.counters [ "p99_ms" ] = Percentile99 ( wall );
	state.counters [ "max_ms" ] = *std::max_element ( wall.begin (), wall.end ());
	state.counters [ "cpu_p99_ms" ] = Percentile99 ( cpu );
	state.counters [ "cpu_max_ms" ] = *std::max_element ( cpu.begin (), cpu.end ());
	lua_pop ( L, 1 );
	AKUDeleteContext ( context );
}

//----------------------------------------------------------------//
// Runs a script (no single quote in it) in a luajit program, compiler on or
// off, and prints the line it prints after the label.
void RunInLuaJIT ( const char* luajit, bool compiler, const std::string& label, const std::string& script ) {
	std::string command = std::string ( luajit ) + ( compiler ? "" : " -joff" ) + " -e '" + script + "'";
	printf ( "%s, %s: ", label.c_str (), compiler ? "compiler on" : "compiler off" );
	fflush ( stdout );
	FILE* out = popen ( command.c_str (), "r" );
	char line [ 256 ];
	if ( !out || !fgets ( line, sizeof ( line ), out )) {
		printf ( "did not run\n" );
	}
	else {
		printf ( "%s", line );
	}
	if ( out ) pclose ( out );
}

//----------------------------------------------------------------//
// Runs a script in the project's luajit program, then in LuaJIT without the
// project's patch.
void RunInBothLuaJITs ( bool compiler, const std::string& label, const std::string& script ) {
	RunInLuaJIT ( BENCH_LUAJIT_PROGRAM, compiler, label + ", luajit program", script );
	RunInLuaJIT ( BENCH_STOCK_LUAJIT_PROGRAM, compiler, label + ", LuaJIT without the patch", script );
}

//----------------------------------------------------------------//
// The churn in the project's luajit program: one line of its figures.
void RunLuaJITChurn ( bool compiler ) {
	std::string script = std::string ( CLOSED_UPVALUE_CHURN ) +
		"local n = " + std::to_string ( CHURN_FRAMES ) + "\n"
		"local times = {}\n"
		"for f = 1, n do local t0 = os.clock () churnFrame () times [ f ] = os.clock () - t0 end\n"
		"table.sort ( times )\n"
		"print ( string.format ( \"heap peak %.0f KiB, %d cycles in %d frames, CPU a frame p99 %.3f ms, max %.3f ms\",\n"
		"	heapPeakKiB, finishedCycles, n, times [ math.ceil ( 0.99 * n )] * 1e3, times [ n ] * 1e3 ))\n";
	RunInLuaJIT ( BENCH_LUAJIT_PROGRAM, compiler, "luajit program", script );
}

//----------------------------------------------------------------//
// A program whose cycles end with the threshold below the heap, at five
// times the tests' size (100,000 tables kept and 200,000 short-lived with a
// pause of 0; a finalizer chain beside 1,000,000 tables kept): its cycles
// and CPU time in the project's luajit program and in LuaJIT without the
// project's patch.
void RunCyclesBelowTheHeap ( const char* program, bool compiler ) {
	std::string script = std::string ( "scale = 5 strict = false\n" ) + CYCLES_BELOW_THE_HEAP +
		"local t0 = os.clock ()\n" + program + " ( function () end )\n"
		"print ( string.format ( \"%d cycles in %d allocations, CPU %.2f s\", cycles, allocations, os.clock () - t0 ))\n";
	RunInBothLuaJITs ( compiler, program, script );
}

//----------------------------------------------------------------//
// The churn beside a live heap, with collectgarbage ( "step", n ) at each
// frame's end: its cycles and the heap's peak in both programs.
void RunStepChurn ( int kilobytes, bool compiler ) {
	std::string script = std::string ( CHURN_LIVE_HEAP ) + CLOSED_UPVALUE_CHURN +
		"local n = " + std::to_string ( CHURN_FRAMES * 2 ) + "\n"
		"for f = 1, n do churnFrame () collectgarbage ( \"step\", " + std::to_string ( kilobytes ) + " ) end\n"
		"print ( string.format ( \"%d cycles in %d frames, heap peak %.0f KiB\", finishedCycles, n, heapPeakKiB ))\n";
	RunInBothLuaJITs ( compiler, "step " + std::to_string ( kilobytes ) + " at each frame's end", script );
}

//----------------------------------------------------------------//
// What the library names a scene's run in a round: its fixed count of
// frames and its real time follow the round.
std::string RunTail ( const Scene& scene ) {
	return "/iterations:" + std::to_string ( scene.mFrames ) + "/real_time";
}

//----------------------------------------------------------------//
// Keeps each run's counters beside its times.
class FrameReporter :
	public RatioReporter {
public:

	std::map < std::string, benchmark::UserCounters > mCounters;

	void ReportRuns ( const std::vector < Run >& runs ) override {
		for ( const Run& run : runs ) {
			this->mCounters [ run.benchmark_name ()] = run.counters;
		}
		RatioReporter::ReportRuns ( runs );
	}

	// The median over the rounds of a scene's counter.
	double Median ( const Scene& scene, const char* counter ) {
		std::vector < double > values;
		for ( int round = 1; round <= ROUNDS; ++round ) {
			auto found = this->mCounters.find ( std::string ( scene.mName ) + "/round:" + std::to_string ( round ) + RunTail ( scene ));
			if ( found != this->mCounters.end ()) {
				values.push_back ( found->second [ counter ]);
			}
		}
		if ( values.empty ()) return 0.0;
		std::sort ( values.begin (), values.end ());
		return values [ values.size () / 2 ];
	}
};

} // namespace

int main ( int argc, char** argv ) {

	const char* keep = KeepFreedHeapIfAsked ();
	for ( int round = 1; round <= ROUNDS; ++round ) {
		for ( const Scene& scene : sScenes ) {
			std::string name = std::string ( scene.mName ) + "/round:" + std::to_string ( round );
			benchmark::RegisterBenchmark ( name.c_str (), [ &scene ]( benchmark::State& state ) { RunScene ( state, scene ); })
				->Iterations ( scene.mFrames )->UseRealTime ();
		}
	}

	benchmark::Initialize ( &argc, argv );
	FrameReporter reporter;
	benchmark::RunSpecifiedBenchmarks ( &reporter );

	for ( const Scene& scene : sScenes ) {
		printf ( "%s: heap peak %.0f KiB, %.0f cycles in %d frames, frame p99 %.3f ms, max %.3f ms, main thread's CPU a frame p99 %.3f ms, max %.3f ms (medians of %d rounds)\n",
			scene.mName, reporter.Median ( scene, "heap_peak_KiB" ), reporter.Median ( scene, "cycles" ), scene.mFrames,
			reporter.Median ( scene, "p99_ms" ), reporter.Median ( scene, "max_ms" ),
			reporter.Median ( scene, "cpu_p99_ms" ), reporter.Median ( scene, "cpu_max_ms" ), ROUNDS );
	}
	reporter.PrintMedianRatio ( "GarbageScene / SpriteScene, a frame", "GarbageScene", "SpriteScene", true, RunTail ( sScenes [ 0 ]));
	RunLuaJITChurn ( true );
	RunLuaJITChurn ( false );
	for ( const char* program : { "pauseZero", "finalizerChain" }) {
		for ( bool compiler : { true, false }) {
			RunCyclesBelowTheHeap ( program, compiler );
		}
	}
	for ( int kilobytes : { 0, 1, 10 }) {
		for ( bool compiler : { true, false }) {
			RunStepChurn ( kilobytes, compiler );
		}
	}
	printf ( "KGE_KEEP_FREED_HEAP: %s\n", keep );
	return 0;
}
