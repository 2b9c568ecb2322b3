#include "QNEffects/Inc/ParticleManager.h"
#include "QNEffects/Inc/QNParticleSystemData.h"
#include "QNEffects/Src/AKUQNEffects.h"
#include "QNEffects/Src/QNEffects.h"
#include "QNEffects/Src/QNParticleSystem.h"
#include "kgecore/gfx/KGEMaterial.h"
#include "kgecore/sim/KGESim.h"
#include "sim_host/SimTestHost.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace {

//================================================================//
// QNParticleSystemTest
//================================================================//
// A context with the effects, and the script's parameter sets "fire" and
// "smoke": the sample effect, seen (alpha 1, no near fade at its size)
// and emitting at once.
class QNParticleSystemTest : public ::testing::Test {
protected:

	SimTestHost     mHost;
	QNEffects*      mEffects = nullptr;

	void SetUp () override {
		AKUQNEffectsInit ();
		mEffects = QNEffects::Find ();
		ASSERT_NE ( mEffects, nullptr );
		AKURunString ( "fire = QNParticleSystemData.new () smoke = QNParticleSystemData.new ()" );
		for ( const char* name : { "fire", "smoke" }) {
			QNParticleSystemData* data = SimTestHost::GlobalObject < QNParticleSystemData >( name );
			ASSERT_NE ( data, nullptr );
			data->SetSampleValues ();
			data->SetCurveConstant ( QNParticleSystemData::ALPHA, 1.0f );
			data->SetCurveConstant ( QNParticleSystemData::RATE, 60.0f );
			data->SetParam ( QNParticleSystemData::NEAR_CULL_RANGE, QNParticleSystemData::TYPE_VEC2, USMetaVec2D < float > { 10.0f, 20.0f });
		}
	}

	static void Collect () {
		AKURunString ( "collectgarbage ( 'collect' ) collectgarbage ( 'collect' )" );
	}

	// Frames of the simulation: nodes update, then the effects.
	void Updates ( u32 count ) {
		mHost.Frames ( count, 1.0 );
	}

	static ParticleSystemInstance* InstanceOf ( QNParticleSystem& system ) {
		return g_pParticleManager->GetInstance ( system.GetInstanceHandle ());
	}
};

//----------------------------------------------------------------//
// A start before any set waits, doing nothing, and takes effect once a
// set is bound.
TEST_F ( QNParticleSystemTest, AStartWithoutASetWaitsForOne ) {
	AKURunString ( "system = QNParticleSystem.new () system:start ()" );
	QNParticleSystem* system = SimTestHost::GlobalObject < QNParticleSystem >( "system" );
	ASSERT_NE ( system, nullptr );
	Updates ( 2 );
	EXPECT_TRUE ( system->IsDead ());
	EXPECT_TRUE ( system->GetSystemFlags () & QNParticleSystem::FLAG_START_PENDING );

	AKURunString ( "system:initParticleSystem ( fire )" );
	Updates ( 3 );
	ParticleSystemInstance* instance = InstanceOf ( *system );
	ASSERT_NE ( instance, nullptr );
	EXPECT_EQ ( instance->GetState (), ParticleSystemInstance::kSTATE_Playing );
	EXPECT_GT ( instance->m_activeParticles, 0 );
}

//----------------------------------------------------------------//
// A second set kills the first set's instance; the first set, dropped by
// the script, lives until the manager has deleted that instance.
TEST_F ( QNParticleSystemTest, ASecondSetKillsTheFirstInstanceAndKeepsItsSetUntilItIsGone ) {
	AKURunString ( "system = QNParticleSystem.new () system:initParticleSystem ( fire ) system:start ()" );
	QNParticleSystem* system = SimTestHost::GlobalObject < QNParticleSystem >( "system" );
	Updates ( 3 );
	const Handle first = system->GetInstanceHandle ();
	ASSERT_NE ( g_pParticleManager->GetInstance ( first ), nullptr );

	AKURunString ( "system:initParticleSystem ( smoke ) fire = nil" );
	Collect ();
	EXPECT_EQ ( mEffects->CountHeldSets (), 1u );
	EXPECT_NE ( system->GetInstanceHandle (), first );

	Updates ( 1 );
	EXPECT_EQ ( g_pParticleManager->GetInstance ( first ), nullptr );
	EXPECT_EQ ( mEffects->CountHeldSets (), 0u );
	EXPECT_EQ ( g_pParticleManager->GetNumInstances (), 1u );
	// the new instance waits for a start of its own
	EXPECT_EQ ( InstanceOf ( *system )->GetState (), ParticleSystemInstance::kSTATE_Idle );
	AKURunString ( "system:stop ()" );
	Updates ( 1 );
	AKURunString ( "system:start ()" );
	Updates ( 2 );
	ASSERT_NE ( InstanceOf ( *system ), nullptr );
	EXPECT_EQ ( InstanceOf ( *system )->GetState (), ParticleSystemInstance::kSTATE_Playing );
}

//----------------------------------------------------------------//
// A system that goes keeps its set for its instance in the same way.
TEST_F ( QNParticleSystemTest, ACollectedSystemLeavesItsSetWithTheEffects ) {
	AKURunString ( "system = QNParticleSystem.new () system:initParticleSystem ( fire ) system:start ()" );
	Updates ( 2 );
	AKURunString ( "system = nil fire = nil" );
	Collect ();
	EXPECT_EQ ( mEffects->CountParticleSystems (), 0u );
	EXPECT_EQ ( mEffects->CountHeldSets (), 1u );
	Updates ( 1 );
	EXPECT_EQ ( mEffects->CountHeldSets (), 0u );
	EXPECT_EQ ( g_pParticleManager->GetNumInstances (), 0u );
}

//----------------------------------------------------------------//
// The block is filled once a frame: a second fill leaves it as it is,
// and the next frame's fill writes it again.
TEST_F ( QNParticleSystemTest, ASecondFillInAFrameDoesNothing ) {
	AKURunString ( "system = QNParticleSystem.new () system:initParticleSystem ( fire ) system:start ()" );
	QNParticleSystem* system = SimTestHost::GlobalObject < QNParticleSystem >( "system" );
	Updates ( 4 );
	ASSERT_GT ( InstanceOf ( *system )->m_activeParticles, 0 );

	system->FillVertices ();
	ASSERT_NE ( system->GetVertices (), nullptr );
	EXPECT_EQ ( system->GetMaxParticleCount (), InstanceOf ( *system )->m_maxParticles );
	ParticleVertexRecord* first = const_cast < ParticleVertexRecord* >( system->GetVertices ());
	const float written = first->m_aAttributes [ 1 ][ 0 ];
	EXPECT_GT ( written, 0.0f );
	first->m_aAttributes [ 1 ][ 0 ] = -1.0f;
	system->FillVertices ();
	EXPECT_EQ ( first->m_aAttributes [ 1 ][ 0 ], -1.0f );

	Updates ( 1 );
	system->FillVertices ();
	EXPECT_EQ ( system->GetVertices ()->m_aAttributes [ 1 ][ 0 ], written );
}

//----------------------------------------------------------------//
// Systems collected while their fills are queued on the pool wait for
// them (run under AddressSanitizer, a fill that outlived its system
// would write freed memory).
TEST_F ( QNParticleSystemTest, SystemsCollectedWithTheirFillsQueuedWaitForThem ) {
	AKURunString (
		"systems = {}\n"
		"for i = 1, 8 do\n"
		"	systems [ i ] = QNParticleSystem.new ()\n"
		"	systems [ i ]:initParticleSystem ( i % 2 == 0 and fire or smoke )\n"
		"	systems [ i ]:start ()\n"
		"end\n" );
	Updates ( 4 );
	for ( int round = 0; round < 3; ++round ) {
		mEffects->UpdateBuffers ();
		AKURunString ( "for i = 1, 8, 2 do systems [ i ] = nil end" );
		Collect ();
		mEffects->UpdateBuffers ();
		AKURunString ( "systems = {}" );
		Collect ();
		Updates ( 1 );
		AKURunString (
			"for i = 1, 8 do\n"
			"	systems [ i ] = QNParticleSystem.new ()\n"
			"	systems [ i ]:initParticleSystem ( fire )\n"
			"	systems [ i ]:start ()\n"
			"end\n" );
		Updates ( 3 );
	}
	EXPECT_EQ ( mEffects->CountParticleSystems (), 8u );
}

//================================================================//
// HeldPool
//================================================================//
// Every worker of the simulation's pool held by a job of its own while the
// object lives, so the jobs queued meanwhile run only after what the test
// does in between.
class HeldPool {
private:

	USSemaphore     mStarted;
	USSemaphore     mRelease;
	USSemaphore     mDone;
	u32             mWorkers;

	static void Hold ( USThreadPool&, void* userData ) {
		HeldPool& held = *static_cast < HeldPool* >( userData );
		held.mStarted.Signal ( 1 );
		held.mRelease.Wait ( USSemaphore::INFINITE_WAIT );
		held.mDone.Signal ( 1 );
	}

public:

	explicit HeldPool ( USThreadPool& pool ) :
		mWorkers ( pool.GetThreadCount ()) {
		for ( u32 i = 0; i < this->mWorkers; ++i ) {
			pool.PushTask ( Hold, this );
		}
		for ( u32 i = 0; i < this->mWorkers; ++i ) {
			this->mStarted.Wait ( USSemaphore::INFINITE_WAIT );
		}
	}

	~HeldPool () {
		this->mRelease.Signal ( this->mWorkers );
		for ( u32 i = 0; i < this->mWorkers; ++i ) {
			this->mDone.Wait ( USSemaphore::INFINITE_WAIT );
		}
	}
};

//----------------------------------------------------------------//
// A fill the draw settles while it is queued is taken back and never runs;
// one a worker ran is left alone by the draw of the same frame; the next
// frame starts afresh.
TEST_F ( QNParticleSystemTest, AFillRunsOnceAFrame ) {
	AKURunString ( "system = QNParticleSystem.new () system:initParticleSystem ( fire ) system:start ()" );
	QNParticleSystem* system = SimTestHost::GlobalObject < QNParticleSystem >( "system" );
	USThreadPool& pool = KGESim::Get ()->GetTaskPool ();
	Updates ( 4 );
	EXPECT_FALSE ( system->GetSystemFlags () & QNParticleSystem::FLAG_VERTICES_FILLED );

	{
		HeldPool held ( pool );
		mEffects->UpdateBuffers ();
		system->SettleBufferUpdate ();
	}
	{
		HeldPool ran ( pool );
		EXPECT_FALSE ( system->GetSystemFlags () & QNParticleSystem::FLAG_VERTICES_FILLED );
	}

	Updates ( 1 );
	mEffects->UpdateBuffers ();
	{
		HeldPool ran ( pool );
		EXPECT_TRUE ( system->GetSystemFlags () & QNParticleSystem::FLAG_VERTICES_FILLED );
	}
	ParticleVertexRecord* first = const_cast < ParticleVertexRecord* >( system->GetVertices ());
	first->m_aAttributes [ 0 ][ 3 ] = -1.0f;
	system->SettleBufferUpdate ();
	system->FillVertices ();
	EXPECT_EQ ( first->m_aAttributes [ 0 ][ 3 ], -1.0f );

	Updates ( 1 );
	EXPECT_FALSE ( system->GetSystemFlags () & QNParticleSystem::FLAG_VERTICES_FILLED );
}

//----------------------------------------------------------------//
// A script makes an effect and binds a system again while the frame's
// fills are queued and have not run (as from a draw callback): the handle
// table grows, freeing the array the fills look their instances up in, and
// the bound system's handle changes. The fills settle first: those that run
// afterwards read neither, and leave their blocks to the draws.
TEST_F ( QNParticleSystemTest, FillsQueuedWhenTheHandleTableGrowsDoNotReadIt ) {
	AKURunString (
		"systems = {}\n"
		"for i = 1, 4 do\n"
		"	systems [ i ] = QNParticleSystem.new ()\n"
		"	systems [ i ]:initParticleSystem ( fire )\n"
		"	systems [ i ]:start ()\n"
		"end\n" );
	const HandleFactory& handles = g_pParticleManager->GetHandles ();
	while ( handles.GetNumSlots () < handles.GetSlotCapacity ()) {
		AKURunString ( "systems [ #systems + 1 ] = QNParticleSystem.new () systems [ #systems ]:initParticleSystem ( fire )" );
	}
	Updates ( 3 );
	ASSERT_EQ ( handles.GetNumAllocated (), handles.GetSlotCapacity ());
	const u32 capacity = handles.GetSlotCapacity ();
	USThreadPool& pool = KGESim::Get ()->GetTaskPool ();

	{
		HeldPool held ( pool );
		mEffects->UpdateBuffers ();
		AKURunString (
			"systems [ #systems + 1 ] = QNParticleSystem.new () systems [ #systems ]:initParticleSystem ( smoke )\n"
			"systems [ 1 ]:initParticleSystem ( smoke )\n" );
		ASSERT_GT ( handles.GetSlotCapacity (), capacity );
	}
	// once every worker holds again, every fill queued before has run
	HeldPool ran ( pool );
	AKURunString ( "played = systems [ 2 ]" );
	QNParticleSystem* played = SimTestHost::GlobalObject < QNParticleSystem >( "played" );
	ASSERT_NE ( played, nullptr );
	ASSERT_NE ( InstanceOf ( *played ), nullptr );
	EXPECT_EQ ( InstanceOf ( *played )->GetState (), ParticleSystemInstance::kSTATE_Playing );
	EXPECT_FALSE ( played->GetSystemFlags () & QNParticleSystem::FLAG_VERTICES_FILLED );
}

//----------------------------------------------------------------//
// A system takes the group intensity told for its own group's name, by the
// name's hash, whether told directly or through the effects' Lua table, and
// passes over every other group's; a new name keeps the intensity it had.
TEST_F ( QNParticleSystemTest, TakesTheGroupIntensityOfItsOwnGroupOnly ) {
	AKURunString ( "system = QNParticleSystem.new () system:setGroupName ( 'fire' )" );
	QNParticleSystem* system = SimTestHost::GlobalObject < QNParticleSystem >( "system" );
	ASSERT_NE ( system, nullptr );

	system->SetGroupIntensity ( "smoke", 0.5f );
	EXPECT_EQ ( system->GetGroupIntensity (), 1.0f );
	system->SetGroupIntensity ( "fire", 0.25f );
	EXPECT_EQ ( system->GetGroupIntensity (), 0.25f );

	AKURunString ( "QNEffects.setGroupIntensity ( 'fire', 0.75 ) QNEffects.setGroupIntensity ( 'smoke', 0.125 )" );
	EXPECT_EQ ( system->GetGroupIntensity (), 0.75f );

	AKURunString ( "system:setGroupName ( 'smoke' )" );
	EXPECT_EQ ( system->GetGroupIntensity (), 0.75f );
	AKURunString ( "QNEffects.seekGroupIntensity ( 'smoke', 0.375, 0 )" );
	EXPECT_EQ ( system->GetGroupIntensity (), 0.75f );
	AKURunString ( "QNEffects.setGroupIntensity ( 'smoke', 0.375 )" );
	EXPECT_EQ ( system->GetGroupIntensity (), 0.375f );
}

//----------------------------------------------------------------//
// Arguments that are not what the functions take are logged and change
// nothing, but numbers that are no finite numbers, which read as their
// defaults; an enumeration value beyond its names sets no switch.
TEST_F ( QNParticleSystemTest, BadArgumentsChangeNothing ) {
	AKURunString ( "system = QNParticleSystem.new ()" );
	QNParticleSystem* system = SimTestHost::GlobalObject < QNParticleSystem >( "system" );
	const struct {
		const char*     mScript;
		bool            mReported;
	} cases [] = {
		{ "system:initParticleSystem ( KGETimer.new ())",   true },
		{ "system:initParticleSystem ( 3 )",                true },
		{ "system:initParticleSystem ()",                   true },
		{ "system:setOffset ( 0 / 0, 'x', {}, 1 / 0 )",     false },
		{ "system:setScaleFactor ( 'big' )",                false },
		{ "system:setTargetOffset ( 1, 1 / 0 )",            false },
		{ "system:setTarget ( 'there' )",                   false },
		{ "system:setGroupName ( 12 )",                     false },
		{ "system:stop ( 'now' )",                          false },
	};
	for ( const auto& test : cases ) {
		size_t before = mHost.GetErrors ().size ();
		AKURunString ( test.mScript );
		EXPECT_EQ ( mHost.GetErrors ().size () - before, test.mReported ? 1u : 0u ) << test.mScript;
	}
	Updates ( 2 );
	EXPECT_TRUE ( system->IsDead ());
	EXPECT_EQ ( system->GetDebugName (), nullptr );

	ParticleSystemParams params;
	params.m_billboardOrientation = 99;
	params.m_lightingModel = 7;
	params.m_animationType = 1000;
	KGEMaterial* material = new KGEMaterial ();
	material->Retain ();
	QNParticleSystem::ApplyPermutations ( *material, params );
	material->Release ();
}

//----------------------------------------------------------------//
// The two emitter shapes that scripts set by number. The dome places each
// birth on a sphere about the emitter, a little inside the radius the
// particle size gives, within the band of directions the emitter's y and z
// sizes bound, and sends it back towards the centre. The smoothed point
// emits at the emitter and keeps a smoothed record of its motion.
TEST_F ( QNParticleSystemTest, TheDomeAndTheSmoothedPointAreSetAsNumbers ) {
	typedef QNParticleSystemData Data;
	for ( const char* name : { "fire", "smoke" }) {
		Data* data = SimTestHost::GlobalObject < Data >( name );
		data->SetCurveConstant ( Data::RATE, 600.0f );
		data->SetCurveConstant ( Data::EMITTER_SIZE_X, 2.0f );
		data->SetCurveConstant ( Data::EMITTER_SIZE_Y, 0.2f );
		data->SetCurveConstant ( Data::EMITTER_SIZE_Z, 0.8f );
		data->SetParam ( Data::EMITTER_NORMAL_INFLUENCE, Data::TYPE_FLOAT, 1.0f );
		data->SetParam ( Data::DIRECTION_CONE, Data::TYPE_VEC2, USMetaVec2D < float > { 0.0f, 0.0f });
	}
	SimTestHost::GlobalObject < Data >( "smoke" )->SetCurveConstant ( Data::INITIAL_SPEED, 0.0f );
	AKURunString (
		"fire:setValue ( QNParticleSystemData.EMITTER_TYPE, 5 )\n"
		"smoke:setValue ( QNParticleSystemData.EMITTER_TYPE, 6 )\n"
		"dome = QNParticleSystem.new () dome:initParticleSystem ( fire ) dome:start ()\n"
		"point = QNParticleSystem.new () point:initParticleSystem ( smoke ) point:start ()\n" );
	EXPECT_TRUE ( mHost.GetErrors ().empty ()) << mHost.GetErrors ().front ();
	Updates ( 4 );

	// particles of size 1: the radius is sqrt ( 8192^2 - 1 ) - 4096 - 0.1,
	// less up to the x size; speed 1 moves them less than a unit inwards
	const float radius = ( float )( std::sqrt ( 8192.0 * 8192.0 - 1.0 ) - 4096.1 );
	ParticleSystemInstance* dome = InstanceOf ( *SimTestHost::GlobalObject < QNParticleSystem >( "dome" ));
	ASSERT_NE ( dome, nullptr );
	ASSERT_GT ( dome->m_activeParticles, 20 );
	for ( s32 i = 0; i < dome->m_activeParticles; ++i ) {
		const ParticleState& particle = dome->m_particleState [ i ];
		const float length = particle.m_vPosition.Length ();
		EXPECT_GT ( length, radius - 3.0f ) << i;
		EXPECT_LT ( length, radius ) << i;
		EXPECT_GT ( particle.m_vPosition.z / length, 0.2f - 1e-4f ) << i;
		EXPECT_LT ( particle.m_vPosition.z / length, 0.8f + 1e-4f ) << i;
		for ( float inwards : {
			particle.m_vVelocity.x * length + particle.m_vPosition.x,
			particle.m_vVelocity.y * length + particle.m_vPosition.y,
			particle.m_vVelocity.z * length + particle.m_vPosition.z }) {
			EXPECT_NEAR ( inwards, 0.0f, 0.01f * length ) << i;
		}
	}

	QNParticleSystem* pointSystem = SimTestHost::GlobalObject < QNParticleSystem >( "point" );
	ParticleSystemInstance* point = InstanceOf ( *pointSystem );
	ASSERT_NE ( point, nullptr );
	ASSERT_GT ( point->m_activeParticles, 20 );
	for ( s32 i = 0; i < point->m_activeParticles; ++i ) {
		EXPECT_EQ ( point->m_particleState [ i ].m_vPosition.Length (), 0.0f ) << i;
	}
	EXPECT_EQ ( point->m_fSmoothedSpeed, 0.0f );

	// a frame's move of 100 world units is a third of a unit to the effects:
	// the smoothed speed rises towards it
	for ( int x = 1; x <= 4; ++x ) {
		AKURunString (( "point:setLoc ( " + std::to_string ( 100 * x ) + ", 0, 0 )" ).c_str ());
		Updates ( 1 );
	}
	EXPECT_GT ( point->m_fSmoothedSpeed, 0.0f );
	EXPECT_LT ( point->m_fSmoothedSpeed, 0.34f );
	EXPECT_GT ( point->m_vSmoothedDirection.x, 0.0f );
	EXPECT_EQ ( point->m_vSmoothedDirection.y, 0.0f );
	EXPECT_EQ ( point->m_vSmoothedDirection.z, 0.0f );
}

//----------------------------------------------------------------//
// stop ( true ) kills: the next update leaves the system dead, with no
// bounds; a stop and a start play again.
TEST_F ( QNParticleSystemTest, AnImmediateStopKills ) {
	AKURunString ( "system = QNParticleSystem.new () system:initParticleSystem ( fire ) system:start ()" );
	QNParticleSystem* system = SimTestHost::GlobalObject < QNParticleSystem >( "system" );
	Updates ( 3 );
	USBox box;
	EXPECT_EQ ( system->ComputeWorldBounds ( box ), KGEProp::BOUNDS_OK );
	EXPECT_FALSE ( system->IsDead ());

	AKURunString ( "system:stop ( true )" );
	EXPECT_EQ ( system->ComputeWorldBounds ( box ), KGEProp::BOUNDS_GLOBAL );
	Updates ( 1 );
	EXPECT_TRUE ( system->IsDead ());

	AKURunString ( "system:start ()" );
	Updates ( 3 );
	EXPECT_FALSE ( system->IsDead ());
}

} // namespace
