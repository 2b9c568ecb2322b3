#include "natives/Src/AKUQNKavo.h"
#include "support/AnimRigFileWriter.h"
#include "support/FrameScriptHost.h"
#include "support/TempDir.h"

namespace {

//----------------------------------------------------------------//
// The skeleton drawn for debugging by a script deck in a window layer: its
// bones and joints land where the layer projects the joints, whatever the
// deck's prop transform, and a prop drawn after the deck stays in place.
TEST ( QNAnimControllerDraw, TheSkeletonIsDrawnWhereTheLayerProjectsItsJoints ) {
	FrameScriptHost host;
	if ( !host.Open ()) {
		GTEST_SKIP () << "no X display";
	}
	AKUQNKavoInit ();
	AnimRigFiles::Rig rig;
	rig.mJoints = {
		{ "root", { -15.5f, 0.5f, 0, 0, 0, 0, 1, 1, 1 }, 0xFFFF },
		{ "arm", { 24, 0, 0, 0, 0, 0, 1, 1, 1 }, 0 },
		{ "hand", { 0, 16, 0, 0, 0, 0, 1, 1, 1 }, 1 },
	};
	TempDir temp;
	ASSERT_TRUE ( temp.Write ( "skeleton.rig", AnimRigFiles::Pack ( AnimRigFiles::RIG_MAGIC, AnimRigFiles::Write ( rig ))));
	AKURunString (( "RIG_PATH = '" + temp.Path ( "skeleton.rig" ) + "'" ).c_str ());

	EXPECT_EQ ( host.Run ( std::string ( FRAME_SCRIPT_DIR ) + "skeleton_debug_draw.lua" ), "" );
	EXPECT_TRUE ( host.GetErrors ().empty ()) << host.GetErrors ().front ();
}

} // namespace
