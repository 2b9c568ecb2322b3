#include "kgecore/space/KGETransform.h"
#include "natives/Src/QNLightProbe.h"
#include "sim_host/SimTestHost.h"
#include "uslscore/math/USValueNoise.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

namespace {

//----------------------------------------------------------------//
QNLightState Uniform ( float value ) {
	QNLightState state;
	for ( USMetaVec4D < float >& attr : state.mAttrs ) {
		attr.Init ( value, value, value, value );
	}
	return state;
}

//----------------------------------------------------------------//
void ExpectUniform ( const QNLightState& state, float value, const char* what ) {
	for ( const USMetaVec4D < float >& attr : state.mAttrs ) {
		EXPECT_NEAR ( attr.mX, value, 1e-6f ) << what;
		EXPECT_NEAR ( attr.mW, value, 1e-6f ) << what;
	}
}

//================================================================//
// QNLightProbeTest
//================================================================//
// Probes on their own: made natively, with no light environment.
class QNLightProbeTest : public ::testing::Test {
protected:

	SimTestHost     mHost;

	// A probe that animates from all zeros to all ones.
	std::unique_ptr < QNLightProbe > MakeProbe ( u32 mode, float frequency, float amplitude ) {
		std::unique_ptr < QNLightProbe > probe ( new QNLightProbe ());
		probe->SetBaseState ( Uniform ( 0.0f ));
		EXPECT_TRUE ( probe->SetAnimation ( mode, frequency, amplitude, Uniform ( 1.0f )));
		return probe;
	}
};

TEST_F ( QNLightProbeTest, ANewProbeHoldsTheDefaults ) {
	QNLightProbe probe;
	const QNLightState& state = probe.GetCurrentState ();
	EXPECT_TRUE ( state == QNLightState ());

	const struct { int mAttr; float mX, mY, mZ, mW; } defaults [] = {
		{ QNLightState::VAT_SHADOW_COLOR,               0.0f, 0.0f, 0.0f, 0.6f },
		{ QNLightState::VAT_SHADOW_BLOBSIZE_YSCALE,     1.0f, 0.5f, 0.0f, 0.0f },
		{ QNLightState::VAT_RIM_COLOR_COMPOSITING,      1.0f, 1.0f, 1.0f, 0.5f },
		{ QNLightState::VAT_RANGE_INNER_OUTER,          0.5f, 1.0f, 0.0f, 0.0f },
	};
	for ( const auto& expected : defaults ) {
		USMetaVec4D < float > attr;
		attr.Init ( expected.mX, expected.mY, expected.mZ, expected.mW );
		EXPECT_TRUE ( state.mAttrs [ expected.mAttr ] == attr ) << expected.mAttr;
	}
	EXPECT_FALSE ( probe.IsInEnvironment ());
	EXPECT_EQ ( probe.GetIntensity (), 1.0f );
}

// The sine pulses around the middle and is clamped; without amplitude it
// stays at the base state.
TEST_F ( QNLightProbeTest, TheSineFactorPulsesAndIsClamped ) {
	const struct {
		float   mFrequency;
		float   mAmplitude;
		float   mTime;
		float   mFactor;
	} cases [] = {
		{ 1.0f, 1.0f, 0.0f,     0.5f },
		{ 1.0f, 1.0f, 0.25f,    1.0f },
		{ 1.0f, 1.0f, 0.5f,     0.5f },
		{ 1.0f, 1.0f, 0.75f,    0.0f },
		{ 2.0f, 1.0f, 0.125f,   1.0f },
		{ 1.0f, 3.0f, 0.55f,    1.0f },     // the sine is -0.31 there, above -1/3
		{ 1.0f, 3.0f, 0.75f,    0.0f },
		{ 0.0f, 0.0f, 0.25f,    0.0f },     // only a mode given
	};
	for ( const auto& test : cases ) {
		std::unique_ptr < QNLightProbe > probe = this->MakeProbe ( QNLightProbe::ANIMMODE_SIN, test.mFrequency, test.mAmplitude );
		probe->UpdateAnimation ( test.mTime );
		EXPECT_NEAR ( probe->ComputeAnimFactor (), test.mFactor, 1e-6f ) << test.mTime;
		ExpectUniform ( probe->GetCurrentState (), test.mFactor, "sine" );
	}
}

// The flicker is the value noise at time × frequency × 10, scaled and not
// clamped: above 1 the state is the animation state. (The noise table's
// values come from the engine's generator, so they lie in [ 0, 0.32767 ].)
TEST_F ( QNLightProbeTest, TheFlickerFollowsTheValueNoise ) {
	std::unique_ptr < QNLightProbe > probe = this->MakeProbe ( QNLightProbe::ANIMMODE_FLICKER, 0.5f, 1.0f );
	std::unique_ptr < QNLightProbe > strong = this->MakeProbe ( QNLightProbe::ANIMMODE_FLICKER, 0.5f, 4.0f );
	bool exceeded = false;
	for ( int frame = 1; frame <= 60; ++frame ) {
		probe->UpdateAnimation ( 0.05f );
		strong->UpdateAnimation ( 0.05f );
		float noise = USValueNoise::Noise1D ( probe->GetAnimTime () * 0.5f * 10.0f, 1.0f );
		EXPECT_NEAR ( probe->ComputeAnimFactor (), noise, 1e-5f ) << frame;
		EXPECT_GE ( noise, 0.0f );
		EXPECT_LE ( noise, 1.0f );
		EXPECT_NEAR ( strong->ComputeAnimFactor (), 4.0f * noise, 4e-5f ) << frame;
		if ( noise > 0.26f ) {
			exceeded = true;
			EXPECT_TRUE ( strong->GetCurrentState () == Uniform ( 1.0f )) << frame;
		}
	}
	EXPECT_TRUE ( exceeded );
	EXPECT_NEAR ( probe->GetAnimTime (), 3.0f, 1e-4f );
}

// Without a mode the time stands still and the state is the base; a later
// mode goes on from the time reached.
TEST_F ( QNLightProbeTest, NoModeHoldsTheBaseStateAndTheTime ) {
	std::unique_ptr < QNLightProbe > probe = this->MakeProbe ( QNLightProbe::ANIMMODE_SIN, 1.0f, 1.0f );
	probe->UpdateAnimation ( 0.25f );
	EXPECT_TRUE ( probe->SetAnimation ( QNLightProbe::ANIMMODE_NONE, 0.0f, 0.0f, Uniform ( 7.0f )));
	probe->UpdateAnimation ( 0.25f );
	EXPECT_TRUE ( probe->GetCurrentState () == Uniform ( 0.0f ));
	EXPECT_EQ ( probe->GetAnimTime (), 0.25f );

	EXPECT_TRUE ( probe->SetAnimation ( QNLightProbe::ANIMMODE_SIN, 1.0f, 1.0f, Uniform ( 1.0f )));
	probe->UpdateAnimation ( 0.25f );
	EXPECT_NEAR ( probe->ComputeAnimFactor (), 0.5f, 1e-6f );

	EXPECT_FALSE ( probe->SetAnimation ( QNLightProbe::TOTAL_ANIMMODES, 2.0f, 2.0f, Uniform ( 7.0f )));
	probe->UpdateAnimation ( 0.0f );
	ExpectUniform ( probe->GetCurrentState (), 0.5f, "unchanged by an unknown mode" );
}

// 1 within the inner range, falling linearly to 0 at radius 1; an inner
// range of 1 or more gives a hard edge at radius 1.
TEST_F ( QNLightProbeTest, TheWeightRampsFromTheInnerRangeToTheEdge ) {
	const struct {
		float   mDistance;
		float   mInner;
		float   mWeight;
	} cases [] = {
		{ 0.0f,     0.5f,   1.0f },
		{ 0.5f,     0.5f,   1.0f },
		{ 0.75f,    0.5f,   0.5f },
		{ 1.0f,     0.5f,   0.0f },
		{ 3.0f,     0.5f,   0.0f },
		{ 0.75f,    0.0f,   0.25f },
		{ 0.5f,     -1.0f,  0.25f },
		{ 0.999f,   1.0f,   1.0f },
		{ 1.0f,     1.0f,   0.0f },
		{ 0.5f,     4.0f,   1.0f },
		{ 1.5f,     4.0f,   0.0f },
		{ NAN,      0.5f,   0.0f },
		{ INFINITY, 0.5f,   0.0f },
	};
	for ( const auto& test : cases ) {
		EXPECT_FLOAT_EQ ( QNLightProbe::RangeWeight ( test.mDistance, test.mInner ), test.mWeight ) << test.mDistance << " " << test.mInner;
	}
}

// The disc lies in the transform's local x-y plane, sized by its scale;
// local z does not count, and a probe whose transform died weighs nothing.
TEST_F ( QNLightProbeTest, TheWeightIsReadInTheTransformsPlane ) {
	QNLightProbe probe;
	EXPECT_EQ ( probe.GetWeight ({ 0.0f, 0.0f, 0.0f }), 0.0f );

	KGETransform* transform = new KGETransform ();
	transform->Retain ();
	USAffine3D mtx;
	mtx.SetScaleRotateTranslate ( 2.0f, 2.0f, 2.0f, 0.0f, 0.0f, 0.0f, 10.0f, 0.0f, 0.0f );
	transform->SetLocalToWorldMtx ( mtx );
	probe.SetTransform ( transform );

	EXPECT_FLOAT_EQ ( probe.GetWeight ({ 11.5f, 0.0f, 7.0f }), 0.5f );
	EXPECT_FLOAT_EQ ( probe.GetWeight ({ 10.0f, -1.0f, 0.0f }), 1.0f );
	EXPECT_FLOAT_EQ ( probe.GetWeight ({ 12.0f, 0.0f, 0.0f }), 0.0f );

	transform->Release ();
	EXPECT_EQ ( probe.GetTransform (), nullptr );
	EXPECT_EQ ( probe.GetWeight ({ 10.0f, 0.0f, 0.0f }), 0.0f );
}

} // namespace
