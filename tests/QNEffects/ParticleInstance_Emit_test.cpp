/*
 * Checks how many particles an instance emits in a step, and with which age, position and
 * velocity. Most tests set the emitter's parameters, run one or more manager updates whose rate
 * times step gives a known count, then read the instance's particle block directly. Fixed indices
 * into the block work because a step's births are stored oldest first and none die during a test.
 * The last test needs no manager and evaluates the emitter's path curve alone.
 */
#include "ParticleFixture.h"

#include <cmath>
#include <vector>

namespace {

//================================================================//
// ParticleEmitTest
//================================================================//
// Long-lived particles, so every birth stays in the block.
class ParticleEmitTest : public ParticleFixture {
protected:

	// The base version has to run first: it creates the manager and writes its own 1 s duration
	// and 0.5 s lifetime, which are replaced here and need a second Refresh.
	void SetUp () override {
		ParticleFixture::SetUp ();
		this->mParams.m_duration = 100.0f;
		this->mParams.m_lifetime = AttributeCurve ( 50.0f );
		this->mParams.Refresh ();
	}

	// The instance after one frame of dt, with the parameters as set.
	ParticleSystemInstance* OneFrame ( float fDt ) {
		this->mParams.Refresh ();
		// Each call adds another instance to the same manager, so in tests that loop the earlier
		// ones are updated as well; the pointer returned belongs to the newest.
		Handle h = this->CreateStarted ();
		g_pParticleManager->Update ( fDt );
		return Instance ( h );
	}
};

//----------------------------------------------------------------//
// The fraction of a particle not emitted in a step is carried on.
TEST_F ( ParticleEmitTest, TheRateCarriesItsFractionsFromStepToStep ) {
	this->mParams.m_rate = AttributeCurve ( 10.0f );
	// Each step is due 10 * 0.125 = 1.25 births. The running total goes 1.25, 2.5, 3.75, 5, whose
	// whole parts 1, 2, 3, 5 give births of 1, 1, 1, 2. These values are exact in binary, so the
	// fourth step reaches 5 without rounding.
	ParticleSystemInstance* p = this->OneFrame ( 0.125f );
	std::vector < int > births = { p->m_activeParticles };
	for ( int frame = 0; frame < 3; ++frame ) {
		// The change in the live count equals the births only because nothing dies within these
		// steps.
		int before = p->m_activeParticles;
		g_pParticleManager->Update ( 0.125f );
		births.push_back ( p->m_activeParticles - before );
	}
	EXPECT_EQ ( births, std::vector < int > ({ 1, 1, 1, 2 }));
}

//----------------------------------------------------------------//
// The first of a step's births is the oldest; each is advanced by its age.
TEST_F ( ParticleEmitTest, BirthsAreSpreadOverTheStep ) {
	this->mParams.m_rate = AttributeCurve ( 20.0f );
	this->mParams.m_initialSpeed = AttributeCurve ( 2.0f );
	// 20 * 0.1 gives two births 0.05 s apart, the last at age 0. At speed 2 the older one has
	// already gone 2 * 0.05 = 0.1 along z.
	ParticleSystemInstance* p = this->OneFrame ( 0.1f );
	ASSERT_EQ ( p->m_activeParticles, 2 );
	EXPECT_FLOAT_EQ ( p->m_particleState [ 0 ].m_fAge, 0.05f );
	EXPECT_FLOAT_EQ ( p->m_particleState [ 1 ].m_fAge, 0.0f );
	EXPECT_NEAR ( p->m_particleState [ 0 ].m_vPosition.z, 0.1f, 1e-6f );
	EXPECT_FLOAT_EQ ( p->m_particleState [ 0 ].m_fInvLifetime, 1.0f / 50.0f );
}

//----------------------------------------------------------------//
// Every shape keeps its births inside itself; a type out of range is a
// point, and a spline without its path emits nothing.
TEST_F ( ParticleEmitTest, ShapesPlaceTheirBirthsOnTheEmitter ) {

	// The extent bounds each axis, the radii bound the distance from the emitter. The box reaches
	// at most sqrt ( 1 + 4 + 9 ), about 3.74, so its radius of 10 never binds; the sphere's narrow
	// band demands births on the surface. A cylinder wall of radius 5 reaching 2 along z ends at
	// sqrt ( 25 + 4 ), about 5.39, hence 5.4.
	struct Case { u32 uType; float fMinRadius; float fMaxRadius; Vector3D extent; };
	const Case cases [] = {
		{ QNParticleSystemData::kEMITTER_Point, 0.0f, 0.0f, { 0.0f, 0.0f, 0.0f }},
		{ QNParticleSystemData::kEMITTER_Box, 0.0f, 10.0f, { 1.0f, 2.0f, 3.0f }},
		{ QNParticleSystemData::kEMITTER_Sphere, 5.0f - 1e-4f, 5.0f + 1e-4f, { 5.0f, 5.0f, 5.0f }},
		{ QNParticleSystemData::kEMITTER_Cylinder, 5.0f - 1e-4f, 5.4f, { 5.0f, 5.0f, 2.0f }},
		{ 99, 0.0f, 0.0f, { 0.0f, 0.0f, 0.0f }},
	};
	this->mParams.m_rate = AttributeCurve ( 400.0f );
	this->mParams.m_emitterSizeX = AttributeCurve ( 1.0f );
	this->mParams.m_emitterSizeY = AttributeCurve ( 2.0f );
	this->mParams.m_emitterSizeZ = AttributeCurve ( 3.0f );
	for ( const Case& c : cases ) {
		// These sizes stay in mParams for the cases after the sphere, so the order of the table
		// matters: the cylinder runs with X 5, Y 2, Z 5, and its z bound of 2 matches the Y size.
		if ( c.uType == QNParticleSystemData::kEMITTER_Sphere ) {
			this->mParams.m_emitterSizeX = AttributeCurve ( 5.0f );
			this->mParams.m_emitterSizeZ = AttributeCurve ( 5.0f );
		}
		this->mParams.m_emitterType = c.uType;
		ParticleSystemInstance* p = this->OneFrame ( 0.0625f );
		ASSERT_EQ ( p->m_activeParticles, 25 ) << c.uType;
		for ( u32 i = 0; i < p->m_activeParticles; ++i ) {
			const Vector3D& v = p->m_particleState [ i ].m_vPosition;
			EXPECT_LE ( Abs ( v.x ), c.extent.x + 1e-5f ) << c.uType;
			EXPECT_LE ( Abs ( v.y ), c.extent.y + 1e-5f ) << c.uType;
			EXPECT_LE ( Abs ( v.z ), c.extent.z + 1e-5f ) << c.uType;
			EXPECT_GE ( v.Length (), c.fMinRadius ) << c.uType;
			EXPECT_LE ( v.Length (), c.fMaxRadius ) << c.uType;
		}
	}
	// The same rate and step gave 400 * 0.0625 = 25 births for the other types, so the 0 here is
	// due to the spline type.
	this->mParams.m_emitterType = QNParticleSystemData::kEMITTER_Spline;
	EXPECT_EQ ( this->OneFrame ( 0.0625f )->m_activeParticles, 0 );
}

//----------------------------------------------------------------//
// A cone of ( 0, 0 ) sends everything along the axis, one of ( 90, 90 )
// across it.
TEST_F ( ParticleEmitTest, TheDirectionConeBoundsTheVelocities ) {
	this->mParams.m_rate = AttributeCurve ( 160.0f );
	this->mParams.m_initialSpeed = AttributeCurve ( 3.0f );
	for ( float fAngle : { 0.0f, 90.0f }) {
		this->mParams.m_directionCone.Init ( fAngle, fAngle );
		ParticleSystemInstance* p = this->OneFrame ( 0.0625f );
		ASSERT_EQ ( p->m_activeParticles, 10 );
		for ( u32 i = 0; i < p->m_activeParticles; ++i ) {
			const Vector3D& v = p->m_particleState [ i ].m_vVelocity;
			// The speed stays 3 whatever the cone, so z alone tells the direction.
			EXPECT_NEAR ( v.Length (), 3.0f, 1e-4f );
			EXPECT_NEAR ( v.z, fAngle == 0.0f ? 3.0f : 0.0f, 1e-4f );
		}
	}
}

//----------------------------------------------------------------//
TEST_F ( ParticleEmitTest, AMovingEmitterEmitsAtMostItsShareOfTheDistance ) {
	this->mParams.m_rate = AttributeCurve ( 400.0f );
	this->mParams.m_maxPerMeter = 2.0f;
	this->mParams.Refresh ();
	Handle h = this->CreateStarted ();
	Quaternion identity;
	identity.SetIdentity ();
	// Moved after Start and before the first Update, so the 3 m fall into that step: 3 * 2 = 6
	// births, where the rate alone would give 400 * 0.125 = 50. In the second step the emitter
	// stands still and one particle is still born.
	Instance ( h )->SetTransform ({ 3.0f, 0.0f, 0.0f }, identity );
	g_pParticleManager->Update ( 0.125f );
	EXPECT_EQ ( Instance ( h )->m_activeParticles, 6 );
	g_pParticleManager->Update ( 0.125f );
	EXPECT_EQ ( Instance ( h )->m_activeParticles, 7 );
}

//----------------------------------------------------------------//
// Births of a step are put back along the emitter's path by the part of
// the step they lived: for an emitter moving steadily the smoothed path is
// the straight one.
TEST_F ( ParticleEmitTest, BirthsFollowTheEmitterAlongItsPath ) {
	this->mParams.m_rate = AttributeCurve ( 12.0f );
	this->mParams.m_smoothTensionContinuityBias.Init ( 0.0f, 0.0f, 0.0f, 0.7f );
	Quaternion identity;
	identity.SetIdentity ();
	for ( bool bSmooth : { false, true }) {
		this->mParams.m_smoothEmission = bSmooth;
		this->mParams.Refresh ();
		// A new instance for each mode starts at the origin again, so both runs cover the same
		// path.
		ParticleSystemInstance* p = Instance ( this->CreateStarted ());
		for ( float x : { 3.0f, 6.0f }) {
			p->SetTransform ({ x, 0.0f, 0.0f }, identity );
			g_pParticleManager->Update ( 0.25f );
		}
		ASSERT_EQ ( p->m_activeParticles, 6 );
		// Only the second step's births are checked, in slots 3 to 5 behind the first step's 12 *
		// 0.25 = 3. The emitter goes from 3 to 6 meanwhile, so they belong at 4, 5 and 6, which is
		// -2, -1 and 0 relative to where it ends.
		for ( u32 i = 0; i < 3; ++i ) {
			EXPECT_NEAR ( p->m_particleState [ 3 + i ].m_vPosition.x, -2.0f + ( float )i, 1e-5f ) << bSmooth << " " << i;
		}
	}
}

//----------------------------------------------------------------//
TEST ( EmitterPathSpline, RunsFromItsSecondPointToItsThird ) {
	EmitterPathSpline path;
	// Evenly spaced points on a line give a steady speed, so the middle parameter lands half way
	// between 1 and 2.
	path.Set ({ 0.0f, 0.0f, 0.0f }, { 1.0f, 0.0f, 0.0f }, { 2.0f, 0.0f, 0.0f }, { 3.0f, 0.0f, 0.0f }, 0.0f, 0.0f, 0.0f );
	EXPECT_FLOAT_EQ ( path.Evaluate ( 0.0f ).x, 1.0f );
	EXPECT_FLOAT_EQ ( path.Evaluate ( 0.5f ).x, 1.5f );
	EXPECT_FLOAT_EQ ( path.Evaluate ( 1.0f ).x, 2.0f );
}

} // namespace
