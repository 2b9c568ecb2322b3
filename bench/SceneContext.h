#ifndef BENCH_SCENE_CONTEXT_H
#define BENCH_SCENE_CONTEXT_H

#include "kgecore/core/KGELogMessages.h"
#include "kgecore/core/KGELogMgr.h"
#include "kgecore/deck/KGEGfxQuad2D.h"
#include "kgecore/lua/KGELuaRuntime.h"
#include "kgecore/scene/KGEPartition.h"
#include "kgecore/scene/KGEProp.h"
#include "kgecore/node/KGENodeMgr.h"

#include <string>

//================================================================//
// SceneContext
//================================================================//
// A context of a benchmark's own, with a Lua runtime, the log messages, the
// node manager and the classes its script makes props from: single-quad
// decks, props and partitions.
struct SceneContext {

	KGEGlobals*     mContext = KGEGlobalsRegistry::Create ();
	KGELuaRuntime*  mRuntime = KGEGlobals::GetOrCreate < KGELuaRuntime >();

	SceneContext () {
		mRuntime->Open ();
		mRuntime->RegisterLuaRuntimeTable ( "kge" );
		KGELogMessages::RegisterDefaults ( *KGEGlobals::GetOrCreate < KGELogMgr >());
		KGEGlobals::GetOrCreate < KGENodeMgr >();
		KGERegisterLuaClass < KGEGfxQuad2D >();
		KGERegisterLuaClass < KGEProp >();
		KGERegisterLuaClass < KGEPartition >();
	}

	~SceneContext () { KGEGlobalsRegistry::Delete ( mContext ); }

	// Runs the script, then one node update, so that every prop it made
	// stands where it was put; answers the state the script ran on.
	KGELuaState& Run ( const std::string& source ) {
		KGELuaState& state = mRuntime->GetMainState ();
		state.RunString ( source.c_str (), source.size (), 0, 0 );
		KGEGlobals::Get < KGENodeMgr >()->OnUpdate ();
		return state;
	}
};

#endif
