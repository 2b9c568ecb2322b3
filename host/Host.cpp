#include "Host.h"
#include "FolderWatcher.h"
#include "HostDisplay.h"
#include "HostWindow.h"

#include "QNEffects/Src/AKUQNEffects.h"
#include "aku/AKU.h"
#include "aku/AKU-particles.h"
#include "kgecore/lua/KGEStartupScript.h"
#include "kgeext-fmod-designer/AKU-fmod-designer.h"
#include "natives/Src/AKUQNKavo.h"
#include "zlcore/ZLFileSystem.h"
#include "zlcore/zl_file.h"

#ifdef KGE_DEV_BUILD
	#include "debugger/Src/ScriptDebugger.h"
	#include "kgecore/core/KGELogMgr.h"
	#include "kgecore/sim/KGECoroutine.h"
#endif

#include <GL/freeglut.h>
#include <openssl/crypto.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

namespace {

bool sLiveReload = false;

const char* const DATA_ARCHIVE      = "data.pck";
const char* const DATA_FOLDER       = "Data";
const char* const DATA_FOLDER_UP    = "../../Data";
const char* const CONFIG_SCRIPT     = "Data/Scripts/config.lua";
const char* const MAIN_SCRIPT       = "Data/Scripts/main.lua";

//----------------------------------------------------------------//
bool IsOption ( const char* arg, const char* option ) {
	return strcmp ( arg, option ) == 0;
}

//----------------------------------------------------------------//
bool PathIs ( const char* path, bool directory ) {
	ZLSTAT filestat;
	return zl_stat ( path, &filestat ) == 0 && filestat.mExists && (( filestat.mIsDir != 0 ) == directory );
}

//----------------------------------------------------------------//
// A program started where it finds no game would otherwise end without a word.
void ReportNoGameData () {
	zl_fprintf ( zl_stderr, "No %s, %s/ or %s/ in %s: nothing to run\n", DATA_ARCHIVE, DATA_FOLDER, DATA_FOLDER_UP,
		ZLFileSystem::Get ().GetWorkingPath ().c_str ());
}

//----------------------------------------------------------------//
// With no arguments, the game's data decides what runs. A packed game is
// mounted where the default scripts look for it.
void ChooseDefaultArguments ( int& argc, char**& argv ) {

	static char archiveOption [] = "-p";
	char* configScript = const_cast < char* >( CONFIG_SCRIPT );
	char* mainScript = const_cast < char* >( MAIN_SCRIPT );
	static char* withArchive [] = { nullptr, archiveOption, configScript, mainScript };
	static char* withFolder [] = { nullptr, configScript, mainScript };

	if ( argc != 1 ) return;

	if ( PathIs ( DATA_ARCHIVE, false )) {
		AKUMountVirtualDirectory ( "Data/", DATA_ARCHIVE );     // the archive reader reports a bad one
		withArchive [ 0 ] = argv [ 0 ];
		argc = 4;
		argv = withArchive;
		return;
	}

	bool found = PathIs ( DATA_FOLDER, true );
	if ( !found && PathIs ( DATA_FOLDER_UP, true )) {
		AKUSetWorkingDirectory ( "../.." );
		found = true;
	}
	// A data.pck there as a link that loops or leads nowhere is named, with
	// the cause, rather than denied.
	if ( !found ) {
		if ( !zl_refuse_unreachable ( DATA_ARCHIVE )) ReportNoGameData ();
		return;
	}
	withFolder [ 0 ] = argv [ 0 ];
	argc = 3;
	argv = withFolder;
}

//----------------------------------------------------------------//
// The message is written as it stands, without a newline; the change is tried anyway.
void ChangeDirectory ( const char* path ) {
	if ( !PathIs ( path, true )) {
		zl_fprintf ( zl_stderr, "--cwd: directory %s does not exist", path );
	}
	AKUSetWorkingDirectory ( path );
}

//----------------------------------------------------------------//
// A mistyped option would otherwise pass unnoticed. "-p" is the one the
// default start passes for a packed game; nothing reads it.
void ReportUnknownOption ( const char* arg ) {
	if ( IsOption ( arg, "-p" )) return;
	zl_fprintf ( zl_stderr, "Unknown option %s is ignored\n", arg );
}

#ifdef KGE_DEV_BUILD
//----------------------------------------------------------------//
// The debugger prints nothing itself, so with no front end to hear them script
// errors are also printed as the release build prints them. A debugger that
// finds no memory for its message lets that be known only when nothing was
// printed: the engine then prints the message itself.
void OnScriptError ( const char* message, lua_State* L, int level ) {
	bool printed = !ScriptDebuggerHasConnection ();
	if ( printed ) {
		AKUDefaultErrorTraceback ( message, L, level );
	}
	try {
		ScriptDebuggerOnError ( message, L, level );
	}
	catch ( const std::bad_alloc& ) {
		if ( !printed ) throw;
	}
}

//----------------------------------------------------------------//
void StartDebugger ( const char* instanceName ) {
	ScriptDebuggerInit ( AKUGetLuaState (), instanceName );
	KGELogMgr::SetLogHook ( ScriptDebuggerLog );
	KGECoroutine::SetThreadCreatedHook ( ScriptDebuggerRegisterThread );
}
#endif

//----------------------------------------------------------------//
// "-s", "--debug" and "--cwd" take the next argument whatever it is, and are
// ignored as the last one.
bool TakesValue ( const char* arg ) {
	return IsOption ( arg, "-s" ) || IsOption ( arg, "--debug" ) || IsOption ( arg, "--cwd" );
}

//----------------------------------------------------------------//
// The value of the option at i, which it consumes; null for an option that
// takes none or comes last.
const char* TakeValue ( int argc, char** argv, int& i ) {
	return ( TakesValue ( argv [ i ]) && ( i + 1 < argc )) ? argv [ ++i ] : nullptr;
}

//----------------------------------------------------------------//
// Whether the arguments name a script or "-s" text, read as RunArguments
// reads them. Without one nothing runs: a start that would otherwise end
// without a word (or only announce a debugger) says so first, as a start
// without arguments and without game data does.
bool NamesSomethingToRun ( int argc, char** argv ) {
	for ( int i = 1; i < argc; ++i ) {
		const char* arg = argv [ i ];
		if (( TakeValue ( argc, argv, i ) && IsOption ( arg, "-s" )) || ( arg [ 0 ] != '-' )) return true;
	}
	return false;
}

//----------------------------------------------------------------//
void ReportNothingToRun () {
	zl_fprintf ( zl_stderr, "No script and no -s text in the arguments: nothing to run\n" );
}

//----------------------------------------------------------------//
// Options are compared whole and case-sensitively. Answers whether "--debug"
// started the debugger (never in the release build). Nothing more runs once
// memory ran out for good.
bool RunArguments ( int argc, char** argv, const char*& lastScript ) {

	bool debuggerStarted = false;
	lastScript = nullptr;

	for ( int i = 1; i < argc; ++i ) {

		HostRecoverMemoryOrEnd ();
		const char* arg = argv [ i ];
		const char* value = TakeValue ( argc, argv, i );

		if ( IsOption ( arg, "-e" )) {
			sLiveReload = true;
		}
		else if ( IsOption ( arg, "-s" )) {
			if ( value ) {
				AKURunString ( value );
			}
		}
		else if ( IsOption ( arg, "--debug" )) {
			#ifdef KGE_DEV_BUILD
				if ( value && !debuggerStarted ) {
					StartDebugger ( value );
					debuggerStarted = true;
				}
			#endif
		}
		else if ( IsOption ( arg, "--cwd" )) {
			if ( value ) {
				ChangeDirectory ( value );
			}
		}
		else if ( arg [ 0 ] != '-' ) {
			AKURunScript ( arg );
			lastScript = arg;
		}
		else {
			ReportUnknownOption ( arg );
		}
	}
	return debuggerStarted;
}

//----------------------------------------------------------------//
void ConfigureInput () {

	AKUSetInputConfigurationName ( "AKUGlut" );
	AKUReserveInputDevices ( 1 );
	AKUSetInputDevice ( 0, "device" );
	AKUReserveInputDeviceSensors ( 0, 7 );
	AKUSetInputDeviceKeyboard ( 0, 0, "keyboard" );
	AKUSetInputDevicePointer ( 0, 1, "pointer" );
	AKUSetInputDeviceButton ( 0, 2, "mouseLeft" );
	AKUSetInputDeviceButton ( 0, 3, "mouseMiddle" );
	AKUSetInputDeviceButton ( 0, 4, "mouseRight" );
	AKUSetInputDeviceButton ( 0, 5, "mouseScrollUp" );
	AKUSetInputDeviceButton ( 0, 6, "mouseScrollDown" );
}

} // namespace

//================================================================//
// Host
//================================================================//

//----------------------------------------------------------------//
bool HostIsLiveReloadOn () {
	return sLiveReload;
}

//----------------------------------------------------------------//
void HostInitContext ( int argc, char** argv ) {

	if ( AKUGetContext () != 0 ) {
		AKUDeleteContext ( AKUGetContext ());
	}
	AKUCreateContext ();

	AKUQNEffectsInit ();
	AKUQNKavoInit ();
	AKUFmodDesignerInit ();

	AKUOpenCryptoLibrary ();
	AKUOpenCurlLibrary ();
	AKUOpenFileSystemLibrary ();
	AKUOpenSocketLibrary ();
	AKUOpenSqlLibrary ();

	RegisterTestPreset ();
	ConfigureInput ();

	AKUSetEnterFullscreenCallback ( HostEnterFullscreen );
	AKUSetExitFullscreenCallback ( HostExitFullscreen );
	AKUSetOpenWindowCallback ( HostOpenWindow );
	AKUSetShowCursorCallback ( HostShowCursor );
	#ifdef KGE_DEV_BUILD
		AKUSetErrorTracebackCallback ( OnScriptError );
	#endif

	AKURunData ( gKGEStartupScript, gKGEStartupScriptSize );
}

//----------------------------------------------------------------//
void HostRunCommandLine ( int argc, char** argv ) {

	ChooseDefaultArguments ( argc, argv );
	if (( argc > 1 ) && !NamesSomethingToRun ( argc, argv )) {
		ReportNothingToRun ();
	}
	HostInitContext ( argc, argv );

	const char* lastScript = nullptr;
	bool debuggerStarted = RunArguments ( argc, argv, lastScript );
	HostRecoverMemoryOrEnd ();
	#ifdef KGE_DEV_BUILD
		if ( !debuggerStarted ) {
			StartDebugger ( nullptr );
		}
	#else
		( void )debuggerStarted;
	#endif

	if ( lastScript && sLiveReload ) {
		FolderWatcherInit ( lastScript );
	}
}

//----------------------------------------------------------------//
// Registered first but for OpenSSL's, so it runs after every later exit
// handler, AKUFinalize among them.
int HostMain ( int argc, char** argv ) {

	// Printed text shows as it is printed when standard output is a pipe or a
	// file, and a game that is killed keeps what it printed.
	setvbuf ( stdout, nullptr, _IOLBF, 0 );
	// OpenSSL frees its state in an exit handler of its own, registered when
	// it is first started with some option (its error texts, which libcurl
	// loads too). Started here, first, that handler runs after the engine's,
	// which close the context and with it the last HTTP transfers and
	// digests; libcurl, opened on first use, would start it too late.
	OPENSSL_init_crypto ( OPENSSL_INIT_LOAD_CRYPTO_STRINGS, nullptr );
	atexit ( HostShutdown );

	bool display = HostProbeDisplay ();
	HostSetDisplayAvailable ( display );
	if ( display ) {
		glutInit ( &argc, argv );
		HostReleaseDisplayProbe ();
	}
	else {
		fprintf ( stderr, "No display found: scripts run without a window\n" );
	}

	HostRunEngineWork ([ & ] {
		AKUInitialize ();
		#ifdef KGE_DEV_BUILD
			// Registered after the engine's own exit handler, so it runs
			// before it: a script that ends the game (KGESim.exit, os.exit)
			// has its debugger's front ends get their zero frame while the
			// context it hooks still stands.
			atexit ( ScriptDebuggerShutdown );
		#endif
		HostRunCommandLine ( argc, argv );
	});

	HostRecoverMemoryOrEnd ();
	if ( HostIsWindowOpened ()) {
		glutTimerFunc ( 0, HostOnFrame, 0 );
		glutMainLoop ();
	}

	#ifdef KGE_DEV_BUILD
		ScriptDebuggerShutdown ();
	#endif
	return 0;
}

//----------------------------------------------------------------//
// The exit handlers of the engine and the host, in the order exit would run
// them; freeglut's, which closes the display, is left out with the others.
// Each may find no memory even so: what it leaves undone goes with the
// process. The engine's destructors never need memory.
void HostEndOutOfMemory () {
	#ifdef KGE_DEV_BUILD
		try {
			ScriptDebuggerShutdown ();
		}
		catch ( const std::bad_alloc& ) {}
	#endif
	try {
		HostShutdown ();
	}
	catch ( const std::bad_alloc& ) {}
	fflush ( nullptr );
	_Exit ( HOST_OUT_OF_MEMORY_STATUS );
}

//----------------------------------------------------------------//
void HostEndForMemory () {
	AKUEndForMemory ();
	HostEndOutOfMemory ();
}

//----------------------------------------------------------------//
void HostShutdown () {
	AKUFinalize ();
	if ( sLiveReload ) {
		FolderWatcherShutdown ();
	}
}
