#ifndef TESTS_CURVES_FIXTURE_H
#define TESTS_CURVES_FIXTURE_H

#include "kgecore/KGEActionMgr.h"
#include "kgecore/KGEAnim.h"
#include "kgecore/KGEAnimCurve.h"
#include "kgecore/KGEAnimCurveQuat.h"
#include "kgecore/KGEAnimCurveVec.h"
#include "kgecore/KGENode.h"
#include "kgecore/KGENodeMgr.h"
#include "kgecore/KGEScriptNode.h"
#include "kgecore/KGETransform.h"
#include "support/LuaScriptFixture.h"

//================================================================//
// Held
//================================================================//
// A native object the test holds with one retain.
template < typename TYPE >
struct Held {
	TYPE* mObject;
	Held () : mObject ( new TYPE ()) { mObject->Retain (); }
	~Held () { mObject->Release (); }
	Held ( const Held& ) = delete;
	Held& operator = ( const Held& ) = delete;
	TYPE* operator -> () const { return mObject; }
	TYPE& operator * () const { return *mObject; }
};

//================================================================//
// CurvesFixture
//================================================================//
// A context with a node manager, an action manager and the classes of
// nodes, curves and animations published to Lua. Update runs one pass of the
// node manager; Step runs the actions and then the nodes, as one simulation
// step does.
class CurvesFixture : public LuaScriptFixture {
protected:

	KGENodeMgr*     mNodeMgr = nullptr;
	KGEActionMgr*   mActionMgr = nullptr;

	void SetUp () override {
		LuaScriptFixture::SetUp ();
		mNodeMgr = KGEGlobals::GetOrCreate < KGENodeMgr >();
		mActionMgr = KGEGlobals::GetOrCreate < KGEActionMgr >();
		RegisterClass < KGEAction >();
		RegisterClass < KGETimer >();
		RegisterClass < KGEAnim >();
		RegisterClass < KGETransform >();
		RegisterClass < KGENode >();
		RegisterClass < KGEScriptNode >();
		RegisterClass < KGEAnimCurve >();
		RegisterClass < KGEAnimCurveQuat >();
		RegisterClass < KGEAnimCurveVec >();
	}

	void Update () {
		mNodeMgr->OnUpdate ();
	}

	void Step ( float step ) {
		mActionMgr->Update ( step );
		mNodeMgr->OnUpdate ();
	}

	// Whether a logged line or an error report holds the text.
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
