#include "support/FrameScriptHost.h"

namespace {

//----------------------------------------------------------------//
// A particle system's sprites drawn by a layer into the test window,
// checked by each script on grabbed frames; none may report an error.
struct DrawCase {
	const char*     mName;
	const char*     mScript;
};

const DrawCase DRAW_CASES [] = {
	{ "DrawsItsSpritesThroughItsDeck", "particles_draw.lua" },
	// the sprites written straight into the batch against the same sprites
	// drawn one by one through a deck's own draw, pixel for pixel
	{ "BatchDrawsWhatEachSpriteDraws", "particles_batch.lua" },
	{ "EachSpriteKeepsItsPenColour", "particles_pen_shader.lua" },
};

class KGEParticleSystemDraw : public testing::TestWithParam < DrawCase > {};

TEST_P ( KGEParticleSystemDraw, Script ) {
	FrameScriptHost host;
	if ( !host.Open ()) {
		GTEST_SKIP () << "no X display";
	}
	EXPECT_EQ ( host.Run ( std::string ( FRAME_SCRIPT_DIR ) + GetParam ().mScript ), "" );
	EXPECT_TRUE ( host.GetErrors ().empty ()) << host.GetErrors ().front ();
}

INSTANTIATE_TEST_SUITE_P ( Scripts, KGEParticleSystemDraw, testing::ValuesIn ( DRAW_CASES ),
	[]( const testing::TestParamInfo < DrawCase >& param ) { return std::string ( param.param.mName ); });

} // namespace
