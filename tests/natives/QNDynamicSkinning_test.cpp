#include "natives/Src/QNDynamicSkinning.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <vector>

namespace {

//----------------------------------------------------------------//
// Vertices of nine floats whose first float is their own number.
std::vector < float > Vertices ( const std::vector < std::array < float, 4 >>& influences ) {
	std::vector < float > floats;
	for ( size_t i = 0; i < influences.size (); ++i ) {
		const std::array < float, 4 >& v = influences [ i ];
		float vertex [] = {( float )i, 0, 0, 0, 0, v [ 0 ], v [ 1 ], v [ 2 ], v [ 3 ]};
		floats.insert ( floats.end (), vertex, vertex + 9 );
	}
	return floats;
}

//----------------------------------------------------------------//
// Skin matrices whose x translation is their own number.
std::vector < USAffine3D > Matrices ( u32 count ) {
	std::vector < USAffine3D > matrices ( count );
	for ( u32 i = 0; i < count; ++i ) {
		matrices [ i ].Ident ();
		matrices [ i ].m [ 9 ] = ( float )i;
	}
	return matrices;
}

//----------------------------------------------------------------//
// Slots follow first use; a weight of 0 and a bad joint number give slot 0,
// and a bad joint's weight is dropped.
TEST ( QNDynamicSkinning, PaletteSlotsFollowFirstUse ) {
	std::vector < float > source = Vertices ({
		{ 40, 7, 1, 1 },
		{ 7, 50, 1, 0 },
		{ NAN, -3, 1, 1 },
		{ 1e9f, 40, 1, 1 },
	});
	std::vector < USAffine3D > matrices = Matrices ( 51 );
	QNDynamicSkinning& skinning = QNDynamicSkinning::Get ();
	skinning.Begin ( source.data (), 4, matrices.data (), 51 );
	const u16 indices [] = { 0, 1, 2, 3, 2, 1 };
	EXPECT_EQ ( skinning.Add ( indices, 6 ), 6u );

	ASSERT_EQ ( skinning.GetBoneCount (), 2u );
	EXPECT_EQ ( skinning.GetPalette ()[ 0 ].m [ 9 ], 40.0f );
	EXPECT_EQ ( skinning.GetPalette ()[ 1 ].m [ 9 ], 7.0f );

	const float* out = skinning.GetVertices ();
	const float expected [ 4 ][ 4 ] = {{ 0, 1, 1, 1 }, { 1, 0, 1, 0 }, { 0, 0, 0, 0 }, { 0, 0, 0, 1 }};
	for ( u32 v = 0; v < 4; ++v ) {
		EXPECT_EQ ( out [ v * 9 ], ( float )v );
		for ( u32 k = 0; k < 4; ++k ) {
			EXPECT_EQ ( out [ v * 9 + 5 + k ], expected [ v ][ k ]) << "vertex " << v << " float " << 5 + k;
		}
	}
	skinning.End ();
}

//----------------------------------------------------------------//
// A batch takes whole triangles up to the one that would need a 51st
// joint; the next batch starts its palette again.
TEST ( QNDynamicSkinning, BatchEndsBeforeTheFiftyFirstJoint ) {
	std::vector < std::array < float, 4 >> influences;
	std::vector < u16 > indices;
	for ( u16 i = 0; i < 60; ++i ) {
		influences.push_back ({( float )i, 0, 1, 0 });
		indices.push_back ( i );
	}
	influences.push_back ({ 0, 0, 1, 0 });
	influences.push_back ({ 0, 0, 1, 0 });
	indices.push_back ( 60 );
	indices.push_back ( 61 );
	indices.resize ( 63, 60 );
	std::vector < float > source = Vertices ( influences );
	std::vector < USAffine3D > matrices = Matrices ( 60 );

	QNDynamicSkinning& skinning = QNDynamicSkinning::Get ();
	skinning.Begin ( source.data (), ( u32 )influences.size (), matrices.data (), 60 );
	u32 taken = skinning.Add ( indices.data (), ( u32 )indices.size ());
	EXPECT_EQ ( taken, 48u );
	EXPECT_EQ ( skinning.GetBoneCount (), 48u );
	skinning.Restart ();
	EXPECT_EQ ( skinning.Add ( indices.data () + taken, ( u32 )indices.size () - taken ), 15u );
	EXPECT_EQ ( skinning.GetBoneCount (), 13u );
	EXPECT_EQ ( skinning.GetPalette ()[ 0 ].m [ 9 ], 48.0f );
	skinning.End ();
}

} // namespace
