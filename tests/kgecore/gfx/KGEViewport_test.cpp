/*
 * Checks the matrices that viewports and cameras build between world, normalised and window
 * coordinates, and how both report that they cannot project. Most tests set objects up in Lua,
 * fetch them as C++ pointers with Global and push known points through their matrices. The
 * reporting tests count log lines, so the order of failing and succeeding CanProject calls matters
 * in them. A second fixture runs the start-up script first, to test the 2-D camera which that
 * script defines.
 */
#include "kgecore/lua/KGEStartupScript.h"
#include "kgecore/scene/KGECamera.h"
#include "kgecore/gfx/KGEViewport.h"
#include "support/NodeScriptFixture.h"
#include "support/StartupFixture.h"

#include <cmath>

namespace {

typedef USMetaVec3D < float > Vec3;

// Project changes its argument in place, so a local point is used. The perspective tests rely on
// its dividing by w: without that, a point on the near plane would not come out at z = -1.
Vec3 Project ( const USMatrix4x4& mtx, float x, float y, float z ) {
	Vec3 point;
	point.Init ( x, y, z );
	mtx.Project ( point );
	return point;
}

void ExpectNear ( const Vec3& point, float x, float y, float z, const char* what ) {
	EXPECT_NEAR ( point.mX, x, 0.0001f ) << what;
	EXPECT_NEAR ( point.mY, y, 0.0001f ) << what;
	EXPECT_NEAR ( point.mZ, z, 0.0001f ) << what;
}

class KGEViewportTest : public NodeScriptFixture {
protected:

	void SetUp () override {
		NodeScriptFixture::SetUp ();
		this->RegisterClass < KGEViewport >();
		this->RegisterClass < KGECamera >();
	}
};

//----------------------------------------------------------------//
// Each row: a viewport script, then a world point and where it lands in
// normalised coordinates and in window pixels.
TEST_F ( KGEViewportTest, ProjectsWorldUnitsOntoItsRectangle ) {

	struct Case {
		const char*     mScript;
		float           mWorld [ 2 ];
		float           mNorm [ 2 ];
		float           mWindow [ 2 ];
	};
	// Normalised x is world x over half the scale, and y runs up while window y runs down. In the
	// sixth row 50 / (100 / 2) = 1, which lands on the right edge, 10 + 100 = 110, and y = 1 lands
	// on the top edge, 20. A scale of 0 on one axis follows from the other and the aspect ratio,
	// 320 * 240 / 320 = 240; with both 0 the size is used. The offset is added in normalised
	// units, 50 / 50 - 1 = 0, and a rotation of 90 takes world +x to the bottom of the window.
	const Case cases [] = {
		{ "", { 0.5f, 0.5f }, { 1.0f, 1.0f }, { 1.0f, 0.0f }},
		{ "v:setSize ( 320, 240 ) v:setScale ( 320, 240 )", { 160.0f, 120.0f }, { 1.0f, 1.0f }, { 320.0f, 0.0f }},
		{ "v:setSize ( 320, 240 ) v:setScale ( 320, 0 )", { 160.0f, 120.0f }, { 1.0f, 1.0f }, { 320.0f, 0.0f }},
		{ "v:setSize ( 320, 240 ) v:setScale ( 0, 240 )", { -160.0f, -120.0f }, { -1.0f, -1.0f }, { 0.0f, 240.0f }},
		{ "v:setSize ( 320, 240 ) v:setScale ( 0, 0 )", { 160.0f, 0.0f }, { 1.0f, 0.0f }, { 320.0f, 120.0f }},
		{ "v:setSize ( 10, 20, 110, 220 ) v:setScale ( 100, 200 )", { 50.0f, 100.0f }, { 1.0f, 1.0f }, { 110.0f, 20.0f }},
		{ "v:setSize ( 100, 100 ) v:setScale ( 100, 100 ) v:setOffset ( -1, 1 )", { 50.0f, -50.0f }, { 0.0f, 0.0f }, { 50.0f, 50.0f }},
		{ "v:setSize ( 100, 100 ) v:setScale ( 100, 100 ) v:setRotation ( 90 )", { 50.0f, 0.0f }, { 0.0f, -1.0f }, { 50.0f, 100.0f }},
	};

	// An identity view leaves the viewport alone to decide the window results.
	USMatrix4x4 view;
	view.Ident ();
	for ( const Case& c : cases ) {
		Script ( std::string ( "v = KGEViewport.new () " ) + c.mScript );
		KGEViewport* viewport = Global < KGEViewport >( "v" );
		ASSERT_NE ( viewport, nullptr );
		USMatrix4x4 proj = viewport->GetProjMtx ();
		ExpectNear ( Project ( proj, c.mWorld [ 0 ], c.mWorld [ 1 ], 0.0f ), c.mNorm [ 0 ], c.mNorm [ 1 ], 0.0f, c.mScript );
		ExpectNear ( Project ( viewport->GetWorldToWndMtx ( view ), c.mWorld [ 0 ], c.mWorld [ 1 ], 0.0f ), c.mWindow [ 0 ], c.mWindow [ 1 ], 0.0f, c.mScript );
		ExpectNear ( Project ( viewport->GetWndToWorldMtx ( view ), c.mWindow [ 0 ], c.mWindow [ 1 ], 0.0f ), c.mWorld [ 0 ], c.mWorld [ 1 ], 0.0f, c.mScript );

		// Projection followed by its inverse must give back the point, including a depth other
		// than 0.
		USMatrix4x4 roundTrip = proj;
		roundTrip.Append ( viewport->GetInvProjMtx ());
		ExpectNear ( Project ( roundTrip, 3.0f, -7.0f, 2.0f ), 3.0f, -7.0f, 2.0f, c.mScript );
	}
}

//----------------------------------------------------------------//
// Bad input: a rectangle without area makes matrices that are not finite;
// the viewport says so, with a warning, before anything draws with them,
// once and not every frame until it can project again.
TEST_F ( KGEViewportTest, AViewportWithoutAreaCannotProject ) {

	// The camera's near and far planes are equal, so it has no depth to project into, just as the
	// first viewport has no width.
	Script ( "v = KGEViewport.new () v:setSize ( 0, 240 ) c = KGECamera.new () c:setNearPlane ( 5 ) c:setFarPlane ( 5 ) ok = KGEViewport.new () ok:setSize ( 8, 8 )" );
	KGEViewport* empty = Global < KGEViewport >( "v" );
	KGEViewport* usable = Global < KGEViewport >( "ok" );
	KGECamera* camera = Global < KGECamera >( "c" );

	EXPECT_FALSE ( empty->GetProjMtx ().IsFinite ());
	for ( int frame = 0; frame < 3; ++frame ) EXPECT_FALSE ( empty->CanProject ( "test" ));
	EXPECT_TRUE ( usable->CanProject ( "test" ));
	EXPECT_FALSE ( camera->CanProject ( *usable, "test" ));
	camera->SetFarPlane ( 6.0f );
	EXPECT_TRUE ( camera->CanProject ( *usable, "test" ));
	// One line comes from the empty viewport, despite its three failures, and one from the camera.
	EXPECT_EQ ( LuaReports::Lines ().size (), 2u );

	Script ( "v:setSize ( 8, 8 )" );
	// This success is what makes the next failure count as new and adds the third line.
	EXPECT_TRUE ( empty->CanProject ( "test" ));
	Script ( "v:setSize ( 8, 0 )" );
	EXPECT_FALSE ( empty->CanProject ( "test" ));
	EXPECT_EQ ( LuaReports::Lines ().size (), 3u );
}

//----------------------------------------------------------------//
TEST_F ( KGEViewportTest, CamerasProjectOrthographicallyOrInPerspective ) {

	Script (
		"v = KGEViewport.new () v:setSize ( 320, 240 ) v:setScale ( 320, 240 )\n"
		"c = KGECamera.new ()\n"
	);
	KGEViewport* viewport = Global < KGEViewport >( "v" );
	KGECamera* camera = Global < KGECamera >( "c" );

	Script ( "c:setOrtho ()" );
	USMatrix4x4 ortho = camera->GetProjMtx ( *viewport );
	// The camera looks down -z. With the default planes, 1 and 10000, z = -1 is the near plane and
	// maps to -1, and z = -10000 is the far plane and maps to 1.
	ExpectNear ( Project ( ortho, 160.0f, 120.0f, -1.0f ), 1.0f, 1.0f, -1.0f, "ortho near" );
	ExpectNear ( Project ( ortho, 0.0f, 0.0f, -10000.0f ), 0.0f, 0.0f, 1.0f, "ortho far" );

	Script ( "c:setOrtho ( false ) c:setNearPlane ( 2 ) c:setFarPlane ( 20 )" );
	USMatrix4x4 perspective = camera->GetProjMtx ( *viewport );
	ExpectNear ( Project ( perspective, 0.0f, 0.0f, -2.0f ), 0.0f, 0.0f, -1.0f, "perspective near" );
	ExpectNear ( Project ( perspective, 0.0f, 0.0f, -20.0f ), 0.0f, 0.0f, 1.0f, "perspective far" );
	// the field of view spans the width: a point at the edge of the 60 degree cone
	float edge = 2.0f * tanf ( 30.0f * 0.017453292f );
	// Half of the default 60 degrees is 30, so at distance 2 the edge lies at 2 * tan 30 = 1.1547
	// and must land on x = 1.
	EXPECT_NEAR ( Project ( perspective, edge, 0.0f, -2.0f ).mX, 1.0f, 0.0001f );

	USMatrix4x4 inverse = camera->GetInvProjMtx ( *viewport );
	ExpectNear ( Project ( inverse, 0.0f, 0.0f, -1.0f ), 0.0f, 0.0f, -2.0f, "inverse" );
}

//----------------------------------------------------------------//
// The view is the inverse of the camera's world transform: a camera turned a
// quarter to the left sees the world's +y on its +x.
TEST_F ( KGEViewportTest, TheViewMatrixUndoesTheCameraTransform ) {

	Script ( "c = KGECamera.new () c:setLoc ( 10, 0, 0 ) c:setRot ( 0, 0, 90 ) c:forceUpdate ()" );
	KGECamera* camera = Global < KGECamera >( "c" );

	// Taking away the location turns (10, 1, 0) into (0, 1, 0), and turning back by 90 degrees
	// makes that (1, 0, 0).
	ExpectNear ( Project ( camera->GetViewMtx (), 10.0f, 1.0f, 0.0f ), 1.0f, 0.0f, 0.0f, "view" );
	// The billboard matrix carries the camera's rotation but not its location: +x becomes +y, with
	// no 10 added.
	ExpectNear ( Project ( camera->GetBillboardMtx (), 1.0f, 0.0f, 0.0f ), 0.0f, 1.0f, 0.0f, "billboard" );
}

//----------------------------------------------------------------//
TEST_F ( KGEViewportTest, ScriptsReadAndSetTheCamera ) {

	Script ( "c = KGECamera.new ()" );
	EXPECT_EQ ( Text ( "table.concat ({ c:getFieldOfView (), c:getNearPlane (), c:getFarPlane ()}, ' ' )" ), "60 1 10000" );
	// Half the width over the tangent of half the angle: 50 / tan 30 = 86.6.
	EXPECT_EQ ( Text ( "string.format ( '%.1f', c:getFocalLength ( 100 ))" ), "86.6" );

	Script ( "c:setFieldOfView ( 90 ) c:setNearPlane ( 0.5 ) c:setFarPlane ( 50 )" );
	EXPECT_EQ ( Text ( "table.concat ({ c:getFieldOfView (), c:getNearPlane (), c:getFarPlane ()}, ' ' )" ), "90 0.5 50" );
	// A setter called without a value restores the default.
	Script ( "c:setFieldOfView () c:setNearPlane () c:setFarPlane ()" );
	EXPECT_EQ ( Text ( "table.concat ({ c:getFieldOfView (), c:getNearPlane (), c:getFarPlane ()}, ' ' )" ), "60 1 10000" );

	Script ( "c:setAttr ( KGECamera.ATTR_FOV, 45 )" );
	EXPECT_EQ ( Text ( "c:getFieldOfView ()" ), "45" );
	EXPECT_EQ ( Text ( "c:getAttr ( KGECamera.ATTR_FOV )" ), "45" );
	EXPECT_EQ ( Text ( "c:getAttr ( KGECamera.ATTR_X_LOC )" ), "0" );
	// Called with a number in place of the camera, the getter returns no values at all; a returned
	// nil would be counted as 1.
	EXPECT_EQ ( Text ( "select ( '#', c.getFieldOfView ( 3 ))" ), "0" );
}

//----------------------------------------------------------------//
// Bad input: values that are not finite, or finite but beyond a float's
// range, are refused with a log line saying which, and the camera keeps
// what it had.
TEST_F ( KGEViewportTest, CameraSettersRefuseValuesThatAreNotFinite ) {

	// The space before inf keeps that row from matching "-inf", while nan has none, so it matches
	// with or without a sign. 1e300 is finite as a Lua number but far beyond the largest float,
	// about 3.4e38.
	const struct { const char* mValue; const char* mSaid; } values [] = {
		{ "0/0", "nan is refused, the value must be a finite number" },
		{ "1/0", " inf is refused, the value must be a finite number" },
		{ "-1/0", "-inf is refused, the value must be a finite number" },
		{ "1e300", " 1e+300 is out of range, the value must fit a float" },
	};
	Script ( "c = KGECamera.new () c:setFieldOfView ( 90 ) c:setNearPlane ( 2 ) c:setFarPlane ( 20 )" );
	for ( const char* setter : { "setFieldOfView", "setNearPlane", "setFarPlane" }) {
		for ( const auto& value : values ) {
			// Emptied for each call, so that the count of 1 belongs to this setter and value.
			LuaReports::Lines ().clear ();
			LuaReports::Errors ().clear ();
			Script ( std::string ( "c:" ) + setter + " ( " + value.mValue + " )" );
			EXPECT_EQ ( LuaReports::Lines ().size (), 1u ) << setter << " " << value.mValue;
			EXPECT_TRUE ( Logged ( std::string ( "KGECamera:" ) + setter + ":" )) << ReportedErrors ();
			EXPECT_TRUE ( Logged ( value.mSaid )) << ReportedErrors ();
		}
	}
	EXPECT_EQ ( Text ( "table.concat ({ c:getFieldOfView (), c:getNearPlane (), c:getFarPlane ()}, ' ' )" ), "90 2 20" );
}

//----------------------------------------------------------------//
// A camera that cannot project says so once, naming the field at fault, and
// again only when the fault changes.
TEST_F ( KGEViewportTest, ACameraThatCannotProjectIsReportedOncePerCause ) {

	// The NaN goes in through setAttr because setFieldOfView refuses it and would keep the old
	// angle.
	Script ( "v = KGEViewport.new () v:setSize ( 8, 8 ) c = KGECamera.new () c:setAttr ( KGECamera.ATTR_FOV, 0/0 )" );
	KGEViewport* viewport = Global < KGEViewport >( "v" );
	KGECamera* camera = Global < KGECamera >( "c" );
	LuaReports::Lines ().clear ();

	for ( int frame = 0; frame < 3; ++frame ) EXPECT_FALSE ( camera->CanProject ( *viewport, "test" ));
	ASSERT_EQ ( LuaReports::Lines ().size (), 1u );
	EXPECT_NE ( LuaReports::Lines () [ 0 ].find ( "field of view" ), std::string::npos ) << LuaReports::Lines () [ 0 ];

	camera->SetFieldOfView ( 60.0f );
	// This equals the default far plane, so the depth is gone. No CanProject succeeds between the
	// two loops; the second line is due to the changed cause alone.
	camera->SetNearPlane ( 10000.0f );
	for ( int frame = 0; frame < 3; ++frame ) EXPECT_FALSE ( camera->CanProject ( *viewport, "test" ));
	ASSERT_EQ ( LuaReports::Lines ().size (), 2u );
	EXPECT_NE ( LuaReports::Lines () [ 1 ].find ( "near plane" ), std::string::npos ) << LuaReports::Lines () [ 1 ];

	camera->SetNearPlane ( 1.0f );
	EXPECT_TRUE ( camera->CanProject ( *viewport, "test" ));
	camera->SetNearPlane ( 10000.0f );
	EXPECT_FALSE ( camera->CanProject ( *viewport, "test" ));
	EXPECT_EQ ( LuaReports::Lines ().size (), 3u );        // failing again after a good frame is told again
}

//----------------------------------------------------------------//
// The start-up script's 2-D camera over the real class.
class KGECamera2DTest : public StartupFixture {
protected:

	void SetUp () override {
		StartupFixture::SetUp ();
		// A fatal failure in SetUp keeps the test body from running, so no test goes on without
		// the script's classes.
		ASSERT_EQ ( mState.RunString ( gKGEStartupScript, gKGEStartupScriptSize, 0, 0 ), 0 ) << ReportedErrors ();
	}
};

TEST_F ( KGECamera2DTest, IsOrthographicFromNearOneToFarMinusOne ) {

	Script ( "c = KGECamera2D.new ()" );
	lua_getglobal ( mState, "c" );
	KGECamera* camera = mState.GetObjectArg < KGECamera >( -1, false );
	mState.SetStackTop ( 0 );
	ASSERT_NE ( camera, nullptr );
	EXPECT_TRUE ( camera->IsOrtho ());
	// With near 1 and far -1 the visible depth runs from z = -1 to z = 1, which puts flat content
	// at z = 0 in the middle.
	EXPECT_EQ ( Text ( "c:getNearPlane () .. ' ' .. c:getFarPlane ()" ), "1 -1" );
	// The field of view has no meaning for an orthographic camera, and its setter is absent from
	// this class.
	EXPECT_EQ ( Text ( "c.setFieldOfView" ), "nil" );
}

} // namespace
