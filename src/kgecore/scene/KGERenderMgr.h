#ifndef KGE_RENDER_MGR_H
#define KGE_RENDER_MGR_H

#include "kgecore/lua/KGELuaClass.h"
#include "uslscore/thread/USTaskThread.h"
#include "uslscore/util/USCallback.h"

#include <list>

class KGEImage;

//================================================================//
// KGERenderMgr
//================================================================//
// Draws one frame: times it, runs the native pre-render callbacks, clears
// the device's targets, renders every renderable of the Lua render table in
// table order, flushes the device, takes a requested frame grab and runs
// the post-render callbacks. Keeps the frame clock other classes read and
// the "RenderTask" thread whose finished tasks it publishes each frame.
class KGERenderMgr :
	public KGEGlobalClass < KGERenderMgr, KGELuaObject > {
public:

	// Nested render tables deeper than this are taken for a table that
	// contains itself: the walk stops there with an error.
	static constexpr u32 MAX_TABLE_DEPTH = 64;

private:

	USTaskThread                    mRenderTaskThread;
	bool                            mGrabNextFrame = false;
	KGELuaSharedPtr < KGEImage >    mGrabImage;         // held until the grab is taken
	u32                             mDrawCount = 0;
	u32                             mTriangleCount = 0;
	KGELuaMemberRef                 mGrabCallback;
	u32                             mRenderCounter = 0;
	KGELuaRef                       mRenderTable;
	std::list < USCallback >        mPreRenderCallbacks;
	std::list < USCallback >        mPostRenderCallbacks;
	double                          mLastFrameTime = 0.0;
	double                          mFrameDelta = 1.0 / 60.0;
	double                          mRenderTime = 0.0;
	double                          mRenderDuration = 1.0 / 60.0;

	//----------------------------------------------------------------//
	std::list < USCallback >& Callbacks     ( bool pre ) { return pre ? this->mPreRenderCallbacks : this->mPostRenderCallbacks; }
	void            GrabFrame               ();
	void            RenderTableAt           ( KGELuaState& state, int index, u32 depth );

	//----------------------------------------------------------------//
	static int      _captureGpuFrame        ( lua_State* L );
	static int      _enableBufferedRenderState ( lua_State* L );
	static int      _getPerformance         ( lua_State* L );
	static int      _getPerformanceDrawCount ( lua_State* L );
	static int      _getPerformanceTriangleCount ( lua_State* L );
	static int      _getRenderTable         ( lua_State* L );
	static int      _grabNextFrame          ( lua_State* L );
	static int      _setRenderTable         ( lua_State* L );

public:

	KGE_LUA_SINGLETON_CLASS ( KGERenderMgr )

	//----------------------------------------------------------------//
	bool            AddRenderCallback       ( bool pre, USCallback::Func func, void* userData );
	double          GetFrameDelta           () const { return this->mFrameDelta; }
	u32             GetRenderCounter        () const { return this->mRenderCounter; }
	double          GetRenderDuration       () const { return this->mRenderDuration; }
	USTaskThread&   GetRenderTaskThread     () { return this->mRenderTaskThread; }
	double          GetRenderTime           () const { return this->mRenderTime; }
	bool            RemoveRenderCallback    ( bool pre, USCallback::Func func );
	void            Render                  ();
	void            RenderTable             ( KGELuaState& state, int index );

	void            RegisterClassTable      ( KGELuaState& state ) override;

	                KGERenderMgr            ();
	                ~KGERenderMgr           () override;
};

#endif
