#include "sim_host/SimTestHost.h"

#include <gtest/gtest.h>

namespace {

//----------------------------------------------------------------//
// Transforms, colours, drivers and a timer under the real start-up and
// simulation loop.
TEST ( AnimSceneHost, SceneSettles ) {
	SimTestHost host;
	EXPECT_EQ ( host.Run ( std::string ( ANIM_SCRIPT_DIR ) + "scene.lua" ), "" );
	EXPECT_TRUE ( host.GetErrors ().empty ()) << host.GetErrors ().front ();
}

} // namespace
