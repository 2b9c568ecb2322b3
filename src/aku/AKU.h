#ifndef AKU_H
#define AKU_H

#include "zlcore/zl_types.h"

#include <lua.hpp>

#include <cstddef>

// The interface between a host program and the engine: contexts, the host's
// callbacks, scripts, the working directory, input configuration and the Lua
// extension libraries. Everything runs on the main thread.

//================================================================//
// host callbacks
//================================================================//
typedef void ( *AKUEnterFullscreenModeFunc )    ( bool gameMode );
typedef void ( *AKUErrorTracebackFunc )         ( const char* message, lua_State* L, int level );
typedef void ( *AKUExitFullscreenModeFunc )     ();
typedef void ( *AKUOpenWindowFunc )             ( const char* title, int width, int height );
typedef void ( *AKUSimStepChangedFunc )         ( double step );
typedef void ( *AKUShowCursorFunc )             ( bool visible );

//================================================================//
// contexts
//================================================================//
void            AKUInitialize                   ();
void            AKUFinalize                     ();
int             AKUCreateContext                ();
void            AKUDeleteContext                ( int id );
int             AKUGetContext                   ();
void            AKUSetContext                   ( int id );
int             AKUGetContextUserData           ();
void            AKUSetContextUserData           ( int userData );

// Getters answer the slot as stored (null when never set) while a context is
// current, and a do-nothing default without one.
AKUEnterFullscreenModeFunc  AKUGetEnterFullscreenCallback   ();
AKUErrorTracebackFunc       AKUGetErrorTracebackCallback    ();
AKUExitFullscreenModeFunc   AKUGetExitFullscreenCallback    ();
AKUOpenWindowFunc           AKUGetOpenWindowCallback        ();
AKUSimStepChangedFunc       AKUGetSimStepChangedCallback    ();
AKUShowCursorFunc           AKUGetShowCursorCallback        ();

void            AKUSetEnterFullscreenCallback   ( AKUEnterFullscreenModeFunc func );
void            AKUSetErrorTracebackCallback    ( AKUErrorTracebackFunc func );
void            AKUSetExitFullscreenCallback    ( AKUExitFullscreenModeFunc func );
void            AKUSetOpenWindowCallback        ( AKUOpenWindowFunc func );
void            AKUSetSimStepChangedCallback    ( AKUSimStepChangedFunc func );
void            AKUSetShowCursorCallback        ( AKUShowCursorFunc func );

// Prints the message, then the Lua stack traceback from the level, to standard output.
void            AKUDefaultErrorTraceback        ( const char* message, lua_State* L, int level );

//================================================================//
// memory pool and files
//================================================================//
// Serves every engine allocation from a pool of the size; a pool must not be installed yet.
void            AKUInitMemoryPool               ( size_t size );
void            AKUDestroyMemoryPool            ();
char*           AKUGetWorkingDirectory          ( char* buffer, int size );
int             AKUSetWorkingDirectory          ( const char* path );
int             AKUMountVirtualDirectory        ( const char* virtualPath, const char* archive );

//================================================================//
// scripting
//================================================================//
lua_State*      AKUGetLuaState                  ();
void            AKURunData                      ( const void* data, size_t size );
bool            AKURunScript                    ( const char* filename );
void            AKURunString                    ( const char* script );
// The frame points, where the frame's work is done and the engine's code and
// the window system are about to run: memory having run out since the last
// call (a script, an engine object), the garbage is collected and the memory
// reserve taken back. False once the game cannot go on, which the engine
// says in a line of its own; the saves scripts asked for are written then.
bool            AKURecoverMemory                ();
// The engine's own work found no memory outside any script (the host caught
// its std::bad_alloc): the end is decided as when the reserve cannot be
// taken back, the line said and the asked saves written, as the state the
// work left may be half updated.
void            AKUEndForMemory                 ();

//================================================================//
// simulation and screen
//================================================================//
double          AKUGetSimStep                   ();
void            AKUPause                        ( bool pause );
void            AKUUpdate                       ();
void            AKUSetScreenDpi                 ( int dpi );
void            AKUSetScreenSize                ( int width, int height );

//================================================================//
// graphics, with the window's OpenGL context current
//================================================================//
// Draws one frame; the host swaps buffers afterwards.
void            AKURender                       ();
// Reads what a new (or recreated) context can do; its GPU objects come back lazily.
void            AKUDetectGfxContext             ();
// Deletes every GPU object of the engine, before the context goes away.
void            AKUReleaseGfxContext            ();
// Drops the GPU objects not bound for age frames that can be rebuilt.
void            AKUReleaseIdleGfxResources      ( int age );
// 1 turns the window a quarter (landscape); any other value does not.
void            AKUSetScreenOrientation         ( int orientation );
void            AKUSetViewSize                  ( int width, int height );

//================================================================//
// input configuration (device and sensor indices are 8-bit)
//================================================================//
void            AKUSetInputConfigurationName    ( const char* name );
void            AKUReserveInputDevices          ( u8 total );
void            AKUSetInputDevice               ( u8 deviceID, const char* name );
void            AKUSetInputDeviceActive         ( u8 deviceID, bool active );
void            AKUReserveInputDeviceSensors    ( u8 deviceID, u8 total );
void            AKUSetInputDeviceButton         ( u8 deviceID, u8 sensorID, const char* name );
void            AKUSetInputDeviceCompass        ( u8 deviceID, u8 sensorID, const char* name );
void            AKUSetInputDeviceKeyboard       ( u8 deviceID, u8 sensorID, const char* name );
void            AKUSetInputDeviceLevel          ( u8 deviceID, u8 sensorID, const char* name );
void            AKUSetInputDeviceLocation       ( u8 deviceID, u8 sensorID, const char* name );
void            AKUSetInputDevicePointer        ( u8 deviceID, u8 sensorID, const char* name );
void            AKUSetInputDeviceTouch          ( u8 deviceID, u8 sensorID, const char* name );
void            AKUSetInputDeviceWheel          ( u8 deviceID, u8 sensorID, const char* name );

//================================================================//
// input events, queued for the next simulation step; an event that fits
// no device or sensor of its type is dropped
//================================================================//
void            AKUEnqueueButtonEvent           ( u8 deviceID, u8 sensorID, bool down );
void            AKUEnqueueCompassEvent          ( u8 deviceID, u8 sensorID, float heading );
void            AKUEnqueueKeyboardEvent         ( u8 deviceID, u8 sensorID, int keyID, bool down );
void            AKUEnqueueKeyboardShiftEvent    ( u8 deviceID, u8 sensorID, bool down );
void            AKUEnqueueKeyboardControlEvent  ( u8 deviceID, u8 sensorID, bool down );
void            AKUEnqueueKeyboardAltEvent      ( u8 deviceID, u8 sensorID, bool down );
// F1 to F12 for 1 to 12
void            AKUEnqueueKeyboardFunctionKeyEvent ( u8 deviceID, u8 sensorID, int n, bool down );
void            AKUEnqueueKeyboardLeftEvent     ( u8 deviceID, u8 sensorID, bool down );
void            AKUEnqueueKeyboardUpEvent       ( u8 deviceID, u8 sensorID, bool down );
void            AKUEnqueueKeyboardRightEvent    ( u8 deviceID, u8 sensorID, bool down );
void            AKUEnqueueKeyboardDownEvent     ( u8 deviceID, u8 sensorID, bool down );
void            AKUEnqueueKeyboardPageUpEvent   ( u8 deviceID, u8 sensorID, bool down );
void            AKUEnqueueKeyboardPageDownEvent ( u8 deviceID, u8 sensorID, bool down );
void            AKUEnqueueKeyboardHomeEvent     ( u8 deviceID, u8 sensorID, bool down );
void            AKUEnqueueKeyboardEndEvent      ( u8 deviceID, u8 sensorID, bool down );
void            AKUEnqueueKeyboardInsertEvent   ( u8 deviceID, u8 sensorID, bool down );
void            AKUEnqueueLevelEvent            ( u8 deviceID, u8 sensorID, float x, float y, float z );
void            AKUEnqueueLocationEvent         ( u8 deviceID, u8 sensorID, double longitude, double latitude, double altitude, float hAccuracy, float vAccuracy, float speed );
void            AKUEnqueuePointerEvent          ( u8 deviceID, u8 sensorID, int x, int y );
void            AKUEnqueueTouchEvent            ( u8 deviceID, u8 sensorID, int touchID, bool down, float x, float y );
void            AKUEnqueueTouchCancel           ( u8 deviceID, u8 sensorID );
void            AKUEnqueueWheelEvent            ( u8 deviceID, u8 sensorID, float value );

//================================================================//
// Lua extension libraries, opened in the current context's main state
//================================================================//
void            AKUOpenCryptoLibrary            ();
void            AKUOpenCurlLibrary              ();
void            AKUOpenFileSystemLibrary        ();
void            AKUOpenSocketLibrary            ();
void            AKUOpenSqlLibrary               ();

#endif
