#include "QNEffects/Inc/Math/MathGeneral.h"
#include "QNEffects/Src/ParticleVertex.h"
#include "QNEffects/Src/QNParticleSystem.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

//================================================================//
// VertexReference
//================================================================//
// One particle's vertex values written out one formula at a time, with
// exact divisions and square roots where the generator uses estimates.
struct VertexReference {

	float   mPosition [ 3 ];
	float   mT;
	float   mSize;
	float   mYScale;
	float   mAlpha;
	float   mCurves [ 8 ];      // R, G, B, incandescence, 3-D rotation, animation, UV displacement, user

	VertexReference ( const ParticleVertexInputs& in, const ParticleState& p ) {

		const ParticleSystemParams& params = *in.m_pParams;
		const u32 s = p.m_uSeed & 127;
		const float* r = in.m_pVarianceLut + s;
		const float* m = in.m_aViewProj;

		mT = p.m_fInvLifetime * p.m_fAge;

		const float d [ 3 ] = {
			in.m_vCameraToEmitter.x + p.m_vPosition.x,
			in.m_vCameraToEmitter.y + p.m_vPosition.y,
			in.m_vCameraToEmitter.z + p.m_vPosition.z,
		};
		const float length = std::sqrt ( d [ 0 ] * d [ 0 ] + d [ 1 ] * d [ 1 ] + d [ 2 ] * d [ 2 ]);
		const float g = length > 0.0f ? params.m_cameraOffset / length : 0.0f;
		mPosition [ 0 ] = p.m_vPosition.x + g * d [ 0 ];
		mPosition [ 1 ] = p.m_vPosition.y + g * d [ 1 ];
		mPosition [ 2 ] = p.m_vPosition.z + g * d [ 2 ];

		const Vector3D& e = in.m_vEmitterPosition;
		const float we = m [ 3 ] * e.x + m [ 7 ] * e.y + m [ 11 ] * e.z + m [ 15 ];
		const float w = m [ 3 ] * mPosition [ 0 ] + m [ 7 ] * mPosition [ 1 ] + m [ 11 ] * mPosition [ 2 ] + we;
		const float screen = Clamp01 ( 0.70710599f * std::max ( p.m_fSize, p.m_fSize * p.m_fYScale ) / w );
		const float lo = params.m_nearCullRange.mX;
		const float hi = params.m_nearCullRange.mY;
		float f = screen <= lo ? 1.0f : Clamp01 (( hi - screen ) / ( hi - lo ));
		f *= in.m_fFadeScale;
		if ( std::isnan ( f )) f = 0.0f;

		mAlpha = params.m_alpha.Evaluate ( mT, r [ 0 ]) * f * in.m_fIntensity;
		const bool cut = mAlpha < 1.0f / 25500.0f;
		mSize = cut ? 0.0f : p.m_fSize;
		mYScale = cut ? 0.0f : p.m_fYScale;

		const AttributeCurve* curves [ 8 ] = { &params.m_colorR, &params.m_colorG, &params.m_colorB, &params.m_incandescence, &params.m_rotation3DFactor, &params.m_animationTime, &params.m_uvDisplacementFactor, &params.m_userCurve };
		const float factors [ 8 ] = { r [ 2 ], r [ 2 ], r [ 2 ], r [ 3 ], r [ 1 ], r [ 1 ], r [ 1 ], r [ 1 ]};
		for ( u32 i = 0; i < 8; ++i ) {
			mCurves [ i ] = curves [ i ]->Evaluate ( mT, factors [ i ]);
		}
	}
};

//----------------------------------------------------------------//
AttributeCurve Line ( float v0, float v1, float s0, float s1 ) {
	return AttributeCurve ( USMetaVec2D < float > { v0, v1 }, USMetaVec2D < float > { s0, s1 });
}

//================================================================//
// ParticleVertexTest
//================================================================//
// A parameter set with a curve of its own for every vertex value, a view
// whose w depends on the position, and particles placed so that each of
// the near fade's cases and the alpha cut occur.
class ParticleVertexTest : public ::testing::Test {
protected:

	ParticleSystemParams        mParams;
	ParticleVertexInputs        mInputs;
	std::vector < ParticleState > mParticles;

	void SetUp () override {
		ParticleSystemInstance::InitStatics ();
		mParams.m_alpha = Line ( 1.0f, 0.25f, 0.1f, 0.05f );
		mParams.m_colorR = Line ( 0.2f, 0.8f, 0.3f, 0.3f );
		mParams.m_colorG = AttributeCurve ( 0.5f );
		mParams.m_colorB = Line ( 1.0f, 0.0f, 0.0f, 0.2f );
		mParams.m_incandescence = Line ( 2.0f, 3.0f, 0.5f, 0.0f );
		mParams.m_rotation3DFactor = Line ( -1.0f, 1.0f, 0.0f, 0.0f );
		mParams.m_animationTime = Line ( 0.0f, 4.0f, 1.0f, 1.0f );
		mParams.m_uvDisplacementFactor = Line ( 0.3f, 0.1f, 0.0f, 0.1f );
		mParams.m_userCurve = Line ( 7.0f, -7.0f, 2.0f, 0.0f );
		mParams.m_nearCullRange.Init ( 0.4f, 0.6f );
		mParams.m_cameraOffset = 0.25f;

		mInputs.m_pParams = &mParams;
		mInputs.m_pVarianceLut = ParticleSystemInstance::sm_varianceScaleLut;
		mInputs.m_vEmitterPosition = { 1.0f, 2.0f, -3.0f };
		mInputs.m_vCameraToEmitter = { 0.5f, -1.0f, -6.0f };
		const float viewProj [ 16 ] = { 1, 0, 0, 0.01f, 0, 1, 0, 0.02f, 0, 0, 1, -0.1f, 0, 0, 0, 1.5f };
		std::copy ( viewProj, viewProj + 16, mInputs.m_aViewProj );
		mInputs.m_fFadeScale = 0.9f;
		mInputs.m_fIntensity = 0.8f;

		// position, age, size, y-scale, seed, 1 / lifetime; projected sizes
		// below, inside and beyond the near range, one where the alpha line
		// has fallen below 0, and one right at the camera
		const struct { float x, y, z, age, size, yScale; u32 seed; float inv; } table [] = {
			{  0.1f,  0.2f,  0.3f, 0.0f, 0.10f, 1.0f,   3, 1.0f },
			{ -0.5f,  0.0f,  1.0f, 0.5f, 0.20f, 2.0f,  77, 0.5f },
			{  0.0f,  0.4f, -0.2f, 1.0f, 0.95f, 0.8f, 127, 0.9f },
			{  0.3f, -0.3f,  0.0f, 2.0f, 1.30f, 1.0f, 255, 0.5f },
			{  0.2f,  0.1f,  0.7f, 4.0f, 0.30f, 0.5f,  12, 0.5f },
			{  1.0f,  1.0f,  1.0f, 0.2f, 2.00f, 1.0f,  64, 1.0f },
			{ -0.5f,  1.0f,  6.0f, 1.0f, 0.05f, 3.0f, 200, 0.25f },
		};
		for ( const auto& row : table ) {
			ParticleState p {};
			p.m_vPosition = { row.x, row.y, row.z };
			p.m_fAge = row.age;
			p.m_vVelocity = { row.x * 2.0f, -row.y, 0.5f };
			p.m_fRotation = row.age * 30.0f;
			p.m_fSize = row.size;
			p.m_fYScale = row.yScale;
			p.m_uSeed = row.seed;
			p.m_fInvLifetime = row.inv;
			mParticles.push_back ( p );
		}
		// the group's sentinel, as the simulation leaves it
		mParticles.push_back ( mParticles.back ());
	}
};

//----------------------------------------------------------------//
// Every vertex against the formulas: the curve values, velocity, rotation,
// age and corner exactly; the position, alpha and the cut within what
// the estimated reciprocals allow.
TEST_F ( ParticleVertexTest, VerticesFollowTheFormulas ) {

	const u32 count = 7;
	std::vector < ParticleVertexRecord > out ( 8 * ParticleVertexRecord::kuPerParticle );
	ASSERT_EQ ( ParticleVertex ( mInputs, mParticles.data (), count, out.data ()), count );

	u32 cut = 0, faded = 0;
	for ( u32 i = 0; i < count; ++i ) {
		const ParticleState& p = mParticles [ i ];
		const VertexReference ref ( mInputs, p );
		cut += ref.mSize == 0.0f ? 1 : 0;
		faded += ( ref.mAlpha > 0.0f ) && ( ref.mAlpha < 0.5f * mParams.m_alpha.Evaluate ( ref.mT, 0.0f )) ? 1 : 0;
		for ( u32 c = 0; c < ParticleVertexRecord::kuPerParticle; ++c ) {
			SCOPED_TRACE ( testing::Message () << "particle " << i << " corner " << c );
			const float ( &v )[ 5 ][ 4 ] = out [ i * 4 + c ].m_aAttributes;
			for ( u32 a = 0; a < 3; ++a ) {
				EXPECT_NEAR ( v [ 0 ][ a ], ref.mPosition [ a ], 1e-3f );
			}
			EXPECT_EQ ( v [ 0 ][ 3 ], ref.mT );
			EXPECT_EQ ( v [ 1 ][ 0 ], ref.mSize );
			EXPECT_EQ ( v [ 1 ][ 1 ], ref.mYScale );
			EXPECT_EQ ( v [ 1 ][ 2 ], ref.mCurves [ 3 ]);
			EXPECT_EQ ( v [ 1 ][ 3 ], ( float )c );
			EXPECT_EQ ( v [ 2 ][ 0 ], p.m_vVelocity.x );
			EXPECT_EQ ( v [ 2 ][ 1 ], p.m_vVelocity.y );
			EXPECT_EQ ( v [ 2 ][ 2 ], p.m_vVelocity.z );
			EXPECT_EQ ( v [ 2 ][ 3 ], p.m_fRotation );
			EXPECT_EQ ( v [ 3 ][ 0 ], ref.mCurves [ 0 ]);
			EXPECT_EQ ( v [ 3 ][ 1 ], ref.mCurves [ 1 ]);
			EXPECT_EQ ( v [ 3 ][ 2 ], ref.mCurves [ 2 ]);
			EXPECT_NEAR ( v [ 3 ][ 3 ], ref.mAlpha, 2e-3f );
			for ( u32 k = 0; k < 4; ++k ) {
				EXPECT_EQ ( v [ 4 ][ k ], ref.mCurves [ 4 + k ]);
			}
		}
	}
	// the table reaches the cases it is meant to
	EXPECT_GE ( cut, 2u );
	EXPECT_GE ( faded, 1u );
}

//----------------------------------------------------------------//
// A projected size in the middle of the near range halves the alpha; one
// at its top leaves none, and the quad collapses.
TEST_F ( ParticleVertexTest, TheNearRangeFadesByProjectedSize ) {

	mParams.m_alpha = AttributeCurve ( 1.0f );
	mParams.m_cameraOffset = 0.0f;
	mInputs.m_fFadeScale = 1.0f;
	mInputs.m_fIntensity = 1.0f;
	const float ortho [ 16 ] = { 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1 };
	std::copy ( ortho, ortho + 16, mInputs.m_aViewProj );

	// ( the estimated reciprocal of w keeps sizes right at the range's top
	// from being tested exactly )
	const struct { float projected; float alpha; } cases [] = {
		{ 0.3f, 1.0f },
		{ 0.5f, 0.5f },
		{ 0.62f, 0.0f },
		{ 0.9f, 0.0f },
	};
	std::vector < ParticleState > particles ( 4, mParticles [ 0 ]);
	for ( u32 i = 0; i < 4; ++i ) {
		particles [ i ].m_fSize = cases [ i ].projected / 0.70710599f;
		particles [ i ].m_fYScale = 1.0f;
	}
	std::vector < ParticleVertexRecord > out ( 16 );
	ParticleVertex ( mInputs, particles.data (), 4, out.data ());
	for ( u32 i = 0; i < 4; ++i ) {
		const float ( &v )[ 5 ][ 4 ] = out [ i * 4 ].m_aAttributes;
		EXPECT_NEAR ( v [ 3 ][ 3 ], cases [ i ].alpha, 2e-3f ) << cases [ i ].projected;
		EXPECT_EQ ( v [ 1 ][ 0 ] == 0.0f, cases [ i ].alpha == 0.0f ) << cases [ i ].projected;
	}
}

//----------------------------------------------------------------//
// Five particles write two whole groups; no count writes nothing.
TEST_F ( ParticleVertexTest, WholeGroupsAreWritten ) {

	const float marker = -12345.0f;
	std::vector < ParticleVertexRecord > out ( 12 * ParticleVertexRecord::kuPerParticle );
	for ( ParticleVertexRecord& v : out ) {
		v.m_aAttributes [ 1 ][ 3 ] = marker;
	}
	EXPECT_EQ ( ParticleVertex ( mInputs, mParticles.data (), 0, out.data ()), 0u );
	EXPECT_EQ ( out [ 0 ].m_aAttributes [ 1 ][ 3 ], marker );

	EXPECT_EQ ( ParticleVertex ( mInputs, mParticles.data (), 5, out.data ()), 5u );
	EXPECT_EQ ( out [ 8 * 4 - 1 ].m_aAttributes [ 1 ][ 3 ], 3.0f );
	EXPECT_EQ ( out [ 8 * 4 ].m_aAttributes [ 1 ][ 3 ], marker );
}

//----------------------------------------------------------------//
// Particle i's triangles are corners 0-1-2 and 2-3-0 of vertices 4i to 4i + 3.
TEST ( ParticleIndices, TwoTrianglesAParticle ) {
	u16 indices [ 18 ];
	QNParticleSystem::BuildIndices ( indices, 3 );
	const u16 expected [ 18 ] = { 0, 1, 2, 2, 3, 0, 4, 5, 6, 6, 7, 4, 8, 9, 10, 10, 11, 8 };
	EXPECT_TRUE ( std::equal ( indices, indices + 18, expected ));
}

} // namespace
