#include "ParticleFixture.h"

namespace {

//----------------------------------------------------------------//
// Behaviour of the particle classes as scripts see it, one script per
// area; each checks itself with asserts and must report no error.
class ParticleScripts :
	public ParticleFixture,
	public ::testing::WithParamInterface < const char* > {
};

TEST_P ( ParticleScripts, PassesItsChecks ) {
	ScriptFile ( GetParam ());
	EXPECT_EQ ( ReportedErrors (), "" );
}

INSTANTIATE_TEST_SUITE_P ( Scripts, ParticleScripts, ::testing::Values (
	"script.lua",
	"system.lua",
	"states.lua",
	"forces.lua",
	"plugins.lua",
	"emitters.lua",
	"pexplugin.lua",
	"badinput.lua"
), []( const ::testing::TestParamInfo < const char* >& test ) {
	std::string name = test.param;
	return name.substr ( 0, name.find ( '.' ));
});

} // namespace
