// Sprites as games move them, against raw loops doing the same arithmetic,
// measured in one run: 10^4 props each driven by one moveLoc ease and
// stepped by the simulation, and 10^4 props moved by a Lua chunk calling
// setLoc, then updated by the node manager. The eases run twice: writing the
// fields their links found, and through the targets' ApplyAttr. The setLoc chunk is also run
// against the method-call floor: the same chunk calling a minimal
// luaL_checkudata method that stores its three numbers, plus the props'
// node update alone.
//
// Every side runs once per round and the sides alternate within a round; each
// ratio printed is the median of its per-round ratios of CPU time.
//
// "bench_sprites --count SIDE N" runs one side N times outside the benchmark
// library, for bench/callgrind_sprites.sh to count its instructions.

#include "RatioReporter.h"
#include "SceneContext.h"
#include "Workload.h"
#include "kgecore/anim/KGEEaseDriver.h"
#include "kgecore/input/KGEInputMgr.h"
#include "kgecore/sim/KGEActionMgr.h"
#include "kgecore/sim/KGESim.h"
#include "uslscore/math/USEase.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

const u32 COUNT = 10000;
const int ROUNDS = 5;
const float STEP = 1.0f / 60.0f;
// long enough that no ease ends while it is measured
const float EASE_SPAN = 1.0e5f;

// Every side moves COUNT sprites once a run.
class SpriteWorkload :
	public Workload {
public:
	unsigned Items () const override { return COUNT; }
};

//----------------------------------------------------------------//
// A scene context with the simulation's singletons, and COUNT props made by
// a script, sharing one deck, in no partition.
struct Sprites {
	SceneContext        mScene;
	KGESim*             mSim;
	std::vector < KGEProp* > mProps;

	explicit Sprites ( const std::string& perProp ) {
		KGEGlobals::GetOrCreate < KGEInputMgr >();
		KGEGlobals::GetOrCreate < KGEActionMgr >();
		this->mSim = KGEGlobals::GetOrCreate < KGESim >();
		KGERegisterLuaClass < KGEEaseDriver >();

		std::string source = std::string (
			"local deck = KGEGfxQuad2D.new ()\n"
			"deck:setRect ( -4, -4, 4, 4 )\n"
			"props, drivers = {}, {}\n"
			"for i = 1, " ) + std::to_string ( COUNT ) + " do\n"
			"	local prop = KGEProp.new ()\n"
			"	prop:setDeck ( deck )\n"
			"	prop:setLoc ( i % 256, ( i * 7 ) % 256 )\n"
			"	props [ i ] = prop\n" + perProp +
			"end\n";
		KGELuaState& state = this->mScene.Run ( source );

		lua_getglobal ( state, "props" );
		for ( u32 i = 1; i <= COUNT; ++i ) {
			lua_rawgeti ( state, -1, ( int )i );
			this->mProps.push_back ( state.GetObjectArg < KGEProp >( -1, false ));
			lua_pop ( state, 1 );
		}
		state.SetStackTop ( 0 );
	}

	KGELuaState& State () { return this->mScene.mRuntime->GetMainState (); }
};

//================================================================//
// (a) one moveLoc ease a prop
//================================================================//

// With general true, every link is sent through its target's ApplyAttr
// instead of writing the field it found.
class EngineEase :
	public SpriteWorkload {
	Sprites mSprites { "	drivers [ i ] = prop:moveLoc ( 1000, 500, 0, " + std::to_string ( EASE_SPAN ) + " )\n" };
public:
	explicit EngineEase ( bool general ) {
		KGELuaState& state = this->mSprites.State ();
		lua_getglobal ( state, "drivers" );
		for ( u32 i = 1; general && ( i <= COUNT ); ++i ) {
			lua_rawgeti ( state, -1, ( int )i );
			KGEEaseDriver* driver = state.GetObjectArg < KGEEaseDriver >( -1, false );
			for ( u32 link = 0; driver && ( link < driver->CountLinks ()); ++link ) {
				driver->SendThroughApplyAttr ( link );
			}
			lua_pop ( state, 1 );
		}
		state.SetStackTop ( 0 );
		this->Run ();
	}
	void Run () override { this->mSprites.mSim->Step ( STEP, 1 ); }
};

// The same arithmetic: a timer's time moved and normalized, the smooth ease
// of the change before and after, the difference added to x and y, and the
// matrix of an unrotated sprite at its location.
class RawEase :
	public SpriteWorkload {
	struct Sprite {
		float mTime = 0.0f;
		float mX;
		float mY;
		float mMtx [ 12 ];
	};
	std::vector < Sprite > mSprites;
public:
	RawEase () : mSprites ( COUNT ) {
		for ( u32 i = 0; i < COUNT; ++i ) {
			this->mSprites [ i ].mX = ( float )( i % 256 );
			this->mSprites [ i ].mY = ( float )(( i * 7 ) % 256 );
		}
	}
	__attribute__(( noinline )) void Run () override {
		for ( Sprite& sprite : this->mSprites ) {
			float t0 = sprite.mTime / EASE_SPAN;
			sprite.mTime += STEP;
			float t1 = sprite.mTime / EASE_SPAN;
			sprite.mX += USEase::Interpolate ( USEase::SMOOTH, 0.0f, 1000.0f, t1 ) - USEase::Interpolate ( USEase::SMOOTH, 0.0f, 1000.0f, t0 );
			sprite.mY += USEase::Interpolate ( USEase::SMOOTH, 0.0f, 500.0f, t1 ) - USEase::Interpolate ( USEase::SMOOTH, 0.0f, 500.0f, t0 );
			const float axes [ 9 ] = { 1.0f, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f, 1.0f };
			std::memcpy ( sprite.mMtx, axes, sizeof ( axes ));
			sprite.mMtx [ 9 ] = sprite.mX;
			sprite.mMtx [ 10 ] = sprite.mY;
			sprite.mMtx [ 11 ] = 0.0f;
		}
		benchmark::ClobberMemory ();
	}
};

//================================================================//
// (b) a Lua chunk calling setLoc
//================================================================//

const char* const sSetLocChunk =
	"local props, t = ...\n"
	"for i = 1, #props do\n"
	"	props [ i ]:setLoc ( i % 256 + t, ( i * 7 ) % 256, 0 )\n"
	"end\n";

// The chunk compiled once, called with a table of objects and a counter.
struct SetLocChunk {
	int mChunk = LUA_NOREF;
	int mObjects = LUA_NOREF;
	double mTime = 0.0;

	SetLocChunk ( lua_State* L, const char* objects ) {
		if ( luaL_loadstring ( L, sSetLocChunk ) == 0 ) {
			this->mChunk = luaL_ref ( L, LUA_REGISTRYINDEX );
		}
		lua_getglobal ( L, objects );
		this->mObjects = luaL_ref ( L, LUA_REGISTRYINDEX );
	}

	void Call ( lua_State* L ) {
		this->mTime = this->mTime < 100.0 ? this->mTime + 1.0 : 0.0;
		lua_rawgeti ( L, LUA_REGISTRYINDEX, this->mChunk );
		lua_rawgeti ( L, LUA_REGISTRYINDEX, this->mObjects );
		lua_pushnumber ( L, this->mTime );
		if ( lua_pcall ( L, 2, 0, 0 ) != 0 ) {
			lua_pop ( L, 1 );
		}
	}
};

// The chunk on the props, then the node update.
class EngineSetLoc :
	public SpriteWorkload {
	Sprites     mSprites { "" };
	SetLocChunk mChunk { mSprites.State (), "props" };
public:
	EngineSetLoc () {
		this->Run ();
	}
	void Run () override {
		this->mChunk.Call ( this->mSprites.State ());
		KGEGlobals::Get < KGENodeMgr >()->OnUpdate ();
	}
};

// The floor of the call: the same chunk on userdata whose setLoc checks its
// object and three numbers and stores them.
struct MinimalSprite {
	float mLoc [ 3 ] = { 0.0f, 0.0f, 0.0f };
};

int MinimalSetLoc ( lua_State* L ) {
	MinimalSprite* sprite = ( MinimalSprite* )luaL_checkudata ( L, 1, "MinimalSprite" );
	for ( int i = 0; i < 3; ++i ) {
		sprite->mLoc [ i ] = ( float )luaL_checknumber ( L, i + 2 );
	}
	return 0;
}

class MinimalSetLocCalls :
	public SpriteWorkload {
	SceneContext mScene;
	std::unique_ptr < SetLocChunk > mChunk;
public:
	MinimalSetLocCalls () {
		lua_State* L = this->mScene.mRuntime->GetMainState ();
		luaL_newmetatable ( L, "MinimalSprite" );
		lua_pushcfunction ( L, MinimalSetLoc );
		lua_setfield ( L, -2, "setLoc" );
		lua_pushvalue ( L, -1 );
		lua_setfield ( L, -2, "__index" );
		lua_newtable ( L );
		for ( u32 i = 1; i <= COUNT; ++i ) {
			new ( lua_newuserdata ( L, sizeof ( MinimalSprite ))) MinimalSprite ();
			lua_pushvalue ( L, -3 );
			lua_setmetatable ( L, -2 );
			lua_rawseti ( L, -2, ( int )i );
		}
		lua_setglobal ( L, "minimal" );
		lua_pop ( L, 1 );
		this->mChunk.reset ( new SetLocChunk ( L, "minimal" ));
	}
	void Run () override { this->mChunk->Call ( this->mScene.mRuntime->GetMainState ()); }
};

// The props' own update: moved from C++, scheduled, updated.
class NodeUpdateAlone :
	public SpriteWorkload {
	Sprites mSprites { "" };
	float   mTime = 0.0f;
public:
	void Run () override {
		this->mTime = this->mTime < 100.0f ? this->mTime + 1.0f : 0.0f;
		for ( u32 i = 0; i < COUNT; ++i ) {
			KGEProp* prop = this->mSprites.mProps [ i ];
			prop->SetLoc (( float )(( i + 1 ) % 256 ) + this->mTime, ( float )((( i + 1 ) * 7 ) % 256 ), 0.0f );
			prop->ScheduleUpdate ();
		}
		KGEGlobals::Get < KGENodeMgr >()->OnUpdate ();
	}
};

// The same arithmetic as the chunk and the update, in C++.
class RawSetLoc :
	public SpriteWorkload {
	struct Sprite {
		float mLoc [ 3 ];
		float mMtx [ 12 ];
	};
	std::vector < Sprite > mSprites { COUNT };
	float mTime = 0.0f;
public:
	__attribute__(( noinline )) void Run () override {
		this->mTime = this->mTime < 100.0f ? this->mTime + 1.0f : 0.0f;
		for ( u32 i = 0; i < COUNT; ++i ) {
			Sprite& sprite = this->mSprites [ i ];
			sprite.mLoc [ 0 ] = ( float )(( i + 1 ) % 256 ) + this->mTime;
			sprite.mLoc [ 1 ] = ( float )((( i + 1 ) * 7 ) % 256 );
			sprite.mLoc [ 2 ] = 0.0f;
			const float axes [ 9 ] = { 1.0f, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f, 1.0f };
			std::memcpy ( sprite.mMtx, axes, sizeof ( axes ));
			std::memcpy ( &sprite.mMtx [ 9 ], sprite.mLoc, sizeof ( sprite.mLoc ));
		}
		benchmark::ClobberMemory ();
	}
};

//================================================================//
// sides, rounds and counting
//================================================================//

std::unique_ptr < Workload > MakeWorkload ( const std::string& side ) {
	if ( side == "EngineEase" ) return std::unique_ptr < Workload >( new EngineEase ( false ));
	if ( side == "EngineEaseGeneral" ) return std::unique_ptr < Workload >( new EngineEase ( true ));
	if ( side == "RawEase" ) return std::unique_ptr < Workload >( new RawEase ());
	if ( side == "EngineSetLoc" ) return std::unique_ptr < Workload >( new EngineSetLoc ());
	if ( side == "MinimalSetLocCalls" ) return std::unique_ptr < Workload >( new MinimalSetLocCalls ());
	if ( side == "NodeUpdateAlone" ) return std::unique_ptr < Workload >( new NodeUpdateAlone ());
	if ( side == "RawSetLoc" ) return std::unique_ptr < Workload >( new RawSetLoc ());
	return nullptr;
}

const char* const sSides [] = { "EngineEase", "EngineEaseGeneral", "RawEase", "EngineSetLoc", "MinimalSetLocCalls", "NodeUpdateAlone", "RawSetLoc" };

} // namespace

int main ( int argc, char** argv ) {

	if ( argc == 4 && strcmp ( argv [ 1 ], "--count" ) == 0 ) {
		return CountSide ( MakeWorkload, argv [ 2 ], atoi ( argv [ 3 ]));
	}

	std::vector < std::string > sides ( std::begin ( sSides ), std::end ( sSides ));
	for ( int round = 1; round <= ROUNDS; ++round ) {
		RegisterRound ( MakeWorkload, sides, round );
	}

	benchmark::Initialize ( &argc, argv );
	RatioReporter reporter;
	benchmark::RunSpecifiedBenchmarks ( &reporter );

	reporter.PrintMedianRatio ( "moveLoc ease step / raw loop time ratio", "EngineEase", "RawEase" );
	reporter.PrintMedianRatio ( "moveLoc ease step through ApplyAttr / raw loop time ratio", "EngineEaseGeneral", "RawEase" );
	reporter.PrintMedianRatio ( "Lua setLoc and node update / raw loop time ratio", "EngineSetLoc", "RawSetLoc" );
	reporter.PrintMedianRatio ( "Lua setLoc and node update / minimal method calls time ratio", "EngineSetLoc", "MinimalSetLocCalls" );
	reporter.PrintMedianRatio ( "node update alone / raw loop time ratio", "NodeUpdateAlone", "RawSetLoc" );
	return 0;
}
