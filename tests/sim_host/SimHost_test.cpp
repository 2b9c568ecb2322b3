#include "SimTestHost.h"
#include "kgecore/sim/KGESim.h"

#include <gtest/gtest.h>

namespace {

//----------------------------------------------------------------//
// Every script checks itself after its frames; none may report an error.
class SimHostScript : public ::testing::TestWithParam < const char* > {};

TEST_P ( SimHostScript, PassesItsCheck ) {
	SimTestHost host;
	EXPECT_EQ ( host.Run ( std::string ( SIM_HOST_SCRIPTS ) + GetParam () + ".lua" ), "" );
	EXPECT_TRUE ( host.GetErrors ().empty ()) << host.GetErrors ().front ();
}

INSTANTIATE_TEST_SUITE_P ( Scripts, SimHostScript, ::testing::Values (
	"coroutine_steps",
	"loop_counts",
	"long_delay",
	"action_tree",
	"paused",
	"paused_when_started",
	"block_outside_tree"
), []( const ::testing::TestParamInfo < const char* >& test ) { return std::string ( test.param ); });

//----------------------------------------------------------------//
u32 sPostSteps = 0;
void CountPostStep ( void* ) { ++sPostSteps; }

// No post-step callback runs while the host has paused the simulation; a
// resumed simulation restarts its clock instead of catching up.
TEST ( SimHost, PauseFromTheHost ) {
	SimTestHost host;
	KGESim* sim = KGESim::Find ();
	ASSERT_NE ( sim, nullptr );
	sPostSteps = 0;
	sim->AddUpdateCallback ( false, CountPostStep, nullptr );

	host.Frames ( 2, 1.5 );
	EXPECT_EQ ( sPostSteps, 2u );
	double elapsed = sim->GetSimTime ();

	AKUPause ( true );
	host.Frames ( 3, 1.5 );
	EXPECT_EQ ( sPostSteps, 2u );
	AKUPause ( false );
	host.Frames ( 1, 1.5 );
	EXPECT_EQ ( sPostSteps, 3u );
	EXPECT_EQ ( sim->GetSimTime (), elapsed );
}

//----------------------------------------------------------------//
double sChangedStep = 0.0;
void OnStepChanged ( double step ) { sChangedStep = step; }
std::string sWindow;
void OnOpenWindow ( const char* title, int width, int height ) { sWindow = title; }

// The host's frame timer re-arms with the step the script chose.
TEST ( SimHost, TheScriptSetsTheHostsStep ) {
	SimTestHost host;
	EXPECT_EQ ( AKUGetSimStep (), 1.0 / 60.0 );
	AKUSetSimStepChangedCallback ( OnStepChanged );
	AKUSetOpenWindowCallback ( OnOpenWindow );
	AKURunString ( "KGESim.setStep ( 1 / 30 )\nKGESim.openWindow ( 'sim', 64, 64 )\n" );
	EXPECT_EQ ( AKUGetSimStep (), 1.0 / 30.0 );
	EXPECT_EQ ( sChangedStep, 1.0 / 30.0 );
	EXPECT_EQ ( sWindow, "sim" );
}

} // namespace
