/*
 * Runs the start-up chunk over recorders that stand in for base class methods and checks what its
 * wrappers pass on and return. A test hands a Lua statement or expression to Calls or
 * CallsAndResults, which empty the log, run it and join the recorded calls into one string to
 * compare. The recorders must be in place before the chunk runs, and the fixture's set-up sees to
 * that order. Render passes, prop bounds and text box styles are kept by small stubs instead, so
 * their state can be inspected from script.
 */
#include "kgecore/lua/KGEStartupScript.h"
#include "support/StartupFixture.h"

namespace {

// The base methods the chunk's wrappers call are replaced by recorders that
// note each call as "name(arg,arg,...)" in `calls` and answer 1 to 6, so the
// tests see exactly what reaches the base.
const char* sRecorders =
	"calls = {}\n"
	"function recorder ( name )\n"
	"	return function ( self, ... )\n"
	"		local args = {}\n"
	"		for i = 1, select ( '#', ... ) do args [ i ] = tostring (( select ( i, ... ))) end\n"
	"		table.insert ( calls, name .. '(' .. table.concat ( args, ',' ) .. ')' )\n"
	"		return 1, 2, 3, 4, 5, 6\n"
	"	end\n"
	"end\n"
	"function record ( interface, names )\n"
	"	for name in names:gmatch ( '%S+' ) do interface [ name ] = recorder ( name ) end\n"
	"end\n"
	"record ( KGETransform.getInterfaceTable (), 'addLoc addPiv addRot addScl getLoc getPiv getRot getScl modelToWorld worldToModel move moveLoc movePiv moveRot moveScl seek seekLoc seekPiv seekRot seekScl setLoc setPiv setRot setScl' )\n"
	"record ( KGECamera.getInterfaceTable (), 'setOrtho setNearPlane setFarPlane getFieldOfView' )\n"
	"record ( KGELayer.getInterfaceTable (), 'setSortScale wndToWorld worldToWnd setPartitionCull2D' )\n"
	"local propInterface = KGEProp.getInterfaceTable ()\n"
	"function propInterface.setBounds ( self, ... ) self.bounds = { ... } end\n"
	"function propInterface.getBounds ( self ) return unpack ( self.bounds ) end\n"
	"local renderTable = nil\n"
	"function KGERenderMgr.getRenderTable () return renderTable end\n"
	"function KGERenderMgr.setRenderTable ( t ) renderTable = t end\n"
	"local textBoxInterface = KGETextBox.getInterfaceTable ()\n"
	"function textBoxInterface.getStyle ( self ) return self.style end\n"
	"function textBoxInterface.setStyle ( self, style ) self.style = style end\n"
	"record ( KGETextStyle.getInterfaceTable (), 'setFont setSize' )\n";

// A context as the host builds it, with the start-up chunk run last.
class KGEStartupScriptTest : public StartupFixture {
protected:

	// The base set-up comes first because the recorders are written into its interface tables.
	// They go in before the chunk, so that any base method the chunk picks up while loading is
	// already a recorder.
	void SetUp () override {
		StartupFixture::SetUp ();
		Script ( sRecorders );
		ASSERT_EQ ( mState.RunString ( gKGEStartupScript, gKGEStartupScriptSize, 0, 0 ), 0 ) << ReportedErrors ();
		ASSERT_TRUE ( LuaReports::Errors ().empty ()) << ReportedErrors ();
	}

	// What the calls of statements reached, in order.
	std::string Calls ( const std::string& statements ) {
		// The recorders look up the global `calls` each time they run, so assigning a new table is
		// enough to drop what earlier statements logged.
		Script ( "calls = {} " + statements );
		return Text ( "table.concat ( calls, ' ' )" );
	}

	// What the calls of an expression reached, then its results.
	std::string CallsAndResults ( const std::string& expression ) {
		// Kept as a statement of its own because running the expression is what fills `results`;
		// the operands of + have no fixed order in C++, so a single expression could read the
		// table too early.
		std::string calls = Calls ( "results = { " + expression + " }" );
		return calls + " -> " + Text ( "table.concat ( results, ' ' )" );
	}
};

//----------------------------------------------------------------//
TEST_F ( KGEStartupScriptTest, AliasesExistAndPlatformServicesAreNil ) {

	// Two missing globals would compare equal, hence the extra tests against nil. rawget keeps a
	// metatable on _G from answering for a name that is absent.
	Script (
		"assert ( KGEThread == KGECoroutine and KGEThread ~= nil )\n"
		"assert ( KGELayerBridge2D == KGELayerBridge and KGELayerBridge ~= nil )\n"
		"assert ( KGEHttpTask == KGEHttpTaskCurl and KGEHttpTask ~= nil )\n"
		"for name in ( 'KGEApp KGEDialog KGEMoviePlayer KGEAdColony KGEBilling KGEChartBoost KGECrittercism KGEFacebook KGENotifications KGETapjoy' ):gmatch ( '%S+' ) do\n"
		"	assert ( rawget ( _G, name ) == nil, name )\n"
		"end\n"
		"for _, name in ipairs { 'KGECamera2D', 'KGELayer2D', 'KGEProp2D', 'KGETransform2D' } do\n"
		"	assert ( _G [ name ].getClassName () == name and _G [ name ].new ():getClassName () == name, name )\n"
		"end\n"
		"assert ( KGEFont.getInterfaceTable ().loadFromTTF == nil )\n"
	);
}

//----------------------------------------------------------------//
TEST_F ( KGEStartupScriptTest, TheChunkIsLuaJITBytecodeNamedKgeLua ) {

	ASSERT_GT ( gKGEStartupScriptSize, 4u );
	EXPECT_EQ ( std::string (( const char* )gKGEStartupScript, 3 ), "\x1bLJ" );

	// Handed over with its length, since bytecode may contain zero bytes, and through a global so
	// that the bytes need no quoting inside Lua source.
	lua_pushlstring ( mState, ( const char* )gKGEStartupScript, gKGEStartupScriptSize );
	lua_setglobal ( mState, "chunk" );
	EXPECT_EQ ( Text ( "debug.getinfo ( loadstring ( chunk ), 'S' ).source" ), "@kge.lua" );
}

//----------------------------------------------------------------//
TEST_F ( KGEStartupScriptTest, TransformsIn2DFillInTheZValues ) {

	struct Case {
		const char*     mCall;
		const char*     mExpected;
	};
	// The recorders answer 1 to 6, so getLoc returning "1 2" shows the z value dropped and getRot
	// returning 3 shows the z angle picked. Added or moved scales get z 0, while set or sought
	// ones get 1, which leaves z unscaled. move spreads 1 to 7 over (1,2,0), (0,0,3), (4,5,0), 6
	// and 7. A trailing nil is an argument the caller left out and the wrapper still passes on.
	const Case cases [] = {
		{ "t:addLoc ( 1, 2 )", "addLoc(1,2,0) -> " },
		{ "t:addRot ( 9 )", "addRot(0,0,9) -> " },
		{ "t:addScl ( 1, 2 )", "addScl(1,2,0) -> " },
		{ "t:getLoc ()", "getLoc() -> 1 2" },
		{ "t:getRot ()", "getRot() -> 3" },
		{ "t:getScl ()", "getScl() -> 1 2" },
		{ "t:modelToWorld ( 4, 5 )", "modelToWorld(4,5,0) -> 1 2" },
		{ "t:worldToModel ( 4, 5 )", "worldToModel(4,5,0) -> 1 2" },
		{ "t:move ( 1, 2, 3, 4, 5, 6, 7 )", "move(1,2,0,0,0,3,4,5,0,6,7) -> 1 2 3 4 5 6" },
		{ "t:moveRot ( 30, 2 )", "moveRot(0,0,30,2,nil) -> 1 2 3 4 5 6" },
		{ "t:moveScl ( 2, 3, 1.5 )", "moveScl(2,3,0,1.5,nil) -> 1 2 3 4 5 6" },
		{ "t:seek ( 1, 2, 3, 4, 5, 6, 7 )", "seek(1,2,0,0,0,3,4,5,1,6,7) -> 1 2 3 4 5 6" },
		{ "t:seekLoc ( 1, 2, 3, 4 )", "seekLoc(1,2,0,3,4) -> 1 2 3 4 5 6" },
		{ "t:seekScl ( 2, 3, 1.0 )", "seekScl(2,3,1,1,nil) -> 1 2 3 4 5 6" },
		{ "t:setPiv ( 7, 8 )", "setPiv(7,8,0) -> " },
		{ "t:setRot ( 45 )", "setRot(0,0,45) -> " },
		{ "t:setScl ( 2, 3 )", "setScl(2,3,1) -> " },
	};
	Script ( "t = KGETransform2D.new ()" );
	for ( const Case& test : cases ) {
		EXPECT_EQ ( CallsAndResults ( test.mCall ), test.mExpected ) << test.mCall;
	}
	// The bounds stubs store their arguments on the object, so the frame can be seen as a box with
	// z 0 at both corners; getRect then returns only the x and y values.
	Script ( "t = KGEProp2D.new ()" );
	Script ( "t:setFrame ( 0, 0, 10, 20 )" );
	EXPECT_EQ ( Text ( "table.concat ( t.bounds, ' ' )" ), "0 0 0 10 20 0" );
	EXPECT_EQ ( Text ( "table.concat ({ t:getRect ()}, ' ' )" ), "0 0 10 20" );
}

//----------------------------------------------------------------//
TEST_F ( KGEStartupScriptTest, Camera2DIsOrthographicWithFixedPlanes ) {

	// The constructor itself makes these three base calls, so creating the camera inside the
	// recorded expression is what shows them.
	EXPECT_EQ ( CallsAndResults ( "KGECamera2D.new ():getClassName ()" ), "setOrtho(true) setNearPlane(1) setFarPlane(-1) -> KGECamera2D" );
	Script ( "camera = KGECamera2D.new ()" );
	// Nothing or false selects the default plane, -1 for far and 1 for near, while 100 passes
	// through unchanged.
	EXPECT_EQ ( Calls ( "camera:setFarPlane () camera:setNearPlane ( false ) camera:setFarPlane ( 100 )" ), "setFarPlane(-1) setNearPlane(1) setFarPlane(100)" );
	// The base camera keeps its methods; they are hidden on the 2D camera alone, even though the
	// recorders put both into the base interface.
	Script ( "assert ( camera.setOrtho == nil and camera.getFieldOfView == nil and KGECamera.new ().setOrtho ~= nil )" );

	Script ( "layer = KGELayer2D.new ()" );
	// A z factor of 0 goes in third, which moves the caller's third argument to fourth place.
	EXPECT_EQ ( Calls ( "layer:setSortScale ( 1, 2, 3 )" ), "setSortScale(1,2,0,3)" );
	EXPECT_EQ ( CallsAndResults ( "layer:wndToWorld ( 5, 6 )" ), "wndToWorld(5,6,0) -> 1 2" );
	EXPECT_EQ ( CallsAndResults ( "layer:worldToWnd ( 5, 6 )" ), "worldToWnd(5,6,0) -> 1 2" );
	Script ( "assert ( layer.setPartitionCull2D == nil )" );
}

//----------------------------------------------------------------//
TEST_F ( KGEStartupScriptTest, RenderPassesStackOnTheRenderTable ) {

	// The same pass may be stacked twice. From a, b, a, removing c changes nothing and removing a
	// takes out just the first one, leaving b, a; a pop then takes the last. Clearing drops the
	// table altogether, and a pop with no table creates an empty one.
	Script (
		"local a, b, c = {}, {}, {}\n"
		"KGESim.pushRenderPass ( a ) KGESim.pushRenderPass ( b ) KGESim.pushRenderPass ( a )\n"
		"local t = KGERenderMgr.getRenderTable ()\n"
		"assert ( #t == 3 and KGERenderMgr.affirmRenderTable () == t )\n"
		"KGESim.removeRenderPass ( c ) assert ( #t == 3 )\n"
		"KGESim.removeRenderPass ( a ) assert ( #t == 2 and t [ 1 ] == b and t [ 2 ] == a )\n"
		"KGESim.popRenderPass () assert ( #t == 1 and t [ 1 ] == b )\n"
		"KGESim.clearRenderStack () assert ( KGERenderMgr.getRenderTable () == nil )\n"
		"KGERenderMgr.popRenderPass () assert ( #KGERenderMgr.getRenderTable () == 0 )\n"
	);
}

//----------------------------------------------------------------//
TEST_F ( KGEStartupScriptTest, TextBoxesMakeTheirStyleOnFirstUse ) {

	Script ( "box = KGETextBox.new ()" );
	// The box has no style yet, so setFont has to create one and store it through the stubbed
	// setStyle. The calls logged are those that reach the style, where setTextSize arrives as
	// setSize with both numbers.
	EXPECT_EQ ( Calls ( "box:setFont ( 'font' ) box:setTextSize ( 12, 72 )" ), "setFont(font) setSize(12,72)" );
	// Asking again must return the stored style; a newly made one would not compare equal.
	Script ( "assert ( box:affirmStyle () == box.style and box.style:getClassName () == 'KGETextStyle' )" );
}

} // namespace
