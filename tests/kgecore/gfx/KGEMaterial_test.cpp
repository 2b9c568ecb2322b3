/*
 * Tests materials from the setters, native or scripted, down to the values that reach shader
 * uniforms. A material holds base values, overrides and named modifier sets whose weights follow
 * the device's render time, which the tests set by hand. ApplyState mixes these layers, works out
 * the permutation key and writes the uniforms of the material's shader. UpdateModifiers removes
 * sets whose fade-out is over, so moving the clock alone does not shrink the set count. Most tests
 * build a shader with MakeShader first, because ApplyState answers false without one.
 */
#include "kgecore/gfx/KGEMaterial.h"
#include "kgecore/gfx/KGEPermutations.h"
#include "kgecore/gfx/KGEShader.h"
#include "kgecore/gfx/KGEShaderMgr.h"
#include "kgecore/gfx/KGETexture.h"
#include "support/AssertCapture.h"
#include "support/GfxDeviceFixture.h"
#include "uslscore/math/USValueNoise.h"

#include <cmath>

namespace {

//================================================================//
// KGEMaterialTest
//================================================================//
// Materials over the GL recorder, with the render clock set by hand.
class KGEMaterialTest : public GfxDeviceFixture {
protected:

	// Neither retained nor deleted here: SetUp hands it to the script global "material", through
	// which the scripts reach the same object.
	KGEMaterial*    mMaterial = nullptr;

	void SetUp () override {
		GfxDeviceFixture::SetUp ();
		KGEGlobals::GetOrCreate < KGEShaderMgr >();
		RegisterClass < KGEMaterial >();
		RegisterClass < KGEShader >();
		RegisterClass < KGETexture >();
		// The width and height differ so that a swap would show: the uniform test expects 1/64 and
		// 1/32 for a texel and 64 / 32 = 2 for the aspect ratio.
		this->OpenContext ( 64, 32 );
		mMaterial = new KGEMaterial ();
		mMaterial->PushUserdata ( mState );
		lua_setglobal ( mState, "material" );
	}

	void Clock ( double time ) {
		mDevice->SetRenderTime ( time, 0.0 );
	}

	// The weight of the set's colour modifier now.
	float ColorWeight ( const char* set ) {
		// Passing false looks the set up without creating it. A missing set or modifier gives -1,
		// which lies outside the range of 0 to 1 that the weights here keep to.
		KGEMaterialModifierSet* modifiers = mMaterial->GetModifierSet ( USHashedString ( set ), false );
		KGEMaterialModifierBase* modifier = modifiers ? modifiers->FindModifier ( KGEMaterial::ColorModifierName ()) : nullptr;
		return modifier ? modifier->AsValueModifier ()->GetWeight () : -1.0f;
	}

	KGEShader* MakeShader ( const std::string& script ) {
		// The given script configures the shader before the material receives it, and the shader
		// stays reachable as the global "shader".
		Script ( "shader = KGEShader.new () " + script + " material:setShader ( shader )" );
		return mMaterial->GetShader ();
	}

	const KGEShaderUniform& Uniform ( u32 index ) {
		// The index counts from 0 while scripts count from 1, so Uniform ( 0 ) is the one declared
		// as 1. The uniform is dereferenced unchecked, so it must have been declared.
		return *mMaterial->GetShader ()->GetUniform ( index );
	}
};

//----------------------------------------------------------------//
// Fades, pulses and flicker over the render clock.
TEST_F ( KGEMaterialTest, ModifierWeightsFollowTheRenderClock ) {

	// Times are in seconds on the render clock. A negative disabled time means the modifier is
	// never switched off in that row.
	struct Case {
		const char* name; float fadeIn; float fadeOut; u32 mode; float frequency; float amplitude;
		double enabled; double disabled; double now; float weight; bool finished;
	};
	// Fading in over 2 from time 10, the weight at 10.5 is 0.5 / 2 = 0.25. Fading out over 1 from
	// time 20, it is 1 - 0.25 = 0.75 at 20.25. The sine runs around 0.5 with a period of 1 at
	// frequency 1, so it peaks at 10.25 and reaches 0 at 10.75. Amplitude 2 scales the whole wave
	// before clipping: 0.5 * 2 = 1 at the start, and 2 cut to 1 at the peak.
	const Case cases [] = {
		{ "fading in, a quarter", 2, 0, 0, 1, 1, 10, -1, 10.5, 0.25f, false },
		{ "fading in, done", 2, 0, 0, 1, 1, 10, -1, 12, 1.0f, false },
		{ "fading out, a quarter gone", 2, 1, 0, 1, 1, 10, 20, 20.25, 0.75f, false },
		{ "faded out", 2, 1, 0, 1, 1, 10, 20, 21, 0.0f, true },
		{ "not faded out yet", 2, 1, 0, 1, 1, 10, 20, 20.5, 0.5f, false },
		{ "no fade-out", 0, 0, 0, 1, 1, 10, 20, 20, 0.0f, true },
		{ "sine peak", 0, 0, KGEMaterialModifier::ANIMMODE_SIN, 1, 1, 10, -1, 10.25, 1.0f, false },
		{ "sine trough", 0, 0, KGEMaterialModifier::ANIMMODE_SIN, 1, 1, 10, -1, 10.75, 0.0f, false },
		{ "sine start", 0, 0, KGEMaterialModifier::ANIMMODE_SIN, 1, 1, 10, -1, 10, 0.5f, false },
		{ "sine clipped", 0, 0, KGEMaterialModifier::ANIMMODE_SIN, 1, 2, 10, -1, 10.25, 1.0f, false },
		{ "sine clipped at its start", 0, 0, KGEMaterialModifier::ANIMMODE_SIN, 1, 2, 10, -1, 10, 1.0f, false },
	};
	for ( const Case& c : cases ) {
		float white [ 4 ] = { 1, 1, 1, 1 };
		this->Clock ( c.enabled );
		// The default USHashedString as modifier name selects the colour modifier, which is why it
		// is found below under ColorModifierName.
		mMaterial->SetValueModifier ( USHashedString ( c.name ), USHashedString (), white, c.fadeIn, c.fadeOut, c.mode, c.frequency, c.amplitude );
		if ( c.disabled >= 0 ) {
			this->Clock ( c.disabled );
			mMaterial->DisableValueModifier ( USHashedString ( c.name ), USHashedString ());
		}
		this->Clock ( c.now );
		KGEMaterialModifierSet* set = mMaterial->GetModifierSet ( USHashedString ( c.name ), false );
		ASSERT_NE ( set, nullptr ) << c.name;
		KGEMaterialModifier* modifier = set->FindModifier ( KGEMaterial::ColorModifierName ())->AsValueModifier ();
		EXPECT_NEAR ( modifier->GetWeight (), c.weight, 1e-4 ) << c.name;
		EXPECT_EQ ( modifier->IsFinished (), c.finished ) << c.name;
		// Clearing starts the fade-out, and time 1000 is well past the end of it, so the update
		// drops the set. Without this the table would run into the limit of eight sets on one
		// material.
		mMaterial->ClearModifierSet ( USHashedString ( c.name ));
		this->Clock ( 1000 );
		mMaterial->UpdateModifiers ();
	}
	EXPECT_EQ ( mMaterial->GetModifierSetCount (), 0u ) << "every faded-out set was removed";

	this->Clock ( 5 );
	float white [ 4 ] = { 1, 1, 1, 1 };
	mMaterial->SetValueModifier ( USHashedString ( "flicker" ), USHashedString (), white, 0, 0, KGEMaterialModifier::ANIMMODE_FLICKER, 3, 0.5f );
	for ( double t : { 5.0, 5.3, 6.7 }) {
		this->Clock ( t );
		// The noise position is the time since the modifier was set, times the frequency: at 5.3
		// it is 0.3 * 3 = 0.9. The amplitude of 0.5 then halves the result.
		EXPECT_NEAR ( ColorWeight ( "flicker" ), USValueNoise::Noise1D ( 3.0f * ( float )( t - 5.0 ), 10.0f ) * 0.5f, 1e-4 ) << t;
	}
}

//----------------------------------------------------------------//
// A modifier set again after its fade-out ended starts afresh.
TEST_F ( KGEMaterialTest, AModifierSetAgainAfterItsFadeOutWeighsAgain ) {

	float red [ 4 ] = { 1, 0, 0, 1 };
	this->Clock ( 1 );
	mMaterial->SetValueModifier ( USHashedString ( "s" ), USHashedString ( "glow" ), red, 0, 1, 0, 1, 1 );
	this->Clock ( 2 );
	mMaterial->DisableValueModifier ( USHashedString ( "s" ), USHashedString ( "glow" ));
	this->Clock ( 5 );
	// The fade-out begun at 2 with length 1 ended at 3. Setting the modifier again at 5 must drop
	// the old disable time, or the weight would stay 0; without a fade-in it is 1 at once.
	mMaterial->SetValueModifier ( USHashedString ( "s" ), USHashedString ( "glow" ), red, 0, 1, 0, 1, 1 );
	KGEMaterialModifier* modifier = mMaterial->GetModifierSet ( USHashedString ( "s" ), false )->FindModifier ( USHashedString ( "glow" ))->AsValueModifier ();
	EXPECT_FLOAT_EQ ( modifier->GetWeight (), 1.0f );
	EXPECT_FALSE ( modifier->IsFinished ());
}

//----------------------------------------------------------------//
// Sets blend in creation order; clearing the later one fades back to the
// earlier one's colour and removes it when the fade is over.
TEST_F ( KGEMaterialTest, ChainsAcrossSetsBlendLaterSetsOnTop ) {

	float red [ 4 ] = { 1, 0, 0, 1 };
	float blue [ 4 ] = { 0, 0, 1, 1 };
	USColorVec black;
	black.Set ( 0, 0, 0, 1 );
	this->Clock ( 0 );
	mMaterial->SetValueModifier ( USHashedString ( "first" ), USHashedString (), red, 0, 0, 0, 1, 1 );
	mMaterial->SetValueModifier ( USHashedString ( "second" ), USHashedString (), blue, 0, 2, 0, 1, 1 );
	// The base black is replaced by red at full weight and then by blue at full weight, so no red
	// is left.
	USColorVec color = mMaterial->GetColor ( black );
	EXPECT_FLOAT_EQ ( color.mB, 1.0f );
	EXPECT_FLOAT_EQ ( color.mR, 0.0f );

	this->Clock ( 10 );
	mMaterial->ClearModifierSet ( USHashedString ( "second" ));
	// One second into a fade-out of two, blue weighs 0.5 over red, giving 0.5 of each. The set has
	// to remain until the fade is over.
	this->Clock ( 11 );
	color = mMaterial->GetColor ( black );
	EXPECT_FLOAT_EQ ( color.mR, 0.5f );
	EXPECT_FLOAT_EQ ( color.mB, 0.5f );
	EXPECT_EQ ( mMaterial->GetModifierSetCount (), 2u );

	this->Clock ( 12 );
	color = mMaterial->GetColor ( black );
	EXPECT_FLOAT_EQ ( color.mR, 1.0f );
	mMaterial->UpdateModifiers ();
	EXPECT_EQ ( mMaterial->GetModifierSetCount (), 1u ) << "the faded-out set is removed";

	// This set has no fade-out, so it is finished as soon as it is cleared, and the same name can
	// be used again without an UpdateModifiers call in between.
	mMaterial->ClearModifierSet ( USHashedString ( "first" ));
	mMaterial->SetValueModifier ( USHashedString ( "first" ), USHashedString (), blue, 0, 0, 0, 1, 1 );
	EXPECT_EQ ( mMaterial->GetModifierSetCount (), 1u ) << "the cleared set, finished at once, made room";
	EXPECT_FLOAT_EQ ( mMaterial->GetColor ( black ).mB, 1.0f );
}

//----------------------------------------------------------------//
// Dynamic state wins over modifier sets, which win over static state.
TEST_F ( KGEMaterialTest, PermutationKeysTakeTheLatestLayer ) {

	// LIGHT is an on/off flag and MODE a switch with three options, which makes 2 * 3 = 6
	// combinations to tell apart.
	KGEShader* shader = MakeShader (
		"shader:initPermutations ( 2, 1 )\n"
		"shader:setPermutationShaderSource ( 1, 'vertex' )\n"
		"shader:setPermutationShaderSource ( 2, 'fragment' )\n"
		"shader:addPermutationFeature ({ 'LIGHT' })\n"
		"shader:addPermutationFeature ({ 'MODE', { 'a', 'b', 'c' }})\n"
		"shader:bindPermutationShaders ({{{ 1, 2 }, {{ 0, 0 }}}})\n"
	);
	KGEPermutations& permutations = *shader->GetPermutations ();
	auto key = [ & ]( bool light, const char* mode ) {
		// Expected keys come from the shader's own permutations, so the test does not depend on
		// how a key is laid out in bits. The reset keeps choices of an earlier call out of the
		// next key.
		permutations.ResetState ();
		permutations.SetFlag ( USHashedString ( "LIGHT" ), light );
		permutations.SetSwitchByOption ( USHashedString ( "MODE" ), USHashedString ( mode ));
		return permutations.ComputeKey ();
	};
	const u32 lightB = key ( true, "b" ), darkB = key ( false, "b" ), lightC = key ( true, "c" ), darkA = key ( false, "a" );

	struct Case { const char* name; const char* script; u32 key; };
	// The rows build on each other. LIGHT and MODE b from the first row still hold when the set
	// "dim" turns LIGHT off, and they show again once it is cleared. The reset falls back to LIGHT
	// off and the first option, a.
	const Case cases [] = {
		{ "static", "material:setPermutationFlag ( 'LIGHT' ) material:setPermutationSwitch ( 'MODE', 'b' )", lightB },
		{ "a set over static", "material:setPermutationFlagMod ( 'dim', 'LIGHT', false )", darkB },
		{ "the set cleared", "material:clearModifierSet ( 'dim' )", lightB },
		{ "dynamic over static", "material:setPermutationSwitch ( 'MODE', 'c' )", lightC },
		{ "reset", "material:resetPermutationState ()", darkA },
	};
	for ( const Case& c : cases ) {
		Script ( c.script );
		// A key of 0 marks it as not yet worked out after a change; ApplyState fills it in.
		EXPECT_EQ ( mMaterial->GetPermutationKey (), 0u ) << c.name << ": a change clears the key";
		EXPECT_TRUE ( mMaterial->ApplyState ()) << c.name;
		EXPECT_EQ ( mMaterial->GetPermutationKey (), c.key ) << c.name;
	}

	// The set asks for LIGHT on and the dynamic state for off, and the dynamic one wins. Once the
	// dynamic state is cleared, the set's LIGHT counts again while MODE returns to its first
	// option.
	mMaterial->SetPermutationFlagModifier ( USHashedString ( "dim" ), USHashedString ( "LIGHT" ), true );
	mMaterial->SetDynamicPermutationFlag ( USHashedString ( "LIGHT" ), false );
	mMaterial->SetDynamicPermutationSwitch ( USHashedString ( "MODE" ), USHashedString ( "b" ));
	mMaterial->ApplyState ();
	EXPECT_EQ ( mMaterial->GetPermutationKey (), darkB ) << "dynamic over a set";
	mMaterial->ClearDynamicPermutationState ();
	mMaterial->ApplyState ();
	EXPECT_EQ ( mMaterial->GetPermutationKey (), key ( true, "a" ));
}

//----------------------------------------------------------------//
// Shader and dynamic values reach the uniforms of their names.
TEST_F ( KGEMaterialTest, ValuesReachTheUniformsOfTheirNames ) {

	MakeShader (
		"shader:load ( 'vertex', 'fragment' )\n"
		"shader:reserveUniforms ( 6 )\n"
		"shader:declareUniform ( 1, 'glow', KGEShader.UNIFORM_VEC3 )\n"
		"shader:declareUniform ( 2, 'time', KGEShader.UNIFORM_FLOAT )\n"
		"shader:declareUniform ( 3, 'texel', KGEShader.UNIFORM_VEC2 )\n"
		"shader:declareUniform ( 4, 'aspect', KGEShader.UNIFORM_FLOAT )\n"
		"shader:declareUniform ( 5, 'dt', KGEShader.UNIFORM_FLOAT )\n"
		"shader:declareUniform ( 6, 'eye', KGEShader.UNIFORM_VEC3 )\n"
	);
	// The scripts below run at time 1, so the modifier's fade-in of 2 starts there. The second
	// argument is the time step that the dt uniform should receive.
	mDevice->SetRenderTime ( 1.0, 0.25 );
	// The table { 1 } for a VEC3 leaves the other two components 0. DYNAMICVALUE_DT is first tied
	// to the undeclared name "wrong" and then to "dt", and the value must arrive under the later
	// name.
	Script (
		"material:setShaderValue ( 'glow', KGEMaterial.VALUETYPE_VEC3, { 1 })\n"
		"material:setDynamicShaderValue ( KGEMaterial.DYNAMICVALUE_TIME, 'time' )\n"
		"material:setDynamicShaderValue ( KGEMaterial.DYNAMICVALUE_ONE_OVER_FRAMEBUFFER_SIZE, 'texel' )\n"
		"material:setDynamicShaderValue ( KGEMaterial.DYNAMICVALUE_FRAMEBUFFER_ASPECT_RATIO, 'aspect' )\n"
		"material:setDynamicShaderValue ( KGEMaterial.DYNAMICVALUE_DT, 'wrong' )\n"
		"material:setDynamicShaderValue ( KGEMaterial.DYNAMICVALUE_DT, 'dt' )\n"
		"material:setDynamicShaderValue ( KGEMaterial.DYNAMICVALUE_CAMERA_POS, 'eye' )\n"
		"material:setShaderValueMod ( 'set', 'glow', { 0, 1, 0 }, 2 )\n"
	);
	USMatrix4x4 view;
	// A view matrix moves the world opposite to the camera, so a translation by (-3,-4,-5) stands
	// for a camera at (3,4,5).
	view.InitTranslate ( -3.0f, -4.0f, -5.0f );
	mDevice->SetVertexTransform ( KGEGfxDevice::VTX_VIEW, view );
	EXPECT_TRUE ( mMaterial->ApplyState ());

	EXPECT_EQ ( Uniform ( 0 ).GetValue (), ( std::vector < float > { 1.0f, 0.0f, 0.0f })) << "the modifier weighs 0 at its start";
	EXPECT_FLOAT_EQ ( Uniform ( 1 ).GetFloat (), 1.0f );
	EXPECT_EQ ( Uniform ( 2 ).GetValue (), ( std::vector < float > { 1.0f / 64.0f, 1.0f / 32.0f }));
	EXPECT_FLOAT_EQ ( Uniform ( 3 ).GetFloat (), 2.0f );
	EXPECT_FLOAT_EQ ( Uniform ( 4 ).GetFloat (), 0.25f );
	EXPECT_EQ ( Uniform ( 5 ).GetValue (), ( std::vector < float > { 3.0f, 4.0f, 5.0f }));

	// At time 2 the modifier weighs ( 2 - 1 ) / 2 = 0.5, so (1,0,0) moves half way to (0,1,0).
	// Applying also resets the changed mark.
	mDevice->SetRenderTime ( 2.0, 0.25 );
	mMaterial->ApplyState ();
	EXPECT_EQ ( Uniform ( 0 ).GetValue (), ( std::vector < float > { 0.5f, 0.5f, 0.0f })) << "half faded in";
	EXPECT_FALSE ( mMaterial->HaveValuesChanged ());
}

//----------------------------------------------------------------//
// Each numeric value type, set natively, reaches the uniform of its name
// through its modifiers: half faded in, a modifier moves every component
// half way to its own.
TEST_F ( KGEMaterialTest, EachValueTypeReachesItsUniformThroughItsModifiers ) {

	MakeShader (
		"shader:load ( 'vertex', 'fragment' )\n"
		"shader:reserveUniforms ( 4 )\n"
		"shader:declareUniform ( 1, 'f', KGEShader.UNIFORM_FLOAT )\n"
		"shader:declareUniform ( 2, 'v2', KGEShader.UNIFORM_VEC2 )\n"
		"shader:declareUniform ( 3, 'v3', KGEShader.UNIFORM_VEC3 )\n"
		"shader:declareUniform ( 4, 'v4', KGEShader.UNIFORM_VEC4 )\n"
	);
	const USHashedString names [] = { USHashedString ( "f" ), USHashedString ( "v2" ), USHashedString ( "v3" ), USHashedString ( "v4" )};
	mMaterial->SetShaderValueFloat ( names [ 0 ], 2.0f );
	// The components differ, so one that is swapped or left out shows up in the results.
	mMaterial->SetShaderValueVec2 ( names [ 1 ], { 2.0f, 4.0f });
	mMaterial->SetShaderValueVec3 ( names [ 2 ], { 2.0f, 4.0f, 6.0f });
	mMaterial->SetShaderValueVec4 ( names [ 3 ], { 2.0f, 4.0f, 6.0f, 8.0f });
	EXPECT_TRUE ( mMaterial->HaveValuesChanged ());

	Clock ( 10.0 );
	// Four zeros are passed for each type, enough for the widest; narrower types use the leading
	// ones. At time 11 the weight is 1 / 2, so 2, 4, 6, 8 become 1, 2, 3, 4.
	const float zeros [ 4 ] = { 0.0f, 0.0f, 0.0f, 0.0f };
	for ( const USHashedString& name : names ) {
		mMaterial->SetValueModifier ( USHashedString ( "set" ), name, zeros, 2.0f, 0.0f, KGEMaterialModifier::ANIMMODE_NONE, 1.0f, 1.0f );
	}
	Clock ( 11.0 );
	EXPECT_TRUE ( mMaterial->ApplyState ());

	EXPECT_FLOAT_EQ ( Uniform ( 0 ).GetFloat (), 1.0f );
	EXPECT_EQ ( Uniform ( 1 ).GetValue (), ( std::vector < float > { 1.0f, 2.0f }));
	EXPECT_EQ ( Uniform ( 2 ).GetValue (), ( std::vector < float > { 1.0f, 2.0f, 3.0f }));
	EXPECT_EQ ( Uniform ( 3 ).GetValue (), ( std::vector < float > { 1.0f, 2.0f, 3.0f, 4.0f }));
}

//----------------------------------------------------------------//
// Bad input is refused with a log line, never an assertion, and leaves the
// material as it was.
TEST_F ( KGEMaterialTest, BadInputIsReportedAndChangesNothing ) {

	MakeShader ( "shader:load ( 'vertex', 'fragment' ) shader:reserveUniforms ( 1 ) shader:declareUniform ( 1, 'x', KGEShader.UNIFORM_VEC2 )" );
	// Starts capturing after the shader is set up, so what it holds at the end comes from the bad
	// input below.
	AssertCapture asserts;
	// the last log line, or the last error a binding reported with its traceback
	auto logged = []( const char* text ) {
		// Just the newest entry of each list is searched, so a check belongs directly after the
		// script whose message it expects.
		const std::vector < std::string >& lines = LuaReports::Lines ();
		const std::vector < LuaReports::ErrorReport >& errors = LuaReports::Errors ();
		return ( !lines.empty () && ( lines.back ().find ( text ) != std::string::npos )) ||
			( !errors.empty () && ( errors.back ().mMessage.find ( text ) != std::string::npos ));
	};

	for ( const char* type : { "9", "99", "0", "-1" }) {
		Script ( std::string ( "material:setShaderValue ( 'x', " ) + type + ", 1 )" );
		EXPECT_EQ ( mMaterial->FindShaderValue ( USHashedString ( "x" ), 9 ), nullptr );
		EXPECT_TRUE ( logged ( "setShaderValue: value type" )) << "a type out of range: " << type;
	}

	// The bad component is reported and read as 0, while the good one beside it is still taken.
	Script ( "material:setShaderValue ( 'x', KGEMaterial.VALUETYPE_VEC2, { 'one', 2 })" );
	// Type 2 is the VEC2 value, which makes the static cast valid. The pointer is checked before
	// it is read.
	auto* value = static_cast < KGEMaterial::USVec2DValue* >( mMaterial->FindShaderValue ( USHashedString ( "x" ), 2 ));
	ASSERT_NE ( value, nullptr );
	EXPECT_FLOAT_EQ ( value->mValue.mX, 0.0f );
	EXPECT_FLOAT_EQ ( value->mValue.mY, 2.0f );
	EXPECT_TRUE ( logged ( "lua_isnumber ( state, -1 )" ));

	// A name may change its type: the new value is accepted, and the change is logged.
	Script ( "material:setShaderValue ( 'x', KGEMaterial.VALUETYPE_FLOAT, 3 )" );
	EXPECT_EQ ( mMaterial->FindShaderValue ( USHashedString ( "x" ), 1 ) != nullptr, true ) << "the name changed type";
	EXPECT_TRUE ( logged ( "'x' changes its type" ));

	Script ( "material:setShaderValue ( 'x', KGEMaterial.VALUETYPE_VEC2, { 1, 2, 3, 4, 5, 6 })" );
	// A name holds one value at a time, so returning to VEC2 removes the FLOAT stored before.
	EXPECT_EQ ( mMaterial->FindShaderValue ( USHashedString ( "x" ), 1 ), nullptr );

	// A material takes eight sets. The ninth call creates nothing, and the first eight stay.
	Script ( "for i = 1, 9 do material:setColorMod ( 'set' .. i, 1, 0, 0, 1 ) end" );
	EXPECT_EQ ( mMaterial->GetModifierSetCount (), 8u );
	EXPECT_EQ ( mMaterial->GetModifierSet ( USHashedString ( "set9" ), false ), nullptr ) << "a ninth set is refused";
	EXPECT_TRUE ( logged ( "modifier set 'set9' is refused" ));

	Script ( "material:setDynamicShaderValue ( 99, 'x' )" );
	EXPECT_TRUE ( logged ( "dynamic value 99 is refused" ));
	Script ( "material:setPermutationSwitchMod ( 'set1', 'A', 'b' )" );
	EXPECT_TRUE ( logged ( "setPermutationSwitchMod is not supported" ));
	// Reports go to two lists, so both are counted. Bad input is logged once when it is set, and
	// repeated applies must not log it again every frame.
	size_t before = LuaReports::Lines ().size () + LuaReports::Errors ().size ();
	mMaterial->ApplyState ();
	mMaterial->ApplyState ();
	EXPECT_EQ ( LuaReports::Lines ().size () + LuaReports::Errors ().size (), before ) << "nothing more at apply";

	Script ( "material:setShaderValue ( 1, 2, 3 ) material:setColorMod () material:setShader ( 'no' )" );
	EXPECT_NE ( mMaterial->GetShader (), nullptr ) << "failed argument checks change nothing";
	// The text after << is evaluated only when the check fails, so front is not called on an empty
	// list.
	EXPECT_TRUE ( asserts.Expressions ().empty ()) << asserts.Expressions ().front ();
}

//----------------------------------------------------------------//
TEST_F ( KGEMaterialTest, OverridesFallBackWhenCleared ) {

	Script (
		"material:setDepthTest ( true ) material:setDepthWrite ( false ) material:setCullMode ( 1029 )\n"
		"material:setBlendMode ( 770, 1 ) material:setColor ( 0.5, 0.5, 0.5 )\n"
	);
	// Each getter takes a fallback and returns it only when the material has no value of its own.
	// Here the fallbacks differ from what the script set, so the source of an answer is plain.
	EXPECT_EQ ( mMaterial->GetDepthTest ( 0 ), ( u32 )GL_LESS ) << "on is a GL depth function";
	EXPECT_FALSE ( mMaterial->GetDepthWrite ( true ));
	EXPECT_EQ ( mMaterial->GetCullMode ( 0 ), 1029 );
	KGEBlendFactors fallback;
	EXPECT_EQ ( mMaterial->GetBlendMode ( fallback ).mSourceFactor, 770u );
	USColorVec white;
	white.Set ( 1, 1, 1, 1 );
	EXPECT_FLOAT_EQ ( mMaterial->GetColor ( white ).mR, 0.5f );

	// A setter called without arguments removes its own override and leaves the others standing.
	Script ( "material:setDepthWrite () material:setColor () material:setBlendMode ()" );
	EXPECT_TRUE ( mMaterial->GetDepthWrite ( true ));
	EXPECT_EQ ( mMaterial->GetDepthTest ( 0 ), ( u32 )GL_LESS ) << "clearing depth write keeps the depth test";
	EXPECT_FLOAT_EQ ( mMaterial->GetColor ( white ).mR, 1.0f );
	// The addresses are compared because the getter returns a reference to the caller's fallback,
	// not a copy. The fallback must therefore live as long as the result is used.
	EXPECT_EQ ( &mMaterial->GetBlendMode ( fallback ), &fallback );
	EXPECT_FALSE ( mMaterial->ApplyState ()) << "no shader, nothing applied";
}

} // namespace
