#ifndef TESTS_CURVES_FIXTURE_H
#define TESTS_CURVES_FIXTURE_H

#include "kgecore/KGEAnimCurve.h"
#include "kgecore/KGEAnimCurveQuat.h"
#include "kgecore/KGEAnimCurveVec.h"
#include "kgecore/KGENode.h"
#include "kgecore/KGENodeMgr.h"
#include "kgecore/KGEScriptNode.h"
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
// A context with a node manager and the node classes published to Lua.
// Update runs one pass of the node manager, as one simulation step does.
class CurvesFixture : public LuaScriptFixture {
protected:

	KGENodeMgr*     mNodeMgr = nullptr;

	void SetUp () override {
		LuaScriptFixture::SetUp ();
		mNodeMgr = KGEGlobals::GetOrCreate < KGENodeMgr >();
		RegisterClass < KGENode >();
		RegisterClass < KGEScriptNode >();
		RegisterClass < KGEAnimCurve >();
		RegisterClass < KGEAnimCurveQuat >();
		RegisterClass < KGEAnimCurveVec >();
	}

	void Update () {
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
