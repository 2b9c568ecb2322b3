#include "QNEffects/Src/AKUQNEffects.h"
#include "support/FrameScriptHost.h"

namespace {

//----------------------------------------------------------------//
// Particle systems in layers, drawn through a test material and checked by
// the scripts on grabbed frames; none may report an error.
class ParticleFrames : public ::testing::TestWithParam < const char* > {};

TEST_P ( ParticleFrames, PassesItsCheck ) {
	FrameScriptHost host;
	if ( !host.Open ()) {
		GTEST_SKIP () << "no X display";
	}
	AKUQNEffectsInit ();
	EXPECT_EQ ( host.Run ( std::string ( FRAME_SCRIPT_DIR ) + GetParam () + ".lua" ), "" );
	EXPECT_TRUE ( host.GetErrors ().empty ()) << host.GetErrors ().front ();
}

INSTANTIATE_TEST_SUITE_P ( Scripts, ParticleFrames, ::testing::Values (
	"particle_draw"
), []( const ::testing::TestParamInfo < const char* >& test ) { return std::string ( test.param ); });

} // namespace
