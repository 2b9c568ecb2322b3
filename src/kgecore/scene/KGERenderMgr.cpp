/*
 * Drives the frame: Render advances the clock, walks a Lua table held by strong reference, calls
 * Render on the renderables in it and then fills the statistics that the Lua getters return.
 * Scripts work on the singleton through the static functions, and what they set, such as the
 * render table or a grab request, waits in members for Render to pick up. Native code hooks in
 * through two callback lists, one run before the targets are cleared, the other after the flush.
 * The device, the Lua runtime and the GPU profiler are looked up in each frame; where one is
 * absent its part is skipped, while the clock, the counter and the native callbacks go on.
 */
#include "kgecore/core/KGELogMessages.h"
#include "kgecore/core/KGELogMgr.h"
#include "kgecore/gfx/KGEDraw.h"
#include "kgecore/gfx/KGEGfxDevice.h"
#include "kgecore/gfx/KGEGpuEventSink.h"
#include "kgecore/image/KGEImage.h"
#include "kgecore/gfx/KGERenderState.h"
#include "kgecore/lua/KGELuaClass.h"
#include "kgecore/scene/KGERenderMgr.h"
#include "kgecore/scene/KGERenderable.h"
#include "uslscore/profile/USProfilerScope.h"
#include "uslscore/system/USClock.h"

#include <algorithm>
#include <vector>

//================================================================//
// KGERenderMgr
//================================================================//

//----------------------------------------------------------------//
// A function stands at most once in each list.
bool KGERenderMgr::AddRenderCallback ( bool pre, USCallback::Func func, void* userData ) {

	std::list < USCallback >& callbacks = this->Callbacks ( pre );
	// Only the function is compared: adding it again with other user data is refused, and the
	// first user data stays.
	for ( const USCallback& callback : callbacks ) {
		if ( callback.mFunc == func ) return false;
	}
	callbacks.push_back ( USCallback ( func, userData ));
	return true;
}

//----------------------------------------------------------------//
// The frame buffer, row 0 at the window's top, into the held image, which
// is let go once the grab is taken; then the script's callback.
void KGERenderMgr::GrabFrame () {

	// The request and the image are both let go before the callback runs, so a callback that calls
	// grabNextFrame again sets up a grab for the next frame without having it wiped here.
	this->mGrabNextFrame = false;

	KGEImage* image = this->mGrabImage.Get ();
	KGEGfxDevice* device = KGEGfxDevice::Find ();
	// Without a context, or with an empty capture, the image is left untouched, yet the callback
	// below still runs; it is no proof that pixels arrived.
	if ( image && device && device->GetCaps ().HasContext ()) {
		std::vector < u8 > pixels;
		device->CaptureFrameBuffer ( pixels );
		if ( !pixels.empty ()) {
			image->InitFromBitmap ( pixels.data (), device->GetWidth (), device->GetHeight (), USColor::RGBA_8888 );
		}
	}
	this->mGrabImage.Set ( *this, nullptr );

	KGELuaRuntime* runtime = KGELuaRuntime::FindOpen ();
	if ( !runtime ) return;
	KGELuaStateGuard state = runtime->ScopedState ();
	// The callback stays stored after the call, until grabNextFrame replaces or clears it.
	if ( this->PushMemberRef ( state, this->mGrabCallback ) && state.IsOfType ( -1, LUA_TFUNCTION )) {
		state.DebugCall ( 0, 0, "KGERenderMgr.grabNextFrame's callback" );
	}
}

//----------------------------------------------------------------//
KGERenderMgr::KGERenderMgr () :
	mRenderTaskThread ( USHashedString ( "RenderTask" ), true ) {

	RTTI_BEGIN
		RTTI_EXTEND ( KGELuaObject )
	RTTI_END
}

//----------------------------------------------------------------//
KGERenderMgr::~KGERenderMgr () {

	this->mPostRenderCallbacks.clear ();
	this->mPreRenderCallbacks.clear ();
	this->mRenderTable.Clear ();
	// Set takes the holding object as well as the new value, so the image is let go here, while
	// this object can still be passed.
	this->mGrabImage.Set ( *this, nullptr );
}

//----------------------------------------------------------------//
bool KGERenderMgr::RemoveRenderCallback ( bool pre, USCallback::Func func ) {

	std::list < USCallback >& callbacks = this->Callbacks ( pre );
	for ( auto callback = callbacks.begin (); callback != callbacks.end (); ++callback ) {
		if ( callback->mFunc == func ) {
			// Erasing invalidates the iterator, so the loop must not go on; one match is enough
			// because AddRenderCallback keeps a function unique within a list. The same function
			// in the other list stays.
			callbacks.erase ( callback );
			return true;
		}
	}
	return false;
}

//----------------------------------------------------------------//
// One frame. The first frame keeps the initial delta of 1/60 s and does not
// advance the render clock.
void KGERenderMgr::Render () {

	static USProfilerZone sZone ( "KGERenderMgr::Render" );
	USProfilerScope scope ( sZone );

	double now = USClock::GetSeconds ();
	// Zero stands for "no frame yet". With frames at 10.0 s and 10.5 s, the first leaves the
	// render time at 0 and the second sets both the delta and the render time to 0.5.
	if ( this->mLastFrameTime > 0.0 ) {
		this->mFrameDelta = now - this->mLastFrameTime;
		this->mRenderTime += this->mFrameDelta;
	}
	this->mLastFrameTime = now;

	// Finished tasks are published ahead of the callbacks and the drawing, so both can use the
	// results in this same frame.
	this->mRenderTaskThread.Publish ();
	// the process's GPU profiler, when there is one
	KGEGpuEventSink* profiler = KGEGpuEventSink::Find ();
	if ( profiler ) {
		profiler->BeginFrame ();
	}
	USCallback::InvokeAll ( this->mPreRenderCallbacks );

	// Timing starts after the publishing and the pre-render callbacks, so mRenderDuration leaves
	// them out; it does include the grab and the post-render callbacks.
	double start = USClock::GetSeconds ();
	// Raised before the device is told, so the first frame is number 1; pre-render callbacks still
	// read the previous number.
	this->mRenderCounter++;

	KGEGfxDevice* device = KGEGfxDevice::Find ();
	// A device can be there without a context: it is still given the counter and the time, but
	// nothing is cleared, flushed or deleted on it.
	bool drawing = device && device->GetCaps ().HasContext ();
	if ( device ) {
		device->SetRenderCounter ( this->mRenderCounter );
		device->SetRenderTime ( this->mRenderTime, this->mFrameDelta );
	}
	if ( drawing ) {
		device->ClearTargets ();
	}

	KGELuaRuntime* runtime = KGELuaRuntime::FindOpen ();
	if ( runtime && !this->mRenderTable.IsNil ()) {
		// The pass lives as long as this block, so it has ended before the flush below.
		KGEDraw::DrawPass pass;
		KGELuaStateGuard state = runtime->ScopedState ();
		state.PushRef ( this->mRenderTable );
		this->RenderTable ( state, -1 );
	}

	if ( drawing ) {
		// The flush comes before the deletes, so that draws still held back do not run after GL
		// objects they may use are gone. It also comes before the grab, which would otherwise miss
		// those draws.
		device->Flush ();
		device->RunQueuedGLDeletes ();
	}
	if ( this->mGrabNextFrame ) {
		this->GrabFrame ();
	}
	USCallback::InvokeAll ( this->mPostRenderCallbacks );

	// The counts of the profiler's last frame end: the previous frame's.
	this->mDrawCount = profiler ? profiler->GetDrawCallCount () : 0;
	this->mTriangleCount = profiler ? profiler->GetTriangleCount () : 0;
	this->mRenderDuration = USClock::GetSeconds () - start;
	if ( profiler ) {
		profiler->EndFrame ();
	}
}

//----------------------------------------------------------------//
// A held value that is no table renders nothing.
void KGERenderMgr::RenderTable ( KGELuaState& state, int index ) {
	// The walk pushes entries onto the stack, after which a relative index such as -1 would name
	// the entry instead of the table.
	this->RenderTableAt ( state, state.AbsoluteIndex ( index ), 0 );
}

//----------------------------------------------------------------//
// Entries 1, 2, 3 ... by raw access: a renderable renders, a table is
// walked in place, anything else (nil included) ends the table.
void KGERenderMgr::RenderTableAt ( KGELuaState& state, int index, u32 depth ) {

	if ( !state.IsOfType ( index, LUA_TTABLE )) return;
	// The outermost table has depth 0, so depths 0 to 63 are walked and a table at depth 64 is
	// refused. Only that branch ends; the table holding it goes on with its next entry.
	if ( depth >= MAX_TABLE_DEPTH ) {
		KGELogMgr::Log ( KGELogMgr::LOG_ERROR, "KGERenderMgr: render tables nest more than %u deep; does one contain itself?\n", MAX_TABLE_DEPTH );
		return;
	}

	for ( int i = 1; ; ++i ) {

		// The entry stays on the stack while it renders, which keeps it from being collected even
		// if a script takes it out of the table meanwhile.
		int top = state.StackTop ();
		lua_rawgeti ( state, index, i );
		int type = lua_type ( state, -1 );

		if ( type == LUA_TUSERDATA ) {
			KGERenderable* renderable = RTTITypeRecord::AsTypeOf < KGERenderable >( state.RawObjectAt ( -1 ));
			if ( renderable ) {
				renderable->Render ();
			}
		}
		else if ( type == LUA_TTABLE ) {
			this->RenderTableAt ( state, state.StackTop (), depth + 1 );
		}
		// Drops the entry and anything left above it, so the stack does not grow with the length
		// of the table.
		state.SetStackTop ( top );
		// In { a, nil, b } the walk renders a and stops at 2, so b is not reached. A userdata that
		// is no renderable is passed over without ending the table.
		if (( type != LUA_TUSERDATA ) && ( type != LUA_TTABLE )) return;
	}
}

//================================================================//
// KGERenderMgr: Lua
//================================================================//

//----------------------------------------------------------------//
void KGERenderMgr::RegisterClassTable ( KGELuaState& state ) {

	// The pair of nulls ends the list, so new entries go above it.
	static const luaL_Reg functions [] = {
		{ "captureGpuFrame",                _captureGpuFrame },
		{ "enableBufferedRenderState",      _enableBufferedRenderState },
		{ "getPerformance",                 _getPerformance },
		{ "getPerformanceDrawCount",        _getPerformanceDrawCount },
		{ "getPerformanceTriangleCount",    _getPerformanceTriangleCount },
		{ "getRenderTable",                 _getRenderTable },
		{ "grabNextFrame",                  _grabNextFrame },
		{ "setRenderTable",                 _setRenderTable },
		{ nullptr, nullptr },
	};
	KGELuaClass::SetFunctions ( state, functions );
}

//----------------------------------------------------------------//
// lua: KGERenderMgr.captureGpuFrame ( [ details ])
// The next frame is captured and written to a file three frames later.
int KGERenderMgr::_captureGpuFrame ( lua_State* L ) {
	KGE_LUA_SETUP_SINGLETON ( KGERenderMgr, "" )
	KGEGpuEventSink* profiler = KGEGpuEventSink::Find ();
	// Without a profiler the request is dropped silently.
	if ( profiler ) {
		profiler->RequestCapture ( state.ValueOr < bool >( 1, true ));
	}
	return 0;
}

//----------------------------------------------------------------//
// lua: KGERenderMgr.enableBufferedRenderState ( [ enable ])
int KGERenderMgr::_enableBufferedRenderState ( lua_State* L ) {
	KGE_LUA_SETUP_SINGLETON ( KGERenderMgr, "" )
	KGERenderState::EnableBufferedState ( state.ValueOr < bool >( 1, true ));
	return 0;
}

//----------------------------------------------------------------//
// lua: seconds = KGERenderMgr.getPerformance ()
int KGERenderMgr::_getPerformance ( lua_State* L ) {
	// Render sets this near its end, so a script running inside a frame reads the previous frame's
	// figure, and 1/60 during the first.
	KGE_LUA_SETUP_SINGLETON ( KGERenderMgr, "" )
	state.PushDouble ( self->mRenderDuration );
	return 1;
}

//----------------------------------------------------------------//
// lua: count = KGERenderMgr.getPerformanceDrawCount ()
int KGERenderMgr::_getPerformanceDrawCount ( lua_State* L ) {
	// Zero also when no GPU profiler exists, so it does not prove that nothing was drawn.
	KGE_LUA_SETUP_SINGLETON ( KGERenderMgr, "" )
	state.PushU32 ( self->mDrawCount );
	return 1;
}

//----------------------------------------------------------------//
// lua: count = KGERenderMgr.getPerformanceTriangleCount ()
int KGERenderMgr::_getPerformanceTriangleCount ( lua_State* L ) {
	KGE_LUA_SETUP_SINGLETON ( KGERenderMgr, "" )
	state.PushU32 ( self->mTriangleCount );
	return 1;
}

//----------------------------------------------------------------//
// lua: table = KGERenderMgr.getRenderTable ()
int KGERenderMgr::_getRenderTable ( lua_State* L ) {
	// Lua passes tables by reference: a script that edits the returned table changes what later
	// frames draw.
	KGE_LUA_SETUP_SINGLETON ( KGERenderMgr, "" )
	state.PushRef ( self->mRenderTable );
	return 1;
}

//----------------------------------------------------------------//
// lua: KGERenderMgr.grabNextFrame ( image [, callback ])
// The image is held until the grab is taken; a missing callback clears the
// stored one.
int KGERenderMgr::_grabNextFrame ( lua_State* L ) {
	KGE_LUA_SETUP_SINGLETON ( KGERenderMgr, "" )

	KGEImage* image = state.GetObjectArg < KGEImage >( 1, true );
	// With no image the call still goes through: the callback is stored and the grab requested,
	// and an image held from an earlier request stays in place.
	if ( image ) {
		self->mGrabImage.Set ( *self, image );
	}
	else if ( !state.IsOfType ( 1, LUA_TUSERDATA )) {
		KGELogMgr::LogMessage ( L, KGE_ParamTypeMismatch_DSS, 1, "userdata", KGELuaState::LuaTypeName ( lua_type ( L, 1 )));
	}

	if ( state.IsOfType ( 2, LUA_TFUNCTION )) {
		self->SetMemberRef ( state, 2, self->mGrabCallback );
	}
	else {
		self->ClearMemberRef ( self->mGrabCallback );
	}
	self->mGrabNextFrame = true;
	return 0;
}

//----------------------------------------------------------------//
// lua: KGERenderMgr.setRenderTable ( [ table ])
int KGERenderMgr::_setRenderTable ( lua_State* L ) {
	KGE_LUA_SETUP_SINGLETON ( KGERenderMgr, "" )
	self->mRenderTable.Clear ();
	// The old reference is already cleared, so nil or no argument leaves nothing to render. A walk
	// in progress keeps its table on the stack and finishes with it.
	if ( !lua_isnoneornil ( L, 1 )) {
		self->mRenderTable.HoldStrong ( state, 1 );
	}
	return 0;
}
