#include "QNEffects/Inc/ParticleManager.h"
#include "QNEffects/Src/AKUQNEffects.h"
#include "QNEffects/Src/QNEffects.h"
#include "kgecore/sim/KGEAction.h"
#include "kgecore/sim/KGESim.h"
#include "sim_host/SimTestHost.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

namespace {

std::vector < const void* > sUpdateOrder;
std::atomic < u32 > sFillsDone { 0 };

//================================================================//
// FakeSystem
//================================================================//
// A particle system as the singleton sees it, recording what it is asked.
class FakeSystem : public QNParticleSystemBase {
public:

	std::vector < float >   mSteps;
	bool                    mSlowFill = false;

	const char* GetDebugName () const override { return nullptr; }

	void Update ( float step ) override {
		this->mSteps.push_back ( step );
		sUpdateOrder.push_back ( this );
	}

	void AsyncBufferUpdate () override {
		if ( this->mSlowFill ) {
			std::this_thread::sleep_for ( std::chrono::milliseconds ( 50 ));
		}
		++sFillsDone;
	}

	explicit FakeSystem ( const char* group ) {
		this->SetGroupName ( group );
		QNEffects::Get ()->AddParticleSystem ( *this );
	}

	~FakeSystem () override {
		QNEffects* effects = QNEffects::Find ();
		if ( effects ) {
			effects->RemoveParticleSystem ( *this );
		}
	}
};

//================================================================//
// QNEffectsTest
//================================================================//
// A context as the host builds it, with the effects initialised.
class QNEffectsTest : public ::testing::Test {
protected:

	SimTestHost     mHost;
	QNEffects*      mEffects = nullptr;

	void SetUp () override {
		AKUQNEffectsInit ();
		mEffects = QNEffects::Find ();
		ASSERT_NE ( mEffects, nullptr );
		sUpdateOrder.clear ();
		sFillsDone = 0;
	}

	void TearDown () override {
		KGEAction::SetPausedByType ( KGEAction::ACTIONTYPE_GAMEPLAY, false );
		g_fGlobalTimeScale = 1.0f;
	}

	float ValueOf ( const char* name ) {
		const GroupIntensity* intensity = mEffects->FindGroupIntensity ( name );
		return intensity ? intensity->mValue : -1.0f;
	}
};

// A seek of 1 s under steps of 0.25 s passes the smoothstep values and ends
// exactly on its target at the fifth step, telling the systems each time.
TEST_F ( QNEffectsTest, ASeekEndsExactlyOnItsTarget ) {
	mEffects->SetGroupIntensity ( "fire", 0.0f );
	FakeSystem fire ( "fire" );
	mEffects->SeekGroupIntensity ( "fire", 1.0f, 1.0f );

	const float expected [] = { 0.15625f, 0.5f, 0.84375f, 1.0f, 1.0f };
	for ( float value : expected ) {
		mEffects->Update ( 0.25f );
		EXPECT_FLOAT_EQ ( fire.GetGroupIntensity (), value );
		EXPECT_FLOAT_EQ ( ValueOf ( "fire" ), value );
	}
	EXPECT_EQ ( mEffects->FindGroupIntensity ( "fire" )->mDuration, 0.0f );
	EXPECT_EQ ( fire.GetGroupIntensity (), 1.0f );
}

// Seeks, system updates and the manager all wait while gameplay actions are
// paused; the time scale scales every step.
TEST_F ( QNEffectsTest, NothingMovesWhileGameplayIsPaused ) {
	mEffects->SetGroupIntensity ( "fire", 0.0f );
	FakeSystem fire ( "fire" );
	mEffects->SeekGroupIntensity ( "fire", 1.0f, 1.0f );

	KGEAction::SetPausedByType ( KGEAction::ACTIONTYPE_GAMEPLAY, true );
	for ( int i = 0; i < 3; ++i ) mEffects->Update ( 0.5f );
	EXPECT_EQ ( ValueOf ( "fire" ), 0.0f );
	EXPECT_TRUE ( fire.mSteps.empty ());

	KGEAction::SetPausedByType ( KGEAction::ACTIONTYPE_GAMEPLAY, false );
	g_fGlobalTimeScale = 0.0f;
	mEffects->Update ( 0.5f );
	EXPECT_EQ ( ValueOf ( "fire" ), 0.0f );
	g_fGlobalTimeScale = 2.0f;
	mEffects->Update ( 0.25f );
	EXPECT_FLOAT_EQ ( ValueOf ( "fire" ), 0.5f );
	EXPECT_EQ ( fire.mSteps, std::vector < float > ({ 0.0f, 0.5f }));
}

TEST_F ( QNEffectsTest, SeeksOfUnknownNamesSetAtOnceAndEmptySeeksNeverMove ) {
	FakeSystem smoke ( "smoke" );
	mEffects->SeekGroupIntensity ( "smoke", 0.5f, 2.0f );
	EXPECT_EQ ( smoke.GetGroupIntensity (), 0.5f );
	EXPECT_EQ ( mEffects->FindGroupIntensity ( "smoke" )->mDuration, 0.0f );

	mEffects->SeekGroupIntensity ( "smoke", 1.0f, 0.00001f );
	for ( int i = 0; i < 3; ++i ) mEffects->Update ( 1.0f );
	EXPECT_EQ ( ValueOf ( "smoke" ), 0.5f );
	EXPECT_EQ ( smoke.GetGroupIntensity (), 0.5f );

	mEffects->ClearGroupIntensities ();
	EXPECT_EQ ( smoke.GetGroupIntensity (), 0.5f );
	mEffects->SeekGroupIntensity ( "smoke", 0.25f, 1.0f );
	EXPECT_EQ ( smoke.GetGroupIntensity (), 0.25f );
}

// A system joins with every known intensity, and only its own group's
// changes reach it; a later name keeps the old value until its group's is set.
TEST_F ( QNEffectsTest, SystemsHearTheirOwnGroupOnly ) {
	mEffects->SetGroupIntensity ( "smoke", 0.3f );
	FakeSystem smoke ( "smoke" );
	FakeSystem other ( "other" );
	FakeSystem ungrouped ( nullptr );
	EXPECT_EQ ( smoke.GetGroupIntensity (), 0.3f );
	EXPECT_EQ ( other.GetGroupIntensity (), 1.0f );

	mEffects->SetGroupIntensity ( "", 0.7f );
	EXPECT_EQ ( ungrouped.GetGroupIntensity (), 0.7f );
	EXPECT_EQ ( smoke.GetGroupIntensity (), 0.3f );

	smoke.SetGroupName ( "other" );
	EXPECT_EQ ( smoke.GetGroupIntensity (), 0.3f );
	mEffects->SetGroupIntensity ( "other", 0.9f );
	EXPECT_EQ ( smoke.GetGroupIntensity (), 0.9f );
	EXPECT_EQ ( other.GetGroupIntensity (), 0.9f );
}

TEST_F ( QNEffectsTest, TheFrameUpdatesEverySystemInCreationOrder ) {
	FakeSystem first ( "a" );
	FakeSystem second ( "b" );
	{
		FakeSystem gone ( "c" );
	}
	FakeSystem third ( "c" );
	EXPECT_EQ ( mEffects->CountParticleSystems (), 3u );

	mHost.Frames ( 2, 1.0 );
	EXPECT_EQ ( sUpdateOrder, std::vector < const void* > ({ &first, &second, &third, &first, &second, &third }));
	EXPECT_FLOAT_EQ ( first.mSteps [ 0 ], ( float )KGESim::Get ()->GetStep ());
}

// Each fill job is waited for before anything it reads can change: the
// next update, and the end of its system.
TEST_F ( QNEffectsTest, NoFillJobOutlivesWhatItReads ) {
	std::vector < FakeSystem* > systems;
	for ( int i = 0; i < 3; ++i ) {
		systems.push_back ( new FakeSystem ( "a" ));
		systems.back ()->mSlowFill = true;
	}
	mEffects->UpdateBuffers ();
	mEffects->Update ( 0.1f );
	EXPECT_EQ ( sFillsDone.load (), 3u );

	mEffects->UpdateBuffers ();
	delete systems [ 0 ];
	EXPECT_EQ ( sFillsDone.load (), 6u );
	delete systems [ 1 ];
	delete systems [ 2 ];
	EXPECT_EQ ( mEffects->CountParticleSystems (), 0u );
}

// The camera point is where the camera's view meets the plane z = 0.
TEST_F ( QNEffectsTest, TheCameraPointLiesOnTheGround ) {
	USMetaVec3D < float > point = mEffects->ComputeCameraPoint ();
	EXPECT_EQ ( point.mX, 0.0f );
	EXPECT_EQ ( point.mZ, 0.0f );

	AKURunString ( "camera = KGECamera.new () camera:setLoc ( 3, 4, 10 ) camera:forceUpdate () QNEffects.setCamera ( camera )" );
	point = mEffects->ComputeCameraPoint ();
	EXPECT_FLOAT_EQ ( point.mX, 3.0f );
	EXPECT_FLOAT_EQ ( point.mY, 4.0f );
	EXPECT_FLOAT_EQ ( point.mZ, 0.0f );

	AKURunString ( "camera:setRot ( 45, 0, 0 ) camera:forceUpdate ()" );
	point = mEffects->ComputeCameraPoint ();
	EXPECT_NEAR ( point.mZ, 0.0f, 1e-5f );
	EXPECT_NEAR ( fabsf ( point.mY - 4.0f ), 10.0f, 1e-4f );

	mHost.Frames ( 1, 1.0 );
	EXPECT_NEAR ( g_pParticleManager->GetCameraPoint ().mY, point.mY, 1e-4f );

	AKURunString ( "QNEffects.setCamera ( 'not a camera' )" );
	EXPECT_EQ ( mEffects->GetCamera (), nullptr );
	EXPECT_TRUE ( mHost.GetErrors ().empty ());
}

// The manager runs on the simulation's pool and ends with its context.
TEST ( QNEffectsContext, TheParticleManagerLivesWithItsContext ) {
	for ( int i = 0; i < 2; ++i ) {
		{
			SimTestHost host;
			AKUQNEffectsInit ();
			ASSERT_NE ( g_pParticleManager, nullptr );
			EXPECT_EQ ( &g_pParticleManager->GetThreadPool (), &KGESim::Get ()->GetTaskPool ());
		}
		EXPECT_EQ ( g_pParticleManager, nullptr );
	}
}

//----------------------------------------------------------------//
// Wrong arguments read as the table's defaults, silently: a name that is
// neither string nor number is the empty name, a number that is no number
// 1. Only an object of another class for the camera is reported.
TEST_F ( QNEffectsTest, WrongArgumentsReadAsTheirDefaults ) {
	const struct {
		const char*     mScript;
		const char*     mName;
		float           mValue;
	} cases [] = {
		{ "QNEffects.setGroupIntensity ( {}, 0.5 )",                "",     0.5f },
		{ "QNEffects.setGroupIntensity ( true )",                   "",     1.0f },
		{ "QNEffects.setGroupIntensity ( nil, 0.25 )",              "",     0.25f },
		{ "QNEffects.setGroupIntensity ( 7, 0.25 )",                "7",    0.25f },
		{ "QNEffects.setGroupIntensity ( 'a', 0 / 0 )",             "a",    1.0f },
		{ "QNEffects.setGroupIntensity ( 'a', 'b' )",               "a",    1.0f },
		{ "QNEffects.seekGroupIntensity ( {}, 0.5, 1 )",            "",     0.5f },
		{ "QNEffects.seekGroupIntensity ( 'b', 'c' )",              "b",    1.0f },
		{ "QNEffects.seekGroupIntensity ( 'c', 1 / 0, {} )",        "c",    1.0f },
	};
	for ( const auto& test : cases ) {
		AKURunString ( "QNEffects.clearGroupIntensities ()" );
		AKURunString ( test.mScript );
		EXPECT_EQ ( ValueOf ( test.mName ), test.mValue ) << test.mScript;
	}

	// a seek whose time is no number runs 1 s
	AKURunString ( "QNEffects.setGroupIntensity ( 'd', 0 ) QNEffects.seekGroupIntensity ( 'd', 1, 'x' )" );
	EXPECT_EQ ( mEffects->FindGroupIntensity ( "d" )->mDuration, 1.0f );

	for ( const char* script : { "QNEffects.setGlobalTimeScale ( 'x' )", "QNEffects.setGlobalTimeScale ( 1 / 0 )", "QNEffects.setGlobalTimeScale ( {} )" }) {
		g_fGlobalTimeScale = 0.5f;
		AKURunString ( script );
		EXPECT_EQ ( g_fGlobalTimeScale, 1.0f ) << script;
	}
	AKURunString ( "QNEffects.debugDisableParticles ( 'yes' )" );
	EXPECT_FALSE ( g_bDebugDisableParticles );
	EXPECT_TRUE ( mHost.GetErrors ().empty ()) << mHost.GetErrors ().front ();

	AKURunString ( "QNEffects.setCamera ( KGETransform.new ())" );
	EXPECT_FALSE ( mHost.GetErrors ().empty ());
}

//----------------------------------------------------------------//
// The singleton's functions, as scripts use them, over several frames.
class QNEffectsScript : public ::testing::TestWithParam < const char* > {};

TEST_P ( QNEffectsScript, PassesItsCheck ) {
	SimTestHost host;
	AKUQNEffectsInit ();
	EXPECT_EQ ( host.Run ( std::string ( QN_EFFECTS_SCRIPTS ) + GetParam () + ".lua" ), "" );
	EXPECT_TRUE ( host.GetErrors ().empty ()) << host.GetErrors ().front ();
	KGEAction::SetPausedByType ( KGEAction::ACTIONTYPE_GAMEPLAY, false );
	g_fGlobalTimeScale = 1.0f;
}

INSTANTIATE_TEST_SUITE_P ( Scripts, QNEffectsScript, ::testing::Values (
	"group_intensities",
	"group_seek_frames",
	"particle_data_constants",
	"paused_seek"
), []( const ::testing::TestParamInfo < const char* >& test ) { return std::string ( test.param ); });

} // namespace
