/*
 * Checks how the camera fitter turns anchor rectangles into a fit, limits that fit to its bounds
 * as a target, and moves the camera towards the target. Tests drive it by script and compare short
 * strings of the form "x y xScale". Most updates are forced by hand; one test runs the fitter as
 * an action instead. The table tests reuse a single fitter, so each row first resets what the row
 * before may have changed.
 */
#include "kgecore/scene/KGECameraAnchor2D.h"
#include "kgecore/scene/KGECameraFitter2D.h"
#include "kgecore/space/KGETransform.h"
#include "kgecore/gfx/KGEViewport.h"
#include "support/NodeScriptFixture.h"

namespace {

// A fitter "f" with the camera "cam" and a viewport "v" whose view is the
// world square from (-2, -2) to (2, 2).
class KGECameraFitter2DTest : public NodeScriptFixture {
protected:

	void SetUp () override {
		NodeScriptFixture::SetUp ();
		this->RegisterClass < KGETransform >();
		this->RegisterClass < KGEViewport >();
		this->RegisterClass < KGECameraAnchor2D >();
		this->RegisterClass < KGECameraFitter2D >();
		// The helpers put a location and scale into one string. The camera's takes just x and y
		// from getLoc, and the concatenation keeps only the first value of getScl, the x scale.
		Script (
			"f = KGECameraFitter2D.new ()\n"
			"cam = KGETransform.new ()\n"
			"v = KGEViewport.new () v:setSize ( 4, 4 ) v:setScale ( 4, 4 )\n"
			"f:setCamera ( cam ) f:setViewport ( v )\n"
			"function fit () return table.concat ({ f:getFitLoc ()}, ' ' ) .. ' x' .. f:getFitScale () end\n"
			"function target () return table.concat ({ f:getTargetLoc ()}, ' ' ) .. ' x' .. f:getTargetScale () end\n"
			"function camera () local x, y = cam:getLoc () return x .. ' ' .. y .. ' x' .. cam:getScl () end\n"
		);
	}
};

//----------------------------------------------------------------//
TEST_F ( KGECameraFitter2DTest, StartsAtTheOriginWithTheDefaultMode ) {

	EXPECT_EQ ( Text ( "f:getFitMode ()" ), "7" );
	EXPECT_EQ ( Text ( "fit () .. ' / ' .. target ()" ), "0 0 x1 / 0 0 x1" );
	Script ( "f:setFitMode ( f.FITTING_MODE_APPLY_BOUNDS )" );
	EXPECT_EQ ( Text ( "f:getFitMode ()" ), "15" );
	// Clearing drops the default bits as well as the requested mode.
	Script ( "f:clearFitMode ()" );
	EXPECT_EQ ( Text ( "f:getFitMode ()" ), "0" );
}

//----------------------------------------------------------------//
// Each row: anchors and settings, then the fit after one node update. The
// anchors' rectangle grows to the view's aspect about its centre.
TEST_F ( KGECameraFitter2DTest, FitsTheAnchorsToTheView ) {

	struct Case {
		const char*     mScript;
		const char*     mFit;
	};
	// Scale is the grown rectangle over the 4 by 4 view. The rectangle from ( 1, 1 ) to ( 3, 9 )
	// is 2 by 8, grows to 8 by 8 about ( 2, 5 ) and gives 8 / 4 = 2. Two anchors are joined: ( 0,
	// 0 ) to ( 8, 8 ). Bounds cut the rectangle down first, so 1 / 4 = 0.25. An empty rectangle
	// gives scale 0 unless a minimum applies: 10 by 10 grows to the 20 by 10 view, scale 1.
	const Case cases [] = {
		{ "a:setRect ()", "0 0 x0" },
		{ "a:setRect () v:setSize ( 20, 10 ) v:setScale ( 20, 10 ) f:setMin ( 10 )", "0 0 x1" },
		{ "a:setRect ( 1, 1, 3, 9 )", "2 5 x2" },
		{ "a:setRect ( 0, 0, 8, 2 )", "4 1 x2" },
		{ "a:setRect ( 0, 0, 8, 0 )", "4 0 x2" },
		{ "a:setRect ( 0, 0, 2, 2 ) b = KGECameraAnchor2D.new () b:setRect ( 6, 0, 8, 8 ) f:insertAnchor ( b )", "4 4 x2" },
		{ "a:setRect ( 0, 0, 2, 2 ) f:setBounds ( 0, 0, 1, 1 )", "0.5 0.5 x0.25" },
		{ "a:setRect ( 0, 0, 2, 2 ) t = KGETransform.new () t:setLoc ( 5, 5 ) a:setParent ( t ) t:forceUpdate () a:forceUpdate ()", "6 6 x0.5" },
	};
	for ( const Case& c : cases ) {
		// Camera and viewport are set again because clearAnchors lets go of both; without them the
		// fit would not change.
		Script ( "f:clearAnchors () f:setCamera ( cam ) f:setViewport ( v ) v:setSize ( 4, 4 ) v:setScale ( 4, 4 ) f:setMin ( 0 ) f:setBounds ()" );
		// The anchor is inserted before the row's script runs, and the fitter is updated last so
		// that it sees the finished anchors. In the parented row the transform is updated before
		// the anchor that depends on it.
		Script ( std::string ( "a = KGECameraAnchor2D.new () f:insertAnchor ( a ) " ) + c.mScript + " f:forceUpdate ()" );
		EXPECT_EQ ( Text ( "fit ()" ), c.mFit ) << c.mScript;
	}
}

//----------------------------------------------------------------//
// Bad input: bounds without width leave nothing to show.
TEST_F ( KGECameraFitter2DTest, KeepsTheTargetInsideTheBounds ) {

	struct Case {
		const char*     mScript;
		const char*     mTarget;
	};
	// At scale 1 the view reaches 2 to each side. Around ( 5, 5 ) it covers 3 to 7, one too far
	// for bounds ending at 6, so the centre moves to 4. If the view is larger than the bounds, the
	// scale drops first: a width of 2 allows 2 / 4 = 0.5, and scale 3 in bounds of 8 becomes 8 / 4
	// = 2.
	const Case cases [] = {
		{ "f:setBounds ( 0, 0, 8, 8 ) f:setFitLoc ( 5, 5 )", "5 5 x1" },
		{ "f:setBounds ( 0, 0, 6, 6 ) f:setFitLoc ( 5, 5 )", "4 4 x1" },
		{ "f:setBounds ( 0, 0, 6, 6 ) f:setFitLoc ( 1, 5 )", "2 4 x1" },
		{ "f:setBounds ( 0, 0, 2, 8 ) f:setFitLoc ( 5, 5 )", "1 5 x0.5" },
		{ "f:setBounds ( 0, 0, 8, 8 ) f:setFitScale ( 3 )", "4 4 x2" },
		{ "f:setBounds ( 0, 0, 0, 8 ) f:setFitLoc ( 5, 5 )", "0 0 x0" },
		{ "f:setBounds ( 0, 0, 6, 6 ) f:setBounds () f:setFitLoc ( 5, 5 )", "5 5 x1" },
	};
	for ( const Case& c : cases ) {
		Script ( "f:setFitLoc ( 0, 0 ) f:setFitScale ( 1 ) f:setBounds ()" );
		Script ( c.mScript );
		EXPECT_EQ ( Text ( "target ()" ), c.mTarget ) << c.mScript;
	}
}

//----------------------------------------------------------------//
// A damper keeps that fraction of the remaining distance for later steps.
TEST_F ( KGECameraFitter2DTest, MovesTheCameraTowardsTheTarget ) {

	struct Case {
		float           mDamper;
		const char*     mAfterOne;
		const char*     mAfterTwo;
	};
	// With 0.5, the first step covers half of 8, 4 and the scale difference 2, giving 4 2 x2; the
	// second covers half of the rest. Values outside 0 to 1 act like the nearer end: 0 arrives at
	// once, 1 does not move.
	const Case cases [] = {
		{ 0.5f, "4 2 x2", "6 3 x2.5" },
		{ 0.0f, "8 4 x3", "8 4 x3" },
		{ -1.0f, "8 4 x3", "8 4 x3" },
		{ 1.0f, "0 0 x1", "0 0 x1" },
		{ 7.0f, "0 0 x1", "0 0 x1" },
	};
	for ( const Case& c : cases ) {
		Script ( "cam:setLoc ( 0, 0 ) cam:setScl ( 1, 1 ) f:setFitLoc ( 8, 4 ) f:setFitScale ( 3 ) f:setDamper ( " + std::to_string ( c.mDamper ) + " )" );
		Script ( "f:forceUpdate ()" );
		EXPECT_EQ ( Text ( "camera ()" ), c.mAfterOne ) << c.mDamper;
		Script ( "f:forceUpdate ()" );
		EXPECT_EQ ( Text ( "camera ()" ), c.mAfterTwo ) << c.mDamper;
	}

	// The distance treats scale as a third axis: the square root of 64 + 16 + 4 is 9.165.
	Script ( "f:setDamper ( 0.5 ) cam:setLoc ( 0, 0 ) cam:setScl ( 1, 1 )" );
	EXPECT_EQ ( Text ( "string.format ( '%.3f', f:getFitDistance ())" ), "9.165" );        // from ( 0, 0, x1 ) to ( 8, 4, x3 )
	// Snapping ignores the damper of 0.5 and leaves no distance to cover.
	Script ( "f:snapToTarget ()" );
	EXPECT_EQ ( Text ( "camera () .. ' ' .. f:getFitDistance ()" ), "8 4 x3 0" );
	// The extra true moves the camera at once, with no update in between.
	Script ( "f:setFitLoc ( 1, 2, true ) f:setFitScale ( 2, true )" );
	EXPECT_EQ ( Text ( "camera ()" ), "1 2 x2" );
}

//----------------------------------------------------------------//
// Running as an action, the fitter follows an anchor that rides on a transform.
TEST_F ( KGECameraFitter2DTest, RunsAsAnActionUntilStopped ) {

	// The anchor is 4 by 4, the size of the view, so the scale stays 1 and the camera should land
	// on the transform's location.
	Script (
		"t = KGETransform.new () t:setLoc ( 3, 1 )\n"
		"a = KGECameraAnchor2D.new () a:setRect ( -2, -2, 2, 2 ) a:setParent ( t )\n"
		"f:insertAnchor ( a ) f:start ()\n"
	);
	// One step has to carry the new location from transform to anchor to fitter to camera, without
	// a forced update.
	Step ( 1.0f / 60.0f );
	EXPECT_EQ ( Text ( "camera ()" ), "3 1 x1" );
	Script ( "t:setLoc ( -1, 0 )" );
	Step ( 1.0f / 60.0f );
	EXPECT_EQ ( Text ( "camera () .. ' ' .. tostring ( f:isBusy ())" ), "-1 0 x1 true" );
}

//----------------------------------------------------------------//
TEST_F ( KGECameraFitter2DTest, ClearingAnchorsLetsGoOfCameraAndViewport ) {

	Script ( "a = KGECameraAnchor2D.new () a:setRect ( 0, 0, 8, 8 ) f:insertAnchor ( a ) f:forceUpdate () f:clearAnchors ()" );
	EXPECT_EQ ( Text ( "f:getFitDistance ()" ), "0" );
	// With the camera and viewport gone, the new anchor changes nothing. Had they been kept, the
	// rectangle from ( 0, 0 ) to ( 2, 2 ) would give 1 1 x0.5.
	Script ( "a:setRect ( 0, 0, 2, 2 ) f:insertAnchor ( a ) f:forceUpdate ()" );
	EXPECT_EQ ( Text ( "fit () .. ' / ' .. camera ()" ), "4 4 x2 / 4 4 x2" );
}

} // namespace
