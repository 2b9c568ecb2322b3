#include "support/FrameScriptHost.h"

namespace {

//----------------------------------------------------------------//
// Scenes drawn with scripted shaders into the test window, checked by the
// scripts on grabbed frames; none may report an error.
class KGEShaderFrames : public ::testing::TestWithParam < const char* > {};

TEST_P ( KGEShaderFrames, PassesItsCheck ) {
	FrameScriptHost host;
	if ( !host.Open ()) {
		GTEST_SKIP () << "no X display";
	}
	EXPECT_EQ ( host.Run ( std::string ( FRAME_SCRIPT_DIR ) + GetParam () + ".lua" ), "" );
	EXPECT_TRUE ( host.GetErrors ().empty ()) << host.GetErrors ().front ();
}

INSTANTIATE_TEST_SUITE_P ( Scripts, KGEShaderFrames, ::testing::Values (
	"shader_pen_colour"
), []( const ::testing::TestParamInfo < const char* >& test ) { return std::string ( test.param ); });

} // namespace
