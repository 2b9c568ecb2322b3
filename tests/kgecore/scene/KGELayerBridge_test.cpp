/*
 * Runs KGELayerBridge through Lua and inspects the result from C++. The fixture leaves four script
 * globals behind, each test calls init or a faulty variant of it, and the C++ side looks up the
 * same objects by global name to check links, state and matrices. Effects that depend on a node
 * update show only after Update.
 */
#include "support/CurvesFixture.h"
#include "kgecore/scene/KGELayerBridge.h"
#include "kgecore/scene/KGELayer.h"

namespace {

// Scripts get a bridge, a transform and two layers.
class KGELayerBridgeTest : public CurvesFixture {
protected:
	void SetUp () override {
		// The base set-up comes first, since the registrations and the script need its Lua state.
		CurvesFixture::SetUp ();
		RegisterClass < KGELayer >();
		RegisterClass < KGELayerBridge >();
		// These must be globals: Global finds them by name, and the Lua reference keeps each
		// object alive until a test sets it to nil.
		Script ( R"(
			bridge = KGELayerBridge.new ()
			transform = KGETransform.new ()
			source = KGELayer.new ()
			dest = KGELayer.new ()
		)" );
	}

	KGELayerBridge* Bridge () { return Global < KGELayerBridge >( "bridge" ); }
};

//----------------------------------------------------------------//
// The bridge holds the three weakly and updates after each of them.
TEST_F ( KGELayerBridgeTest, InitTiesTheBridgeToATransformAndTwoLayers ) {

	Script ( R"(
		assert ( bridge:getClassName () == 'KGELayerBridge' )
		bridge:init ( transform, source, dest )
	)" );
	KGELayerBridge* bridge = Bridge ();
	ASSERT_NE ( bridge, nullptr );
	EXPECT_EQ ( bridge->GetTransform (), Global < KGETransformBase >( "transform" ));
	EXPECT_EQ ( bridge->GetSourceLayer (), Global < KGENode >( "source" ));
	EXPECT_EQ ( bridge->GetDestLayer (), Global < KGENode >( "dest" ));

	u32 links = 0;
	const KGENode::PullLinks& pullLinks = bridge->GetPullLinks ();
	// Counting the links as well as reading the getters shows that init adds exactly one node link
	// per argument.
	for ( KGENodeLink* link = pullLinks.First (); link; link = pullLinks.Next ( *link )) {
		EXPECT_TRUE ( link->IsNodeLink ());
		++links;
	}
	EXPECT_EQ ( links, 3u );
	EXPECT_EQ ( bridge->GetState (), KGENode::STATE_SCHEDULED );

	// a new transform replaces the old one's link
	Script ( "other = KGETransform.new () bridge:init ( other, source, dest )" );
	EXPECT_EQ ( bridge->GetTransform (), Global < KGETransformBase >( "other" ));
	// A leftover push link would keep the old transform driving the bridge's updates.
	EXPECT_FALSE ( Global < KGENode >( "transform" )->HasPushLinks ());
}

//----------------------------------------------------------------//
// Its own matrices stay as constructed whatever its setters and sources do.
TEST_F ( KGELayerBridgeTest, TheBridgeNeverBuildsItsMatrices ) {

	Script ( R"(
		bridge:init ( transform, source, dest )
		bridge:setAttr ( KGETransform.ATTR_X_LOC, 7 )
		transform:setAttr ( KGETransform.ATTR_X_LOC, 3 )
	)" );
	Update ();
	// The table constructor gathers all returned values so that [ 1 ] picks x. The bridge reads 0
	// despite its own 7 and the transform's 3, while the transform shows that the update did run.
	EXPECT_EQ ( Text ( "({ bridge:getWorldLoc () }) [ 1 ]" ), "0" );
	EXPECT_EQ ( Text ( "({ transform:getWorldLoc () }) [ 1 ]" ), "3" );
}

//----------------------------------------------------------------//
// Collected layers are dropped at the bridge's next update.
TEST_F ( KGELayerBridgeTest, CollectedLayersAreDropped ) {

	Script ( R"(
		bridge:init ( transform, source, dest )
		source, dest = nil, nil
	)" );
	ForceCollect ();
	KGELayerBridge* bridge = Bridge ();
	ASSERT_NE ( bridge, nullptr );
	// The update is scheduled explicitly so that the bridge is certain to run in the following
	// Update.
	Script ( "bridge:scheduleUpdate ()" );
	Update ();
	EXPECT_EQ ( bridge->GetSourceLayer (), nullptr );
	EXPECT_EQ ( bridge->GetDestLayer (), nullptr );
	// The transform is still held by its global, so only the dead layers may go.
	EXPECT_NE ( bridge->GetTransform (), nullptr );
	EXPECT_EQ ( LuaReports::Errors ().size (), 0u ) << ReportedErrors ();
}

//----------------------------------------------------------------//
class KGELayerBridgeBadInput : public KGELayerBridgeTest, public ::testing::WithParamInterface < const char* > {};

// Anything but a transform and two layers changes nothing, with the bad
// cast or the mismatch logged.
TEST_P ( KGELayerBridgeBadInput, ChangesNothing ) {
	Script ( GetParam ());
	EXPECT_TRUE ( Logged ( "Bad cast" ) || Logged ( "mismatch" )) << GetParam ();
	KGELayerBridge* bridge = Bridge ();
	ASSERT_NE ( bridge, nullptr );
	EXPECT_EQ ( bridge->GetTransform (), nullptr );
	// Arguments ahead of the bad one may be valid, as in the first call, so this also rules out a
	// half-finished init that linked them.
	EXPECT_FALSE ( bridge->HasPullLinks ());
}

INSTANTIATE_TEST_SUITE_P ( Calls, KGELayerBridgeBadInput, ::testing::Values (
	"bridge:init ( transform, source, KGETransform.new ())",
	"bridge:init ( transform, KGEScriptNode.new (), dest )",
	"bridge:init ( KGEScriptNode.new (), source, dest )",
	"bridge:init ( transform, source )",
	"bridge:init ( transform, source, 'dest' )"
));

} // namespace
