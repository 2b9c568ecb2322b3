#include "ParticleFixture.h"
#include "QNEffects/Src/Math/Random.h"
#include "QNEffects/Src/NoiseTable.h"

#include <cmath>
#include <cstring>
#include <limits>

namespace {

//----------------------------------------------------------------//
// The plane noise written out: cell i, time cell j, fractions fx and ft.
float ReferenceNoise ( const NoiseTable& t, s32 o, s32 i, s32 j, float x, float ft ) {
	auto S = []( float w ) { return 3.0f * w * w - 2.0f * w * w * w; };
	auto grad = [ & ]( s32 k ) { return t.gradients [ t.permutation [ k & 255 ]]; };
	s32 A0 = t.permutation [( i + o ) & 255 ] + (( j + 65 ) & 255 );
	s32 A1 = t.permutation [( i + o + 1 ) & 255 ] + (( j + 65 ) & 255 );
	Vector2D g00 = grad ( A0 ), g10 = grad ( A1 ), g01 = grad ( A0 + 1 ), g11 = grad ( A1 + 1 );
	float early = ( 1.0f - S ( x )) * ( g00.x * x + g00.y * ft ) + S ( x ) * ( g10.x * ( x - 1.0f ) + g10.y * ft );
	float late = ( 1.0f - S ( x )) * ( g01.x * x + g01.y * ( ft - 1.0f )) + S ( x ) * ( g11.x * ( x - 1.0f ) + g11.y * ( ft - 1.0f ));
	return ( 1.0f - S ( ft )) * early + S ( ft ) * late;
}

//----------------------------------------------------------------//
// 1024 draws: equal generator states give equal tables and leave the
// generators equal.
TEST ( NoiseTable, EqualGeneratorStatesGiveEqualTables ) {
	RandomNumberGenerator a;
	RandomNumberGenerator b;
	a.Seed ( 77 );
	b.Seed ( 77 );
	NoiseTable first ( false );
	NoiseTable second ( false );
	first.Build ( a );
	second.Build ( b );
	EXPECT_EQ ( memcmp ( &first, &second, sizeof ( NoiseTable )), 0 );
	RandomNumberGenerator c;
	c.Seed ( 77 );
	for ( int i = 0; i < 1024; ++i ) c.Next ();
	EXPECT_EQ ( a.Peek (), c.Peek ());

	bool seen [ 256 ] = {};
	for ( s32 k : first.permutation ) seen [ k ] = true;
	for ( bool bSeen : seen ) EXPECT_TRUE ( bSeen );
	EXPECT_NEAR ( first.gradients [ 9 ].x * first.gradients [ 9 ].x + first.gradients [ 9 ].y * first.gradients [ 9 ].y, 1.0f, 1e-5f );
}

//----------------------------------------------------------------//
// The cell is the truncated coordinate and both shifted fractions are
// measured from it: at 3.0 the fractions are +-0.0001 of cell 3; at -2.5
// the cell is -2 while the fraction 0.5 is measured from the floor.
TEST ( NoiseTable, CellsTruncateAndFractionsStayInTheCell ) {
	NoiseTable table ( false );
	const float h = NoiseTable::kfDerivativeStep;
	struct Case { float c; s32 i; float fx; };
	for ( const Case& k : { Case { 3.0f, 3, 0.0f }, Case { -2.5f, -2, 0.5f }, Case { 7.25f, 7, 0.25f }}) {
		float expected = ReferenceNoise ( table, 41, k.i, 1, k.fx + h, 0.5f ) - ReferenceNoise ( table, 41, k.i, 1, k.fx - h, 0.5f );
		EXPECT_EQ ( table.PlaneDerivative ( 41, k.c, 1.5f ), expected ) << k.c;
	}
}

//----------------------------------------------------------------//
// The sampler's plane has spatial offset 98 and time offset 23873, which
// is 65 modulo the table: in cells i and j it is the plane derivative at
// coordinate i + x and time j + t, with any epsilon.
TEST ( NoiseTable, SampleDerivativeIsThePlaneWithOffsetNinetyEight ) {
	NoiseTable table ( false );
	struct Case { s32 i, j; float x, t, epsilon; };
	for ( const Case& k : { Case { 3, 1, 0.25f, 0.5f, 0.0001f }, Case { -7, -70, 0.75f, 0.125f, 0.01f }, Case { 300, 255, 0.0f, 0.0f, 0.5f }}) {
		float expected = ReferenceNoise ( table, 98, k.i, k.j, k.x + k.epsilon, k.t ) - ReferenceNoise ( table, 98, k.i, k.j, k.x - k.epsilon, k.t );
		EXPECT_EQ ( table.SampleDerivative ( k.i, k.j, k.x, k.t, k.epsilon ), expected ) << k.i << " " << k.j;
	}
	EXPECT_EQ ( table.SampleDerivative ( 5, 2, 0.25f, 0.5f, NoiseTable::kfDerivativeStep ), table.PlaneDerivative ( 98, 5.25f, 2.5f ));
	EXPECT_NE ( table.SampleDerivative ( 5, 2, 0.25f, 0.5f, 0.1f ), table.SampleDerivative ( 5, 2, 0.25f, 0.5f, 0.2f ));
}

//----------------------------------------------------------------//
// Coordinates far beyond the cells' range saturate the cell index.
TEST ( NoiseTable, HugeAndUndefinedCoordinatesStayInTheTable ) {
	NoiseTable table ( false );
	EXPECT_TRUE ( std::isfinite ( table.PlaneDerivative ( -19, 1e12f, 1e12f )));
	EXPECT_TRUE ( std::isfinite ( table.PlaneDerivative ( 19, -1e12f, -3.5f )));
	float nan = std::numeric_limits < float >::quiet_NaN ();
	EXPECT_TRUE ( std::isnan ( table.PlaneDerivative ( 19, nan, 0.0f )));
}

//================================================================//
// ParticleNoiseTest
//================================================================//
using ParticleNoiseTest = ParticleFixture;

//----------------------------------------------------------------//
// A force factor alone moves positions and leaves velocities; with every
// factor 0 the turbulence never turns on.
TEST_F ( ParticleNoiseTest, NoiseForceMovesPositionsOnly ) {

	this->mParams.m_noiseMagnitude = AttributeCurve ( 2.0f );
	this->mParams.m_noiseForce = 1.0f;
	this->mParams.m_noiseAcceleration = 0.0f;
	this->mParams.m_initialSpeed = AttributeCurve ( 1.0f );
	this->mParams.m_emitterType = QNParticleSystemData::kEMITTER_Sphere;
	this->mParams.m_emitterSizeX = AttributeCurve ( 3.0f );
	this->mParams.Refresh ();
	ParticleSystemInstance* p = Instance ( this->Create ());
	ASSERT_TRUE ( p->m_uFeatureFlags & ParticleSystemInstance::kFEATURE_Noise );
	p->Start ();
	g_pParticleManager->Update ( 0.25f );
	p->m_fNoiseTime = 0.3f;

	ParticleState before = p->m_particleState [ 0 ];
	p->ApplyNoise ( this->mParams, p->m_particleState, sizeof ( ParticleState ), 0.25f, g_pParticleManager->GetNoise ());
	const ParticleState& after = p->m_particleState [ 0 ];
	EXPECT_NE ( after.m_vPosition.x, before.m_vPosition.x );
	EXPECT_NE ( after.m_vPosition.z, before.m_vPosition.z );
	EXPECT_EQ ( memcmp ( &after.m_vVelocity, &before.m_vVelocity, sizeof ( Vector3D )), 0 );
	EXPECT_EQ ( after.m_fRotation, before.m_fRotation );

	this->mParams.m_noiseForce = 0.0f;
	this->mParams.Refresh ();
	EXPECT_FALSE ( Instance ( this->Create ())->m_uFeatureFlags & ParticleSystemInstance::kFEATURE_Noise );
}

} // namespace
