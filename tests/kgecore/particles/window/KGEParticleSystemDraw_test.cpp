#include "support/FrameScriptHost.h"

namespace {

//----------------------------------------------------------------//
// A particle system's sprites drawn by a layer into the test window,
// checked by the script on grabbed frames; it may report no error.
TEST ( KGEParticleSystemDraw, DrawsItsSpritesThroughItsDeck ) {
	FrameScriptHost host;
	if ( !host.Open ()) {
		GTEST_SKIP () << "no X display";
	}
	EXPECT_EQ ( host.Run ( std::string ( FRAME_SCRIPT_DIR ) + "particles_draw.lua" ), "" );
	EXPECT_TRUE ( host.GetErrors ().empty ()) << host.GetErrors ().front ();
}

} // namespace
