#ifndef TESTS_NODE_SCRIPT_FIXTURE_H
#define TESTS_NODE_SCRIPT_FIXTURE_H

#include "kgecore/sim/KGEActionMgr.h"
#include "kgecore/sim/KGENodeMgr.h"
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

	// Whether a logged line or an error report holds the text (any text holds
	// the empty one).
	static bool Logged ( const std::string& text ) {
		for ( const std::string& line : LuaReports::Lines ()) {
			if ( line.find ( text ) != std::string::npos ) return true;
		}
		return ReportedErrors ().find ( text ) != std::string::npos;
	}

	// The object of a global as the given type.
	template < typename TYPE >
	TYPE* Global ( const char* name ) {
		lua_getglobal ( mState, name );
		TYPE* object = mState.GetObjectArg < TYPE >( -1, false );
		mState.SetStackTop ( 0 );
		return object;
	}
};

#endif
