// The cost of the simulation's machinery against plain code doing the same
// work, measured in one run: a node method called from Lua against a bare
// native function and a minimal luaL_checkudata method of the same arity, and
// one simulation step over 10^3, 10^4 and 10^5 running actions, each
// scheduling a node of its own, against plain C++ loops and against a plain
// C++ loop with the step's rules (pause, block and pass checks, holds,
// dependency order). And a KGECoroutine's start and finish (run, then the
// update that runs its function, which returns at once), without and with
// run's arguments, and its resume (an update whose coroutines yield at once)
// against Lua's own coroutine.create and coroutine.resume doing the same.
//
// Every side runs once per round and the sides alternate within a round, so
// load from other programs falls on all of them alike; each ratio printed is
// the median of its per-round ratios of CPU time.
//
// "bench_sim --count SIDE N" runs one side N times outside the benchmark
// library, for bench/callgrind_sim.sh to count its instructions; a step
// side is named with its size, "EngineStep/100000".

#include "RatioReporter.h"
#include "Workload.h"
#include "kgecore/sim/KGEAction.h"
#include "kgecore/sim/KGEActionMgr.h"
#include "kgecore/sim/KGECoroutine.h"
#include "kgecore/input/KGEInputMgr.h"
#include "kgecore/core/KGELogMessages.h"
#include "kgecore/core/KGELogMgr.h"
#include "kgecore/lua/KGELuaRuntime.h"
#include "kgecore/node/KGENode.h"
#include "kgecore/node/KGENodeMgr.h"
#include "kgecore/sim/KGESim.h"
#include "uslscore/system/USClock.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

const u32 STEP_SIZES [] = { 1000, 10000, 100000 };
const u32 CALLS = 100000;
const u32 COROUTINES = 1000;
const int ROUNDS = 5;

//================================================================//
// the engine's side
//================================================================//

class BenchNode :
	public KGENode {
public:
	KGE_LUA_FACTORY_CLASS ( BenchNode )
	float mX = 0.0f;
	u32 mUpdates = 0;

	void OnDepNodeUpdate () override { ++this->mUpdates; }

	bool ApplyAttr ( u32 attrID, KGEAttrValue& value, u32 op ) override {
		if ( !IsAttrOf < BenchNode >( attrID ) || AttrIndex ( attrID ) != 0 ) return KGENode::ApplyAttr ( attrID, value, op );
		this->mX = value.ApplyFloat ( this->mX, op, ATTR_FLAG_READ | ATTR_FLAG_WRITE );
		return true;
	}
};

class BenchAction :
	public KGEAction {
public:
	KGENode* mNode = nullptr;
	void OnUpdate ( float step ) override { this->mNode->ScheduleUpdate (); }
	bool IsDone () override { return false; }
};

// A context with the simulation's singletons and its Lua classes.
struct Engine {
	KGEGlobals* mContext = KGEGlobalsRegistry::Create ();
	KGELuaRuntime* mRuntime = KGEGlobals::GetOrCreate < KGELuaRuntime >();

	Engine () {
		mRuntime->Open ();
		mRuntime->RegisterLuaRuntimeTable ( "kge" );
		KGELogMessages::RegisterDefaults ( *KGEGlobals::GetOrCreate < KGELogMgr >());
		KGEGlobals::GetOrCreate < KGEInputMgr >();
		KGEGlobals::GetOrCreate < KGEActionMgr >();
		KGEGlobals::GetOrCreate < KGENodeMgr >();
		KGEGlobals::GetOrCreate < KGESim >();
		KGERegisterLuaClass < BenchNode >();
	}
	~Engine () {
		KGEGlobalsRegistry::SetCurrent ( mContext );
		KGEGlobalsRegistry::Delete ( mContext );
	}

	lua_State* State () { return mRuntime->GetMainState (); }
};

//----------------------------------------------------------------//
// lua: value = bare ( node, attrID ), the same arity with no binding work
int Bare ( lua_State* L ) {
	lua_pushnumber ( L, lua_tonumber ( L, 2 ));
	return 1;
}

//----------------------------------------------------------------//
// lua: value = ud:get ( attrID ), the least a checked method does: test the
// userdata's metatable, check and read its argument, answer a field.
struct MinimalObject {
	lua_Number  mID = 0;
	float       mX = 0.0f;
};

int MinimalGet ( lua_State* L ) {
	MinimalObject* object = ( MinimalObject* )luaL_checkudata ( L, 1, "MinimalObject" );
	lua_Number id = luaL_checknumber ( L, 2 );
	lua_pushnumber ( L, id == object->mID ? object->mX : 0.0f );
	return 1;
}

//----------------------------------------------------------------//
// The globals node, minimal and bare, and one loop of CALLS calls compiled
// once; the loop's function f is chosen by its first line.
class LuaCalls :
	public Workload {
	Engine  mEngine;
	int     mLoop = LUA_NOREF;
public:
	explicit LuaCalls ( const char* pick ) {
		lua_State* L = mEngine.State ();
		lua_register ( L, "bare", Bare );

		new ( lua_newuserdata ( L, sizeof ( MinimalObject ))) MinimalObject ();
		luaL_newmetatable ( L, "MinimalObject" );
		lua_pushcfunction ( L, MinimalGet );
		lua_setfield ( L, -2, "getAttr" );
		lua_pushvalue ( L, -1 );
		lua_setfield ( L, -2, "__index" );
		lua_setmetatable ( L, -2 );
		lua_setglobal ( L, "minimal" );

		const char* setup = "node = BenchNode.new ()";
		KGELuaState ( L ).RunString ( setup, strlen ( setup ), 0, 0 );

		std::string source = std::string ( pick ) + "\nlocal id = " + std::to_string ( KGENode::AttrID < BenchNode >( 0 )) +
			"\nfor i = 1, " + std::to_string ( CALLS ) + " do f ( object, id ) end";
		if ( luaL_loadstring ( L, source.c_str ()) == 0 ) {
			this->mLoop = luaL_ref ( L, LUA_REGISTRYINDEX );
		}
	}
	u32 Items () const override { return CALLS; }
	void Run () override {
		lua_State* L = mEngine.State ();
		lua_rawgeti ( L, LUA_REGISTRYINDEX, this->mLoop );
		if ( lua_pcall ( L, 0, 0, 0 ) != 0 ) {
			lua_pop ( L, 1 );
		}
	}
};

//----------------------------------------------------------------//
// Each action schedules its own node; the step runs the tree, then the nodes.
class EngineStep :
	public Workload {
	Engine                      mEngine;
	std::vector < BenchNode* >  mNodes;
	KGESim*                     mSim;
public:
	explicit EngineStep ( u32 count ) {
		for ( u32 i = 0; i < count; ++i ) {
			BenchNode* node = new BenchNode ();
			node->Retain ();
			BenchAction* action = new BenchAction ();
			action->mNode = node;
			action->Start ();
			this->mNodes.push_back ( node );
		}
		this->mSim = KGEGlobals::Get < KGESim >();
		this->Run ();
	}
	~EngineStep () override {
		for ( BenchNode* node : this->mNodes ) {
			node->Release ();
		}
	}
	u32 Items () const override { return ( u32 )this->mNodes.size (); }
	void Run () override { this->mSim->Step ( this->mSim->GetStep (), 1 ); }
};

//----------------------------------------------------------------//
// COROUTINES coroutines, made once; Lua's "prepare" makes them, "work"
// ( coroutines, n ) runs once per Run, then one update of the action tree
// when the side is the engine's. The functions run are the same on both
// sides: "idle" returns at once, "loop" yields at once, forever.
class CoroutineWork :
	public Workload {
	Engine          mEngine;
	KGEActionMgr*   mActionMgr = KGEGlobals::Get < KGEActionMgr >();
	bool            mUpdates;
	int             mWork = LUA_NOREF;
public:
	CoroutineWork ( const char* prepare, const char* work, bool updates ) :
		mUpdates ( updates ) {
		KGERegisterLuaClass < KGEAction >();
		KGERegisterLuaClass < KGECoroutine >();
		std::string source = std::string (
			"local create, resume, yield = coroutine.create, coroutine.resume, coroutine.yield\n"
			"local function idle () end\n"
			"local function loop () while true do yield () end end\n"
			"local coroutines = {}\n"
			"for i = 1, " ) + std::to_string ( COROUTINES ) + " do coroutines [ i ] = " + prepare + " end\n"
			"return function () " + work + " end\n";
		lua_State* L = mEngine.State ();
		if (( luaL_loadstring ( L, source.c_str ()) == 0 ) && ( lua_pcall ( L, 0, 1, 0 ) == 0 )) {
			this->mWork = luaL_ref ( L, LUA_REGISTRYINDEX );
		}
		this->Run ();
	}
	u32 Items () const override { return COROUTINES; }
	void Run () override {
		lua_State* L = mEngine.State ();
		lua_rawgeti ( L, LUA_REGISTRYINDEX, this->mWork );
		if ( lua_pcall ( L, 0, 0, 0 ) != 0 ) {
			lua_pop ( L, 1 );
		}
		if ( this->mUpdates ) {
			this->mActionMgr->Update ( 1.0f / 60.0f );
		}
	}
};

//================================================================//
// the plain side: the same updates through virtual calls and a queue
//================================================================//

struct PlainNode {
	u32 mUpdates = 0;
	bool mScheduled = false;
	virtual ~PlainNode () {}
	virtual void Update () { ++this->mUpdates; }
};

struct PlainAction {
	PlainNode* mNode;
	float mThrottle = 1.0f;
	virtual ~PlainAction () {}
	virtual void Update ( float step, std::vector < PlainNode* >& queue ) {
		benchmark::DoNotOptimize ( step * this->mThrottle );
		if ( !this->mNode->mScheduled ) {
			this->mNode->mScheduled = true;
			queue.push_back ( this->mNode );
		}
	}
};

class PlainStep :
	public Workload {
	std::vector < std::unique_ptr < PlainNode >>    mNodes;
	std::vector < std::unique_ptr < PlainAction >>  mActions;
	std::vector < PlainNode* >                      mQueue;
public:
	explicit PlainStep ( u32 count ) {
		for ( u32 i = 0; i < count; ++i ) {
			this->mNodes.emplace_back ( new PlainNode ());
			this->mActions.emplace_back ( new PlainAction ());
			this->mActions.back ()->mNode = this->mNodes.back ().get ();
		}
		this->mQueue.reserve ( count );
	}
	u32 Items () const override { return ( u32 )this->mActions.size (); }
	void Run () override {
		for ( auto& action : this->mActions ) {
			action->Update ( 1.0f / 60.0f, this->mQueue );
		}
		for ( PlainNode* node : this->mQueue ) {
			node->Update ();
			node->mScheduled = false;
		}
		this->mQueue.clear ();
	}
};

//================================================================//
// the same rules in plain C++: what the step must do at the least
//================================================================//

// The step calls hooks of classes it does not know (notifications, updates,
// done tests); so does this loop: its hooks are real calls, never inlined
// into it or folded away, as the engine's virtual calls are.
#define KGE_BENCH_HOOK __attribute__(( noipa ))

// A counted object: holders retain it and release it, and it hears of each
// with the new count; the last release deletes it.
struct Counted {
	u32 mRefs = 0;
	virtual ~Counted () {}
	KGE_BENCH_HOOK virtual void OnRetain ( u32 count ) {}
	KGE_BENCH_HOOK virtual void OnRelease ( u32 count ) { if ( count == 0 ) delete this; }
	void Retain () { this->OnRetain ( ++this->mRefs ); }
	void Release () { if ( this->mRefs ) this->OnRelease ( --this->mRefs ); }
};

// The manager's state the actions read: the running action and the switch
// that times them.
struct RuleManager {
	void* mCurrent = nullptr;
	bool mProfiling = false;
};

// A node with the schedule states and a list of nodes in dependency order,
// holding each listed node until the list is emptied.
struct RuleNode : Counted {
	enum { IDLE, ACTIVE, SCHEDULED, UPDATING };
	u32 mState = IDLE;
	RuleNode* mNext = nullptr;
	u32 mUpdates = 0;
	KGE_BENCH_HOOK virtual void OnUpdate () { ++this->mUpdates; }
};

struct RuleNodeList {
	RuleNode* mHead = nullptr;
	RuleNode* mTail = nullptr;

	void Schedule ( RuleNode& node ) {
		if ( node.mState == RuleNode::SCHEDULED || node.mState == RuleNode::UPDATING ) return;
		if ( node.mState == RuleNode::IDLE ) {
			node.Retain ();
			( this->mTail ? this->mTail->mNext : this->mHead ) = &node;
			this->mTail = &node;
		}
		node.mState = RuleNode::SCHEDULED;
	}

	void Update () {
		for ( RuleNode* node = this->mHead; node; node = node->mNext ) {
			if ( node->mState == RuleNode::SCHEDULED ) {
				node->mState = RuleNode::UPDATING;
				node->OnUpdate ();
			}
			node->mState = RuleNode::ACTIVE;
		}
		RuleNode* node = this->mHead;
		this->mHead = this->mTail = nullptr;
		while ( node ) {
			RuleNode* next = node->mNext;
			node->mNext = nullptr;
			node->mState = RuleNode::IDLE;
			node->Release ();
			node = next;
		}
	}
};

// An action with pause (its own and by type), block and pass checks, a
// throttle and time scale, a walk of its children that holds the next child
// while the current one updates, and the done test after it.
struct RuleAction : Counted {
	bool mPaused = false;
	bool mNew = true;
	u8 mType = 0;
	u32 mPass = 0;
	float mThrottle = 1.0f;
	RuleAction* mBlocker = nullptr;
	RuleAction* mFirstChild = nullptr;
	RuleAction* mNextSibling = nullptr;
	RuleNode* mNode = nullptr;

	static bool sPausedByType [ 2 ];
	static float sTimeScaleByType [ 2 ];

	KGE_BENCH_HOOK virtual void OnUpdate ( float step, RuleNodeList& list ) {
		if ( this->mNode ) {
			list.Schedule ( *this->mNode );
		}
	}

	KGE_BENCH_HOOK virtual bool IsDone () { return false; }

	__attribute__(( noinline, cold )) void ProfiledUpdate ( float step, RuleNodeList& list ) {
		double start = USClock::GetSeconds ();
		this->OnUpdate ( step, list );
		benchmark::DoNotOptimize ( USClock::GetSeconds () - start );
	}

	void Update ( RuleManager& manager, float step, u32 pass, bool checkPass, RuleNodeList& list ) {
		if ( this->mPaused || sPausedByType [ this->mType ] || this->mBlocker || ( checkPass && pass < this->mPass )) return;
		float scaled = sTimeScaleByType [ this->mType ] * this->mThrottle * step;
		bool runs = this->mNew || !checkPass || pass == this->mPass;
		if ( this->mNew ) {
			scaled = 0.0f;
			checkPass = false;
		}
		if ( runs ) {
			manager.mCurrent = this;
			if ( manager.mProfiling ) {
				this->ProfiledUpdate ( scaled, list );
			}
			else {
				this->OnUpdate ( scaled, list );
			}
		}
		this->mPass = 0;
		this->mNew = false;

		RuleAction* child = this->mFirstChild;
		if ( child ) {
			child->Retain ();
		}
		while ( child ) {
			RuleAction* next = child->mNextSibling;
			if ( next ) {
				next->Retain ();
			}
			child->Update ( manager, scaled, pass, checkPass, list );
			child->Release ();
			child = next;
		}
		if ( this->IsDone ()) {
			this->mPaused = true;
		}
	}
};

bool RuleAction::sPausedByType [ 2 ] = { false, false };
float RuleAction::sTimeScaleByType [ 2 ] = { 1.0f, 1.0f };

class SameRulesStep :
	public Workload {
	RuleAction*             mRoot = new RuleAction ();
	std::vector < RuleNode* > mNodes;
	RuleNodeList            mList;
	RuleManager             mManager;
public:
	explicit SameRulesStep ( u32 count ) {
		this->mRoot->Retain ();
		RuleAction** last = &this->mRoot->mFirstChild;
		for ( u32 i = 0; i < count; ++i ) {
			RuleNode* node = new RuleNode ();
			node->Retain ();
			this->mNodes.push_back ( node );
			RuleAction* action = new RuleAction ();
			action->Retain ();
			action->mNode = node;
			*last = action;
			last = &action->mNextSibling;
		}
		this->Run ();
	}
	~SameRulesStep () override {
		for ( RuleAction* action = this->mRoot->mFirstChild; action; ) {
			RuleAction* next = action->mNextSibling;
			action->Release ();
			action = next;
		}
		this->mRoot->Release ();
		for ( RuleNode* node : this->mNodes ) {
			node->Release ();
		}
	}
	u32 Items () const override { return ( u32 )this->mNodes.size (); }
	void Run () override {
		this->mRoot->Retain ();
		this->mRoot->Update ( this->mManager, 1.0f / 60.0f, 0, true, this->mList );
		this->mRoot->Release ();
		this->mList.Update ();
	}
};

//================================================================//
// sides, rounds and counting
//================================================================//

struct CoroutineSide {
	const char*     mName;
	const char*     mPrepare;       // one coroutine of the side, made once
	const char*     mWork;          // one Run's Lua
	bool            mUpdates;       // an update of the action tree follows
};

const CoroutineSide sCoroutineSides [] = {
	{ "KGECoroutineStartFinish", "KGECoroutine.new ()",
		"for i = 1, #coroutines do coroutines [ i ]:run ( idle ) end", true },
	{ "KGECoroutineStartFinishArgs", "KGECoroutine.new ()",
		"for i = 1, #coroutines do coroutines [ i ]:run ( idle, i, 'two', true ) end", true },
	{ "LuaCoroutineCreateResume", "false",
		"for i = 1, #coroutines do resume ( create ( idle )) end", false },
	{ "LuaCoroutineCreateResumeArgs", "false",
		"for i = 1, #coroutines do resume ( create ( idle ), i, 'two', true ) end", false },
	{ "KGECoroutineResume", "KGECoroutine.new () coroutines [ i ]:run ( loop )",
		"", true },
	{ "LuaCoroutineResume", "create ( loop )",
		"for i = 1, #coroutines do resume ( coroutines [ i ]) end", false },
};

std::unique_ptr < Workload > MakeWorkload ( const std::string& side ) {
	if ( side == "NodeMethodFromLua" ) return std::unique_ptr < Workload >( new LuaCalls ( "local object, f = node, node.getAttr" ));
	if ( side == "BareFunctionFromLua" ) return std::unique_ptr < Workload >( new LuaCalls ( "local object, f = node, bare" ));
	if ( side == "CheckudataMethodFromLua" ) return std::unique_ptr < Workload >( new LuaCalls ( "local object, f = minimal, minimal.getAttr" ));
	for ( const CoroutineSide& c : sCoroutineSides ) {
		if ( side == c.mName ) return std::unique_ptr < Workload >( new CoroutineWork ( c.mPrepare, c.mWork, c.mUpdates ));
	}

	size_t slash = side.find ( '/' );
	u32 count = slash == std::string::npos ? 0 : ( u32 )strtoul ( side.c_str () + slash + 1, nullptr, 10 );
	std::string name = side.substr ( 0, slash );
	if ( !count ) return nullptr;
	if ( name == "EngineStep" ) return std::unique_ptr < Workload >( new EngineStep ( count ));
	if ( name == "SameRulesStep" ) return std::unique_ptr < Workload >( new SameRulesStep ( count ));
	if ( name == "PlainStep" ) return std::unique_ptr < Workload >( new PlainStep ( count ));
	return nullptr;
}

const char* const sCallSides [] = { "NodeMethodFromLua", "BareFunctionFromLua", "CheckudataMethodFromLua" };
const char* const sStepSides [] = { "EngineStep", "SameRulesStep", "PlainStep" };

// Each KGECoroutine side and Lua's own that does the same.
const char* const sCoroutinePairs [][ 3 ] = {
	{ "KGECoroutine start+finish / coroutine.create+resume", "KGECoroutineStartFinish", "LuaCoroutineCreateResume" },
	{ "KGECoroutine start+finish with 3 arguments / coroutine.create+resume with 3", "KGECoroutineStartFinishArgs", "LuaCoroutineCreateResumeArgs" },
	{ "KGECoroutine resume in an update / coroutine.resume", "KGECoroutineResume", "LuaCoroutineResume" },
};

} // namespace

int main ( int argc, char** argv ) {

	if ( argc == 4 && strcmp ( argv [ 1 ], "--count" ) == 0 ) {
		return CountSide ( MakeWorkload, argv [ 2 ], atoi ( argv [ 3 ]));
	}

	std::vector < std::string > callSides ( std::begin ( sCallSides ), std::end ( sCallSides ));
	for ( int round = 1; round <= ROUNDS; ++round ) {
		RegisterRound ( MakeWorkload, callSides, round );
	}
	std::vector < std::string > coroutineSides;
	for ( const CoroutineSide& side : sCoroutineSides ) {
		coroutineSides.push_back ( side.mName );
	}
	for ( int round = 1; round <= ROUNDS; ++round ) {
		RegisterRound ( MakeWorkload, coroutineSides, round );
	}
	for ( u32 size : STEP_SIZES ) {
		std::vector < std::string > stepSides;
		for ( const char* side : sStepSides ) {
			stepSides.push_back ( std::string ( side ) + "/" + std::to_string ( size ));
		}
		for ( int round = 1; round <= ROUNDS; ++round ) {
			RegisterRound ( MakeWorkload, stepSides, round );
		}
	}

	benchmark::Initialize ( &argc, argv );
	RatioReporter reporter;
	benchmark::RunSpecifiedBenchmarks ( &reporter );

	reporter.PrintMedianRatio ( "node method / bare lua_CFunction call time ratio", "NodeMethodFromLua", "BareFunctionFromLua" );
	reporter.PrintMedianRatio ( "node method / luaL_checkudata method call time ratio", "NodeMethodFromLua", "CheckudataMethodFromLua" );
	for ( const auto& pair : sCoroutinePairs ) {
		std::string label = std::string ( pair [ 0 ]) + " time ratio";
		reporter.PrintMedianRatio ( label.c_str (), pair [ 1 ], pair [ 2 ]);
	}
	for ( u32 size : STEP_SIZES ) {
		std::string suffix = "/" + std::to_string ( size );
		std::string label = "simulation step / same-rules C++ loop time ratio at " + std::to_string ( size ) + " pairs";
		reporter.PrintMedianRatio ( label.c_str (), "EngineStep" + suffix, "SameRulesStep" + suffix );
		label = "simulation step / plain C++ loops time ratio at " + std::to_string ( size ) + " pairs";
		reporter.PrintMedianRatio ( label.c_str (), "EngineStep" + suffix, "PlainStep" + suffix );
	}
	printf ( "bytes of an action and its node: %zu + %zu (same-rules loop: %zu + %zu)\n",
		sizeof ( BenchAction ), sizeof ( BenchNode ), sizeof ( RuleAction ), sizeof ( RuleNode ));
	return 0;
}
