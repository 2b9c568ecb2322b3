// The cost of the simulation's machinery against plain code doing the same
// work, measured in one run: a node method called from Lua against a bare
// native function of the same arity, and one simulation step over 10^4
// scheduled nodes and 10^4 running actions against plain C++ loops.

#include "RatioReporter.h"
#include "kgecore/sim/KGEAction.h"
#include "kgecore/sim/KGEActionMgr.h"
#include "kgecore/input/KGEInputMgr.h"
#include "kgecore/core/KGELogMessages.h"
#include "kgecore/core/KGELogMgr.h"
#include "kgecore/lua/KGELuaRuntime.h"
#include "kgecore/sim/KGENode.h"
#include "kgecore/sim/KGENodeMgr.h"
#include "kgecore/sim/KGESim.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

namespace {

const u32 COUNT = 10000;
const u32 CALLS = 100000;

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
	~Engine () { KGEGlobalsRegistry::Delete ( mContext ); }

	void Run ( const char* source ) {
		KGELuaState& state = mRuntime->GetMainState ();
		state.RunString ( source, strlen ( source ), 0, 0 );
	}
};

//----------------------------------------------------------------//
// lua: value = bare ( node, attrID ), the same arity with no binding work
int Bare ( lua_State* L ) {
	lua_pushnumber ( L, lua_tonumber ( L, 2 ));
	return 1;
}

void LuaCall ( benchmark::State& state, const char* loop ) {
	Engine engine;
	lua_register ( engine.mRuntime->GetMainState (), "bare", Bare );
	engine.Run ( "node = BenchNode.new ()\n" );
	std::string source = std::string ( "local node, f, id = node, node.getAttr, " ) + std::to_string ( KGENode::AttrID < BenchNode >( 0 )) + "\n" + loop;
	for ( auto _ : state ) {
		engine.Run ( source.c_str ());
	}
	state.SetItemsProcessed ( state.iterations () * CALLS );
}

//----------------------------------------------------------------//
// lua: value = ud:get ( attrID ), the least a checked method does: test the
// userdata's metatable, read a field.
struct MinimalObject {
	float mX = 0.0f;
};

int MinimalGet ( lua_State* L ) {
	MinimalObject* object = ( MinimalObject* )luaL_checkudata ( L, 1, "MinimalObject" );
	lua_pushnumber ( L, object->mX );
	return 1;
}

void CheckudataMethodFromLua ( benchmark::State& state ) {
	Engine engine;
	lua_State* L = engine.mRuntime->GetMainState ();
	new ( lua_newuserdata ( L, sizeof ( MinimalObject ))) MinimalObject ();
	luaL_newmetatable ( L, "MinimalObject" );
	lua_pushcfunction ( L, MinimalGet );
	lua_setfield ( L, -2, "getAttr" );
	lua_pushvalue ( L, -1 );
	lua_setfield ( L, -2, "__index" );
	lua_setmetatable ( L, -2 );
	lua_setglobal ( L, "minimal" );
	std::string source = "local node, f, id = minimal, minimal.getAttr, 1\nfor i = 1, 100000 do f ( node, id ) end";
	for ( auto _ : state ) {
		engine.Run ( source.c_str ());
	}
	state.SetItemsProcessed ( state.iterations () * CALLS );
}

void NodeMethodFromLua ( benchmark::State& state ) {
	LuaCall ( state, "for i = 1, 100000 do f ( node, id ) end" );
}

void BareFunctionFromLua ( benchmark::State& state ) {
	LuaCall ( state, "local f = bare for i = 1, 100000 do f ( node, id ) end" );
}

//----------------------------------------------------------------//
// Each action schedules its own node; the step runs the tree, then the nodes.
void EngineStep ( benchmark::State& state ) {
	Engine engine;
	std::vector < BenchNode* > nodes;
	for ( u32 i = 0; i < COUNT; ++i ) {
		BenchNode* node = new BenchNode ();
		node->Retain ();
		BenchAction* action = new BenchAction ();
		action->mNode = node;
		action->Start ();
		nodes.push_back ( node );
	}
	KGESim* sim = KGEGlobals::Get < KGESim >();
	sim->Step ( sim->GetStep (), 1 );

	for ( auto _ : state ) {
		sim->Step ( sim->GetStep (), 1 );
	}
	for ( BenchNode* node : nodes ) {
		node->Release ();
	}
	state.SetItemsProcessed ( state.iterations () * COUNT );
}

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

void PlainStep ( benchmark::State& state ) {
	std::vector < std::unique_ptr < PlainNode >> nodes;
	std::vector < std::unique_ptr < PlainAction >> actions;
	for ( u32 i = 0; i < COUNT; ++i ) {
		nodes.emplace_back ( new PlainNode ());
		actions.emplace_back ( new PlainAction ());
		actions.back ()->mNode = nodes.back ().get ();
	}
	std::vector < PlainNode* > queue;
	queue.reserve ( COUNT );

	for ( auto _ : state ) {
		for ( auto& action : actions ) {
			action->Update ( 1.0f / 60.0f, queue );
		}
		for ( PlainNode* node : queue ) {
			node->Update ();
			node->mScheduled = false;
		}
		queue.clear ();
	}
	state.SetItemsProcessed ( state.iterations () * COUNT );
}

BENCHMARK ( NodeMethodFromLua );
BENCHMARK ( BareFunctionFromLua );
BENCHMARK ( CheckudataMethodFromLua );
BENCHMARK ( EngineStep );
BENCHMARK ( PlainStep );

} // namespace

int main ( int argc, char** argv ) {
	benchmark::Initialize ( &argc, argv );
	RatioReporter reporter;
	benchmark::RunSpecifiedBenchmarks ( &reporter );

	reporter.PrintRatio ( "node method / bare lua_CFunction call time ratio", "NodeMethodFromLua", "BareFunctionFromLua" );
	reporter.PrintRatio ( "node method / luaL_checkudata method call time ratio", "NodeMethodFromLua", "CheckudataMethodFromLua" );
	reporter.PrintRatio ( "simulation step / plain C++ loops time ratio", "EngineStep", "PlainStep" );
	return 0;
}
