#ifndef KGE_HOST_CALLBACKS_H
#define KGE_HOST_CALLBACKS_H

#include <lua.hpp>

//================================================================//
// KGEHostCallbacks
//================================================================//
// Every way the engine calls back into the program that hosts it, in one
// process-wide record. The host fills in the slots it answers (the AKU layer
// fills them with calls to the current context's callbacks; tests with their
// own) and the engine calls a slot only when it is set.
struct KGEHostCallbacks {

	typedef void ( *EnterFullscreenFunc )( bool gameMode );
	// The report of a script error, given the Lua traceback's state and level.
	// It may throw std::bad_alloc only before it has printed anything: the
	// engine then prints the message itself.
	typedef void ( *ErrorTracebackFunc )( const char* message, lua_State* state, int level );
	typedef void ( *ExitFullscreenFunc )();
	// Hears every log line, without its line end, before it is printed.
	typedef void ( *LogLineFunc )( const char* line );
	typedef void ( *OpenWindowFunc )( const char* title, int width, int height );
	typedef void ( *ShowCursorFunc )( bool visible );
	typedef void ( *SimStepChangedFunc )( double step );

	EnterFullscreenFunc     mEnterFullscreen = nullptr;
	ErrorTracebackFunc      mErrorTraceback = nullptr;
	ExitFullscreenFunc      mExitFullscreen = nullptr;
	LogLineFunc             mLogLine = nullptr;
	OpenWindowFunc          mOpenWindow = nullptr;
	ShowCursorFunc          mShowCursor = nullptr;
	SimStepChangedFunc      mSimStepChanged = nullptr;

	// The process's record; hosts assign its slots, or the whole record.
	static KGEHostCallbacks&    Get     ();
};

#endif
