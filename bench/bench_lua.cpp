// What running scripts in LuaJIT's interpreter costs against its compiler:
// each loop, compiled to bytecode once, runs in the engine's runtime as it
// runs every script (the compiler on) and in the same runtime with the
// compiler turned off from native code. Arithmetic and table loops are what
// the compiler speeds up most; calls of engine methods, which it can't
// compile, are most of what game scripts do.
//
// The sides alternate within each round; each ratio printed is the median of
// its per-round ratios of CPU time.

#include "RatioReporter.h"
#include "Workload.h"
#include "kgecore/core/KGEFoo.h"
#include "kgecore/core/KGELogMessages.h"
#include "kgecore/core/KGELogMgr.h"
#include "kgecore/lua/KGELuaRuntime.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

const int ROUNDS = 5;

struct Loop {
	const char*     mName;
	const char*     mSource;
	unsigned        mItems;
};

const Loop sLoops [] = {
	{ "EaseArithmetic", "local s = 0 for i = 1, 100000 do local t = i / 100000 s = s + t * t * ( 3 - 2 * t ) end return s", 100000 },
	{ "TableChurn", "local t for i = 1, 100000 do t = { x = i, y = i } end return t", 100000 },
	{ "StringJoin", "local parts = {} for i = 1, 10000 do parts [ i ] = tostring ( i ) end return table.concat ( parts )", 10000 },
	{ "EngineMethodCalls", "local foo = foo for i = 1, 100000 do foo:getClassName () end", 100000 },
};

const char* const sModes [] = { "interpreter", "compiler" };

//----------------------------------------------------------------//
// A context with an open runtime, one engine object "foo" and the loop.
class ScriptLoop :
	public Workload {
	KGEGlobals*     mContext = KGEGlobalsRegistry::Create ();
	KGELuaRuntime*  mRuntime = KGEGlobals::GetOrCreate < KGELuaRuntime >();
	int             mLoop = LUA_NOREF;
	unsigned        mItems;
public:
	ScriptLoop ( const Loop& loop, bool compiler ) :
		mItems ( loop.mItems ) {

		this->mRuntime->Open ();
		this->mRuntime->RegisterLuaRuntimeTable ( "kge" );
		KGELogMessages::RegisterDefaults ( *KGEGlobals::GetOrCreate < KGELogMgr >());
		KGERegisterLuaClass < KGEFoo >();

		lua_State* L = this->mRuntime->GetMainState ();
		luaJIT_setmode ( L, 0, LUAJIT_MODE_ENGINE | ( compiler ? LUAJIT_MODE_ON : LUAJIT_MODE_OFF ));
		const char* setup = "foo = KGEFoo.new ()";
		KGELuaState ( L ).RunString ( setup, strlen ( setup ), 0, 0 );
		if ( luaL_loadstring ( L, loop.mSource ) == 0 ) {
			this->mLoop = luaL_ref ( L, LUA_REGISTRYINDEX );
		}
	}
	~ScriptLoop () override {
		KGEGlobalsRegistry::SetCurrent ( this->mContext );
		KGEGlobalsRegistry::Delete ( this->mContext );
	}
	unsigned Items () const override { return this->mItems; }
	void Run () override {
		lua_State* L = this->mRuntime->GetMainState ();
		lua_rawgeti ( L, LUA_REGISTRYINDEX, this->mLoop );
		if ( lua_pcall ( L, 0, 0, 0 ) != 0 ) {
			lua_pop ( L, 1 );
		}
	}
};

//----------------------------------------------------------------//
// Sides are named "LOOP/MODE".
std::unique_ptr < Workload > MakeWorkload ( const std::string& side ) {
	for ( const Loop& loop : sLoops ) {
		for ( const char* mode : sModes ) {
			if ( side == std::string ( loop.mName ) + "/" + mode ) {
				return std::unique_ptr < Workload >( new ScriptLoop ( loop, mode == sModes [ 1 ]));
			}
		}
	}
	return nullptr;
}

} // namespace

int main ( int argc, char** argv ) {

	if ( argc == 4 && strcmp ( argv [ 1 ], "--count" ) == 0 ) {
		return CountSide ( MakeWorkload, argv [ 2 ], atoi ( argv [ 3 ]));
	}

	for ( const Loop& loop : sLoops ) {
		std::vector < std::string > sides;
		for ( const char* mode : sModes ) {
			sides.push_back ( std::string ( loop.mName ) + "/" + mode );
		}
		for ( int round = 1; round <= ROUNDS; ++round ) {
			RegisterRound ( MakeWorkload, sides, round );
		}
	}

	benchmark::Initialize ( &argc, argv );
	RatioReporter reporter;
	benchmark::RunSpecifiedBenchmarks ( &reporter );

	for ( const Loop& loop : sLoops ) {
		std::string label = std::string ( loop.mName ) + ": interpreter / compiler time ratio";
		reporter.PrintMedianRatio ( label.c_str (), std::string ( loop.mName ) + "/interpreter", std::string ( loop.mName ) + "/compiler" );
	}
	return 0;
}
