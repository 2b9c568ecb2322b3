#include "HostWindow.h"
#include "FolderWatcher.h"
#include "HostAllocationFailure.h"
#include "Host.h"
#include "HostHeap.h"

#include "aku/AKU.h"
#include "kgecore/core/KGELogMgr.h"
#include "kgeext-fmod-designer/AKU-fmod-designer.h"

#ifdef KGE_DEV_BUILD
	#include "debugger/Src/ScriptDebugger.h"
#endif

#include <GL/freeglut.h>

#include <climits>

namespace {

const int WINDOW_X = 180;
const int WINDOW_Y = 100;

// The input wiring made at context set-up: one device, its keyboard, its
// pointer and five mouse buttons (the wheel arrives as buttons 3 and 4).
const u8 INPUT_DEVICE       = 0;
const u8 KEYBOARD_SENSOR    = 0;
const u8 POINTER_SENSOR     = 1;
const u8 FIRST_BUTTON       = 2;
const int TOTAL_BUTTONS     = 5;
const int TOTAL_F_KEYS      = 12;

// Reshapes of full screen still in flight, and freeglut's own return to the
// size before full screen, can arrive after the saved size was asked for.
const int RESTORE_ATTEMPTS  = 4;

bool    sDisplayAvailable = false;
bool    sWindowOpened = false;
int     sWindowID = -1;
int     sWindowX = 0;
int     sWindowY = 0;
int     sSavedWidth = 1;
int     sSavedHeight = 1;
int     sRestoreAttempts = 0;     // reshapes left to force the saved size after full screen
bool    sGameMode = false;
int     sLastModifiers = 0;

int     ( *sModifierSource )() = glutGetModifiers;

//----------------------------------------------------------------//
// While the paused debugger lets the window handle its events, no frame runs
// and nothing is drawn; the frame timer keeps itself armed for afterwards.
bool HostIsHeldByDebugger () {
	#ifdef KGE_DEV_BUILD
		return ScriptDebuggerIsPumpingWindow ();
	#else
		return false;
	#endif
}

//----------------------------------------------------------------//
// Each modifier that changed since the last input callback is queued as its
// own key, before the key of the event that revealed it.
void SyncModifier ( int changed, int modifiers, int bit, void ( *enqueue )( u8, u8, bool )) {
	if ( changed & bit ) {
		enqueue ( INPUT_DEVICE, KEYBOARD_SENSOR, ( modifiers & bit ) != 0 );
	}
}

//----------------------------------------------------------------//
void KeyEvent ( unsigned char key, bool down ) {
	HostSyncModifiers ();
	AKUEnqueueKeyboardEvent ( INPUT_DEVICE, KEYBOARD_SENSOR, key, down );
}

//----------------------------------------------------------------//
void SpecialEvent ( int key, bool down ) {
	HostSyncModifiers ();
	if (( key >= 1 ) && ( key <= TOTAL_F_KEYS )) {
		AKUEnqueueKeyboardFunctionKeyEvent ( INPUT_DEVICE, KEYBOARD_SENSOR, key, down );
		return;
	}
	HostSpecialKeyEvent ( key, down );
}

} // namespace

//================================================================//
// host callbacks of the context
//================================================================//

//----------------------------------------------------------------//
// Game mode is asked for only where freeglut can offer it; elsewhere (a
// virtual display, say) the window itself goes full screen.
void HostEnterFullscreen ( bool gameMode ) {

	if ( !sWindowOpened ) return;
	glutSetWindow ( sWindowID );
	sRestoreAttempts = 0;
	sGameMode = gameMode && ( glutGameModeGet ( GLUT_GAME_MODE_POSSIBLE ) != 0 );
	if ( sGameMode ) {
		glutEnterGameMode ();
	}
	else {
		glutFullScreen ();
	}
}

//----------------------------------------------------------------//
void HostExitFullscreen () {

	if ( !sWindowOpened ) return;
	glutSetWindow ( sWindowID );
	sRestoreAttempts = RESTORE_ATTEMPTS;
	if ( sGameMode ) {
		glutLeaveGameMode ();
		sGameMode = false;
	}
	glutPositionWindow ( sWindowX, sWindowY );
	glutReshapeWindow ( sSavedWidth, sSavedHeight );
}

//----------------------------------------------------------------//
void HostRecoverMemoryOrEnd () {
	if ( !AKURecoverMemory ()) {
		HostEndOutOfMemory ();
	}
}

//----------------------------------------------------------------//
bool HostIsWindowOpened () {
	return sWindowOpened;
}

//----------------------------------------------------------------//
// Later calls only store the size, register the callbacks again and report
// the size; the window keeps its own.
void HostOpenWindow ( const char* title, int width, int height ) {

	if ( !sDisplayAvailable ) {
		KGELogMgr::Print ( "No display: the window \"%s\" cannot open", title ? title : "" );
		return;
	}

	sWindowX = WINDOW_X;
	sWindowY = WINDOW_Y;
	sSavedWidth = width;
	sSavedHeight = height;

	if ( !sWindowOpened ) {
		// closing the window ends the main loop, so the exit handlers run
		glutSetOption ( GLUT_ACTION_ON_WINDOW_CLOSE, GLUT_ACTION_GLUTMAINLOOP_RETURNS );
		glutInitDisplayMode ( GLUT_RGBA | GLUT_DOUBLE | GLUT_DEPTH );
		glutInitWindowSize ( width, height );
		glutInitWindowPosition ( WINDOW_X, WINDOW_Y );
		sWindowID = glutCreateWindow ( title ? title : "" );
		sWindowOpened = true;
		HostChooseHeapPolicy ();
	}

	glutIgnoreKeyRepeat ( 1 );
	glutKeyboardFunc ( HostOnKeyDown );
	glutKeyboardUpFunc ( HostOnKeyUp );
	glutSpecialFunc ( HostOnSpecialDown );
	glutSpecialUpFunc ( HostOnSpecialUp );
	glutMouseFunc ( HostOnMouseButton );
	glutMotionFunc ( HostOnMouseMove );
	glutPassiveMotionFunc ( HostOnMouseMove );
	glutDisplayFunc ( HostOnDisplay );
	glutReshapeFunc ( HostOnReshape );

	AKUDetectGfxContext ();
	AKUSetScreenSize ( width, height );
}

//----------------------------------------------------------------//
void HostSetDisplayAvailable ( bool available ) {
	sDisplayAvailable = available;
}

//----------------------------------------------------------------//
// freeglut ends the process when asked for a cursor with no window.
void HostShowCursor ( bool visible ) {
	if ( !sWindowOpened ) return;
	glutSetCursor ( visible ? GLUT_CURSOR_INHERIT : GLUT_CURSOR_NONE );
}

//================================================================//
// freeglut callbacks
//================================================================//

//----------------------------------------------------------------//
void HostOnDisplay () {
	if ( HostIsHeldByDebugger ()) return;
	HostRunEngineWork ([] {
		HostRecoverMemoryOrEnd ();
		AKURender ();
		HostRecoverMemoryOrEnd ();
	});
	glutSwapBuffers ();
}

//----------------------------------------------------------------//
// The timer is re-armed before the frame's work, so the frame's cost does not
// lengthen the period.
void HostOnFrame ( int value ) {

	double step = AKUGetSimStep ();
	glutTimerFunc ( HostFramePeriod ( step ), HostOnFrame, value );
	if ( HostIsHeldByDebugger ()) return;
	HostAllocationFailureOnFrame ();

	HostRunEngineWork ([ step ] {
		#ifdef KGE_DEV_BUILD
			ScriptDebuggerPoll ();
		#endif
		AKUUpdate ();
		HostRecoverMemoryOrEnd ();
		AKUFmodDesignerUpdate (( float )step );
		if ( HostIsLiveReloadOn ()) {
			FolderWatcherPoll ();
		}
	});
	glutPostRedisplay ();
}

//----------------------------------------------------------------//
void HostOnKeyDown ( unsigned char key, int x, int y ) {
	HostRunEngineWork ([ key ] { KeyEvent ( key, true ); });
}

//----------------------------------------------------------------//
void HostOnKeyUp ( unsigned char key, int x, int y ) {
	HostRunEngineWork ([ key ] { KeyEvent ( key, false ); });
}

//----------------------------------------------------------------//
// Buttons 0 to 4 (left, middle, right, wheel up, wheel down) only; the
// position is not sent.
void HostOnMouseButton ( int button, int state, int x, int y ) {

	HostRunEngineWork ([ button, state ] {
		HostSyncModifiers ();
		if (( button < 0 ) || ( button >= TOTAL_BUTTONS )) return;
		AKUEnqueueButtonEvent ( INPUT_DEVICE, ( u8 )( FIRST_BUTTON + button ), state == GLUT_DOWN );
	});
}

//----------------------------------------------------------------//
// Both motion callbacks: the pointer in window pixels.
void HostOnMouseMove ( int x, int y ) {
	HostRunEngineWork ([ x, y ] { AKUEnqueuePointerEvent ( INPUT_DEVICE, POINTER_SENSOR, x, y ); });
}

//----------------------------------------------------------------//
// After leaving full screen, reshapes to another size are forced back to the
// saved one until it arrives. The environment's listener runs here, outside
// any frame: memory it ran out of is recovered, or the game ended, before
// the window system runs on.
void HostOnReshape ( int width, int height ) {

	if ( sRestoreAttempts > 0 ) {
		bool restored = ( width == sSavedWidth ) && ( height == sSavedHeight );
		sRestoreAttempts = restored ? 0 : sRestoreAttempts - 1;
		if ( !restored ) {
			glutReshapeWindow ( sSavedWidth, sSavedHeight );
		}
		width = sSavedWidth;
		height = sSavedHeight;
	}
	HostRunEngineWork ([ width, height ] {
		AKUSetScreenSize ( width, height );
		AKUSetViewSize ( width, height );
		HostRecoverMemoryOrEnd ();
	});
}

//----------------------------------------------------------------//
void HostOnSpecialDown ( int key, int x, int y ) {
	HostRunEngineWork ([ key ] { SpecialEvent ( key, true ); });
}

//----------------------------------------------------------------//
void HostOnSpecialUp ( int key, int x, int y ) {
	HostRunEngineWork ([ key ] { SpecialEvent ( key, false ); });
}

//================================================================//
// input helpers
//================================================================//

//----------------------------------------------------------------//
unsigned int HostFramePeriod ( double step ) {

	double milliseconds = step * 1000.0;
	if ( !( milliseconds >= 1.0 )) return 0;       // also a negative or undefined step
	if ( milliseconds >= ( double )INT_MAX ) return INT_MAX;
	return ( unsigned int )milliseconds;
}

//----------------------------------------------------------------//
void HostSetModifierSource ( int ( *source )()) {
	sModifierSource = source ? source : glutGetModifiers;
}

//----------------------------------------------------------------//
// Special keys without a key code of their own give nothing.
void HostSpecialKeyEvent ( int key, bool down ) {

	struct SpecialKey {
		int         mGlutKey;
		void        ( *mEnqueue )( u8, u8, bool );
	};
	static const SpecialKey keys [] = {
		{ GLUT_KEY_LEFT, AKUEnqueueKeyboardLeftEvent },
		{ GLUT_KEY_UP, AKUEnqueueKeyboardUpEvent },
		{ GLUT_KEY_RIGHT, AKUEnqueueKeyboardRightEvent },
		{ GLUT_KEY_DOWN, AKUEnqueueKeyboardDownEvent },
		{ GLUT_KEY_PAGE_UP, AKUEnqueueKeyboardPageUpEvent },
		{ GLUT_KEY_PAGE_DOWN, AKUEnqueueKeyboardPageDownEvent },
		{ GLUT_KEY_HOME, AKUEnqueueKeyboardHomeEvent },
		{ GLUT_KEY_END, AKUEnqueueKeyboardEndEvent },
		{ GLUT_KEY_INSERT, AKUEnqueueKeyboardInsertEvent },
	};
	for ( const SpecialKey& entry : keys ) {
		if ( entry.mGlutKey == key ) {
			entry.mEnqueue ( INPUT_DEVICE, KEYBOARD_SENSOR, down );
			return;
		}
	}
}

//----------------------------------------------------------------//
// freeglut tells the modifiers only with the next key or button, so a lone
// shift release is queued then.
void HostSyncModifiers () {

	int modifiers = sModifierSource ();
	int changed = modifiers ^ sLastModifiers;
	SyncModifier ( changed, modifiers, GLUT_ACTIVE_SHIFT, AKUEnqueueKeyboardShiftEvent );
	SyncModifier ( changed, modifiers, GLUT_ACTIVE_CTRL, AKUEnqueueKeyboardControlEvent );
	SyncModifier ( changed, modifiers, GLUT_ACTIVE_ALT, AKUEnqueueKeyboardAltEvent );
	sLastModifiers = modifiers;
}
