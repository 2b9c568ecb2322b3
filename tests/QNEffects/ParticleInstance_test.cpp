/*
 * Checks how a particle system instance sizes its block, emits, stops, rebuilds and reacts to
 * camera distance, and how the seed generator steps. The instance tests set up the fixture's
 * parameters, create an instance and read the result back through its handle, most of them after
 * stepping the manager. Curve changes that affect derived values need Refresh before Create or
 * Rebuild reads them. Steps last 0.25 s, so a rate of 4 gives one birth per step, or a whole
 * burst's count when the duration kind is burst.
 */
#include "ParticleFixture.h"

#include <cmath>
#include <limits>
#include <string>

namespace {

using ParticleInstanceTest = ParticleFixture;

// NaN fails every ordered comparison, so a range check written with a plain less-than can let it
// through.
constexpr float kfNaN = std::numeric_limits < float >::quiet_NaN ();

//----------------------------------------------------------------//
TEST_F ( ParticleInstanceTest, CapacityFollowsTheDurationKind ) {

	struct Case { u32 uDuration; float fRate; float fLifetime; u32 uCapacity; };
	// The expected capacities are the live count rounded up to a multiple of four, plus four spare
	// records: 100 * 2 = 200 gives 204, and a burst of 3 gives 4 + 4 = 8. The limited case also
	// gives 8, from 4 * 0.5 = 2 live particles, although its ten seconds emit about 40.
	const Case cases [] = {
		{ QNParticleSystemData::kDURATION_Infinite, 100.0f, 2.0f, 204 },
		{ QNParticleSystemData::kDURATION_Burst, 3.0f, 1.0f, 8 },
		{ QNParticleSystemData::kDURATION_Burst, 40.0f, 1.0f, 44 },
		{ QNParticleSystemData::kDURATION_Limited, 4.0f, 0.5f, 8 },
	};
	for ( const Case& c : cases ) {
		this->mParams.m_emitterDuration = c.uDuration;
		this->mParams.m_rate = AttributeCurve ( c.fRate );
		this->mParams.m_lifetime = AttributeCurve ( c.fLifetime );
		this->mParams.m_duration = 10.0f;
		this->mParams.Refresh ();
		EXPECT_EQ ( Instance ( this->Create ())->m_maxParticles, c.uCapacity ) << c.uDuration << " " << c.fRate;
	}
}

//----------------------------------------------------------------//
TEST_F ( ParticleInstanceTest, AnOversizedEffectIsClampedWithAMessage ) {
	// A burst takes its rate as a particle count, so 6000 is asked for outright, whatever the
	// lifetime.
	this->mParams.m_emitterDuration = QNParticleSystemData::kDURATION_Burst;
	this->mParams.m_rate = AttributeCurve ( 6000.0f );
	this->mParams.Refresh ();
	testing::internal::CaptureStdout ();
	Handle h = this->Create ();
	fflush ( stdout );
	std::string out = testing::internal::GetCapturedStdout ();
	// The sizes follow from 48 bytes a particle, cut to whole kilobytes: 5461 * 48 / 1024 is 255
	// and 6000 * 48 / 1024 is 281.
	EXPECT_EQ ( out, "clamping max particles at 5461 from 6000 (<N/A>) [this corresponds to a max of 255kb of state, you want 281kb]\n" );
	// The four spare records come on top of the clamped count: 5461 + 4.
	EXPECT_EQ ( Instance ( h )->m_maxParticles, 5465 );
}

//----------------------------------------------------------------//
// Rates that are negative, not a number or beyond any count, durations of
// 0 or below and a lifetime of 0 give a capacity in range, counts that
// leave a free record and a carry in [0, 1), and no undefined conversion.
TEST_F ( ParticleInstanceTest, BadRatesDurationsAndLifetimesStayInRange ) {

	struct Case { u32 uDuration; float fDuration; float fRate; float fLifetime; };
	const Case cases [] = {
		{ QNParticleSystemData::kDURATION_Limited, 0.0f, 4.0f, 0.5f },
		{ QNParticleSystemData::kDURATION_Limited, -2.0f, 4.0f, 0.5f },
		{ QNParticleSystemData::kDURATION_Infinite, 0.0f, 4.0f, 0.5f },
		{ QNParticleSystemData::kDURATION_Infinite, -1.0f, 4.0f, 0.5f },
		{ QNParticleSystemData::kDURATION_Infinite, 1.0f, -5.0f, 0.5f },
		{ QNParticleSystemData::kDURATION_Infinite, 1.0f, kfNaN, 0.5f },
		{ QNParticleSystemData::kDURATION_Infinite, 1.0f, 1e30f, 0.5f },
		{ QNParticleSystemData::kDURATION_Burst, 1.0f, 1e30f, 1.0f },
		{ QNParticleSystemData::kDURATION_Limited, 5.0f, 1e30f, 1e30f },
		{ QNParticleSystemData::kDURATION_Infinite, 1.0f, 8.0f, 0.0f },
	};
	// The huge rates can print the clamp message; capturing it keeps it out of the test log, and
	// the text is dropped at the end.
	testing::internal::CaptureStdout ();
	for ( const Case& c : cases ) {
		// The previous case's instance has to go before the parameter set it reads is changed.
		g_pParticleManager->DestroyAllInstances ();
		this->mParams.m_emitterDuration = c.uDuration;
		this->mParams.m_duration = c.fDuration;
		this->mParams.m_rate = AttributeCurve ( c.fRate );
		this->mParams.m_lifetime = AttributeCurve ( c.fLifetime );
		this->mParams.Refresh ();
		Handle h = this->CreateStarted ();
		for ( int frame = 0; frame < 8 && Instance ( h ); ++frame ) {
			g_pParticleManager->Update ( 0.25f );
			ParticleSystemInstance* p = Instance ( h );
			// The update itself may have destroyed the instance, so the handle is looked up again
			// before anything is read.
			if ( !p ) break;
			EXPECT_GE ( p->m_maxParticles, 8 );
			EXPECT_LE ( p->m_maxParticles, ( int )ParticleSystemInstance::kuClampedCapacity );
			// Strictly less, because the block must keep at least one free record behind the live
			// ones.
			EXPECT_LT ( p->m_activeParticles, p->m_maxParticles );
			EXPECT_GE ( p->m_fSpawnCarry, 0.0f );
			EXPECT_LT ( p->m_fSpawnCarry, 1.0f );
		}
	}
	testing::internal::GetCapturedStdout ();
}

//----------------------------------------------------------------//
TEST_F ( ParticleInstanceTest, ABurstEmitsOnceAndStops ) {
	this->mParams.m_emitterDuration = QNParticleSystemData::kDURATION_Burst;
	this->mParams.m_rate = AttributeCurve ( 3.0f );
	// Ten seconds outlast the four steps, so a count other than 3 can only come from a second
	// emission or a lost particle.
	this->mParams.m_lifetime = AttributeCurve ( 10.0f );
	this->mParams.Refresh ();
	Handle h = this->CreateStarted ();
	for ( int frame = 0; frame < 4; ++frame ) {
		g_pParticleManager->Update ( 0.25f );
		EXPECT_EQ ( Instance ( h )->m_activeParticles, 3 );
		EXPECT_EQ ( Instance ( h )->GetState (), ParticleSystemInstance::kSTATE_Stopping );
	}
}

//----------------------------------------------------------------//
// A stop is a request: the instance lives until its last particle is gone.
TEST_F ( ParticleInstanceTest, AStoppedInstanceDiesWithItsLastParticle ) {
	Handle h = this->CreateStarted ();
	g_pParticleManager->Update ( 0.25f );
	Instance ( h )->Stop ();
	// Stop leaves the state alone until the next update acts on it.
	EXPECT_EQ ( Instance ( h )->GetState (), ParticleSystemInstance::kSTATE_Playing );
	g_pParticleManager->Update ( 0.25f );
	EXPECT_EQ ( Instance ( h )->GetState (), ParticleSystemInstance::kSTATE_Stopping );
	// The particle born in the first step is still alive; without the stop a second birth would
	// make this 2.
	EXPECT_EQ ( Instance ( h )->m_activeParticles, 1 );
	g_pParticleManager->Update ( 0.25f );
	EXPECT_EQ ( Instance ( h )->m_activeParticles, 0 );
	// The instance survives the step that empties it and is removed by the following one.
	g_pParticleManager->Update ( 0.25f );
	EXPECT_EQ ( Instance ( h ), nullptr );
}

//----------------------------------------------------------------//
// The parameter set changed under a live instance: the same capacity keeps
// its particles, a new one drops them all.
TEST_F ( ParticleInstanceTest, RebuildKeepsParticlesOnlyWithTheSameCapacity ) {
	this->mParams.m_emitterDuration = QNParticleSystemData::kDURATION_Infinite;
	this->mParams.m_rate = AttributeCurve ( 8.0f );
	this->mParams.m_lifetime = AttributeCurve ( 4.0f );
	this->mParams.Refresh ();
	Handle h = this->CreateStarted ();
	for ( int frame = 0; frame < 3; ++frame ) {
		g_pParticleManager->Update ( 0.25f );
	}
	ParticleSystemInstance* p = Instance ( h );
	// Eight a second give two births a step, so three steps make 6, and a lifetime of 4 s lets
	// none of them die.
	ASSERT_EQ ( p->m_activeParticles, 6 );

	// The speed has no part in the capacity, which stays at 8 * 4 + 4 = 36.
	this->mParams.m_initialSpeed = AttributeCurve ( 3.0f );
	p->Rebuild ();
	EXPECT_EQ ( p->m_activeParticles, 6 );

	this->mParams.m_rate = AttributeCurve ( 80.0f );
	this->mParams.Refresh ();
	p->Rebuild ();
	EXPECT_EQ ( p->m_activeParticles, 0 );
	// 80 * 4 = 320 live particles plus the four spare ones.
	EXPECT_EQ ( p->m_maxParticles, 324 );
	g_pParticleManager->Update ( 0.25f );
	// The rebuilt instance goes on emitting without a new Start: 80 * 0.25 = 20.
	EXPECT_EQ ( p->m_activeParticles, 20 );
}

//----------------------------------------------------------------//
// Far beyond the update range an infinite emitter's clocks run on, but it
// is not stepped; it resumes when the camera point comes back.
TEST_F ( ParticleInstanceTest, AnInfiniteEmitterOutOfRangeKeepsItsClocksOnly ) {
	this->mParams.m_emitterDuration = QNParticleSystemData::kDURATION_Infinite;
	this->mParams.m_distanceCullRange.Init ( 10.0f, 20.0f );
	this->mParams.Refresh ();
	Handle h = this->CreateStarted ();
	// At 30 units the camera point lies beyond the range's far end of 20; at 5, further down, it
	// is within the near end of 10.
	g_pParticleManager->SetCameraPoint ({ 30.0f, 0.0f, 0.0f });
	g_pParticleManager->Update ( 0.25f );
	EXPECT_EQ ( Instance ( h )->m_activeParticles, 0 );
	EXPECT_TRUE ( Instance ( h )->m_uFeatureFlags & ParticleSystemInstance::kFEATURE_OutOfRange );
	EXPECT_FLOAT_EQ ( Instance ( h )->m_fElapsed, 0.25f );
	g_pParticleManager->SetCameraPoint ({ 5.0f, 0.0f, 0.0f });
	g_pParticleManager->Update ( 0.25f );
	// One birth and not two: the step spent out of range is not made up for.
	EXPECT_EQ ( Instance ( h )->m_activeParticles, 1 );
}

//----------------------------------------------------------------//
TEST ( ParticleSeedGenerator, StepsByTheMultiplier16708 ) {
	ParticleSeedGenerator generator = { 1 };
	// The output is the state xored with its own upper half. 16708 fits in 16 bits, so the first
	// draw equals the state and only the second shows the fold.
	EXPECT_EQ ( generator.Next (), 16708u );
	EXPECT_EQ ( generator.m_uState, 16708u );
	EXPECT_EQ ( generator.Next (), ( u32 )(( 16708ull * 16708 ) ^ (( 16708ull * 16708 ) >> 16 )));
}

} // namespace
