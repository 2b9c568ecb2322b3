/*
 * Calls the host's window callbacks directly and checks what scripts, freeglut and the graphics
 * device report afterwards. Input callbacks only queue events: Events replays the queue into Lua
 * sensor callbacks, which append text to a Lua table, and Global reads that text back and empties
 * the table. The modifier keys come from sModifiers, so a test sets it before it calls a callback.
 * The first group runs without a window; the second shares one freeglut set-up and one window per
 * process, and has to run freeglut's event loop until a size it asked for arrives.
 */
#include "Host.h"
#include "HostWindow.h"

#include "aku/AKU.h"
#include "kgecore/gfx/KGEGfxDevice.h"
#include "kgecore/input/KGEInputMgr.h"
#include "kgecore/lua/KGELuaState.h"

#include <GL/freeglut.h>
#include <gtest/gtest.h>

#include <chrono>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <string>
#include <thread>

namespace {

// The GLUT_ACTIVE_ flags the host is to see as held, or 0 for none. Changing it queues nothing by
// itself; the next callback that reads the modifiers does.
int sModifiers = 0;

int ReadModifiers () {
	return sModifiers;
}

// A context as the host builds it; every key, button and pointer event the
// callbacks queue is noted by the sensors' callbacks as "name:value:down".
class HostWindowTest : public ::testing::Test {
protected:

	void SetUp () override {
		sModifiers = 0;
		HostSetModifierSource ( ReadModifiers );
		HostInitContext ( 0, nullptr );
		AKURunString (
			"events = {}\n"
			"local device = KGEInputMgr.device\n"
			"device.keyboard:setCallback ( function ( key, down ) table.insert ( events, 'key:' .. key .. ':' .. tostring ( down )) end )\n"
			"device.pointer:setCallback ( function ( x, y ) table.insert ( events, 'pointer:' .. x .. ',' .. y ) end )\n"
			"for _, name in ipairs { 'mouseLeft', 'mouseMiddle', 'mouseRight', 'mouseScrollUp', 'mouseScrollDown' } do\n"
			"	device [ name ]:setCallback ( function ( down ) table.insert ( events, name .. ':' .. tostring ( down )) end )\n"
			"end\n"
		);
		// the host remembers the modifiers of the last test run in this process
		HostSyncModifiers ();
		// Whatever the sync queued for modifiers left held by an earlier test must not reach this
		// one, as Events is compared as a whole.
		KGEInputMgr::Find ()->ResetAll ();
	}

	void TearDown () override {
		HostSetModifierSource ( nullptr );
	}

	// Replays the queue as a simulation step does; answers what arrived.
	std::string Events () {
		// The sensors' callbacks run inside this update, so it must come before the table is read.
		KGEInputMgr::Find ()->Update ();
		return Global ( "table.concat ( events, ' ' )" );
	}

	static std::string Global ( const std::string& expression ) {
		AKURunString (( "result = tostring ( " + expression + " ) events = {}" ).c_str ());
		KGELuaState state ( AKUGetLuaState ());
		lua_getglobal ( state, "result" );
		// Copied into a std::string before the pop: once off the stack, Lua may collect the
		// characters.
		std::string text = lua_isstring ( state, -1 ) ? lua_tostring ( state, -1 ) : "<none>";
		lua_pop ( state, 1 );
		return text;
	}
};

//----------------------------------------------------------------//
TEST ( HostFramePeriod, FollowsTheStepInWholeMillisecondsNeverNegative ) {

	// A simulation step in seconds and the frame period expected for it in milliseconds.
	struct Case {
		double          mStep;
		unsigned int    mPeriod;
	};
	// Fractions are cut, not rounded: 1/60 s is 16.67 ms and gives 16, 0.0009 s is 0.9 ms and
	// gives 0. Zero, negative and NaN steps give 0, and a step too long for an int stops at
	// INT_MAX.
	const Case cases [] = {
		{ 1.0 / 60.0, 16 },
		{ 0.001, 1 },
		{ 0.0009, 0 },
		{ 0.0, 0 },
		{ -0.5, 0 },
		{ NAN, 0 },
		{ 1e12, INT_MAX },
	};
	for ( const Case& test : cases ) {
		EXPECT_EQ ( HostFramePeriod ( test.mStep ), test.mPeriod ) << test.mStep;
	}
}

//----------------------------------------------------------------//
// freeglut reports the modifiers only with a key or button: a lone shift
// release waits for the next one.
TEST_F ( HostWindowTest, ShiftIsQueuedBeforeTheKey ) {

	sModifiers = GLUT_ACTIVE_SHIFT;
	HostOnKeyDown ( 'A', 5, 5 );
	// Shift arrives as key 256, ahead of the 'A' (65) it belongs to, so a script handling the key
	// already finds shift down.
	EXPECT_EQ ( Events (), "key:256:true key:65:true" );

	sModifiers = 0;
	EXPECT_EQ ( Events (), "" );
	// The release comes as 'a' (97) though the press was 'A' (65): the character is passed on as
	// it was given, not matched to the press.
	HostOnKeyUp ( 'a', 5, 5 );
	EXPECT_EQ ( Events (), "key:256:false key:97:false" );

	// Two modifiers that change together are queued one by one, control (257) before alt (258),
	// and a mouse button brings them along as a key does.
	sModifiers = GLUT_ACTIVE_CTRL | GLUT_ACTIVE_ALT;
	HostOnMouseButton ( GLUT_LEFT_BUTTON, GLUT_DOWN, 0, 0 );
	EXPECT_EQ ( Events (), "key:257:true key:258:true mouseLeft:true" );
}

//----------------------------------------------------------------//
TEST_F ( HostWindowTest, SpecialKeysMapToTheirKeyCodes ) {

	struct Case {
		int             mGlutKey;
		const char*     mExpected;
	};
	// The key codes run without gaps: F1 to F12 take 259 to 270, left to insert 271 to 279. Down
	// is three after left in GLUT's numbering, so it becomes 271 + 3 = 274. The values 0 and 13
	// lie just outside the function keys, and num lock just after insert; keys without a code must
	// stay silent on press and release alike.
	const Case cases [] = {
		{ GLUT_KEY_F1, "key:259:true key:259:false" },
		{ GLUT_KEY_F5, "key:263:true key:263:false" },
		{ GLUT_KEY_F12, "key:270:true key:270:false" },
		{ GLUT_KEY_LEFT, "key:271:true key:271:false" },
		{ GLUT_KEY_DOWN, "key:274:true key:274:false" },
		{ GLUT_KEY_PAGE_UP, "key:275:true key:275:false" },
		{ GLUT_KEY_END, "key:278:true key:278:false" },
		{ GLUT_KEY_INSERT, "key:279:true key:279:false" },
		{ GLUT_KEY_NUM_LOCK, "" },
		{ GLUT_KEY_DELETE, "" },
		{ 0, "" },
		{ 13, "" },
		{ -1, "" },
	};
	for ( const Case& test : cases ) {
		HostOnSpecialDown ( test.mGlutKey, 0, 0 );
		HostOnSpecialUp ( test.mGlutKey, 0, 0 );
		EXPECT_EQ ( Events (), test.mExpected ) << test.mGlutKey;
	}
}

//----------------------------------------------------------------//
TEST_F ( HostWindowTest, MouseButtonsAndMotionReachTheirSensors ) {

	HostOnMouseButton ( GLUT_MIDDLE_BUTTON, GLUT_DOWN, 1, 2 );
	HostOnMouseButton ( GLUT_RIGHT_BUTTON, GLUT_UP, 1, 2 );
	// freeglut reports the wheel as buttons 3 (up) and 4 (down). Buttons 5 and -1 have no sensor
	// and leave nothing in the expected text.
	HostOnMouseButton ( 3, GLUT_DOWN, 1, 2 );
	HostOnMouseButton ( 4, GLUT_UP, 1, 2 );
	HostOnMouseButton ( 5, GLUT_DOWN, 1, 2 );
	HostOnMouseButton ( -1, GLUT_DOWN, 1, 2 );
	HostOnMouseMove ( 40, -3 );
	// The position given with a button queues no pointer event, hence no "pointer:1,2". A move
	// outside the window keeps its negative coordinate.
	EXPECT_EQ ( Events (), "mouseMiddle:true mouseRight:false mouseScrollUp:true mouseScrollDown:false pointer:40,-3" );
}

//----------------------------------------------------------------//
// freeglut was never initialised here: any call into it would end the process.
TEST_F ( HostWindowTest, FullScreenAndCursorBeforeAWindowAreIgnored ) {

	HostEnterFullscreen ( false );
	HostEnterFullscreen ( true );
	HostExitFullscreen ();
	HostShowCursor ( false );
	EXPECT_FALSE ( HostIsWindowOpened ());
	// A cursor request from a script must be just as harmless; nothing is asserted after it, so
	// getting past this line is the check.
	AKURunString ( "KGEInputMgr.device.pointer:show ( true )" );
}

//================================================================//
// with a window
//================================================================//

class HostWindowDisplayTest : public HostWindowTest {
protected:

	// Without a display the skip returns before the base SetUp, so no context is built. TearDown
	// still runs then, and only resets the modifier source.
	void SetUp () override {
		if ( !getenv ( "DISPLAY" ) || !*getenv ( "DISPLAY" )) {
			GTEST_SKIP () << "no display";
		}
		// once per process, as the host does; the window too stays for the process
		static bool initialised = false;
		// freeglut ends the process on a second glutInit, so the flag outlives the single test.
		if ( !initialised ) {
			int argc = 1;
			char name [] = "host_window_tests";
			char* argv [] = { name, nullptr };
			glutInit ( &argc, argv );
			initialised = true;
		}
		HostSetDisplayAvailable ( true );
		HostWindowTest::SetUp ();
	}

	// Lets freeglut handle the display's answers until the window has the size.
	static void AwaitSize ( int width, int height ) {
		// At most 200 rounds of 5 ms, about a second plus the event handling. Running out of time
		// is not reported here; the caller's next check of the size fails instead.
		for ( int i = 0; i < 200; ++i ) {
			glutMainLoopEvent ();
			if (( glutGet ( GLUT_WINDOW_WIDTH ) == width ) && ( glutGet ( GLUT_WINDOW_HEIGHT ) == height )) return;
			std::this_thread::sleep_for ( std::chrono::milliseconds ( 5 ));
		}
	}

	// The size scripts are told, which can differ from the window's real one that WindowRect asks
	// freeglut for.
	static std::string Resolution () {
		return Global ( "KGEEnvironment.horizontalResolution .. 'x' .. KGEEnvironment.verticalResolution" );
	}

	static std::string WindowRect () {
		return std::to_string ( glutGet ( GLUT_WINDOW_X )) + "," + std::to_string ( glutGet ( GLUT_WINDOW_Y )) + " " +
			std::to_string ( glutGet ( GLUT_WINDOW_WIDTH )) + "x" + std::to_string ( glutGet ( GLUT_WINDOW_HEIGHT ));
	}
};

//----------------------------------------------------------------//
TEST_F ( HostWindowDisplayTest, LeavingFullScreenRestoresPositionAndSize ) {

	HostOpenWindow ( "host test", 320, 240 );
	ASSERT_TRUE ( HostIsWindowOpened ());
	AwaitSize ( 320, 240 );
	EXPECT_EQ ( WindowRect (), "180,100 320x240" );
	EXPECT_EQ ( Resolution (), "320x240" );

	for ( bool gameMode : { false, true }) {
		HostEnterFullscreen ( gameMode );
		// Full screen must have arrived before it is left. Otherwise the window could still be
		// 320x240, and the wait after the exit would end at once without any restore.
		AwaitSize ( glutGet ( GLUT_SCREEN_WIDTH ), glutGet ( GLUT_SCREEN_HEIGHT ));
		HostExitFullscreen ();
		AwaitSize ( 320, 240 );
		EXPECT_EQ ( WindowRect (), "180,100 320x240" ) << "game mode " << gameMode;
		EXPECT_EQ ( Resolution (), "320x240" ) << "game mode " << gameMode;
	}
}

//----------------------------------------------------------------//
// A second open keeps the window but takes the new size as the one to
// restore and the one scripts see.
TEST_F ( HostWindowDisplayTest, ASecondOpenOnlyStoresTheSize ) {

	HostOpenWindow ( "host test", 320, 240 );
	AwaitSize ( 320, 240 );
	HostOpenWindow ( "again", 200, 100 );
	// No change is expected, so there is no size to wait for; these rounds give an unwanted resize
	// the chance to show.
	for ( int i = 0; i < 20; ++i ) glutMainLoopEvent ();
	EXPECT_EQ ( WindowRect (), "180,100 320x240" );
	EXPECT_EQ ( Resolution (), "200x100" );

	HostEnterFullscreen ( false );
	AwaitSize ( glutGet ( GLUT_SCREEN_WIDTH ), glutGet ( GLUT_SCREEN_HEIGHT ));
	HostExitFullscreen ();
	AwaitSize ( 200, 100 );
	EXPECT_EQ ( WindowRect (), "180,100 200x100" );
}

//----------------------------------------------------------------//
// What scripts see of the graphics device: "<unknown>" before the window's
// context, then its real strings; the view size and the resize listener
// follow the window; a frame starts cleared in the script's colour.
TEST_F ( HostWindowDisplayTest, ScriptsSeeTheDeviceOfTheWindow ) {

	KGEGfxDevice* device = KGEGfxDevice::Find ();
	// The window stays for the whole process, so "<unknown>" can be checked only if no earlier
	// test opened it.
	if ( !HostIsWindowOpened ()) {
		EXPECT_EQ ( Global ( "( KGEGfxDevice.getDeviceInfo ())" ), "<unknown>" );
	}
	// The listener is set before the window opens, so that the opening size is recorded as well.
	AKURunString (
		"resizes = {}\n"
		"KGEGfxDevice.setListener ( KGEGfxDevice.EVENT_RESIZE, function ( w, h ) table.insert ( resizes, w .. 'x' .. h ) end )\n"
		"KGESim.openWindow ( 'device test', 160, 120 )\n"
	);
	AwaitSize ( 160, 120 );
	ASSERT_TRUE ( device->GetCaps ().HasContext ());
	EXPECT_EQ ( Global ( "table.concat ({ KGEGfxDevice.getViewSize ()}, 'x' )" ), "160x120" );
	EXPECT_EQ ( Global ( "select ( '#', KGEGfxDevice.getDeviceInfo ())" ), "5" );
	// select returns the third value and those after it; the inner parentheses keep only the
	// third, which must start like "4.6".
	EXPECT_EQ ( Global ( "( select ( 3, KGEGfxDevice.getDeviceInfo ())):match ( '^%d%.%d' ) ~= nil" ), "true" );
	EXPECT_EQ ( Global ( "#( select ( 2, KGEGfxDevice.getDeviceInfo ())) > 0" ), "true" );

	glutReshapeWindow ( 100, 80 );
	AwaitSize ( 100, 80 );
	// freeglut may know the new size before the device has been told, so the device's own width is
	// awaited too.
	for ( int i = 0; ( i < 200 ) && ( device->GetWidth () != 100 ); ++i ) {
		glutMainLoopEvent ();
		std::this_thread::sleep_for ( std::chrono::milliseconds ( 5 ));
	}
	// One entry for each size: a repeated report of the same size would fail here.
	EXPECT_EQ ( Global ( "table.concat ( resizes, ' ' )" ), "160x120 100x80" );

	AKURunString ( "KGEGfxDevice.setClearColor ( 1, 0, 0, 1 )" );
	HostOnDisplay ();
	AKURender ();
	std::vector < u8 > pixels;
	device->CaptureFrameBuffer ( pixels );
	// Four bytes a pixel: 100 * 80 * 4 = 32000. The checks below read red and green of the first
	// pixel and red of the last (byte 31996), so the clear has to reach both ends of the buffer.
	ASSERT_EQ ( pixels.size (), 100u * 80u * 4u );
	EXPECT_EQ ( pixels [ 0 ], 255 );
	EXPECT_EQ ( pixels [ 1 ], 0 );
	EXPECT_EQ ( pixels [ pixels.size () - 4 ], 255 );
	EXPECT_EQ ( device->ReportGLErrors (), 0u );
}

} // namespace
