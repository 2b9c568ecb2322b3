/*
 * Checks the window rectangle a scissor rect ends up with after its own transform and the clipping
 * by its parent scissor. Scripts build the rects as Lua globals, and WindowRect turns each result
 * into text that is compared with the expected string. The last test tries to close a chain of
 * parents into a loop and checks that the chain stays as it was.
 */
#include "kgecore/scene/KGEScissorRect.h"
#include "support/NodeScriptFixture.h"

namespace {

class KGEScissorRectTest : public NodeScriptFixture {
protected:

	void SetUp () override {
		NodeScriptFixture::SetUp ();
		this->RegisterClass < KGEScissorRect >();
	}

	// The window rectangle of a script's scissor rect under an identity view.
	std::string WindowRect ( const char* name ) {
		USMatrix4x4 identity;
		identity.Ident ();
		USRect rect = Global < KGEScissorRect >( name )->GetScissorRect ( identity );
		char text [ 64 ];
		// Six significant digits hide float rounding, so the square root of 2 compares as 1.41421.
		// Four such numbers with their spaces fit the 64 characters.
		snprintf ( text, sizeof ( text ), "%g %g %g %g", rect.mXMin, rect.mYMin, rect.mXMax, rect.mYMax );
		return text;
	}
};

//----------------------------------------------------------------//
// Each row: a script making the scissor rect "s", then its window rectangle.
TEST_F ( KGEScissorRectTest, FollowsItsTransformAndClipsToItsParent ) {

	struct Case {
		const char*     mScript;
		const char*     mWindow;
	};
	// In the third row 10 is scaled, then moved: 10 * 2 + 5 = 25 and 10 * 3 + 5 = 35. In the
	// sixth, x from 200 to 300 lies right of the parent's 50 to 100, so both sides clamp to 100
	// and leave a rectangle of no width.
	const Case cases [] = {
		{ "s:setRect ( 0, 0, 100, 50 )", "0 0 100 50" },
		{ "s:setRect ( 100, 50, 0, 0 )", "0 0 100 50" },
		{ "s:setRect ( 0, 0, 10, 10 ) s:setLoc ( 5, 5 ) s:setScl ( 2, 3 )", "5 5 25 35" },
		{ "s:setRect ( -1, -1, 1, 1 ) s:setRot ( 0, 0, 45 )", "-1.41421 -1.41421 1.41421 1.41421" },
		{ "s:setRect ( 0, 0, 200, 200 ) p = KGEScissorRect.new () p:setRect ( 50, 50, 100, 100 ) s:setScissorRect ( p )", "50 50 100 100" },
		{ "s:setRect ( 200, 60, 300, 80 ) p = KGEScissorRect.new () p:setRect ( 50, 50, 100, 100 ) s:setScissorRect ( p )", "100 60 100 80" },
		{ "s:setRect ( 0, 0, 200, 200 ) p = KGEScissorRect.new () p:setRect ( 50, 50, 100, 100 ) s:setScissorRect ( p ) s:setScissorRect ()", "0 0 200 200" },
	};
	for ( const Case& c : cases ) {
		// The forced update comes last so that the location, scale and rotation set by the row are
		// in the transform when it is read.
		Script ( std::string ( "s = KGEScissorRect.new () " ) + c.mScript + " s:forceUpdate ()" );
		EXPECT_EQ ( WindowRect ( "s" ), c.mWindow ) << c.mScript;
	}
	// Swapped corners are put in order only for the window rectangle; getRect gives them back as
	// they were set.
	Script ( "s = KGEScissorRect.new () s:setRect ( 100, 50, 0, 0 )" );
	EXPECT_EQ ( Text ( "table.concat ({ s:getRect ()}, ' ' )" ), "100 50 0 0" );
}

//----------------------------------------------------------------//
// Bad input: a parent that is the rect itself or one it clips is refused,
// so finding a window rectangle always ends.
TEST_F ( KGEScissorRectTest, RefusesParentsThatWouldMakeALoop ) {

	// Here a clips b and b clips c, so giving a the parent c would close the loop. Each of the two
	// refusals adds one report and lets the script go on.
	Script (
		"a = KGEScissorRect.new () b = KGEScissorRect.new () c = KGEScissorRect.new ()\n"
		"a:setRect ( 0, 0, 10, 10 ) b:setRect ( 0, 0, 20, 20 ) c:setRect ( 0, 0, 5, 5 )\n"
		"b:setScissorRect ( a ) c:setScissorRect ( b )\n"
		"a:setScissorRect ( c ) a:setScissorRect ( a )\n"
	);
	EXPECT_EQ ( LuaReports::Lines ().size (), 2u );
	EXPECT_EQ ( Global < KGEScissorRect >( "a" )->GetParentScissor (), nullptr );
	EXPECT_EQ ( WindowRect ( "c" ), "0 0 5 5" );
	EXPECT_EQ ( WindowRect ( "b" ), "0 0 10 10" );
}

} // namespace
