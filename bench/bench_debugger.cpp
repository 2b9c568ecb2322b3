// What the development program's script debugger costs a hot Lua loop: one
// frame of the loop in the engine's runtime under the debugger (its hook in,
// polled once a frame as the development program does), with no front end,
// with a front end connected and no breakpoint, with a breakpoint in another
// file, and with a breakpoint on the loop's line whose condition is false
// (asked at every pass), against the same frame in the release program's
// runtime (scripts compiled) and in that runtime with the compiler off.
//
// The sides alternate within each round; the figures printed are medians over
// the rounds of the main thread's CPU time a frame, of its ratios, and of the
// condition's cost a hit. "bench_debugger --count SIDE N" runs one side N
// times outside the benchmark library: bench/callgrind_debugger.sh counts
// the instructions of a pass of the loop (of a hit, on the condition's side).

#include "RatioReporter.h"
#include "Workload.h"
#include "debugger/DebugTestClient.h"
#include "debugger/Src/DebugServer.h"
#include "debugger/Src/ScriptDebugger.h"
#include "kgecore/core/KGELogMessages.h"
#include "kgecore/core/KGELogMgr.h"
#include "kgecore/lua/KGELuaRuntime.h"

#include <benchmark/benchmark.h>

#include <poll.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

const int ROUNDS = 5;
const unsigned PASSES = 20000;      // the loop's, a frame

const char* const FRAME =
	"function frame ()\n"
	"\tlocal acc = 0\n"
	"\tfor i = 1, 20000 do\n"
	"\t\tacc = acc + i % 7\n"
	"\tend\n"
	"\treturn acc\n"
	"end\n";

enum Side {
	DEV_ALONE,
	DEV_FRONT_END,
	DEV_BREAKPOINT_ELSEWHERE,
	DEV_CONDITION,
	RELEASE,
	RELEASE_JIT_OFF,
};

// Benchmark names, then what the figures call them.
const char* const sSides [][ 2 ] = {
	{ "DevAlone", "kavogame_dev, no front end" },
	{ "DevFrontEnd", "kavogame_dev, front end, no breakpoint" },
	{ "DevBreakpointElsewhere", "kavogame_dev, breakpoint in another file" },
	{ "DevCondition", "kavogame_dev, false condition on the loop's line" },
	{ "Release", "kavogame" },
	{ "ReleaseJitOff", "kavogame with jit.off ()" },
};

//----------------------------------------------------------------//
// Sends the request and polls the debugger as the frames would, until the
// answer carrying the extension is read.
template < typename ID >
bool Ask ( DebugTestClient& client, const debug::DebugRequestMessage& request, const ID& extension ) {
	if ( !client.Send ( request )) return false;
	pollfd readable = { client.mSocket, POLLIN, 0 };
	for ( int i = 0; i < 2000 && poll ( &readable, 1, 5 ) == 0; ++i ) {
		ScriptDebuggerPoll ();
	}
	debug::DebugResponseMessage response;
	return client.ReadUntil ( extension, response );
}

//----------------------------------------------------------------//
// A connected front end; with a file, it has set a breakpoint there, on the
// line and with the condition given.
bool ConnectFrontEnd ( DebugTestClient& client, const char* breakpointFile, int line = 1, const char* condition = nullptr ) {
	DebugServer& server = ScriptDebugger::Get ()->GetServer ();
	for ( int i = 0; i < 1000 && server.GetPort () == 0; ++i ) {
		std::this_thread::sleep_for ( std::chrono::milliseconds ( 5 ));
	}
	if ( !client.Connect ( server.GetPort ())) return false;
	debug::DebugRequestMessage request;
	if ( breakpointFile ) {
		debug::RequestBreakpointAdd* add = request.MutableExtension ( debug::request_breakpoint_add );
		add->set_file ( breakpointFile );
		add->set_line ( line );
		if ( condition ) {
			add->set_condition ( condition );
		}
		if ( !client.Send ( request )) return false;
		request.Clear ();
	}
	request.MutableExtension ( debug::request_status );
	return Ask ( client, request, debug::status );
}

//================================================================//
// ScriptFrame
//================================================================//
// A context with an open runtime and the frame function, from "@warm.lua".
class ScriptFrame :
	public Workload {
	KGEGlobals*     mContext = KGEGlobalsRegistry::Create ();
	KGELuaRuntime*  mRuntime = KGEGlobals::GetOrCreate < KGELuaRuntime >();
	bool            mDebugger;
	DebugTestClient mFrontEnd;
public:
	ScriptFrame ( Side side ) :
		mDebugger ( side <= DEV_CONDITION ) {

		this->mRuntime->Open ();
		this->mRuntime->RegisterLuaRuntimeTable ( "kge" );
		KGELogMessages::RegisterDefaults ( *KGEGlobals::GetOrCreate < KGELogMgr >());

		lua_State* L = this->mRuntime->GetMainState ();
		luaJIT_setmode ( L, 0, LUAJIT_MODE_ENGINE | ( side == RELEASE_JIT_OFF ? LUAJIT_MODE_OFF : LUAJIT_MODE_ON ));
		if ( luaL_loadbuffer ( L, FRAME, strlen ( FRAME ), "@warm.lua" ) || lua_pcall ( L, 0, 0, 0 )) {
			lua_pop ( L, 1 );
		}
		if ( this->mDebugger ) {
			ScriptDebuggerInit ( L, nullptr );
		}
		bool connected = true;
		if ( side == DEV_FRONT_END ) {
			connected = ConnectFrontEnd ( this->mFrontEnd, nullptr );
		}
		else if ( side == DEV_BREAKPOINT_ELSEWHERE ) {
			connected = ConnectFrontEnd ( this->mFrontEnd, "other.lua" );
		}
		else if ( side == DEV_CONDITION ) {
			connected = ConnectFrontEnd ( this->mFrontEnd, "warm.lua", 4, "i < 0" );
		}
		if ( !connected ) {
			fprintf ( stderr, "%s: the front end did not connect\n", sSides [ side ][ 1 ]);
		}
	}
	~ScriptFrame () override {
		this->mFrontEnd.Close ();
		ScriptDebuggerShutdown ();
		KGEGlobalsRegistry::SetCurrent ( this->mContext );
		KGEGlobalsRegistry::Delete ( this->mContext );
	}
	unsigned Items () const override { return PASSES; }
	void Run () override {
		if ( this->mDebugger ) {
			ScriptDebuggerPoll ();
		}
		lua_State* L = this->mRuntime->GetMainState ();
		lua_getglobal ( L, "frame" );
		if ( lua_pcall ( L, 0, 0, 0 ) != 0 ) {
			lua_pop ( L, 1 );
		}
	}
};

//----------------------------------------------------------------//
std::unique_ptr < Workload > MakeWorkload ( const std::string& name ) {
	for ( int side = DEV_ALONE; side <= RELEASE_JIT_OFF; ++side ) {
		if ( name == sSides [ side ][ 0 ]) {
			return std::unique_ptr < Workload >( new ScriptFrame (( Side )side ));
		}
	}
	return nullptr;
}

//----------------------------------------------------------------//
// The median over the rounds of a side's CPU time an iteration (a frame).
double MedianFrameTime ( const RatioReporter& reporter, const std::string& side ) {
	std::vector < double > times;
	for ( int round = 1; ; ++round ) {
		auto found = reporter.mCpuTimes.find ( side + "/round:" + std::to_string ( round ));
		if ( found == reporter.mCpuTimes.end ()) break;
		times.push_back ( found->second );
	}
	if ( times.empty ()) return 0.0;
	std::sort ( times.begin (), times.end ());
	size_t middle = times.size () / 2;
	return times.size () % 2 ? times [ middle ] : ( times [ middle - 1 ] + times [ middle ]) / 2.0;
}

} // namespace

int main ( int argc, char** argv ) {

	if ( argc == 4 && strcmp ( argv [ 1 ], "--count" ) == 0 ) {
		return CountSide ( MakeWorkload, argv [ 2 ], atoi ( argv [ 3 ]));
	}

	std::vector < std::string > sides;
	for ( const auto& side : sSides ) {
		sides.push_back ( side [ 0 ]);
	}
	for ( int round = 1; round <= ROUNDS; ++round ) {
		RegisterRound ( MakeWorkload, sides, round );
	}

	benchmark::Initialize ( &argc, argv );
	RatioReporter reporter;
	benchmark::RunSpecifiedBenchmarks ( &reporter );

	for ( const auto& side : sSides ) {
		printf ( "%s: %.3f ms CPU a frame (median of %d rounds)\n", side [ 1 ], MedianFrameTime ( reporter, side [ 0 ]) / 1e6, ROUNDS );
	}
	double hit = MedianFrameTime ( reporter, sSides [ DEV_CONDITION ][ 0 ]) / PASSES;
	double elsewhere = MedianFrameTime ( reporter, sSides [ DEV_BREAKPOINT_ELSEWHERE ][ 0 ]) / PASSES;
	printf ( "false condition: %.3f us CPU a hit, %.3f us beyond a breakpoint in another file\n", hit / 1e3, ( hit - elsewhere ) / 1e3 );
	for ( int side = DEV_ALONE; side <= DEV_CONDITION; ++side ) {
		for ( int baseline : { RELEASE, RELEASE_JIT_OFF }) {
			std::string label = std::string ( sSides [ side ][ 1 ]) + " / " + sSides [ baseline ][ 1 ];
			reporter.PrintMedianRatio ( label.c_str (), sSides [ side ][ 0 ], sSides [ baseline ][ 0 ]);
		}
	}
	return 0;
}
