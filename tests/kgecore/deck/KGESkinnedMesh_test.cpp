#include "kgecore/deck/KGESkinnedMesh.h"
#include "kgecore/gfx/KGEShaderMgr.h"
#include "kgecore/gfx/KGETexture.h"
#include "kgecore/space/KGETransform.h"
#include "support/GfxDeviceFixture.h"
#include "support/MeshFixture.h"

namespace {

//================================================================//
// KGESkinnedMeshTest
//================================================================//
// The skeleton, the palette and the subsets over the GL recorder. The
// script leaves `R`, a root transform at the identity, and `T`, a child of
// R at (1, 0, 0), both joints of `mesh` (T parented to R), with one skin
// joint following T; `mesh` has the unit square as vertices and indices.
class KGESkinnedMeshTest : public MeshFixture < GfxDeviceFixture > {
protected:

	void SetUp () override {
		MeshFixture < GfxDeviceFixture >::SetUp ();
		this->OpenContext ( 64, 64 );
		RegisterClass < KGESkinnedMesh >();
		RegisterClass < KGETexture >();
		RegisterClass < KGETransform >();
		Script (
			"R = KGETransform.new () T = KGETransform.new () T:setParent ( R ) T:setLoc ( 1, 0, 0 )\n"
			"mesh = KGESkinnedMesh.new ()\n"
			"mesh:setVertexBuffer ( Vertices { 0, 0, 0, 0, 1, 0, 0, 0, 1, 1, 0, 0, 0, 1, 0, 0 })\n"
			"mesh:setIndexBuffer ( Indices { 1, 2, 3, 1, 3, 4 }) mesh:setPrimType ( KGESkinnedMesh.GL_TRIANGLES )\n"
			"mesh:reserveJoints ( 2 ) mesh:setJoint ( 1, R ) mesh:setJoint ( 2, T, R )\n"
			"mesh:reserveSkinJoints ( 1 ) mesh:setSkinJoint ( 1, T )\n"
		);
		mMesh = Global < KGESkinnedMesh >( "mesh" );
		UpdateNodes ();
	}

	KGESkinnedMesh* mMesh = nullptr;

	// The translation of palette entry i after a draw's update.
	USMetaVec3D < float > PaletteShift ( u32 i ) {
		mMesh->UpdatePalette ();
		return mMesh->GetPalette ()[ i ].GetTranslation ();
	}

	size_t DrawElementsOfADraw () {
		mGL->Clear ();
		mMesh->Draw ( 1, nullptr );
		return mGL->Count ( "DrawElements" );
	}
};

//----------------------------------------------------------------//
// The palette follows the joint relative to the root: moving T moves its
// entry, moving R does not.
TEST_F ( KGESkinnedMeshTest, TheMovedJointShiftsItsPaletteEntry ) {

	Script ( "mesh:prepareSkin ()" );
	EXPECT_EQ ( mMesh->GetJoints ()[ 1 ].mParent, 0 );
	EXPECT_EQ ( mMesh->GetJoints ()[ 1 ].mBindMtx.GetTranslation ().mX, 1.0f );
	EXPECT_EQ ( mMesh->GetSkinJoints ()[ 0 ].mInvBindMtx.GetTranslation ().mX, -1.0f );
	EXPECT_EQ ( PaletteShift ( 0 ).mX, 0.0f ) << "the bind pose gives the identity";

	Script ( "T:setLoc ( 3, 0, 0 )" );
	UpdateNodes ();
	EXPECT_EQ ( PaletteShift ( 0 ).mX, 2.0f );

	Script ( "R:setLoc ( 5, -7, 2 ) R:setRot ( 0, 0, 90 )" );
	UpdateNodes ();
	USMetaVec3D < float > shift = PaletteShift ( 0 );
	EXPECT_NEAR ( shift.mX, 2.0f, 1e-5 );
	EXPECT_NEAR ( shift.mY, 0.0f, 1e-5 );
	EXPECT_NEAR ( shift.mZ, 0.0f, 1e-5 );
}

//----------------------------------------------------------------//
// Bad input: skin joints naming joints of an earlier, larger table follow
// nothing.
TEST_F ( KGESkinnedMeshTest, SkinJointsBeyondTheJointsFollowNothing ) {

	Script ( "mesh:reserveJoints ( 1 ) mesh:setJoint ( 1, R ) mesh:prepareSkin ()" );
	EXPECT_EQ ( PaletteShift ( 0 ).mX, 0.0f );
	EXPECT_EQ ( mMesh->GetSkinJoints ()[ 0 ].mInvBindMtx.m [ 0 ], 1.0f );
}

//----------------------------------------------------------------//
// A lone joint is its own root: its entry is its inverse bind pose.
TEST_F ( KGESkinnedMeshTest, ALoneJointGivesItsInverseBindPose ) {

	Script ( "mesh:reserveJoints ( 1 ) mesh:setJoint ( 1, T ) mesh:setSkinJoint ( 1, T ) mesh:prepareSkin () T:setLoc ( 4, 4, 0 )" );
	UpdateNodes ();
	EXPECT_EQ ( PaletteShift ( 0 ).mX, -1.0f );
}

//----------------------------------------------------------------//
// Each draw hands the palette to the current shader, the skinned one here,
// which uploads what changed; reserving the joints again drops the palette,
// and no bones go until prepareSkin.
TEST_F ( KGESkinnedMeshTest, DrawsHandThePaletteToTheShader ) {

	KGEGlobals::GetOrCreate < KGEShaderMgr >();
	mDevice->UseBuiltInShader ( KGEShaderMgr::SKINNED_MESH_SHADER );
	Script ( "mesh:prepareSkin () T:setLoc ( 3, 0, 0 )" );
	UpdateNodes ();
	mGL->Clear ();
	mMesh->Draw ( 1, nullptr );
	EXPECT_EQ ( mGL->Count ( "UniformMatrix4fv" ), 1u );

	Script ( "mesh:reserveJoints ( 2 ) mesh:setJoint ( 1, R ) mesh:setJoint ( 2, T, R ) T:setLoc ( 4, 0, 0 )" );
	UpdateNodes ();
	EXPECT_EQ ( mMesh->GetPalette ().Size (), 0u );
	mGL->Clear ();
	mMesh->Draw ( 1, nullptr );
	EXPECT_EQ ( mGL->Count ( "DrawElements" ), 1u );
	EXPECT_EQ ( mGL->Count ( "UniformMatrix4fv" ), 0u );
	mDevice->SetShader ( nullptr, false );
}

//----------------------------------------------------------------//
// Bad input: more skin joints than the palette holds are cut to 50 with a
// log; a parent listed after its child binds the child as a root; a joint
// of zero scale leaves its skin joint unbound. Each is logged.
TEST_F ( KGESkinnedMeshTest, BadSkeletonsAreLoggedAndBoundSafely ) {

	Script ( "mesh:reserveSkinJoints ( 51 )" );
	EXPECT_EQ ( mMesh->GetSkinJoints ().Size (), 50u );
	EXPECT_EQ ( LuaReports::Lines ().size (), 1u );

	LuaReports::Lines ().clear ();
	Script ( "mesh:reserveSkinJoints ( 1 ) mesh:setSkinJoint ( 1, R ) mesh:setJoint ( 1, R, T ) mesh:prepareSkin ()" );
	EXPECT_EQ ( mMesh->GetJoints ()[ 0 ].mParent, 1 );
	EXPECT_EQ ( LuaReports::Lines ().size (), 1u );
	EXPECT_TRUE ( mMesh->GetJoints ()[ 0 ].mBindMtx.GetTranslation ().mX == 0.0f ) << "bound as a root";

	LuaReports::Lines ().clear ();
	Script ( "mesh:setJoint ( 1, R ) mesh:setSkinJoint ( 1, T ) T:setScl ( 0, 1, 1 ) mesh:prepareSkin ()" );
	EXPECT_EQ ( LuaReports::Lines ().size (), 1u );
	EXPECT_TRUE ( mMesh->GetSkinJoints ()[ 0 ].mInvBindMtx.GetTranslation ().mX == 0.0f ) << "left the identity";
	EXPECT_EQ ( mMesh->GetSkinJoints ()[ 0 ].mInvBindMtx.m [ 0 ], 1.0f );
}

//----------------------------------------------------------------//
// Out-of-range indices and missing objects change nothing.
TEST_F ( KGESkinnedMeshTest, SettersOutOfRangeChangeNothing ) {

	Script ( "mesh:setJoint ( 3, T ) mesh:setJoint ( 0, T ) mesh:setJoint ( 1, nil ) mesh:setSkinJoint ( 2, R ) mesh:setSubset ( 1, Indices { 1 }, KGETexture.new ())" );
	EXPECT_EQ ( mMesh->GetJoints ()[ 1 ].mParent, 0 );
	EXPECT_EQ ( Text ( "mesh:isSubsetVisible ( 1 )" ), "false" );
}

//----------------------------------------------------------------//
// Subsets draw after the main buffer when visible and textured, and only
// when the mesh has a main index buffer.
TEST_F ( KGESkinnedMeshTest, VisibleSubsetsDrawAfterTheMainBuffer ) {

	Script (
		"mesh:reserveSubsets ( 3 )\n"
		"mesh:setSubset ( 1, Indices { 1, 2, 3 }, KGETexture.new ())\n"
		"mesh:setSubset ( 2, Indices { 1, 3, 4 }, KGETexture.new (), true )\n"
		"mesh:setSubset ( 3, Indices { 2, 3, 4 }, nil )\n"
	);
	EXPECT_EQ ( DrawElementsOfADraw (), 3u );

	struct Case { const char* mScript; const char* mVisible; size_t mDraws; };
	const Case cases [] = {
		{ "mesh:showSubset ( 2, false )", "true false true", 2 },
		{ "mesh:showSubset ( 1, false ) mesh:showSubset ( 2 )", "false true true", 2 },
		{ "mesh:showSubset ( 2, false ) mesh:showSubset ( 3, false )", "false false false", 1 },
		{ "mesh:showSubset ( 2 )", "false true false", 2 },
		{ "mesh:showSubset ( 0, false ) mesh:showSubset ( 4, false )", "false true false", 2 },
	};
	for ( const Case& c : cases ) {
		Script ( c.mScript );
		EXPECT_EQ ( Text ( "string.format ( '%s %s %s', tostring ( mesh:isSubsetVisible ( 1 )), tostring ( mesh:isSubsetVisible ( 2 )), tostring ( mesh:isSubsetVisible ( 3 )))" ), c.mVisible ) << c.mScript;
		EXPECT_EQ ( DrawElementsOfADraw (), c.mDraws ) << c.mScript;
	}
	EXPECT_EQ ( Text ( "mesh:isSubsetVisible ( 0 )" ), "false" );

	Script ( "mesh:setIndexBuffer ( nil )" );
	mGL->Clear ();
	mMesh->Draw ( 1, nullptr );
	EXPECT_EQ ( mGL->Count ( "DrawElements" ), 0u );
	EXPECT_EQ ( mGL->Count ( "DrawArrays" ), 1u );
}

} // namespace
