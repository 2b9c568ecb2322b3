/*
 * Exercises QNKavo's work for a frame with fake controllers and meshes that enter its lists on
 * construction and leave them on destruction. An update runs the controllers' jobs on the task
 * pool, waits for them, then finishes each controller on the calling thread; the fakes record that
 * order in two file-level variables, which SetUp resets. Meshes are asked first and prepared later
 * on the pool, without the caller waiting. The remaining tests call the script functions and
 * compare the engine's global settings, which outlive a single call and so are put back where a
 * test changes them for good.
 */
#include "QNEffects/Src/AKUQNEffects.h"
#include "kgecore/gfx/KGETextureBase.h"
#include "kgecore/sim/KGEAction.h"
#include "kgecore/sim/KGESim.h"
#include "natives/Src/AKUQNKavo.h"
#include "natives/Src/QNKavo.h"
#include "sim_host/SimTestHost.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <string>
#include <thread>
#include <vector>

namespace {

// Atomic because jobs on several pool threads increment it. The vector below has no lock: it is
// appended to only in the finishing step, after the jobs are done.
std::atomic < u32 > sJobsRun { 0 };
std::vector < std::pair < const void*, u32 >> sFinished;   // (controller, jobs run by then)

//================================================================//
// FakeController
//================================================================//
class FakeController : public QNAnimControllerBase {
public:

	std::atomic < u32 > mUpdates { 0 };
	// Plain, unlike the counter: the job writes it and the test reads it only after the update has
	// waited for that job.
	float               mStep = 0.0f;

	// The sleep keeps jobs in flight long enough that an update which did not wait would finish
	// controllers with a count below 40.
	void Update ( float step, bool force ) override {
		std::this_thread::sleep_for ( std::chrono::milliseconds ( 2 ));
		this->mStep = step;
		EXPECT_FALSE ( force );
		++this->mUpdates;
		++sJobsRun;
	}

	// Stores how many jobs had run at this moment, so the test can see afterwards whether
	// finishing began too early.
	void ScheduleLinkedJointUpdates () override {
		sFinished.push_back ({ this, sJobsRun.load ()});
	}

	// The last entry must be this controller's own, so both finishing steps have to run for one
	// controller before the next one starts.
	void ApplyTrackerTransform () override {
		EXPECT_EQ ( sFinished.back ().first, this );
	}

	// Registering here makes the order of construction the order of the list, which the tests
	// compare against.
	FakeController () { QNKavo::Get ()->AddAnimController ( *this ); }
	~FakeController () override { QNKavo::Get ()->RemoveAnimController ( *this ); }
};

//================================================================//
// FakeMesh
//================================================================//
class FakeMesh : public QNDynamicMeshBase {
public:

	// Set on a pool thread and polled by the test and the destructor, hence atomic.
	std::atomic < bool >    mPrepared { false };
	bool                    mAsked = false;

	void PrepareForRender () override { this->mAsked = true; }
	void PrepareAsync () override { this->mPrepared = true; }
	u32 GetSubsetCount () override { return 0; }
	bool IsSubsetVisible ( u32 ) override { return false; }
	void SetSubsetVisible ( u32, bool ) override {}

	FakeMesh () { QNKavo::Get ()->AddDynamicMesh ( *this ); }
	// Once asked, a mesh has a job on the pool that will call it. The destructor holds on until
	// that job has set the flag, since the job would otherwise run on a destroyed object.
	~FakeMesh () override {
		while ( this->mAsked && !this->mPrepared ) std::this_thread::yield ();
		QNKavo::Get ()->RemoveDynamicMesh ( *this );
	}
};

//================================================================//
// QNKavoFrameTest
//================================================================//
// A context as the host builds it, with the effects and the natives.
class QNKavoFrameTest : public ::testing::Test {
protected:

	SimTestHost     mHost;
	QNKavo*         mKavo = nullptr;

	void SetUp () override {
		AKUQNEffectsInit ();
		AKUQNKavoInit ();
		// Find returns the singleton only once the natives are initialised, so this follows both
		// Init calls. The fixture does not own it.
		mKavo = QNKavo::Find ();
		ASSERT_NE ( mKavo, nullptr );
		sJobsRun = 0;
		sFinished.clear ();
	}

	// The pause is set through a static call and would carry over into the next test; clearing it
	// here works even when a test stops early.
	void TearDown () override {
		KGEAction::SetPausedByType ( KGEAction::ACTIONTYPE_GAMEPLAY, false );
	}
};

// Every controller's job has run before any controller is finished on the
// main thread, and those steps follow the list.
TEST_F ( QNKavoFrameTest, EveryJobRunsBeforeTheUpdateReturns ) {
	std::vector < std::unique_ptr < FakeController >> controllers;
	for ( int i = 0; i < 40; ++i ) controllers.emplace_back ( new FakeController ());

	mKavo->Update ( 0.125f );
	EXPECT_EQ ( sJobsRun.load (), 40u );
	ASSERT_EQ ( sFinished.size (), 40u );
	// Each entry must show 40 jobs, the first one included: 39 there would mean finishing
	// overlapped the jobs.
	for ( size_t i = 0; i < controllers.size (); ++i ) {
		EXPECT_EQ ( sFinished [ i ].first, controllers [ i ].get ());
		EXPECT_EQ ( sFinished [ i ].second, 40u );
		EXPECT_EQ ( controllers [ i ]->mUpdates.load (), 1u );
		EXPECT_EQ ( controllers [ i ]->mStep, 0.125f );
	}

	// adding a listed controller moves it to the tail
	mKavo->AddAnimController ( *controllers [ 0 ]);
	// Drops the first update's 40 entries so that the list holds only what the next frame adds.
	// The count staying at 40 then shows the controller was moved, not listed twice.
	sFinished.clear ();
	mHost.Frames ( 1, 1.0 );
	EXPECT_EQ ( mKavo->CountAnimControllers (), 40u );
	EXPECT_EQ ( sFinished.back ().first, controllers [ 0 ].get ());
	EXPECT_FLOAT_EQ ( controllers [ 1 ]->mStep, ( float )KGESim::Get ()->GetStep ());
}

// With every worker held, an update that pushed any job could not return.
struct HeldWorkers {
	USSemaphore     mStarted;
	USSemaphore     mRelease;
	USSemaphore     mDone;

	// Occupies one worker: reports that it has started, blocks until released, then signals that
	// it is done. That last signal must be its final use of the struct, which lives on the test's
	// stack.
	static void Hold ( USThreadPool&, void* userData ) {
		HeldWorkers* held = static_cast < HeldWorkers* >( userData );
		held->mStarted.Signal ( 1 );
		held->mRelease.Wait ( USSemaphore::INFINITE_WAIT );
		held->mDone.Signal ( 1 );
	}
};

TEST_F ( QNKavoFrameTest, NoControllersPushNoJob ) {
	USThreadPool& pool = KGESim::Get ()->GetTaskPool ();
	u32 workers = pool.GetThreadCount ();
	HeldWorkers held;
	// One task per worker is enough, because a held worker cannot take a second. Waiting for as
	// many start signals proves that all of them are occupied.
	for ( u32 i = 0; i < workers; ++i ) pool.PushTask ( HeldWorkers::Hold, &held );
	for ( u32 i = 0; i < workers; ++i ) held.mStarted.Wait ( USSemaphore::INFINITE_WAIT );

	// Run on another thread so that an update stuck behind the held workers shows as a timeout
	// after 10 s instead of blocking the test.
	std::future < void > update = std::async ( std::launch::async, [ this ]{ mKavo->Update ( 0.1f ); });
	EXPECT_EQ ( update.wait_for ( std::chrono::seconds ( 10 )), std::future_status::ready );

	// The workers are released before waiting on the update, since a stuck one could only finish
	// with their help. All done signals are collected before the semaphores go out of scope.
	held.mRelease.Signal ( workers );
	for ( u32 i = 0; i < workers; ++i ) held.mDone.Wait ( USSemaphore::INFINITE_WAIT );
	update.wait ();
}

TEST_F ( QNKavoFrameTest, ControllersKeepTheirPoseWhileGameplayIsPaused ) {
	FakeController controller;
	KGEAction::SetPausedByType ( KGEAction::ACTIONTYPE_GAMEPLAY, true );
	mHost.Frames ( 3, 1.0 );
	EXPECT_EQ ( controller.mUpdates.load (), 0u );
	EXPECT_TRUE ( sFinished.empty ());
}

// Each mesh is asked on the main thread, then prepared on the pool.
TEST_F ( QNKavoFrameTest, MeshesArePreparedOnThePool ) {
	FakeMesh first;
	FakeMesh second;
	// The constructor has already listed this mesh; adding it again must leave the count at 2.
	mKavo->AddDynamicMesh ( first );
	EXPECT_EQ ( mKavo->CountDynamicMeshes (), 2u );

	mKavo->PrepareDynamicMeshes ();
	EXPECT_TRUE ( first.mAsked );
	EXPECT_TRUE ( second.mAsked );
	// The call does not wait for the pool, so the flags are polled for up to 1000 x 5 ms, about 5
	// s.
	for ( int i = 0; i < 1000 && !( first.mPrepared && second.mPrepared ); ++i ) {
		std::this_thread::sleep_for ( std::chrono::milliseconds ( 5 ));
	}
	EXPECT_TRUE ( first.mPrepared );
	EXPECT_TRUE ( second.mPrepared );
}

// The singleton's functions as scripts call them.
TEST_F ( QNKavoFrameTest, ScriptFunctions ) {
	AKURunString ( "assert ( QNKavo.isDev () == false and QNKavo:isDev () == false )" );
	AKURunString ( "QNKavo.setGlobalTimeScale ( 0.5 )" );
	EXPECT_EQ ( g_globalTimeScale, 0.5f );
	AKURunString ( "QNKavo.setGlobalTimeScale ()" );
	EXPECT_EQ ( g_globalTimeScale, 1.0f );

	AKURunString ( "QNKavo.setTextureLod ( 2 )" );
	EXPECT_EQ ( KGETextureBase::GetTextureLod (), 2u );
	AKURunString ( "QNKavo.setTextureLod ()" );
	EXPECT_EQ ( KGETextureBase::GetTextureLod (), 0u );

	// The current values are read first, so the test does not depend on the defaults. The second
	// pair of toggles restores them.
	bool mipMapping = KGETextureBase::IsMipMappingEnabled ();
	bool filtering = KGETextureBase::IsFilteringEnabled ();
	AKURunString ( "QNKavo.texDbg_ToggleMipMapping () QNKavo.texDbg_ToggleFiltering ()" );
	EXPECT_NE ( KGETextureBase::IsMipMappingEnabled (), mipMapping );
	EXPECT_NE ( KGETextureBase::IsFilteringEnabled (), filtering );
	AKURunString ( "QNKavo.texDbg_ToggleMipMapping () QNKavo.texDbg_ToggleFiltering ()" );

	// The level stops at 0: the first decrement has no effect, and two increments then give 2.
	// Without the floor the result would be 1.
	AKURunString ( "QNKavo.texDbg_DecBaseMipLevel () QNKavo.texDbg_IncBaseMipLevel () QNKavo.texDbg_IncBaseMipLevel ()" );
	EXPECT_EQ ( KGETextureBase::GetDebugBaseMipLevel (), 2 );
	AKURunString ( "for i = 1, 3 do QNKavo.texDbg_DecBaseMipLevel () end" );
	EXPECT_EQ ( KGETextureBase::GetDebugBaseMipLevel (), 0 );
	EXPECT_TRUE ( mHost.GetErrors ().empty ()) << mHost.GetErrors ().front ();

}

// Arguments that are no numbers (and scales that are not finite) read as
// the defaults, and nothing is reported; levels are read as every unsigned
// number is.
TEST_F ( QNKavoFrameTest, BadArgumentsReadAsTheDefaults ) {
	for ( const char* bad : { "'x'", "{}", "true", "'2'", "0 / 0", "2 ^ 40" }) {
		// Starts from 3, neither the default nor a value any argument names, so a call that did
		// nothing would be noticed. The string '2' must give 0, not 2.
		KGETextureBase::SetTextureLod ( 3 );
		AKURunString (( std::string ( "QNKavo.setTextureLod ( " ) + bad + " )" ).c_str ());
		EXPECT_EQ ( KGETextureBase::GetTextureLod (), 0u ) << bad;
	}
	for ( const char* bad : { "'x'", "{}", "true", "0 / 0", "-1 / 0" }) {
		g_globalTimeScale = 0.5f;
		AKURunString (( std::string ( "QNKavo.setGlobalTimeScale ( " ) + bad + " )" ).c_str ());
		EXPECT_EQ ( g_globalTimeScale, 1.0f ) << bad;
	}
	// Fractions are cut off, not rounded: 2.9 gives 2. A negative number wraps, so -1 becomes
	// 0xffffffff.
	AKURunString ( "QNKavo.setTextureLod ( 2.9 )" );
	EXPECT_EQ ( KGETextureBase::GetTextureLod (), 2u );
	AKURunString ( "QNKavo.setTextureLod ( -1 )" );
	EXPECT_EQ ( KGETextureBase::GetTextureLod (), 0xffffffffu );
	// The level is a static setting; left at 0xffffffff it would reach later tests.
	KGETextureBase::SetTextureLod ( 0 );
	EXPECT_TRUE ( mHost.GetErrors ().empty ()) << mHost.GetErrors ().front ();
}

// The natives' classes are published in the order the game expects.
TEST_F ( QNKavoFrameTest, TheNativesClassesArePublished ) {
	AKURunString ( "for _, name in ipairs { 'QNDynamicMesh', 'QNOxygenGrid', 'QNAnimController', 'QNReflectionLayer', 'QNLightProbe', 'QNRigData', 'QNAnimData', 'QNKavo', 'QNLightEnvironment' } do assert ( _G [ name ]:getClassName () == name, name ) end" );
	EXPECT_TRUE ( mHost.GetErrors ().empty ()) << mHost.GetErrors ().front ();
}

} // namespace
