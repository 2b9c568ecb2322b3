#ifndef TESTS_CURVES_FIXTURE_H
#define TESTS_CURVES_FIXTURE_H

#include "kgecore/anim/KGEAnim.h"
#include "kgecore/anim/KGEAnimCurve.h"
#include "kgecore/anim/KGEAnimCurveQuat.h"
#include "kgecore/anim/KGEAnimCurveVec.h"
#include "kgecore/node/KGENode.h"
#include "kgecore/sim/KGEScriptNode.h"
#include "kgecore/space/KGETransform.h"
#include "support/NodeScriptFixture.h"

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
class CurvesFixture : public NodeScriptFixture {
protected:

	void SetUp () override {
		NodeScriptFixture::SetUp ();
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
};

#endif
