#include "uslscore/math/USAffine3D.h"
#include "uslscore/math/USBox.h"

#include <gtest/gtest.h>

#include <cstring>
#include <limits>
#include <ostream>
#include <string>

namespace {

const float N = std::numeric_limits < float >::quiet_NaN ();
const float I = std::numeric_limits < float >::infinity ();

// A box (min x, y, z, max x, y, z) through a matrix (columns x, y, z,
// translation), with the exact bits the transform must leave: the bounds of
// the mapped box's prism, signed zeros and NaN as its sums make them.
struct TransformCase {
	const char*     mName;
	float           mBox [ 6 ];
	float           mMtx [ 12 ];
	u32             mExpected [ 6 ];
};

void PrintTo ( const TransformCase& c, std::ostream* out ) {
	*out << c.mName;
}

const TransformCase kTransformCases [] = {
	{ "QuarterTurnAndShift", { 1, 2, 3, 4, 6, 5 }, { 0, 1, 0, -1, 0, 0, 0, 0, 1, 10, 0, 0 },
		{ 0x40800000, 0x3f800000, 0x40400000, 0x41000000, 0x40800000, 0x40a00000 }},
	{ "MirroredScale", { -1, -2, -3, 4, 5, 6 }, { -2, 0, 0, 0, 3, 0, 0, 0, -0.5f, 7, -8, 9 },
		{ 0xbf800000, 0xc1600000, 0x40c00000, 0x41100000, 0x40e00000, 0x41280000 }},
	// cos and sin of 30 degrees: every sum rounds
	{ "RotatedFlatBox", { -4, -4, 0, 4, 4, 0 }, { 0.866025388f, 0.5f, 0, -0.5f, 0.866025388f, 0, 0, 0, 1, 13.3f, -7.1f, 0 },
		{ 0x40fabfae, 0xc1490690, 0x00000000, 0x41961ce1, 0xbfd16524, 0x00000000 }},
	// the edges' zero terms count: -0 + 0 is 0, so a zero edge can lift a -0 maximum
	{ "ZeroTermsOfTheEdgesCount", { 0, -0.0f, 0, 0, 0, 0 }, { -1, -0.0f, -0.0f, 0, -1, -0.0f, -0.0f, -0.0f, -1, -0.0f, -0.0f, -0.0f },
		{ 0x80000000, 0x00000000, 0x00000000, 0x00000000, 0x00000000, 0x00000000 }},
	{ "NegativeZerosStayNegative", { 0, 0, 0, 0, 0, 0 }, { -1, -0.0f, -0.0f, -0.0f, -1, -0.0f, -0.0f, -0.0f, -1, -0.0f, -0.0f, -0.0f },
		{ 0x80000000, 0x80000000, 0x80000000, 0x80000000, 0x80000000, 0x80000000 }},
	{ "InfiniteScaleOfAFlatAxis", { -1, -1, 0, 1, 1, 0 }, { 1, 0, 0, 0, 1, 0, 0, 0, I, 0, 0, 0 },
		{ 0xbf800000, 0xbf800000, 0xffc00000, 0x3f800000, 0x3f800000, 0xffc00000 }},
	{ "NaNInOneRow", { 1, 2, 3, 4, 5, 6 }, { N, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0 },
		{ 0x7fc00000, 0x40000000, 0x40400000, 0x7fc00000, 0x40a00000, 0x40c00000 }},
	{ "NaNCorner", { N, 0, 0, 1, 1, 1 }, { 1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0 },
		{ 0x7fc00000, 0x7fc00000, 0x7fc00000, 0x7fc00000, 0x7fc00000, 0x7fc00000 }},
	// a NaN edge is not >= 0: it goes to the minimum alone
	{ "NaNExtentWidensTheMinimum", { 0, 0, 0, -N, 1, 1 }, { 2, 0, 0, 0, 2, 0, 0, 0, 2, 5, 5, 5 },
		{ 0xffc00000, 0xffc00000, 0xffc00000, 0x40a00000, 0x40e00000, 0x40e00000 }},
};

class USBoxTransformTest : public ::testing::TestWithParam < TransformCase > {};

TEST_P ( USBoxTransformTest, LeavesTheExactBitsOfThePrismBounds ) {
	const TransformCase& c = GetParam ();
	USBox box;
	std::memcpy ( &box, c.mBox, sizeof ( box ));
	USAffine3D mtx;
	std::memcpy ( mtx.m, c.mMtx, sizeof ( mtx.m ));

	box.Transform ( mtx );

	u32 bits [ 6 ];
	std::memcpy ( bits, &box, sizeof ( bits ));
	for ( u32 i = 0; i < 6; ++i ) {
		EXPECT_EQ ( bits [ i ], c.mExpected [ i ]) << ( i < 3 ? "min " : "max " ) << "xyz" [ i % 3 ];
	}

	// in order already: callers file it without a Bless
	USBox blessed = box;
	blessed.Bless ();
	EXPECT_EQ ( std::memcmp ( &blessed, &box, sizeof ( box )), 0 );
}

std::string CaseName ( const ::testing::TestParamInfo < TransformCase >& param ) {
	return param.param.mName;
}

INSTANTIATE_TEST_SUITE_P ( Table, USBoxTransformTest, ::testing::ValuesIn ( kTransformCases ), CaseName );

// Two boxes (min x, y, z, max x, y, z) and whether they overlap, either way
// round: faces touching overlap, a gap on any one axis parts them, a NaN
// face parts nothing.
struct OverlapCase {
	const char*     mName;
	float           mFirst [ 6 ];
	float           mSecond [ 6 ];
	bool            mOverlap;
};

const OverlapCase kOverlapCases [] = {
	{ "Inside", { 0, 0, 0, 4, 4, 4 }, { 1, 1, 1, 2, 2, 2 }, true },
	{ "TouchingFaces", { 0, 0, 0, 1, 1, 1 }, { 1, 1, 1, 2, 2, 2 }, true },
	{ "SignedZerosTouch", { -1, -1, -1, -0.0f, -0.0f, -0.0f }, { 0, 0, 0, 1, 1, 1 }, true },
	{ "GapOnX", { 0, 0, 0, 1, 1, 1 }, { 1.5f, 0, 0, 2, 1, 1 }, false },
	{ "GapOnY", { 0, 0, 0, 1, 1, 1 }, { 0, -2, 0, 1, -0.5f, 1 }, false },
	{ "GapOnZOnly", { 0, 0, 0, 1, 1, 1 }, { 0, 0, 3, 1, 1, 4 }, false },
	{ "FlatBoxesOnOnePlane", { -1, -1, 0, 1, 1, 0 }, { 0, 0, 0, 2, 2, 0 }, true },
	{ "FlatBoxesOnTwoPlanes", { -1, -1, 0, 1, 1, 0 }, { 0, 0, 1, 2, 2, 1 }, false },
	{ "NaNFaceAgainstAGap", { 0, 0, 0, N, 1, 1 }, { 5, 0, 0, 6, 1, 1 }, true },
	{ "NaNFaceBesideAGap", { 0, 0, 0, N, 1, 1 }, { 5, 0, 5, 6, 1, 6 }, false },
	{ "InfiniteBox", { -I, -I, -I, I, I, I }, { 3e38f, -3e38f, 0, 3e38f, -3e38f, 0 }, true },
};

void PrintTo ( const OverlapCase& c, std::ostream* out ) {
	*out << c.mName;
}

class USBoxOverlapTest : public ::testing::TestWithParam < OverlapCase > {};

TEST_P ( USBoxOverlapTest, FindsAGapOnAnyAxis ) {
	const OverlapCase& c = GetParam ();
	USBox first;
	USBox second;
	std::memcpy ( &first, c.mFirst, sizeof ( first ));
	std::memcpy ( &second, c.mSecond, sizeof ( second ));
	EXPECT_EQ ( first.Overlap ( second ), c.mOverlap );
	EXPECT_EQ ( second.Overlap ( first ), c.mOverlap );
}

std::string OverlapName ( const ::testing::TestParamInfo < OverlapCase >& param ) {
	return param.param.mName;
}

INSTANTIATE_TEST_SUITE_P ( Table, USBoxOverlapTest, ::testing::ValuesIn ( kOverlapCases ), OverlapName );

} // namespace
