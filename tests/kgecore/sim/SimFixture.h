/*
 * Gives simulation tests a node whose updates can be counted and a fixture that moves time in
 * steps. SetUp installs the test clock, lets the base fixture build its context, creates the
 * managers and registers the Lua classes. A test then calls Frame, which advances the clock and
 * runs one simulation update. Each TestNode updated through its dependencies raises its own
 * counter and appends itself to one list shared by all TestNodes.
 */
#ifndef TESTS_SIM_FIXTURE_H
#define TESTS_SIM_FIXTURE_H

#include "kgecore/sim/KGEAction.h"
#include "kgecore/sim/KGEActionMgr.h"
#include "kgecore/sim/KGECoroutine.h"
#include "kgecore/input/KGEInputMgr.h"
#include "kgecore/node/KGENode.h"
#include "kgecore/node/KGENodeMgr.h"
#include "kgecore/sim/KGESim.h"
#include "support/LuaScriptFixture.h"
#include "support/TestClock.h"

//================================================================//
// TestNode
//================================================================//
// A scriptable node with two floats, a vector and a read-only float; it
// counts its dependency updates and records their order.
class TestNode :
	public KGENode {
public:

	KGE_LUA_FACTORY_CLASS ( TestNode )

	enum {
		ATTR_X,
		ATTR_Y,
		ATTR_VEC,
		ATTR_READ_ONLY,
		TOTAL_ATTR,
	};

	float           mX = 0.0f;
	float           mY = 0.0f;
	KGEAttrVec3D    mVec { 1.0f, 2.0f, 3.0f };
	float           mReadOnly = 7.0f;
	u32             mUpdates = 0;

	// The pointers are raw and own nothing, so an entry can outlive its node: compare entries, but
	// do not dereference one after its node is released.
	static std::vector < TestNode* >& Order () { static std::vector < TestNode* > order; return order; }

	static u32 Attr ( u32 index ) { return AttrID < TestNode >( index ); }

	void OnDepNodeUpdate () override {
		++this->mUpdates;
		Order ().push_back ( this );
	}

	bool ApplyAttr ( u32 attrID, KGEAttrValue& value, u32 op ) override {
		if ( !IsAttrOf < TestNode >( attrID )) return KGENode::ApplyAttr ( attrID, value, op );
		const u32 both = ATTR_FLAG_READ | ATTR_FLAG_WRITE;
		switch ( AttrIndex ( attrID )) {
			case ATTR_X:            this->mX = value.ApplyFloat ( this->mX, op, both ); return true;
			case ATTR_Y:            this->mY = value.ApplyFloat ( this->mY, op, both ); return true;
			case ATTR_VEC:          this->mVec = value.ApplyVector ( this->mVec, op, both ); return true;
			// With only the read flag passed and the result dropped, a write leaves mReadOnly at
			// 7, yet the attribute still counts as handled.
			case ATTR_READ_ONLY:    value.ApplyFloat ( this->mReadOnly, op, ATTR_FLAG_READ ); return true;
		}
		return false;
	}

	void RegisterClassTable ( KGELuaState& state ) override {
		state.SetConstant ( -1, "ATTR_X", Attr ( ATTR_X ));
		state.SetConstant ( -1, "ATTR_Y", Attr ( ATTR_Y ));
		state.SetConstant ( -1, "ATTR_VEC", Attr ( ATTR_VEC ));
		state.SetConstant ( -1, "ATTR_READ_ONLY", Attr ( ATTR_READ_ONLY ));
		// The index is one past the last attribute, so no case in ApplyAttr matches it.
		state.SetConstant ( -1, "ATTR_MISSING", Attr ( TOTAL_ATTR ));
	}

	TestNode () {
		RTTI_BEGIN
			RTTI_EXTEND ( KGENode )
		RTTI_END
	}
};

//================================================================//
// SimFixture
//================================================================//
// A context with the simulation's singletons and Lua classes, under the test
// clock. The action type tables are process-wide and put back afterwards.
class SimFixture : public LuaScriptFixture {
protected:

	KGENodeMgr*     mNodeMgr = nullptr;
	KGEActionMgr*   mActionMgr = nullptr;
	KGESim*         mSim = nullptr;

	void SetUp () override {
		TestClock::Install ();
		LuaScriptFixture::SetUp ();
		KGEGlobals::GetOrCreate < KGEInputMgr >();
		mNodeMgr = KGEGlobals::GetOrCreate < KGENodeMgr >();
		mActionMgr = KGEGlobals::GetOrCreate < KGEActionMgr >();
		mSim = KGEGlobals::GetOrCreate < KGESim >();
		RegisterClass < KGENode >();
		RegisterClass < TestNode >();
		RegisterClass < KGEAction >();
		RegisterClass < KGEActionMgr >();
		RegisterClass < KGECoroutine >();
		RegisterClass < KGESim >();
		// The list outlives each fixture, so pointers from the previous test must go before a new
		// one records.
		TestNode::Order ().clear ();
	}

	void TearDown () override {
		// The base tears down while the test clock is still installed, mirroring the order in
		// SetUp.
		LuaScriptFixture::TearDown ();
		for ( u32 type = 0; type < KGEAction::TOTAL_ACTIONTYPES; ++type ) {
			KGEAction::SetPausedByType ( type, false );
			KGEAction::SetTimeScaleByType ( type, 1.0f );
		}
		TestClock::Uninstall ();
	}

	// One host frame that took the given number of default steps.
	void Frame ( double steps ) {
		TestClock::AdvanceSteps ( steps );
		mSim->Update ();
	}

	// Measures simulation time in steps, so expectations do not depend on the step length.
	double SimSteps () const {
		return mSim->GetSimTime () / mSim->GetStep ();
	}
};

#endif
