/*
 * Exercises KGETransform from its setters and attribute links through to the finished matrices.
 * Tests take retained transforms from a shared fixture, set a placement, build it directly with
 * BuildTransforms or through ForceUpdate, and then map points through the local-to-world matrix or
 * its inverse. Points worked out by hand check the composition order, while bitwise comparisons of
 * two transforms check that shortcuts and reused results change nothing. A source or parent is
 * brought up to date before the transform linked to it is built, since the expected numbers assume
 * its finished values. Lua scripts cover serialization and the script interface.
 */
#include "support/AnimFixture.h"

#include <cmath>
#include <cstring>
#include <limits>

namespace {

const float EPSILON = 1e-5f;

// The index counts within KGETransform. World attributes and the transform trait belong to
// KGETransformBase, so the tests call AttrID with that class for them instead.
u32 TransformAttr ( u32 index ) {
	return KGENode::AttrID < KGETransform >( index );
}

// The point mapped by a matrix.
KGEAttrVec3D Map ( const USAffine3D& mtx, float x, float y, float z ) {
	// Transform works in place, so the point is a local copy that is overwritten and returned.
	KGEAttrVec3D point = { x, y, z };
	mtx.Transform ( point );
	return point;
}

// Expands to three statements and evaluates vec three times: a Map call passed here runs once per
// axis, and the macro needs braces when it follows an if.
#define EXPECT_VEC_NEAR(vec, x, y, z) \
	EXPECT_NEAR (( vec ).mX, x, EPSILON ); \
	EXPECT_NEAR (( vec ).mY, y, EPSILON ); \
	EXPECT_NEAR (( vec ).mZ, z, EPSILON );

class KGETransformTest : public AnimFixture {
protected:

	// Holds one reference per transform handed out by Make, given back in TearDown.
	std::vector < KGETransform* > mTransforms;

	// The reference taken here keeps the transform alive for the whole test, so callers may hold
	// plain references and link transforms to one another without releasing them.
	KGETransform& Make () {
		KGETransform* transform = new KGETransform ();
		transform->Retain ();
		mTransforms.push_back ( transform );
		return *transform;
	}

	// Releases the transforms while the base fixture is still up, and only then lets it tear down.
	void TearDown () override {
		for ( KGETransform* transform : mTransforms ) {
			transform->Release ();
		}
		AnimFixture::TearDown ();
	}

	// NaN is passed as the fallback because it equals nothing: were it returned, both EXPECT_NEAR
	// and EXPECT_FLOAT_EQ would fail, where a fallback of 0 could pass for a real reading.
	static float GetFloat ( KGENode& node, u32 attrID ) {
		return node.GetAttrFloat ( attrID, NAN );
	}
};

//----------------------------------------------------------------//
TEST_F ( KGETransformTest, BuildsWrapTheZRotation ) {

	struct Wrap { float mDegrees; float mFirst; float mSecond; };
	// Columns are the z rotation set, then what it reads after one build and after two. -90 gives
	// fmod -90, plus 360 is 270, which then stays. -360 first lands on 360 itself, outside the
	// half-open range, and the second build takes that to 0.
	const Wrap wraps [] = {
		{ 360.0f, 0.0f, 0.0f },
		{ -90.0f, 270.0f, 270.0f },
		{ -360.0f, 360.0f, 0.0f },      // fmod gives -0, plus 360
		{ 725.0f, 5.0f, 5.0f },
		{ 359.5f, 359.5f, 359.5f },
	};
	for ( const Wrap& wrap : wraps ) {
		KGETransform& transform = Make ();
		transform.SetRot ( 10.0f, -400.0f, wrap.mDegrees );
		transform.BuildTransforms ();
		// Exact comparison is possible because these angles and their remainders, 359.5 included,
		// are representable as floats.
		EXPECT_EQ ( transform.GetRot ().mZ, wrap.mFirst ) << wrap.mDegrees;
		transform.BuildTransforms ();
		EXPECT_EQ ( transform.GetRot ().mZ, wrap.mSecond ) << wrap.mDegrees;
		EXPECT_EQ ( transform.GetRot ().mY, -400.0f );     // x and y stay as set
	}
}

//----------------------------------------------------------------//
// A transform without links, pivot or attached matrix (a sprite) builds in
// fewer steps: the same placement with a float attribute linked to a source
// of the value it already has (which takes every step) gives the same bits,
// and an unlinked -0 location still lands on 0.
TEST_F ( KGETransformTest, UnlinkedBuildsMatchLinkedOnes ) {

	struct Placement { float mLoc [ 3 ]; float mRot [ 3 ]; float mScale; };
	// The rows cover signed zeros, a plain z turn, all three rotations with a z of 400 that needs
	// wrapping, and a zero scale beside locations of very different magnitude.
	const Placement placements [] = {
		{{ -0.0f, 0.0f, -0.0f }, { 0.0f, 0.0f, 0.0f }, 1.0f },
		{{ 1.5f, -2.25f, 3.0f }, { 0.0f, 0.0f, 30.0f }, 2.0f },
		{{ -7.0f, 0.1f, -0.0f }, { 10.0f, -20.0f, 400.0f }, -0.5f },
		{{ 1e30f, -1e-30f, 0.0f }, { 0.0f, -0.0f, -90.0f }, 0.0f },
	};
	for ( const Placement& p : placements ) {
		SCOPED_TRACE ( p.mLoc [ 0 ]);

		KGETransform& source = Make ();
		// The source carries the scale as its x location, so the link below can feed it into the
		// other transform's x scale.
		source.SetLoc ( p.mScale, 0.0f, 0.0f );
		source.ForceUpdate ();

		KGETransform& plain = Make ();
		KGETransform& linked = Make ();
		for ( KGETransform* transform : { &plain, &linked }) {
			transform->SetLoc ( p.mLoc [ 0 ], p.mLoc [ 1 ], p.mLoc [ 2 ]);
			transform->SetRot ( p.mRot [ 0 ], p.mRot [ 1 ], p.mRot [ 2 ]);
			transform->SetScl ( p.mScale, 1.0f, 1.0f );
		}
		// The link delivers the value SetScl already stored. Both transforms therefore have equal
		// inputs and differ only in the steps their builds take.
		linked.SetAttrLink ( TransformAttr ( KGETransform::ATTR_X_SCL ), &source, TransformAttr ( KGETransform::ATTR_X_LOC ));
		plain.ForceUpdate ();
		linked.ForceUpdate ();

		// Comparing bytes tells -0 from 0, which a float comparison would treat as equal.
		EXPECT_EQ ( std::memcmp ( &plain.GetLocalToWorldMtx (), &linked.GetLocalToWorldMtx (), sizeof ( USAffine3D )), 0 );
		// -0 equals 0 here, so the first placement enters this branch. The sign bit is then what
		// shows whether the x translation, m [ 9 ], became a positive zero.
		if ( p.mLoc [ 0 ] == 0.0f ) {
			EXPECT_FALSE ( std::signbit ( plain.GetLocalToWorldMtx ().m [ 9 ]));
		}
	}
}

//----------------------------------------------------------------//
// A pivot on any one axis is applied (it lands on the location), a NaN one
// spreads into the translation, and a pivot of signed zeros is none: the
// location's x after the pivot in memory takes no part.
TEST_F ( KGETransformTest, AnyPivotAxisCounts ) {

	const float NaN = std::numeric_limits < float >::quiet_NaN ();
	struct Pivot { float mX; float mY; float mZ; };
	// 1e-38 is subnormal but not zero, and far too small to alter a location of 7. The last row
	// holds negative zeros, which compare equal to 0 though their bits are not all clear.
	const Pivot pivots [] = {
		{ 1.5f, 0.0f, 0.0f },
		{ 0.0f, -2.0f, 0.0f },
		{ 0.0f, 0.0f, 3.0f },
		{ -0.0f, 0.0f, 1e-38f },
		{ NaN, 0.0f, 0.0f },
		{ 0.0f, 0.0f, NaN },
		{ -0.0f, -0.0f, -0.0f },
	};
	for ( const Pivot& pivot : pivots ) {
		SCOPED_TRACE ( ::testing::Message () << pivot.mX << " " << pivot.mY << " " << pivot.mZ );
		KGETransform& transform = Make ();
		transform.SetLoc ( 5.0f, 6.0f, 7.0f );
		transform.SetScl ( 2.0f, 2.0f, 2.0f );
		transform.SetPiv ( pivot.mX, pivot.mY, pivot.mZ );
		transform.BuildTransforms ();

		const float* m = transform.GetLocalToWorldMtx ().m;
		// NaN compares unequal even to itself, so these rows are checked for the spread alone and
		// skip the exact comparisons below.
		if ( std::isnan ( pivot.mX ) || std::isnan ( pivot.mZ )) {
			EXPECT_TRUE ( std::isnan ( m [ 9 ]) || std::isnan ( m [ 11 ]));
			continue;
		}
		// With location 5, scale 2 and pivot x 1.5 the translation is 5 - 3 = 2, and mapping the
		// pivot gives 2 * 1.5 + 2 = 5. Such small values are exact in floats, so no tolerance is
		// needed.
		const KGEAttrVec3D lands = Map ( transform.GetLocalToWorldMtx (), pivot.mX, pivot.mY, pivot.mZ );
		EXPECT_EQ ( lands.mX, 5.0f );
		EXPECT_EQ ( lands.mY, 6.0f );
		EXPECT_EQ ( lands.mZ, 7.0f );
		EXPECT_EQ ( m [ 9 ], 5.0f - 2.0f * pivot.mX );
		EXPECT_EQ ( m [ 10 ], 6.0f - 2.0f * pivot.mY );
	}
}

//----------------------------------------------------------------//
// T ( location ) · Rz · S ( scale ) · Shear · T ( -pivot ), and the inverse.
TEST_F ( KGETransformTest, MatricesComposeThePlacement ) {

	KGETransform& transform = Make ();
	// An unrotated transform reads 90 here, while the world z rotation attribute further down
	// reads 0 after a 90 degree turn. Neither reading is the z rotation that was set.
	EXPECT_FLOAT_EQ ( transform.GetWorldRot (), 90.0f );

	transform.SetLoc ( 10.0f, 20.0f, 30.0f );
	transform.SetRot ( 0.0f, 0.0f, 90.0f );
	transform.SetScl ( 2.0f, 3.0f, 1.0f );
	transform.SetPiv ( 1.0f, 0.0f, 0.0f );
	transform.BuildTransforms ();

	EXPECT_VEC_NEAR ( Map ( transform.GetLocalToWorldMtx (), 1.0f, 0.0f, 0.0f ), 10.0f, 20.0f, 30.0f );   // the pivot lands on the location
	// Traced by hand: (2, 0, 0) less the pivot is (1, 0, 0), scaled (2, 0, 0), turned (0, 2, 0),
	// and moved (10, 22, 30).
	EXPECT_VEC_NEAR ( Map ( transform.GetLocalToWorldMtx (), 2.0f, 0.0f, 0.0f ), 10.0f, 22.0f, 30.0f );
	// Here y is scaled by 3 and the turn sends it to -x: (0, 1, 0) becomes (0, 3, 0), then (-3, 0,
	// 0), then (7, 20, 30).
	EXPECT_VEC_NEAR ( Map ( transform.GetLocalToWorldMtx (), 1.0f, 1.0f, 0.0f ), 7.0f, 20.0f, 30.0f );
	EXPECT_VEC_NEAR ( Map ( transform.GetWorldToLocalMtx (), 7.0f, 20.0f, 30.0f ), 1.0f, 1.0f, 0.0f );
	EXPECT_NEAR ( GetFloat ( transform, KGENode::AttrID < KGETransformBase >( KGETransformBase::ATTR_WORLD_Z_ROT )), 0.0f, 1e-4f );
	EXPECT_FLOAT_EQ ( GetFloat ( transform, KGENode::AttrID < KGETransformBase >( KGETransformBase::ATTR_WORLD_X_SCL )), 2.0f );
	// The world location is where the local origin lands, not the location set: the origin lies at
	// (-1, 0, 0) from the pivot, scales to (-2, 0, 0) and turns to (0, -2, 0), so y is 20 - 2 =
	// 18.
	EXPECT_FLOAT_EQ ( GetFloat ( transform, KGENode::AttrID < KGETransformBase >( KGETransformBase::ATTR_WORLD_Y_LOC )), 18.0f );

	// shear moves y in proportion to x, before the rest
	KGETransform& sheared = Make ();
	sheared.SetShear ( 0, 0.5f );
	sheared.BuildTransforms ();
	// y becomes 1 + 0.5 * 2 = 2, and x is untouched.
	EXPECT_VEC_NEAR ( Map ( sheared.GetLocalToWorldMtx (), 2.0f, 1.0f, 0.0f ), 2.0f, 2.0f, 0.0f );

	// a singular matrix keeps a copy of itself as its inverse
	KGETransform& flat = Make ();
	flat.SetScl ( 0.0f, 0.0f, 0.0f );
	flat.SetLoc ( 1.0f, 2.0f, 3.0f );
	flat.BuildTransforms ();
	EXPECT_EQ ( 0, memcmp ( flat.GetWorldToLocalMtx ().m, flat.GetLocalToWorldMtx ().m, sizeof ( USAffine3D )));
}

//----------------------------------------------------------------//
// The inherit links: the whole matrix, location and rotation, location only;
// offsets apply last.
TEST_F ( KGETransformTest, ParentsAndOffsetsCompose ) {

	KGETransform& parent = Make ();
	parent.SetLoc ( 5.0f, 0.0f, 0.0f );
	parent.SetRot ( 0.0f, 0.0f, 90.0f );
	parent.SetScl ( 2.0f, 2.0f, 2.0f );
	// Built by hand ahead of the children, whose expected points assume the parent's finished
	// matrix.
	parent.BuildTransforms ();
	const u32 trait = KGENode::AttrID < KGETransformBase >( KGETransformBase::TRANSFORM_TRAIT );

	struct Inherit { u32 mAttr; float mX, mY, mZ; };
	// Expected images of (1, 0, 0). The whole parent matrix doubles it to (2, 0, 0), turns it to
	// (0, 2, 0) and adds 5 in x. Without the scale, y is 1. With the location alone, the point
	// stays on the x axis at 5 + 1. OFFSET_SCL takes just the doubling.
	const Inherit inherits [] = {
		{ KGETransform::INHERIT_TRANSFORM, 5.0f, 2.0f, 0.0f },     // child's (1, 0, 0) scaled, turned, moved
		{ KGETransform::INHERIT_LOCROT, 5.0f, 1.0f, 0.0f },        // the parent's scale dropped
		{ KGETransform::INHERIT_LOC, 6.0f, 0.0f, 0.0f },           // the location placed, own axes kept
		{ KGETransform::OFFSET_TRANSFORM, 5.0f, 2.0f, 0.0f },
		{ KGETransform::OFFSET_LOC, 6.0f, 0.0f, 0.0f },
		{ KGETransform::OFFSET_SCL, 2.0f, 0.0f, 0.0f },
	};
	for ( const Inherit& inherit : inherits ) {
		KGETransform& child = Make ();
		// A new child per row has a single link, so no row's result depends on another's.
		child.SetAttrLink ( TransformAttr ( inherit.mAttr ), &parent, trait );
		child.BuildTransforms ();
		KGEAttrVec3D point = Map ( child.GetLocalToWorldMtx (), 1.0f, 0.0f, 0.0f );
		SCOPED_TRACE ( inherit.mAttr );
		EXPECT_VEC_NEAR ( point, inherit.mX, inherit.mY, inherit.mZ );
	}

	// INHERIT_LOC moves the child's own location through the parent
	KGETransform& located = Make ();
	located.SetLoc ( 1.0f, 0.0f, 0.0f );
	located.SetRot ( 0.0f, 0.0f, 180.0f );
	located.SetAttrLink ( TransformAttr ( KGETransform::INHERIT_LOC ), &parent, trait );
	located.BuildTransforms ();
	// The child's location (1, 0, 0) goes through the full parent matrix, scale and turn included,
	// to (5, 2, 0). Its axes keep only its own 180 degree turn, so local x points to -x and the
	// next point lands on x = 4.
	EXPECT_VEC_NEAR ( Map ( located.GetLocalToWorldMtx (), 0.0f, 0.0f, 0.0f ), 5.0f, 2.0f, 0.0f );
	EXPECT_VEC_NEAR ( Map ( located.GetLocalToWorldMtx (), 1.0f, 0.0f, 0.0f ), 4.0f, 2.0f, 0.0f );

	// a source that is no matrix counts as absent
	KGETransform& orphan = Make ();
	// ATTR_X_LOC yields a float rather than a matrix, so the build has to fall back to the child's
	// own identity placement.
	orphan.SetAttrLink ( TransformAttr ( KGETransform::INHERIT_TRANSFORM ), &parent, TransformAttr ( KGETransform::ATTR_X_LOC ));
	orphan.BuildTransforms ();
	EXPECT_VEC_NEAR ( Map ( orphan.GetLocalToWorldMtx (), 1.0f, 0.0f, 0.0f ), 1.0f, 0.0f, 0.0f );
}

//----------------------------------------------------------------//
TEST_F ( KGETransformTest, VectorAndQuaternionAttributes ) {

	KGETransform& transform = Make ();
	transform.SetLoc ( 1.0f, 2.0f, 3.0f );
	transform.SetRot ( 10.0f, 20.0f, 30.0f );

	KGEAttrValue value;
	value.SetValue ( 1.0f );
	transform.ApplyAttr ( TransformAttr ( KGETransform::ATTR_TRANSLATE ), value, ATTR_OP_ADD );
	EXPECT_VEC_NEAR ( transform.GetLoc (), 1.0f, 2.0f, 3.0f );     // a float adds nothing to a vector

	KGEAttrValue rotation;
	// The get fills the empty value with both a quaternion and the access flags checked next.
	transform.ApplyAttr ( TransformAttr ( KGETransform::ATTR_ROTATE_QUAT ), rotation, ATTR_OP_GET );
	EXPECT_TRUE ( rotation.IsType < USQuaternion >());
	EXPECT_EQ ( rotation.GetFlags (), ATTR_FLAG_READ | ATTR_FLAG_WRITE );
	// Clearing the rotation first makes sure the angles read afterwards came from the quaternion.
	transform.SetRot ( 0.0f, 0.0f, 0.0f );
	transform.ApplyAttr ( TransformAttr ( KGETransform::ATTR_ROTATE_QUAT ), rotation, ATTR_OP_SET );
	// The tolerance is wider than EPSILON because the angles have gone from Euler to quaternion
	// and back.
	EXPECT_NEAR ( transform.GetRot ().mX, 10.0f, 1e-3f );
	EXPECT_NEAR ( transform.GetRot ().mY, 20.0f, 1e-3f );
	EXPECT_NEAR ( transform.GetRot ().mZ, 30.0f, 1e-3f );

	// read-only world attributes ignore writes; link targets report nothing
	KGEAttrValue write;
	write.SetValue ( 50.0f );
	// The call returns true even though the attribute cannot be written. What tells the caller is
	// the value's flags, which come back as read without write.
	EXPECT_TRUE ( transform.ApplyAttr ( KGENode::AttrID < KGETransformBase >( KGETransformBase::ATTR_WORLD_X_LOC ), write, ATTR_OP_SET ));
	EXPECT_EQ ( write.GetFlags (), ATTR_FLAG_READ );
	EXPECT_EQ ( transform.GetAttrFlags ( TransformAttr ( KGETransform::INHERIT_TRANSFORM )), 0u );
	// An attribute ID of an unrelated class also reports no flags.
	EXPECT_EQ ( transform.GetAttrFlags ( KGENode::AttrID < KGEColor >( 0 )), 0u );
}

//----------------------------------------------------------------//
// With a billboard that has no translation the pivot keeps its place.
TEST_F ( KGETransformTest, BillboardKeepsThePivot ) {

	KGETransform& transform = Make ();
	transform.SetLoc ( 3.0f, 4.0f, 0.0f );
	transform.SetRot ( 0.0f, 0.0f, 45.0f );
	transform.SetPiv ( 1.0f, 1.0f, 0.0f );
	transform.BuildTransforms ();

	USAffine3D billboard;
	// Unit scale and zero translation leave a pure rotation, which is the condition for the pivot
	// to stay put.
	billboard.SetScaleRotateTranslate ( 1.0f, 1.0f, 1.0f, 0.3f, 0.0f, 0.2f, 0.0f, 0.0f, 0.0f );
	USAffine3D out;
	transform.GetBillboardMtx ( out, billboard );

	// The pivot's world position without the billboard, which equals the location (3, 4, 0), is
	// the reference for the billboard matrix.
	KGEAttrVec3D world = Map ( transform.GetLocalToWorldMtx (), 1.0f, 1.0f, 0.0f );
	EXPECT_VEC_NEAR ( Map ( out, 1.0f, 1.0f, 0.0f ), world.mX, world.mY, world.mZ );
}

//----------------------------------------------------------------//
// Only the planar placement is kept; missing keys read as 0, scales as 1,
// and reading schedules nothing.
TEST_F ( KGETransformTest, SerializedKeys ) {

	RegisterClass < KGESerializer >();
	RegisterClass < KGEDeserializer >();

	// The serialized text is Lua source, so loadstring compiles it and the call returns the copy.
	// The z values of 9 and the x and y rotations must not survive: z reads back as 0, or 1 for
	// the scale, and mDegrees holds the z rotation. In the second half a string given for mPiv.mY
	// counts as missing and reads 0. read is deliberately not local, so that the C++ below can
	// fetch it.
	Script ( R"(
		local transform = KGETransform.new ()
		transform:setLoc ( 1.5, -2, 9 )
		transform:setPiv ( 0.25, 0.5, 9 )
		transform:setScl ( 2, 3, 9 )
		transform:setRot ( 9, 9, 45 )
		local text = KGESerializer.serializeToString ( transform )
		for _, key in ipairs { 'mDegrees', 'mLoc.mX', 'mLoc.mY', 'mPiv.mX', 'mPiv.mY', 'mScale.mX', 'mScale.mY' } do
			assert ( text:find ( key, 1, true ), key )
		end
		assert ( not text:find ( 'mZ', 1, true ), text )

		local copy = assert ( loadstring ( text )) ()
		local function same ( a, b, c, x, y, z ) return a == x and b == y and c == z end
		assert ( same ( 1.5, -2, 0, copy:getLoc ()))
		assert ( same ( 0.25, 0.5, 0, copy:getPiv ()))
		assert ( same ( 2, 3, 1, copy:getScl ()))
		assert ( same ( 0, 0, 45, copy:getRot ()))

		read = KGETransform.new ()
		KGEDeserializer.new ():initObject ( read, nil, { [ 'mLoc.mX' ] = 7, mDegrees = 30, [ 'mPiv.mY' ] = 'x' })
		assert ( same ( 7, 0, 0, read:getLoc ()))
		assert ( same ( 0, 0, 0, read:getPiv ()))
		assert ( same ( 1, 1, 1, read:getScl ()))
		assert ( same ( 0, 0, 30, read:getRot ()))
	)" );
	EXPECT_EQ ( Global < KGETransform >( "read" )->GetState (), KGENode::STATE_IDLE );
}

//----------------------------------------------------------------//
// A rebuild reuses what it made before from inputs that did not change. Each
// input changed alone, by a setter, an attribute or a link, then a move:
// the matrices are bit for bit those of a transform built once from the same
// inputs.
TEST_F ( KGETransformTest, RebuildsMatchAFreshBuild ) {

	// A plain function pointer, so the lambdas in the table must capture nothing. That is why the
	// helpers and IDs they use are static.
	typedef void ( *Edit )( KGETransform& transform, KGETransform& parent );
	// mSetUp may be null and runs before the first build. mChange is the edit under test and may
	// touch the transform, its parent or both.
	struct Change { const char* mName; Edit mSetUp; Edit mChange; };

	static auto setFloat = []( KGETransform& transform, u32 index, float number ) {
		KGEAttrValue value;
		value.SetValue ( number );
		transform.ApplyAttr ( TransformAttr ( index ), value, ATTR_OP_SET );
	};
	static auto link = []( KGETransform& transform, u32 index, KGETransform& source, u32 sourceAttrID ) {
		transform.SetAttrLink ( TransformAttr ( index ), &source, sourceAttrID );
	};
	static const u32 trait = KGENode::AttrID < KGETransformBase >( KGETransformBase::TRANSFORM_TRAIT );
	static const u32 parentX = TransformAttr ( KGETransform::ATTR_X_LOC );

	// Edits start from the placement given in make below. The parent's x location is 5 there, so
	// the linked rotation goes from 5 to 75 and the linked scale from 5 to 0.5 without a call on
	// the transform itself. The wrapped rotation of -90 also has its stored z rewritten by the
	// build.
	const Change changes [] = {
		{ "location", nullptr, []( KGETransform& t, KGETransform& ) { t.SetLoc ( -0.0f, 7.0f, 2.0f ); }},
		{ "scale", nullptr, []( KGETransform& t, KGETransform& ) { t.SetScl ( 2.0f, -3.0f, 1.0f ); }},
		{ "x rotation", nullptr, []( KGETransform& t, KGETransform& ) { t.SetRot ( 30.0f, 20.0f, 10.0f ); }},
		{ "y rotation", nullptr, []( KGETransform& t, KGETransform& ) { t.SetRot ( 0.0f, -0.0f, 10.0f ); }},
		{ "wrapped z rotation", nullptr, []( KGETransform& t, KGETransform& ) { t.SetRot ( 0.0f, 20.0f, -90.0f ); }},
		{ "first shear", nullptr, []( KGETransform& t, KGETransform& ) { t.SetShear ( 0, 0.25f ); }},
		{ "last shear", nullptr, []( KGETransform& t, KGETransform& ) { t.SetShear ( 5, -0.5f ); }},
		{ "pivot", nullptr, []( KGETransform& t, KGETransform& ) { t.SetPiv ( 1.0f, 2.0f, 0.0f ); }},
		{ "zero scale", nullptr, []( KGETransform& t, KGETransform& ) { t.SetScl ( 0.0f, 1.0f, 1.0f ); }},
		{ "scale attribute", nullptr, []( KGETransform& t, KGETransform& ) { setFloat ( t, KGETransform::ATTR_Y_SCL, 4.0f ); }},
		{ "rotation attribute", nullptr, []( KGETransform& t, KGETransform& ) { setFloat ( t, KGETransform::ATTR_Z_ROT, 45.0f ); }},
		{ "quaternion attribute", nullptr, []( KGETransform& t, KGETransform& ) {
			KGEAttrValue value;
			USQuaternion rotation;
			rotation.FromEuler ( 5.0f, 0.0f, 60.0f );
			value.SetValue ( rotation );
			t.ApplyAttr ( TransformAttr ( KGETransform::ATTR_ROTATE_QUAT ), value, ATTR_OP_SET );
		}},
		{ "linked rotation", []( KGETransform& t, KGETransform& parent ) { link ( t, KGETransform::ATTR_Z_ROT, parent, parentX ); },
			[]( KGETransform&, KGETransform& parent ) { parent.SetLoc ( 75.0f, 0.0f, 0.0f ); }},
		{ "linked scale", []( KGETransform& t, KGETransform& parent ) { link ( t, KGETransform::ATTR_X_SCL, parent, parentX ); },
			[]( KGETransform&, KGETransform& parent ) { parent.SetLoc ( 0.5f, 0.0f, 0.0f ); }},
		{ "parent turned", []( KGETransform& t, KGETransform& parent ) { link ( t, KGETransform::INHERIT_TRANSFORM, parent, trait ); },
			[]( KGETransform&, KGETransform& parent ) { parent.SetRot ( 0.0f, 0.0f, 33.0f ); }},
		{ "offset scaled", []( KGETransform& t, KGETransform& parent ) { link ( t, KGETransform::OFFSET_SCL, parent, trait ); },
			[]( KGETransform&, KGETransform& parent ) { parent.SetScl ( 1.0f, 3.0f, 1.0f ); }},
		{ "parent unlinked", []( KGETransform& t, KGETransform& parent ) { link ( t, KGETransform::INHERIT_LOCROT, parent, trait ); },
			[]( KGETransform& t, KGETransform& ) { t.ClearAttrLink ( TransformAttr ( KGETransform::INHERIT_LOCROT )); }},
	};

	// the same start for both: a turned, scaled, moved child of a parent
	auto make = [ this ]( const Change& change, KGETransform*& parent ) -> KGETransform& {
		// The reused and the fresh transform get a parent each, so an edit to one pair cannot
		// reach the other.
		parent = &Make ();
		parent->SetLoc ( 5.0f, -1.0f, 0.0f );
		parent->SetRot ( 0.0f, 0.0f, 15.0f );
		parent->ForceUpdate ();
		KGETransform& transform = Make ();
		transform.SetLoc ( 1.0f, 2.0f, 3.0f );
		transform.SetRot ( 10.0f, 20.0f, 30.0f );
		transform.SetScl ( 1.5f, 2.0f, 1.0f );
		// Links are made last, over the values already set.
		if ( change.mSetUp ) {
			change.mSetUp ( transform, *parent );
		}
		return transform;
	};
	// the reused one is built before the change, after it and after the move,
	// its inverse asked for in between
	auto changeAndMove = []( const Change& change, KGETransform& transform, KGETransform& parent, bool reused ) {
		change.mChange ( transform, parent );
		// Some edits touch just the parent, so it is brought up to date before the transform reads
		// from it.
		parent.ForceUpdate ();
		if ( reused ) {
			transform.ForceUpdate ();
			// Asking for the inverse here gives the transform a result that the move below makes
			// stale. Keeping it would show up in the final comparison of inverses.
			transform.GetWorldToLocalMtx ();
		}
		// The move changes the location alone, leaving rotation, scale and shear as inputs whose
		// earlier results may be reused.
		transform.SetLoc ( -4.0f, 0.5f, 6.0f );
		transform.ForceUpdate ();
	};

	for ( const Change& change : changes ) {
		SCOPED_TRACE ( change.mName );

		KGETransform* parent = nullptr;
		KGETransform& reused = make ( change, parent );
		// This first build and inverse come from the inputs before the change, so there is
		// something outdated to reuse by mistake.
		reused.ForceUpdate ();
		reused.GetWorldToLocalMtx ();
		changeAndMove ( change, reused, *parent, true );

		KGETransform* freshParent = nullptr;
		KGETransform& fresh = make ( change, freshParent );
		// The fresh transform has not been built yet. Its first build comes after both the change
		// and the move, which makes it the reference.
		changeAndMove ( change, fresh, *freshParent, false );

		EXPECT_EQ ( std::memcmp ( &reused.GetLocalToWorldMtx (), &fresh.GetLocalToWorldMtx (), sizeof ( USAffine3D )), 0 );
		// The inverse is compared separately, since the world matrix could be right while an
		// inverse from before the move was kept.
		EXPECT_EQ ( std::memcmp ( &reused.GetWorldToLocalMtx (), &fresh.GetWorldToLocalMtx (), sizeof ( USAffine3D )), 0 );
	}
}

//----------------------------------------------------------------//
TEST_F ( KGETransformTest, LuaScript ) {
	ScriptFile ( "transform.lua" );
}

} // namespace
