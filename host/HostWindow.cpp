#include "HostWindow.h"
#include "FolderWatcher.h"
#include "Host.h"

#include "aku/AKU.h"
#include "kgecore/KGELogMgr.h"
#include "kgeext-fmod-designer/AKU-fmod-designer.h"

#ifdef KGE_DEV_BUILD
	#include "debugger/Src/ScriptDebugger.h"
#endif

#include <GL/freeglut.h>

namespace {

const int WINDOW_X = 180;
const int WINDOW_Y = 100;

bool    sDisplayAvailable = false;
bool    sWindowOpened = false;
int     sWindowID = -1;
int     sWindowX = 0;
int     sWindowY = 0;
int     sSavedWidth = 1;
int     sSavedHeight = 1;
bool    sRestorePending = false;
bool    sGameMode = false;

//----------------------------------------------------------------//
void HostOnDisplay () {
	glutSwapBuffers ();
}

//----------------------------------------------------------------//
// Leaving full screen forces the next reshape back to the saved size.
void HostOnReshape ( int width, int height ) {
	if ( sRestorePending ) {
		glutReshapeWindow ( sSavedWidth, sSavedHeight );
		sRestorePending = false;
		width = sSavedWidth;
		height = sSavedHeight;
	}
	AKUSetScreenSize ( width, height );
}

} // namespace

//----------------------------------------------------------------//
void HostEnterFullscreen ( bool gameMode ) {
	if ( !sWindowOpened ) return;
	glutSetWindow ( sWindowID );
	sRestorePending = false;
	sGameMode = gameMode;
	if ( gameMode ) {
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
	sRestorePending = true;
	if ( sGameMode ) {
		glutLeaveGameMode ();
		sGameMode = false;
	}
	glutPositionWindow ( sWindowX, sWindowY );
	glutReshapeWindow ( sSavedWidth, sSavedHeight );
}

//----------------------------------------------------------------//
bool HostIsWindowOpened () {
	return sWindowOpened;
}

//----------------------------------------------------------------//
// The timer is re-armed before the frame's work, so the frame's cost does not
// lengthen the period.
void HostOnFrame ( int value ) {

	double step = AKUGetSimStep ();
	glutTimerFunc (( unsigned int )( step * 1000.0 ), HostOnFrame, value );

	#ifdef KGE_DEV_BUILD
		ScriptDebuggerPoll ();
	#endif

	AKUUpdate ();
	AKUFmodDesignerUpdate (( float )step );
	if ( HostIsLiveReloadOn ()) {
		FolderWatcherPoll ();
	}
	glutPostRedisplay ();
}

//----------------------------------------------------------------//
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
		glutInitDisplayMode ( GLUT_RGBA | GLUT_DOUBLE | GLUT_DEPTH );
		glutInitWindowSize ( width, height );
		glutInitWindowPosition ( WINDOW_X, WINDOW_Y );
		sWindowID = glutCreateWindow ( title ? title : "" );
		sWindowOpened = true;
	}

	glutIgnoreKeyRepeat ( 1 );
	glutDisplayFunc ( HostOnDisplay );
	glutReshapeFunc ( HostOnReshape );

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
