#ifndef TESTS_NODE_SCRIPT_FIXTURE_H
#define TESTS_NODE_SCRIPT_FIXTURE_H

#include "kgecore/sim/KGEActionMgr.h"
#include "kgecore/node/KGENodeMgr.h"
#include "support/LuaScriptFixture.h"

#include <string>

// A script context with the node and action managers. Step runs one
// simulation step: the action tree, then the node updates.
class NodeScriptFixture : public LuaScriptFixture {
protected:

	KGENodeMgr*     mNodeMgr = nullptr;
	KGEActionMgr*   mActionMgr = nullptr;

	void SetUp () override {
		LuaScriptFixture::SetUp ();
		mNodeMgr = KGEGlobals::GetOrCreate < KGENodeMgr >();
		mActionMgr = KGEGlobals::GetOrCreate < KGEActionMgr >();
	}

	static void Step ( float step ) {
		KGEGlobals::Get < KGEActionMgr >()->Update ( step );
		KGEGlobals::Get < KGENodeMgr >()->OnUpdate ();
	}
};

#endif
