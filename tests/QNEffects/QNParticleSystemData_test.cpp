/*
 * Checks the particle parameter object from both sides: scripts write through data:setValue, and
 * native code then reads the parameter block, the object slots and the error log. Each test gets a
 * fresh context whose script globals "data" and "D" name the object and its class. Two paths lead
 * to the block: GetParams refreshes it and may raise the change flag, while Block only looks at
 * it. Which one a test uses therefore matters wherever validity or the flag is checked. Values
 * that a script gets wrong must end in the host's error log, whereas wrong native calls must end
 * in captured assertions.
 */
#include "QNEffects/Inc/QNParticleSystemData.h"
#include "QNEffects/Src/AKUQNEffects.h"
#include "kgecore/gfx/KGEMaterial.h"
#include "kgecore/gfx/KGETexture.h"
#include "sim_host/SimTestHost.h"
#include "support/AssertCapture.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>

namespace {

typedef QNParticleSystemData Data;

// A curve table: constant 2 with a spread of 1 (0x3F80) in piece 0, and the
// unused spread position given as the script writes it.
const char* const kCurve =
	"{ { { 2, 0, 0, 1 }, { 0, 0, 0, 1 }, { 0, 0, 0, 1 }, { 0, 0, 0, 3 }, { 0, 0, 0, 0 }},"
	"  { 16256, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, SPREAD15 }}";

//----------------------------------------------------------------//
std::string Curve ( const char* spread15 ) {
	// The copy is needed because kCurve is a constant template. The 8 is the length of "SPREAD15",
	// so renaming the placeholder means changing this number too. If the placeholder is not found,
	// replace throws std::out_of_range. The text put in is script source, so "65535.9" and "-1"
	// reach the setter as numbers to convert.
	std::string text = kCurve;
	return text.replace ( text.find ( "SPREAD15" ), 8, spread15 );
}

//================================================================//
// QNParticleSystemDataTest
//================================================================//
// A context with the effects registered and one data object, "data".
class QNParticleSystemDataTest : public ::testing::Test {
protected:

	// Being a member, the host is built before SetUp runs, so the context is there when the
	// effects are registered, and it stays until the test ends.
	SimTestHost     mHost;
	Data*           mData = nullptr;

	void SetUp () override {
		// Has to come before the script below, which uses the class that this registers.
		AKUQNEffectsInit ();
		AKURunString ( "data = QNParticleSystemData.new () D = QNParticleSystemData" );
		// The pointer is borrowed from the script global. A test script that gave "data" another
		// value would leave mData and the script talking about different objects.
		mData = SimTestHost::GlobalObject < Data >( "data" );
		ASSERT_NE ( mData, nullptr );
		// More than a null check: this first GetParams leaves the block valid and the change flag
		// up. Tests that expect a valid block, or the raised flag of a fresh object, start from
		// this state.
		ASSERT_NE ( mData->GetParams (), nullptr );
	}

	// A count and not a yes or no, so that a test can compare the log before and after one script.
	size_t Errors () const { return mHost.GetErrors ().size (); }

	// The block as it stands, without refreshing it.
	const ParticleSystemParams& Block () {
		// These three are outputs the call insists on; only the returned address is used. The cast
		// holds only while the LIFETIME field sits at the very start of ParticleSystemParams. If
		// another field moves in front of it, every check made through Block reads shifted memory.
		u32 type;
		const USHashedString* names;
		u32 count;
		return *static_cast < const ParticleSystemParams* >( mData->GetParamInfo ( Data::LIFETIME, type, names, count ));
	}
};

//----------------------------------------------------------------//
// Names are interned when the class is registered.
TEST_F ( QNParticleSystemDataTest, NamesAreInternedAtRegistration ) {
	EXPECT_STREQ ( Data::GetBillboardOrientationName ( 7 ).GetText (), "BILLBOARDORIENTATION_Rotation3D" );
	EXPECT_STREQ ( Data::GetLightingModelName ( 1 ).GetText (), "LIGHTINGMODEL_TopDown" );
	EXPECT_STREQ ( Data::GetLightingNormalName ( 2 ).GetText (), "LIGHTINGNORMAL_CenterToVert" );
	EXPECT_STREQ ( Data::GetAnimationName ( 2 ).GetText (), "ANIMATION_LoopingNoBlend" );
	EXPECT_STREQ ( Data::GetUVDisplacementName ( 1 ).GetText (), "UVDISPLACEMENT_ScreenSpaceNormalMap" );
	// The list has eight names, 0 to 7. An index past the end gives a name with empty text instead
	// of reading beyond the list.
	EXPECT_STREQ ( Data::GetBillboardOrientationName ( 8 ).GetText (), "" );

	// The caller supplies the array, which needs room for TOTAL_PARAMS records. They are placed by
	// parameter id, which is why the checks below can index them with the ids.
	Data::ParamDescription records [ Data::TOTAL_PARAMS ];
	Data::DescribeParameters ( records );
	EXPECT_STREQ ( records [ Data::EMITTER_TYPE ].mName.GetText (), "EMITTER_TYPE" );
	EXPECT_STREQ ( records [ Data::EMITTER_TYPE ].mTypeName.GetText (), "TYPE_ENUM" );
	// Stops the test here on a mismatch, since the next line reads entry 4 and needs five names to
	// exist.
	ASSERT_EQ ( records [ Data::EMITTER_TYPE ].mEnumCount, 5u );
	EXPECT_STREQ ( records [ Data::EMITTER_TYPE ].mEnumNames [ 4 ].GetText (), "kEMITTER_Cylinder" );
	EXPECT_STREQ ( records [ Data::SMOOTH_TENSION_CONTINUITY_BIAS ].mTypeName.GetText (), "TYPE_VEC4" );
	EXPECT_EQ ( records [ Data::USER_CURVE ].mType, ( u32 )Data::TYPE_CURVE );
	EXPECT_EQ ( records [ Data::TEXTURE ].mID, ( u32 )Data::TEXTURE );
	EXPECT_STREQ ( records [ Data::TEXTURE ].mTypeName.GetText (), "TYPE_TEXTURE" );
	EXPECT_EQ ( records [ Data::TEXTURE ].mEnumNames, nullptr );
}

//----------------------------------------------------------------//
// One script line per kind of value, and what the block then holds.
TEST_F ( QNParticleSystemDataTest, SetValueStoresEachKindOfValue ) {
	// A reference to the live block, so each check sees a stored value straight away, with no
	// GetParams in between.
	const ParticleSystemParams& params = Block ();
	// Several rows pin down conversions that log nothing: 1.5 is cut to enumeration value 1, the
	// string 'yes' reads as false for a flag, a short array is filled up with 0, and surplus
	// entries or arguments are ignored. Spreads end as 16 bits: 65535.9 is cut to 0xFFFF and -1
	// wraps to 0xFFFF. The rate evaluates to 3 because the constant 2 gains the spread 1 times the
	// last argument, 1.
	const struct {
		std::string                 mScript;
		std::function < bool () >   mCheck;
	} cases [] = {
		{ "data:setValue ( D.DURATION, 2.5 )",                      [ & ] { return params.m_duration == 2.5f; }},
		{ "data:setValue ( D.EMITTER_TYPE, D.kEMITTER_Cylinder )",  [ & ] { return params.m_emitterType == 4; }},
		{ "data:setValue ( D.BILLBOARD_ORIENTATION, 7 )",           [ & ] { return params.m_billboardOrientation == 7; }},
		{ "data:setValue ( D.LIGHTING_MODEL, 1.5 )",                [ & ] { return params.m_lightingModel == 1; }},
		{ "data:setValue ( D.SMOOTH_EMISSION, true )",              [ & ] { return params.m_smoothEmission; }},
		{ "data:setValue ( D.FADE_DIRECTION, 'yes' )",              [ & ] { return !params.m_fadeDirection; }},
		{ "data:setValue ( D.DIRECTION_CONE, { 10, 180 })",         [ & ] { return params.m_directionCone.mX == 10.0f && params.m_directionCone.mY == 180.0f; }},
		{ "data:setValue ( D.INHERIT_VELOCITY, { 1 })",             [ & ] { return params.m_inheritVelocity.mX == 1.0f && params.m_inheritVelocity.mY == 0.0f && params.m_inheritVelocity.mZ == 0.0f; }},
		{ "data:setValue ( D.SMOOTH_TENSION_CONTINUITY_BIAS, { 1, 2, 3, 4, 5 })",
			[ & ] { return params.m_smoothTensionContinuityBias.mX == 1.0f && params.m_smoothTensionContinuityBias.mW == 4.0f; }},
		{ "data:setValue ( D.WARMUP_TIME, 3, 'ignored' )",          [ & ] { return params.m_warmupTime == 3.0f; }},
		{ "data:setValue ( D.RATE, " + Curve ( "65535.9" ) + " )",
			[ & ] { return params.m_rate.Evaluate ( 0.0f, 0.0f, 0.0f, 0.0f, 1.0f ) == 3.0f && params.m_rate.GetSpread ()[ 15 ] == 0xFFFF && params.m_rate.GetLimits ().mW == 3.0f; }},
		{ "data:setValue ( D.SIZE, " + Curve ( "-1" ) + " )",       [ & ] { return params.m_size.GetSpread ()[ 15 ] == 0xFFFF && params.m_size.GetSpread ()[ 0 ] == 0x3F80; }},
		{ "data:setValue ( D.MATERIAL, KGEMaterial.new ())",        [ & ] { return mData->GetMaterial ( Data::MATERIAL ) != nullptr; }},
		{ "data:setValue ( D.MATERIAL, nil )",                      [ & ] { return mData->GetMaterial ( Data::MATERIAL ) == nullptr; }},
		{ "data:setValue ( D.TEXTURE, KGETexture.new ())",          [ & ] { return mData->GetTexture ( Data::TEXTURE ) != nullptr; }},
	};
	// The order of the rows counts: the nil row proves that a material can be taken out only
	// because the row before it put one in.
	for ( const auto& test : cases ) {
		AKURunString ( test.mScript.c_str ());
		EXPECT_TRUE ( test.mCheck ()) << test.mScript;
	}
	// The message is evaluated only when the check fails, and then the log has at least one entry,
	// so front is not called on an empty list.
	EXPECT_EQ ( Errors (), 0u ) << mHost.GetErrors ().front ();
}

//----------------------------------------------------------------//
// Every value that does not fit its parameter is logged, and neither the
// block nor a slot changes.
TEST_F ( QNParticleSystemDataTest, BadValuesAreLoggedAndStoreNothing ) {
	// Both slots are filled first, so a refused value that emptied or replaced one would show. The
	// global "material" is used again by the last case, as an object of the wrong class for a
	// texture.
	AKURunString ( "material = KGEMaterial.new () data:setValue ( D.MATERIAL, material ) data:setValue ( D.TEXTURE, KGETexture.new ())" );
	KGEMaterial* material = mData->GetMaterial ( Data::MATERIAL );
	KGETexture* texture = mData->GetTexture ( Data::TEXTURE );
	ASSERT_NE ( material, nullptr );
	ASSERT_NE ( texture, nullptr );

	// Four of the five rows a curve needs. Each case adds its own ending, so it can leave out the
	// fifth row, add a sixth, or damage just one entry while the rest stays well formed.
	const std::string rows = "{ 0, 0, 0, 1 }, { 0, 0, 0, 1 }, { 0, 0, 0, 0 }, { 0, 0, 0, 0 }";
	const std::string spread = "{ 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0 }";
	// Strings of digits such as '2' and '1' are refused as well: ids, enumeration values and curve
	// entries must be real numbers. 1e39 is a finite number for the script but lies beyond the
	// largest float, about 3.4e38.
	const std::string cases [] = {
		// ids
		"data:setValue ( 83, 1 )",
		"data:setValue ( -1, 1 )",
		"data:setValue ( 1e10, 1 )",
		"data:setValue ( 0 / 0, 1 )",
		"data:setValue ( 1 / 0, 1 )",
		"data:setValue ( '2', 1 )",
		// numbers
		"data:setValue ( D.DURATION, 'x' )",
		"data:setValue ( D.DURATION, 0 / 0 )",
		"data:setValue ( D.DURATION, -1 / 0 )",
		"data:setValue ( D.DURATION, 1e39 )",
		"data:setValue ( D.DURATION, {} )",
		// enumerations beyond their lists
		"data:setValue ( D.EMITTER_TYPE, 7 )",
		"data:setValue ( D.EMITTER_TYPE, -1 )",
		"data:setValue ( D.EMITTER_TYPE, 1e10 )",
		"data:setValue ( D.EMITTER_TYPE, 0 / 0 )",
		"data:setValue ( D.BILLBOARD_ORIENTATION, 8 )",
		"data:setValue ( D.UVDISPLACEMENT_TYPE, '1' )",
		// vectors
		"data:setValue ( D.DIRECTION_CONE, 5 )",
		"data:setValue ( D.DIRECTION_CONE )",
		"data:setValue ( D.DIRECTION_CONE, { 'a', 1 })",
		"data:setValue ( D.DIRECTION_CONE, { 1, 0 / 0 })",
		"data:setValue ( D.INHERIT_VELOCITY, { 1, 2, 1e39 })",
		"data:setValue ( D.SMOOTH_TENSION_CONTINUITY_BIAS, { {}, 1, 1, 1 })",
		// curves: arrays, rows, columns, spreads, strings
		"data:setValue ( D.RATE, 5 )",
		"data:setValue ( D.RATE, {} )",
		"data:setValue ( D.RATE, { {" + rows + ", { 0, 0, 0, 0 }}})",
		"data:setValue ( D.RATE, { {" + rows + ", { 0, 0, 0, 0 }}, " + spread + ", {} })",
		"data:setValue ( D.RATE, { {" + rows + "}, " + spread + " })",
		"data:setValue ( D.RATE, { {" + rows + ", { 0, 0, 0, 0 }, { 0, 0, 0, 0 }}, " + spread + " })",
		"data:setValue ( D.RATE, { {" + rows + ", { 0, 0, 0 }}, " + spread + " })",
		"data:setValue ( D.RATE, { {" + rows + ", { 0, 0, 0, 0, 0 }}, " + spread + " })",
		"data:setValue ( D.RATE, { {" + rows + ", { 0, 0, '1', 0 }}, " + spread + " })",
		"data:setValue ( D.RATE, { {" + rows + ", { 0, 0, 0 / 0, 0 }}, " + spread + " })",
		"data:setValue ( D.RATE, { {" + rows + ", 7 }, " + spread + " })",
		"data:setValue ( D.RATE, { {" + rows + ", { 0, 0, 0, 0 }}, { 0, 0, 0 }})",
		"data:setValue ( D.RATE, { {" + rows + ", { 0, 0, 0, 0 }}, { 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 'x' }})",
		"data:setValue ( D.RATE, { {" + rows + ", { 0, 0, 0, 0 }}, { 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0 / 0 }})",
		"data:setValue ( D.RATE, { {" + rows + ", { 0, 0, 0, 0 }}, 'spread' })",
		"data:setValue ( D.RATE, { 'rows', " + spread + " })",
		// objects of the wrong class
		"data:setValue ( D.MATERIAL, 5 )",
		"data:setValue ( D.MATERIAL, KGETexture.new ())",
		"data:setValue ( D.MATERIAL, {} )",
		"data:setValue ( D.TEXTURE, material )",
	};

	ParticleSystemParams before;
	// The snapshot is taken byte by byte from a refreshed block, so the memcmp below covers every
	// field at once, derived ones included.
	memcpy ( static_cast < void* >( &before ), mData->GetParams (), sizeof ( before ));
	mData->ClearParamsChanged ();

	AssertCapture asserts;
	// GetParams must stay out of this loop. It would refresh the block and make it valid again,
	// hiding a refused value that had marked it as changed.
	for ( const std::string& script : cases ) {
		size_t errors = Errors ();
		AKURunString ( script.c_str ());
		EXPECT_GT ( Errors (), errors ) << script;
		EXPECT_TRUE ( mData->IsParamsValid ()) << script;
		EXPECT_EQ ( memcmp ( &before, &Block (), sizeof ( before )), 0 ) << script;
		EXPECT_EQ ( mData->GetMaterial ( Data::MATERIAL ), material ) << script;
		EXPECT_EQ ( mData->GetTexture ( Data::TEXTURE ), texture ) << script;
	}
	EXPECT_FALSE ( mData->IsParamsChanged ());
	// Bad script input is reported through the log alone; it must not trip an assertion.
	EXPECT_TRUE ( asserts.Expressions ().empty ());
}

//----------------------------------------------------------------//
// A number that is no float is said to be what it is: a finite one out of a
// float's range, or one that is not finite.
TEST_F ( QNParticleSystemDataTest, NumbersThatAreNoFloatsAreSaidSo ) {
	// The texts are matched as parts of the message. The last two rows run the same script to
	// check the words on both sides of the parameter's name, and entry 3 counts from 1, as scripts
	// do.
	const struct { const char* mScript; const char* mSaid; } cases [] = {
		{ "data:setValue ( D.DURATION, 1e39 )", "is 1e+39, out of a float's range" },
		{ "data:setValue ( D.DURATION, -1 / 0 )", "is -inf, not a finite number" },
		{ "data:setValue ( D.DURATION, {} )", "is table, not a number" },
		{ "data:setValue ( D.INHERIT_VELOCITY, { 1, 2, 1e300 })", "entry 3 of " },
		{ "data:setValue ( D.INHERIT_VELOCITY, { 1, 2, 1e300 })", "'s array is 1e+300, out of a float's range" },
	};
	for ( const auto& c : cases ) {
		size_t errors = Errors ();
		AKURunString ( c.mScript );
		// Exactly one new error makes sure that the last message belongs to this script, and that
		// there is one to read.
		ASSERT_EQ ( Errors (), errors + 1 ) << c.mScript;
		EXPECT_NE ( mHost.GetErrors ().back ().find ( c.mSaid ), std::string::npos ) << mHost.GetErrors ().back ();
	}
}

//----------------------------------------------------------------//
// The flag rises once per change: at the first GetParams after a write.
TEST_F ( QNParticleSystemDataTest, TheChangeFlagRisesOncePerChange ) {
	EXPECT_TRUE ( mData->IsParamsChanged ());     // the fresh object's first GetParams
	mData->ClearParamsChanged ();
	mData->GetParams ();
	EXPECT_FALSE ( mData->IsParamsChanged ());

	AKURunString (( "data:setValue ( D.DURATION, 1 ) data:setValue ( D.RATE, " + Curve ( "0" ) + " )" ).c_str ());
	// Two writes have only marked the block invalid. The flag waits for the refresh in GetParams,
	// so both together raise it once.
	EXPECT_FALSE ( mData->IsParamsValid ());
	EXPECT_FALSE ( mData->IsParamsChanged ());
	// With a duration of 1, the 3 is the curve's constant 2 plus its spread of 1, so the sum is 1
	// * 3 + 0.5 = 3.5. The field is worked out during the refresh, not stored by setValue.
	EXPECT_FLOAT_EQ ( mData->GetParams ()->m_emittedEstimate, 30.0f / 30.0f * 3.0f + 0.5f );
	EXPECT_TRUE ( mData->IsParamsChanged ());
	mData->ClearParamsChanged ();
	mData->GetParams ();
	EXPECT_FALSE ( mData->IsParamsChanged ());

	// the slots are not in the block
	AKURunString ( "data:setValue ( D.MATERIAL, KGEMaterial.new ()) data:setDebugName ( 'smoke' )" );
	EXPECT_TRUE ( mData->IsParamsValid ());
	EXPECT_STREQ ( mData->GetDebugName (), "smoke" );

	// a refused value changes nothing
	AKURunString ( "data:setValue ( D.EMITTER_TYPE, 9 )" );
	EXPECT_TRUE ( mData->IsParamsValid ());
}

//----------------------------------------------------------------//
// A new block reads 0 where no default is given; resetValues keeps those
// fields, the slots and the name.
TEST_F ( QNParticleSystemDataTest, ResetValuesKeepsWhatScriptsSetBeforeUse ) {
	EXPECT_EQ ( Block ().m_duration, 0.0f );
	EXPECT_EQ ( Block ().m_emitterType, 0u );
	EXPECT_EQ ( Block ().m_directionCone.mY, 0.0f );

	// The script sets two kinds of fields: those without a default, which must survive the reset,
	// and MAX_PER_METER, INHERIT_SCALE_TYPE and GOAL_CURVE_T, which must fall back to theirs.
	AKURunString (( std::string (
		"data:setValue ( D.DURATION, 4 ) data:setValue ( D.EMITTER_TYPE, D.kEMITTER_Box )"
		"data:setValue ( D.DIRECTION_CONE, { 0, 90 }) data:setValue ( D.MATERIAL, KGEMaterial.new ())"
		"data:setValue ( D.TEXTURE, KGETexture.new ()) data:setDebugName ( 'sparks' )"
		"data:setValue ( D.MAX_PER_METER, 3 ) data:setValue ( D.INHERIT_SCALE_TYPE, D.kINHERITSCALE_World )" )
		+ "data:setValue ( D.GOAL_CURVE_T, " + Curve ( "0" ) + " )"
		"data:resetValues ()" ).c_str ());
	EXPECT_EQ ( Errors (), 0u ) << mHost.GetErrors ().front ();
	// The reset counts as a write, so the block needs a refresh before its derived fields can be
	// used.
	EXPECT_FALSE ( mData->IsParamsValid ());

	const ParticleSystemParams* params = mData->GetParams ();
	EXPECT_EQ ( params->m_duration, 4.0f );
	EXPECT_EQ ( params->m_emitterType, ( u32 )Data::kEMITTER_Box );
	EXPECT_EQ ( params->m_directionCone.mY, 90.0f );
	EXPECT_NE ( mData->GetMaterial ( Data::MATERIAL ), nullptr );
	EXPECT_NE ( mData->GetTexture ( Data::TEXTURE ), nullptr );
	EXPECT_STREQ ( mData->GetDebugName (), "sparks" );
	EXPECT_EQ ( params->m_maxPerMeter, -1.0f );
	EXPECT_EQ ( params->m_inheritScaleType, ( u32 )Data::kINHERITSCALE_Local );
	// The first four arguments are t and its powers: 0.25, 0.25^2 = 0.0625, 0.25^3 = 0.015625 and
	// 0.25^4 = 0.00390625. The default curve gives back t itself, and the last argument of 1 adds
	// no spread, so the script's constant 2 is gone.
	EXPECT_EQ ( params->m_goalCurveT.Evaluate ( 0.25f, 0.0625f, 0.015625f, 0.00390625f, 1.0f ), 0.25f );
}

//----------------------------------------------------------------//
// Native callers that name the wrong id or type fail the assertion and
// store nothing; an enumeration value beyond its list is refused.
TEST_F ( QNParticleSystemDataTest, NativeSettersStoreOnlyWhatFits ) {
	mData->GetParams ();
	AssertCapture asserts;
	EXPECT_FALSE ( mData->SetParam ( Data::DURATION, Data::TYPE_ENUM, 3u ));
	EXPECT_FALSE ( mData->SetParam ( Data::EMITTER_TYPE, Data::TYPE_FLOAT, 3.0f ));
	EXPECT_FALSE ( mData->SetParam ( Data::RATE, Data::TYPE_FLOAT, 3.0f ));
	// Refused although id and type agree: materials live in slots outside the block, and SetParam
	// does not fill those.
	EXPECT_FALSE ( mData->SetParam ( Data::MATERIAL, Data::TYPE_MATERIAL, 1u ));
	// TOTAL_PARAMS is the count, so as an id it is the first one out of range.
	EXPECT_FALSE ( mData->SetParam ( Data::TOTAL_PARAMS, Data::TYPE_FLOAT, 1.0f ));
	EXPECT_FALSE ( mData->SetCurveConstant ( Data::DURATION, 1.0f ));
	EXPECT_EQ ( mData->GetMaterial ( Data::TEXTURE ), nullptr );
	EXPECT_EQ ( asserts.Expressions (), std::vector < std::string > ( 8, "0" ));
	EXPECT_TRUE ( mData->IsParamsValid ());

	// The count of shapes is one past the last valid value. Id and type are right here, so the
	// refusal shows only in the return value.
	EXPECT_FALSE ( mData->SetParam ( Data::EMITTER_TYPE, Data::TYPE_ENUM, ( u32 )Data::kTOTAL_EMITTER_SHAPES ));
	EXPECT_TRUE ( mData->IsParamsValid ());
	EXPECT_TRUE ( mData->SetParam ( Data::EMITTER_TYPE, Data::TYPE_ENUM, ( u32 )Data::kEMITTER_Spline ));
	EXPECT_FALSE ( mData->IsParamsValid ());
	EXPECT_EQ ( mData->GetParams ()->m_emitterType, ( u32 )Data::kEMITTER_Spline );
	// Still eight: neither the refused enumeration value nor the accepted one added a failed
	// assertion.
	EXPECT_EQ ( asserts.Expressions ().size (), 8u );
}

//----------------------------------------------------------------//
TEST_F ( QNParticleSystemDataTest, TheSampleValuesMakeAConsistentEffect ) {
	mData->SetSampleValues ();
	const ParticleSystemParams* params = mData->GetParams ();
	EXPECT_EQ ( params->m_duration, 1.0f );
	EXPECT_EQ ( params->m_emitterType, ( u32 )Data::kEMITTER_Sphere );
	EXPECT_EQ ( params->m_emitterDuration, ( u32 )Data::kDURATION_Infinite );
	// 1 and -1 are the cosines of 0 and 180 degrees. The second is compared with a tolerance, as a
	// computed cosine may be off in its last digits.
	EXPECT_EQ ( params->m_coneCos.mX, 1.0f );
	EXPECT_FLOAT_EQ ( params->m_coneCos.mY, -1.0f );
	EXPECT_FLOAT_EQ ( params->m_emittedEstimate, 10.5f );
	EXPECT_FLOAT_EQ ( params->m_avgMaxLifetime, 2.0f );
	EXPECT_EQ ( params->m_initialRotation.mX, -3.0f );
}

} // namespace
