#include "TextBoxFixture.h"

namespace {

//----------------------------------------------------------------//
// Text boxes as scripts see them, one script per area; each checks itself
// with asserts and must report no error.
class TextBoxScripts :
	public TextBoxFixture,
	public ::testing::WithParamInterface < const char* > {
};

TEST_P ( TextBoxScripts, PassesItsChecks ) {
	ScriptFile ( GetParam ());
	EXPECT_EQ ( ReportedErrors (), "" );
}

INSTANTIATE_TEST_SUITE_P ( Scripts, TextBoxScripts, ::testing::Values (
	"pages.lua",
	"spool.lua",
	"highlights.lua",
	"layout.lua",
	"draw.lua",
	"badinput.lua"
), []( const ::testing::TestParamInfo < const char* >& test ) {
	std::string name = test.param;
	return name.substr ( 0, name.find ( '.' ));
});

} // namespace
