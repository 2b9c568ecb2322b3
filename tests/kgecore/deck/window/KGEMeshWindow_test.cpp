#include "kgecore/deck/KGEMeshDeck.h"
#include "kgecore/deck/KGESkinnedMesh.h"
#include "kgecore/image/KGEImage.h"
#include "kgecore/gfx/KGEShaderMgr.h"
#include "kgecore/gfx/KGETexture.h"
#include "kgecore/space/KGETransform.h"
#include "support/GLFixture.h"
#include "support/MeshFixture.h"

namespace {

const u32 BLACK = 0xff000000;
const u32 RED = 0xff0000ff;
const u32 GREEN = 0xff00ff00;

//================================================================//
// KGEMeshWindowTest
//================================================================//
// Meshes drawn by the built-in mesh shaders into the window, in clip
// coordinates (every vertex transform the identity), read back by pixel.
// The script leaves `white`, a white texture the meshes sample,
// `Textured ( class, primType )`, a new mesh of the class sampling it, and
// `Square ( colour )`, vertices 1 to 4 of the window's corners anticlockwise
// from the lower left. Draw draws one deck index with a built-in shader.
class KGEMeshWindowTest : public MeshFixture < GLFixture > {
protected:

	void SetUp () override {
		MeshFixture < GLFixture >::SetUp ();
		if ( IsSkipped ()) return;
		KGEGlobals::GetOrCreate < KGEShaderMgr >();
		RegisterClass < KGEImage >();
		RegisterClass < KGEMesh >();
		RegisterClass < KGEMeshDeck >();
		RegisterClass < KGESkinnedMesh >();
		RegisterClass < KGETexture >();
		RegisterClass < KGETransform >();
		Script (
			"local image = KGEImage.new () image:init ( 2, 2 ) image:fillRect ( 0, 0, 2, 2, 1, 1, 1, 1 ) white = KGETexture.new () white:load ( image )\n"
			"function Textured ( class, primType ) local mesh = class.new () mesh:setTexture ( white ) mesh:setPrimType ( primType ) return mesh end\n"
			"function Square ( c ) return Vertices { -1, -1, 0, c, 1, -1, 0, c, 1, 1, 0, c, -1, 1, 0, c } end\n"
		);

		mDevice->ClearTargets ();
		mDevice->ResetState ();
		mDevice->SetViewportToWindow ();
		this->IdentityTransforms ();
	}

	void TearDown () override {
		if ( !IsSkipped ()) {
			mDevice->SetShader ( nullptr, false );
		}
		MeshFixture < GLFixture >::TearDown ();
	}

	// Clears the window and draws the mesh in a global with its shader.
	void Draw ( const char* name, u32 index, u32 shaderID ) {
		mDevice->ClearColorBuffer ( BLACK );
		mDevice->UseBuiltInShader ( shaderID );
		Global < KGEMesh >( name )->Draw ( index, nullptr );
		mDevice->Flush ();
		EXPECT_EQ ( mDevice->ReportGLErrors (), 0u );
	}

	// Pixels near the lower left and upper right corners.
	static std::pair < u32, u32 > Corners () {
		return { ReadPixel ( 4, GLWindow::HEIGHT - 4 ), ReadPixel ( GLWindow::WIDTH - 4, 4 )};
	}
};

//----------------------------------------------------------------//
// A scripted vertex buffer draws as a triangle in its vertex colour.
TEST_F ( KGEMeshWindowTest, AScriptedTriangleDrawsInItsVertexColour ) {

	Script (
		"mesh = Textured ( KGEMesh, KGEMesh.GL_TRIANGLES )\n"
		"mesh:setVertexBuffer ( Vertices { -1, -1, 0, 0xff0000ff, 0, -1, 0, 0xff0000ff, -1, 0, 0, 0xff0000ff })\n"
	);
	Draw ( "mesh", 1, KGEShaderMgr::MESH_SHADER );
	EXPECT_EQ ( Corners (), std::make_pair ( RED, BLACK ));
	EXPECT_EQ ( ReadPixel ( GLWindow::WIDTH / 2 + 4, GLWindow::HEIGHT / 2 + 4 ), BLACK );
}

//----------------------------------------------------------------//
// The two triangles of a window-sized quad, as two ranges of one index
// buffer: each deck index draws only its own.
TEST_F ( KGEMeshWindowTest, MeshDeckRangesDrawTheirOwnTriangles ) {

	Script (
		"deck = Textured ( KGEMeshDeck, KGEMesh.GL_TRIANGLES ) deck:setVertexBuffer ( Square ( 0xff00ff00 ))\n"
		"deck:setIndexBuffer ( Indices { 1, 2, 4, 2, 3, 4 }) deck:reserve ( 2 )\n"
		"deck:setIndexRange ( 1, 1, 3 ) deck:setIndexRange ( 2, 4, 6 )\n"
	);
	Draw ( "deck", 1, KGEShaderMgr::MESH_DECK_SHADER );
	EXPECT_EQ ( Corners (), std::make_pair ( GREEN, BLACK ));
	Draw ( "deck", 2, KGEShaderMgr::MESH_DECK_SHADER );
	EXPECT_EQ ( Corners (), std::make_pair ( BLACK, GREEN ));
	Draw ( "deck", 3, KGEShaderMgr::MESH_DECK_SHADER );
	EXPECT_EQ ( Corners (), std::make_pair ( GREEN, BLACK )) << "index 3 wraps to range 1";
}

//----------------------------------------------------------------//
// A horizontal line across the window covers as many rows as the pen is wide.
TEST_F ( KGEMeshWindowTest, LinesAreAsWideAsThePen ) {

	Script (
		"line = Textured ( KGEMesh, KGEMesh.GL_LINES )\n"
		"line:setVertexBuffer ( Vertices { -1, 0.01, 0, 0xff0000ff, 1, 0.01, 0, 0xff0000ff })\n"
	);
	for ( u32 width : { 1u, 5u }) {
		Script ( "line:setPenWidth ( " + std::to_string ( width ) + " )" );
		Draw ( "line", 1, KGEShaderMgr::MESH_SHADER );
		u32 rows = 0;
		for ( int y = 0; y < GLWindow::HEIGHT; ++y ) {
			rows += ReadPixel ( GLWindow::WIDTH / 2, y ) == RED ? 1 : 0;
		}
		EXPECT_EQ ( rows, width );
	}
}

//----------------------------------------------------------------//
// Two joints, the second moved: the vertices weighted to its skin joint
// follow it, those weighted to the root's stay.
TEST_F ( KGEMeshWindowTest, AMovedJointDisplacesItsWeightedVertices ) {

	Script (
		"skinned = KGEVertexFormat.new ()\n"
		"skinned:declareCoord ( 1, KGEVertexFormat.GL_FLOAT, 3 )\n"
		"skinned:declareColor ( 3, KGEVertexFormat.GL_UNSIGNED_BYTE )\n"
		"skinned:declareAttribute ( 4, KGEVertexFormat.GL_FLOAT, 4 )\n"
		"local vertices = KGEVertexBuffer.new () vertices:setFormat ( skinned ) vertices:reserveVerts ( 6 )\n"
		"local function vertex ( x, y, color, bone )\n"
		"	vertices:writeFloat ( x, y, 0 ) vertices:writeInt32 ( color ) vertices:writeFloat ( bone, bone, 1, 0 )\n"
		"end\n"
		"vertex ( -1, -1, 0xff0000ff, 0 ) vertex ( -0.5, -1, 0xff0000ff, 0 ) vertex ( -1, -0.5, 0xff0000ff, 0 )\n"
		"vertex ( -1, 0.5, 0xff00ff00, 1 ) vertex ( -0.5, 0.5, 0xff00ff00, 1 ) vertex ( -1, 1, 0xff00ff00, 1 )\n"
		"vertices:bless ()\n"
		"R = KGETransform.new () T = KGETransform.new () T:setParent ( R ) T:setLoc ( 0, 0.5, 0 )\n"
		"mesh = Textured ( KGESkinnedMesh, KGEMesh.GL_TRIANGLES )\n"
		"mesh:setVertexBuffer ( vertices ) mesh:setIndexBuffer ( Indices { 1, 2, 3, 4, 5, 6 })\n"
		"mesh:reserveJoints ( 2 ) mesh:setJoint ( 1, R ) mesh:setJoint ( 2, T, R )\n"
		"mesh:reserveSkinJoints ( 2 ) mesh:setSkinJoint ( 1, R ) mesh:setSkinJoint ( 2, T )\n"
	);
	UpdateNodes ();
	Script ( "mesh:prepareSkin () T:setLoc ( 1.5, 0.5, 0 )" );
	UpdateNodes ();
	Draw ( "mesh", 1, KGEShaderMgr::SKINNED_MESH_SHADER );

	EXPECT_EQ ( ReadPixel ( 4, GLWindow::HEIGHT - 4 ), RED ) << "the root's vertices stay";
	EXPECT_EQ ( ReadPixel ( 4, 4 ), BLACK ) << "the moved joint's vertices left";
	EXPECT_EQ ( ReadPixel ( GLWindow::WIDTH * 3 / 4 + 2, 14 ), GREEN ) << "and arrived 1.5 to the right";

	Script ( "R:setLoc ( 0.5, 0, 0 )" );
	UpdateNodes ();
	Draw ( "mesh", 1, KGEShaderMgr::SKINNED_MESH_SHADER );
	EXPECT_EQ ( ReadPixel ( GLWindow::WIDTH * 3 / 4 + 2, 14 ), GREEN ) << "the palette is relative to the root";
}

//----------------------------------------------------------------//
// A subset over the same vertices draws with its texture while shown.
TEST_F ( KGEMeshWindowTest, SubsetsAreShownAndHidden ) {

	Script (
		"mesh = Textured ( KGESkinnedMesh, KGEMesh.GL_TRIANGLES ) mesh:setVertexBuffer ( Square ( 0xff00ff00 ))\n"
		"mesh:setIndexBuffer ( Indices { 1, 2, 4 })\n"
		"mesh:reserveSubsets ( 1 ) mesh:setSubset ( 1, Indices { 2, 3, 4 }, white )\n"
	);
	Draw ( "mesh", 1, KGEShaderMgr::SKINNED_MESH_SHADER );
	EXPECT_EQ ( Corners (), std::make_pair ( GREEN, GREEN ));

	Script ( "mesh:showSubset ( 1, false )" );
	Draw ( "mesh", 1, KGEShaderMgr::SKINNED_MESH_SHADER );
	EXPECT_EQ ( Corners (), std::make_pair ( GREEN, BLACK ));
}

} // namespace
