/*
 * Drives the engine through its C host interface and checks what each call leaves behind in the
 * current context. The interface acts on one current context per process: creating a context
 * selects it, and later calls for callbacks, scripts, input and user data go to that one. Most
 * cases create a context, change it from C or through a Lua string, read the result back, and
 * delete the context so that the next case starts with none selected. Cases that depend on exact
 * ids or that end the process run in a child process. The last ones cover the process-wide memory
 * pool, which belongs to no context.
 */
#include "aku/AKU.h"
#include "kgecore/core/KGEHostCallbacks.h"
#include "kgecore/gfx/KGEGfxDevice.h"
#include "kgecore/input/KGEInputMgr.h"
#include "kgecore/lua/KGELuaState.h"
#include "kgecore/input/KGESensor.h"
#include "kgecore/core/KGEGlobals.h"
#include "support/AllocationCounter.h"
#include "zlcore/zl_mem.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

// Context ids and the interface's own state are process-wide, so the checks
// that need a fresh process run in a re-executed copy of this program.
class AKUFreshProcess : public ::testing::Test {
protected:
	void SetUp () override {
		// The "fast" style only forks, so the child would inherit the ids already handed out here
		// and its first context might not be 1. The threadsafe style starts the program again for
		// the child.
		GTEST_FLAG_SET ( death_test_style, "threadsafe" );
	}
};

// Turns the verdict into an exit status, which is what EXPECT_EXIT compares in the parent: 0 for
// passed, 1 for failed.
void ExitWith ( bool passed ) {
	std::exit ( passed ? 0 : 1 );
}

} // namespace

//----------------------------------------------------------------//
TEST_F ( AKUFreshProcess, IdsCountFromOneAndAreNeverReused ) {
	// Id 1 is free again when the third context is made, yet that one must get 3. It is also the
	// current one, since creating a context selects it.
	EXPECT_EXIT ({
		int first = AKUCreateContext ();      // initialises on its own
		int second = AKUCreateContext ();
		AKUDeleteContext ( first );
		int third = AKUCreateContext ();
		ExitWith ( first == 1 && second == 2 && third == 3 && AKUGetContext () == 3 );
	}, ::testing::ExitedWithCode ( 0 ), "" );
}

//----------------------------------------------------------------//
TEST_F ( AKUFreshProcess, FinalizeTwiceDoesNothingTheSecondTime ) {
	// The first two contexts took ids 1 and 2, so getting 3 after finalizing shows that the id
	// counter outlives AKUFinalize.
	EXPECT_EXIT ({
		AKUCreateContext ();
		AKUCreateContext ();
		AKUFinalize ();
		bool cleared = AKUGetContext () == 0 && KGEGlobalsRegistry::GetCurrent () == nullptr;
		AKUFinalize ();
		bool stillCleared = AKUGetContext () == 0;
		int again = AKUCreateContext ();      // a new start after finalizing
		ExitWith ( cleared && stillCleared && again == 3 && AKUGetLuaState () != nullptr );
	}, ::testing::ExitedWithCode ( 0 ), "" );
}

//================================================================//
// contexts in one process
//================================================================//

//----------------------------------------------------------------//
TEST ( AKUContext, DeletingAContextThatIsNotCurrentLeavesNoneCurrent ) {
	int first = AKUCreateContext ();
	int second = AKUCreateContext ();
	ASSERT_EQ ( AKUGetContext (), second );

	// The second context is current and still alive, but deleting the first one clears the
	// selection all the same. A host has to select a context again after any delete.
	AKUDeleteContext ( first );
	EXPECT_EQ ( AKUGetContext (), 0 );
	EXPECT_EQ ( KGEGlobalsRegistry::GetCurrent (), nullptr );

	// The second context was only deselected, so its id still brings its globals back.
	AKUSetContext ( second );
	EXPECT_NE ( KGEGlobalsRegistry::GetCurrent (), nullptr );
	AKUDeleteContext ( second );
}

//----------------------------------------------------------------//
TEST ( AKUContext, SettingTheCurrentIdAgainKeepsTheGlobalsSelected ) {
	int id = AKUCreateContext ();
	KGEGlobals* globals = KGEGlobalsRegistry::GetCurrent ();
	// Clears the registry behind the interface's back, so that a re-selection by the next call
	// would show as a non-null pointer.
	KGEGlobalsRegistry::SetCurrent ( nullptr );

	AKUSetContext ( id );                   // already current: nothing is re-selected
	EXPECT_EQ ( KGEGlobalsRegistry::GetCurrent (), nullptr );

	// Put back by hand, because AKUSetContext with the same id would not do it and the context is
	// about to be deleted.
	KGEGlobalsRegistry::SetCurrent ( globals );
	AKUDeleteContext ( id );
}

//----------------------------------------------------------------//
TEST ( AKUContext, AnUnknownIdIsRememberedWithNoContext ) {
	int id = AKUCreateContext ();
	// Ids count upwards, so one 100 higher has not been given out. The number itself is kept as
	// current, while the globals and the Lua state become null.
	AKUSetContext ( id + 100 );
	EXPECT_EQ ( AKUGetContext (), id + 100 );
	EXPECT_EQ ( KGEGlobalsRegistry::GetCurrent (), nullptr );
	EXPECT_EQ ( AKUGetLuaState (), nullptr );
	// The real context is not current here, and is still deleted by its own id.
	AKUDeleteContext ( id );
}

//----------------------------------------------------------------//
TEST ( AKUContext, UserDataBelongsToTheCurrentContext ) {
	int first = AKUCreateContext ();
	AKUSetContextUserData ( 42 );
	int second = AKUCreateContext ();
	// The 42 stays with the first context; a new one starts at 0.
	EXPECT_EQ ( AKUGetContextUserData (), 0 );
	AKUSetContext ( first );
	EXPECT_EQ ( AKUGetContextUserData (), 42 );
	AKUSetContext ( 0 );
	EXPECT_EQ ( AKUGetContextUserData (), 0 );
	AKUSetContextUserData ( 7 );            // no context: nothing stored
	AKUDeleteContext ( first );
	AKUDeleteContext ( second );
}

//----------------------------------------------------------------//
void OpenWindowStub ( const char*, int, int ) {}

TEST ( AKUContext, CallbackSlotsAreStoredPerContextWithDefaultsWithout ) {
	int id = AKUCreateContext ();
	EXPECT_EQ ( AKUGetErrorTracebackCallback (), AKUDefaultErrorTraceback );
	EXPECT_EQ ( AKUGetOpenWindowCallback (), nullptr );
	EXPECT_EQ ( AKUGetShowCursorCallback (), nullptr );
	AKUSetOpenWindowCallback ( OpenWindowStub );
	EXPECT_EQ ( AKUGetOpenWindowCallback (), OpenWindowStub );

	AKUSetContext ( 0 );
	AKUSetOpenWindowCallback ( nullptr );   // no context: nothing stored
	EXPECT_EQ ( AKUGetErrorTracebackCallback (), AKUDefaultErrorTraceback );
	// Without a context the getters return callable functions, whereas a context whose slot was
	// not set returns null, as for the open window and cursor callbacks above.
	ASSERT_NE ( AKUGetEnterFullscreenCallback (), nullptr );
	ASSERT_NE ( AKUGetExitFullscreenCallback (), nullptr );
	ASSERT_NE ( AKUGetOpenWindowCallback (), nullptr );
	ASSERT_NE ( AKUGetSimStepChangedCallback (), nullptr );
	ASSERT_NE ( AKUGetShowCursorCallback (), nullptr );
	// Nothing is expected of these calls except that they return, so a host can call what a getter
	// gave it without a context.
	AKUGetEnterFullscreenCallback ()( true );
	AKUGetExitFullscreenCallback ()();
	AKUGetOpenWindowCallback ()( "title", 320, 480 );
	AKUGetSimStepChangedCallback ()( 0.5 );
	AKUGetShowCursorCallback ()( false );

	AKUSetContext ( id );
	// The null set while no context was selected has not reached this context's slot.
	EXPECT_EQ ( AKUGetOpenWindowCallback (), OpenWindowStub );
	AKUDeleteContext ( id );
}

//----------------------------------------------------------------//
// The engine's record of host callbacks reaches the current context's.
std::vector < std::string >& WindowCalls () {
	// The callbacks are plain functions without user data, so they record into this one list.
	// Tests that compare it clear it first, as it lasts as long as the process.
	static std::vector < std::string > calls;
	return calls;
}
void OpenWindowA ( const char* title, int, int ) { WindowCalls ().push_back ( std::string ( "A " ) + title ); }
void OpenWindowB ( const char* title, int, int ) { WindowCalls ().push_back ( std::string ( "B " ) + title ); }
void StepChangedA ( double ) { WindowCalls ().push_back ( "A step" ); }

TEST ( AKUContext, EngineCallbacksReachTheCurrentContextsHost ) {
	WindowCalls ().clear ();
	int a = AKUCreateContext ();
	AKUSetOpenWindowCallback ( OpenWindowA );
	AKUSetSimStepChangedCallback ( StepChangedA );
	int b = AKUCreateContext ();
	// Context b gets no step callback, so its setStep below records nothing and only "B one" comes
	// from it.
	AKUSetOpenWindowCallback ( OpenWindowB );

	AKURunString ( "KGESim.openWindow ( 'one' ) KGESim.setStep ( 0.25 )" );
	AKUSetContext ( a );
	AKURunString ( "KGESim.openWindow ( 'two' ) KGESim.setStep ( 0.25 )" );
	AKUSetContext ( 0 );
	// Called directly on the engine's record, since without a context there is no Lua state to run
	// a script in.
	KGEHostCallbacks::Get ().mOpenWindow ( "none", 1, 1 );     // no context: nothing called
	EXPECT_EQ ( WindowCalls (), std::vector < std::string >({ "B one", "A two", "A step" }));

	AKUDeleteContext ( a );
	AKUDeleteContext ( b );
}

//----------------------------------------------------------------//
// The view takes the window's size whether or not a host opens the window.
TEST ( AKUContext, AWindowRequestSizesTheContextsView ) {
	WindowCalls ().clear ();
	int id = AKUCreateContext ();
	// No window callback is set yet, so the size can only come from the request itself.
	AKURunString ( "KGESim.openWindow ( 'unheard', 64, 48 ) width, height = KGEGfxDevice.getViewSize ()" );
	lua_State* L = AKUGetLuaState ();
	lua_getglobal ( L, "width" );
	lua_getglobal ( L, "height" );
	// width was pushed first and so lies below height, at -2.
	EXPECT_EQ ( lua_tointeger ( L, -2 ), 64 );
	EXPECT_EQ ( lua_tointeger ( L, -1 ), 48 );
	lua_pop ( L, 2 );

	AKUSetOpenWindowCallback ( OpenWindowA );
	// No size is given here, so the view must change from 64 by 48 to the default 320 by 480.
	AKURunString ( "KGESim.openWindow ( 'heard' )" );
	EXPECT_EQ ( KGEGfxDevice::Find ()->GetWidth (), 320u );
	EXPECT_EQ ( KGEGfxDevice::Find ()->GetHeight (), 480u );
	EXPECT_EQ ( WindowCalls (), std::vector < std::string >({ "A heard" }));
	AKUDeleteContext ( id );
}

//----------------------------------------------------------------//
TEST ( AKUContext, RunDataOfLengthZeroRunsNothing ) {
	AKUCreateContext ();
	lua_State* L = AKUGetLuaState ();
	int top = lua_gettop ( L );
	AKURunData ( "", 0 );
	// The length is exactly the 14 characters of the script, without the terminating zero.
	AKURunData ( "ranData = true", 14 );
	lua_getglobal ( L, "ranData" );
	EXPECT_TRUE ( lua_toboolean ( L, -1 ));
	lua_settop ( L, top );
	AKUDeleteContext ( AKUGetContext ());
}

//----------------------------------------------------------------//
// The host's default report of a script error prints the message and a long
// traceback without a block of the heap: the report may be of memory running
// out, and a report that failed there would end the program.
u64 sReportBlocks = 0;

// Called from Lua, so that the report has a real stack to walk. Level 1 starts the traceback at
// the Lua caller and leaves out this C function. The count is read straight after the report and
// goes out through the global, as the return value is the number of Lua results.
int ReportHere ( lua_State* L ) {
	AllocationCounter counter;
	AKUDefaultErrorTraceback ( "deep failure", L, 1 );
	sReportBlocks = counter.Count ();
	return 0;
}

TEST ( AKUContext, TheDefaultReportTakesNoMemory ) {
	if ( !AllocationCounter::Works ()) GTEST_SKIP () << "this build's heap is not counted";
	int id = AKUCreateContext ();
	lua_register ( AKUGetLuaState (), "reportHere", ReportHere );
	printf ( "%s", "" );
	testing::internal::CaptureStdout ();
	// Calls itself for n from 30 down to 0, which makes 31 nested frames. The inner call is not a
	// returned one, so it is no tail call and each frame stays on the stack for the traceback.
	AKURunString ( "local function deeper ( n ) if n == 0 then reportHere () else deeper ( n - 1 ) end return n end deeper ( 30 )" );
	std::string printed = testing::internal::GetCapturedStdout ();
	EXPECT_EQ ( sReportBlocks, 0u );
	// A position of 0 means the output begins with this text, with nothing printed before the
	// message.
	EXPECT_EQ ( printed.find ( "deep failure\nstack traceback:\n\t[string \"local function deeper" ), 0u ) << printed;
	// The stack is deep enough for its middle to be shortened to dots, while the main chunk at its
	// far end is still printed.
	EXPECT_NE ( printed.find ( "\n\t...\n" ), std::string::npos ) << printed;
	EXPECT_NE ( printed.find ( "in main chunk\n" ), std::string::npos ) << printed;
	AKUDeleteContext ( id );
}

//================================================================//
// input configuration
//================================================================//

//----------------------------------------------------------------//
TEST ( AKUInput, DevicesAndSensorsAreKeptByNumberAndOutOfRangeIsIgnored ) {
	AKUCreateContext ();
	AKUSetInputConfigurationName ( "AKUGlut" );
	AKUReserveInputDevices ( 1 );
	AKUSetInputDevice ( 0, "device" );
	// One device is reserved, so 0 is the only valid number and this call must leave no device 1.
	// In the same way, sensor 2 below lies beyond the two reserved.
	AKUSetInputDevice ( 1, "beyond" );
	AKUReserveInputDeviceSensors ( 0, 2 );
	AKUSetInputDeviceKeyboard ( 0, 0, "keyboard" );
	AKUSetInputDeviceButton ( 0, 1, "mouseLeft" );
	AKUSetInputDeviceWheel ( 0, 2, "beyond" );
	AKUSetInputDeviceActive ( 0, false );

	KGEInputMgr* inputMgr = KGEInputMgr::Find ();
	ASSERT_NE ( inputMgr, nullptr );
	ASSERT_NE ( inputMgr->GetDevice ( 0 ), nullptr );
	EXPECT_EQ ( inputMgr->GetDevice ( 0 )->GetName (), "device" );
	EXPECT_FALSE ( inputMgr->GetDevice ( 0 )->IsActive ());
	EXPECT_EQ ( inputMgr->GetDevice ( 1 ), nullptr );
	ASSERT_NE ( inputMgr->GetSensor ( 0, 1 ), nullptr );
	EXPECT_EQ ( inputMgr->GetSensor ( 0, 0 )->GetType (), ( u32 )KGESensor::KEYBOARD );
	EXPECT_EQ ( inputMgr->GetSensor ( 0, 1 )->GetName (), "mouseLeft" );
	EXPECT_EQ ( inputMgr->GetSensor ( 0, 2 ), nullptr );

	AKUDeleteContext ( AKUGetContext ());
	// The delete left no context current. These calls must simply return, and reaching the end of
	// the test is the check.
	AKUSetInputDevice ( 0, "no context" );
	AKUEnqueueButtonEvent ( 0, 1, true );
}

//----------------------------------------------------------------//
// Each named key reaches the keyboard sensor with its code.
TEST ( AKUInput, NamedKeysEnqueueTheirCodes ) {
	AKUCreateContext ();
	AKUReserveInputDevices ( 1 );
	AKUSetInputDevice ( 0, "device" );
	AKUReserveInputDeviceSensors ( 0, 1 );
	AKUSetInputDeviceKeyboard ( 0, 0, "keyboard" );
	AKURunString ( "keys = {} KGEInputMgr.device.keyboard:setCallback ( function ( key ) table.insert ( keys, key ) end )" );

	AKUEnqueueKeyboardEvent ( 0, 0, 'a', true );
	AKUEnqueueKeyboardShiftEvent ( 0, 0, true );
	AKUEnqueueKeyboardControlEvent ( 0, 0, true );
	AKUEnqueueKeyboardAltEvent ( 0, 0, true );
	AKUEnqueueKeyboardFunctionKeyEvent ( 0, 0, 5, true );
	AKUEnqueueKeyboardLeftEvent ( 0, 0, true );
	AKUEnqueueKeyboardUpEvent ( 0, 0, true );
	AKUEnqueueKeyboardRightEvent ( 0, 0, true );
	AKUEnqueueKeyboardDownEvent ( 0, 0, true );
	AKUEnqueueKeyboardPageUpEvent ( 0, 0, true );
	AKUEnqueueKeyboardPageDownEvent ( 0, 0, true );
	AKUEnqueueKeyboardHomeEvent ( 0, 0, true );
	AKUEnqueueKeyboardEndEvent ( 0, 0, true );
	AKUEnqueueKeyboardInsertEvent ( 0, 0, true );
	// Sensor 0 is a keyboard, so a button event sent to it must add nothing: the 14 keyboard
	// events above give the 14 codes expected.
	AKUEnqueueButtonEvent ( 0, 0, true );
	// The events only wait in a queue until this update, which hands them to the sensor and so to
	// the Lua callback.
	KGEInputMgr::Find ()->Update ();

	KGELuaState state ( AKUGetLuaState ());
	AKURunString ( "keys = table.concat ( keys, ' ' )" );
	lua_getglobal ( state, "keys" );
	// One string checks both the codes and their order. The function key's number is added to
	// alt's 258, so key 5 arrives as 263.
	EXPECT_STREQ ( lua_tostring ( state, -1 ), "97 256 257 258 263 271 272 273 274 275 276 277 278 279" );
	lua_pop ( state, 1 );
	AKUDeleteContext ( AKUGetContext ());
}

//================================================================//
// memory pool
//================================================================//

//----------------------------------------------------------------//
TEST ( AKUMemoryPool, ServesAllocationsUntilDestroyed ) {
	AKUInitMemoryPool ( 1 << 20 );
	ZLTlsfPool* pool = zl_tlsf_get_pool ();
	ASSERT_NE ( pool, nullptr );
	// The block is given back before the pool is destroyed, as its memory belongs to the pool.
	zl_free ( zl_malloc ( 64 ));
	AKUDestroyMemoryPool ();
	EXPECT_EQ ( zl_tlsf_get_pool (), nullptr );
	AKUDestroyMemoryPool ();                // nothing installed: nothing happens
}

//----------------------------------------------------------------//
TEST ( AKUMemoryPoolDeathTest, ASecondPoolIsRefused ) {
	GTEST_FLAG_SET ( death_test_style, "threadsafe" );
	// Both pools are made in the child, so this process is left without one. The pattern is the
	// text of the failed assertion, with its parentheses escaped for the regular expression.
	EXPECT_DEATH ({
		AKUInitMemoryPool ( 1 << 20 );
		AKUInitMemoryPool ( 1 << 20 );
	}, "!zl_tlsf_get_pool \\(\\)" );
}
