/*
 * Runs the light natives from Lua and checks the outcome in C++. One parameterised test plays
 * whole script files; the other feeds single lines of script to one probe and compares what was
 * logged with what the probe then holds. Both create a host, call the natives' init and then run
 * scripts, and C++ reaches a script's object through its global name. In the second test the
 * probe, the environment and the error log carry over from line to line, so the order of its
 * sections matters.
 */
#include "natives/Src/AKUQNKavo.h"
#include "natives/Src/QNLightEnvironment.h"
#include "natives/Src/QNLightProbe.h"
#include "sim_host/SimTestHost.h"
#include "support/AssertCapture.h"

#include <gtest/gtest.h>

#include <string>

namespace {

//----------------------------------------------------------------//
// The light classes as scripts use them, over frames.
class QNLightScript : public ::testing::TestWithParam < const char* > {};

// The error list is checked besides the result, because wrong arguments are logged and do not stop
// a script. The front () in the message is evaluated just when the expectation fails, and then the
// list has an entry.
TEST_P ( QNLightScript, PassesItsCheck ) {
	SimTestHost host;
	AKUQNKavoInit ();
	EXPECT_EQ ( host.Run ( std::string ( NATIVES_SCRIPTS ) + GetParam () + ".lua" ), "" );
	EXPECT_TRUE ( host.GetErrors ().empty ()) << host.GetErrors ().front ();
}

// The script's name becomes the test's name. Googletest accepts letters, digits and underscores
// there, so a name with a dash or a slash would not do.
INSTANTIATE_TEST_SUITE_P ( Scripts, QNLightScript, ::testing::Values (
	"light_unused_layer",
	"light_ambient_probe",
	"light_groups",
	"light_wrong_arguments"
), []( const ::testing::TestParamInfo < const char* >& test ) { return std::string ( test.param ); });

//----------------------------------------------------------------//
// Malformed attribute tables are logged and read as far as they go; wrong
// names and numbers read as their defaults, silently; other wrong arguments
// are logged and refused, never raised.
TEST ( QNLightLua, BadArgumentsAreLoggedNeverRaised ) {
	SimTestHost host;
	AKUQNKavoInit ();
	AKURunString (
		"probe = QNLightProbe.new ()\n"
		"function tenWith ( entry, value )\n"
		"	local t = { false, false, false, false, false, false, false, false, false, false }\n"
		"	if entry then t [ entry ] = value end\n"
		"	return t\n"
		"end\n" );
	QNLightProbe* probe = SimTestHost::GlobalObject < QNLightProbe >( "probe" );
	ASSERT_NE ( probe, nullptr );

	// The cases share one probe and run in order. The defaults expected below rest on the 0 / 0
	// table being the last one that setState reads; the two setState calls after it pass no table.
	const struct {
		const char*     mScript;
		bool            mReported;
	} cases [] = {
		{ "probe:setState ( tenWith ( 3, { 0.2 }))",                            false },
		{ "probe:setState ({ false, false, { 0.3 }})",                          true },     // three entries
		{ "probe:setState ( tenWith ( 4, { 0.5, 'x', nil, 2 ^ 200 }))",         true },
		{ "probe:setState ( tenWith ( 5, { 0 / 0 }))",                          true },
		{ "probe:setState ( 'attributes' )",                                    true },
		{ "probe:setState ()",                                                  true },
		{ "probe:setAnimState ( 3, 1, 1, tenWith ())",                          true },
		{ "probe:setAnimState ( -1 )",                                          true },
		{ "probe:setAnimState ( 0 / 0 )",                                       false },
		{ "probe:setAnimState ( 1, 'fast' )",                                   true },     // no table
		{ "probe:setAnimState ( 0, 'fast', {} )",                               false },
		{ "probe:setAnimState ( 1, 1, 1 )",                                     true },     // no table
		{ "probe:addToEnvironment ( {} )",                                      false },
		{ "probe:setGroupName ( nil )",                                         true },
		{ "probe:setTransform ( KGETimer.new ())",                              true },
		{ "QNLightEnvironment.getShadowSample ( {} )",                          false },
		{ "QNLightEnvironment.getShadowSample ( 'a', 'x' )",                    false },
		{ "QNLightEnvironment.setGroupIntensity ( true, 1 )",                   false },
		{ "QNLightEnvironment.seekGroupIntensity ( 'a', 1, 0 / 0 )",            false },
		{ "QNLightEnvironment.enableLighting ( 'no' )",                         false },
		{ "probe:addToEnvironment ( nil, true ) probe:setGroupName ( 'g' )",    false },
	};
	for ( const auto& test : cases ) {
		// Errors pile up in the host, so a case is judged by whether the list grew, not by its
		// length.
		size_t before = host.GetErrors ().size ();
		AKURunString ( test.mScript );
		EXPECT_EQ ( host.GetErrors ().size () > before, test.mReported ) << test.mScript;
	}

	// The last table read was the defaults but for a refused component.
	EXPECT_TRUE ( probe->GetBaseState () == QNLightState ());
	// The two calls with mode 1 lacked a table and were refused whole, so neither left its mode
	// behind.
	EXPECT_EQ ( probe->GetAnimMode (), ( u32 )QNLightProbe::ANIMMODE_NONE );
	EXPECT_EQ ( probe->GetTransform (), nullptr );
	EXPECT_TRUE ( QNLightEnvironment::Get ()->IsLightingEnabled ());
	EXPECT_TRUE ( probe->IsPositional ());
	// Two cases added the probe, under {} and under nil. Both names read as the default and lead
	// to layer 0, which still lists the probe once.
	EXPECT_EQ ( QNLightEnvironment::Get ()->GetLayer ( 0 ).mLightProbes.size (), 1u );

	// A short table's entries are read; a bad component keeps its value.
	const QNLightState& base = probe->GetBaseState ();
	AKURunString ( "probe:setState ({ false, false, { 0.3 }})" );
	EXPECT_EQ ( base.mAttrs [ QNLightState::VAT_SHADOW_DIRECTION_LENGTH ].mX, 0.3f );
	EXPECT_EQ ( base.mAttrs [ QNLightState::VAT_SHADOW_DIRECTION_LENGTH ].mY, 1.0f );
	AKURunString ( "probe:setState ( tenWith ( 4, { 0.5, 'x', nil, 2 ^ 200 }))" );
	EXPECT_NE ( host.GetErrors ().back ().find ( "component 4 (a number) is out of a float's range" ), std::string::npos ) << host.GetErrors ().back ();
	// The third entry was 0.3 a moment ago and is false in this table, so it is back at its
	// default: setState starts from the defaults, not from the previous state.
	EXPECT_EQ ( base.mAttrs [ QNLightState::VAT_SHADOW_DIRECTION_LENGTH ].mX, 0.0f );
	EXPECT_EQ ( base.mAttrs [ QNLightState::VAT_TINTCOLOR ].mX, 0.5f );
	EXPECT_EQ ( base.mAttrs [ QNLightState::VAT_TINTCOLOR ].mY, 1.0f );
	EXPECT_EQ ( base.mAttrs [ QNLightState::VAT_TINTCOLOR ].mW, 1.0f );

	// With type checks off a missing name is the empty name.
	AKURunString ( "KGELogMgr.setTypeCheckLuaParams ( false ) probe:setGroupName ( nil ) probe:setDebugName ()" );
	// The last case had set the group to 'g', so a hash of 0 shows that the nil was taken and not
	// refused.
	EXPECT_EQ ( probe->GetGroupName ().GetHash (), 0u );
	AKURunString ( "KGELogMgr.setTypeCheckLuaParams ( true )" );

	// The sixteenth name finds no layer: one log line each time, no
	// assertion report. Probes let go of by clearLightProbes leave quietly.
	AssertCapture asserts;
	size_t before = host.GetErrors ().size ();
	AKURunString ( "keep = {} for i = 1, 17 do keep [ i ] = QNLightProbe.new () keep [ i ]:addToEnvironment ( 'n' .. i ) end" );
	// Names n1 to n15 take the free layers; n16 and n17 find none, which makes two lines.
	ASSERT_EQ ( host.GetErrors ().size (), before + 2 );
	EXPECT_NE ( host.GetErrors ().back ().find ( "no light layer is free for \"n17\"" ), std::string::npos );
	AKURunString ( "QNLightEnvironment.clearLightProbes () keep [ 1 ]:removeFromEnvironment () probe:addToEnvironment ( 'n1' )" );
	EXPECT_EQ ( host.GetErrors ().size (), before + 2 );
	EXPECT_TRUE ( asserts.Expressions ().empty ());
}

} // namespace
