/*
 * Checks how an animation carries curve values to the attributes of its targets as time passes.
 * Links are reserved, then set with a curve, a target and an attribute; after that either a
 * started animation is stepped by the fixture or a script calls apply directly. An absolute link
 * writes the curve's value at the new time, while a relative one adds the change between two
 * times, so expected results follow from the curve and the step sizes. Further tests cover target
 * and curve lifetimes, refused arguments, a timer's key events and the limits on reserve counts.
 */
#include "support/CurvesFixture.h"
#include "uslscore/math/USEase.h"

namespace {

// Scripts get: transform, and curve ( keys ( 0, 0 ) and ( 1, 10 ), linear ).
class KGEAnimTest : public CurvesFixture {
protected:
	// The names set here are Lua globals, so later Script calls in a test can use them; a local
	// ends with its own chunk. The linear helper takes { time, value } pairs and sets each key
	// with mode 3.
	void SetUp () override {
		CurvesFixture::SetUp ();
		Script ( R"(
			X = KGETransform.ATTR_X_LOC
			Y = KGETransform.ATTR_Y_LOC
			function linear ( ... )
				local keys = { ... }
				local curve = KGEAnimCurve.new ()
				curve:reserveKeys ( #keys )
				for i, key in ipairs ( keys ) do curve:setKey ( i, key [ 1 ], key [ 2 ], 3 ) end
				return curve
			end
			transform = KGETransform.new ()
			curve = linear ({ 0, 0 }, { 1, 10 })
		)" );
	}

	// Compares as Lua prints the number. The tests use steps and values that floats hold exactly,
	// so texts such as "2.5" are stable.
	std::string X () { return Text ( "transform:getAttr ( X )" ); }
};

//----------------------------------------------------------------//
// Absolutely: the attribute takes the curve's value at each new time.
TEST_F ( KGEAnimTest, AnAbsoluteLinkSetsTheAttributeEveryStep ) {

	// Starting at 100 shows that an absolute link replaces the old value: the first update already
	// brings it to 0.
	Script ( R"(
		transform:setAttr ( X, 100 )
		anim = KGEAnim.new ()
		anim:reserveLinks ( 1 )
		anim:setLink ( 1, curve, transform, X )
		anim:start ()
	)" );
	Step ( 0.25f );
	EXPECT_EQ ( X (), "0" ) << "the first update of a new action has no step: the value at the start";
	Step ( 0.25f );
	EXPECT_EQ ( X (), "2.5" );
	Step ( 0.25f );
	EXPECT_EQ ( X (), "5" );
	// The time goes from 0.5 to 1, the end of the span, where the curve reaches 10.
	Step ( 0.5f );
	EXPECT_EQ ( X (), "10" );
	EXPECT_EQ ( Text ( "anim:isActive ()" ), "false" ) << "a NORMAL timer stops at its span's end";
	// The world location is worked out by the transform's own update, so the attribute alone would
	// not prove that update ran. The table keeps the first of the returned coordinates.
	EXPECT_EQ ( Text ( "({ transform:getWorldLoc () }) [ 1 ]" ), "10" ) << "the target's update was scheduled";
}

//----------------------------------------------------------------//
// Relatively: each step adds the curve's change; two animations add up.
TEST_F ( KGEAnimTest, RelativeLinksAddTheirChanges ) {

	// The second curve falls from 0 to -4, so the two changes partly cancel and a lost one would
	// show in the sum.
	Script ( R"(
		transform:setAttr ( X, 100 )
		function relative ( curve )
			local anim = KGEAnim.new ()
			anim:reserveLinks ( 1 )
			anim:setLink ( 1, curve, transform, X, true )
			anim:start ()
			return anim
		end
		a = relative ( curve )
		b = relative ( linear ({ 0, 0 }, { 1, -4 }))
	)" );
	Step ( 0.25f );
	EXPECT_EQ ( X (), "100" );
	// Over the first 0.25 the curves change by 2.5 and -1: 100 + 1.5 = 101.5.
	Step ( 0.25f );
	EXPECT_EQ ( X (), "101.5" );
	// The remaining 0.75 adds 7.5 - 3 = 4.5, which makes 106.
	Step ( 0.75f );
	EXPECT_EQ ( X (), "106" );
}

//----------------------------------------------------------------//
// A continuing timer's time keeps growing, so an APPEND curve goes on
// accumulating cycle after cycle.
TEST_F ( KGEAnimTest, AContinuingAnimationKeepsAppending ) {

	Script ( R"(
		curve:setWrapMode ( KGEAnimCurve.APPEND )
		anim = KGEAnim.new ()
		anim:reserveLinks ( 1 )
		anim:setLink ( 1, curve, transform, X, true )
		anim:setMode ( KGETimer.CONTINUE )
		anim:start ()
	)" );
	// The first update of a new action takes no time, so it is spent on a step of zero before the
	// loop.
	Step ( 0.0f );
	// Five steps of 0.5 reach time 2.5. Each adds 5, also across the cycle ends at 1 and 2, for 25
	// in all.
	for ( int i = 0; i < 5; ++i ) {
		Step ( 0.5f );
	}
	EXPECT_EQ ( X (), "25" );
}

//----------------------------------------------------------------//
// Vector and rotation curves drive the transform's vector attributes.
TEST_F ( KGEAnimTest, VectorAndRotationCurvesDriveATransform ) {

	Script ( R"(
		local move = KGEAnimCurveVec.new ()
		move:reserveKeys ( 2 )
		move:setKey ( 1, 0, 0, 0, 0, 3 )
		move:setKey ( 2, 2, 4, 8, 2, 3 )
		local turn = KGEAnimCurveQuat.new ()
		turn:reserveKeys ( 2 )
		turn:setKey ( 1, 0, 0, 0, 0, 3 )
		turn:setKey ( 2, 2, 0, 0, 90, 3 )
		anim = KGEAnim.new ()
		anim:reserveLinks ( 2 )
		anim:setLink ( 1, move, transform, KGETransform.ATTR_TRANSLATE )
		anim:setLink ( 2, turn, transform, KGETransform.ATTR_ROTATE_QUAT )
		anim:start ()
	)" );
	// This first step does not advance the animation. The next one brings it to time 1, the middle
	// of both curves; had the 0.5 counted, x would be 3 instead of 2.
	Step ( 0.5f );
	Step ( 1.0f );
	// The location is compared exactly, but the angle has a tolerance because it is read back from
	// a quaternion.
	Script ( R"(
		local function near ( a, b ) return math.abs ( a - b ) < 1e-3 end
		local x, y, z = transform:getAttr ( X ), transform:getAttr ( Y ), transform:getAttr ( KGETransform.ATTR_Z_LOC )
		assert ( x == 2 and y == 4 and z == 1, x .. ' ' .. y .. ' ' .. z )
		local rz = transform:getAttr ( KGETransform.ATTR_Z_ROT )
		assert ( near ( rz, 45 ), rz )
	)" );
}

//----------------------------------------------------------------//
// In link order: an absolute link overrides a relative change before it; a
// relative link adds to the value an absolute link just set.
TEST_F ( KGEAnimTest, LinksOnOneAttributeApplyInOrder ) {

	// On X the relative link makes 100.5, then the absolute one writes 5. On Y the absolute link
	// writes 5 first, then the relative one adds 0.5.
	Script ( R"(
		transform:setAttr ( X, 100 )
		transform:setAttr ( Y, 100 )
		local ramp = linear ({ 0, 0 }, { 1, 1 })
		anim = KGEAnim.new ()
		anim:reserveLinks ( 4 )
		anim:setLink ( 1, ramp, transform, X, true )
		anim:setLink ( 2, curve, transform, X, false )
		anim:setLink ( 3, curve, transform, Y, false )
		anim:setLink ( 4, ramp, transform, Y, true )
		anim:apply ( 0, 0.5 )
		assert ( transform:getAttr ( X ) == 5 )
		assert ( transform:getAttr ( Y ) == 5.5 )
	)" );
}

//----------------------------------------------------------------//
// The span follows the longest curve linked so far.
TEST_F ( KGEAnimTest, TheLengthIsTheLongestCurve ) {

	// The shorter curve is linked second, so a length taken from the latest link would fail.
	Script ( R"(
		anim = KGEAnim.new ()
		assert ( anim:getLength () == 0 )
		anim:reserveLinks ( 2 )
		anim:setLink ( 1, linear ({ 0, 0 }, { 5, 1 }), transform, X )
		anim:setLink ( 2, linear ({ 1, 0 }, { 3, 1 }), transform, Y )
		assert ( anim:getLength () == 5 )
	)" );
	KGEAnim* anim = Global < KGEAnim >( "anim" );
	ASSERT_NE ( anim, nullptr );
	EXPECT_EQ ( anim->GetLength (), 5.0f ) << "the timer's span";
}

//----------------------------------------------------------------//
// One time sets absolute links only; two times add relative changes. A
// single-key curve's change is nothing.
TEST_F ( KGEAnimTest, ApplyWithOneTimeOrTwo ) {

	// With one time, Y takes the curve's value 5 and X stays. With 0 and 1, X gains 10 and Y takes
	// the value at the second time, 10. The single key's sample is 50, so Z would move if the
	// sample were used in place of the change.
	Script ( R"(
		transform:setAttr ( X, 100 )
		transform:setAttr ( Y, 100 )
		local still = KGEAnimCurve.new ()
		still:reserveKeys ( 1 )
		still:setKey ( 1, 0, 50 )
		anim = KGEAnim.new ()
		anim:reserveLinks ( 3 )
		anim:setLink ( 1, curve, transform, X, true )
		anim:setLink ( 2, curve, transform, Y, false )
		anim:setLink ( 3, still, transform, KGETransform.ATTR_Z_LOC, true )
		anim:apply ( 0.5 )
		assert ( transform:getAttr ( X ) == 100 and transform:getAttr ( Y ) == 5 )
		anim:apply ( 0, 1 )
		assert ( transform:getAttr ( X ) == 110 and transform:getAttr ( Y ) == 10 )
		assert ( transform:getAttr ( KGETransform.ATTR_Z_LOC ) == 0 )
	)" );
}

//----------------------------------------------------------------//
// A collected target is skipped; the link stays without a target.
TEST_F ( KGEAnimTest, ACollectedTargetIsSkipped ) {

	// Nothing in the script refers to the first target besides the link, so the collection below
	// can take it. The second link comes after it to show that a missing target does not end the
	// pass.
	Script ( R"(
		anim = KGEAnim.new ()
		anim:reserveLinks ( 2 )
		anim:setLink ( 1, curve, KGETransform.new (), X )
		anim:setLink ( 2, curve, transform, X )
		anim:start ()
	)" );
	// Collects after the start but before the first update, so the animation meets the missing
	// target while running.
	ForceCollect ();
	Step ( 0.0f );
	Step ( 0.5f );
	EXPECT_EQ ( X (), "5" );
	EXPECT_EQ ( LuaReports::Errors ().size (), 0u ) << ReportedErrors ();
}

//----------------------------------------------------------------//
// The animation holds its curves until the links are dropped.
TEST_F ( KGEAnimTest, ReservingDropsTheLinksAndTheirCurves ) {

	Held < KGEAnimCurve > curve;
	Held < KGETransform > transform;
	Held < KGEAnim > anim;
	anim->ReserveLinks ( 2 );
	anim->SetLink ( 0, &*curve, &*transform, KGENode::AttrID < KGETransform >( KGETransform::ATTR_X_LOC ), false );
	anim->SetLink ( 1, &*curve, &*transform, KGENode::AttrID < KGETransform >( KGETransform::ATTR_Y_LOC ), true );
	// One reference is the test's own and one belongs to each of the two links.
	EXPECT_EQ ( curve->GetRefCount (), 3u );

	// Reserving does not keep the links that would still fit: both references go, though the new
	// count is 1.
	anim->ReserveLinks ( 1 );
	EXPECT_EQ ( curve->GetRefCount (), 1u );
	EXPECT_EQ ( anim->GetLinkCount (), 1u );

	// Key 0 keeps its zeros, so the curve now rises from 0 to 10. Were the old absolute link on X
	// still there, the call below would set X to 10.
	curve->ReserveKeys ( 2 );
	curve->SetKey ( 1, 1.0f, USEase::LINEAR, 1.0f );
	curve->SetSample ( 1, 10.0f );
	anim->ApplyDelta ( 0.0f, 1.0f );
	EXPECT_EQ ( transform->GetLoc ().mX, 0.0f ) << "the new link is empty";
}

//----------------------------------------------------------------//
struct BadCall {
	const char*     mCall;
	const char*     mLogged;    // empty: refused silently
};

// Derives from KGEAnimTest so that the calls can name its globals curve, transform and X.
// WithParamInterface adds the parameter without a second test base class.
class KGEAnimBadInput : public KGEAnimTest, public ::testing::WithParamInterface < BadCall > {};

// The animation's one link stays empty and nothing moves.
TEST_P ( KGEAnimBadInput, ChangesNothing ) {

	Script ( "anim = KGEAnim.new () anim:reserveLinks ( 1 )" );
	Script ( GetParam ().mCall );
	EXPECT_TRUE ( Logged ( GetParam ().mLogged )) << GetParam ().mCall;
	// Had the link been set, the length would be 1 and X would take 10 at time 1.
	Script ( R"(
		assert ( anim:getLength () == 0 )
		anim:apply ( 1 )
		assert ( transform:getAttr ( X ) == 0 )
	)" );
}

// The indices 2 and 0 lie on either side of the one reserved link. Other cases pass an attribute
// of another class, a class table in place of an instance, an object of the wrong class, and
// values of the wrong Lua type.
INSTANTIATE_TEST_SUITE_P ( Calls, KGEAnimBadInput, ::testing::Values (
	BadCall { "anim:setLink ( 2, curve, transform, X )",                        "" },
	BadCall { "anim:setLink ( 0, curve, transform, X )",                        "" },
	BadCall { "anim:setLink ( 1, curve, transform, KGEAnimCurve.ATTR_TIME )",   "" },
	BadCall { "anim:setLink ( 1, curve, transform, 0x3fffffff )",               "" },
	BadCall { "anim:setLink ( 1, curve, KGEAnimCurve, X )",                     "" },
	BadCall { "anim:setLink ( 1, curve, KGEAction.new (), X )",                 "Bad cast" },
	BadCall { "anim:setLink ( 1, curve, transform, 'x' )",                      "mismatch" },
	BadCall { "anim:setLink ( 1, curve, 'x', X )",                              "mismatch" },
	BadCall { "anim:reserveLinks ( -2 )",                                       "out of range" }
));

//----------------------------------------------------------------//
// A link whose curve argument is no curve has no curve: it moves nothing.
TEST_F ( KGEAnimTest, ALinkWithoutACurveMovesNothing ) {
	// A transform stands in the curve's place. The link is absolute, so a value of zero written
	// for the missing curve would turn the 3 into 0.
	Script ( R"(
		anim = KGEAnim.new ()
		anim:reserveLinks ( 1 )
		anim:setLink ( 1, transform, transform, X )
		transform:setAttr ( X, 3 )
		anim:apply ( 0, 1 )
		assert ( transform:getAttr ( X ) == 3 )
	)" );
}

//----------------------------------------------------------------//
// A timer given a float curve reports the keys it passes with their samples.
TEST_F ( KGEAnimTest, ATimerReportsTheKeysOfItsCurve ) {
	// The keys sit inside the span of 2, away from its ends and from the step boundaries, so each
	// falls within one step.
	Script ( R"(
		heard = {}
		timer = KGETimer.new ()
		timer:setSpan ( 2 )
		timer:setCurve ( linear ({ 0.5, 3 }, { 1.5, 7 }))
		timer:setListener ( KGETimer.EVENT_TIMER_KEYFRAME, function ( self, key, times, time, value )
			table.insert ( heard, key .. '@' .. time .. '=' .. value )
		end )
		timer:start ()
	)" );
	// After the zero step, the first second passes the key at 0.5 and the next the key at 1.5. The
	// listener gets key indices from 1 and the key's own time, not the time of the update.
	Step ( 0.0f );
	Step ( 1.0f );
	Step ( 1.0f );
	EXPECT_EQ ( Text ( "table.concat ( heard, ' ' )" ), "1@0.5=3 2@1.5=7" );
}

} // namespace

namespace {

//----------------------------------------------------------------//
// Reserve counts from scripts stop at each class's limit: beyond it (or not
// a count at all) the call is refused with the count's log line, and nothing
// is allocated; the limit itself is taken.
TEST_F ( KGEAnimTest, ReserveCountsStopAtTheClassLimit ) {

	struct Case {
		const char*     mCall;
		const char*     mLogged;        // null: taken
	};
	// Counts are logged with six significant digits, so 4294967295 reads 4.29497e+09 and 2^20 + 1
	// = 1048577 reads 1.04858e+06. Each limit is tried together with a count just above it, except
	// for links, where far larger and negative counts are refused.
	const Case cases [] = {
		{ "KGEScriptNode.new ():reserveAttrs ( 4294967295 )",   "Count 4.29497e+09 is out of range [0, 65536]; nothing reserved" },
		{ "KGEScriptNode.new ():reserveAttrs ( 65537 )",        "Count 65537 is out of range [0, 65536]; nothing reserved" },
		{ "KGEScriptNode.new ():reserveAttrs ( math.huge )",    "Count inf is out of range [0, 65536]; nothing reserved" },
		{ "KGEScriptNode.new ():reserveAttrs ( 65536 )",        nullptr },
		{ "KGEAnim.new ():reserveLinks ( 2^32 - 1 )",           "Count 4.29497e+09 is out of range [0, 65536]; nothing reserved" },
		{ "KGEAnim.new ():reserveLinks ( -1 )",                 "Count -1 is out of range [0, 65536]; nothing reserved" },
		{ "KGEAnim.new ():reserveLinks ( 65536 )",              nullptr },
		{ "KGEAnimCurve.new ():reserveKeys ( 2^32 - 1 )",       "Count 4.29497e+09 is out of range [0, 1048576]; nothing reserved" },
		{ "KGEAnimCurve.new ():reserveKeys ( 2^20 + 1 )",       "Count 1.04858e+06 is out of range [0, 1048576]; nothing reserved" },
		{ "KGEAnimCurve.new ():reserveKeys ( 2^20 )",           nullptr },
	};
	for ( const Case& test : cases ) {
		// Clears earlier reports so that the count below belongs to this call.
		LuaReports::Errors ().clear ();
		Script ( test.mCall );
		if ( test.mLogged ) {
			// Asserts rather than expects, because the next line reads the first report and needs
			// it to exist.
			ASSERT_EQ ( LuaReports::Errors ().size (), 1u ) << test.mCall;
			EXPECT_EQ ( LuaReports::Errors ()[ 0 ].mMessage, test.mLogged ) << test.mCall;
		}
		else {
			EXPECT_TRUE ( LuaReports::Errors ().empty ()) << test.mCall;
		}
	}
}

} // namespace
