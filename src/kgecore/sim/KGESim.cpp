#include "kgecore/sim/KGEActionMgr.h"
#include "kgecore/sim/KGEDataIOAction.h"
#include "kgecore/data/KGECurlMultiMgr.h"
#include "kgecore/input/KGEInputMgr.h"
#include "kgecore/core/KGELogMgr.h"
#include "kgecore/lua/KGEDefaultArgs.h"
#include "kgecore/lua/KGELuaRuntime.h"
#include "kgecore/node/KGENodeMgr.h"
#include "kgecore/sim/KGESim.h"
#include "kgecore/core/KGEHostCallbacks.h"
#include "uslscore/system/USClock.h"
#include "uslscore/system/USProcessMemory.h"
#include "uslscore/profile/USProfileReport.h"
#include "uslscore/profile/USProfiler.h"
#include "uslscore/thread/USThread.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <ctime>

namespace {

// Soaking stops once less than this much of the soak time is left.
constexpr double SOAK_MARGIN_SECONDS = 0.002;

} // namespace

//================================================================//
// KGESim
//================================================================//

//----------------------------------------------------------------//
// One entry per function and list; the user data is not compared.
bool KGESim::AddUpdateCallback ( bool preStep, USCallback::Func func, void* userData ) {

	std::list < USCallback >& callbacks = this->CallbackList ( preStep );
	for ( const USCallback& callback : callbacks ) {
		if ( callback.mFunc == func ) return false;
	}
	callbacks.push_back ( USCallback ( func, userData ));
	return true;
}

//----------------------------------------------------------------//
KGESim::KGESim () :
	mDataIOThread ( "IO Thread", false ),
	mTaskThread ( "Task Thread", false ),
	mTaskPool ( USThreadPool::GetWorkerCount ( USThreadPool::GetProcessorCount ()), "Task Mgr.", false ) {

	RTTI_BEGIN
		RTTI_EXTEND ( KGEGlobalEventSource )
	RTTI_END
	KGESimServices::SetFinder ([]() -> KGESimServices* { return KGESim::Find (); });
	this->mDataIOThread.StartThread ();
	this->mTaskThread.StartThread ();

	// the first frame delta is measured from construction
	this->mFrameTime = USClock::GetSeconds ();
}

//----------------------------------------------------------------//
KGESim::~KGESim () {
	this->mPostStepCallbacks.clear ();
	this->mPreStepCallbacks.clear ();
}

//----------------------------------------------------------------//
// A delta of 0 or less adds no frame-rate sample.
double KGESim::MeasureFrameDelta () {

	double now = USClock::GetSeconds ();
	double delta = now - this->mFrameTime;
	this->mFrameTime = now;

	if ( delta > 0.0 ) {
		this->mFrameRateBuffer [ this->mFrameRateIdx ] = ( float )( 1.0 / delta );
		this->mFrameRateIdx = ( this->mFrameRateIdx + 1 ) % FRAME_RATE_SAMPLES;

		float sum = 0.0f;
		for ( float sample : this->mFrameRateBuffer ) {
			sum += sample;
		}
		this->mFrameRate = sum / ( float )FRAME_RATE_SAMPLES;
	}
	return delta;
}

//----------------------------------------------------------------//
// The context ends: the saves asked for, by the listener too, are written
// while everything still stands.
void KGESim::OnGlobalsFinalize () {

	KGELuaStateGuard state = KGELuaRuntime::OpenScopedState ();
	if ( !state.IsNull () && this->PushListener ( EVENT_FINALIZE, state )) {
		state.DebugCall ( 0, 0, "KGESim's finalize listener" );
	}
	KGEDataIOAction::WriteAskedSaves ();
}

//----------------------------------------------------------------//
// Resuming goes through the reset state, so the paused time is dropped.
void KGESim::Pause ( bool pause ) {

	if ( pause ) {
		this->mLoopState = LOOP_STATE_PAUSED;
	}
	else if ( this->mLoopState == LOOP_STATE_PAUSED ) {
		this->mLoopState = LOOP_STATE_RESET;
	}
}

//----------------------------------------------------------------//
bool KGESim::RemoveUpdateCallback ( bool preStep, USCallback::Func func ) {

	std::list < USCallback >& callbacks = this->CallbackList ( preStep );
	auto it = std::find_if ( callbacks.begin (), callbacks.end (), [ func ]( const USCallback& callback ) { return callback.mFunc == func; });
	if ( it == callbacks.end ()) return false;
	callbacks.erase ( it );
	return true;
}

//----------------------------------------------------------------//
// The step also sets the host's frame period, so only a positive finite
// step is taken; an unchanged one calls nothing.
bool KGESim::SetStep ( double step ) {

	if ( !( step > 0.0 ) || !std::isfinite ( step )) return false;
	if ( step == this->mStep ) return true;

	this->mStep = step;
	KGEHostCallbacks::SimStepChangedFunc changed = KGEHostCallbacks::Get ().mSimStepChanged;
	if ( changed ) {
		changed ( step );
	}
	return true;
}

//----------------------------------------------------------------//
// A delta within the timer error of a whole number of steps becomes exactly
// that number of steps.
double KGESim::SnapToSteps ( double delta ) const {

	if ( this->mTimerError == 0.0 ) return delta;

	double steps = delta / this->mStep;
	double whole = floor ( steps );
	double fraction = steps - whole;

	if ( fraction <= this->mTimerError ) return whole * this->mStep;
	if ( fraction >= ( 1.0 - this->mTimerError )) return ( whole + 1.0 ) * this->mStep;
	return delta;
}

//----------------------------------------------------------------//
// Each step replays the queued input, runs the action tree and then the
// scheduled node updates.
double KGESim::Step ( double step, u32 count ) {

	double start = USClock::GetSeconds ();
	float actionStep = ( float )step;

	for ( u32 i = 0; i < count; ++i ) {

		KGEInputMgr* inputMgr = KGEGlobals::Get < KGEInputMgr >();
		if ( inputMgr ) {
			inputMgr->Update ();
		}

		KGEActionMgr* actionMgr = KGEGlobals::Get < KGEActionMgr >();
		if ( actionMgr ) {
			actionMgr->Update ( actionStep );
		}

		KGENodeMgr* nodeMgr = KGEGlobals::Get < KGENodeMgr >();
		if ( nodeMgr ) {
			nodeMgr->OnUpdate ();
		}

		this->mSimTime += step;
	}
	return USClock::GetSeconds () - start;
}

//----------------------------------------------------------------//
void KGESim::StepWithinBudget ( double& budget, double& gap ) {
	budget -= this->Step ( this->mStep, this->mStepMultiplier );
	gap -= this->mStep * this->mStepMultiplier;
}

//----------------------------------------------------------------//
void KGESim::Update () {

	// The collector's steps during the frame are held to the frame's limit.
	KGELuaRuntime* runtime = KGELuaRuntime::FindOpen ();
	if ( runtime ) {
		runtime->SetGCProfilingEnabled ( true );
		runtime->SetGCStepTimeLimit ( this->mGCFrameMaxDuration );
	}

	double start = USClock::GetSeconds ();
	double delta = this->MeasureFrameDelta ();

	// background HTTP transfers move on every frame, paused or not
	KGECurlMultiMgr* transfers = KGEGlobals::Find < KGECurlMultiMgr >();
	if ( transfers ) {
		transfers->Process ();
	}

	this->mDataIOThread.Publish ();
	this->mTaskThread.Publish ();

	USCallback::InvokeAll ( this->mPreStepCallbacks );

	this->mRealTime += this->SnapToSteps ( delta );

	if ( this->mLoopState == LOOP_STATE_PAUSED ) {
		if ( runtime ) {
			runtime->SetGCStepTimeLimit ( 0 );
		}
		return;
	}

	if ( this->mLoopFlags & SIM_LOOP_RESET_CLOCK ) {
		this->mLoopFlags &= ~SIM_LOOP_RESET_CLOCK;
		this->mLoopState = LOOP_STATE_RESET;
	}

	double budget = this->mCpuBudget * this->mStep;

	if ( this->mLoopState == LOOP_STATE_RESET ) {
		this->mRealTime = this->mSimTime;
		this->mLoopState = LOOP_STATE_RUNNING;
		budget -= this->Step ( 0.0, 1 );
	}

	double gap = this->mRealTime - this->mSimTime;

	if (( this->mLoopFlags & SIM_LOOP_LONG_DELAY ) && ( gap > ( this->mLongDelayThreshold * this->mStep ))) {
		budget -= this->Step ( this->mStep, 1 );
		this->mRealTime = this->mSimTime;
		gap = 0.0;
	}

	if (( this->mLoopFlags & SIM_LOOP_ALLOW_BOOST ) && ( gap > ( this->mBoostThreshold * this->mStep ))) {
		// one step as long as the whole gap, outside the budget
		this->Step ( gap, 1 );
	}
	else {
		if (( this->mLoopFlags & SIM_LOOP_FORCE_STEP ) || (( gap >= this->mStep ) && ( budget > 0.0 ))) {
			this->StepWithinBudget ( budget, gap );
		}

		if ( this->mLoopFlags & SIM_LOOP_ALLOW_SPIN ) {
			while (( gap >= this->mStep ) && ( budget > 0.0 )) {
				this->StepWithinBudget ( budget, gap );
			}
		}

		if ( this->mLoopFlags & SIM_LOOP_ALLOW_SOAK ) {
			double soakStart = USClock::GetSeconds ();
			double soak = budget - this->mStep;
			while (( soak - ( USClock::GetSeconds () - soakStart )) > SOAK_MARGIN_SECONDS ) {
				USThread::Sleep ( true );
			}
		}
	}

	if (( this->mLoopFlags & SIM_LOOP_NO_DEFICIT ) && (( this->mRealTime - this->mSimTime ) >= this->mStep )) {
		this->mRealTime = this->mSimTime;
	}

	if (( this->mLoopFlags & SIM_LOOP_NO_SURPLUS ) && ( this->mSimTime > this->mRealTime )) {
		this->mRealTime = this->mSimTime;
	}

	this->mLastFrameTime = USClock::GetSeconds () - start;

	USCallback::InvokeAll ( this->mPostStepCallbacks );

	if ( runtime ) {
		runtime->CollectGarbage (( s32 )this->mGCConstantDuration );
		runtime->SetGCStepTimeLimit ( 0 );
	}
}

//================================================================//
// KGESim: Lua
//================================================================//

//----------------------------------------------------------------//
void KGESim::RegisterClassTable ( KGELuaState& state ) {

	static const struct {
		const char*     mName;
		u32             mValue;
	} constants [] = {
		{ "EVENT_FINALIZE",                 EVENT_FINALIZE },
		{ "SIM_LOOP_FORCE_STEP",            SIM_LOOP_FORCE_STEP },
		{ "SIM_LOOP_ALLOW_BOOST",           SIM_LOOP_ALLOW_BOOST },
		{ "SIM_LOOP_ALLOW_SPIN",            SIM_LOOP_ALLOW_SPIN },
		{ "SIM_LOOP_NO_DEFICIT",            SIM_LOOP_NO_DEFICIT },
		{ "SIM_LOOP_NO_SURPLUS",            SIM_LOOP_NO_SURPLUS },
		{ "SIM_LOOP_RESET_CLOCK",           SIM_LOOP_RESET_CLOCK },
		{ "SIM_LOOP_ALLOW_SOAK",            SIM_LOOP_ALLOW_SOAK },
		{ "LOOP_FLAGS_DEFAULT",             LOOP_FLAGS_DEFAULT },
		{ "LOOP_FLAGS_FIXED",               LOOP_FLAGS_FIXED },
		{ "LOOP_FLAGS_MULTISTEP",           LOOP_FLAGS_MULTISTEP },
		{ "LOOP_FLAGS_SOAK",                LOOP_FLAGS_SOAK },
		{ "DEFAULT_STEPS_PER_SECOND",       DEFAULT_STEPS_PER_SECOND },
		{ "DEFAULT_BOOST_THRESHOLD",        DEFAULT_BOOST_THRESHOLD },
		{ "DEFAULT_LONG_DELAY_THRESHOLD",   DEFAULT_LONG_DELAY_THRESHOLD },
		{ "DEFAULT_CPU_BUDGET",             DEFAULT_CPU_BUDGET },
		{ "DEFAULT_STEP_MULTIPLIER",        DEFAULT_STEP_MULTIPLIER },
	};
	for ( const auto& constant : constants ) {
		state.SetConstant ( -1, constant.mName, constant.mValue );
	}

	static const luaL_Reg functions [] = {
		{ "clearLoopFlags",             _clearLoopFlags },
		{ "crash",                      _crash },
		{ "exit",                       _exit },
		{ "enterFullscreenMode",        _enterFullscreenMode },
		{ "exitFullscreenMode",         _exitFullscreenMode },
		{ "forceGarbageCollection",     _forceGarbageCollection },
		{ "setGcFrameMaxDuration",      _setGcFrameMaxDuration },
		{ "setGcConstantDuration",      _setGcConstantDuration },
		{ "framesToTime",               _framesToTime },
		{ "getDeviceTime",              _getDeviceTime },
		{ "getElapsedFrames",           _getElapsedFrames },
		{ "getElapsedTime",             _getElapsedTime },
		{ "getHistogram",               _getHistogram },
		{ "getLoopFlags",               _getLoopFlags },
		{ "getLuaObjectCount",          _getLuaObjectCount },
		{ "getMemoryUsage",             _getMemoryUsage },
		{ "getPerformance",             _getPerformance },
		{ "getStep",                    _getStep },
		{ "getDateTime",                _getDateTime },
		{ "openWindow",                 _openWindow },
		{ "pauseTimer",                 _pauseTimer },
		{ "reportHistogram",            _reportHistogram },
		{ "reportLeaks",                _reportLeaks },
		{ "setBoostThreshold",          _setBoostThreshold },
		{ "setCpuBudget",               _setCpuBudget },
		{ "setHistogramEnabled",        _setHistogramEnabled },
		{ "setLeakTrackingEnabled",     _setLeakTrackingEnabled },
		{ "setListener",                &KGEGlobalEventSource::_setListenerOf < KGESim > },
		{ "setLongDelayThreshold",      _setLongDelayThreshold },
		{ "setLoopFlags",               _setLoopFlags },
		{ "setLuaAllocLogEnabled",      _setLuaAllocLogEnabled },
		{ "setStep",                    _setStep },
		{ "setStepMultiplier",          _setStepMultiplier },
		{ "setTimerError",              _setTimerError },
		{ "setTraceback",               _setTraceback },
		{ "timeToFrames",               _timeToFrames },
		{ "profileEnterScope",          _profileEnterScope },
		{ "profileLeaveScope",          _profileLeaveScope },
		{ "profileGetDuration",         _profileGetDuration },
		{ "enableMemoryTracking",       _enableMemoryTracking },
		{ "clearMemoryEvents",          _clearMemoryEvents },
		{ "dumpMemoryLeaks",            _dumpMemoryLeaks },
		{ nullptr, nullptr },
	};
	KGELuaClass::SetFunctions ( state, functions );
}

//----------------------------------------------------------------//
// lua: KGESim.clearLoopFlags ( [ mask ])
// A mask that is no finite number reads as the default, all the flags.
int KGESim::_clearLoopFlags ( lua_State* L ) {
	KGE_LUA_SETUP_SINGLETON ( KGESim, "" )
	self->ClearLoopFlags ( KGEDefaultArgs::Number < u32 >( state, 1, 0xffffffff ));
	return 0;
}

//----------------------------------------------------------------//
// lua: KGESim.clearMemoryEvents ()
int KGESim::_clearMemoryEvents ( lua_State* L ) {
	KGE_LUA_SETUP_SINGLETON ( KGESim, "" )
	return 0;
}

//----------------------------------------------------------------//
// lua: KGESim.crash ()
// Ends the process at once, without exit handlers.
int KGESim::_crash ( lua_State* L ) {
	KGE_LUA_SETUP_SINGLETON ( KGESim, "" )

	abort ();
}

//----------------------------------------------------------------//
// lua: KGESim.dumpMemoryLeaks ( fileName )
// This build tracks no memory: no file is written, and the log says so.
int KGESim::_dumpMemoryLeaks ( lua_State* L ) {
	KGE_LUA_SETUP_SINGLETON ( KGESim, "S" )
	KGELogMgr::Log ( KGELogMgr::LOG_WARNING, "KGESim.dumpMemoryLeaks: this build tracks no memory; '%s' is not written",
		state.ValueOr < const char* >( 1, "" ));
	return 0;
}

//----------------------------------------------------------------//
// lua: KGESim.enableMemoryTracking ( [ enable, ... ])
int KGESim::_enableMemoryTracking ( lua_State* L ) {
	KGE_LUA_SETUP_SINGLETON ( KGESim, "" )
	return 0;
}

//----------------------------------------------------------------//
// lua: KGESim.enterFullscreenMode ( [ gameMode ])
int KGESim::_enterFullscreenMode ( lua_State* L ) {
	KGE_LUA_SETUP_SINGLETON ( KGESim, "" )

	KGEHostCallbacks::EnterFullscreenFunc enter = KGEHostCallbacks::Get ().mEnterFullscreen;
	if ( enter ) {
		enter ( state.ValueOr < bool >( 1, false ));
	}
	return 0;
}

//----------------------------------------------------------------//
// lua: KGESim.exit ()
// Ends the process normally: exit handlers run.
int KGESim::_exit ( lua_State* L ) {
	KGE_LUA_SETUP_SINGLETON ( KGESim, "" )

	exit ( 0 );
}

//----------------------------------------------------------------//
// lua: KGESim.exitFullscreenMode ()
int KGESim::_exitFullscreenMode ( lua_State* L ) {
	KGE_LUA_SETUP_SINGLETON ( KGESim, "" )

	KGEHostCallbacks::ExitFullscreenFunc leave = KGEHostCallbacks::Get ().mExitFullscreen;
	if ( leave ) {
		leave ();
	}
	return 0;
}

//----------------------------------------------------------------//
// lua: KGESim.forceGarbageCollection ()
// Nodes held only by the node manager's list are released first.
int KGESim::_forceGarbageCollection ( lua_State* L ) {
	KGE_LUA_SETUP_SINGLETON ( KGESim, "" )

	KGENodeMgr* nodeMgr = KGEGlobals::FindCached < KGENodeMgr >();
	if ( nodeMgr ) {
		nodeMgr->OnUpdate ();
	}
	KGELuaRuntime* runtime = KGELuaRuntime::FindOpen ();
	if ( runtime ) {
		runtime->ForceFullCollect ();
	}
	return 0;
}

//----------------------------------------------------------------//
// lua: time = KGESim.framesToTime ( frames )
int KGESim::_framesToTime ( lua_State* L ) {
	KGE_LUA_SETUP_SINGLETON ( KGESim, "N" )
	state.PushDouble ( state.ValueOr < float >( 1, 0.0f ) * self->mStep );
	return 1;
}

//----------------------------------------------------------------//
// lua: day, month, year, hour, minute, second = KGESim.getDateTime ()
int KGESim::_getDateTime ( lua_State* L ) {
	KGE_LUA_SETUP_SINGLETON ( KGESim, "" )

	time_t now = time ( nullptr );
	tm local = *localtime ( &now );

	state.PushInt ( local.tm_mday );
	state.PushInt ( local.tm_mon + 1 );
	state.PushInt ( local.tm_year + 1900 );
	state.PushInt ( local.tm_hour );
	state.PushInt ( local.tm_min );
	state.PushInt ( local.tm_sec );
	return 6;
}

//----------------------------------------------------------------//
// lua: seconds = KGESim.getDeviceTime ()
int KGESim::_getDeviceTime ( lua_State* L ) {
	KGE_LUA_SETUP_SINGLETON ( KGESim, "" )

	state.PushDouble ( USClock::GetSeconds ());
	return 1;
}

//----------------------------------------------------------------//
// lua: frames = KGESim.getElapsedFrames ()
// The simulation time over the step: a fractional number, which the
// rounding of the steps' sum keeps off their count (97.999999999999943
// after 98 steps), so frames % 15 == 0 almost never holds; round it first
// (math.floor ( frames + 0.5 )).
int KGESim::_getElapsedFrames ( lua_State* L ) {
	KGE_LUA_SETUP_SINGLETON ( KGESim, "" )
	state.PushDouble ( self->mSimTime / self->mStep );
	return 1;
}

//----------------------------------------------------------------//
// lua: seconds = KGESim.getElapsedTime ()
int KGESim::_getElapsedTime ( lua_State* L ) {
	KGE_LUA_SETUP_SINGLETON ( KGESim, "" )
	state.PushDouble ( self->mSimTime );
	return 1;
}

//----------------------------------------------------------------//
// lua: histogram = KGESim.getHistogram ()
int KGESim::_getHistogram ( lua_State* L ) {
	KGE_LUA_SETUP_SINGLETON ( KGESim, "" )

	KGELuaRuntime* runtime = KGELuaRuntime::FindOpen ();
	if ( !runtime ) return 0;
	runtime->PushHistogram ( state );
	return 1;
}

//----------------------------------------------------------------//
// lua: flags = KGESim.getLoopFlags ()
int KGESim::_getLoopFlags ( lua_State* L ) {
	KGE_LUA_SETUP_SINGLETON ( KGESim, "" )
	state.PushU32 ( self->mLoopFlags );
	return 1;
}

//----------------------------------------------------------------//
// lua: count = KGESim.getLuaObjectCount ()
int KGESim::_getLuaObjectCount ( lua_State* L ) {
	KGE_LUA_SETUP_SINGLETON ( KGESim, "" )

	KGELuaRuntime* runtime = KGEGlobals::Find < KGELuaRuntime >();
	state.PushInt ( runtime ? runtime->GetObjectCount () : 0 );
	return 1;
}

//----------------------------------------------------------------//
// lua: usage = KGESim.getMemoryUsage ( [ unit ])
// The unit's first letter picks bytes, kibibytes or mebibytes; the system
// figures read -1 when the system gives none.
int KGESim::_getMemoryUsage ( lua_State* L ) {
	KGE_LUA_SETUP_SINGLETON ( KGESim, "" )

	double divisor = 1.0;
	const char* unit = state.ValueOr < const char* >( 1, "" );
	switch ( unit [ 0 ]) {
		case 'k': case 'K': divisor = 1024.0; break;
		case 'm': case 'M': divisor = 1024.0 * 1024.0; break;
	}

	KGELuaRuntime* runtime = KGELuaRuntime::FindOpen ();
	u64 luaBytes = runtime ? ( u64 )runtime->GetAllocatedBytes () : 0;
	double gcBytes = 0.0;
	if ( runtime ) {
		lua_State* main = runtime->GetMainState ();
		gcBytes = ( double )lua_gc ( main, LUA_GCCOUNT, 0 ) * 1024.0 + ( double )lua_gc ( main, LUA_GCCOUNTB, 0 );
	}
	// texture bytes are counted by the graphics device, which this build lacks
	u64 textureBytes = 0;

	double virtualBytes = -1.0;
	double residentBytes = -1.0;
	double availableBytes = -1.0;
	u64 first;
	u64 second;
	if ( USProcessMemory::ReadProcessCounters ( first, second )) {
		virtualBytes = ( double )first / divisor;
		residentBytes = ( double )second / divisor;
	}
	if ( USProcessMemory::ReadAvailableMemory ( first )) {
		availableBytes = ( double )first / divisor;
	}

	lua_newtable ( L );
	const struct {
		const char*     mName;
		double          mValue;
	} fields [] = {
		{ "lua",            ( double )luaBytes / divisor },
		{ "_luagc_count",   gcBytes / divisor },
		{ "texture",        ( double )textureBytes / divisor },
		{ "_sys_vs",        virtualBytes },
		{ "_sys_rss",       residentBytes },
		{ "_sys_avail",     availableBytes },
		{ "total",          ( double )( u32 )( luaBytes + textureBytes ) / divisor },
	};
	for ( const auto& field : fields ) {
		state.PushDouble ( field.mValue );
		lua_setfield ( L, -2, field.mName );
	}
	return 1;
}

//----------------------------------------------------------------//
// lua: frameRate, lastFrameTime = KGESim.getPerformance ()
int KGESim::_getPerformance ( lua_State* L ) {
	KGE_LUA_SETUP_SINGLETON ( KGESim, "" )
	state.PushFloat ( self->mFrameRate );
	state.PushDouble ( self->mLastFrameTime );
	return 2;
}

//----------------------------------------------------------------//
// lua: seconds = KGESim.getStep ()
int KGESim::_getStep ( lua_State* L ) {
	KGE_LUA_SETUP_SINGLETON ( KGESim, "" )
	state.PushDouble ( self->mStep );
	return 1;
}

//----------------------------------------------------------------//
// lua: KGESim.openWindow ( title, [ width, height ])
// The view takes the window's size; the host opens the window.
int KGESim::_openWindow ( lua_State* L ) {
	KGE_LUA_SETUP_SINGLETON ( KGESim, "S" )
	if ( !KGENumberArgs::AreFinite ( state, 2, 3 )) return 0;

	u32 width = state.ValueOr < u32 >( 2, 320 );
	u32 height = state.ValueOr < u32 >( 3, 480 );
	KGEHostCallbacks::OpenWindowFunc open = KGEHostCallbacks::Get ().mOpenWindow;
	if ( open ) {
		open ( state.ValueOr < const char* >( 1, "" ), ( int )width, ( int )height );
	}
	return 0;
}

//----------------------------------------------------------------//
// lua: KGESim.pauseTimer ( [ pause ])
int KGESim::_pauseTimer ( lua_State* L ) {
	KGE_LUA_SETUP_SINGLETON ( KGESim, "" )
	self->Pause ( state.ValueOr < bool >( 1, true ));
	return 0;
}

//----------------------------------------------------------------//
// lua: KGESim.profileEnterScope ( name )
int KGESim::_profileEnterScope ( lua_State* L ) {
	KGE_LUA_SETUP_SINGLETON ( KGESim, "S" )
	USProfiler::Get ().EnterScope ( USHashedString ( state.ValueOr < const char* >( 1, "" )));
	return 0;
}

//----------------------------------------------------------------//
// lua: durations = KGESim.profileGetDuration ()
// name -> microseconds of every entry of every report; empty while
// profiling is off.
int KGESim::_profileGetDuration ( lua_State* L ) {
	KGE_LUA_SETUP_SINGLETON ( KGESim, "" )

	lua_newtable ( L );

	USProfiler& profiler = USProfiler::Get ();
	u32 count = profiler.GetNumProfileReports ();
	for ( u32 i = 0; i < count; ++i ) {
		USProfileReport* report = profiler.LockProfileReport ( i );
		if ( !report ) continue;
		report->VisitEntries ([]( USProfileEntryBase& entry, void* userData ) -> u32 {
			lua_State* target = static_cast < lua_State* >( userData );
			lua_pushnumber ( target, static_cast < USProfileEntry& >( entry ).mTotal );
			lua_setfield ( target, -2, entry.mName.GetText ());
			return USProfileReportBase::VISIT_CONTINUE;
		}, L );
		profiler.UnlockProfileReport ( i );
	}
	return 1;
}

//----------------------------------------------------------------//
// lua: KGESim.profileLeaveScope ( name )
int KGESim::_profileLeaveScope ( lua_State* L ) {
	KGE_LUA_SETUP_SINGLETON ( KGESim, "S" )
	USProfiler::Get ().LeaveScope ( USHashedString ( state.ValueOr < const char* >( 1, "" )));
	return 0;
}

//----------------------------------------------------------------//
// lua: KGESim.reportHistogram ()
int KGESim::_reportHistogram ( lua_State* L ) {
	KGE_LUA_SETUP_SINGLETON ( KGESim, "" )

	KGELuaRuntime* runtime = KGELuaRuntime::FindOpen ();
	KGELogMgr* logMgr = KGEGlobals::Find < KGELogMgr >();
	if ( runtime ) {
		runtime->ReportHistogram ( logMgr ? logMgr->GetFile () : nullptr );
	}
	return 0;
}

//----------------------------------------------------------------//
// lua: KGESim.reportLeaks ( [ clearAfter, showReferences ])
int KGESim::_reportLeaks ( lua_State* L ) {
	KGE_LUA_SETUP_SINGLETON ( KGESim, "" )

	KGELuaRuntime* runtime = KGELuaRuntime::FindOpen ();
	KGELogMgr* logMgr = KGEGlobals::Find < KGELogMgr >();
	if ( !runtime ) return 0;

	runtime->ReportLeaks ( logMgr ? logMgr->GetFile () : nullptr, state.ValueOr < bool >( 2, true ));
	if ( state.ValueOr < bool >( 1, false )) {
		runtime->ClearAllocTracebacks ();
	}
	return 0;
}

//----------------------------------------------------------------//
// lua: KGESim.setBoostThreshold ( [ steps ])
// Steps that are no finite number read as the default, 3.
int KGESim::_setBoostThreshold ( lua_State* L ) {
	KGE_LUA_SETUP_SINGLETON ( KGESim, "" )
	self->mBoostThreshold = KGEDefaultArgs::Number < double >( state, 1, DEFAULT_BOOST_THRESHOLD );
	return 0;
}

//----------------------------------------------------------------//
// lua: KGESim.setCpuBudget ( [ steps ])
// Steps that are no finite number read as the default, 2.
int KGESim::_setCpuBudget ( lua_State* L ) {
	KGE_LUA_SETUP_SINGLETON ( KGESim, "" )
	self->mCpuBudget = KGEDefaultArgs::Number < u32 >( state, 1, DEFAULT_CPU_BUDGET );
	return 0;
}

//----------------------------------------------------------------//
// lua: KGESim.setGcConstantDuration ( [ microseconds ])
// Default 0: no collection at the end of an update. Otherwise, after the
// update's steps and callbacks, the collector works this long, one unit of
// work at least (a unit can run past the time by what it takes). Work done
// there is work the allocations of later frames need not start: a game with
// time to spare at the end of its frames (a fixed 60 Hz loop with idle time)
// gives the collector a slice of it, and the steps during its frames come more
// rarely. What it costs: the whole slice at every update, needed or not, for
// the collector starts the next cycle as soon as one ends, whatever the pause
// (collectgarbage ( "setpause" )) says (a pause below 100 collects as one of
// 100; collectgarbage ( "setstepmul" ) is the setting that makes the collector
// work harder); a game whose heap is small or whose frames allocate little
// pays it for nothing. One game found that a 1 ms slice halved its heap and
// doubled its update's median time (0.6 ms to 1.2 ms). With 2.1 MiB of
// short-lived tables a frame among 10,000 moving props and the steps of an
// update limited to 1 ms, 2 ms at the end brought the heap's peak from 23 MiB
// to 13 MiB (303 cycles in 600 frames instead of 99) and the 99th percentile
// of the frames' main-thread CPU time from 56-84 ms to 37-41 ms, those 2 ms
// included. From 0 to 1000000 (one second); anything else is logged and
// refused, the setting kept.
int KGESim::_setGcConstantDuration ( lua_State* L ) {
	KGE_LUA_SETUP_SINGLETON ( KGESim, "" )
	SetGcDuration ( state, "setGcConstantDuration", self->mGCConstantDuration );
	return 0;
}

//----------------------------------------------------------------//
// lua: KGESim.setGcFrameMaxDuration ( [ microseconds ])
// Default 0: no limit. The collector steps whenever the bytes allocated pass
// its threshold, and an ordinary step works until it has paid off its debt
// (the bytes allocated past the threshold that earlier steps have not paid
// for) times the step multiplier (collectgarbage ( "setstepmul" ), 200 by
// default), at least 2,000 units of work, whatever that costs: collection
// keeps up with allocation and every cycle ends. So one large allocation (a 64
// MiB string or table) is paid by the next step at once, 11-22 ms here with
// about 20 MiB live, where LuaJIT spreads it over the steps after it; the
// limit below bounds that step during an update. A cycle's steps owe only what
// was allocated after it began, so a pause below 100 (collectgarbage (
// "setpause" )) collects as a pause of 100: the next cycle starts at once, at
// the ordinary pace, without owing the gap, and the heap is not held below
// what the last cycle found live. The setting that makes the collector work
// harder, for a smaller heap, is the step multiplier: with 100,000 small
// tables kept and 500 short-lived ones a frame, 400 instead of 200 lowered the
// heap's peak from 17.4 MiB to 15.2 MiB, and 1000 to 13.9 MiB. With a limit,
// from the next update on, a step that an allocation starts during an update
// works as an ordinary one but stops once the update's steps have taken this
// long (a step can overrun it by one unit of work), keeping what it still owes
// for the steps after it; steps that begin after that are ordinary ones. A new
// 6,000-entry table stored in a module's local every frame finishes a cycle
// every 18 frames with a 1 ms limit as without one (the heap at most 2 MiB).
// With 2.1 MiB of short-lived tables a frame among 10,000 moving props, the
// limit changed neither the heap (23 MiB at most) nor the longest frames much
// (the 99th percentile of their main-thread CPU time 56 ms without it, 56-84
// ms with it, in two runs). A game whose frames stutter when a step lands in a
// busy one sets a small part of its frame (a few hundred microseconds),
// together with setGcConstantDuration for the rest at the frame's end. What it
// costs: a clock read at every unit of work of the limited steps, and the debt
// a stopped step keeps, which the next ordinary step pays: an update that goes
// on allocating after its time is used pays it within the update (a 64 MiB
// string under a 1 ms limit: a step of 1 ms, then one of 5.7 ms), so the limit
// bounds the steps that begin within its time, not all of an update's
// collection. From 0 to 1000000 (one second); anything else is logged and
// refused, the setting kept.
int KGESim::_setGcFrameMaxDuration ( lua_State* L ) {
	KGE_LUA_SETUP_SINGLETON ( KGESim, "" )
	SetGcDuration ( state, "setGcFrameMaxDuration", self->mGCFrameMaxDuration );
	return 0;
}

//----------------------------------------------------------------//
// A collector setting from argument 1: absent or nil is 0; a value that is no
// finite number is reported, one outside 0 to MAX_GC_DURATION logged, and
// either leaves the setting as it was.
void KGESim::SetGcDuration ( KGELuaState& state, const char* name, u32& duration ) {

	if ( !KGENumberArgs::AreFinite ( state, 1, 1 )) return;
	double microseconds = state.ValueOr < double >( 1, 0.0 );
	if ( microseconds < 0.0 || microseconds > MAX_GC_DURATION ) {
		KGELogMgr::Log ( KGELogMgr::LOG_ERROR, "KGESim.%s: refused, %.10g microseconds is not from 0 to %u (one second); the setting stays %u",
			name, microseconds, MAX_GC_DURATION, duration );
		return;
	}
	duration = ( u32 )microseconds;
}

//----------------------------------------------------------------//
// lua: KGESim.setHistogramEnabled ( [ enable ])
int KGESim::_setHistogramEnabled ( lua_State* L ) {
	KGE_LUA_SETUP_SINGLETON ( KGESim, "" )

	KGELuaRuntime* runtime = KGEGlobals::Find < KGELuaRuntime >();
	if ( runtime ) {
		runtime->SetObjectTrackingEnabled ( state.ValueOr < bool >( 1, false ));
	}
	return 0;
}

//----------------------------------------------------------------//
// lua: KGESim.setLeakTrackingEnabled ( [ enable ])
int KGESim::_setLeakTrackingEnabled ( lua_State* L ) {
	KGE_LUA_SETUP_SINGLETON ( KGESim, "" )

	KGELuaRuntime* runtime = KGEGlobals::Find < KGELuaRuntime >();
	if ( runtime ) {
		runtime->SetAllocTracebacksEnabled ( state.ValueOr < bool >( 1, false ));
	}
	return 0;
}

//----------------------------------------------------------------//
// lua: KGESim.setLongDelayThreshold ( [ steps ])
// Steps that are no finite number read as the default, 10.
int KGESim::_setLongDelayThreshold ( lua_State* L ) {
	KGE_LUA_SETUP_SINGLETON ( KGESim, "" )
	self->mLongDelayThreshold = KGEDefaultArgs::Number < double >( state, 1, DEFAULT_LONG_DELAY_THRESHOLD );
	return 0;
}

//----------------------------------------------------------------//
// lua: KGESim.setLoopFlags ( [ mask ])
// A mask that is no finite number reads as 0.
int KGESim::_setLoopFlags ( lua_State* L ) {
	KGE_LUA_SETUP_SINGLETON ( KGESim, "" )
	self->SetLoopFlags ( KGEDefaultArgs::Number < u32 >( state, 1, 0 ));
	return 0;
}

//----------------------------------------------------------------//
// lua: KGESim.setLuaAllocLogEnabled ( [ enable ])
int KGESim::_setLuaAllocLogEnabled ( lua_State* L ) {
	KGE_LUA_SETUP_SINGLETON ( KGESim, "" )

	KGELuaRuntime* runtime = KGEGlobals::Find < KGELuaRuntime >();
	if ( runtime ) {
		runtime->SetAllocLogEnabled ( state.ValueOr < bool >( 1, false ));
	}
	return 0;
}

//----------------------------------------------------------------//
// lua: KGESim.setStep ( [ seconds ])
// Seconds that are no finite number read as the default, 1 / 60; a step
// that is not positive is logged and refused.
int KGESim::_setStep ( lua_State* L ) {
	KGE_LUA_SETUP_SINGLETON ( KGESim, "" )

	double step = KGEDefaultArgs::Number < double >( state, 1, 1.0 / DEFAULT_STEPS_PER_SECOND );
	if ( !self->SetStep ( step )) {
		KGELogMgr::Log ( KGELogMgr::LOG_ERROR, "KGESim.setStep: the step must be a positive number of seconds, not %g", step );
	}
	return 0;
}

//----------------------------------------------------------------//
// lua: KGESim.setStepMultiplier ( [ count ])
// A count that is no finite number reads as the default, 1.
int KGESim::_setStepMultiplier ( lua_State* L ) {
	KGE_LUA_SETUP_SINGLETON ( KGESim, "" )
	self->mStepMultiplier = KGEDefaultArgs::Number < u32 >( state, 1, DEFAULT_STEP_MULTIPLIER );
	return 0;
}

//----------------------------------------------------------------//
// lua: KGESim.setTimerError ( [ fraction ])
// A fraction that is no finite number reads as 0: no snapping.
int KGESim::_setTimerError ( lua_State* L ) {
	KGE_LUA_SETUP_SINGLETON ( KGESim, "" )
	self->mTimerError = KGEDefaultArgs::Number < double >( state, 1, 0.0 );
	return 0;
}

//----------------------------------------------------------------//
// lua: KGESim.setTraceback ( [ func ])
// Later script errors are also reported through this function. An error it
// raises itself is reported once ("KGESim.setTraceback's function failed: "
// and its message), and not passed to it.
int KGESim::_setTraceback ( lua_State* L ) {
	KGE_LUA_SETUP_SINGLETON ( KGESim, "" )

	KGELuaRuntime* runtime = KGELuaRuntime::FindOpen ();
	if ( runtime ) {
		state.SetStackTop ( 1 );
		runtime->TracebackFuncRef ().HoldStrong ( state, 1 );
	}
	return 0;
}

//----------------------------------------------------------------//
// lua: frames = KGESim.timeToFrames ( seconds )
int KGESim::_timeToFrames ( lua_State* L ) {
	KGE_LUA_SETUP_SINGLETON ( KGESim, "N" )
	state.PushDouble ( state.ValueOr < float >( 1, 0.0f ) / self->mStep );
	return 1;
}
