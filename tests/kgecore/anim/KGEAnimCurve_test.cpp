#include "support/CurvesFixture.h"
#include "uslscore/math/USEase.h"

#include <cmath>
#include <limits>

namespace {

const float NaN = std::numeric_limits < float >::quiet_NaN ();

// Keys at the given times, each with its sample, mode and weight 1.
void SetKeys ( KGEAnimCurve& curve, std::initializer_list < std::pair < float, float >> keys, u32 mode = USEase::LINEAR ) {
	curve.ReserveKeys (( u32 )keys.size ());
	u32 i = 0;
	for ( const auto& key : keys ) {
		curve.SetKey ( i, key.first, mode, 1.0f );
		curve.SetSample ( i++, key.second );
	}
}

//----------------------------------------------------------------//
struct WrapCase {
	u32         mMode;
	float       mTime;
	float       mValue;
};

class KGEAnimCurveWrap : public ::testing::TestWithParam < WrapCase > {};

// Keys ( 0, 0 ) and ( 1, 10 ), linear.
TEST_P ( KGEAnimCurveWrap, AnswersTheValueAtTheWrappedTime ) {
	const WrapCase& c = GetParam ();
	Held < KGEAnimCurve > curve;
	SetKeys ( *curve, {{ 0.0f, 0.0f }, { 1.0f, 10.0f }});
	curve->SetWrapMode ( c.mMode );
	EXPECT_FLOAT_EQ ( curve->GetValue ( c.mTime ), c.mValue ) << "mode " << c.mMode << " time " << c.mTime;
}

INSTANTIATE_TEST_SUITE_P ( Modes, KGEAnimCurveWrap, ::testing::Values (
	WrapCase { KGEAnimCurveBase::CLAMP,     0.0f,       0.0f },
	WrapCase { KGEAnimCurveBase::CLAMP,     0.5f,       5.0f },
	WrapCase { KGEAnimCurveBase::CLAMP,     1.0f,       10.0f },     // key 0 with the whole span behind
	WrapCase { KGEAnimCurveBase::CLAMP,     -3.0f,      0.0f },
	WrapCase { KGEAnimCurveBase::CLAMP,     7.0f,       10.0f },
	WrapCase { KGEAnimCurveBase::WRAP,      2.5f,       5.0f },
	WrapCase { KGEAnimCurveBase::WRAP,      -0.25f,     7.5f },
	WrapCase { KGEAnimCurveBase::WRAP,      1.0f,       0.0f },      // a whole cycle is the start again
	WrapCase { KGEAnimCurveBase::MIRROR,    1.5f,       5.0f },
	WrapCase { KGEAnimCurveBase::MIRROR,    -0.25f,     2.5f },
	WrapCase { KGEAnimCurveBase::MIRROR,    1.25f,      7.5f },
	WrapCase { KGEAnimCurveBase::MIRROR,    2.25f,      2.5f },
	WrapCase { KGEAnimCurveBase::MIRROR,    1e30f,      0.0f },      // far beyond any integer: even
	WrapCase { KGEAnimCurveBase::APPEND,    1.5f,       15.0f },
	WrapCase { KGEAnimCurveBase::APPEND,    -0.5f,      -5.0f },
	WrapCase { KGEAnimCurveBase::APPEND,    2.25f,      22.5f },
	WrapCase { 9,                           0.5f,       0.0f },      // unknown modes map to the first key
	WrapCase { 9,                           -4.0f,      0.0f }
));

//----------------------------------------------------------------//
// A NaN time ends the lookup at once and answers as for a time outside the
// keys (the last key's sample), in every mode, without a cycle.
TEST ( KGEAnimCurve, ANaNTimeEndsTheLookup ) {
	Held < KGEAnimCurve > curve;
	SetKeys ( *curve, {{ 0.0f, 0.0f }, { 1.0f, 10.0f }, { 2.0f, 30.0f }});

	EXPECT_EQ ( curve->FindKey ( NaN ), -1 );
	for ( u32 mode : { 0u, 1u, 2u, 3u, 9u }) {
		curve->SetWrapMode ( mode );
		KGEAnimKeySpan span;
		curve->GetSpan ( span, NaN );
		EXPECT_EQ ( span.mKeyID, 2 ) << "mode " << mode;
		EXPECT_EQ ( span.mCycle, 0.0f );
		EXPECT_EQ ( curve->GetValue ( NaN ), 30.0f );
	}
}

//----------------------------------------------------------------//
struct FindCase {
	float       mTime;
	s32         mKey;
};

class KGEAnimCurveFindKey : public ::testing::TestWithParam < FindCase > {};

// Keys at 0, 1, 2 and 3.
TEST_P ( KGEAnimCurveFindKey, BisectsToTheKeyStartingTheSpan ) {
	Held < KGEAnimCurve > curve;
	SetKeys ( *curve, {{ 0.0f, 0.0f }, { 1.0f, 0.0f }, { 2.0f, 0.0f }, { 3.0f, 0.0f }});
	EXPECT_EQ ( curve->FindKey ( GetParam ().mTime ), GetParam ().mKey );
}

INSTANTIATE_TEST_SUITE_P ( Times, KGEAnimCurveFindKey, ::testing::Values (
	FindCase { -0.5f,   -1 },
	FindCase { 0.0f,    0 },
	FindCase { 0.5f,    0 },
	FindCase { 1.0f,    1 },
	FindCase { 2.0f,    2 },
	FindCase { 2.5f,    2 },
	FindCase { 3.0f,    2 },        // the last key's time lands on the key before it
	FindCase { 3.5f,    -1 }
));

//----------------------------------------------------------------//
// Times in the range come back exactly; the snap keeps float error out.
TEST ( KGEAnimCurve, WrappingKeepsTimesInTheRange ) {
	Held < KGEAnimCurve > curve;
	SetKeys ( *curve, {{ 0.1f, 0.0f }, { 0.7f, 1.0f }});
	float cycle = -1.0f;
	for ( u32 mode : { 0u, 1u, 2u, 3u }) {
		curve->SetWrapMode ( mode );
		EXPECT_EQ ( curve->WrapTime ( 0.3f, cycle ), 0.3f );
		EXPECT_EQ ( cycle, 0.0f );
	}
	curve->SetWrapMode ( KGEAnimCurveBase::APPEND );
	EXPECT_NEAR ( curve->WrapTime ( 1.6f, cycle ), 0.4f, 1e-5f );
	EXPECT_EQ ( cycle, 2.0f );
}

//----------------------------------------------------------------//
// A FLAT key holds its sample until the next key's time; the last key's
// stands from its own time on, and for every later time clamped to it.
TEST ( KGEAnimCurve, AFlatKeyHoldsItsSample ) {
	Held < KGEAnimCurve > curve;
	SetKeys ( *curve, {{ 0.0f, 0.0f }, { 1.0f, 10.0f }, { 2.0f, 20.0f }}, USEase::FLAT );
	EXPECT_EQ ( curve->GetValue ( 0.99f ), 0.0f );
	EXPECT_EQ ( curve->GetValue ( 1.0f ), 10.0f );
	EXPECT_EQ ( curve->GetValue ( 1.5f ), 10.0f );
	EXPECT_EQ ( curve->GetValue ( 2.0f ), 20.0f );
	EXPECT_EQ ( curve->GetValue ( 3.0f ), 20.0f );
}

//----------------------------------------------------------------//
// Keys at 0, 1, 1 and 2: the time 1 is the first key at 1; past it the
// span of the second key at 1 blends on.
TEST ( KGEAnimCurve, KeysAtOneTimeMakeAStep ) {
	Held < KGEAnimCurve > curve;
	SetKeys ( *curve, {{ 0.0f, 1.0f }, { 1.0f, 2.0f }, { 1.0f, 3.0f }, { 2.0f, 4.0f }});
	EXPECT_EQ ( curve->GetValue ( 1.0f ), 2.0f );
	EXPECT_FLOAT_EQ ( curve->GetValue ( 1.5f ), 3.5f );
	EXPECT_FLOAT_EQ ( curve->GetValue ( 0.5f ), 1.5f );
}

//----------------------------------------------------------------//
// One key: its sample at every time in every mode, never a cycle offset.
TEST ( KGEAnimCurve, ASingleKeyAnswersItsSampleEverywhere ) {
	Held < KGEAnimCurve > curve;
	SetKeys ( *curve, {{ 2.0f, 6.0f }});
	for ( u32 mode : { 0u, 1u, 2u, 3u, 9u }) {
		curve->SetWrapMode ( mode );
		for ( float time : { -5.0f, 2.0f, 3.5f, 100.0f }) {
			EXPECT_EQ ( curve->GetValue ( time ), 6.0f ) << "mode " << mode << " time " << time;
		}
	}
	EXPECT_EQ ( curve->GetLength (), 0.0f );

	KGEAttrValue delta;
	curve->GetDeltaBetween ( delta, 0.0f, 5.0f );
	EXPECT_EQ ( delta.GetValue ( -1.0f ), 0.0f );
}

//----------------------------------------------------------------//
// Without keys every answer is 0.
TEST ( KGEAnimCurve, NoKeysAnswerZero ) {
	Held < KGEAnimCurve > curve;
	curve->SetWrapMode ( KGEAnimCurveBase::APPEND );
	EXPECT_EQ ( curve->GetLength (), 0.0f );
	EXPECT_EQ ( curve->GetValue ( 1.0f ), 0.0f );
	EXPECT_EQ ( curve->FindKey ( 0.0f ), -1 );
	EXPECT_EQ ( curve->GetSample ( 0 ), 0.0f );

	KGEAttrValue value;
	curve->GetValueAt ( value, 3.0f );
	EXPECT_EQ ( value.GetValue ( -1.0f ), 0.0f );
	curve->GetDeltaBetween ( value, 0.0f, 3.0f );
	EXPECT_EQ ( value.GetValue ( -1.0f ), 0.0f );
}

//----------------------------------------------------------------//
TEST ( KGEAnimCurve, DeltasAreTheDifferenceOfTwoValues ) {
	Held < KGEAnimCurve > curve;
	SetKeys ( *curve, {{ 0.0f, 0.0f }, { 1.0f, 10.0f }});
	curve->SetWrapMode ( KGEAnimCurveBase::APPEND );

	KGEAttrValue delta;
	curve->GetDeltaBetween ( delta, 0.25f, 1.5f );
	EXPECT_FLOAT_EQ ( delta.GetValue ( 0.0f ), 12.5f );
	curve->GetDeltaBetween ( delta, 0.5f, 0.5f );
	EXPECT_EQ ( delta.GetValue ( -1.0f ), 0.0f );
}

//----------------------------------------------------------------//
// Keys out of order: nothing sorts them; a lookup still ends with some key.
TEST ( KGEAnimCurve, UnsortedKeysStillAnswer ) {
	Held < KGEAnimCurve > curve;
	SetKeys ( *curve, {{ 3.0f, 1.0f }, { 1.0f, 2.0f }, { 4.0f, 3.0f }, { 0.0f, 4.0f }, { 2.0f, 5.0f }});
	for ( u32 mode : { 0u, 1u, 2u, 3u }) {
		curve->SetWrapMode ( mode );
		for ( float time = -6.0f; time < 6.0f; time += 0.25f ) {
			KGEAnimKeySpan span;
			curve->GetSpan ( span, time );
			EXPECT_GE ( span.mKeyID, 0 );
			EXPECT_LT ( span.mKeyID, 5 );
			EXPECT_TRUE ( std::isfinite ( curve->GetValue ( time )));
		}
	}
}

//----------------------------------------------------------------//
// Setters ignore indices beyond the keys; new keys and samples are zeros.
TEST ( KGEAnimCurve, OutOfRangeIndicesAreIgnored ) {
	Held < KGEAnimCurve > curve;
	curve->ReserveKeys ( 2 );
	curve->SetKey ( 2, 5.0f, USEase::LINEAR, 1.0f );
	curve->SetSample ( 2, 5.0f );
	EXPECT_EQ ( curve->GetKey ( 1 ).mTime, 0.0f );
	EXPECT_EQ ( curve->GetKey ( 1 ).mMode, 0u );
	EXPECT_EQ ( curve->GetSample ( 1 ), 0.0f );
	EXPECT_EQ ( curve->GetSample ( 2 ), 0.0f );
}

//================================================================//
// as a node and from Lua
//================================================================//

class KGEAnimCurveTest : public CurvesFixture {};

//----------------------------------------------------------------//
// The time attribute, linked from another node, turns into the value
// attribute at the curve's update.
TEST_F ( KGEAnimCurveTest, TheTimeAttributeDrivesTheValue ) {

	Script ( R"(
		curve = KGEAnimCurve.new ()
		curve:reserveKeys ( 2 )
		curve:setKey ( 1, 0, 0, 3 )
		curve:setKey ( 2, 1, 10, 3 )
		clock = KGEScriptNode.new ()
		clock:reserveAttrs ( 1 )
		curve:setAttrLink ( KGEAnimCurve.ATTR_TIME, clock, 0 )
		clock:setAttr ( 0, 0.25 )
	)" );
	Update ();
	Script ( R"(
		assert ( curve:getAttr ( KGEAnimCurve.ATTR_TIME ) == 0.25 )
		assert ( curve:getAttr ( KGEAnimCurve.ATTR_VALUE ) == 2.5 )
		clock:setAttr ( 0, 0.75 )
	)" );
	Update ();
	EXPECT_EQ ( Text ( "curve:getAttr ( KGEAnimCurve.ATTR_VALUE )" ), "7.5" );
}

//----------------------------------------------------------------//
TEST_F ( KGEAnimCurveTest, ScriptsSetKeysAndReadValues ) {

	Script ( R"(
		local LINEAR = 3
		curve = KGEAnimCurve.new ()
		assert ( curve:getClassName () == 'KGEAnimCurve' )
		assert ( curve:getLength () == 0 and curve:getValueAtTime ( 2 ) == 0 )
		curve:reserveKeys ( 2 )
		curve:setKey ( 1, 0, 0, LINEAR )
		curve:setKey ( 2, 1, 10, LINEAR )
		assert ( curve:getLength () == 1 )
		assert ( curve:getValueAtTime ( 0.5 ) == 5 )
		assert ( curve:getValueAtTime ( 1 ) == 10 )
		assert ( curve:getValueAtTime ( -3 ) == 0 and curve:getValueAtTime ( 7 ) == 10 )
		curve:setWrapMode ( KGEAnimCurve.WRAP )
		assert ( curve:getValueAtTime ( 2.5 ) == 5 )
		curve:setWrapMode ( KGEAnimCurve.MIRROR )
		assert ( curve:getValueAtTime ( 1.5 ) == 5 and curve:getValueAtTime ( -0.25 ) == 2.5 )
		curve:setWrapMode ( KGEAnimCurve.APPEND )
		assert ( curve:getValueAtTime ( 1.5 ) == 15 and curve:getValueAtTime ( -0.5 ) == -5 )
		curve:setWrapMode ( 9 )
		assert ( curve:getValueAtTime ( 0.5 ) == 0 )
		assert ( curve:getValueAtTime ( 0 / 0 ) == 10 )
	)" );
}

//----------------------------------------------------------------//
// The default mode SMOOTH eases in and out; the weight blends towards linear.
TEST_F ( KGEAnimCurveTest, TheKeyModeAndWeightShapeTheSpan ) {

	Script ( R"(
		curve = KGEAnimCurve.new ()
		curve:reserveKeys ( 2 )
		curve:setKey ( 1, 0, 0 )
		curve:setKey ( 2, 1, 10 )
		smooth = curve:getValueAtTime ( 0.25 )
		curve:setKey ( 1, 0, 0, 7, 0 )
		linear = curve:getValueAtTime ( 0.25 )
	)" );
	EXPECT_EQ ( Text ( "smooth" ), "0.3125" );
	EXPECT_EQ ( Text ( "linear" ), "2.5" );
}

//----------------------------------------------------------------//
// Keys and samples from a table; an entry that is not { time, value } is
// skipped with a log line and its key stays unset.
TEST_F ( KGEAnimCurveTest, SetCurveSkipsMalformedEntries ) {

	Script ( R"(
		curve = KGEAnimCurve.new ()
		curve:setCurve ( 3, { { 0, 1 }, 'two', { 2, 3 }, { 3 }, { 4, '5' }, { 5, 6, 7 } } )
	)" );
	for ( int entry : { 2, 4, 5, 6 }) {
		EXPECT_TRUE ( Logged ( "entry " + std::to_string ( entry ) + " is not" )) << entry;
	}
	EXPECT_FALSE ( Logged ( "entry 1 " ));

	KGEAnimCurve* curve = Global < KGEAnimCurve >( "curve" );
	ASSERT_NE ( curve, nullptr );
	ASSERT_EQ ( curve->GetKeyCount (), 6u );
	EXPECT_EQ ( curve->GetKey ( 0 ).mMode, 3u );
	EXPECT_EQ ( curve->GetKey ( 0 ).mWeight, 1.0f );
	EXPECT_EQ ( curve->GetSample ( 0 ), 1.0f );
	EXPECT_EQ ( curve->GetKey ( 2 ).mTime, 2.0f );
	EXPECT_EQ ( curve->GetSample ( 2 ), 3.0f );
	EXPECT_EQ ( curve->GetKey ( 1 ).mTime, 0.0f );
	EXPECT_EQ ( curve->GetSample ( 1 ), 0.0f );
	EXPECT_EQ ( curve->GetKey ( 1 ).mMode, 0u ) << "unset";

	Script ( "curve:setCurve ( 3, {} )" );
	EXPECT_EQ ( curve->GetKeyCount (), 0u );
}

//----------------------------------------------------------------//
struct BadCall {
	const char*     mCall;
	const char*     mLogged;
};

class KGEAnimCurveBadInput : public CurvesFixture, public ::testing::WithParamInterface < BadCall > {};

// A curve with keys ( 0, 0 ) and ( 1, 10 ) is left as it was.
TEST_P ( KGEAnimCurveBadInput, IsRefusedWithALogLine ) {

	Script ( R"(
		curve = KGEAnimCurve.new ()
		curve:reserveKeys ( 2 )
		curve:setKey ( 1, 0, 0, 3 )
		curve:setKey ( 2, 1, 10, 3 )
	)" );
	Script ( GetParam ().mCall );
	EXPECT_TRUE ( Logged ( GetParam ().mLogged )) << GetParam ().mCall;
	Script ( "assert ( curve:getLength () == 1 and curve:getValueAtTime ( 0.5 ) == 5 )" );
}

INSTANTIATE_TEST_SUITE_P ( Calls, KGEAnimCurveBadInput, ::testing::Values (
	BadCall { "curve:setKey ( 3, 5, 5 )",               "Index 3 is out of acceptable range [1, 2]" },
	BadCall { "curve:setKey ( 0, 5, 5 )",               "Index 0 is out of acceptable range [1, 2]" },
	BadCall { "curve:setKey ( 1, '5', 5 )",             "mismatch" },
	BadCall { "curve:reserveKeys ( -1 )",               "out of range" },
	BadCall { "curve:setCurve ( 3, 'keys' )",           "mismatch" },
	BadCall { "curve.getValueAtTime ( KGENode.new (), 1 )", "Bad cast" }
));

//----------------------------------------------------------------//
TEST_F ( KGEAnimCurveTest, SetKeyWithoutKeysReportsNothingReserved ) {
	Script ( "curve = KGEAnimCurve.new () curve:setKey ( 1, 0, 1 )" );
	EXPECT_TRUE ( Logged ( "Nothing reserved" ));
}

//----------------------------------------------------------------//
// The three curves share the attribute ids and the wrap modes.
TEST_F ( KGEAnimCurveTest, TheCurveClassesShareTheirConstants ) {
	Script ( R"(
		for _, class in ipairs { KGEAnimCurveQuat, KGEAnimCurveVec } do
			assert ( class.ATTR_TIME == KGEAnimCurve.ATTR_TIME and class.ATTR_VALUE == KGEAnimCurve.ATTR_VALUE )
			assert ( class.CLAMP == 0 and class.WRAP == 1 and class.MIRROR == 2 and class.APPEND == 3 )
		end
		assert ( KGEAnimCurve.ATTR_TIME ~= KGEAnimCurve.ATTR_VALUE )
	)" );
	EXPECT_EQ ( KGENode::AttrIndex ( KGENode::AttrID < KGEAnimCurveBase >( KGEAnimCurveBase::ATTR_VALUE )), 1u );
}

} // namespace
