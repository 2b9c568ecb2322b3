#include "natives/Src/AKUQNKavo.h"
#include "natives/Src/QNDynamicMesh.h"
#include "natives/Src/QNDynamicMeshDrawContext.h"
#include "natives/DynamicMeshRigs.h"
#include "support/FrameScriptHost.h"
#include "support/TempDir.h"

namespace {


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
// Skinned meshes in a window layer: drawn and animated, subsets addressed,
// hidden and bounded, meshes adopted, a mesh of 51 skin joints; then one
// draw call for subsets that share their state, two where the texture
// changes, and the indices sent again only when the draw list changed.
TEST ( QNDynamicMeshFrames, ScriptPassesItsChecks ) {
	FrameScriptHost host;
	if ( !host.Open ()) {
		GTEST_SKIP () << "no X display";
	}
	AKUQNKavoInit ();
	TempDir temp;
	ASSERT_TRUE ( temp.Write ( "two.rig", DynamicMeshRigs::File ( DynamicMeshRigs::TwoSquares ())));
	DynamicMeshRigs::Rig manyRig = DynamicMeshRigs::SkinnedRig ( 51 );
	DynamicMeshRigs::AddSquare ( manyRig.mMeshes [ 0 ], "low", -20.0f, -4.0f, 1 );
	DynamicMeshRigs::AddSquare ( manyRig.mMeshes [ 0 ], "high", 4.0f, 20.0f, 50 );
	ASSERT_TRUE ( temp.Write ( "many.rig", DynamicMeshRigs::File ( manyRig )));
	AKURunString (( "RIG_PATH = '" + temp.Path ( "two.rig" ) + "' MANY_PATH = '" + temp.Path ( "many.rig" ) + "'" ).c_str ());

	EXPECT_EQ ( host.Run ( std::string ( FRAME_SCRIPT_DIR ) + "dynamic_mesh_frames.lua" ), "" );
	EXPECT_TRUE ( host.GetErrors ().empty ()) << host.GetErrors ().front ();

	QNDynamicMesh* drawn = MeshOf ( "drawn" );
	QNDynamicMesh* split = MeshOf ( "split" );
	QNDynamicMesh* many = MeshOf ( "many" );
	ASSERT_TRUE ( drawn && split && many );
	EXPECT_EQ ( drawn->GetDrawContext ().GetDrawCalls (), 1u );
	EXPECT_EQ ( split->GetDrawContext ().GetDrawCalls (), 2u );
	EXPECT_TRUE ( many->UsesDynamicSkinning ());
	EXPECT_FALSE ( drawn->UsesDynamicSkinning ());

	// the drawn indices go up again only when the draw list changes
	QNDynamicMesh::DrawContext& context = drawn->GetDrawContext ();
	EXPECT_FALSE ( context.AreIndicesDirty ());
	drawn->PrepareForRender ();
	drawn->PrepareAsync ();
	EXPECT_FALSE ( context.AreIndicesDirty ());
	drawn->SetSubsetVisible ( 0, false );
	drawn->PrepareForRender ();
	drawn->PrepareAsync ();
	EXPECT_TRUE ( context.AreIndicesDirty ());
	EXPECT_EQ ( context.GetIndexCount (), 6u );
}

} // namespace
