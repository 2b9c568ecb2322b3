/*
 * Checks how a script node stores its attributes, answers attribute calls from native code and
 * runs its Lua callback during an update pass. Most tests build nodes in a Lua chunk with Script,
 * run a pass with Update, then evaluate Lua expressions with Text or search the log with Logged.
 * The chunks keep their nodes and counters in globals, because a local would be gone by the next
 * Script or Text call.
 */
#include "support/CurvesFixture.h"

namespace {

class KGEScriptNodeTest : public CurvesFixture {};

//----------------------------------------------------------------//
// Attribute ids are plain indices below the reserved count.
TEST_F ( KGEScriptNodeTest, AttributesAreAddressedByIndex ) {

	Script ( R"(
		node = KGEScriptNode.new ()
		node:reserveAttrs ( 3 )
		node:setAttr ( 2, 5 )
		assert ( node:getAttr ( 2 ) == 5 )
		assert ( node:getAttr ( 0 ) == 0 )
		assert ( node:getClassName () == 'KGEScriptNode' )
	)" );
	// Tested before the bad read below, so that the line found there can't come from these valid
	// calls.
	EXPECT_FALSE ( Logged ( "No such attribute" ));

	// With 3 reserved the last index is 2, so 3 is the first one refused; the read yields nil and
	// a log line.
	Script ( "assert ( node:getAttr ( 3 ) == nil )" );
	EXPECT_TRUE ( Logged ( "No such attribute" ));
}

//----------------------------------------------------------------//
TEST_F ( KGEScriptNodeTest, ReservingAgainResetsEveryAttribute ) {

	// The second call reserves the same count, so the zeros must come from a reset and not from a
	// change of size.
	Script ( R"(
		node = KGEScriptNode.new ()
		node:reserveAttrs ( 2 )
		node:setAttr ( 0, 4 )
		node:setAttr ( 1, 6 )
		node:reserveAttrs ( 2 )
		assert ( node:getAttr ( 0 ) == 0 and node:getAttr ( 1 ) == 0 )
	)" );
}

//----------------------------------------------------------------//
// Flags don't matter; the null attribute and ids beyond the count are not owned.
TEST_F ( KGEScriptNodeTest, NativeIdsIgnoreTheFlagsOnly ) {

	KGEScriptNode* node = new KGEScriptNode ();
	node->Retain ();
	node->ReserveAttrs ( 2 );

	KGEAttrValue value;
	value.SetValue ( 3.0f );
	// Set stores 3 in attribute 1, the add makes it 3 + 3 = 6, and the get overwrites value with
	// that 6.
	EXPECT_TRUE ( node->ApplyAttr ( 1 | ATTR_FLAG_WRITE, value, ATTR_OP_SET ));
	EXPECT_TRUE ( node->ApplyAttr ( 1, value, ATTR_OP_ADD ));
	EXPECT_TRUE ( node->ApplyAttr ( 1 | ATTR_FLAG_READ, value, ATTR_OP_GET ));
	EXPECT_EQ ( value.GetValue ( 0.0f ), 6.0f );
	EXPECT_EQ ( node->GetAttrFlags ( 0 ), ATTR_FLAG_READ | ATTR_FLAG_WRITE );

	EXPECT_FALSE ( node->ApplyAttr ( 2, value, ATTR_OP_GET ));
	EXPECT_FALSE ( node->ApplyAttr ( KGENode::NULL_ATTR, value, ATTR_OP_CHECK ));
	// The index part is 0, which alone would be owned, so the refusal comes from the class part.
	EXPECT_FALSE ( node->ApplyAttr ( KGENode::PackAttrID ( 1, 0 ), value, ATTR_OP_CHECK )) << "a class part is no plain index";
	node->Release ();
}

//----------------------------------------------------------------//
// The callback runs once per dependency update, with the node.
TEST_F ( KGEScriptNodeTest, TheCallbackRunsOncePerUpdate ) {

	Script ( R"(
		calls = 0
		node = KGEScriptNode.new ()
		node:reserveAttrs ( 1 )
		node:setCallback ( function ( self )
			assert ( self == node )
			calls = calls + 1
		end )
		node:setAttr ( 0, 1 )
		node:scheduleUpdate ()
	)" );
	EXPECT_EQ ( Text ( "calls" ), "0" ) << "neither setting nor scheduling calls it";

	Update ();
	// The callback asserts self before it counts, so a count of 1 also shows that it was given the
	// node.
	EXPECT_EQ ( Text ( "calls" ), "1" );
	Update ();
	EXPECT_EQ ( Text ( "calls" ), "1" ) << "nothing scheduled";

	// No scheduleUpdate here: setAttr requests the update itself, and two writes before one pass
	// still make one call.
	Script ( "node:setAttr ( 0, 2 ) node:setAttr ( 0, 3 )" );
	Update ();
	EXPECT_EQ ( Text ( "calls" ), "2" );
}

//----------------------------------------------------------------//
// A linked script node pulls its source's value before its callback runs,
// and runs after the source.
TEST_F ( KGEScriptNodeTest, ALinkedNodeSeesItsSourceAfterTheSourceUpdated ) {

	// dest logs what it reads from its own attribute 0, so one string shows both the order and the
	// pulled value.
	Script ( R"(
		order = {}
		source = KGEScriptNode.new ()
		source:reserveAttrs ( 2 )
		source:setCallback ( function () table.insert ( order, 'source' ) end )
		dest = KGEScriptNode.new ()
		dest:reserveAttrs ( 1 )
		dest:setCallback ( function ( self ) table.insert ( order, 'dest ' .. self:getAttr ( 0 )) end )
		dest:setAttrLink ( 0, source, 1 )
		source:setAttr ( 1, 7 )
	)" );
	Update ();
	EXPECT_EQ ( Text ( "table.concat ( order, ',' )" ), "source,dest 7" );
}

//----------------------------------------------------------------//
// Linked to a transform's world x, the node hears of every move after the
// transform has built its matrices.
TEST_F ( KGEScriptNodeTest, ALinkedNodeFollowsATransform ) {

	Script ( R"(
		heard = {}
		transform = KGETransform.new ()
		node = KGEScriptNode.new ()
		node:reserveAttrs ( 1 )
		node:setCallback ( function ( self ) table.insert ( heard, self:getAttr ( 0 )) end )
		node:setAttrLink ( 0, transform, KGETransform.ATTR_WORLD_X_LOC )
		transform:setAttr ( KGETransform.ATTR_X_LOC, 3 )
	)" );
	Update ();
	Script ( "transform:setAttr ( KGETransform.ATTR_X_LOC, 8 )" );
	Update ();
	// Nothing moved since the last pass, so this one must add no entry; a needless call would give
	// 3,8,8.
	Update ();
	EXPECT_EQ ( Text ( "table.concat ( heard, ',' )" ), "3,8" );
}

//----------------------------------------------------------------//
// A failing callback is reported; the pass goes on with the next node.
TEST_F ( KGEScriptNodeTest, AnErrorInTheCallbackIsReportedAndThePassGoesOn ) {

	// The failing node is scheduled first, which leaves good's callback to show that the pass
	// outlived the error.
	Script ( R"(
		reached = false
		bad = KGEScriptNode.new ()
		bad:setCallback ( function () error ( 'callback failed' ) end )
		good = KGEScriptNode.new ()
		good:setCallback ( function () reached = true end )
		silent = KGEScriptNode.new ()
		bad:scheduleUpdate ()
		good:scheduleUpdate ()
		silent:scheduleUpdate ()
	)" );
	Update ();
	EXPECT_TRUE ( Logged ( "callback failed" ));
	EXPECT_EQ ( Text ( "reached" ), "true" );
	EXPECT_EQ ( LuaReports::Errors ().size (), 1u ) << "a node without callback updates silently";
}

//----------------------------------------------------------------//
struct BadCall {
	// Lua code run against the global node that the test has set up.
	const char*     mCall;
	const char*     mLogged;
};

class KGEScriptNodeBadInput : public CurvesFixture, public ::testing::WithParamInterface < BadCall > {};

// Bad arguments change nothing: two attributes stay, the callback stays.
TEST_P ( KGEScriptNodeBadInput, IsRefusedWithALogLine ) {

	// A reserveAttrs that went through would zero attribute 1 even with an unchanged count, so the
	// 4 shows that the call was refused.
	Script ( R"(
		calls = 0
		node = KGEScriptNode.new ()
		node:reserveAttrs ( 2 )
		node:setAttr ( 1, 4 )
		node:setCallback ( function () calls = calls + 1 end )
	)" );
	Script ( GetParam ().mCall );
	EXPECT_TRUE ( Logged ( GetParam ().mLogged )) << ReportedErrors ();

	Script ( "assert ( node:getAttr ( 1 ) == 4 ) node:scheduleUpdate ()" );
	Update ();
	EXPECT_EQ ( Text ( "calls" ), "1" );
}

// The string '3' is refused although Lua could convert it to a number. The last case uses a dot
// call to pass a plain KGENode as self; print is a valid callback, so only the receiver is wrong.
INSTANTIATE_TEST_SUITE_P ( Calls, KGEScriptNodeBadInput, ::testing::Values (
	BadCall { "node:reserveAttrs ( -1 )", "out of range" },
	BadCall { "node:reserveAttrs ( 0 / 0 )", "out of range" },
	BadCall { "node:reserveAttrs ( '3' )", "mismatch" },
	BadCall { "node:setCallback ( 5 )", "mismatch" },
	BadCall { "node.setCallback ( KGENode.new (), print )", "Bad cast" }
));

} // namespace
