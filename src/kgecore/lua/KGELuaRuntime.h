#ifndef KGE_LUA_RUNTIME_H
#define KGE_LUA_RUNTIME_H

#include "kgecore/lua/KGELuaRef.h"
#include "kgecore/core/KGEObject.h"

#include <map>
#include <set>
#include <string>
#include <vector>

// The host's error report: message, the state that raised it, the traceback level.

//================================================================//
// KGELuaRuntime
//================================================================//
// Owns one context's Lua virtual machine: counted allocation, the panic
// handler, the registry tables behind every KGELuaRef, the traceback handler
// of every protected call, the "kge" table, the live-object registry with its
// reports, and garbage collection held to a time budget.
class KGELuaRuntime :
	public virtual KGEObject {
private:

	bool                                mTrackingEnabled = false;
	std::set < KGEObject* >             mTrackedObjects;
	bool                                mAllocTracebacksEnabled = false;
	std::map < KGEObject*, std::string > mAllocTracebacks;

	KGELuaRefTable                      mWeakRefTable;
	KGELuaRefTable                      mStrongRefTable;
	KGELuaRef                           mTracebackHandler;
	KGELuaRef                           mTracebackFunc;
	KGELuaRef                           mCollector;             // made ahead: calling it allocates nothing
	KGELuaState                         mMainState;

	s64                                 mAllocatedBytes = 0;
	s32                                 mObjectCount = 0;
	bool                                mAllocLogEnabled = false;
	u32                                 mNoticesGiven = 0;
	bool                                mFaceCutShortUnsaid = false;   // no line named the memory error since
	bool                                mOutOfMemory = false;   // the game cannot go on
	bool                                mCollectedAfterCall = false;    // since the last frame point

	//----------------------------------------------------------------//
	static void*    Alloc                   ( void* userdata, void* block, size_t oldSize, size_t newSize );
	static int      CallNative              ( lua_State* L, lua_CFunction function );
	static int      CollectAll              ( lua_State* L );
	void            CloseVM                 ();
	void            FindRefPath             ( int visited, const std::string& path, FILE* file, const std::vector < KGEObject* >& objects, u32 depth );
	void            RecordTraceback         ( KGEObject* object );
	static int      Panic                   ( lua_State* state );

	//----------------------------------------------------------------//
	static int      _debugCall              ( lua_State* L );
	static int      _deleteLuaData          ( lua_State* L );
	static int      _dump                   ( lua_State* L );
	static int      _dumpStack              ( lua_State* L );
	static int      _traceback              ( lua_State* L );
	static int      OpenRuntimeModule       ( lua_State* L );

public:

	//----------------------------------------------------------------//
	// VM lifetime
	void                Close                   ();
	KGELuaStateGuard    Open                    ();
	void                RegisterLuaRuntimeTable ( const char* name );
	// The current context's runtime while its VM is open, else null.
	static KGELuaRuntime* FindOpen              ();
	bool                IsOpen                  () const { return this->mMainState.IsValid (); }
	KGELuaState&        GetMainState            () { return this->mMainState; }
	KGELuaStateGuard    ScopedState             ();
	// A guard on the open runtime's main state; a null guard without one.
	static KGELuaStateGuard OpenScopedState     ();
	KGELuaRef&          TracebackFuncRef        () { return this->mTracebackFunc; }
	KGELuaRef&          TracebackHandlerRef     () { return this->mTracebackHandler; }
	s64                 GetAllocatedBytes       () const { return this->mAllocatedBytes; }
	void                SetAllocLogEnabled      ( bool enabled ) { this->mAllocLogEnabled = enabled; }
	void                RegisterModule          ( const char* name, lua_CFunction loader, bool loadNow );
	void                SetPath                 ( const char* path );

	KGELuaRefTable&     GetRefTable             ( bool weak ) { return weak ? this->mWeakRefTable : this->mStrongRefTable; }

	// What the traceback handler does with a script error: the host's error
	// report, then the script's traceback function, whose own error is
	// reported to the host once. Errors met while reporting reach the host
	// only. The level is that of the failing code on L's stack: 1 under a
	// handler.
	static void     ReportScriptError       ( lua_State* L, const char* message, int level = 1 );
	// The host's error report alone. One that runs out of memory before it
	// printed anything leaves the message in a fixed line on standard error.
	static void     ReportToHost            ( lua_State* L, const char* message, int level );
	// The error value on top of L, which no handler heard of, in a line of
	// fixed size after what (when given): nothing is allocated, as memory
	// may be out.
	static void     ReportUnheardScriptError ( lua_State* L, const char* what );

	// Memory running out, one rule for every place it can happen. Called
	// where a full collection is safe: right after a failed protected call
	// (DebugCall, a coroutine's resume) returns to native code, and at the
	// frame points, where the frame's work is done (the host's, after the
	// update, before the render and before the swap; after a script of the
	// start). When memory ran out since the last call (the memory reserve
	// says so), the garbage is collected, protected, on L (the main state
	// when null), and the reserve is taken back. Inside the collector (a
	// finalizer's error) that waits for the next call; after a call it is
	// done once until the next frame point, where it is done again (a loop
	// of failing calls would collect a full heap each time). When the reserve
	// cannot be taken back at a frame point the game cannot go on: after a
	// call, the engine may still hold what the frame let go (nodes waiting
	// for their update). Then the reserve's block kept for the end is given
	// back, that is said once, in the line below, every later call answers
	// false, and no script runs any more (DebugCall and the coroutines'
	// updates call nothing, and the VM calls no script's finalizer, in a
	// collection or as it closes, while engine objects and the libraries'
	// C values are still finalized): the window system and the end need
	// what memory is left.
	enum SafePoint {
		AFTER_CALL,
		FRAME_POINT,
	};
	bool            RecoverMemory           ( SafePoint point, lua_State* L = nullptr );
	// The end decided whatever memory is left: what RecoverMemory does when
	// the reserve cannot be taken back at a frame point. The engine's own
	// work that found no memory outside any script (a std::bad_alloc out of
	// the frame loop) may have left its state half updated, so the game
	// cannot go on even where the garbage would make room.
	void            EndForMemory            ();
	bool            IsOutOfMemory           () const { return this->mOutOfMemory; }
	static constexpr const char* OUT_OF_MEMORY_LINE = "Memory ran out: the game ends";
	// The VM's own words for memory running out, also a native function's.
	static constexpr const char* MEMORY_ERROR_TEXT = "not enough memory";

	// While one lives, the engine's call it names runs (a callback, a
	// listener); inner ones name theirs. The message handler hears a native
	// function's std::bad_alloc as the bare "not enough memory" and names it
	// by the call, as the line of an error no handler heard is named; a call
	// that passes memory errors on has the handler leave them as they are,
	// unreported, for its caller to raise again.
	class CallName {
		const char*     mOuter;
		bool            mOuterPasses;
	public:
		explicit CallName       ( const char* name, bool passesMemoryErrors = false );
		~CallName               ();
		CallName                ( const CallName& ) = delete;
		CallName& operator =    ( const CallName& ) = delete;
	};
	static bool     IsMemoryError           ( const char* message );
	// A memory error's message as "<name>: not enough memory", written into
	// the buffer; any other message, or no name, as it is.
	static const char* NameMemoryError ( const char* message, const char* name, char* buffer, size_t size );

	// While one lives the collector is at work: a finalizer runs, or the
	// recovery collects. A full collection must not start inside it.
	class CollectorScope {
	public:
		CollectorScope          ();
		~CollectorScope         ();
		CollectorScope          ( const CollectorScope& ) = delete;
		CollectorScope& operator = ( const CollectorScope& ) = delete;
	};

	// Notices said once in a VM.
	enum Notice : u32 {
		NOTICE_COLLECTOR_HOOK_CHANGED   = 1 << 0,   // a script changed a face's collector hook
		NOTICE_FACE_CUT_SHORT           = 1 << 1,   // memory ran out while a face was made
	};
	// True the first time in a VM.
	bool            FirstNotice             ( Notice notice );
	// A face's making ran out of memory. The line of an error that names
	// memory running out (a script error's report, failed protected work)
	// names that memory error; so does the end's line. Until one does, the
	// face cut short is unsaid.
	void            FaceCutShort            () { this->mFaceCutShortUnsaid = true; }
	bool            IsFaceCutShortUnsaid    () const { return this->mFaceCutShortUnsaid && !this->mOutOfMemory; }
	void            NoteErrorLine           ( const char* line );

	// live objects
	void            ClearAllocTracebacks    ();
	void            ForgetAllocTraceback    ( KGEObject* object );
	s32             GetObjectCount          () const { return this->mObjectCount; }
	void            RecordAllocTraceback    ( KGEObject* object );
	void            RegisterObject          ( KGEObject* object );
	void            SetAllocTracebacksEnabled ( bool enabled ) { this->mAllocTracebacksEnabled = enabled; }
	void            SetObjectTrackingEnabled ( bool enabled );
	void            UnregisterObject        ( KGEObject* object );

	// reports
	void            BuildHistogram          ( std::map < std::string, u32 >& histogram );
	void            ForceFullCollect        ();
	void            PushHistogram           ( KGELuaState& state );
	void            ReportHistogram         ( FILE* file );
	void            ReportLeaks             ( FILE* file, bool showLuaRefs );
	void            ReportTracebacks        ( FILE* file );

	// Reference paths are not followed deeper than this, so a long chain of
	// tables can't exhaust the native stack.
	static constexpr u32 MAX_REF_PATH_DEPTH = 200;

	// Garbage collection held to time. The collector's incremental steps call
	// the hooks below (LuaJIT as the engine builds it); full collections do
	// not. The timing state they keep is the process's, one set for all
	// contexts, as only one context collects at a time.
	void            CollectGarbage          ( s32 budget );
	void            SetGCProfilingEnabled   ( bool enabled );
	void            SetGCStepTimeLimit      ( u32 microseconds );
	static int      GCBudgetCheck           ();
	static void     GCProfileEnter          ();
	static void     GCProfileLeave          ();
	static int      GCTimeLimitBegin        ();
	static int      GCTimeLimitCheck        ();
	static void     GCTimeLimitEnd          ();
	// A script's finalizer that failed: one log line with its error (on
	// standard output once the log manager is gone); the collection goes on.
	static void     ReportFinalizerError    ( lua_State* L );
	// One lua_gc the engine starts itself, in a protected call: an error (out
	// of memory) is logged. False after an error.
	bool            RunCollection           ( int what, int data = 0 );

	                KGELuaRuntime           ();
	                ~KGELuaRuntime          () override;
	const char*     TypeName                () const override { return "KGELuaRuntime"; }
};

#endif
