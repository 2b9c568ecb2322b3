#ifndef KGE_SIM_H
#define KGE_SIM_H

#include "kgecore/core/KGEEventSource.h"
#include "kgecore/core/KGEGlobals.h"
#include "kgecore/core/KGESimServices.h"
#include "kgecore/lua/KGELuaClass.h"
#include "uslscore/util/USCallback.h"
#include "uslscore/thread/USTaskThread.h"
#include "uslscore/thread/USThreadPool.h"

#include <list>

//================================================================//
// KGESim
//================================================================//
// The context's simulation. Once per host frame Update measures the real time
// that passed, lets background work finish on the main thread, runs the
// pre-step callbacks, then as many fixed steps (input, action tree, node
// updates) as its loop flags and CPU budget allow, the post-step callbacks and
// a bounded slice of Lua garbage collection. It owns the engine's two
// background task threads, started with it while there is room for their
// stacks, and its worker pool.
class KGESim :
	public KGEGlobalsFinalizer,
	public KGESimServices,
	public KGEGlobalClass < KGESim, KGEGlobalEventSource > {
public:

	enum {
		EVENT_FINALIZE,
	};

	enum {
		LOOP_STATE_RUNNING,
		LOOP_STATE_PAUSED,
		LOOP_STATE_RESET,       // the next update resets the clock
	};

	static constexpr u32 SIM_LOOP_FORCE_STEP            = 1;
	static constexpr u32 SIM_LOOP_ALLOW_BOOST           = 2;
	static constexpr u32 SIM_LOOP_ALLOW_SPIN            = 4;
	static constexpr u32 SIM_LOOP_NO_DEFICIT            = 8;
	static constexpr u32 SIM_LOOP_NO_SURPLUS            = 16;
	static constexpr u32 SIM_LOOP_LONG_DELAY            = 32;
	static constexpr u32 SIM_LOOP_RESET_CLOCK           = 64;
	static constexpr u32 SIM_LOOP_ALLOW_SOAK            = 128;

	static constexpr u32 LOOP_FLAGS_DEFAULT             = SIM_LOOP_LONG_DELAY | SIM_LOOP_ALLOW_SPIN;
	static constexpr u32 LOOP_FLAGS_FIXED               = SIM_LOOP_FORCE_STEP | SIM_LOOP_NO_DEFICIT | SIM_LOOP_NO_SURPLUS;
	static constexpr u32 LOOP_FLAGS_MULTISTEP           = SIM_LOOP_ALLOW_SPIN | SIM_LOOP_NO_SURPLUS;
	static constexpr u32 LOOP_FLAGS_SOAK                = SIM_LOOP_ALLOW_SOAK | SIM_LOOP_LONG_DELAY;

	static constexpr u32 DEFAULT_STEPS_PER_SECOND       = 60;
	static constexpr u32 DEFAULT_BOOST_THRESHOLD        = 3;
	static constexpr u32 DEFAULT_LONG_DELAY_THRESHOLD   = 10;
	static constexpr u32 DEFAULT_CPU_BUDGET             = 2;
	static constexpr u32 DEFAULT_STEP_MULTIPLIER        = 1;

	static constexpr u32 FRAME_RATE_SAMPLES             = 30;

	// The longest time a collector setting takes, in microseconds: a second
	// of collection a frame already stalls a game, and a larger value is a
	// mistake (-1 read as 4294967295 collected for half an hour a frame).
	static constexpr u32 MAX_GC_DURATION                = 1000000;

private:

	u32                     mLoopState = LOOP_STATE_RESET;
	double                  mStep = 1.0 / DEFAULT_STEPS_PER_SECOND;
	double                  mSimTime = 0.0;
	double                  mRealTime = 0.0;
	double                  mFrameTime = 0.0;
	float                   mFrameRate = 0.0f;
	float                   mFrameRateBuffer [ FRAME_RATE_SAMPLES ] = {};
	u32                     mFrameRateIdx = 0;

	// destroyed in reverse: the pool, then "Task Thread", then "IO Thread"
	USTaskThread            mDataIOThread;
	USTaskThread            mTaskThread;
	USThreadPool            mTaskPool;

	std::list < USCallback > mPreStepCallbacks;
	std::list < USCallback > mPostStepCallbacks;

	u32                     mLoopFlags = LOOP_FLAGS_DEFAULT;
	double                  mBoostThreshold = DEFAULT_BOOST_THRESHOLD;
	double                  mLongDelayThreshold = DEFAULT_LONG_DELAY_THRESHOLD;
	double                  mCpuBudget = DEFAULT_CPU_BUDGET;
	u32                     mStepMultiplier = DEFAULT_STEP_MULTIPLIER;
	double                  mTimerError = 0.0;
	double                  mLastFrameTime = 1.0 / DEFAULT_STEPS_PER_SECOND;
	// The time the collector's steps may take during an update (0: no limit);
	// the collection at the end of the update has its own, mGCConstantDuration.
	u32                     mGCFrameMaxDuration = 0;
	u32                     mGCConstantDuration = 0;

	//----------------------------------------------------------------//
	std::list < USCallback >&   CallbackList    ( bool preStep ) { return preStep ? this->mPreStepCallbacks : this->mPostStepCallbacks; }
	void            StepWithinBudget        ( double& budget, double& gap );
	double          SnapToSteps             ( double delta ) const;
	static void     SetGcDuration           ( KGELuaState& state, const char* name, u32& duration );

	//----------------------------------------------------------------//
	static int      _clearLoopFlags         ( lua_State* L );
	static int      _clearMemoryEvents      ( lua_State* L );
	static int      _crash                  ( lua_State* L );
	static int      _dumpMemoryLeaks        ( lua_State* L );
	static int      _enableMemoryTracking   ( lua_State* L );
	static int      _enterFullscreenMode    ( lua_State* L );
	static int      _exit                   ( lua_State* L );
	static int      _exitFullscreenMode     ( lua_State* L );
	static int      _forceGarbageCollection ( lua_State* L );
	static int      _framesToTime           ( lua_State* L );
	static int      _getDateTime            ( lua_State* L );
	static int      _getDeviceTime          ( lua_State* L );
	static int      _getElapsedFrames       ( lua_State* L );
	static int      _getElapsedTime         ( lua_State* L );
	static int      _getHistogram           ( lua_State* L );
	static int      _getLoopFlags           ( lua_State* L );
	static int      _getLuaObjectCount      ( lua_State* L );
	static int      _getMemoryUsage         ( lua_State* L );
	static int      _getPerformance         ( lua_State* L );
	static int      _getStep                ( lua_State* L );
	static int      _openWindow             ( lua_State* L );
	static int      _pauseTimer             ( lua_State* L );
	static int      _profileEnterScope      ( lua_State* L );
	static int      _profileGetDuration     ( lua_State* L );
	static int      _profileLeaveScope      ( lua_State* L );
	static int      _reportHistogram        ( lua_State* L );
	static int      _reportLeaks            ( lua_State* L );
	static int      _setBoostThreshold      ( lua_State* L );
	static int      _setCpuBudget           ( lua_State* L );
	static int      _setGcConstantDuration  ( lua_State* L );
	static int      _setGcFrameMaxDuration  ( lua_State* L );
	static int      _setHistogramEnabled    ( lua_State* L );
	static int      _setLeakTrackingEnabled ( lua_State* L );
	static int      _setLongDelayThreshold  ( lua_State* L );
	static int      _setLoopFlags           ( lua_State* L );
	static int      _setLuaAllocLogEnabled  ( lua_State* L );
	static int      _setStep                ( lua_State* L );
	static int      _setStepMultiplier      ( lua_State* L );
	static int      _setTimerError          ( lua_State* L );
	static int      _setTraceback           ( lua_State* L );
	static int      _timeToFrames           ( lua_State* L );

public:

	KGE_LUA_SINGLETON_CLASS ( KGESim )

	//----------------------------------------------------------------//
	bool            AddUpdateCallback       ( bool preStep, USCallback::Func func, void* userData );
	double          MeasureFrameDelta       ();
	bool            RemoveUpdateCallback    ( bool preStep, USCallback::Func func );
	// False, changing nothing, for a step that is not a positive finite number.
	bool            SetStep                 ( double step );
	double          Step                    ( double step, u32 count );
	void            Update                  ();

	void            Pause                   ( bool pause );
	void            ClearLoopFlags          ( u32 mask ) { this->mLoopFlags &= ~mask; }
	void            SetLoopFlags            ( u32 mask ) { this->mLoopFlags |= mask; }

	USTaskThread&   GetDataIOThread         () override { return this->mDataIOThread; }
	USTaskThread&   GetTaskThread           () override { return this->mTaskThread; }
	USThreadPool&   GetTaskPool             () { return this->mTaskPool; }

	float           GetFrameRate            () const { return this->mFrameRate; }
	u32             GetFrameRateIndex       () const { return this->mFrameRateIdx; }
	double          GetLastFrameTime        () const { return this->mLastFrameTime; }
	u32             GetLoopFlags            () const { return this->mLoopFlags; }
	u32             GetLoopState            () const { return this->mLoopState; }
	double          GetRealTime             () const { return this->mRealTime; }
	double          GetSimTime              () const override { return this->mSimTime; }
	double          GetStep                 () const { return this->mStep; }

	void            SetBoostThreshold       ( double steps ) { this->mBoostThreshold = steps; }
	void            SetCpuBudget            ( double steps ) { this->mCpuBudget = steps; }
	void            SetLongDelayThreshold   ( double steps ) { this->mLongDelayThreshold = steps; }
	void            SetStepMultiplier       ( u32 count ) { this->mStepMultiplier = count; }
	void            SetTimerError           ( double fraction ) { this->mTimerError = fraction; }

	void            OnGlobalsFinalize       () override;
	void            RegisterClassTable      ( KGELuaState& state ) override;

	                KGESim                  ();
	                ~KGESim                 () override;
};

#endif
