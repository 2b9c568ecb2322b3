#include "support/FrameScriptHost.h"

#include <algorithm>

namespace {

// The scripts' helpers, then the script itself, as one chunk.
std::string DeckScript ( const char* name ) {
	return std::string ( FRAME_SCRIPT_DIR ) + name + ".lua";
}

//----------------------------------------------------------------//
// Decks drawn by props of a layer into the test window, checked by the
// scripts on grabbed frames; none may report an error.
class DeckFrames : public ::testing::TestWithParam < const char* > {};

TEST_P ( DeckFrames, PassesItsCheck ) {
	FrameScriptHost host;
	if ( !host.Open ()) {
		GTEST_SKIP () << "no X display";
	}
	EXPECT_EQ ( host.Run ( DeckScript ( "DeckHelpers" )), "" );
	EXPECT_EQ ( host.Run ( DeckScript ( GetParam ())), "" );
	EXPECT_TRUE ( host.GetErrors ().empty ()) << host.GetErrors ().front ();
}

INSTANTIATE_TEST_SUITE_P ( Scripts, DeckFrames, ::testing::Values (
	"deck_quads",
	"deck_tiles",
	"deck_stretch"
), []( const ::testing::TestParamInfo < const char* >& test ) { return std::string ( test.param ); });

//----------------------------------------------------------------//
// A failing draw function is reported, once per frame it fails in, and
// nothing else is.
TEST ( DeckScriptFrames, AFailingDrawFunctionIsReportedAndDrawingGoesOn ) {
	FrameScriptHost host;
	if ( !host.Open ()) {
		GTEST_SKIP () << "no X display";
	}
	EXPECT_EQ ( host.Run ( DeckScript ( "DeckHelpers" )), "" );
	EXPECT_EQ ( host.Run ( DeckScript ( "deck_script" )), "" );
	ASSERT_FALSE ( host.GetErrors ().empty ());
	for ( const std::string& error : host.GetErrors ()) {
		EXPECT_NE ( error.find ( "deck draw failed" ), std::string::npos ) << error;
	}
}

} // namespace
