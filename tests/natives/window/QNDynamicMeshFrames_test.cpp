#include "kgecore/gfx/KGEShader.h"
#include "natives/Src/AKUQNKavo.h"
#include "natives/Src/QNDynamicMesh.h"
#include "natives/Src/QNDynamicMeshDrawContext.h"
#include "natives/DynamicMeshRigs.h"
#include "support/FrameScriptHost.h"
#include "support/TempDir.h"

namespace {


//----------------------------------------------------------------//
// Skinned meshes in a window layer: drawn and animated, subsets addressed,
// hidden and bounded, meshes adopted, a mesh of 51 skin joints, subsets
// switched by a clip through the animation controller; then one
// draw call for subsets that share their state, two where the texture
// changes, the indices sent again only when the draw list changed, and the
// rim light's uniforms sent only while it is on.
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
	// subset 1 of mesh 0 shown until half of the clip's second, then hidden
	AnimRigFiles::Clip clip;
	clip.mMeshGroups.resize ( 1 );
	clip.mMeshGroups [ 0 ].mMesh = 0;
	clip.mMeshGroups [ 0 ].mSubsetCurves.push_back ({ 1, {{{ 0, 255.0f }, { 32768, 0.0f }}}});
	ASSERT_TRUE ( temp.Write ( "blink.anm", AnimRigFiles::Pack ( AnimRigFiles::ANIM_MAGIC, AnimRigFiles::Write ( clip ))));
	AKURunString (( "RIG_PATH = '" + temp.Path ( "two.rig" ) + "' MANY_PATH = '" + temp.Path ( "many.rig" ) + "' CLIP_PATH = '" + temp.Path ( "blink.anm" ) + "'" ).c_str ());

	EXPECT_EQ ( host.Run ( std::string ( FRAME_SCRIPT_DIR ) + "dynamic_mesh_frames.lua" ), "" );
	EXPECT_TRUE ( host.GetErrors ().empty ()) << host.GetErrors ().front ();

	QNDynamicMesh* drawn = SimTestHost::GlobalObject < QNDynamicMesh >( "drawn" );
	QNDynamicMesh* split = SimTestHost::GlobalObject < QNDynamicMesh >( "split" );
	QNDynamicMesh* many = SimTestHost::GlobalObject < QNDynamicMesh >( "many" );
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

	// without light the gradient is white and the rim light sends nothing;
	// a lit layer with a rim light sends its colour times its intensity
	KGEShader* shader = SimTestHost::GlobalObject < KGEShader >( "meshShader" );
	ASSERT_NE ( shader, nullptr );
	const std::vector < float > white = { 1.0f, 1.0f, 1.0f, 1.0f };
	EXPECT_EQ ( shader->GetUniform ( 3 )->GetValue (), white );
	const std::vector < float > unset = { 0.0f, 0.0f, 0.0f };
	EXPECT_EQ ( shader->GetUniform ( 4 )->GetValue (), unset );
	AKURunString (
		"local probe = QNLightProbe.new ()\n"
		"probe:setState ({ false, false, false, false, false, false, false, { 0, 1, 2, 0.5 }, { 0.5, 0.25, 1, 0 }, { 100, 100 }})\n"
		"probe:addToEnvironment ( 'lit' ) keptProbe = probe\n"
		"drawn:setLightLayerName ( 'lit' ) frames ( 2 )\n" );
	const std::vector < float > rim = { 1.0f, 0.5f, 2.0f };
	EXPECT_EQ ( shader->GetUniform ( 4 )->GetValue (), rim );
}

} // namespace
