#include "QNEffects/Inc/ParticleSystemParams.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <limits>

namespace {

//----------------------------------------------------------------//
ParticleSystemParams Refreshed ( float fDuration, const AttributeCurve& rate, const AttributeCurve& lifetime ) {
	ParticleSystemParams params;
	params.m_duration = fDuration;
	params.m_rate = rate;
	params.m_lifetime = lifetime;
	params.Refresh ();
	return params;
}

// A constant rate of 30 a second adds 1 per sample, so the estimate counts
// the samples (plus 0.5): 1/30 summed in single precision passes 1 at the
// thirtieth addition.
TEST ( ParticleSystemParams, TheEmittedEstimateSamplesEveryThirtiethOfASecond ) {
	const float nan = std::numeric_limits < float >::quiet_NaN ();
	const struct {
		float   mDuration;
		float   mRate;
		float   mExpected;
	} cases [] = {
		{ 1.0f,     30.0f,  30.5f },
		{ 2.0f,     30.0f,  61.5f },
		{ 0.5f,     30.0f,  16.5f },
		{ 1.0f,     10.0f,  10.5f },
		{ 0.0f,     30.0f,  1.5f },     // only the sample at 0
		{ -1.0f,    30.0f,  0.5f },     // no emission
		{ nan,      30.0f,  0.5f },
		{ 1.0f,     -5.0f,  0.5f },     // a negative rate adds nothing
	};
	for ( const auto& test : cases ) {
		ParticleSystemParams params = Refreshed ( test.mDuration, AttributeCurve ( test.mRate ), AttributeCurve ());
		EXPECT_FLOAT_EQ ( params.m_emittedEstimate, test.mExpected ) << test.mDuration << " " << test.mRate;
	}
}

// Each sample takes the largest of the random factors -1, 0 and +1.
TEST ( ParticleSystemParams, TheEstimatesTakeTheLargestSpread ) {
	AttributeCurve rate ({ 25.0f, 25.0f }, { 5.0f, 5.0f });
	AttributeCurve lifetime ({ 2.0f, 2.0f }, { 0.5f, 0.5f });
	ParticleSystemParams params = Refreshed ( 1.0f, rate, lifetime );
	EXPECT_FLOAT_EQ ( params.m_emittedEstimate, 30.5f );
	EXPECT_FLOAT_EQ ( params.m_avgMaxLifetime, 2.5f );

	// a rate whose value and spread stay below 0 adds nothing
	params = Refreshed ( 1.0f, AttributeCurve ({ -3.0f, -3.0f }, { 1.0f, 1.0f }), lifetime );
	EXPECT_FLOAT_EQ ( params.m_emittedEstimate, 0.5f );
}

TEST ( ParticleSystemParams, TheLifetimeMeanRunsOverTheNormalizedEmission ) {
	AttributeCurve falling ({ 3.0f, 1.0f }, { 0.0f, 0.0f });

	// duration 0: one sample, at t = 0
	EXPECT_FLOAT_EQ ( Refreshed ( 0.0f, AttributeCurve (), falling ).m_avgMaxLifetime, 3.0f );
	// duration 1: 1 / (double) (1/30 in single precision) + 1 is just below
	// 31, so 30 samples at t = k / 30, the mean of 3 - 2k/30
	EXPECT_NEAR ( Refreshed ( 1.0f, AttributeCurve (), falling ).m_avgMaxLifetime, 3.0f - 29.0f / 30.0f, 1e-5f );
	// no emission, no samples
	EXPECT_EQ ( Refreshed ( -1.0f, AttributeCurve (), falling ).m_avgMaxLifetime, 0.0f );
}

// However long the emission, the estimates take a bounded number of
// samples; the emitted count is scaled to the whole duration.
TEST ( ParticleSystemParams, LongEmissionsAreSampledInBoundedTime ) {
	auto start = std::chrono::steady_clock::now ();
	ParticleSystemParams params = Refreshed ( 1.0e6f, AttributeCurve ( 1.0f ), AttributeCurve ( 2.0f ));
	EXPECT_NEAR ( params.m_emittedEstimate, 1.0e6f, 1.0f );
	EXPECT_FLOAT_EQ ( params.m_avgMaxLifetime, 2.0f );

	params = Refreshed ( std::numeric_limits < float >::infinity (), AttributeCurve ( 1.0f ), AttributeCurve ( 2.0f ));
	EXPECT_FLOAT_EQ ( params.m_avgMaxLifetime, 2.0f );
	EXPECT_LT ( std::chrono::steady_clock::now () - start, std::chrono::seconds ( 10 ));
}

TEST ( ParticleSystemParams, TheConeCosinesAndAnimationFramesAreDerived ) {
	ParticleSystemParams params;
	params.m_directionCone.Init ( 0.0f, 180.0f );
	params.m_animationFramesPerDimension = 4.0f;
	params.Refresh ();
	EXPECT_EQ ( params.m_coneCos.mX, 1.0f );
	EXPECT_FLOAT_EQ ( params.m_coneCos.mY, -1.0f );
	EXPECT_EQ ( params.m_animFrames.mX, 16.0f );
	EXPECT_EQ ( params.m_animFrames.mY, 4.0f );
	EXPECT_EQ ( params.m_animFrames.mZ, 0.25f );

	params.m_directionCone.Init ( 90.0f, 60.0f );
	params.m_animationFramesPerDimension = 0.0f;
	params.Refresh ();
	EXPECT_NEAR ( params.m_coneCos.mX, 0.0f, 1e-7f );
	EXPECT_FLOAT_EQ ( params.m_coneCos.mY, 0.5f );
	EXPECT_TRUE ( std::isinf ( params.m_animFrames.mZ ));
}

// The fields Reset leaves alone start at 0; the others take their defaults
// again, GOAL_CURVE_T the line from 0 to 1.
TEST ( ParticleSystemParams, ResetLeavesDurationEmitterTypeAndConeAlone ) {
	ParticleSystemParams params;
	EXPECT_EQ ( params.m_duration, 0.0f );
	EXPECT_EQ ( params.m_emitterType, 0u );
	EXPECT_EQ ( params.m_directionCone.mY, 0.0f );
	EXPECT_EQ ( params.m_coneCos.mX, 0.0f );

	params.m_duration = 3.0f;
	params.m_emitterType = 2;
	params.m_directionCone.Init ( 10.0f, 20.0f );
	params.Refresh ();
	params.m_rate = AttributeCurve ( 4.0f );
	params.m_maxPerMeter = 7.0f;
	params.m_fadeDirection = false;
	params.Reset ();

	EXPECT_EQ ( params.m_duration, 3.0f );
	EXPECT_EQ ( params.m_emitterType, 2u );
	EXPECT_EQ ( params.m_directionCone.mX, 10.0f );
	EXPECT_FLOAT_EQ ( params.m_coneCos.mY, std::cos ( 20.0f * 0.017453292f ));
	EXPECT_EQ ( params.m_rate.Evaluate ( 0.5f, 0.25f, 0.125f, 0.0625f, 1.0f ), 0.0f );
	EXPECT_EQ ( params.m_maxPerMeter, -1.0f );
	EXPECT_TRUE ( params.m_fadeDirection );
	EXPECT_EQ ( params.m_emittedEstimate, 0.0f );
	EXPECT_EQ ( params.m_goalCurveT.Evaluate ( 0.5f, 0.25f, 0.125f, 0.0625f, 1.0f ), 0.5f );
}

} // namespace
