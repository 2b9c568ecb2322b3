#include "support/FrameScriptHost.h"

namespace {

//----------------------------------------------------------------//
// Scenes drawn by layers into the test window, checked by the scripts on
// grabbed frames; none may report an error.
class LayerFrames : public ::testing::TestWithParam < const char* > {};

TEST_P ( LayerFrames, PassesItsCheck ) {
	FrameScriptHost host;
	if ( !host.Open ()) {
		GTEST_SKIP () << "no X display";
	}
	EXPECT_EQ ( host.Run ( std::string ( FRAME_SCRIPT_DIR ) + GetParam () + ".lua" ), "" );
	EXPECT_TRUE ( host.GetErrors ().empty ()) << host.GetErrors ().front ();
}

INSTANTIATE_TEST_SUITE_P ( Scripts, LayerFrames, ::testing::Values (
	"layer_sprites",
	"layer_frame_buffer",
	"layer_grids",
	"layer_tint",
	"render_passes",
	"layer_counts",
	"layer_state_runs",
	"layer_quad_runs",
	"layer_key_runs",
	"layer_rings",
	"layer_script_deletes"
), []( const ::testing::TestParamInfo < const char* >& test ) { return std::string ( test.param ); });

} // namespace
