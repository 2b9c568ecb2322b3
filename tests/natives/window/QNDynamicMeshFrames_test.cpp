#include "natives/Src/AKUQNKavo.h"
#include "natives/Src/QNDynamicMesh.h"
#include "natives/Src/QNDynamicMeshDrawContext.h"
#include "support/AnimRigFileWriter.h"
#include "support/FrameScriptHost.h"
#include "support/TempDir.h"

namespace {

using namespace AnimRigFiles;

//----------------------------------------------------------------//
// The mesh a script keeps in a global.
QNDynamicMesh* MeshOf ( const char* global ) {
	lua_State* L = AKUGetLuaState ();
	lua_getglobal ( L, global );
	KGELuaState state ( L );
	QNDynamicMesh* mesh = state.GetObjectArg < QNDynamicMesh >( -1, false );
	lua_pop ( L, 1 );
	return mesh;
}

//----------------------------------------------------------------//
// A vertex of nine floats: position, UV, two skin joints and their weights.
void PutVertex ( Mesh& mesh, float x, float y, float joint ) {
	float vertex [] = { x, y, 0.0f, 0.5f, 0.5f, joint, 0.0f, 1.0f, 0.0f };
	mesh.mVertexFloats.insert ( mesh.mVertexFloats.end (), vertex, vertex + 9 );
}

//----------------------------------------------------------------//
// Two joints at the origin, the second under the first; one mesh skinned
// by both, a square subset on each.
Rig TwoSquareRig () {
	Rig rig;
	rig.mJoints = {
		{ "root", { 0, 0, 0, 0, 0, 0, 1, 1, 1 }, 0xFFFF },
		{ "arm", { 0, 0, 0, 0, 0, 0, 1, 1, 1 }, 0 },
	};
	Mesh mesh;
	mesh.mFlags = 2;
	mesh.mSkinJointCount = 2;
	mesh.mSkinJoints = { 0, 1 };
	mesh.mAttributes = { 3, 3, 2, 2, 2, 2, 2, 2 };
	mesh.mVertexCount = 8;
	const float squares [ 2 ][ 2 ] = {{ -20.0f, -4.0f }, { 4.0f, 20.0f }};
	for ( u16 s = 0; s < 2; ++s ) {
		float x0 = squares [ s ][ 0 ], x1 = squares [ s ][ 1 ];
		PutVertex ( mesh, x0, -8.0f, s );
		PutVertex ( mesh, x1, -8.0f, s );
		PutVertex ( mesh, x1, 8.0f, s );
		PutVertex ( mesh, x0, 8.0f, s );
		Subset subset;
		subset.mName = s ? "arm" : "body";
		subset.mDominantJoint = s;
		float bounds [] = { x0, -8.0f, 0.0f, x1, 8.0f, 0.0f };
		std::copy ( bounds, bounds + 6, subset.mBounds );
		u16 base = ( u16 )( s * 4 );
		subset.mIndices = { base, ( u16 )( base + 1 ), ( u16 )( base + 2 ), base, ( u16 )( base + 2 ), ( u16 )( base + 3 )};
		mesh.mSubsets.push_back ( subset );
	}
	rig.mMeshes = { mesh };
	return rig;
}

//----------------------------------------------------------------//
// Skinned meshes in a window layer: drawn and animated, subsets addressed,
// hidden and bounded, meshes adopted; then one draw call
// for subsets that share their state and two where the texture changes.
TEST ( QNDynamicMeshFrames, ScriptPassesItsChecks ) {
	FrameScriptHost host;
	if ( !host.Open ()) {
		GTEST_SKIP () << "no X display";
	}
	AKUQNKavoInit ();
	TempDir temp;
	ASSERT_TRUE ( temp.Write ( "two.rig", Pack ( RIG_MAGIC, Write ( TwoSquareRig ()))));
	AKURunString (( "RIG_PATH = '" + temp.Path ( "two.rig" ) + "'" ).c_str ());

	EXPECT_EQ ( host.Run ( std::string ( FRAME_SCRIPT_DIR ) + "dynamic_mesh_frames.lua" ), "" );
	EXPECT_TRUE ( host.GetErrors ().empty ()) << host.GetErrors ().front ();

	QNDynamicMesh* drawn = MeshOf ( "drawn" );
	QNDynamicMesh* split = MeshOf ( "split" );
	ASSERT_TRUE ( drawn && split );
	EXPECT_EQ ( drawn->GetDrawContext ().GetDrawCalls (), 1u );
	EXPECT_EQ ( split->GetDrawContext ().GetDrawCalls (), 2u );
}

} // namespace
