/*
 * Checks how the keyboard sensor turns queued key events into state that scripts can query:
 * whether a key is held, and whether it went down or came up in the last step. Nothing changes
 * before Step replays the queue, and a step without events clears the per-step flags but leaves
 * held keys alone. The later tests deal with codes past the key table and with letters whose case
 * changes between press and release because Shift moved.
 */
#include "InputFixture.h"

#include <cctype>

namespace {

class KGEKeyboardSensorTest : public InputFixture {
protected:
	// The cast is not checked at run time, so the KEYBOARD slot must hold a keyboard, as
	// ConfigureSensors sets it up.
	KGEKeyboardSensor* Keyboard () {
		return static_cast < KGEKeyboardSensor* >( mInputMgr->GetSensor ( 0, KEYBOARD ));
	}
};

//----------------------------------------------------------------//
TEST_F ( KGEKeyboardSensorTest, StringsAskForOneKeyPerByte ) {

	mInputMgr->EnqueueKeyboardEvent ( 0, KEYBOARD, 'a', true );
	mInputMgr->EnqueueKeyboardEvent ( 0, KEYBOARD, KGEKeyboardSensor::SHIFT, true );
	Step ();
	// The query returns one boolean per byte, so 'ab' gives two results; select ( 2, ... ) takes
	// the one for 'b'.
	EXPECT_EQ ( Text ( "table.concat ({ tostring ( device.keyboard:keyIsDown ( 'ab' )), tostring ( select ( 2, device.keyboard:keyIsDown ( 'ab' )))}, ' ' )" ), "true false" );
	// A number asks for a single key. A boolean, an empty string or no argument asks for none and
	// returns no values at all, not false.
	Script (
		"local k = device.keyboard\n"
		"assert ( select ( '#', k:keyIsDown ( 'abc' )) == 3 )\n"
		"assert ( k:keyIsDown ( 97 ) and k:keyIsDown ( KGEKeyboardSensor.SHIFT ) and k:keyDown ( 256 ))\n"
		"assert ( k:keyIsUp ( 'b' ) and not k:keyIsUp ( 'a' ) and not k:keyUp ( 'a' ))\n"
		"assert ( select ( '#', k:keyIsDown ( true )) == 0 and select ( '#', k:keyIsDown ()) == 0 )\n"
		"assert ( select ( '#', k:keyIsDown ( '' )) == 0 )\n"
	);
}

//----------------------------------------------------------------//
TEST_F ( KGEKeyboardSensorTest, PressAndReleaseInOneStepReadsAsBothButNotDown ) {

	mInputMgr->EnqueueKeyboardEvent ( 0, KEYBOARD, 'z', true );
	mInputMgr->EnqueueKeyboardEvent ( 0, KEYBOARD, 'z', false );
	mInputMgr->EnqueueKeyboardEvent ( 0, KEYBOARD, 'z', true );
	Step ();
	// CountChanged counts keys, not events: the three events for 'z' make 1.
	EXPECT_EQ ( Keyboard ()->CountChanged (), 1u );
	Script ( "local k = device.keyboard assert ( k:keyDown ( 'z' ) and k:keyUp ( 'z' ) and k:keyIsDown ( 'z' ))" );

	mInputMgr->EnqueueKeyboardEvent ( 0, KEYBOARD, 'z', false );
	Step ();
	Script ( "local k = device.keyboard assert ( not k:keyDown ( 'z' ) and k:keyUp ( 'z' ) and k:keyIsUp ( 'z' ))" );
	Step ();
	EXPECT_EQ ( Keyboard ()->CountChanged (), 0u );
	Script ( "assert ( not device.keyboard:keyUp ( 'z' ))" );
}

//----------------------------------------------------------------//
// Codes beyond the table reach the callback but keep no state; every code
// of the table can be held at once.
TEST_F ( KGEKeyboardSensorTest, KeyCodesBeyondTheTableKeepNoState ) {

	Script ( "keys = {} device.keyboard:setCallback ( function ( key, down ) table.insert ( keys, key ) end )" );
	// The table has 280 keys, 0 to 279, so TOTAL_KEYS is the first code past it. The largest u32
	// shows that the callback gets the code whole, as 4294967295.
	const u32 codes [] = { KGEKeyboardSensor::TOTAL_KEYS, 1000, 0xffffffff };
	for ( u32 code : codes ) {
		mInputMgr->EnqueueKeyboardEvent ( 0, KEYBOARD, code, true );
	}
	for ( u32 code = 0; code < KGEKeyboardSensor::TOTAL_KEYS; ++code ) {
		mInputMgr->EnqueueKeyboardEvent ( 0, KEYBOARD, code, true );
	}
	Step ();
	// The 3 codes past the table and the 280 in it make 283 calls, whereas the changed count below
	// leaves those 3 out.
	EXPECT_EQ ( Text ( "keys [ 1 ] .. ' ' .. keys [ 2 ] .. ' ' .. keys [ 3 ] .. ' ' .. #keys" ), "280 1000 4294967295 283" );
	EXPECT_EQ ( Keyboard ()->CountChanged (), ( u32 )KGEKeyboardSensor::TOTAL_KEYS );
	Script (
		"local k = device.keyboard\n"
		"assert ( k:keyIsDown ( 279 ) and k:keyIsDown ( 0 ))\n"
		"assert ( not k:keyIsDown ( 280 ) and k:keyIsUp ( 280 ) and not k:keyDown ( 1e9 ) and not k:keyIsDown ( -1 ))\n"
	);
	Step ();
	EXPECT_EQ ( Keyboard ()->CountChanged (), 0u );
}

//----------------------------------------------------------------//
// Physical orders of Shift and letter keys: 'S'/'s' Shift down/up, a capital
// letter that key down, a small one that key up. A letter is reported in the
// case Shift gives it at that moment, as the window system does.
TEST_F ( KGEKeyboardSensorTest, EveryOrderOfShiftAndLettersLeavesNoKeyDown ) {

	// In "SBsb" the key goes down as 'B', Shift is let go, and the key comes up as 'b'. The sensor
	// has to release 'B' then, or it would stay down for good.
	const char* const orders [] = {
		"Bb", "SBbs", "SBsb", "BSbs", "BSsb", "SBsAab", "BSAsba", "SBsSbs",
	};
	for ( const char* order : orders ) {
		// The orders run both as a single batch and with a step after each action, since a held
		// key must also be found when it was pressed in an earlier step.
		for ( bool stepEach : { false, true }) {
			bool shift = false;
			for ( const char* action = order; *action; ++action ) {
				if (( *action == 'S' ) || ( *action == 's' )) {
					shift = *action == 'S';
					mInputMgr->EnqueueKeyboardEvent ( 0, KEYBOARD, KGEKeyboardSensor::SHIFT, shift );
				}
				else {
					bool down = isupper ( *action ) != 0;
					char letter = ( char )tolower ( *action );
					// The letter's case in the order string means only down or up; the case that
					// is sent comes from Shift. In "BSbs" the key is therefore pressed as 'b' and
					// released as 'B'.
					mInputMgr->EnqueueKeyboardEvent ( 0, KEYBOARD, ( u32 )( shift ? toupper ( letter ) : letter ), down );
				}
				if ( stepEach ) Step ();
			}
			Step ();
			// Lists the codes still held, from 0 to INSERT (279), the last in the table. The
			// sensor is not reset between orders, so a stuck key would also show up in the orders
			// after it.
			EXPECT_EQ ( Text (
				"( function () local down = {}\n"
				"for key = 0, KGEKeyboardSensor.INSERT do\n"
				"	if device.keyboard:keyIsDown ( key ) then down [ #down + 1 ] = key end\n"
				"end\n"
				"return table.concat ( down, ' ' ) end ) ()"
			), "" ) << order << ( stepEach ? ", a step after each" : ", one step" );
		}
	}
}

//----------------------------------------------------------------//
// The other case is released only when it is down and the key's own case is not.
TEST_F ( KGEKeyboardSensorTest, KeyUpReleasesTheOtherCaseOnlyWhenItAloneIsDown ) {

	mInputMgr->EnqueueKeyboardEvent ( 0, KEYBOARD, 'B', true );
	mInputMgr->EnqueueKeyboardEvent ( 0, KEYBOARD, 'b', true );
	mInputMgr->EnqueueKeyboardEvent ( 0, KEYBOARD, '[', true );
	// '[' is 91 and '{' is 123, the same distance of 32 as between 'B' and 'b', but they are not
	// letters, so this release must leave '[' down.
	mInputMgr->EnqueueKeyboardEvent ( 0, KEYBOARD, '{', false );
	// Both cases are down here, so the release goes to 'b' itself and 'B' stays held.
	mInputMgr->EnqueueKeyboardEvent ( 0, KEYBOARD, 'b', false );
	Step ();
	Script ( "local k = device.keyboard assert ( k:keyIsDown ( 'B' ) and k:keyIsUp ( 'b' ) and k:keyIsDown ( '[' ))" );
}

} // namespace
