#include "support/FrameScriptHost.h"

namespace {

//----------------------------------------------------------------//
// Meshes shown by props of a layer in the test window, checked by the
// script on grabbed frames; it may report no error.
TEST ( MeshFrames, ScriptPassesItsChecks ) {
	FrameScriptHost host;
	if ( !host.Open ()) {
		GTEST_SKIP () << "no X display";
	}
	EXPECT_EQ ( host.Run ( std::string ( FRAME_SCRIPT_DIR ) + "mesh_frames.lua" ), "" );
	EXPECT_TRUE ( host.GetErrors ().empty ()) << host.GetErrors ().front ();
}

} // namespace
