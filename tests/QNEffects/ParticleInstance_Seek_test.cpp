#include "ParticleFixture.h"

#include <cmath>
#include <cstring>

namespace {

//================================================================//
// ParticleSeekTest
//================================================================//
// One particle at the origin, at age 1 of a lifetime of 2 (half its life),
// seeking a goal the test sets.
class ParticleSeekTest : public ParticleFixture {
protected:

	ParticleSystemInstance* mInstance = nullptr;

	void SetUp () override {
		ParticleFixture::SetUp ();
		this->mParams.m_lifetime = AttributeCurve ( 2.0f );
		this->mParams.Refresh ();
		this->mInstance = Instance ( this->Create ());
		this->ResetParticle ();
	}

	void ResetParticle () {
		ParticleState& p = this->Particle ();
		memset ( &p, 0, sizeof ( p ));
		p.m_fAge = 1.0f;
		p.m_fInvLifetime = 0.5f;
		this->mInstance->m_activeParticles = 1;
	}

	ParticleState& Particle () {
		return this->mInstance->m_particleState [ 0 ];
	}

	// The goal-point mode with a goal relative to the emitter.
	void Seek ( const Vector3D& goal ) {
		this->mInstance->m_uFeatureFlags |= ParticleSystemInstance::kFEATURE_SeekGoal | ParticleSystemInstance::kFEATURE_GoalPoint;
		this->mInstance->m_vGoalPoint = goal;
		RandomRing ring = { ParticleSystemInstance::sm_varianceScaleLut, 1, 0 };
		this->mInstance->SeekGoals ( this->mParams, this->mInstance->m_particleState, sizeof ( ParticleState ), 0.1f, ring );
	}
};

//----------------------------------------------------------------//
// The pull is n x L of the way, a quarter at half a lifetime of 2.
TEST_F ( ParticleSeekTest, AParticleAtHalfItsLifeMovesAQuarterOfTheWay ) {
	this->mParams.m_seekGoalPosition = AttributeCurve ( 1.0f );
	this->Seek ({ 4.0f, 0.0f, 0.0f });
	EXPECT_FLOAT_EQ ( this->Particle ().m_vPosition.x, 1.0f );
	this->Seek ({ 4.0f, 0.0f, 0.0f });
	EXPECT_FLOAT_EQ ( this->Particle ().m_vPosition.x, 1.75f );
}

//----------------------------------------------------------------//
// Inside the kill radius the age jumps to the lifetime, between it and
// 1.5 times it the age is raised by the closeness; a radius of 0 and a
// goal on the particle leave it alone.
TEST_F ( ParticleSeekTest, TheKillRadiusAgesParticlesNearTheGoal ) {

	struct Case { float fRadius; float fDistance; float fAge; };
	const Case cases [] = {
		{ 2.0f, 1.0f, 2.0f },
		{ 2.0f, 2.5f, 2.0f * ( 8.99999f - 6.25f ) / 4.99999f },
		{ 2.0f, 3.5f, 1.0f },
		{ 0.0f, 0.0f, 1.0f },
		{ 0.0f, 1.0f, 1.0f },
		{ -2.0f, 1.0f, 2.0f },
	};
	for ( const Case& c : cases ) {
		this->ResetParticle ();
		this->mParams.m_goalKillRadius = c.fRadius;
		this->Seek ({ c.fDistance, 0.0f, 0.0f });
		EXPECT_NEAR ( this->Particle ().m_fAge, c.fAge, 1e-5f ) << c.fRadius << " " << c.fDistance;
		EXPECT_EQ ( this->Particle ().m_vPosition.x, 0.0f );
	}

	this->mParams.m_goalKillRadius = 2.0f;
	this->ResetParticle ();
	this->Seek ({ 1.0f, 0.0f, 0.0f });
	this->mInstance->IntegrateParticles ( this->mParams, this->mInstance->m_particleState, 0.1f );
	EXPECT_EQ ( this->mInstance->m_activeParticles, 0 );
}

//----------------------------------------------------------------//
// A factor of 1 turns the velocity onto the goal, keeping its length; a
// velocity already within about 11.5 degrees of it is left.
TEST_F ( ParticleSeekTest, OrientationTurnsTheVelocityOntoTheGoal ) {
	this->mParams.m_seekGoalOrientation = AttributeCurve ( 1.0f );
	this->Particle ().m_vVelocity = { 0.0f, 3.0f, 0.0f };
	this->Seek ({ 5.0f, 0.0f, 0.0f });
	const Vector3D& v = this->Particle ().m_vVelocity;
	EXPECT_NEAR ( v.x, 3.0f, 1e-4f );
	EXPECT_NEAR ( v.y, 0.0f, 1e-4f );
	EXPECT_NEAR ( v.z, 0.0f, 1e-4f );

	this->Particle ().m_vVelocity = { 3.0f, 0.3f, 0.0f };
	this->Seek ({ 5.0f, 0.0f, 0.0f });
	EXPECT_EQ ( this->Particle ().m_vVelocity.y, 0.3f );

	this->Particle ().m_vVelocity = { -2.0f, 0.0f, 0.0f };
	this->Seek ({ 5.0f, 0.0f, 0.0f });
	EXPECT_NEAR ( this->Particle ().m_vVelocity.x, 2.0f, 1e-4f );
}

//----------------------------------------------------------------//
TEST_F ( ParticleSeekTest, FlowRotationFollowsThePull ) {
	this->mParams.m_goalUseFlowRotation = true;
	this->Particle ().m_fRotation = 45.0f;
	this->Seek ({ 0.0f, 4.0f, 0.0f });
	EXPECT_EQ ( this->Particle ().m_fRotation, 0.0f );
	this->mParams.m_seekGoalPosition = AttributeCurve ( 1.0f );
	this->Seek ({ 0.0f, 4.0f, 0.0f });
	EXPECT_FLOAT_EQ ( this->Particle ().m_fRotation, 90.0f );
}

//----------------------------------------------------------------//
// The path point at the particle's age, turned by the instance rotation.
TEST_F ( ParticleSeekTest, ThePathGoalTurnsWithTheInstance ) {
	this->mParams.m_seekGoalPosition = AttributeCurve ( 1.0f );
	this->mParams.m_goalCurveX = AttributeCurve ( 4.0f );
	Quaternion quarter;
	quarter.FromEuler ({ 0.0f, 0.0f, 90.0f });
	this->mInstance->m_qOrientation = quarter;
	this->mInstance->m_uFeatureFlags |= ParticleSystemInstance::kFEATURE_SeekGoal | ParticleSystemInstance::kFEATURE_GoalPath;
	RandomRing ring = { ParticleSystemInstance::sm_varianceScaleLut, 1, 0 };
	this->mInstance->SeekGoals ( this->mParams, this->mInstance->m_particleState, sizeof ( ParticleState ), 0.1f, ring );
	EXPECT_NEAR ( this->Particle ().m_vPosition.x, 0.0f, 1e-5f );
	EXPECT_NEAR ( this->Particle ().m_vPosition.y, 1.0f, 1e-5f );
}

//----------------------------------------------------------------//
// Seek curves that are 0 everywhere never turn seeking on.
TEST_F ( ParticleSeekTest, WithoutSeekCurvesATargetChangesNothing ) {
	Handle h = this->CreateStarted ();
	Instance ( h )->m_vGoalTarget = { 5.0f, 0.0f, 0.0f };
	Instance ( h )->m_bTrackGoal = true;
	g_pParticleManager->Update ( 0.25f );
	g_pParticleManager->Update ( 0.25f );
	EXPECT_FALSE ( Instance ( h )->m_uFeatureFlags & ParticleSystemInstance::kFEATURE_SeekGoal );
	EXPECT_EQ ( Instance ( h )->m_particleState [ 0 ].m_vPosition.x, 0.0f );
}

} // namespace
