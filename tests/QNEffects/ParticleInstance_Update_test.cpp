/*
 * Checks how live particles age, move, die and are bounded in a step. Most tests write records
 * straight into the block of an instance that was never started, then call the integration
 * directly, so no emission interferes with the numbers. One of them compares the result with a
 * separate reference calculation, bit for bit. The last two go through the manager instead,
 * because warm-up and published bounds need a started instance and whole updates.
 */
#include "ParticleFixture.h"
#include "ParticleIntegrationReference.h"

#include <cstring>
#include <random>
#include <vector>

namespace {

//================================================================//
// ParticleUpdateTest
//================================================================//
// An instance whose block a test fills by hand before integrating it.
class ParticleUpdateTest : public ParticleFixture {
protected:

	// Belongs to the manager, so it must not be used after TearDown has destroyed that.
	ParticleSystemInstance* mInstance = nullptr;

	void SetUp () override {
		ParticleFixture::SetUp ();
		this->mParams.m_duration = 10.0f;
		this->mParams.m_rate = AttributeCurve ( 40.0f );
		this->mParams.m_lifetime = AttributeCurve ( 10.0f );
		this->mParams.Refresh ();
		this->mInstance = Instance ( this->Create ());
	}

	// Live particles of the given ages, lifetime 1, at x = their index.
	void Fill ( const std::vector < float >& ages ) {
		// The block must have room for as many records as there are ages. Clearing the whole
		// record first leaves velocity and the other fields at 0, so a test that wants a velocity
		// sets it after Fill. The x position marks which particle a record was, and with an
		// inverse lifetime of 1 the age in seconds is also the normalised age.
		for ( u32 i = 0; i < ages.size (); ++i ) {
			ParticleState& p = this->mInstance->m_particleState [ i ];
			memset ( &p, 0, sizeof ( p ));
			p.m_vPosition.x = ( float )i;
			p.m_fAge = ages [ i ];
			p.m_fInvLifetime = 1.0f;
		}
		this->mInstance->m_activeParticles = ( u16 )ages.size ();
	}

	// Hands over mParams as it stands: curves changed after SetUp are used without another
	// Refresh, unlike in the tests that create a new instance.
	void Integrate ( float dt ) {
		this->mInstance->IntegrateParticles ( this->mParams, this->mInstance->m_particleState, dt );
	}

	const ParticleState& Particle ( u32 i ) const {
		return this->mInstance->m_particleState [ i ];
	}
};

//----------------------------------------------------------------//
// A particle is alive while its normalised age after the step stays
// below 1: at exactly 1 it is gone.
TEST_F ( ParticleUpdateTest, AParticleDiesWhenItsAgeReachesItsLifetime ) {
	// 0.75 + 0.25 is exactly 1 in binary and dies, 0.75 + 0.125 = 0.875 lives. The surviving step
	// comes last because the age check after the loop reads its record.
	for ( float dt : { 0.25f, 0.125f }) {
		this->Fill ({ 0.75f });
		this->Integrate ( dt );
		EXPECT_EQ ( this->mInstance->m_activeParticles, dt == 0.25f ? 0 : 1 );
	}
	EXPECT_FLOAT_EQ ( this->Particle ( 0 ).m_fAge, 0.875f );
}

//----------------------------------------------------------------//
TEST_F ( ParticleUpdateTest, RemovalKeepsTheSurvivorsInOrder ) {
	// After 0.1 s the ages 0.92 and 0.95, at indices 4 and 6, have passed 1, which leaves seven of
	// nine. Filling a gap with the last record would put 8 where 5 is expected, so this fails
	// unless the survivors close up in order.
	this->Fill ({ 0.1f, 0.2f, 0.3f, 0.0f, 0.92f, 0.4f, 0.95f, 0.5f, 0.6f });
	this->Integrate ( 0.1f );
	ASSERT_EQ ( this->mInstance->m_activeParticles, 7 );
	const float expected [] = { 0.0f, 1.0f, 2.0f, 3.0f, 5.0f, 7.0f, 8.0f };
	for ( u32 i = 0; i < 7; ++i ) {
		EXPECT_EQ ( this->Particle ( i ).m_vPosition.x, expected [ i ]);
	}
	EXPECT_EQ ( this->mInstance->m_localBounds.min.x, 0.0f );
	EXPECT_EQ ( this->mInstance->m_localBounds.max.x, 8.0f );
}

//----------------------------------------------------------------//
// Force first, then drag as a factor per step; the position moves by the
// new velocity.
TEST_F ( ParticleUpdateTest, ForceAndDragActOnTheVelocityBeforeThePosition ) {

	this->mParams.m_globalForceZ = AttributeCurve ( -10.0f );
	this->Fill ({ 0.0f });
	// The velocity becomes -10 * 0.1 = -1 and the position -1 * 0.1 = -0.1; moving by the old
	// velocity would have left it at 0.
	this->Integrate ( 0.1f );
	EXPECT_FLOAT_EQ ( this->Particle ( 0 ).m_vVelocity.z, -1.0f );
	EXPECT_FLOAT_EQ ( this->Particle ( 0 ).m_vPosition.z, -0.1f );

	this->mParams.m_globalForceZ = AttributeCurve ( 0.0f );
	this->mParams.m_globalDragX = AttributeCurve ( 2.0f );
	this->Fill ({ 0.0f });
	this->mInstance->m_particleState [ 0 ].m_vVelocity.x = 5.0f;
	// A drag of 2 over 0.5 s takes away 2 * 0.5 = 1, the whole velocity, so the 5 ends at exactly
	// 0.
	this->Integrate ( 0.5f );
	EXPECT_EQ ( this->Particle ( 0 ).m_vVelocity.x, 0.0f );
}

//----------------------------------------------------------------//
// With INHERIT_TRANSFORM 0 the particles stay where they were in the world
// while the emitter moves, at any instance scale.
TEST_F ( ParticleUpdateTest, ParticlesCompensateTheEmitterMovement ) {
	this->mInstance->m_vScale = { 2.0f, 2.0f, 2.0f };
	// Only the current position is written, so the step sees a move of 2 from the origin. Divided
	// by the scale of 2 that is a local shift of -1, which takes x from 0 to -1 and from 1 to 0,
	// whatever the particle's age.
	this->mInstance->m_vEmitterPosition = { 2.0f, 0.0f, 0.0f };
	this->Fill ({ 0.0f, 0.5f });
	this->Integrate ( 0.1f );
	EXPECT_FLOAT_EQ ( this->Particle ( 0 ).m_vPosition.x, -1.0f );
	EXPECT_FLOAT_EQ ( this->Particle ( 1 ).m_vPosition.x, 0.0f );
}

//----------------------------------------------------------------//
// The lanes give the records and bounds of the particle-by-particle
// formula, with curves that have spread and pieces.
TEST_F ( ParticleUpdateTest, TheFourWidePassMatchesTheScalarFormula ) {

	this->mParams.m_globalForceX = AttributeCurve ({ 1.0f, -3.0f }, { 0.5f, 0.25f });
	this->mParams.m_globalDragY = AttributeCurve ({ 0.5f, 1.5f }, { 0.125f, 0.0f });
	// three pieces, split at 0.5 and 0.8
	AttributeCurve::Rows rows = {{ 1.0f, 3.0f, 0.5f, 0.5f }, { 2.0f, -1.0f, 0.0f, 0.8f }, { 0.0f, 0.0f, 0.0f, 0.5f }, { 0.0f, 0.0f, 0.0f, 3.0f }, { 0.0f, 0.0f, 0.0f, 0.0f }};
	AttributeCurve::Spread spread = {};
	spread [ 1 ] = AttributeCurve::UpperHalf ( 0.75f );
	this->mParams.m_size = AttributeCurve ( rows, spread );
	this->mParams.m_yScaleFactor = AttributeCurve ({ 2.0f, 0.5f }, { 0.25f, 0.25f });
	this->mParams.m_rotationSpeed = AttributeCurve ({ 90.0f, -45.0f }, { 30.0f, 10.0f });
	// A partial inheritance, together with a different movement and scale on each axis, gives x, y
	// and z different shifts, so swapped axes would show.
	this->mParams.m_inheritTransform = 0.4f;
	this->mParams.m_inheritTransformRate = 3.0f;
	this->mInstance->m_vEmitterPosition = { 0.5f, -1.0f, 2.0f };
	this->mInstance->m_vScale = { 1.5f, 0.5f, 2.0f };
	this->mInstance->m_fElapsed = 3.0f;

	// The seed fixes the generator's sequence, but the distributions may turn it into other values
	// in another standard library; the survivor count is therefore checked against a range further
	// down.
	std::mt19937 random ( 7 );
	std::uniform_real_distribution < float > any ( -5.0f, 5.0f );
	std::uniform_real_distribution < float > age ( 0.0f, 1.2f );
	// Nine groups of four and one left over, so an incomplete last group is covered too.
	const u32 uCount = 37;
	for ( u32 i = 0; i < uCount; ++i ) {
		ParticleState& p = this->mInstance->m_particleState [ i ];
		// Braces evaluate their elements from left to right, so the draws reach the fields in a
		// fixed order; a call with parentheses would not promise that.
		p = {{ any ( random ), any ( random ), any ( random )}, age ( random ), { any ( random ), any ( random ), any ( random )}, any ( random ), any ( random ), any ( random ), ( u32 )random (), 1.0f };
	}
	this->mInstance->m_activeParticles = uCount;

	std::vector < ParticleState > reference ( this->mInstance->m_particleState, this->mInstance->m_particleState + uCount );
	AABB referenceBounds;
	// The reference works on a copy and has to run first: Integrate changes the block in place and
	// lowers the live count of the same instance.
	u32 uExpected = IntegrateReference ( *this->mInstance, this->mParams, reference.data (), 0.05f, referenceBounds );
	this->Integrate ( 0.05f );

	ASSERT_EQ ( this->mInstance->m_activeParticles, uExpected );
	// Makes sure the random ages gave both a fair number of survivors and at least one death,
	// without which removal would go untested.
	ASSERT_GT ( uExpected, 10u );
	ASSERT_LT ( uExpected, uCount );
	// A byte comparison allows no tolerance: the lanes must round exactly as the reference does,
	// and even 0 against -0 fails. Records behind the survivors are not compared.
	EXPECT_EQ ( memcmp ( this->mInstance->m_particleState, reference.data (), uExpected * sizeof ( ParticleState )), 0 );
	const float* pBounds = &this->mInstance->m_localBounds.min.x;
	const float* pExpected = &referenceBounds.min.x;
	// Walks from min into max as eight floats in a row, so it relies on each corner taking up four
	// floats, the fourth being compared as well.
	for ( u32 i = 0; i < 8; ++i ) {
		EXPECT_EQ ( pBounds [ i ], pExpected [ i ]) << i;
	}
}

//----------------------------------------------------------------//
// A one-second warm-up runs slices of 4/15 s (three, then about 0.2 s),
// each spawning before it moves, while the system's clocks stand still.
TEST_F ( ParticleUpdateTest, AWarmUpSimulatesAnEmptyBlockInSlices ) {
	// 7.5 * 4/15 = 2 births in each of the three full slices, then 7.5 * 0.2 = 1.5 in the last, of
	// which one is born: 7 in all.
	this->mParams.m_rate = AttributeCurve ( 7.5f );
	this->mParams.m_warmupTime = 1.0f;
	this->mParams.m_initialSpeed = AttributeCurve ( 1.0f );
	this->mParams.Refresh ();
	Handle h = this->CreateStarted ();
	ParticleSystemInstance* p = Instance ( h );
	EXPECT_FLOAT_EQ ( p->m_fWarmupRemaining, 1.0f );

	// A step of 0 adds no time of its own, so whatever appears comes from the warm-up.
	g_pParticleManager->Update ( 0.0f );
	ASSERT_EQ ( p->m_activeParticles, 7 );
	EXPECT_EQ ( p->m_fWarmupRemaining, 0.0f );
	EXPECT_EQ ( p->m_fElapsed, 0.0f );
	const float fSlice = ParticleSystemInstance::kfWarmupSlice;
	// The first particle is born half a slice old and then moved through all the slices, 1 s in
	// total, so it ends older than the warm-up itself. The seventh is born at age 0 in the last
	// slice and gets only that slice's 1 - 3 * 4/15 = 0.2 s.
	EXPECT_NEAR ( p->m_particleState [ 0 ].m_fAge, 0.5f * fSlice + 1.0f, 1e-5f );
	EXPECT_NEAR ( p->m_particleState [ 6 ].m_fAge, 1.0f - 3.0f * fSlice, 1e-5f );
	EXPECT_NEAR ( p->m_particleState [ 0 ].m_vPosition.z, p->m_particleState [ 0 ].m_fAge, 1e-5f );

	// The warm-up is used up after one update; a second one must not run it again.
	g_pParticleManager->Update ( 0.0f );
	EXPECT_EQ ( p->m_activeParticles, 7 );
}

//----------------------------------------------------------------//
// Bounds of a step hold every particle around the emitter; with nothing
// left they collapse onto the emitter position.
TEST_F ( ParticleUpdateTest, BoundsFollowTheParticlesAndCollapseWithoutThem ) {
	this->mParams.m_emitterDuration = QNParticleSystemData::kDURATION_Burst;
	this->mParams.m_rate = AttributeCurve ( 2.0f );
	this->mParams.m_lifetime = AttributeCurve ( 0.5f );
	this->mParams.m_initialSpeed = AttributeCurve ( 4.0f );
	this->mParams.m_size = AttributeCurve ( 1.0f );
	this->mParams.Refresh ();
	Handle h = this->Create ({ 10.0f, 0.0f, 0.0f });
	Instance ( h )->Start ();
	// The first update gives birth at age 0, the second moves the particles 4 * 0.25 = 1 along z,
	// and the size of 1 widens the bounds by 1 on each side: z up to 2, x from 9.
	g_pParticleManager->Update ( 0.25f );
	g_pParticleManager->Update ( 0.25f );
	// A reference into the instance, so these checks must come before the next Update changes the
	// bounds.
	const AABB& bounds = Instance ( h )->m_publishedBounds;
	EXPECT_FLOAT_EQ ( bounds.max.z, 1.0f + 1.0f );
	EXPECT_FLOAT_EQ ( bounds.min.x, 10.0f - 1.0f );
	// The age reaches 0.25 + 0.25 = 0.5, exactly the lifetime, so the particles die, and the burst
	// has added no later births that would keep the count above 0.
	g_pParticleManager->Update ( 0.25f );
	EXPECT_EQ ( Instance ( h )->m_activeParticles, 0 );
	EXPECT_FLOAT_EQ ( Instance ( h )->m_publishedBounds.min.x, 10.0f );
	EXPECT_FLOAT_EQ ( Instance ( h )->m_publishedBounds.max.z, 0.0f );
}

} // namespace
