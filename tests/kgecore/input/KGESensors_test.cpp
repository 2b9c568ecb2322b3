/*
 * Checks how input sensors turn queued host events into what scripts see. A test sets a callback,
 * queues events on the input manager, calls Step to have them delivered, and then reads the result
 * through Lua: the callback's arguments, gathered in a global, or the sensor's getters. The
 * joystick test parses a payload directly instead, and the cursor test swaps a host callback for a
 * recorder.
 */
#include "InputFixture.h"
#include "uslscore/stream/USMemStream.h"

#include <functional>

namespace {

class KGESensorsTest : public InputFixture {};

//----------------------------------------------------------------//
TEST_F ( KGESensorsTest, ButtonPressedAndReleasedWithinOneStep ) {

	// The callback appends instead of assigning, so the text shows how many calls came and in
	// which order.
	Script ( "seen = '' device.mouseLeft:setCallback ( function ( down ) seen = seen .. tostring ( down ) .. ' ' end )" );
	mInputMgr->EnqueueButtonEvent ( 0, BUTTON, true );
	mInputMgr->EnqueueButtonEvent ( 0, BUTTON, false );
	Step ();
	EXPECT_EQ ( Text ( "seen" ), "true false " );
	// Both edges are kept although the button ends the step released: down and up answer for the
	// whole step, isDown and isUp for its end.
	Script ( "local b = device.mouseLeft assert ( b:down () and b:up () and not b:isDown () and b:isUp ())" );

	// A step without events drops both edges, and the released state stays.
	Step ();
	Script ( "local b = device.mouseLeft assert ( not b:down () and not b:up () and b:isUp ())" );
}

//----------------------------------------------------------------//
TEST_F ( KGESensorsTest, WheelAccumulatesAndDeltaLastsOneStep ) {

	mInputMgr->EnqueueWheelEvent ( 0, WHEEL, 1.0f );
	mInputMgr->EnqueueWheelEvent ( 0, WHEEL, -1.0f );
	Step ();
	EXPECT_EQ ( Text ( "device.wheel:getValue ()" ), "0" );
	// The two events add up to 0, yet the delta is -1: it is the last event's movement, not the
	// sum over the step.
	EXPECT_EQ ( Text ( "device.wheel:getDelta ()" ), "-1" );

	mInputMgr->EnqueueWheelEvent ( 0, WHEEL, 2.5f );
	Step ();
	EXPECT_EQ ( Text ( "device.wheel:getValue ()" ), "2.5" );
	Step ();
	EXPECT_EQ ( Text ( "device.wheel:getDelta ()" ), "0" );
	EXPECT_EQ ( Text ( "device.wheel:getValue ()" ), "2.5" );
}

//----------------------------------------------------------------//
// Each sensor hands its payload to the callback and keeps it for its getter,
// in the documented order.
TEST_F ( KGESensorsTest, ValueSensorsReportTheirPayload ) {

	struct Case {
		const char*                                 mSensor;
		const char*                                 mGetter;
		std::function < void ( KGEInputMgr& )>      mEnqueue;
		const char*                                 mExpected;
	};
	// The location's third argument, 3.5, comes back fourth, behind the 4: callback and getter
	// share an order that differs from the enqueue call's.
	const Case cases [] = {
		{ "location", "getLocation", []( KGEInputMgr& mgr ) { mgr.EnqueueLocationEvent ( 0, LOCATION, 1.5, 2.5, 3.5, 4.0f, 5.0f, 6.0f ); }, "1.5 2.5 4 3.5 5 6" },
		{ "compass", "getHeading", []( KGEInputMgr& mgr ) { mgr.EnqueueCompassEvent ( 0, COMPASS, 90.0f ); }, "90" },
		{ "level", "getLevel", []( KGEInputMgr& mgr ) { mgr.EnqueueLevelEvent ( 0, LEVEL, 0.5f, -1.0f, 2.0f ); }, "0.5 -1 2" },
		{ "pointer", "getLoc", []( KGEInputMgr& mgr ) { mgr.EnqueuePointerEvent ( 0, POINTER, -3, 640 ); }, "-3 640" },
	};
	for ( const Case& test : cases ) {
		std::string sensor = std::string ( "device." ) + test.mSensor;
		// Joining all arguments into one text checks their number, order and values at once.
		Script ( sensor + ":setCallback ( function ( ... ) seen = table.concat ({ ... }, ' ' ) end )" );
		test.mEnqueue ( *mInputMgr );
		Step ();
		EXPECT_EQ ( Text ( "seen" ), test.mExpected ) << test.mSensor;
		EXPECT_EQ ( Text ( "table.concat ({ " + sensor + ":" + test.mGetter + " ()}, ' ' )" ), test.mExpected ) << test.mSensor;
	}
}

//----------------------------------------------------------------//
// No host feeds the joystick; its payload is two floats.
TEST_F ( KGESensorsTest, JoystickReadsTwoFloats ) {

	USMemStream payload;
	payload.Write < float >( 0.25f );
	payload.Write < float >( -0.5f );
	// The writes leave the cursor at the end, and ParseEvent reads on from wherever it stands.
	payload.SetCursor ( 0 );
	mInputMgr->GetSensor ( 0, JOYSTICK )->ParseEvent ( payload );
	EXPECT_EQ ( Text ( "table.concat ({ device.joystick:getVector ()}, ' ' )" ), "0.25 -0.5" );

	// a short payload reads as zeros
	USMemStream shortPayload;
	shortPayload.Write < float >( 1.0f );
	shortPayload.SetCursor ( 0 );
	mInputMgr->GetSensor ( 0, JOYSTICK )->ParseEvent ( shortPayload );
	// The float that is there reads as 1; the missing one gives 0, not the -0.5 left by the
	// payload before.
	EXPECT_EQ ( Text ( "table.concat ({ device.joystick:getVector ()}, ' ' )" ), "1 0" );
}

//----------------------------------------------------------------//
TEST_F ( KGESensorsTest, CallbacksAreReplacedAndCleared ) {

	Script ( "hits = 0 device.wheel:setCallback ( function () hits = hits + 10 end ) device.wheel:setCallback ( function () hits = hits + 1 end )" );
	mInputMgr->EnqueueWheelEvent ( 0, WHEEL, 1.0f );
	Step ();
	Script ( "device.wheel:setCallback ()" );
	mInputMgr->EnqueueWheelEvent ( 0, WHEEL, 1.0f );
	Step ();
	// The second callback ran, for the first event alone. 10 or 11 would mean the replaced
	// callback still ran, and 2 that the cleared one did.
	EXPECT_EQ ( Text ( "hits" ), "1" );
	// Both events are counted, so the value is kept up even with no callback set.
	EXPECT_EQ ( Text ( "device.wheel:getValue ()" ), "2" );
}

//----------------------------------------------------------------//
// Methods called on anything but a sensor of their class answer nothing.
TEST_F ( KGESensorsTest, MethodsOnTheWrongObjectGiveNoResult ) {

	// isDown is taken from the interface table as a bare function, so it can be called on any
	// first argument. Counting with select ( '#' ) tells no result from a nil.
	Script (
		"local isDown = KGEButtonSensor.getInterfaceTable ().isDown\n"
		"assert ( select ( '#', isDown ( device.wheel )) == 0 )\n"
		"assert ( select ( '#', isDown ( 7 )) == 0 )\n"
		"assert ( select ( '#', device.wheel.getValue ( device )) == 0 )\n"
	);
	EXPECT_EQ ( LuaReports::Errors ().size (), 3u ) << ReportedErrors ();
}

//================================================================//
// pointer cursor
//================================================================//

std::vector < int >& CursorCalls () {
	// RecordShowCursor has no object to write to, so the list is static. It outlives a test, which
	// must therefore clear it before recording.
	static std::vector < int > calls;
	return calls;
}

void RecordShowCursor ( bool visible ) {
	CursorCalls ().push_back ( visible ? 1 : 0 );
}

//----------------------------------------------------------------//
TEST_F ( KGESensorsTest, PointerShowWithoutAValueHidesTheCursor ) {

	CursorCalls ().clear ();
	KGEHostCallbacks::Get ().mShowCursor = RecordShowCursor;
	Script ( "device.pointer:show () device.pointer:show ( true ) device.pointer:show ( false )" );
	// A missing argument counts as false, hence the leading 0.
	EXPECT_EQ ( CursorCalls (), std::vector < int >({ 0, 1, 0 }));

	// This also takes the recorder out of the shared callbacks. With none set, show calls nothing
	// and the count stays at 3.
	KGEHostCallbacks::Get ().mShowCursor = nullptr;
	Script ( "device.pointer:show ( true )" );
	EXPECT_EQ ( CursorCalls ().size (), 3u );
}

} // namespace
