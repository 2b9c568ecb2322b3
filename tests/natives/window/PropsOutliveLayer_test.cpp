#include "QNEffects/Src/AKUQNEffects.h"
#include "natives/Src/AKUQNKavo.h"
#include "support/FrameScriptHost.h"

namespace {

//----------------------------------------------------------------//
// A prop of every class kept by the script while its layer is collected,
// with frames running (effects updates, mesh jobs, layers drawn inside the
// dead one), then drawn in a new layer.
TEST ( PropsOutliveLayer, ScriptPassesItsChecks ) {
	FrameScriptHost host;
	if ( !host.Open ()) {
		GTEST_SKIP () << "no X display";
	}
	AKUQNEffectsInit ();
	AKUQNKavoInit ();
	EXPECT_EQ ( host.Run ( std::string ( FRAME_SCRIPT_DIR ) + "props_outlive_layer.lua" ), "" );
	EXPECT_TRUE ( host.GetErrors ().empty ()) << host.GetErrors ().front ();
}

//----------------------------------------------------------------//
// A dynamic mesh and an effect in a layer that has no viewport yet: frames
// run, nothing of the layer shows, and it draws once it has one.
TEST ( PropsOutliveLayer, LayerWithoutViewportDrawsNothingUntilItHasOne ) {
	FrameScriptHost host;
	if ( !host.Open ()) {
		GTEST_SKIP () << "no X display";
	}
	AKUQNEffectsInit ();
	AKUQNKavoInit ();
	EXPECT_EQ ( host.Run ( std::string ( FRAME_SCRIPT_DIR ) + "props_without_viewport.lua" ), "" );
	EXPECT_TRUE ( host.GetErrors ().empty ()) << host.GetErrors ().front ();
}

} // namespace
