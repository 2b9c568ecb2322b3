#include "SimFixture.h"
#include "support/ClosedUpvalueChurn.h"
#include "support/CyclesBelowTheHeap.h"
#include "support/ProfilerZones.h"

#include <algorithm>

#include <csignal>
#include <cstdlib>

namespace {

//================================================================//
// StepCounter
//================================================================//
// Counts the action updates, one per simulation step, and can make each
// step cost device time.
class StepCounter :
	public KGEAction {
public:
	u32             mUpdates = 0;
	double          mCostInSteps = 0.0;

	void OnUpdate ( float step ) override {
		++this->mUpdates;
		TestClock::AdvanceSteps ( this->mCostInSteps );
	}
	bool IsDone () override { return false; }
};

u32 sPostSteps = 0;
void CountPostStep ( void* ) { ++sPostSteps; }

class KGESimTest : public SimFixture {
protected:

	StepCounter*    mCounter = nullptr;

	void SetUp () override {
		SimFixture::SetUp ();
		mCounter = new StepCounter ();
		mCounter->Retain ();
		mCounter->Start ();
		sPostSteps = 0;
		mSim->AddUpdateCallback ( false, CountPostStep, nullptr );
	}

	void TearDown () override {
		mCounter->Detach ();
		mCounter->Release ();
		SimFixture::TearDown ();
	}

	double Pending () const {
		return ( mSim->GetRealTime () - mSim->GetSimTime ()) / mSim->GetStep ();
	}
};

//----------------------------------------------------------------//
// A fresh simulation's first update runs one zero-length step.
TEST_F ( KGESimTest, TheFirstUpdateRunsOneZeroStep ) {
	Frame ( 5.0 );
	EXPECT_EQ ( mCounter->mUpdates, 1u );
	EXPECT_EQ ( mSim->GetSimTime (), 0.0 );
	EXPECT_EQ ( mSim->GetRealTime (), 0.0 );
	EXPECT_EQ ( mSim->GetLoopState (), ( u32 )KGESim::LOOP_STATE_RUNNING );
	EXPECT_EQ ( sPostSteps, 1u );
}

//----------------------------------------------------------------//
struct LoopCase {
	const char*     mName;
	u32             mFlags;
	double          mDelta;         // the frame after the first, in steps
	double          mCostInSteps;   // device time each step takes
	double          mTimerError;
	u32             mSteps;         // steps taken by that frame
	double          mSimSteps;      // simulated time the frame added, in steps
	double          mPending;       // real time not yet simulated afterwards, in steps
};

class KGESimLoop :
	public KGESimTest,
	public ::testing::WithParamInterface < LoopCase > {};

TEST_P ( KGESimLoop, TakesTheStepsItShould ) {
	const LoopCase& c = GetParam ();
	mSim->ClearLoopFlags ( 0xffffffff );
	mSim->SetLoopFlags ( c.mFlags );
	mSim->SetTimerError ( c.mTimerError );
	Frame ( 0.0 );
	mCounter->mCostInSteps = c.mCostInSteps;
	u32 before = mCounter->mUpdates;
	double simBefore = SimSteps ();

	Frame ( c.mDelta );
	EXPECT_EQ ( mCounter->mUpdates - before, c.mSteps );
	EXPECT_NEAR ( SimSteps () - simBefore, c.mSimSteps, 1e-9 );
	EXPECT_NEAR ( Pending (), c.mPending, 1e-9 );
}

const u32 DEFAULT = KGESim::LOOP_FLAGS_DEFAULT;

INSTANTIATE_TEST_SUITE_P ( Frames, KGESimLoop, ::testing::Values (
	LoopCase { "CheapStepsTakeWhatIsPending",   DEFAULT,    3.5,    0.0,    0.0,    3,  3.0,    0.5 },
	LoopCase { "CostlyStepsStopAtTheBudget",    DEFAULT,    3.5,    1.5,    0.0,    2,  2.0,    1.5 },
	LoopCase { "ALongDelayTakesOneStep",        DEFAULT,    11.0,   0.0,    0.0,    1,  1.0,    0.0 },
	LoopCase { "LongDelayBeforeBoost",          DEFAULT | KGESim::SIM_LOOP_ALLOW_BOOST, 11.0, 0.0, 0.0, 1, 1.0, 0.0 },
	LoopCase { "BoostTakesTheWholeGap",         KGESim::SIM_LOOP_ALLOW_BOOST, 6.0, 0.0, 0.0, 1, 6.0, 0.0 },
	LoopCase { "ForcedStepWithoutSurplus",      KGESim::SIM_LOOP_FORCE_STEP | KGESim::SIM_LOOP_NO_SURPLUS, 0.0, 0.0, 0.0, 1, 1.0, 0.0 },
	LoopCase { "ForcedStepRunsAhead",           KGESim::SIM_LOOP_FORCE_STEP, 0.0, 0.0, 0.0, 1, 1.0, -2.0 },
	LoopCase { "NoDeficitDropsWholeSteps",      KGESim::SIM_LOOP_NO_DEFICIT, 2.5, 0.0, 0.0, 1, 1.0, 0.0 },
	LoopCase { "SnapsDownWithinTheTimerError",  DEFAULT,    1.05,   0.0,    0.1,    1,  1.0,    0.0 },
	LoopCase { "SnapsUpWithinTheTimerError",    DEFAULT,    1.95,   0.0,    0.1,    2,  2.0,    0.0 },
	LoopCase { "KeepsDeltasOutsideTheError",    DEFAULT,    1.5,    0.0,    0.1,    1,  1.0,    0.5 }
), []( const ::testing::TestParamInfo < LoopCase >& test ) { return std::string ( test.param.mName ); });

//----------------------------------------------------------------//
// A multiplier of 0 moves no time, so only the budget ends the spin: the
// calls themselves use it up.
TEST_F ( KGESimTest, AZeroStepMultiplierIsBoundedByTheBudget ) {
	Frame ( 0.0 );
	u32 before = mCounter->mUpdates;
	mSim->SetStepMultiplier ( 0 );
	TestClock::TicksPerRead () = 1000;

	Frame ( 3.0 );
	EXPECT_EQ ( mCounter->mUpdates, before );
	EXPECT_EQ ( mSim->GetSimTime (), 0.0 );
	EXPECT_GE ( mSim->GetLastFrameTime (), 2.0 / 60.0 );
}

//----------------------------------------------------------------//
// A paused loop steps nothing and runs no post-step callback; resuming runs
// one zero step and drops the paused time.
TEST_F ( KGESimTest, PausingDropsThePausedTime ) {
	Frame ( 0.0 );
	Frame ( 2.5 );
	ASSERT_EQ ( mCounter->mUpdates, 3u );
	u32 posts = sPostSteps;
	u32 updates = mCounter->mUpdates;

	mSim->Pause ( true );
	mSim->Pause ( true );
	Frame ( 3.0 );
	Frame ( 3.0 );
	EXPECT_EQ ( sPostSteps, posts );
	EXPECT_EQ ( mCounter->mUpdates, updates );
	EXPECT_NEAR ( SimSteps (), 2.0, 1e-9 );

	mSim->Pause ( false );
	EXPECT_EQ ( mSim->GetLoopState (), ( u32 )KGESim::LOOP_STATE_RESET );
	Frame ( 1.5 );
	EXPECT_EQ ( mCounter->mUpdates, updates + 1 );
	EXPECT_NEAR ( SimSteps (), 2.0, 1e-9 ) << "no catch-up";
	EXPECT_EQ ( sPostSteps, posts + 1 );

	mSim->Pause ( false );
	EXPECT_EQ ( mSim->GetLoopState (), ( u32 )KGESim::LOOP_STATE_RUNNING );
}

//----------------------------------------------------------------//
// The limit on the collector's steps holds from the start of an update to
// its end, paused or not; the steps stay profiled.
const luaJIT_GCHooks* sHooks = nullptr;
bool sLimitedInFrame = false;
void SeeTheLimit ( void* ) { sLimitedInFrame = sHooks->time_begin != nullptr; }

TEST_F ( KGESimTest, TheCollectorsFrameLimitHoldsDuringTheUpdate ) {
	sHooks = luaJIT_gchooks ( mState );
	mSim->AddUpdateCallback ( true, SeeTheLimit, nullptr );
	Script ( "KGESim.setGcFrameMaxDuration ( 500 )" );
	for ( bool paused : { false, true }) {
		SCOPED_TRACE ( paused );
		mSim->Pause ( paused );
		sLimitedInFrame = false;
		Frame ( 1.0 );
		EXPECT_TRUE ( sLimitedInFrame );
		EXPECT_EQ ( sHooks->time_begin, nullptr ) << "removed at the end of the update";
		EXPECT_TRUE ( sHooks->profile_enter && sHooks->profile_leave );
	}
	mSim->Pause ( false );
	Script ( "KGESim.setGcFrameMaxDuration ( 0 )" );
	Frame ( 1.0 );
	EXPECT_FALSE ( sLimitedInFrame );
}

//----------------------------------------------------------------//
// The collector's settings take 0 to one second: a value outside is refused
// with one line, the setting kept (0 here: no collection at the end of the
// update, no limit during it), and the game goes on.
TEST_F ( KGESimTest, CollectorSettingsRefuseDurationsOutsideASecond ) {

	sHooks = luaJIT_gchooks ( mState );
	mSim->AddUpdateCallback ( true, SeeTheLimit, nullptr );
	TestClock::TicksPerRead () = 1000 * TestClock::TICKS_PER_MICROSECOND;
	// Whether an update collected at its end, and was limited during it.
	auto collects = [ this ]() {
		std::vector < std::string > zones = ProfilerZonesOf ([ this ] { Frame ( 1.0 ); });
		return std::find ( zones.begin (), zones.end (), "1:KGELuaRuntime::CollectGarbage" ) != zones.end ();
	};
	const char* setters [] = { "setGcConstantDuration", "setGcFrameMaxDuration" };

	struct Case {
		const char*     mValue;
		const char*     mLine;      // how the value reads in the refusal; none: reported as no finite number
	};
	const Case cases [] = {
		{ "-1", "-1" },
		{ "-0.5", "-0.5" },
		{ "1000001", "1000001" },
		{ "2 ^ 31", "2147483648" },
		{ "2 ^ 32 - 1", "4294967295" },
		{ "math.huge", nullptr },
		{ "0 / 0", nullptr },
	};
	for ( const Case& c : cases ) {
		for ( const char* setter : setters ) {
			SCOPED_TRACE ( std::string ( setter ) + " " + c.mValue );
			LuaReports::Lines ().clear ();
			LuaReports::Errors ().clear ();
			Script ( std::string ( "KGESim." ) + setter + " ( " + c.mValue + " )" );
			if ( c.mLine ) {
				EXPECT_EQ ( LuaReports::Lines (), std::vector < std::string >({ std::string ( "KGESim." ) + setter + ": refused, " +
					c.mLine + " microseconds is not from 0 to 1000000 (one second); the setting stays 0" }));
				EXPECT_TRUE ( LuaReports::Errors ().empty ());
			}
			else {
				EXPECT_EQ ( LuaReports::Errors ().size (), 1u );
			}
		}
		sLimitedInFrame = false;
		EXPECT_FALSE ( collects ());
		EXPECT_FALSE ( sLimitedInFrame );
	}

	LuaReports::Lines ().clear ();
	Script ( "KGESim.setGcConstantDuration ( 1000000 ) KGESim.setGcFrameMaxDuration ( 1e6 )" );
	EXPECT_TRUE ( LuaReports::Lines ().empty ());
	EXPECT_TRUE ( collects ());
	EXPECT_TRUE ( sLimitedInFrame );
}

//----------------------------------------------------------------//
// A coroutine that stores a new 6,000-entry table in a closed upvalue every
// frame: cycles finish and the heap stays within a few times what is live
// plus a frame's garbage, compiler on and off, with the collector's settings
// at their defaults and with the frame's steps limited in time.
TEST_F ( KGESimTest, AClosedUpvalueChurnInTheFrameLoopFinishesCycles ) {

	struct Case {
		int             mCompiler;
		const char*     mSettings;
	};
	const Case cases [] = {
		{ LUAJIT_MODE_ON, "" },
		{ LUAJIT_MODE_OFF, "" },
		{ LUAJIT_MODE_ON, "KGESim.setGcFrameMaxDuration ( 1000 )\n" },
		{ LUAJIT_MODE_OFF, "KGESim.setGcFrameMaxDuration ( 1000 )\n" },
	};
	for ( const Case& c : cases ) {
		SCOPED_TRACE ( std::string ( c.mCompiler == LUAJIT_MODE_ON ? "compiler on " : "compiler off " ) + c.mSettings );
		TearDown ();
		SetUp ();
		luaJIT_setmode ( mState, 0, LUAJIT_MODE_ENGINE | c.mCompiler );
		Script ( std::string ( c.mSettings ) + CLOSED_UPVALUE_CHURN +
			"KGECoroutine.new ():run ( function () while true do churnFrame () coroutine.yield () end end )" );
		for ( int frame = 0; frame < 600; ++frame ) {
			Frame ( 1.0 );
		}
		ChurnFigures figures = ReadChurnFigures ( mState );
		EXPECT_GE ( figures.mCycles, 30 );
		EXPECT_LT ( figures.mHeapPeakKiB, 4 * figures.mLiveAndGarbageKiB );
	}
}

//----------------------------------------------------------------//
// The same churn beside a live heap, its coroutine ending each frame with
// collectgarbage ( "step", n ), a game's idiom: cycles finish and the heap
// stays bounded, compiler on and off, with the collector's settings at their
// defaults and with the engine's collection at each frame's end besides (the
// clock moving a microsecond at every read).
TEST_F ( KGESimTest, AnExplicitStepAtEachFrameEndInTheFrameLoopKeepsPace ) {

	for ( const char* settings : { "", "KGESim.setGcConstantDuration ( 1000 )\n" }) {
		for ( int compiler : { LUAJIT_MODE_ON, LUAJIT_MODE_OFF }) {
			for ( int kilobytes : { 0, 1, 10 }) {
				SCOPED_TRACE ( std::string ( compiler == LUAJIT_MODE_ON ? "compiler on, " : "compiler off, " ) + "step " +
					std::to_string ( kilobytes ) + " " + settings );
				TearDown ();
				SetUp ();
				TestClock::TicksPerRead () = TestClock::TICKS_PER_MICROSECOND;
				luaJIT_setmode ( mState, 0, LUAJIT_MODE_ENGINE | compiler );
				Script ( std::string ( settings ) + CHURN_LIVE_HEAP + CLOSED_UPVALUE_CHURN +
					"KGECoroutine.new ():run ( function () while true do churnFrame () collectgarbage ( 'step', " +
					std::to_string ( kilobytes ) + " ) coroutine.yield () end end )" );
				for ( int frame = 0; frame < 3000; ++frame ) {
					Frame ( 1.0 );
				}
				ChurnFigures figures = ReadChurnFigures ( mState );
				EXPECT_GE ( figures.mCycles, 10 );
				EXPECT_LT ( figures.mHeapPeakKiB, 4 * figures.mLiveAndGarbageKiB );
				EXPECT_EQ ( ReportedErrors (), "" );
			}
		}
	}
}

//----------------------------------------------------------------//
// A coroutine whose cycles end with the threshold below the heap (a pause of
// 0, finalizers allocating as a cycle ends), 1,000 allocations a frame: it
// finishes with fewer cycles than one per 100 allocations, compiler on and
// off, with the collector's settings at their defaults, with the frame's
// steps limited in time and with a collection at each frame's end (the
// clock moving a microsecond at every read, so the frame's time runs out).
TEST_F ( KGESimTest, CyclesEndingBelowTheHeapInTheFrameLoopFinish ) {

	const char* const settings [] = {
		"",
		"KGESim.setGcFrameMaxDuration ( 1000 )\n",
		"KGESim.setGcConstantDuration ( 1000 )\n",
	};
	for ( const char* program : { "pauseZero", "finalizerChain" }) {
		for ( int compiler : { LUAJIT_MODE_ON, LUAJIT_MODE_OFF }) {
			for ( const char* setting : settings ) {
				SCOPED_TRACE ( std::string ( program ) + ( compiler == LUAJIT_MODE_ON ? ", compiler on " : ", compiler off " ) + setting );
				TearDown ();
				SetUp ();
				TestClock::TicksPerRead () = TestClock::TICKS_PER_MICROSECOND;
				luaJIT_setmode ( mState, 0, LUAJIT_MODE_ENGINE | compiler );
				Script ( std::string ( setting ) + CYCLES_BELOW_THE_HEAP +
					"KGECoroutine.new ():run ( function () " + program + " ( coroutine.yield ) end )" );
				for ( int frame = 0; frame < 300 && Text ( "done" ) != "true"; ++frame ) {
					Frame ( 1.0 );
				}
				EXPECT_EQ ( Text ( "done" ), "true" );
				EXPECT_EQ ( ReportedErrors (), "" );
			}
		}
	}
}

//----------------------------------------------------------------//
TEST_F ( KGESimTest, TheResetFlagIsTakenOnceWhenNotPaused ) {
	Frame ( 0.0 );
	Frame ( 2.5 );
	mSim->Pause ( true );
	mSim->SetLoopFlags ( KGESim::SIM_LOOP_RESET_CLOCK );
	Frame ( 1.0 );
	EXPECT_TRUE ( mSim->GetLoopFlags () & KGESim::SIM_LOOP_RESET_CLOCK ) << "kept while paused";

	mSim->Pause ( false );
	mSim->SetLoopFlags ( KGESim::SIM_LOOP_RESET_CLOCK );
	Frame ( 0.0 );
	EXPECT_FALSE ( mSim->GetLoopFlags () & KGESim::SIM_LOOP_RESET_CLOCK );
	EXPECT_EQ ( Pending (), 0.0 );
}

//----------------------------------------------------------------//
TEST_F ( KGESimTest, FrameRateSamplesOnlyPositiveDeltas ) {
	mSim->MeasureFrameDelta ();
	u32 index = mSim->GetFrameRateIndex ();
	EXPECT_EQ ( mSim->MeasureFrameDelta (), 0.0 );
	EXPECT_EQ ( mSim->GetFrameRateIndex (), index );

	TestClock::AdvanceSteps ( 1.0 );
	mSim->MeasureFrameDelta ();
	TestClock::AdvanceSteps ( 1.0 );
	mSim->MeasureFrameDelta ();
	EXPECT_FLOAT_EQ ( mSim->GetFrameRate (), 4.0f ) << "two samples of 60 over a ring of 30";
}

//----------------------------------------------------------------//
TEST_F ( KGESimTest, UpdateCallbacksAreUniquePerFunction ) {
	EXPECT_FALSE ( mSim->AddUpdateCallback ( false, CountPostStep, this ));
	EXPECT_TRUE ( mSim->AddUpdateCallback ( true, CountPostStep, nullptr ));
	EXPECT_TRUE ( mSim->RemoveUpdateCallback ( true, CountPostStep ));
	EXPECT_FALSE ( mSim->RemoveUpdateCallback ( true, CountPostStep ));
}

//----------------------------------------------------------------//
// Steps run the action tree, then the node updates.
TEST_F ( KGESimTest, NodesUpdateAfterTheActions ) {

	struct Scheduler : public KGEAction {
		KGENode* mNode = nullptr;
		void OnUpdate ( float step ) override { this->mNode->ScheduleUpdate (); }
		bool IsDone () override { return false; }
	};

	TestNode* node = new TestNode ();
	node->Retain ();
	Scheduler* scheduler = new Scheduler ();
	scheduler->mNode = node;
	scheduler->Start ();

	mSim->Step ( mSim->GetStep (), 2 );
	EXPECT_EQ ( node->mUpdates, 2u );
	EXPECT_EQ ( node->GetState (), KGENode::STATE_IDLE );

	scheduler->Stop ();
	node->Release ();
}

//================================================================//
// Lua
//================================================================//

//----------------------------------------------------------------//
TEST_F ( KGESimTest, LuaConstantsAndLoopFlagArithmetic ) {
	Script (
		"assert ( KGESim.EVENT_FINALIZE == 0 and KGESim.SIM_LOOP_FORCE_STEP == 1 and KGESim.SIM_LOOP_ALLOW_BOOST == 2 )\n"
		"assert ( KGESim.SIM_LOOP_ALLOW_SPIN == 4 and KGESim.SIM_LOOP_NO_DEFICIT == 8 and KGESim.SIM_LOOP_NO_SURPLUS == 16 )\n"
		"assert ( KGESim.SIM_LOOP_LONG_DELAY == nil and KGESim.SIM_LOOP_RESET_CLOCK == 64 and KGESim.SIM_LOOP_ALLOW_SOAK == 128 )\n"
		"assert ( KGESim.LOOP_FLAGS_DEFAULT == 36 and KGESim.LOOP_FLAGS_FIXED == 25 )\n"
		"assert ( KGESim.LOOP_FLAGS_MULTISTEP == 20 and KGESim.LOOP_FLAGS_SOAK == 160 )\n"
		"assert ( KGESim.DEFAULT_STEPS_PER_SECOND == 60 and KGESim.DEFAULT_BOOST_THRESHOLD == 3 )\n"
		"assert ( KGESim.DEFAULT_LONG_DELAY_THRESHOLD == 10 and KGESim.DEFAULT_CPU_BUDGET == 2 and KGESim.DEFAULT_STEP_MULTIPLIER == 1 )\n"
		"assert ( KGESim.getLoopFlags () == KGESim.LOOP_FLAGS_DEFAULT )\n"
		"KGESim.setLoopFlags ( KGESim.SIM_LOOP_FORCE_STEP )\n"
		"KGESim.setLoopFlags ( 4 )\n"
		"assert ( KGESim.getLoopFlags () == 37 )\n"
		"KGESim.clearLoopFlags ( 32 )\n"
		"assert ( KGESim.getLoopFlags () == 5 )\n"
		"KGESim.clearLoopFlags ()\n"
		"assert ( KGESim.getLoopFlags () == 0 )\n"
		"assert ( KGESim.getClassName () == 'KGESim' )\n" );
}

//----------------------------------------------------------------//
double sChangedStep = 0.0;
u32 sStepChanges = 0;
void OnStepChanged ( double step ) { sChangedStep = step; ++sStepChanges; }

// Only a positive step is taken; one that is no finite number reads as
// the default; an unchanged one calls nothing.
TEST_F ( KGESimTest, LuaSetStepRefusesStepsThatCantBe ) {
	KGEHostCallbacks::Get ().mSimStepChanged = OnStepChanged;
	sStepChanges = 0;
	Script (
		"KGESim.setStep ( 0 )\n"
		"KGESim.setStep ( -0.5 )\n"
		"KGESim.setStep ( 0 / 0 )\n"
		"KGESim.setStep ( 1 / 0 )\n"
		"assert ( KGESim.getStep () == 1 / 60 )\n"
		"KGESim.setStep ( 1 / 60 )\n"
		"KGESim.setStep ( 0.05 )\n"
		"assert ( KGESim.getStep () == 0.05 )\n"
		"assert ( math.abs ( KGESim.timeToFrames ( 0.5 ) - 10 ) < 1e-6 and KGESim.framesToTime ( 4 ) == 0.2 )\n" );
	KGEHostCallbacks::Get ().mSimStepChanged = nullptr;
	EXPECT_EQ ( LuaReports::Lines ().size (), 2u );
	EXPECT_EQ ( sStepChanges, 1u );
	EXPECT_EQ ( sChangedStep, 0.05 );
}

//----------------------------------------------------------------//
// The setters without type letters read an argument of the wrong type (or
// a number that is not finite) as their default, and report nothing.
TEST_F ( KGESimTest, LuaSettersReadWrongArgumentsAsTheirDefaults ) {
	Script (
		"for _, wrong in ipairs {{ 'x' }, {{}}, { true }, { 0 / 0 }, { 1 / 0 }} do\n"
		"  local value = unpack ( wrong )\n"
		"  KGESim.setLoopFlags ( 5 ) KGESim.setLoopFlags ( value )\n"
		"  assert ( KGESim.getLoopFlags () == 37, 'setLoopFlags' )\n"
		"  KGESim.clearLoopFlags ( value )\n"
		"  assert ( KGESim.getLoopFlags () == 0, 'clearLoopFlags' )\n"
		"  KGESim.setLoopFlags ( 36 )\n"
		"  KGESim.setStep ( 0.25 ) KGESim.setStep ( value )\n"
		"  assert ( KGESim.getStep () == 1 / 60, 'setStep' )\n"
		"  KGESim.setBoostThreshold ( value ) KGESim.setCpuBudget ( value ) KGESim.setLongDelayThreshold ( value )\n"
		"  KGESim.setStepMultiplier ( value ) KGESim.setTimerError ( value )\n"
		"end\n" );
	EXPECT_TRUE ( LuaReports::Lines ().empty ()) << LuaReports::Lines ().front ();
	EXPECT_TRUE ( LuaReports::Errors ().empty ());
}

//----------------------------------------------------------------//
std::string sWindow;
void OnOpenWindow ( const char* title, int width, int height ) { sWindow = std::string ( title ) + " " + std::to_string ( width ) + "x" + std::to_string ( height ); }
bool sFullscreen = true;
void OnEnterFullscreen ( bool gameMode ) { sFullscreen = gameMode; }

TEST_F ( KGESimTest, LuaWindowRequestsGoToTheHost ) {
	Script ( "KGESim.openWindow ( 'nobody listens' )\nKGESim.enterFullscreenMode ()\nKGESim.exitFullscreenMode ()\n" );

	KGEHostCallbacks& callbacks = KGEHostCallbacks::Get ();
	callbacks.mEnterFullscreen = OnEnterFullscreen;
	callbacks.mOpenWindow = OnOpenWindow;
	Script (
		"KGESim.openWindow ( 'game', 640, 960 )\n"
		"KGESim.openWindow ( 5, 1, 1 )\n"
		"KGESim.enterFullscreenMode ()\n"
		"KGESim.exitFullscreenMode ()\n" );
	EXPECT_EQ ( sWindow, "game 640x960" );
	EXPECT_FALSE ( sFullscreen );

	mLogMgr->SetTypeCheckLuaParams ( false );
	Script ( "KGESim.openWindow ( 'small' )\n" );
	callbacks.mEnterFullscreen = nullptr;
	callbacks.mOpenWindow = nullptr;
	EXPECT_EQ ( sWindow, "small 320x480" );
}

//----------------------------------------------------------------//
TEST_F ( KGESimTest, LuaPauseTimerAndTime ) {
	Frame ( 0.0 );
	Frame ( 2.5 );
	Script (
		"elapsed = KGESim.getElapsedTime ()\n"
		"assert ( math.abs ( elapsed - 2 / 60 ) < 1e-9 and math.abs ( KGESim.getElapsedFrames () - 2 ) < 1e-9 )\n"
		"KGESim.pauseTimer ( false )\n" );
	EXPECT_EQ ( mSim->GetLoopState (), ( u32 )KGESim::LOOP_STATE_RUNNING );
	Script ( "KGESim.pauseTimer ()\n" );
	EXPECT_EQ ( mSim->GetLoopState (), ( u32 )KGESim::LOOP_STATE_PAUSED );
	Frame ( 3.0 );
	Script (
		"assert ( KGESim.getElapsedTime () == elapsed )\n"
		"local rate, last = KGESim.getPerformance ()\n"
		"assert ( rate > 0 and last >= 0 )\n"
		"local d = { KGESim.getDateTime () }\n"
		"assert ( #d == 6 and d [ 2 ] >= 1 and d [ 2 ] <= 12 and d [ 3 ] >= 2000 )\n" );
}

//----------------------------------------------------------------//
// The unit's first letter divides every figure; anything else divides by 1.
TEST_F ( KGESimTest, LuaMemoryUsage ) {
	Script (
		"local b = KGESim.getMemoryUsage ()\n"
		"local k = KGESim.getMemoryUsage ( 'kilo' )\n"
		"local m = KGESim.getMemoryUsage ( 'M' )\n"
		"local n = KGESim.getMemoryUsage ( 1024 )\n"
		"assert ( b.lua > 0 and b._luagc_count > 0 and b.texture == 0 and b.total == b.lua )\n"
		"assert ( b._sys_vs > 0 and b._sys_rss > 0 and b._sys_avail > 0 )\n"
		"assert ( math.abs ( k._sys_vs - b._sys_vs / 1024 ) < 1024 and m._sys_vs < k._sys_vs )\n"
		"assert ( math.abs ( n.total - b.total ) < b.total / 2 )\n" );
}

//----------------------------------------------------------------//
// A singleton's own userdata is dropped before its arguments are read and
// tested, so '.' and ':' calls do the same.
TEST_F ( KGESimTest, LuaColonAndDotCallsReadTheSameArguments ) {
	Script (
		"for _, call in ipairs { KGESim.setStep, function ( ... ) KGESim:setStep ( ... ) end } do\n"
		"  call ( 0.25 )\n"
		"  assert ( KGESim.getStep () == 0.25 and KGESim:getStep () == 0.25 )\n"
		"  call ( 0.5 )\n"
		"  assert ( KGESim:framesToTime ( 2 ) == 1 and KGESim.framesToTime ( 2 ) == 1 )\n"
		"end\n"
		"KGEActionMgr:setRoot ( KGEAction.new ())\n"
		"local root = KGEActionMgr.getRoot ()\n"
		"assert ( KGEActionMgr:getRoot () == root and root:getClassName () == 'KGEAction' )\n"
		"assert ( select ( '#', KGESim:framesToTime ( 'x' )) == 0 )\n" );
	EXPECT_EQ ( LuaReports::Errors ().size (), 1u ) << "the letters test the argument after the singleton";
}

//----------------------------------------------------------------//
TEST_F ( KGESimTest, LuaTypeChecksRefuseWrongArguments ) {
	Script (
		"assert ( select ( '#', KGESim.framesToTime ( 'x' )) == 0 )\n"
		"KGESim.setGcConstantDuration ( 'x' )\n"
		"KGESim.setGcFrameMaxDuration ( 500 )\n"
		"KGESim.profileEnterScope ( 'scripted' )\n"
		"KGESim.profileLeaveScope ( 'scripted' )\n"
		"assert ( type ( KGESim.profileGetDuration ()) == 'table' )\n"
		"assert ( KGESim.getHistogram () == nil )\n"
		"KGESim.setHistogramEnabled ( true )\n"
		"assert ( type ( KGESim.getHistogram ()) == 'table' and KGESim.getLuaObjectCount () > 0 )\n"
		"KGESim.forceGarbageCollection ()\n"
		"KGESim.enableMemoryTracking ( true, true )\n"
		"KGESim.clearMemoryEvents ()\n"
		"KGESim.dumpMemoryLeaks ( 'leaks.txt' )\n" );
	EXPECT_EQ ( LuaReports::Errors ().size (), 2u ) << "two type mismatches";
}

//----------------------------------------------------------------//
// The finalize listener hears of the context's end.
bool sFinalized = false;
int MarkFinalized ( lua_State* ) { sFinalized = true; return 0; }

TEST_F ( KGESimTest, LuaFinalizeListenerRunsWhenTheContextEnds ) {
	sFinalized = false;
	lua_register ( mState, "markFinalized", MarkFinalized );
	Script ( "KGESim.setListener ( KGESim.EVENT_FINALIZE, function () markFinalized () end )\n" );
	mCounter->Detach ();
	mCounter->Release ();
	mCounter = new StepCounter ();
	mCounter->Retain ();
	KGEGlobalsRegistry::Delete ( mContext );
	mContext = KGEGlobalsRegistry::Create ();
	EXPECT_TRUE ( sFinalized );
}

//----------------------------------------------------------------//
// exit runs the exit handlers, crash ends the process at once without them.
void SayGoodbye () { fprintf ( stderr, "exit handlers ran\n" ); }

TEST_F ( KGESimTest, LuaExitAndCrashEndTheProcess ) {
	GTEST_FLAG_SET ( death_test_style, "threadsafe" );
	EXPECT_EXIT ({
		atexit ( SayGoodbye );
		Run ( "KGESim.exit ()" );
		_exit ( 3 );
	}, ::testing::ExitedWithCode ( 0 ), "exit handlers ran" );

	EXPECT_EXIT ({
		atexit ( SayGoodbye );
		Run ( "KGESim.crash ()" );
		_exit ( 3 );
	}, ::testing::KilledBySignal ( SIGABRT ), "^$" );
}

} // namespace
