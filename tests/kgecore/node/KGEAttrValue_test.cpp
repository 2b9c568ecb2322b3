/*
 * Checks how an attribute value combines with what an attribute holds: each Apply call takes the
 * attribute's current content, an operation and flags, and returns what the attribute should hold
 * next. The value may carry something of one type, which add and set use only when the types
 * match, while get fills it from the attribute. Type numbers, which tell types apart, are checked
 * first.
 */
#include "kgecore/node/KGEAttrValue.h"

#include <gtest/gtest.h>

namespace {

//----------------------------------------------------------------//
TEST ( USTypeOrdinal, TypesGetDistinctNonZeroNumbersOnce ) {
	u32 first = USTypeOrdinal::Get < float >();
	u32 second = USTypeOrdinal::Get < double >();
	EXPECT_NE ( first, 0u );
	EXPECT_NE ( first, second );
	// Asking again after double got its number shows that float keeps its own.
	EXPECT_EQ ( USTypeOrdinal::Get < float >(), first );
}

//----------------------------------------------------------------//
struct FloatCase {
	u32         mOp;
	bool        mCarries;       // the value carries a float of 2
	float       mResult;
	bool        mCarriesAfter;  // a float is carried afterwards
	float       mCarriedAfter;
};

class KGEAttrValueFloat : public ::testing::TestWithParam < FloatCase > {};

// The attribute holds 5.
TEST_P ( KGEAttrValueFloat, AppliesTheOperation ) {
	const FloatCase& c = GetParam ();
	KGEAttrValue value;
	if ( c.mCarries ) {
		value.SetValue ( 2.0f );
	}
	// With 5 held and 2 carried, add gives 5 + 2 = 7, set gives 2, and check or the unknown
	// operation 99 gives back 5.
	EXPECT_EQ ( value.ApplyFloat ( 5.0f, c.mOp, ATTR_FLAG_READ ), c.mResult );
	// The flags passed in are kept whatever the operation, even an unknown one.
	EXPECT_EQ ( value.GetFlags (), ATTR_FLAG_READ );
	EXPECT_EQ ( value.IsType < float >(), c.mCarriesAfter );
	// -1 is the fallback returned when no float is carried, so it pairs with false in
	// mCarriesAfter.
	EXPECT_EQ ( value.GetValue ( -1.0f ), c.mCarriedAfter );
}

INSTANTIATE_TEST_SUITE_P ( Ops, KGEAttrValueFloat, ::testing::Values (
	FloatCase { ATTR_OP_ADD,    true,   7.0f,   true,   2.0f },
	FloatCase { ATTR_OP_ADD,    false,  5.0f,   false,  -1.0f },     // no value adds nothing
	FloatCase { ATTR_OP_GET,    false,  5.0f,   true,   5.0f },
	FloatCase { ATTR_OP_SET,    true,   2.0f,   true,   2.0f },
	FloatCase { ATTR_OP_SET,    false,  5.0f,   false,  -1.0f },
	FloatCase { ATTR_OP_CHECK,  true,   5.0f,   true,   2.0f },
	FloatCase { 99,             true,   5.0f,   true,   2.0f }
));

//----------------------------------------------------------------//
// A carried value of another type changes nothing.
TEST ( KGEAttrValue, AddingAFloatToAVectorLeavesIt ) {
	KGEAttrValue value;
	value.SetValue ( 1.5f );
	KGEAttrVec3D vec { 1.0f, 2.0f, 3.0f };
	KGEAttrVec3D sum = value.ApplyVector ( vec, ATTR_OP_ADD, ATTR_FLAG_WRITE );
	EXPECT_EQ ( sum.mX, 1.0f );
	EXPECT_EQ ( sum.mY, 2.0f );
	EXPECT_EQ ( sum.mZ, 3.0f );
	// Set can't use the carried float either, so the vector passed in comes back.
	EXPECT_EQ ( value.ApplyVector ( vec, ATTR_OP_SET, ATTR_FLAG_WRITE ).mZ, 3.0f );
}

//----------------------------------------------------------------//
TEST ( KGEAttrValue, QuaternionsAddComponentWise ) {
	KGEAttrValue value;
	USQuaternion q;
	q.Set ( 1.0f, 2.0f, 3.0f, 4.0f );
	value.SetValue ( q );
	// q is both carried and held, so each component doubles: mW from 1 to 2, mZ from 4 to 8.
	USQuaternion sum = value.ApplyQuaternion ( q, ATTR_OP_ADD, ATTR_FLAG_READ );
	EXPECT_EQ ( sum.mW, 2.0f );
	EXPECT_EQ ( sum.mZ, 8.0f );
}

//----------------------------------------------------------------//
TEST ( KGEAttrValue, PointersAreHandedOutAndTakenOnlyWithTheirType ) {
	float a = 1.0f;
	float b = 2.0f;
	int other = 3;

	KGEAttrValue value;
	EXPECT_EQ ( value.ApplyPointer ( &a, ATTR_OP_GET, ATTR_FLAG_READ ), &a );
	EXPECT_EQ ( value.GetValue < float* >( nullptr ), &a );
	// The get above stored &a, so set answers that and not &b.
	EXPECT_EQ ( value.ApplyPointer ( &b, ATTR_OP_SET, ATTR_FLAG_READ ), &a );
	// Pointers have no sum: add returns the attribute's own pointer.
	EXPECT_EQ ( value.ApplyPointer ( &b, ATTR_OP_ADD, ATTR_FLAG_READ ), &b );

	// An int pointer now replaces &a, so setting a float pointer finds no match and leaves &b.
	value.SetValue ( &other );
	EXPECT_EQ ( value.ApplyPointer ( &b, ATTR_OP_SET, ATTR_FLAG_READ ), &b );
}

} // namespace
