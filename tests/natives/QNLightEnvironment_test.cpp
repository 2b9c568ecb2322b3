#include "kgecore/space/KGETransform.h"
#include "kgecore/sim/KGEAction.h"
#include "kgecore/sim/KGESim.h"
#include "natives/Src/AKUQNKavo.h"
#include "natives/Src/QNLightEnvironment.h"
#include "natives/Src/QNLightProbe.h"
#include "sim_host/SimTestHost.h"
#include "support/AssertCapture.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

//----------------------------------------------------------------//
// Every component the value, but an inner range of 0, so that a probe's
// weight is 1 - its distance from the centre.
QNLightState Uniform ( float value ) {
	QNLightState state;
	for ( USMetaVec4D < float >& attr : state.mAttrs ) {
		attr.Init ( value, value, value, value );
	}
	state.mAttrs [ QNLightState::VAT_RANGE_INNER_OUTER ].mX = 0.0f;
	return state;
}

//----------------------------------------------------------------//
// a × wa + b × wb, component by component.
QNLightState Blend ( const QNLightState& a, float wa, const QNLightState& b, float wb ) {
	QNLightState blend;
	blend.Clear ();
	blend.AddScaled ( a, wa );
	blend.AddScaled ( b, wb );
	return blend;
}

//----------------------------------------------------------------//
void ExpectNear ( const QNLightState& state, const QNLightState& expected, const char* what ) {
	for ( int i = 0; i < QNLightState::VAT_COUNT; ++i ) {
		EXPECT_NEAR ( state.mAttrs [ i ].mX, expected.mAttrs [ i ].mX, 1e-5f ) << what << " " << i;
		EXPECT_NEAR ( state.mAttrs [ i ].mY, expected.mAttrs [ i ].mY, 1e-5f ) << what << " " << i;
		EXPECT_NEAR ( state.mAttrs [ i ].mZ, expected.mAttrs [ i ].mZ, 1e-5f ) << what << " " << i;
		EXPECT_NEAR ( state.mAttrs [ i ].mW, expected.mAttrs [ i ].mW, 1e-5f ) << what << " " << i;
	}
}

//================================================================//
// QNLightEnvironmentTest
//================================================================//
// The environment as the natives' start-up makes it, with probes and
// transforms made natively.
class QNLightEnvironmentTest : public ::testing::Test {
protected:

	SimTestHost                                     mHost;
	QNLightEnvironment*                             mEnvironment = nullptr;
	std::vector < std::unique_ptr < QNLightProbe >> mProbes;
	std::vector < KGETransform* >                   mTransforms;

	void SetUp () override {
		AKUQNKavoInit ();
		mEnvironment = QNLightEnvironment::Find ();
		ASSERT_NE ( mEnvironment, nullptr );
	}

	void TearDown () override {
		KGEAction::SetPausedByType ( KGEAction::ACTIONTYPE_GAMEPLAY, false );
		mProbes.clear ();
		for ( KGETransform* transform : mTransforms ) transform->Release ();
	}

	// A probe in the environment with the state as its base.
	QNLightProbe& AddProbe ( const char* layer, bool positional, const QNLightState& state, const char* group = nullptr ) {
		mProbes.emplace_back ( new QNLightProbe ());
		QNLightProbe& probe = *mProbes.back ();
		probe.SetBaseState ( state );
		probe.SetGroupName ( group );
		EXPECT_TRUE ( probe.AddToEnvironment ( layer, positional ));
		return probe;
	}

	// A positional probe over the unit disc around ( x, 0 ).
	QNLightProbe& AddPositionalProbe ( const char* layer, float x, const QNLightState& state, const char* group = nullptr ) {
		KGETransform* transform = new KGETransform ();
		transform->Retain ();
		USAffine3D mtx;
		mtx.SetScaleRotateTranslate ( 1.0f, 1.0f, 1.0f, 0.0f, 0.0f, 0.0f, x, 0.0f, 0.0f );
		transform->SetLocalToWorldMtx ( mtx );
		mTransforms.push_back ( transform );

		QNLightProbe& probe = this->AddProbe ( layer, true, state, group );
		probe.SetTransform ( transform );
		return probe;
	}

	QNLightState Sample ( const char* layer, float x ) {
		QNLightState out;
		EXPECT_TRUE ( mEnvironment->SampleLightProbes ( layer, { x, 0.0f, 0.0f }, out ));
		return out;
	}

	float ValueOf ( const char* name ) {
		const GroupIntensity* intensity = mEnvironment->FindGroupIntensity ( name );
		return intensity ? intensity->mValue : -1.0f;
	}
};

// Where one positional probe covers a quarter, the base fills the rest;
// where two cover fully, they are normalised; a probe of intensity 0 adds
// nothing, and a probe only counts once the frame has animated it.
TEST_F ( QNLightEnvironmentTest, PositionalProbesBlendWithTheBase ) {
	const QNLightState defaults;
	QNLightProbe& probe = this->AddPositionalProbe ( "room", 0.0f, Uniform ( 2.0f ), "lamps" );
	mEnvironment->Update ( 0.0f );

	ExpectNear ( this->Sample ( "room", 0.75f ), Blend ( defaults, 0.75f, Uniform ( 2.0f ), 0.25f ), "a quarter" );
	ExpectNear ( this->Sample ( "room", 0.0f ), Uniform ( 2.0f ), "fully covered" );
	ExpectNear ( this->Sample ( "room", 5.0f ), defaults, "outside" );

	this->AddPositionalProbe ( "room", 0.5f, Uniform ( 4.0f ));
	mEnvironment->Update ( 0.0f );
	ExpectNear ( this->Sample ( "room", 0.25f ), Uniform ( 3.0f ), "two probes at weight 0.75 each" );

	mEnvironment->SetGroupIntensity ( "lamps", 0.0f );
	EXPECT_EQ ( probe.GetIntensity (), 0.0f );
	ExpectNear ( this->Sample ( "room", -0.5f ), defaults, "a probe of intensity 0" );
}

// A layer's own ambient probes make its base; without them it borrows layer
// 0's; a name never used samples layer 0's ambient state.
TEST_F ( QNLightEnvironmentTest, AmbientProbesMakeTheBase ) {
	const QNLightState defaults;
	ExpectNear ( this->Sample ( "never used", 0.0f ), defaults, "nothing anywhere" );

	this->AddProbe ( nullptr, false, Uniform ( 5.0f ));
	this->AddProbe ( "hall", false, Uniform ( 2.0f ), "dim" );
	this->AddProbe ( "hall", false, Uniform ( 6.0f ), "bright" );
	this->AddPositionalProbe ( "cellar", 0.0f, Uniform ( 1.0f ));
	mEnvironment->SetGroupIntensity ( "dim", 3.0f );
	mEnvironment->Update ( 0.0f );

	ExpectNear ( this->Sample ( "never used", 0.0f ), Uniform ( 5.0f ), "layer 0" );
	ExpectNear ( this->Sample ( "hall", 0.0f ), Uniform ( 3.0f ), "weighted 3 : 1 by intensity" );
	ExpectNear ( this->Sample ( "cellar", 0.5f ), Uniform ( 3.0f ), "half over layer 0's ambient" );

	// intensities adding up to nothing leave nothing; a single ambient
	// probe is the state whatever its intensity
	mEnvironment->SetGroupIntensity ( "dim", 0.0f );
	mEnvironment->SetGroupIntensity ( "bright", 0.0f );
	mEnvironment->SetGroupIntensity ( "", 0.0f );
	mEnvironment->Update ( 0.0f );
	QNLightState zeros;
	zeros.Clear ();
	ExpectNear ( this->Sample ( "hall", 0.0f ), zeros, "intensities add up to 0" );
	ExpectNear ( this->Sample ( nullptr, 0.0f ), Uniform ( 5.0f ), "a single probe" );
}

// 15 named layers at most; a layer is freed in the update after its last
// probe left, and the slot serves a new name. The refusal is the caller's
// to log: the environment reports no assertion.
TEST_F ( QNLightEnvironmentTest, TheSixteenthNamedLayerIsRefused ) {
	std::vector < QNLightProbe* > probes;
	for ( int i = 1; i <= 15; ++i ) {
		probes.push_back ( &this->AddProbe ( ( "layer" + std::to_string ( i )).c_str (), false, Uniform ( ( float )i )));
	}
	mEnvironment->Update ( 0.0f );
	QNLightProbe extra;
	AssertCapture asserts;
	EXPECT_FALSE ( extra.AddToEnvironment ( "layer16", false ));
	EXPECT_TRUE ( asserts.Expressions ().empty ());
	EXPECT_TRUE ( extra.IsInEnvironment ());
	EXPECT_EQ ( mEnvironment->FindLayer ( "layer16", false ), nullptr );
	EXPECT_TRUE ( extra.AddToEnvironment ( "layer3", false ));
	EXPECT_EQ ( mEnvironment->FindLayer ( "layer3", false )->mAmbientLightProbes.size (), 2u );

	probes [ 0 ]->RemoveFromEnvironment ();
	EXPECT_FALSE ( extra.AddToEnvironment ( "layer16", false ));
	mEnvironment->Update ( 0.0f );
	EXPECT_EQ ( mEnvironment->FindLayer ( "layer1", false ), nullptr );
	EXPECT_TRUE ( extra.AddToEnvironment ( "layer16", false ));
	EXPECT_EQ ( mEnvironment->FindLayer ( "layer16", false ), &mEnvironment->GetLayer ( 1 ));
	ExpectNear ( this->Sample ( "layer16", 0.0f ), QNLightState (), "a slot used again starts anew" );
}

// Adding again moves a probe; a probe that dies in a layer leaves it; after
// the layers were cleared under them, probes leave and join again safely.
TEST_F ( QNLightEnvironmentTest, ProbesMoveLeaveAndSurviveClearing ) {
	QNLightProbe& probe = this->AddPositionalProbe ( "a", 0.0f, Uniform ( 1.0f ));
	EXPECT_TRUE ( probe.AddToEnvironment ( "b", true ));
	EXPECT_TRUE ( mEnvironment->FindLayer ( "a", false )->mLightProbes.empty ());
	EXPECT_EQ ( mEnvironment->FindLayer ( "b", false )->mLightProbes.size (), 1u );

	{
		QNLightProbe doomed;
		doomed.AddToEnvironment ( "b", true );
		doomed.AddToEnvironment ( nullptr, false );
		EXPECT_EQ ( mEnvironment->GetLayer ( 0 ).mAmbientLightProbes.size (), 1u );
	}
	EXPECT_TRUE ( mEnvironment->GetLayer ( 0 ).mAmbientLightProbes.empty ());
	mEnvironment->Update ( 0.1f );

	QNLightProbe& ambient = this->AddProbe ( nullptr, false, Uniform ( 1.0f ));
	mEnvironment->ClearLightProbes ();
	EXPECT_TRUE ( probe.IsInEnvironment ());
	AssertCapture asserts;
	ambient.RemoveFromEnvironment ();
	probe.RemoveFromEnvironment ();
	// the base layer is still there without the probe, the named one is
	// gone: neither leaving is reported, the clearing let go of both
	EXPECT_TRUE ( asserts.Expressions ().empty ());
	EXPECT_FALSE ( ambient.IsInEnvironment ());
	EXPECT_TRUE ( ambient.AddToEnvironment ( nullptr, false ));
	EXPECT_EQ ( mEnvironment->GetLayer ( 0 ).mAmbientLightProbes.size (), 1u );
}

// A fade from 1 to 0 over 2 s passes 0.5 at 1 s and ends on 0; the probes
// of the group follow each frame. Too short a fade never moves; an unknown
// group takes its target at once.
TEST_F ( QNLightEnvironmentTest, GroupFadesReachTheirProbes ) {
	QNLightProbe& lamp = this->AddProbe ( "hall", false, Uniform ( 1.0f ), "lamps" );
	QNLightProbe& plain = this->AddProbe ( "hall", false, Uniform ( 1.0f ));
	mEnvironment->SetGroupIntensity ( "lamps", 1.0f );
	mEnvironment->SeekGroupIntensity ( "lamps", 0.0f, 2.0f );

	mEnvironment->Update ( 0.5f );
	EXPECT_FLOAT_EQ ( lamp.GetIntensity (), 0.84375f );
	mEnvironment->Update ( 0.5f );
	EXPECT_FLOAT_EQ ( lamp.GetIntensity (), 0.5f );
	for ( int i = 0; i < 3; ++i ) mEnvironment->Update ( 0.5f );
	EXPECT_EQ ( lamp.GetIntensity (), 0.0f );
	EXPECT_EQ ( ValueOf ( "lamps" ), 0.0f );
	EXPECT_EQ ( plain.GetIntensity (), 1.0f );

	mEnvironment->SeekGroupIntensity ( "lamps", 1.0f, 0.00001f );
	mEnvironment->Update ( 1.0f );
	EXPECT_EQ ( ValueOf ( "lamps" ), 0.0f );

	mEnvironment->SeekGroupIntensity ( "candles", 0.25f, 2.0f );
	EXPECT_EQ ( ValueOf ( "candles" ), 0.25f );
	QNLightProbe& candle = this->AddProbe ( "hall", true, Uniform ( 1.0f ), "candles" );
	EXPECT_EQ ( candle.GetIntensity (), 0.25f );

	mEnvironment->SetGroupIntensity ( nullptr, 0.5f );
	EXPECT_EQ ( plain.GetIntensity (), 0.5f );
	mEnvironment->ClearGroupIntensities ();
	EXPECT_EQ ( mEnvironment->FindGroupIntensity ( "candles" ), nullptr );
	EXPECT_EQ ( candle.GetIntensity (), 0.25f );
}

// The frame's hook animates the probes by the simulation's step; while
// gameplay is paused neither animations nor fades move.
TEST_F ( QNLightEnvironmentTest, TheFrameAnimatesUnlessGameplayIsPaused ) {
	QNLightProbe& probe = this->AddProbe ( nullptr, false, Uniform ( 0.0f ), "g" );
	ASSERT_TRUE ( probe.SetAnimation ( QNLightProbe::ANIMMODE_SIN, 1.0f, 1.0f, Uniform ( 1.0f )));
	mEnvironment->SetGroupIntensity ( "g", 1.0f );
	mEnvironment->SeekGroupIntensity ( "g", 0.0f, 1.0f );

	KGEAction::SetPausedByType ( KGEAction::ACTIONTYPE_GAMEPLAY, true );
	mHost.Frames ( 3, 1.0 );
	EXPECT_EQ ( probe.GetAnimTime (), 0.0f );
	EXPECT_EQ ( ValueOf ( "g" ), 1.0f );

	KGEAction::SetPausedByType ( KGEAction::ACTIONTYPE_GAMEPLAY, false );
	mHost.Frames ( 2, 1.0 );
	float step = ( float )KGESim::Get ()->GetStep ();
	EXPECT_FLOAT_EQ ( probe.GetAnimTime (), 2.0f * step );
	EXPECT_LT ( ValueOf ( "g" ), 1.0f );
	ExpectNear ( this->Sample ( nullptr, 0.0f ), probe.GetCurrentState (), "layer 0's ambient state" );
}

// While lighting is disabled every sample fails and leaves its output.
TEST_F ( QNLightEnvironmentTest, DisabledLightingFailsEverySample ) {
	mEnvironment->EnableLighting ( false );
	QNLightState out = Uniform ( 9.0f );
	EXPECT_FALSE ( mEnvironment->SampleLightProbes ( nullptr, { 0.0f, 0.0f, 0.0f }, out ));
	EXPECT_TRUE ( out == Uniform ( 9.0f ));
	mEnvironment->EnableLighting ( true );
	EXPECT_TRUE ( mEnvironment->SampleLightProbes ( nullptr, { 0.0f, 0.0f, 0.0f }, out ));
}

} // namespace
