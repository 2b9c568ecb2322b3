#include "sim_host/SimTestHost.h"

#include <gtest/gtest.h>

namespace {

//----------------------------------------------------------------//
// Each script runs in a whole engine context under the windowless host and
// checks itself after its frames; none may report an error.
class CurvesHostScript : public ::testing::TestWithParam < const char* > {};

TEST_P ( CurvesHostScript, PassesItsCheck ) {
	SimTestHost host;
	EXPECT_EQ ( host.Run ( std::string ( CURVES_SCRIPT_DIR ) + GetParam () + ".lua" ), "" );
	EXPECT_TRUE ( host.GetErrors ().empty ()) << host.GetErrors ().front ();
}

INSTANTIATE_TEST_SUITE_P ( Scripts, CurvesHostScript, ::testing::Values (
	"curves",
	"anim",
	"script_node"
), []( const ::testing::TestParamInfo < const char* >& test ) { return std::string ( test.param ); });

} // namespace
