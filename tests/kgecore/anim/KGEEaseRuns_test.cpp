#include "support/AnimFixture.h"
#include "support/AllocationCounter.h"
#include "kgecore/anim/KGEEaseRuns.h"
#include "kgecore/scene/KGEProp.h"

#include <cstring>
#include <functional>
#include <map>

namespace {

typedef AnimFixture KGEEaseRunsTest;

//----------------------------------------------------------------//
// Steps no child: every child of a parent holding it is updated by the
// walk itself, the path the runs are held against.
class WalkOnly :
	public KGEChildRuns {
public:
	void Leave ( u32, bool ) override {}
	KGEAction* StepRun ( KGEAction&, float ) override { return nullptr; }
	void Tidy () override {}
};

//----------------------------------------------------------------//
// An action that runs a test's function at each update of its own.
class ScriptedAction :
	public KGEAction {
public:
	std::function < void ( float )> mUpdate;
	void OnUpdate ( float step ) override { mUpdate ( step ); }
	bool IsDone () override { return false; }
};

bool SameBits ( float a, float b ) {
	return std::memcmp ( &a, &b, sizeof ( float )) == 0;
}

u32 TransformAttr ( u32 index ) { return KGENode::AttrID < KGETransform >( index ); }
u32 ColorAttr ( u32 index ) { return KGENode::AttrID < KGEColor >( index ); }

//----------------------------------------------------------------//
// One side of the twin scenes: props, drivers and probe actions under one
// parent, the parent either joining its drivers into runs or walking them.
// The probes sit between the drivers in the child list: each reads a prop's
// x, logs it and moves it, so an effect out of order shows in the log and
// in the prop.
struct Scene {

	static constexpr u32 PROPS = 12;
	static constexpr u32 DRIVERS = 48;

	KGEAction*                      mParent = new KGEAction ();
	KGETransform*                   mFollower = new KGETransform ();    // linked to a driver's time by a test
	std::vector < KGEProp* >        mProps;
	std::vector < KGEEaseDriver* >  mDrivers;
	std::vector < ScriptedAction* > mProbes;
	std::vector < float >           mLog;
	u32                             mStep = 0;
	// a test's changes in the middle of a frame, by step, run by the probe of index 0
	std::map < u32, std::function < void ( Scene& )>> mMidFrame;

	explicit Scene ( bool walkOnly ) {
		mParent->Retain ();
		mFollower->Retain ();
		if ( walkOnly ) {
			mParent->SetChildRuns ( new WalkOnly ());
		}
		mParent->Start ();

		const std::vector < std::vector < u32 >> groups = {
			{ TransformAttr ( KGETransform::ATTR_X_LOC ), TransformAttr ( KGETransform::ATTR_Y_LOC ), TransformAttr ( KGETransform::ATTR_Z_LOC )},
			{ TransformAttr ( KGETransform::ATTR_Z_ROT ), TransformAttr ( KGETransform::ATTR_X_SCL ), TransformAttr ( KGETransform::ATTR_Y_SCL )},
			{ ColorAttr ( KGEColor::ATTR_R_COL ), ColorAttr ( KGEColor::ATTR_G_COL ), ColorAttr ( KGEColor::ATTR_B_COL ), ColorAttr ( KGEColor::ATTR_A_COL )},
			{ TransformAttr ( KGETransform::ATTR_X_LOC ), TransformAttr ( KGETransform::ATTR_X_PIV )},
		};
		for ( u32 i = 0; i < PROPS; ++i ) {
			KGEProp* prop = new KGEProp ();
			prop->Retain ();
			prop->USColorVec::Set ( 0.5f, 0.5f, 0.5f, 0.5f );
			prop->SetLoc (( float )i, 0.25f * ( float )i, 0.0f );
			prop->ForceUpdate ();
			mProps.push_back ( prop );
		}
		for ( u32 i = 0; i < DRIVERS; ++i ) {
			if ( i % 8 == 3 ) {
				this->AddProbe ( i % PROPS );
			}
			const std::vector < u32 >& group = groups [ i % groups.size ()];
			KGEEaseDriver* driver = new KGEEaseDriver ();
			driver->Retain ();
			driver->ReserveLinks (( u32 )group.size ());
			for ( u32 link = 0; link < group.size (); ++link ) {
				driver->SetLink ( link, mProps [ i % PROPS ], group [ link ], 0.9f - 0.35f * ( float )link + 0.01f * ( float )i, i % USEase::TOTAL_TYPES );
			}
			driver->SetSpan ( 0.6f + 0.13f * ( float )( i % 11 ));
			if ( i % 7 == 6 ) {
				driver->SetMode ( i % 2 ? KGETimer::LOOP : KGETimer::PING_PONG );
			}
			if ( i % 5 == 4 ) {
				driver->SetThrottle ( 0.75f );
			}
			if ( i % 6 == 5 ) {
				driver->SetActionType ( KGEAction::ACTIONTYPE_UI );
			}
			driver->Attach ( mParent );
			mDrivers.push_back ( driver );
		}
	}

	~Scene () {
		for ( ScriptedAction* probe : mProbes ) {
			probe->Release ();
		}
		for ( KGEEaseDriver* driver : mDrivers ) {
			driver->Release ();
		}
		for ( KGEProp* prop : mProps ) {
			if ( prop ) {
				prop->Release ();
			}
		}
		mParent->Stop ();
		mParent->Release ();
		mFollower->Release ();
	}

	void FollowTime ( u32 driver ) {
		mFollower->SetAttrLink ( TransformAttr ( KGETransform::ATTR_X_LOC ), mDrivers [ driver ], KGENode::AttrID < KGETimer >( KGETimer::ATTR_TIME ));
	}

	void AddProbe ( u32 index ) {
		ScriptedAction* probe = new ScriptedAction ();
		probe->Retain ();
		bool first = mProbes.empty ();
		probe->mUpdate = [ this, index, first ]( float step ) {
			if ( first ) {
				++mStep;
				auto found = mMidFrame.find ( mStep );
				if ( found != mMidFrame.end ()) {
					found->second ( *this );
				}
			}
			KGEProp* prop = mProps [ index ];
			if ( prop ) {
				mLog.push_back ( prop->GetLoc ().mX );
				prop->SetLoc ( prop->GetLoc ().mX * 0.5f + step, prop->GetLoc ().mY, prop->GetLoc ().mZ );
				prop->ScheduleUpdate ();
			}
		};
		probe->Attach ( mParent );
		mProbes.push_back ( probe );
	}

	u32 CountJoined () const {
		u32 count = 0;
		for ( KGEEaseDriver* driver : mDrivers ) {
			count += driver->GetRunSlot () != KGEChildRuns::NO_SLOT ? 1 : 0;
		}
		return count;
	}

	void ReleaseProp ( u32 index ) {
		mProps [ index ]->Release ();
		mProps [ index ] = nullptr;
	}
};

//----------------------------------------------------------------//
// Every field of every prop, the built matrices and colours, every
// driver's time, cycle and state, and the probes' logs agree bit for bit.
void ExpectSame ( Scene& runs, Scene& walk ) {

	std::vector < u32 > attrs;
	for ( u32 index = KGETransform::ATTR_X_PIV; index <= KGETransform::ATTR_Z_SCL; ++index ) {
		attrs.push_back ( TransformAttr ( index ));
	}
	for ( u32 index = KGEColor::ATTR_R_COL; index <= KGEColor::ATTR_A_COL; ++index ) {
		attrs.push_back ( ColorAttr ( index ));
	}
	for ( u32 i = 0; i < Scene::PROPS; ++i ) {
		ASSERT_EQ ( runs.mProps [ i ] == nullptr, walk.mProps [ i ] == nullptr );
		if ( !runs.mProps [ i ]) continue;
		// read from the fields: a read through the attribute marks the matrix
		for ( u32 attrID : attrs ) {
			float a = runs.mProps [ i ]->FindFloatAttr ( attrID ).Get ();
			float b = walk.mProps [ i ]->FindFloatAttr ( attrID ).Get ();
			EXPECT_TRUE ( SameBits ( a, b )) << "prop " << i << ", attribute " << attrID << ": " << a << " against " << b;
		}
		EXPECT_EQ ( std::memcmp ( &runs.mProps [ i ]->GetLocalToWorldMtx (), &walk.mProps [ i ]->GetLocalToWorldMtx (), sizeof ( USAffine3D )), 0 ) << "prop " << i;
		USColorVec colorA = runs.mProps [ i ]->GetFinalColor ();
		USColorVec colorB = walk.mProps [ i ]->GetFinalColor ();
		EXPECT_EQ ( std::memcmp ( &colorA, &colorB, sizeof ( USColorVec )), 0 ) << "prop " << i;
	}
	for ( u32 i = 0; i < runs.mDrivers.size (); ++i ) {
		KGEEaseDriver* a = runs.mDrivers [ i ];
		KGEEaseDriver* b = walk.mDrivers [ i ];
		EXPECT_TRUE ( SameBits ( a->GetTime (), b->GetTime ())) << "driver " << i << ": " << a->GetTime () << " against " << b->GetTime ();
		EXPECT_TRUE ( SameBits ( a->GetCycle (), b->GetCycle ())) << "driver " << i;
		EXPECT_EQ ( a->IsActive (), b->IsActive ()) << "driver " << i;
		EXPECT_EQ ( a->IsBusy (), b->IsBusy ()) << "driver " << i;
		EXPECT_EQ ( a->GetTimesExecuted (), b->GetTimesExecuted ()) << "driver " << i;
	}
	EXPECT_TRUE ( SameBits ( runs.mFollower->GetLoc ().mX, walk.mFollower->GetLoc ().mX )) << "follower";
	ASSERT_EQ ( runs.mLog.size (), walk.mLog.size ());
	for ( u32 i = 0; i < runs.mLog.size (); ++i ) {
		EXPECT_TRUE ( SameBits ( runs.mLog [ i ], walk.mLog [ i ])) << "probe read " << i;
	}
}

//----------------------------------------------------------------//
// Twin scenes, one parent running its drivers in runs and one walking
// them, stepped together through every ease type, field group, throttle
// and action type, with drivers in modes that never join among them and
// probes between them; between frames and in the middle of frames drivers
// are paused, stopped, retimed, given children, node links or a loop mode,
// targets collected, action types paused and time scales changed. After every step
// both agree bit for bit, and most NORMAL drivers were stepped in runs.
TEST_F ( KGEEaseRunsTest, RunsEqualTheWalkBitForBit ) {

	Scene runs ( false );
	Scene walk ( true );

	// between frames: the same change to both scenes before the step
	std::map < u32, std::function < void ( Scene& )>> between = {
		{ 3, []( Scene& s ) { s.mDrivers [ 3 ]->SetPaused ( true ); }},
		{ 4, []( Scene& s ) { s.mDrivers [ 10 ]->Stop (); }},
		{ 5, []( Scene& s ) { s.ReleaseProp ( 5 ); s.FollowTime ( 25 ); }},
		{ 6, []( Scene& s ) { s.mDrivers [ 3 ]->SetPaused ( false ); s.mDrivers [ 12 ]->SetThrottle ( 2.0f ); }},
		{ 7, []( Scene& s ) { KGEAction::SetPausedByType ( KGEAction::ACTIONTYPE_UI, true ); }},
		{ 8, []( Scene& s ) { KGEAction::SetTimeScaleByType ( KGEAction::ACTIONTYPE_GAMEPLAY, 0.5f ); }},
		{ 9, []( Scene& s ) { KGEAction::SetPausedByType ( KGEAction::ACTIONTYPE_UI, false ); s.mDrivers [ 14 ]->SetTime ( 0.2f ); }},
		{ 10, []( Scene& s ) { KGEAction::SetTimeScaleByType ( KGEAction::ACTIONTYPE_GAMEPLAY, 1.0f ); s.mDrivers [ 15 ]->SetMode ( KGETimer::LOOP ); }},
		{ 11, []( Scene& s ) { ( new KGEAction ())->Attach ( s.mDrivers [ 16 ]); s.mDrivers [ 20 ]->SetSpan ( 5.0f ); }},
		{ 12, []( Scene& s ) { s.mDrivers [ 10 ]->Attach ( s.mParent ); s.mDrivers [ 17 ]->SetSpeed ( -1.0f ); }},
		{ 14, []( Scene& s ) { s.mParent->SetPaused ( true ); }},
		{ 15, []( Scene& s ) { s.mParent->SetPaused ( false ); s.mDrivers [ 22 ]->SetLink ( 0, s.mProps [ 0 ], TransformAttr ( KGETransform::ATTR_Y_LOC ), 3.0f, USEase::LINEAR ); }},
	};
	// in the middle of frames, from the first probe (after the drivers
	// before it stepped, before the ones after it)
	auto midFrame = []( Scene& s ) {
		s.mMidFrame [ 13 ] = []( Scene& t ) {
			t.mDrivers [ 1 ]->Stop ();      // stepped already this frame
			t.mDrivers [ 30 ]->Stop ();     // not yet
			t.mDrivers [ 31 ]->SetPaused ( true );
			t.mDrivers [ 33 ]->SetSpan ( 0.25f );
		};
		s.mMidFrame [ 16 ] = []( Scene& t ) {
			t.ReleaseProp ( 9 );
			KGEEaseDriver* driver = t.mDrivers [ 40 ];
			driver->Stop ();
			driver->Attach ( t.mParent );
			t.mDrivers [ 31 ]->SetPaused ( false );
		};
	};
	midFrame ( runs );
	midFrame ( walk );

	const float steps [] = { 0.0f, 0.1f, 0.37f, 0.05f, 0.2f, 0.1f, 0.1f, 0.25f, 0.1f, 0.6f, 0.1f, 0.03f, 0.1f, 0.2f, 0.1f, 0.1f, 0.45f, 0.1f, 0.1f, 1.3f, 0.1f, 0.2f };
	u32 mostJoined = 0;
	for ( u32 i = 0; i < sizeof ( steps ) / sizeof ( steps [ 0 ]); ++i ) {
		SCOPED_TRACE ( testing::Message () << "step " << i );
		auto found = between.find ( i );
		if ( found != between.end ()) {
			found->second ( runs );
			found->second ( walk );
		}
		Step ( steps [ i ]);
		ExpectSame ( runs, walk );
		EXPECT_EQ ( walk.CountJoined (), 0u );
		mostJoined = std::max ( mostJoined, runs.CountJoined ());
	}
	KGEAction::SetPausedByType ( KGEAction::ACTIONTYPE_UI, false );
	KGEAction::SetTimeScaleByType ( KGEAction::ACTIONTYPE_GAMEPLAY, 1.0f );
	// the NORMAL drivers on fields that share a rule and a mark
	EXPECT_GE ( mostJoined, 30u );
}

//----------------------------------------------------------------//
// A driver joins its parent's runs only as the runs can step it; a change
// the runs don't follow makes it leave at once, and it joins again after its
// next step if it still can.
TEST_F ( KGEEaseRunsTest, OnlyDriversTheRunsStepAsTheWalkJoin ) {

	KGETransform* follower = new KGETransform ();
	follower->Retain ();
	TestCurve* curve = new TestCurve ();
	curve->Retain ();
	curve->mTimes = { 0.5f };
	const u32 x = TransformAttr ( KGETransform::ATTR_X_LOC );
	const u32 y = TransformAttr ( KGETransform::ATTR_Y_LOC );

	struct Case {
		const char*     mName;
		std::function < void ( KGEEaseDriver&, KGEProp*& )> mChange;
		bool            mJoins;
	};
	const Case cases [] = {
		{ "fields of one target",   []( KGEEaseDriver&, KGEProp*& ) {}, true },
		{ "paused",                 []( KGEEaseDriver& d, KGEProp*& ) { d.SetPaused ( true ); }, false },
		{ "a running child",        []( KGEEaseDriver& d, KGEProp*& ) {
			ScriptedAction* child = new ScriptedAction ();
			child->mUpdate = []( float ) {};
			child->Attach ( &d );
		}, false },
		{ "a loop mode",            []( KGEEaseDriver& d, KGEProp*& ) { d.SetMode ( KGETimer::LOOP ); }, false },
		{ "curve keys",             [ curve ]( KGEEaseDriver& d, KGEProp*& ) { d.SetCurve ( curve ); }, false },
		{ "a node link",            [ follower, x ]( KGEEaseDriver& d, KGEProp*& ) { follower->SetAttrLink ( x, &d, KGENode::AttrID < KGETimer >( KGETimer::ATTR_TIME )); }, false },
		{ "fields of two marks",    []( KGEEaseDriver& d, KGEProp*& p ) { d.SetLink ( 1, p, TransformAttr ( KGETransform::ATTR_Z_ROT ), 1.0f, USEase::SMOOTH ); }, false },
		{ "a source link",          [ follower, x ]( KGEEaseDriver& d, KGEProp*& p ) { d.SetLinkFromSource ( 1, p, x, follower, x, USEase::SMOOTH ); }, false },
		{ "no live target",         []( KGEEaseDriver&, KGEProp*& p ) { p->Release (); p = nullptr; }, false },
	};
	for ( const Case& test : cases ) {
		SCOPED_TRACE ( test.mName );
		KGEProp* prop = new KGEProp ();
		prop->Retain ();
		KGEEaseDriver* driver = new KGEEaseDriver ();
		driver->Retain ();
		driver->ReserveLinks ( 2 );
		driver->SetLink ( 0, prop, x, 1.0f, USEase::SMOOTH );
		driver->SetLink ( 1, prop, y, 2.0f, USEase::SMOOTH );
		driver->SetSpan ( 1.0f );
		driver->Start ();
		test.mChange ( *driver, prop );

		Step ( 0.0f );
		Step ( 0.1f );
		EXPECT_EQ ( driver->GetRunSlot () != KGEChildRuns::NO_SLOT, test.mJoins );
		if ( test.mJoins ) {
			driver->SetThrottle ( 0.5f );
			EXPECT_EQ ( driver->GetRunSlot (), KGEChildRuns::NO_SLOT );
			Step ( 0.1f );
			EXPECT_NE ( driver->GetRunSlot (), KGEChildRuns::NO_SLOT );
		}
		driver->Stop ();
		driver->Release ();
		if ( prop ) {
			prop->Release ();
		}
	}
	follower->SetAttrLink ( x, nullptr, KGENode::NULL_ATTR );
	curve->Release ();
	follower->Release ();
}

//----------------------------------------------------------------//
// A steady eased scene: drivers that end are started again at once, and
// one a frame has its throttle changed, so drivers leave their runs, join
// them again and the left records are tidied away all the time. Once the
// runs' storage has grown to what the scene needs, a frame of it, changes
// and step, allocates nothing.
TEST_F ( KGEEaseRunsTest, ASteadyEasedSceneAllocatesNothing ) {

	if ( !AllocationCounter::Works ()) {
		GTEST_SKIP () << "this build's allocations pass the counter by";
	}

	const u32 TARGETS = 16;
	const u32 DRIVERS = 64;
	const u32 WARM_UP = 120;
	const u32 FRAMES = 1200;
	const u32 x = KGENode::AttrID < KGETransform >( KGETransform::ATTR_X_LOC );
	const u32 y = KGENode::AttrID < KGETransform >( KGETransform::ATTR_Y_LOC );

	KGEAction* parent = new KGEAction ();
	parent->Retain ();
	parent->Start ();
	std::vector < KGETransform* > targets;
	for ( u32 i = 0; i < TARGETS; ++i ) {
		targets.push_back ( new KGETransform ());
		targets.back ()->Retain ();
	}
	std::vector < KGEEaseDriver* > drivers;
	for ( u32 i = 0; i < DRIVERS; ++i ) {
		KGEEaseDriver* driver = new KGEEaseDriver ();
		driver->Retain ();
		driver->ReserveLinks ( 1 + i % 2 );
		driver->SetLink ( 0, targets [ i % TARGETS ], x, 1.0f, i % USEase::TOTAL_TYPES );
		driver->SetLink ( 1, targets [ i % TARGETS ], y, -1.0f, i % USEase::TOTAL_TYPES );
		driver->SetSpan ( 0.3f + 0.05f * ( float )( i % 13 ));
		driver->Attach ( parent );
		drivers.push_back ( driver );
	}

	u32 frame = 0;
	auto runFrame = [ & ]() {
		for ( KGEEaseDriver* driver : drivers ) {
			if ( !driver->IsActive ()) {
				driver->Attach ( parent );
			}
		}
		drivers [( frame * 7 ) % DRIVERS ]->SetThrottle ( frame % 2 ? 1.0f : 0.5f );
		Step ( 1.0f / 60.0f );
		++frame;
	};

	for ( u32 i = 0; i < WARM_UP; ++i ) {
		runFrame ();
	}
	const KGEEaseRuns* runs = dynamic_cast < const KGEEaseRuns* >( parent->GetChildRuns ());
	ASSERT_NE ( runs, nullptr );

	std::vector < u64 > allocations ( FRAMES, 0 );
	u32 tidied = 0;
	for ( u32 i = 0; i < FRAMES; ++i ) {
		u32 records = runs->CountRecords ();
		AllocationCounter counter;
		runFrame ();
		allocations [ i ] = counter.Count ();
		tidied += runs->CountRecords () < records ? 1 : 0;
	}

	EXPECT_GT ( tidied, 10u ) << "the scene tidies its runs";
	for ( u32 i = 0; i < FRAMES; ++i ) {
		EXPECT_EQ ( allocations [ i ], 0u ) << "frame " << WARM_UP + i;
		if ( allocations [ i ]) break;
	}

	for ( KGEEaseDriver* driver : drivers ) {
		driver->Stop ();
		driver->Release ();
	}
	for ( KGETransform* target : targets ) {
		target->Release ();
	}
	parent->Stop ();
	parent->Release ();
}

} // namespace
