/*
 * Checks that vector and rotation curves find their spans and wrap times alike, and differ just in
 * how two samples blend, subtract and repeat. The C++ tests fill a curve by reserving keys, then
 * setting times and samples, and compare its values and deltas with results worked out by hand or
 * by quaternion arithmetic. The script tests drive the same curves from Lua, where rotations go in
 * and come out as Euler angles. The last test reads the value attribute directly.
 */
#include "support/CurvesFixture.h"
#include "uslscore/math/USEase.h"

namespace {

const KGEAttrVec3D ZERO_VEC = { 0.0f, 0.0f, 0.0f };

void ExpectVec ( const KGEAttrVec3D& v, float x, float y, float z ) {
	EXPECT_FLOAT_EQ ( v.mX, x );
	EXPECT_FLOAT_EQ ( v.mY, y );
	EXPECT_FLOAT_EQ ( v.mZ, z );
}

// Compares components, not rotations: q and -q turn alike but would fail here. The tolerance is
// absolute because components near zero leave no room for a relative one.
void ExpectQuat ( const USQuaternion& q, const USQuaternion& expected ) {
	EXPECT_NEAR ( q.mW, expected.mW, 1e-6f );
	EXPECT_NEAR ( q.mX, expected.mX, 1e-6f );
	EXPECT_NEAR ( q.mY, expected.mY, 1e-6f );
	EXPECT_NEAR ( q.mZ, expected.mZ, 1e-6f );
}

USQuaternion FromEuler ( float x, float y, float z ) {
	USQuaternion q;
	q.FromEuler ( x, y, z );
	return q;
}

//----------------------------------------------------------------//
// Keys ( 0, ( 0, 10, -2 )) and ( 2, ( 4, 20, 2 )), linear.
class KGEAnimCurveVecTest : public ::testing::Test {
protected:
	Held < KGEAnimCurveVec > mCurve;
	// Keys are reserved first because the setters ignore indices beyond the reserved count.
	void SetUp () override {
		mCurve->ReserveKeys ( 2 );
		mCurve->SetKey ( 0, 0.0f, USEase::LINEAR, 1.0f );
		mCurve->SetKey ( 1, 2.0f, USEase::LINEAR, 1.0f );
		mCurve->SetSample ( 0, { 0.0f, 10.0f, -2.0f });
		mCurve->SetSample ( 1, { 4.0f, 20.0f, 2.0f });
	}
};

//----------------------------------------------------------------//
TEST_F ( KGEAnimCurveVecTest, ComponentsBlendAlike ) {
	// Time 1 is halfway through the span of 2, so x = 0 + 4 * 0.5 = 2, y = 10 + 10 * 0.5 = 15 and
	// z = -2 + 4 * 0.5 = 0.
	ExpectVec ( mCurve->GetValue ( 1.0f ), 2.0f, 15.0f, 0.0f );
	ExpectVec ( mCurve->GetValue ( 2.0f ), 4.0f, 20.0f, 2.0f );
	ExpectVec ( mCurve->GetValue ( -1.0f ), 0.0f, 10.0f, -2.0f );
	mCurve->SetWrapMode ( KGEAnimCurveBase::MIRROR );
	// Time 3 lies 1 past the end, so the mirrored cycle runs back to time 1.
	ExpectVec ( mCurve->GetValue ( 3.0f ), 2.0f, 15.0f, 0.0f );
	mCurve->SetWrapMode ( KGEAnimCurveBase::APPEND );
	// Time 5 is two whole cycles of 2 plus 1: ( 2, 15, 0 ) at time 1 plus twice the range ( 4, 10,
	// 4 ).
	ExpectVec ( mCurve->GetValue ( 5.0f ), 10.0f, 35.0f, 8.0f );
	ExpectVec ( mCurve->GetValueRange (), 4.0f, 10.0f, 4.0f );

	KGEAttrValue delta;
	// APPEND is still set, so the cycle offsets count: ( 10, 35, 8 ) at 5 less ( 2, 15, 0 ) at 1.
	mCurve->GetDeltaBetween ( delta, 1.0f, 5.0f );
	ExpectVec ( delta.GetValue ( ZERO_VEC ), 8.0f, 20.0f, 8.0f );
}

//----------------------------------------------------------------//
TEST ( KGEAnimCurveVec, WithoutKeysTheZeroVector ) {
	Held < KGEAnimCurveVec > curve;
	ExpectVec ( curve->GetValue ( 1.0f ), 0.0f, 0.0f, 0.0f );
	KGEAttrValue value;
	curve->GetValueAt ( value, 2.0f );
	EXPECT_TRUE ( value.IsType < KGEAttrVec3D >());
	// The fallback is all ones, so zeros here must come from the stored value.
	ExpectVec ( value.GetValue ( KGEAttrVec3D { 1.0f, 1.0f, 1.0f }), 0.0f, 0.0f, 0.0f );
}

//----------------------------------------------------------------//
// Rotations blend along the arc between the keys.
TEST ( KGEAnimCurveQuat, RotationsBlendSpherically ) {
	Held < KGEAnimCurveQuat > curve;
	curve->ReserveKeys ( 2 );
	curve->SetKey ( 0, 0.0f, USEase::LINEAR, 1.0f );
	curve->SetKey ( 1, 1.0f, USEase::LINEAR, 1.0f );
	curve->SetSample ( 0, 0.0f, 0.0f, 0.0f );
	curve->SetSample ( 1, 0.0f, 0.0f, 90.0f );

	ExpectQuat ( curve->GetValue ( 0.5f ), FromEuler ( 0.0f, 0.0f, 45.0f ));
	ExpectQuat ( curve->GetValue ( 1.0f ), FromEuler ( 0.0f, 0.0f, 90.0f ));

	// APPEND adds whole ranges component-wise, unnormalized.
	curve->SetWrapMode ( KGEAnimCurveBase::APPEND );
	// Time 2.5 is two cycles plus 0.5: the 45 rotation plus twice the difference between the last
	// and first samples.
	USQuaternion expected = FromEuler ( 0.0f, 0.0f, 45.0f );
	USQuaternion range = FromEuler ( 0.0f, 0.0f, 90.0f );
	range.Sub ( FromEuler ( 0.0f, 0.0f, 0.0f ));
	range.Scale ( 2.0f );
	expected.Add ( range );
	ExpectQuat ( curve->GetValue ( 2.5f ), expected );

	KGEAttrValue delta;
	// Both times lie in cycle 0, so no range is added. The delta is a plain component difference,
	// not a rotation that could be applied by itself.
	curve->GetDeltaBetween ( delta, 0.0f, 0.5f );
	USQuaternion change = FromEuler ( 0.0f, 0.0f, 45.0f );
	change.Sub ( FromEuler ( 0.0f, 0.0f, 0.0f ));
	ExpectQuat ( delta.GetValue ( USQuaternion {}), change );
}

//----------------------------------------------------------------//
// The zero quaternion without keys, and for the change over a single key.
TEST ( KGEAnimCurveQuat, ZeroesAreAllZero ) {
	Held < KGEAnimCurveQuat > curve;
	// All four components are zero, unlike the identity, whose w is 1.
	const USQuaternion zero = { 0.0f, 0.0f, 0.0f, 0.0f };
	ExpectQuat ( curve->GetValue ( 0.0f ), zero );

	curve->ReserveKeys ( 1 );
	// The sample is a real rotation, so the zeros below come from the difference and not from an
	// empty curve.
	curve->SetSample ( 0, 0.0f, 0.0f, 30.0f );
	KGEAttrValue delta;
	curve->GetDeltaBetween ( delta, 0.0f, 1.0f );
	ExpectQuat ( delta.GetValue ( FromEuler ( 1.0f, 2.0f, 3.0f )), zero );
	ExpectQuat ( curve->GetValueRange (), zero );
}

//================================================================//
// from Lua
//================================================================//

class KGEAnimCurveQuatVecScript : public CurvesFixture {};

//----------------------------------------------------------------//
TEST_F ( KGEAnimCurveQuatVecScript, ScriptsSetAnglesAndReadThemBack ) {

	// Script indices start at 1, and the arguments are index, time, three angles and mode 3 for
	// linear. The angles pass through a quaternion on the way, hence the tolerance. Time 2 is past
	// the end and clamps to the last key.
	Script ( R"(
		local function near ( a, b ) return math.abs ( a - b ) < 1e-4 end
		curve = KGEAnimCurveQuat.new ()
		assert ( curve:getClassName () == 'KGEAnimCurveQuat' )
		local x, y, z = curve:getValueAtTime ( 1 )
		assert ( x == 0 and y == 0 and z == 0 )
		curve:reserveKeys ( 2 )
		curve:setKey ( 1, 0, 0, 0, 0, 3 )
		curve:setKey ( 2, 1, 0, 0, 90, 3 )
		x, y, z = curve:getValueAtTime ( 0.5 )
		assert ( near ( x, 0 ) and near ( y, 0 ) and near ( z, 45 ), x .. ' ' .. y .. ' ' .. z )
		x, y, z = curve:getValueAtTime ( 2 )
		assert ( near ( z, 90 ))
	)" );
}

//----------------------------------------------------------------//
TEST_F ( KGEAnimCurveQuatVecScript, ScriptsSetVectorsAndReadThemBack ) {

	// WRAP takes time 3 back to 3 - 2 = 1, the middle of the span.
	Script ( R"(
		curve = KGEAnimCurveVec.new ()
		local x, y, z = curve:getValueAtTime ( 1 )
		assert ( x == 0 and y == 0 and z == 0 )
		curve:reserveKeys ( 2 )
		curve:setKey ( 1, 0, 0, 10, -2, 3 )
		curve:setKey ( 2, 2, 4, 20, 2, 3 )
		curve:setWrapMode ( KGEAnimCurveVec.WRAP )
		x, y, z = curve:getValueAtTime ( 3 )
		assert ( x == 2 and y == 15 and z == 0 )
		assert ( curve:getLength () == 2 )
	)" );

	Script ( "curve:setKey ( 3, 0, 1, 1, 1 )" );
	EXPECT_TRUE ( Logged ( "Index 3 is out of acceptable range [1, 2]" ));
	// The bad component comes after valid ones; the read at time 0 shows that none of them was
	// stored.
	Script ( "curve:setKey ( 1, 0, 1, 'y', 1 )" );
	EXPECT_TRUE ( Logged ( "mismatch" ));
	Script ( "local x, y, z = curve:getValueAtTime ( 0 ) assert ( x == 0 and y == 10 and z == -2 )" );
}

//----------------------------------------------------------------//
// The value attribute carries the curve's own type.
TEST_F ( KGEAnimCurveQuatVecScript, TheValueAttributeCarriesItsType ) {

	Held < KGEAnimCurveVec > curve;
	curve->ReserveKeys ( 1 );
	curve->SetSample ( 0, { 1.0f, 2.0f, 3.0f });
	// The value attribute is filled at the curve's update, so setting the sample alone would not
	// show in it.
	curve->ForceUpdate ();

	KGEAttrValue value;
	EXPECT_TRUE ( curve->ApplyAttr ( KGENode::AttrID < KGEAnimCurveBase >( KGEAnimCurveBase::ATTR_VALUE ), value, ATTR_OP_GET ));
	ExpectVec ( value.GetValue ( ZERO_VEC ), 1.0f, 2.0f, 3.0f );
	// The curve has two attributes, with the value at index 1, so index 2 is the first one
	// refused.
	EXPECT_FALSE ( curve->ApplyAttr ( KGENode::AttrID < KGEAnimCurveBase >( 2 ), value, ATTR_OP_GET ));
	EXPECT_FALSE ( curve->ApplyAttr ( KGENode::NULL_ATTR, value, ATTR_OP_CHECK ));

	Held < KGEAnimCurveQuat > quat;
	// This curve was never updated: its attribute still holds the identity, whereas GetValue
	// without keys answers all zeros.
	EXPECT_TRUE ( quat->ApplyAttr ( KGENode::AttrID < KGEAnimCurveBase >( KGEAnimCurveBase::ATTR_VALUE ), value, ATTR_OP_GET ));
	ExpectQuat ( value.GetValue ( USQuaternion {}), USQuaternion { 1.0f, 0.0f, 0.0f, 0.0f });
}

} // namespace
