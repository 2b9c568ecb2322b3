/*
 * Pins down the float arithmetic, argument orders and memory layouts of the geometry records:
 * rectangles, boxes, quads, planes, prisms, parallelograms and matrices. Layouts are checked at
 * compile time by static asserts; behaviour is checked by the rows of kCases, which pair a name
 * with a lambda. Googletest makes one test from each row, and the shared test body at the end only
 * calls that row's lambda. Rows build their own local records and share no state, so they can run
 * in any order. Inputs are mostly chosen to be exact in floats, so results are compared with
 * equality, with tolerances kept for roots and trigonometry.
 */
#include "EdgeCaseTable.h"

#include "uslscore/math/USAffine3D.h"
#include "uslscore/math/USBox.h"
#include "uslscore/math/USFloat.h"
#include "uslscore/math/USMatrix4x4.h"
#include "uslscore/math/USParallelogram3D.h"
#include "uslscore/math/USPlaneEquation2D.h"
#include "uslscore/math/USPlaneEquation3D.h"
#include "uslscore/math/USPrism.h"
#include "uslscore/math/USQuad.h"
#include "uslscore/math/USRect.h"

#include <cstddef>
#include <cstring>

namespace {

// Callers copy these records as arrays of floats: no padding, fields in order.
static_assert ( sizeof ( USRect ) == 4 * sizeof ( float ), "USRect layout" );
// The size alone would not tell which corner comes first; the offset of mMax puts it after the
// first three floats.
static_assert ( sizeof ( USBox ) == 6 * sizeof ( float ) && offsetof ( USBox, mMax ) == 3 * sizeof ( float ), "USBox layout" );
static_assert ( sizeof ( USQuad ) == 8 * sizeof ( float ), "USQuad layout" );
// Twelve floats leave no room for a fourth row: three floats for each axis image, then three for
// the translation.
static_assert ( sizeof ( USAffine3D ) == 12 * sizeof ( float ), "USAffine3D layout" );
static_assert ( sizeof ( USMatrix4x4 ) == 16 * sizeof ( float ), "USMatrix4x4 layout" );
static_assert ( sizeof ( USPrism ) == 12 * sizeof ( float ), "USPrism layout" );
static_assert ( sizeof ( USParallelogram3D ) == 9 * sizeof ( float ), "USParallelogram3D layout" );
static_assert ( sizeof ( USPlaneEquation2D ) == 3 * sizeof ( float ), "USPlaneEquation2D layout" );
static_assert ( sizeof ( USPlaneEquation3D ) == 4 * sizeof ( float ), "USPlaneEquation3D layout" );

// Stores the corners as given, without sorting them, so a case can build an inverted box on
// purpose.
USBox Box ( Vec3 min, Vec3 max ) {
	USBox box;
	box.mMin = min;
	box.mMax = max;
	return box;
}

// Takes the x range first and then the y range, which is not the argument order of USRect::Init
// (x, y, x, y).
void ExpectRect ( const USRect& rect, float xMin, float xMax, float yMin, float yMax ) {
	EXPECT_EQ ( rect.mXMin, xMin );
	EXPECT_EQ ( rect.mXMax, xMax );
	EXPECT_EQ ( rect.mYMin, yMin );
	EXPECT_EQ ( rect.mYMax, yMax );
}

// x' = -y + 10, y' = x, z' = z: a quarter turn about z and a shift, exact in floats.
USAffine3D QuarterTurn () {
	USAffine3D mtx;
	// Read in threes: the images of the x, y and z axes, then the translation. The point (1, 2, 3)
	// goes to (-2 + 10, 1, 3) = (8, 1, 3).
	const float m [ 12 ] = { 0, 1, 0, -1, 0, 0, 0, 0, 1, 10, 0, 0 };
	memcpy ( mtx.m, m, sizeof ( m ));
	return mtx;
}

// A tolerance of 0 asks for equal elements; the in-place and copy cases rely on that. A failure
// prints the element's index.
void ExpectAffineNear ( const USAffine3D& a, const USAffine3D& b, float tol ) {
	for ( int i = 0; i < 12; ++i ) EXPECT_NEAR ( a.m [ i ], b.m [ i ], tol ) << "m" << i;
}

// Googletest needs generated test names to be unique and made of letters, digits and underscores,
// so keep to that when adding a row. A lambda here cannot capture anything.
const EdgeCase kCases [] = {

	{ "VectorOperations", [] {
		Vec2 a = V2 ( 3, 4 );
		// In 2D the cross product is a single number, here 6 - 4 = 2.
		EXPECT_EQ ( a.Cross ( V2 ( 1, 2 )), 3.0f * 2.0f - 4.0f * 1.0f );
		Vec2 r = a;
		// The turn is clockwise with y up: (x, y) becomes (y, -x).
		r.Rotate90 ();
		EXPECT_EQ ( r, V2 ( 4, -3 ));
		r.Reverse ();
		EXPECT_EQ ( r, V2 ( -4, 3 ));
		// Returns the length from before the scaling, while the vector itself becomes (3/5, 4/5).
		EXPECT_EQ ( a.Normalize (), 5.0f );
		EXPECT_VEC2_NEAR ( a, 0.6f, 0.8f, 1e-7f );

		Vec3 x = V3 ( 1, 0, 0 );
		// In 3D the result replaces the left operand, and the order matters: x × y is +z, y × x
		// would be -z.
		x.Cross ( V3 ( 0, 1, 0 ));
		EXPECT_EQ ( x, V3 ( 0, 0, 1 ));
		Vec3 v = V3 ( 0, 3, 4 );
		EXPECT_EQ ( v.Length (), 5.0f );
		EXPECT_EQ ( v.NormalizeSafe (), 5.0f );
		EXPECT_VEC3_NEAR ( v, 0.0f, 0.6f, 0.8f, 1e-7f );
	}},

	{ "NormalizeSafeLeavesZeroVectors", [] {
		Vec2 zero2 = V2 ( 0, 0 );
		// A zero length is returned and the vector stays as it was; dividing by that length would
		// fill it with NaN.
		EXPECT_EQ ( zero2.NormalizeSafe (), 0.0f );
		EXPECT_EQ ( zero2, V2 ( 0, 0 ));
		Vec3 zero3 = V3 ( 0, 0, 0 );
		EXPECT_EQ ( zero3.NormalizeSafe (), 0.0f );
		EXPECT_EQ ( zero3, V3 ( 0, 0, 0 ));
	}},

	{ "RectInitKeepsOrderUntilBless", [] {
		USRect rect;
		// The arguments run x, y, x, y. The second y is below the first, and Init must store them
		// that way round.
		rect.Init ( 0, 10, 5, 2 );
		ExpectRect ( rect, 0, 5, 10, 2 );
		float raw [ 4 ];
		memcpy ( raw, &rect, sizeof ( raw ));      // callers copy the record as floats
		// In memory both x values come before both y values, so float 1 is mXMax and float 2 is
		// mYMin.
		EXPECT_EQ ( raw [ 1 ], 5.0f );
		EXPECT_EQ ( raw [ 2 ], 10.0f );
		rect.Bless ();
		ExpectRect ( rect, 0, 5, 2, 10 );
		EXPECT_EQ ( rect.Width (), 5.0f );
	}},

	{ "BoxInitArgumentOrder", [] {
		USBox box;
		// The order is x min, y max, x max, y min, z min, z max; the two y values come high one
		// first.
		box.Init ( 1, 5, 4, 2, 3, 6 );
		EXPECT_EQ ( box.mMin, V3 ( 1, 2, 3 ));
		EXPECT_EQ ( box.mMax, V3 ( 4, 5, 6 ));
	}},

	{ "BoxGrowToPointMovesOneSidePerAxis", [] {
		USBox box;
		box.InitPoint ( V3 ( 1, 1, 1 ));
		// x = 3 raises only the maximum, z = -2 lowers only the minimum, and y = 1 changes neither
		// side.
		box.GrowToPoint ( V3 ( 3, 1, -2 ));
		EXPECT_EQ ( box.mMin, V3 ( 1, 1, -2 ));
		EXPECT_EQ ( box.mMax, V3 ( 3, 1, 1 ));
		box.GrowToPoint ( V3 ( 2, 1, 0 ));
		EXPECT_EQ ( box.mMin, V3 ( 1, 1, -2 ));
		EXPECT_EQ ( box.mMax, V3 ( 3, 1, 1 ));
		// Comparisons with NaN are false, so a NaN point must not move the minimum corner.
		box.GrowToPoint ( V3 ( kNaN, kNaN, kNaN ));
		EXPECT_EQ ( box.mMin, V3 ( 1, 1, -2 ));
	}},

	{ "BoxContainsFaceAndOverlapsOnSharedFace", [] {
		USBox box = Box ( V3 ( 0, 0, 0 ), V3 ( 1, 1, 1 ));
		// Faces belong to the box: x = 1 is inside, and the slightest step beyond is not.
		EXPECT_TRUE ( box.Contains ( V3 ( 1, 0.5f, 0.5f )));
		EXPECT_FALSE ( box.Contains ( V3 ( 1.0001f, 0.5f, 0.5f )));
		EXPECT_TRUE ( box.Overlap ( Box ( V3 ( 1, 0, 0 ), V3 ( 2, 1, 1 ))));
		EXPECT_FALSE ( box.Overlap ( Box ( V3 ( 1.5f, 0, 0 ), V3 ( 2, 1, 1 ))));
		// The plane code names the two axes that are tested. y = 9 is far outside the box, but XZ
		// does not look at y.
		EXPECT_TRUE ( box.ContainsOnPlane ( V3 ( 0.5f, 9, 0.5f ), USBox::PLANE_XZ ));
		EXPECT_FALSE ( box.ContainsOnPlane ( V3 ( 0.5f, 9, 0.5f ), USBox::PLANE_XY ));
		EXPECT_FALSE ( box.ContainsOnPlane ( V3 ( 0.5f, 9, 0.5f ), 17 ));      // unknown codes mean XY
		// The boxes are apart in y only (0..1 against 5..6), so they overlap on XZ but not on a
		// plane that includes y.
		EXPECT_TRUE ( box.OverlapOnPlane ( Box ( V3 ( 0, 5, 0 ), V3 ( 1, 6, 1 )), USBox::PLANE_XZ ));
		EXPECT_FALSE ( box.OverlapOnPlane ( Box ( V3 ( 0, 5, 0 ), V3 ( 1, 6, 1 )), USBox::PLANE_YZ ));
	}},

	{ "BoxGetRectOnEachPlane", [] {
		USBox box = Box ( V3 ( 1, 2, 3 ), V3 ( 4, 5, 6 ));
		// On YZ the rectangle's x range comes from z and its y range from y; on XZ its y range
		// comes from z.
		ExpectRect ( box.GetRect ( USBox::PLANE_YZ ), 3, 6, 2, 5 );
		ExpectRect ( box.GetRect ( USBox::PLANE_XZ ), 1, 4, 3, 6 );
		ExpectRect ( box.GetRect ( USBox::PLANE_XY ), 1, 4, 2, 5 );
		ExpectRect ( box.GetRect ( 9 ), 1, 4, 2, 5 );
	}},

	{ "BoxFittingKeepsFlatAxisScaleOne", [] {
		USBox flat = Box ( V3 ( 1, 1, 5 ), V3 ( 3, 2, 5 ));
		USBox target = Box ( V3 ( 10, 0, -4 ), V3 ( 14, 3, 4 ));
		Vec3 offset, scale;
		// The scale is target size over own size: 4 / 2 in x and 3 / 1 in y. The z size is 0, so
		// its scale stays 1 instead of dividing by zero. The offset then carries the scaled
		// minimum onto the target's: 10 - 1 · 2 = 8 in x.
		flat.GetFitting ( target, offset, scale );
		EXPECT_EQ ( scale, V3 ( 2, 3, 1 ));
		EXPECT_EQ ( flat.mMin.mX * scale.mX + offset.mX, 10.0f );
		EXPECT_EQ ( flat.mMax.mX * scale.mX + offset.mX, 14.0f );
		EXPECT_EQ ( flat.mMax.mY * scale.mY + offset.mY, 3.0f );
		EXPECT_EQ ( offset.mZ, -4.0f - 5.0f );
	}},

	{ "BoxScaleByMinusOneNeedsBless", [] {
		USBox box = Box ( V3 ( 1, 2, 3 ), V3 ( 4, 5, 6 ));
		// Both corners are multiplied in place, so a negative factor leaves the minimum above the
		// maximum until Bless sorts each axis.
		box.Scale ( -1 );
		EXPECT_EQ ( box.mMin, V3 ( -1, -2, -3 ));
		EXPECT_EQ ( box.mMax, V3 ( -4, -5, -6 ));
		box.Bless ();
		EXPECT_EQ ( box.mMin, V3 ( -4, -5, -6 ));
		EXPECT_EQ ( box.mMax, V3 ( -1, -2, -3 ));
	}},

	{ "BoxMeasures", [] {
		// The z axis is inverted on purpose, with its maximum at -4, to show which measures keep
		// the sign.
		USBox box = Box ( V3 ( -1, 0, 0 ), V3 ( 1, 4, -4 ));
		EXPECT_EQ ( box.GetWidth (), 2.0f );
		// Depth is the absolute z extent, while the volume multiplies signed extents: 2 · 4 · -4 =
		// -32.
		EXPECT_EQ ( box.GetDepth (), 4.0f );
		EXPECT_EQ ( box.GetVolume (), -32.0f );         // signs kept
		EXPECT_EQ ( box.GetMaxAbsCoordinate (), 4.0f );
		EXPECT_EQ ( Box ( V3 ( 0, 0, 0 ), V3 ( 0, 0, 0 )).GetMaxAbsCoordinate (), 0.0f );
		// Half the diagonal: sqrt ( 4 + 16 + 16 ) / 2 = 3.
		EXPECT_EQ ( Box ( V3 ( 0, 0, 0 ), V3 ( 2, 4, 4 )).GetRadius (), 3.0f );
		Vec3 centre;
		box.GetCenter ( centre );
		EXPECT_EQ ( centre, V3 ( 0, 2, -2 ));
		EXPECT_TRUE ( Box ( V3 ( 1, 2, 3 ), V3 ( 1, 2, 3 )).IsPoint ());
		EXPECT_FALSE ( box.IsPoint ());
	}},

	{ "BoxClipInflateOffsetGrow", [] {
		USBox box = Box ( V3 ( -5, 0, 2 ), V3 ( 5, 1, 9 ));
		// Clip keeps the common part: x -5..5 is cut to 0..3, and z 2..9 to 2..3.
		box.Clip ( Box ( V3 ( 0, 0, 0 ), V3 ( 3, 3, 3 )));
		EXPECT_EQ ( box.mMin, V3 ( 0, 0, 2 ));
		EXPECT_EQ ( box.mMax, V3 ( 3, 1, 3 ));
		// Inflate moves every side out by 1, giving (-1, -1, 1) to (4, 2, 4), and Offset then
		// shifts both corners by 1.
		box.Inflate ( 1 );
		box.Offset ( V3 ( 1, 1, 1 ));
		EXPECT_EQ ( box.mMin, V3 ( 0, 0, 2 ));
		EXPECT_EQ ( box.mMax, V3 ( 5, 3, 5 ));
		box.Grow ( Box ( V3 ( -1, 1, 3 ), V3 ( 1, 9, 4 )));
		EXPECT_EQ ( box.mMin, V3 ( -1, 0, 2 ));
		EXPECT_EQ ( box.mMax, V3 ( 5, 9, 5 ));
		// No sorting here either: the y factor of -1 turns 0..9 into a minimum of 0 and a maximum
		// of -9.
		box.ScaleAxes ( V3 ( 2, -1, 1 ));
		EXPECT_EQ ( box.mMin, V3 ( -2, 0, 2 ));
		EXPECT_EQ ( box.mMax, V3 ( 10, -9, 5 ));
	}},

	{ "BoxTransformGivesExactBounds", [] {
		USBox box = Box ( V3 ( 0, 0, 0 ), V3 ( 2, 1, 1 ));
		// x' = 10 - y spans 9..10 and y' = x spans 0..2. Transforming just the two corners,
		// without sorting, would leave x inverted.
		box.Transform ( QuarterTurn ());
		EXPECT_EQ ( box.mMin, V3 ( 9, 0, 0 ));
		EXPECT_EQ ( box.mMax, V3 ( 10, 2, 1 ));

		USMatrix4x4 mtx;
		mtx.Ident ();
		// The same quarter turn with four floats per column, so the x shift sits at element 12
		// rather than 9.
		mtx.m [ 0 ] = 0; mtx.m [ 1 ] = 1; mtx.m [ 4 ] = -1; mtx.m [ 5 ] = 0; mtx.m [ 12 ] = 10;
		mtx.m [ 15 ] = 4;      // no perspective divide
		USBox box4 = Box ( V3 ( 0, 0, 0 ), V3 ( 2, 1, 1 ));
		box4.TransformByMtx4x4 ( mtx );
		EXPECT_EQ ( box4.mMin, V3 ( 9, 0, 0 ));
		EXPECT_EQ ( box4.mMax, V3 ( 10, 2, 1 ));
	}},

	{ "PrismAndParallelogram", [] {
		USPrism prism;
		prism.Init ( Box ( V3 ( 1, 2, 3 ), V3 ( 2, 4, 6 )));
		// The centre is the location plus half of each axis vector.
		EXPECT_EQ ( prism.GetCenter (), V3 ( 1.5f, 3, 4.5f ));
		// Leaning the x axis down by 1 pulls the lowest y from 2 to 1, so the bounds have to take
		// in corners other than the two end ones.
		prism.mXAxis = V3 ( 1, -1, 0 );
		USBox bounds;
		bounds.InitFromPrism ( prism );
		EXPECT_EQ ( bounds.mMin, V3 ( 1, 1, 3 ));
		EXPECT_EQ ( bounds.mMax, V3 ( 2, 4, 6 ));

		USRect rect;
		rect.Init ( 1, 2, 4, 6 );
		USParallelogram3D shape;
		// The rectangle's x range runs along z and its y range along y, as in USBox::GetRect; the
		// 7 is the fixed x.
		shape.InitYZ ( rect, 7 );
		EXPECT_EQ ( shape.mLoc, V3 ( 7, 2, 1 ));
		EXPECT_EQ ( shape.mXAxis, V3 ( 0, 0, 3 ));
		EXPECT_EQ ( shape.mYAxis, V3 ( 0, 4, 0 ));
		// The shape is flat, so its bounds have no thickness in x: 7 to 7.
		shape.GetBounds ( bounds );
		EXPECT_EQ ( bounds.mMin, V3 ( 7, 2, 1 ));
		EXPECT_EQ ( bounds.mMax, V3 ( 7, 6, 4 ));
		shape.InitXZ ( rect, 7 );
		EXPECT_EQ ( shape.mLoc, V3 ( 1, 7, 2 ));
		EXPECT_EQ ( shape.mYAxis, V3 ( 0, 0, 4 ));
		shape.InitXY ( rect, 7 );
		EXPECT_EQ ( shape.GetCenter (), V3 ( 2.5f, 4, 7 ));
		USPlaneEquation3D plane;
		// The normal is the x axis cross the y axis, (0, 0, 12), brought to unit length. The
		// distance is minus the normal dotted with a point of the shape.
		shape.GetPlane ( plane );
		EXPECT_EQ ( plane.mNorm, V3 ( 0, 0, 1 ));
		EXPECT_EQ ( plane.mDist, -7.0f );
	}},

	{ "PlaneEquations", [] {
		USPlaneEquation2D line;
		line.Init ( V2 ( 0, 0 ), V2 ( 0, 2 ));     // walking up, the right is +x
		EXPECT_EQ ( line.mNorm, V2 ( 1, 0 ));
		// Heading +x the right is -y. The distance is -( 0 · 1 + -1 · 1 ) = 1, so points on the
		// line give zero in n · p + d.
		line.Init ( V2 ( 1, 1 ), V2 ( 3, 1 ));
		EXPECT_EQ ( line.mNorm, V2 ( 0, -1 ));
		EXPECT_EQ ( line.mDist, 1.0f );

		USPlaneEquation3D plane;
		// The point order sets the side: (b - a) × (c - a) is x × y here, so the normal is +z.
		plane.InitFromPoints ( V3 ( 0, 0, 2 ), V3 ( 1, 0, 2 ), V3 ( 0, 1, 2 ));
		EXPECT_EQ ( plane.mNorm, V3 ( 0, 0, 1 ));
		EXPECT_EQ ( plane.mDist, -2.0f );
		// Normal and distance change sign together, so the plane holds the same points and only
		// its facing changes.
		plane.Flip ();
		EXPECT_EQ ( plane.mNorm, V3 ( 0, 0, -1 ));
		EXPECT_EQ ( plane.mDist, 2.0f );
		// The point comes first, then the normal. With a normal of length 2 the stored distance is
		// scaled too: -2 for a plane one unit from the origin.
		plane.Init ( V3 ( 1, 1, 1 ), V3 ( 0, 2, 0 ));   // the normal is not normalized
		EXPECT_EQ ( plane.mNorm, V3 ( 0, 2, 0 ));
		EXPECT_EQ ( plane.mDist, -2.0f );
	}},

	{ "QuadFromRectCornerOrder", [] {
		USRect rect;
		rect.Init ( 1, 2, 3, 4 );
		USQuad quad;
		// Corners start at x min, y max and go clockwise with y up.
		quad.Init ( rect );
		EXPECT_EQ ( quad.mV [ 0 ], V2 ( 1, 4 ));
		EXPECT_EQ ( quad.mV [ 1 ], V2 ( 3, 4 ));
		EXPECT_EQ ( quad.mV [ 2 ], V2 ( 3, 2 ));
		EXPECT_EQ ( quad.mV [ 3 ], V2 ( 1, 2 ));
		// Corner numbers wrap round after 3, so 6 means corner 2.
		EXPECT_EQ ( quad.GetVert ( 6 ), V2 ( 3, 2 ));
		USPlaneEquation2D top = quad.GetEdgePlane ( 4 );   // corner 0 to 1, heading +x
		EXPECT_EQ ( top.mNorm, V2 ( 0, -1 ));
		quad.ReverseWinding ();
		EXPECT_EQ ( quad.mV [ 0 ], V2 ( 1, 2 ));
		EXPECT_EQ ( quad.mV [ 3 ], V2 ( 1, 4 ));
		// Corner 0 goes (1, 2) to (2, -2) to (3, -1). The y flip puts the corners upside down, and
		// GetBounds still returns an ordered rectangle.
		quad.Scale ( 2, -1 );
		quad.Offset ( 1, 1 );
		EXPECT_EQ ( quad.mV [ 0 ], V2 ( 3, -1 ));
		USRect bounds;
		quad.GetBounds ( bounds );
		ExpectRect ( bounds, 3, 7, -3, -1 );
	}},

	{ "QuadContainsEitherWinding", [] {
		USQuad quad;
		quad.Init ( 0, 0, 2, 2 );
		USQuad reversed = quad;
		reversed.ReverseWinding ();
		EXPECT_TRUE ( quad.Contains ( 1, 1 ));
		EXPECT_TRUE ( reversed.Contains ( 1, 1 ));
		EXPECT_TRUE ( quad.Contains ( 0, 1 ));         // on an edge: inside in rectangle order
		EXPECT_FALSE ( reversed.Contains ( 0, 1 ));    // and outside the reversed quad
		EXPECT_FALSE ( quad.Contains ( 3, 1 ));
		EXPECT_FALSE ( reversed.Contains ( 3, 1 ));
		// A NaN or infinite point must not count as inside, whatever the winding.
		EXPECT_FALSE ( quad.Contains ( kNaN, 1 ));
		EXPECT_FALSE ( reversed.Contains ( kInf, kInf ));
	}},

	{ "IntersectSegmentsEndsAndParallels", [] {
		// One output point is shared by all the calls below, so the last check can tell whether a
		// miss wrote to it.
		Vec2 p = V2 ( -9, -9 );
		// Touching end points count as a hit.
		EXPECT_TRUE ( USQuad::IntersectSegments ( V2 ( 0, 0 ), V2 ( 1, 0 ), V2 ( 1, 0 ), V2 ( 1, 1 ), p ));
		EXPECT_EQ ( p, V2 ( 1, 0 ));
		EXPECT_TRUE ( USQuad::IntersectSegments ( V2 ( 0, 0 ), V2 ( 2, 2 ), V2 ( 0, 2 ), V2 ( 2, 0 ), p ));
		EXPECT_EQ ( p, V2 ( 1, 1 ));
		EXPECT_FALSE ( USQuad::IntersectSegments ( V2 ( 0, 0 ), V2 ( 1, 0 ), V2 ( 0, 1 ), V2 ( 1, 1 ), p ));
		// Collinear segments count as parallel and give no hit, although these two share the
		// stretch from x = 1 to 2.
		EXPECT_FALSE ( USQuad::IntersectSegments ( V2 ( 0, 0 ), V2 ( 2, 0 ), V2 ( 1, 0 ), V2 ( 3, 0 ), p ));
		// The lines cross at x = 2, but the first segment ends at x = 1.
		EXPECT_FALSE ( USQuad::IntersectSegments ( V2 ( 0, 0 ), V2 ( 1, 0 ), V2 ( 2, -1 ), V2 ( 2, 1 ), p ));
		EXPECT_FALSE ( USQuad::IntersectSegments ( V2 ( 0, 0 ), V2 ( kNaN, 0 ), V2 ( 0, -1 ), V2 ( 0, 1 ), p ));
		// Still the point of the last hit: the misses in between left the output alone.
		EXPECT_EQ ( p, V2 ( 1, 1 ));
	}},

	{ "QuadTransformIgnoresZ", [] {
		USAffine3D flat;
		flat.Ident ();
		// Elements 0, 1, 3, 4, 9 and 10 are the whole 2D part of the matrix; the other six, set
		// below, must make no difference to a quad.
		flat.m [ 0 ] = 2; flat.m [ 1 ] = 1; flat.m [ 3 ] = -1; flat.m [ 4 ] = 3; flat.m [ 9 ] = 5; flat.m [ 10 ] = 6;
		USAffine3D withZ = flat;
		withZ.m [ 2 ] = 7; withZ.m [ 5 ] = 8; withZ.m [ 6 ] = 9; withZ.m [ 7 ] = 10; withZ.m [ 8 ] = 11; withZ.m [ 11 ] = 12;
		USQuad a, b;
		a.Init ( 0, 0, 1, 1 );
		b = a;
		a.Transform ( flat );
		b.Transform ( withZ );
		for ( int i = 0; i < 4; ++i ) EXPECT_EQ ( a.mV [ i ], b.mV [ i ]);
		EXPECT_EQ ( a.mV [ 0 ], V2 ( 4, 9 ));      // (0, 1) -> (2·0 - 1·1 + 5, 1·0 + 3·1 + 6)

		// The same 2D map in two more packings: six floats in column pairs, and nine with a third
		// row of 0, 0, 1.
		const float affine2D [ 6 ] = { 2, 1, -1, 3, 5, 6 };
		const float mtx3x3 [ 9 ] = { 2, 1, 0, -1, 3, 0, 5, 6, 1 };
		USQuad c, d;
		c.Init ( 0, 0, 1, 1 );
		d = c;
		c.TransformAffine2D ( affine2D );
		d.TransformMtx3x3 ( mtx3x3 );
		for ( int i = 0; i < 4; ++i ) {
			EXPECT_EQ ( c.mV [ i ], a.mV [ i ]);
			EXPECT_EQ ( d.mV [ i ], a.mV [ i ]);
		}
	}},

	{ "QuadIntersectAndOverlap", [] {
		USQuad quad;
		quad.Init ( 0, 0, 2, 2 );
		USRect rect, result;
		rect.Init ( 1, 1, 3, 3 );
		EXPECT_TRUE ( quad.OverlapsRect ( rect ));
		// An assert returns from the lambda on failure, so the result is not compared when there
		// was no intersection to fill it.
		ASSERT_TRUE ( quad.Intersect ( rect, result ));
		ExpectRect ( result, 1, 2, 1, 2 );

		Vec2 points [ 8 ];
		USQuad other;
		other.Init ( rect );
		// The last argument caps the points written and counted; the overlap has more than one, so
		// the caps of 1 and 0 both cut it short.
		EXPECT_EQ ( quad.GetIntersectionPoints ( other, points, 1 ), 1u );
		EXPECT_EQ ( points [ 0 ], V2 ( 2, 2 ));     // this quad's contained corner comes first
		EXPECT_EQ ( quad.GetIntersectionPoints ( other, points, 0 ), 0u );

		rect.Init ( 5, 5, 6, 6 );
		EXPECT_FALSE ( quad.OverlapsRect ( rect ));
		EXPECT_FALSE ( quad.Intersect ( rect, result ));
		// The y ranges overlap here, so the gap in x alone has to separate the shapes.
		rect.Init ( 2.5f, -1, 3, 0.5f );
		EXPECT_FALSE ( quad.OverlapsRect ( rect ));
	}},

	{ "AffineTransformAndScale", [] {
		USAffine3D mtx = QuarterTurn ();
		Vec3 p = V3 ( 1, 2, 3 );
		mtx.Transform ( p );
		EXPECT_EQ ( p, V3 ( 8, 1, 3 ));
		Vec3 d = V3 ( 1, 2, 3 );
		// Directions skip the translation: x is -2, not 8.
		mtx.TransformVec ( d );
		EXPECT_EQ ( d, V3 ( -2, 1, 3 ));
		EXPECT_EQ ( mtx.GetTranslation (), V3 ( 10, 0, 0 ));
		// Arguments come in threes: scale, angles in radians, translation.
		mtx.SetScaleRotateTranslate ( 2, 3, 4, 0, 0, 0, 0, 0, 0 );
		EXPECT_VEC3_NEAR ( mtx.GetScale (), 2, 3, 4, 1e-6f );
	}},

	{ "AffineMultiplyAppliesAThenB", [] {
		USAffine3D a, b, ab;
		a.SetScaleRotateTranslate ( 1, 2, 1, 0.3f, 0, 1.1f, 1, 2, 3 );
		b.SetScaleRotateTranslate ( 2, 1, 1, 0, 0.7f, 0, -4, 0, 5 );
		ab.Multiply ( a, b );
		Vec3 direct = V3 ( 0.5f, -1, 2 );
		Vec3 chained = direct;
		ab.Transform ( direct );
		a.Transform ( chained );
		b.Transform ( chained );
		EXPECT_VEC3_NEAR ( direct, chained.mX, chained.mY, chained.mZ, 1e-5f );
		// If elements were written before all were read, this would go wrong; the arithmetic is
		// otherwise the same, so no tolerance is needed.
		a.Multiply ( a, b );     // the result may alias an argument
		ExpectAffineNear ( a, ab, 0 );
	}},

	{ "AffineBuilderRotatesZYX", [] {
		USAffine3D mtx;
		// Scale, turn, then shift: (1, 0, 0) to (2, 0, 0) to (0, 2, 0) to (7, 10, 9).
		mtx.SetScaleRotateTranslate ( 2, 1, 1, 0, 0, USFloat::HALF_PI, 7, 8, 9 );
		Vec3 x = V3 ( 1, 0, 0 );
		mtx.Transform ( x );
		EXPECT_VEC3_NEAR ( x, 7, 10, 9, 1e-6f );
		mtx.SetScaleRotateTranslate ( 1, 1, 1, USFloat::HALF_PI, 0, 0, 0, 0, 0 );
		Vec3 y = V3 ( 0, 1, 0 );
		mtx.Transform ( y );
		EXPECT_VEC3_NEAR ( y, 0, 0, 1, 1e-6f );
		// Rz · Ry · Rx: x is turned first, so the x-rotated y axis is then turned about z.
		mtx.SetScaleRotateTranslate ( 1, 1, 1, USFloat::HALF_PI, 0, USFloat::HALF_PI, 0, 0, 0 );
		// The x turn takes z to -y and the z turn takes that to +x. In the other order the z turn
		// would do nothing and the result would be -y.
		Vec3 z = V3 ( 0, 0, 1 );
		mtx.Transform ( z );
		EXPECT_VEC3_NEAR ( z, 1, 0, 0, 1e-6f );
	}},

	{ "AffineInverse", [] {
		USAffine3D mtx, inverse, product, identity;
		mtx.SetScaleRotateTranslate ( 2, 0.5f, 3, 0.4f, -1.2f, 2.0f, 5, -6, 7 );
		ASSERT_TRUE ( inverse.Inverse ( mtx ));
		product.Multiply ( mtx, inverse );
		identity.Ident ();
		ExpectAffineNear ( product, identity, 1e-5f );
		mtx.Inverse ( mtx );     // in place
		ExpectAffineNear ( mtx, inverse, 0 );
	}},

	{ "AffineInverseOfSingularCopies", [] {
		USAffine3D singular = QuarterTurn ();
		// A zero z axis makes the determinant 0, so there is no inverse.
		singular.m [ 6 ] = singular.m [ 7 ] = singular.m [ 8 ] = 0;
		USAffine3D result;
		result.Ident ();
		// Failure is reported and the input is copied over the identity that was there before.
		EXPECT_FALSE ( result.Inverse ( singular ));
		ExpectAffineNear ( result, singular, 0 );
	}},

	{ "Matrix4x4IdentityTransformProject", [] {
		USMatrix4x4 mtx;
		mtx.Ident ();
		EXPECT_TRUE ( mtx.IsIdentity ());
		// The test for identity is exact: even 1e-30 off the diagonal counts.
		mtx.m [ 14 ] = 1e-30f;
		EXPECT_FALSE ( mtx.IsIdentity ());
		mtx.m [ 14 ] = 0;
		mtx.m [ 12 ] = 1; mtx.m [ 3 ] = 1;      // w = x + 1
		USMetaVec4D < float > v = { 1, 2, 3, 1 };
		mtx.Transform ( v );
		EXPECT_EQ ( v.mX, 2.0f );
		EXPECT_EQ ( v.mW, 2.0f );
		Vec3 p = V3 ( 3, 4, 8 );
		// Transform leaves w undivided, Project divides by it: x = 3 gives w = 4, so (4, 4, 8)
		// becomes (1, 1, 2).
		mtx.Project ( p );
		EXPECT_EQ ( p, V3 ( 1, 1, 2 ));
	}},

	{ "RectsTakeTheBoundsOfTheirCornersThroughThe2DPart", [] {
		// a quarter turn and a shift; the z column, the bottom row and the
		// z row take no part
		USMatrix4x4 mtx;
		const float elements [ 16 ] = { 0, 1, 7, 0.5f, -1, 0, 3, 2, 9, 9, 9, 9, 5, -3, 4, 2 };
		memcpy ( mtx.m, elements, sizeof ( elements ));
		USRect rect;
		rect.Init ( 0, 0, 2, 1 );
		// x' = 5 - y spans 4..5 and y' = x - 3 spans -3..-1.
		mtx.TransformRect ( rect );
		ExpectRect ( rect, 4, 5, -3, -1 );

		USAffine3D affine;
		const float affineElements [ 12 ] = { 0, 1, 7, -1, 0, 3, 9, 9, 9, 5, -3, 4 };
		memcpy ( affine.m, affineElements, sizeof ( affineElements ));
		rect.Init ( 2, 1, 0, 0 );       // the corners are taken as they stand
		affine.TransformRect ( rect );
		ExpectRect ( rect, 4, 5, -3, -1 );
	}},

	{ "OrthoSetsEveryElement", [] {
		USMatrix4x4 mtx;
		// NaN in every element shows up any that InitOrtho fails to write.
		for ( float& value : mtx.m ) value = kNaN;
		// With near n and far f, element 10 is -2 / ( f - n ) and element 14 is -( f + n ) / ( f -
		// n ); for 1 and 3 that gives -1 and -2.
		mtx.InitOrtho ( 2, -0.5f, 0, 1 );
		const float expected [ 16 ] = { 2, 0, 0, 0, 0, -0.5f, 0, 0, 0, 0, -2, 0, 0, 0, -1, 1 };
		// A byte comparison also tells 0 from -0, which a float comparison would not.
		EXPECT_EQ ( memcmp ( mtx.m, expected, sizeof ( expected )), 0 );
		mtx.InitOrtho ( 1, 1, 1, 3 );
		EXPECT_EQ ( mtx.m [ 10 ], -1.0f );
		EXPECT_EQ ( mtx.m [ 14 ], -2.0f );
	}},

	{ "Matrix4x4MultiplyAndInverse", [] {
		USMatrix4x4 a, b, ab, inverse, product;
		a.Ident ();
		// Element 3 makes w depend on x, so the product must carry the bottom row too. The values
		// are exact in binary, which allows equality below.
		a.m [ 0 ] = 2; a.m [ 5 ] = 3; a.m [ 10 ] = 0.5f; a.m [ 12 ] = 1; a.m [ 3 ] = 0.25f;
		b.Ident ();
		b.m [ 1 ] = 1; b.m [ 4 ] = -1; b.m [ 0 ] = 0; b.m [ 5 ] = 0; b.m [ 14 ] = 4;
		ab.Multiply ( a, b );
		USMetaVec4D < float > direct = { 1, 2, 3, 1 };
		USMetaVec4D < float > chained = direct;
		ab.Transform ( direct );
		a.Transform ( chained );
		b.Transform ( chained );
		EXPECT_EQ ( direct, chained );

		ASSERT_TRUE ( inverse.Inverse ( ab ));
		product.Multiply ( inverse, ab );
		// Indices divisible by 5 are the diagonal of a 4x4 matrix.
		for ( int i = 0; i < 16; ++i ) EXPECT_NEAR ( product.m [ i ], ( i % 5 ) ? 0.0f : 1.0f, 1e-6f ) << i;

		USMatrix4x4 singular = ab;
		for ( int i = 8; i < 12; ++i ) singular.m [ i ] = 0;
		USMatrix4x4 result;
		result.Ident ();
		EXPECT_FALSE ( result.Inverse ( singular ));
		EXPECT_EQ ( memcmp ( result.m, singular.m, sizeof ( result.m )), 0 );
	}},
};

class USMathRecordsEdgeCases : public ::testing::TestWithParam < EdgeCase > {};

// A failed assert inside a lambda returns only from that lambda, which is the whole of the check
// anyway.
TEST_P ( USMathRecordsEdgeCases, Hold ) {
	GetParam ().mCheck ();
}

INSTANTIATE_TEST_SUITE_P ( Table, USMathRecordsEdgeCases, ::testing::ValuesIn ( kCases ), EdgeCaseName );

} // namespace
