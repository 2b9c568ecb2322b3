#include "kgecore/lua/KGELuaRuntime.h"
#include "kgecore/core/KGEHostCallbacks.h"
#include "kgecore/core/KGEGlobals.h"
#include "kgecore/core/KGELogMgr.h"
#include "kgecore/lua/KGELuaClass.h"
#include "kgecore/lua/KGELuaFileLib.h"
#include "kgecore/lua/KGELuaFinalizers.h"
#include "kgecore/lua/KGELuaObject.h"
#include "uslscore/system/USClock.h"
#include "uslscore/system/USProcessMemory.h"
#include "uslscore/profile/USProfilerScope.h"
#include "uslscore/profile/USProfilerZone.h"
#include "zlcore/ZLMemoryReserve.h"
#include "zlcore/zl_mem.h"

#include <cctype>
#include <cstdio>
#include <cstring>
#include <new>
#include <vector>

namespace {

u32 sScriptErrorReportDepth = 0;
u32 sCollectorDepth = 0;
const char* sCallName = nullptr;      // the innermost named call of the engine's
bool sCallPassesMemoryErrors = false; // and whether it passes memory errors on

// Lines made while memory may be out are cut to this size.
constexpr size_t REPORT_LINE_SIZE = 512;

//----------------------------------------------------------------//
FILE* OrStdout ( FILE* file ) {
	return file ? file : stdout;
}

//----------------------------------------------------------------//
// A run of letters, digits and underscores: written after a '.' in a path.
bool IsPlainName ( const char* text, size_t length ) {
	if ( length == 0 ) return false;
	for ( size_t i = 0; i < length; ++i ) {
		unsigned char c = ( unsigned char )text [ i ];
		if ( !( isalnum ( c ) || c == '_' )) return false;
	}
	return true;
}

//----------------------------------------------------------------//
// The path of the value stored under the key at the index.
std::string KeyPath ( lua_State* L, const std::string& path, int key ) {

	if ( lua_type ( L, key ) == LUA_TSTRING ) {
		size_t length = 0;
		const char* name = lua_tolstring ( L, key, &length );
		std::string text ( name, length );
		return IsPlainName ( name, length ) ? path + "." + text : path + "[\"" + text + "\"]";
	}

	// The global tostring, protected: a key's __tostring may fail.
	lua_getglobal ( L, "tostring" );
	lua_pushvalue ( L, key > 0 ? key : key - 1 );
	std::string text = "?";
	if ( lua_pcall ( L, 1, 1, 0 ) == 0 && lua_type ( L, -1 ) == LUA_TSTRING ) {
		text = lua_tostring ( L, -1 );
	}
	lua_pop ( L, 1 );
	return path + "[" + text + "]";
}

//----------------------------------------------------------------//
u64 Now () {
	u64 ticks = 0;
	USClock::GetTicks ( ticks );
	return ticks;
}

//----------------------------------------------------------------//
// Limits are compared as unsigned 32-bit microseconds.
u32 Microseconds ( u64 ticks ) {
	return ( u32 )USClock::TicksToMicrosecondsInt ( ticks );
}

//----------------------------------------------------------------//
u32 MicrosecondsSince ( u64 start ) {
	u64 now = Now ();
	return Microseconds ( now > start ? now - start : 0 );
}

//----------------------------------------------------------------//
// The collector's timing, the process's: the time-limited steps of a frame and
// the explicit collection at its end.
struct GCTiming {

	u64     mStepTimeUsed = 0;      // ticks in time-limited steps since the limit was set
	u64     mLastStamp = 0;         // when a time-limited step began or was last tested
	u32     mStepTimeLimit = 0;     // microseconds
	u64     mCollectionStart = 0;
	u32     mCollectionBudget = 0;  // microseconds

	//----------------------------------------------------------------//
	void AddStepTime () {
		u64 now = Now ();
		this->mStepTimeUsed += now > this->mLastStamp ? now - this->mLastStamp : 0;
		this->mLastStamp = now;
	}

	//----------------------------------------------------------------//
	int StepTimeLeft () const {
		return Microseconds ( this->mStepTimeUsed ) < this->mStepTimeLimit;
	}
};

GCTiming sGCTiming;

// The explicit step at the end of a frame asks for 10 KB of work; the budget
// hook decides how much is done.
constexpr int GC_EXPLICIT_STEP_KB = 10;

//----------------------------------------------------------------//
// Made before the profile hooks are set: the hooks must not allocate.
const USHashedString& LuaCStepName () {
	static const USHashedString sName ( "luaC_step" );
	return sName;
}

} // namespace

//================================================================//
// KGELuaRuntime: VM lifetime
//================================================================//

//----------------------------------------------------------------//
// Each VM counts into the runtime that made it, whichever context is current.
// A failed allocation leaves the count as it was: Lua keeps the old block.
void* KGELuaRuntime::Alloc ( void* userdata, void* block, size_t oldSize, size_t newSize ) {

	KGELuaRuntime* runtime = static_cast < KGELuaRuntime* >( userdata );

	if ( newSize == 0 ) {
		runtime->mAllocatedBytes -= ( s64 )oldSize;
		zl_free ( block );
		return nullptr;
	}

	if ( runtime->mAllocLogEnabled ) {
		printf ( "Lua alloc: %d\n", ( int )newSize );
	}
	void* result = zl_realloc ( block, newSize );
	if ( !result ) {
		ZLMemoryReserve::RanOut ();
		return nullptr;
	}
	runtime->mAllocatedBytes += ( s64 )newSize - ( s64 )oldSize;
	return result;
}

//----------------------------------------------------------------//
// Every native function the VM calls goes through here. A std::bad_alloc
// thrown out of one is memory running out: raised as a Lua error with the
// VM's own words for it, which the message handler hears with the frame
// that failed. LuaJIT would take it for any C++ exception. So is a new in
// it that succeeded only on the reserve's block, once the function is done:
// the script fails there, as at its own allocation, and the block's room
// stays for the report and the collection.
int KGELuaRuntime::CallNative ( lua_State* L, lua_CFunction function ) {
	{
		ZLMemoryReserve::CallScope scope;
		try {
			int results = function ( L );
			if ( !scope.TookBlock ()) return results;
		}
		catch ( const std::bad_alloc& ) {
			ZLMemoryReserve::RanOut ();
		}
	}
	lua_pushstring ( L, MEMORY_ERROR_TEXT );
	return lua_error ( L );
}

//----------------------------------------------------------------//
void KGELuaRuntime::Close () {
	this->CloseVM ();
}

//----------------------------------------------------------------//
void KGELuaRuntime::CloseVM () {

	if ( !this->IsOpen ()) return;

	this->mTracebackHandler.Clear ();
	this->mTracebackFunc.Clear ();
	this->mCollector.Clear ();
	this->mWeakRefTable.Clear ( this->mMainState );
	// The finalizers lua_close runs still report their errors (a guarded one
	// raises, the traceback handler being gone), and once the game ended for
	// memory still only C ones run; the other hooks are done.
	luaJIT_GCHooks* hooks = luaJIT_gchooks ( this->mMainState );
	luaJIT_GCHooks closing = luaJIT_GCHooks ();
	closing.finalizer_error = KGELuaRuntime::ReportFinalizerError;
	closing.c_finalizers_only = hooks->c_finalizers_only;
	*hooks = closing;
	lua_close ( this->mMainState );
	this->mMainState = KGELuaState ();
}

//----------------------------------------------------------------//
KGELuaRuntime* KGELuaRuntime::FindOpen () {
	KGELuaRuntime* runtime = KGEGlobals::Find < KGELuaRuntime >();
	return runtime && runtime->IsOpen () ? runtime : nullptr;
}

//----------------------------------------------------------------//
KGELuaRuntime::KGELuaRuntime () {
	RTTI_BEGIN
		RTTI_EXTEND ( KGEObject )
	RTTI_END
}

//----------------------------------------------------------------//
KGELuaRuntime::~KGELuaRuntime () {
	if ( this->IsOpen ()) {
		this->RunCollection ( LUA_GCCOLLECT );
		this->CloseVM ();
	}
}

//----------------------------------------------------------------//
KGELuaStateGuard KGELuaRuntime::Open () {

	this->CloseVM ();

	lua_State* state = lua_newstate ( KGELuaRuntime::Alloc, this );
	KGE_ASSERT ( state );
	if ( !state ) return KGELuaStateGuard ();

	this->mMainState = KGELuaState ( state );
	lua_atpanic ( state, KGELuaRuntime::Panic );
	lua_pushlightuserdata ( state, reinterpret_cast < void* >( &KGELuaRuntime::CallNative ));
	luaJIT_setmode ( state, -1, LUAJIT_MODE_WRAPCFUNC | LUAJIT_MODE_ON );
	lua_pop ( state, 1 );
	luaJIT_gchooks ( state )->finalizer_error = KGELuaRuntime::ReportFinalizerError;
	KGELuaObject::InstallCollectorHook ( state );
	this->mNoticesGiven = 0;
	this->mFaceCutShortUnsaid = false;
	this->mOutOfMemory = false;
	this->mCollectedAfterCall = false;
	this->mWeakRefTable.InitWeak ( state );
	this->mStrongRefTable.InitStrong ( state );
	return KGELuaStateGuard ( this->mMainState );
}

//----------------------------------------------------------------//
int KGELuaRuntime::Panic ( lua_State* state ) {
	KGELuaState ( state ).WriteStackTrace ( nullptr, 1 );
	const char* message = lua_tostring ( state, -1 );
	fprintf ( stderr, "PANIC: unprotected error in call to Lua API (%s)\n", message ? message : "?" );
	return 0;
}

//----------------------------------------------------------------//
void KGELuaRuntime::RegisterLuaRuntimeTable ( const char* name ) {

	if ( !this->IsOpen ()) return;

	KGELuaStateGuard state ( this->mMainState );
	state.OpenStandardLibs ();
	KGELuaFileLib::Install ( state );
	KGELuaFinalizers::Install ( state );
	state.RegisterModuleFunction ( KGELuaRuntime::OpenRuntimeModule, name, true );

	state.PushFunction ( KGELuaRuntime::_traceback );
	this->mTracebackHandler.HoldStrong ( state, -1 );
	state.PushFunction ( KGELuaRuntime::CollectAll );
	this->mCollector.HoldStrong ( state, -1 );
	state.PopValues ( 2 );
}

//----------------------------------------------------------------//
void KGELuaRuntime::RegisterModule ( const char* name, lua_CFunction loader, bool loadNow ) {
	if ( this->IsOpen ()) {
		this->mMainState.RegisterModuleFunction ( loader, name, loadNow );
	}
}

//----------------------------------------------------------------//
KGELuaStateGuard KGELuaRuntime::OpenScopedState () {
	KGELuaRuntime* runtime = KGELuaRuntime::FindOpen ();
	return runtime ? runtime->ScopedState () : KGELuaStateGuard ();
}

//----------------------------------------------------------------//
KGELuaStateGuard KGELuaRuntime::ScopedState () {
	return KGELuaStateGuard ( this->mMainState );
}

//----------------------------------------------------------------//
void KGELuaRuntime::SetPath ( const char* path ) {
	if ( this->IsOpen ()) {
		this->mMainState.SetPackagePath ( path );
	}
}

//================================================================//
// KGELuaRuntime: live objects
//================================================================//

//----------------------------------------------------------------//
void KGELuaRuntime::ClearAllocTracebacks () {
	this->mAllocTracebacks.clear ();
}

//----------------------------------------------------------------//
bool KGELuaRuntime::FirstNotice ( Notice notice ) {
	bool first = ( this->mNoticesGiven & notice ) == 0;
	this->mNoticesGiven |= notice;
	return first;
}

//----------------------------------------------------------------//
void KGELuaRuntime::NoteErrorLine ( const char* line ) {
	if ( strstr ( line, MEMORY_ERROR_TEXT )) {
		this->mFaceCutShortUnsaid = false;
	}
}

//----------------------------------------------------------------//
void KGELuaRuntime::ForgetAllocTraceback ( KGEObject* object ) {
	if ( object ) {
		this->mAllocTracebacks.erase ( object );
	}
}

//----------------------------------------------------------------//
void KGELuaRuntime::RecordAllocTraceback ( KGEObject* object ) {
	if ( object && this->IsOpen () && this->mAllocTracebacksEnabled ) {
		this->mAllocTracebacks [ object ] = this->mMainState.GetStackTrace ( 1, true );
	}
}

//----------------------------------------------------------------//
void KGELuaRuntime::RegisterObject ( KGEObject* object ) {
	++this->mObjectCount;
	if ( this->mTrackingEnabled && object ) {
		this->mTrackedObjects.insert ( object );
	}
	this->RecordAllocTraceback ( object );
}

//----------------------------------------------------------------//
void KGELuaRuntime::SetObjectTrackingEnabled ( bool enabled ) {
	this->mTrackingEnabled = enabled;
	if ( !enabled ) {
		this->mTrackedObjects.clear ();
	}
}

//----------------------------------------------------------------//
void KGELuaRuntime::UnregisterObject ( KGEObject* object ) {
	--this->mObjectCount;
	if ( this->mTrackingEnabled ) {
		this->mTrackedObjects.erase ( object );
	}
}

//================================================================//
// KGELuaRuntime: reports
//================================================================//

//----------------------------------------------------------------//
void KGELuaRuntime::BuildHistogram ( std::map < std::string, u32 >& histogram ) {
	for ( KGEObject* object : this->mTrackedObjects ) {
		histogram [ object->TypeName ()] += 1;
	}
}

//----------------------------------------------------------------//
// Finalizers can free further objects, so collect until nothing changes.
void KGELuaRuntime::ForceFullCollect () {

	if ( !this->IsOpen ()) return;

	s64 bytes;
	s32 objects;
	do {
		bytes = this->mAllocatedBytes;
		objects = this->mObjectCount;
		this->RunCollection ( LUA_GCCOLLECT );
	} while ( bytes != this->mAllocatedBytes || objects != this->mObjectCount );
}

//----------------------------------------------------------------//
void KGELuaRuntime::PushHistogram ( KGELuaState& state ) {

	if ( !this->mTrackingEnabled ) {
		state.PushNil ();
		return;
	}

	std::map < std::string, u32 > histogram;
	this->BuildHistogram ( histogram );

	lua_newtable ( state );
	for ( auto& entry : histogram ) {
		state.PushU32 ( entry.second );
		lua_setfield ( state, -2, entry.first.c_str ());
	}
}

//----------------------------------------------------------------//
void KGELuaRuntime::ReportHistogram ( FILE* file ) {

	if ( !this->mTrackingEnabled ) return;
	file = OrStdout ( file );

	std::map < std::string, u32 > histogram;
	this->BuildHistogram ( histogram );

	int tracked = ( int )this->mTrackedObjects.size ();
	fprintf ( file, "tracking %d of %d allocated KGEObjects\n", tracked, this->mObjectCount );
	for ( auto& entry : histogram ) {
		float percent = ( float )entry.second / ( float )tracked * 100.0f;
		fprintf ( file, "%-32.32s %d (%.2f%% of %d)\n", entry.first.c_str (), ( int )entry.second, percent, tracked );
	}
}

//----------------------------------------------------------------//
// Walks the value on top of the stack once, writing every path by which it
// reaches one of the objects.
void KGELuaRuntime::FindRefPath ( int visited, const std::string& path, FILE* file, const std::vector < KGEObject* >& objects, u32 depth ) {

	lua_State* L = this->mMainState;
	int type = lua_type ( L, -1 );
	if ( type != LUA_TTABLE && type != LUA_TFUNCTION && type != LUA_TUSERDATA ) return;

	lua_pushvalue ( L, -1 );
	lua_rawget ( L, visited );
	bool seen = !lua_isnil ( L, -1 );
	lua_pop ( L, 1 );
	if ( seen || depth >= MAX_REF_PATH_DEPTH || !lua_checkstack ( L, 8 )) return;

	lua_pushvalue ( L, -1 );
	lua_pushboolean ( L, 1 );
	lua_rawset ( L, visited );
	int value = lua_gettop ( L );

	if ( type == LUA_TTABLE ) {
		lua_pushnil ( L );
		while ( lua_next ( L, value )) {
			this->FindRefPath ( visited, KeyPath ( L, path, -2 ), file, objects, depth + 1 );
			lua_pop ( L, 1 );
		}
	}
	else if ( type == LUA_TFUNCTION ) {
		for ( int i = 1; const char* name = lua_getupvalue ( L, value, i ); ++i ) {
			this->FindRefPath ( visited, path + "(" + name + ")", file, objects, depth + 1 );
			lua_pop ( L, 1 );
		}
		return;
	}
	else {
		KGELuaObject* found = this->mMainState.RawObjectAt ( value );
		for ( KGEObject* object : objects ) {
			if ( found && object == static_cast < KGEObject* >( found )) {
				fprintf ( file, "\tLua Ref: %s = %s <%p>\n", path.c_str (), object->TypeName (), ( void* )object );
			}
		}
	}

	if ( lua_getmetatable ( L, value )) {
		this->FindRefPath ( visited, path + "~mt", file, objects, depth + 1 );
		lua_pop ( L, 1 );
	}
}

//----------------------------------------------------------------//
// Objects are grouped by the traceback that created them.
void KGELuaRuntime::ReportLeaks ( FILE* file, bool showLuaRefs ) {

	file = OrStdout ( file );
	this->ForceFullCollect ();

	std::map < std::string, std::vector < KGEObject* >> groups;
	for ( auto& entry : this->mAllocTracebacks ) {
		groups [ entry.second ].push_back ( entry.first );
	}

	fprintf ( file, "-- BEGIN LUA OBJECT LEAKS --\n" );
	for ( auto& group : groups ) {
		const char* lastName = group.second.front ()->TypeName ();
		fprintf ( file, "Allocation: %lu x %s\n%s\n", ( unsigned long )group.second.size (), lastName, group.first.c_str ());
		for ( KGEObject* object : group.second ) {
			const char* name = object->TypeName ();
			if ( strcmp ( name, lastName ) != 0 ) {
				fprintf ( file, "Allocation: %s\n", name );
				lastName = name;
			}
			fprintf ( file, "\t(%6d) %p\n", ( int )object->GetRefCount (), ( void* )object );
		}
		if ( showLuaRefs && this->IsOpen ()) {
			KGELuaStateGuard state ( this->mMainState );
			lua_newtable ( state );
			int visited = state.StackTop ();
			lua_pushvalue ( state, LUA_GLOBALSINDEX );
			this->FindRefPath ( visited, "_G", file, group.second, 0 );
			fprintf ( file, "%s\n", group.first.c_str ());
		}
		fflush ( file );
	}
	fprintf ( file, "-- END LUA LEAKS --\n" );
}

//----------------------------------------------------------------//
void KGELuaRuntime::ReportTracebacks ( FILE* file ) {

	file = OrStdout ( file );
	this->ForceFullCollect ();

	fprintf ( file, "-- LUA OBJECT LEAK REPORT ------------\n" );
	for ( auto& entry : this->mAllocTracebacks ) {
		fputs ( entry.second.c_str (), file );
	}
	fprintf ( file, "-- END LEAK REPORT (Total Objects: %d) ---------\n", ( int )this->mAllocTracebacks.size ());
}

//================================================================//
// KGELuaRuntime: garbage collection
//================================================================//

//----------------------------------------------------------------//
// Spends at least one unit of collection work and more while the budget
// lasts: the budget hook holds the collector's explicit step to it.
void KGELuaRuntime::CollectGarbage ( s32 budget ) {

	if ( budget <= 0 || !this->IsOpen ()) return;

	static const USProfilerZone sZone ( "KGELuaRuntime::CollectGarbage" );
	USProfilerScope scope ( sZone );

	sGCTiming.mCollectionStart = Now ();
	sGCTiming.mCollectionBudget = ( u32 )budget;
	luaJIT_GCHooks* hooks = luaJIT_gchooks ( this->mMainState );
	hooks->budget = KGELuaRuntime::GCBudgetCheck;
	this->RunCollection ( LUA_GCSTEP, GC_EXPLICIT_STEP_KB );
	hooks->budget = nullptr;
}

//----------------------------------------------------------------//
int KGELuaRuntime::GCBudgetCheck () {
	return MicrosecondsSince ( sGCTiming.mCollectionStart ) < sGCTiming.mCollectionBudget;
}

//----------------------------------------------------------------//
void KGELuaRuntime::GCProfileEnter () {
	USProfiler::Get ().EnterScope ( LuaCStepName ());
}

//----------------------------------------------------------------//
void KGELuaRuntime::GCProfileLeave () {
	USProfiler::Get ().LeaveScope ( LuaCStepName ());
}

//----------------------------------------------------------------//
int KGELuaRuntime::GCTimeLimitBegin () {
	sGCTiming.mLastStamp = Now ();
	return sGCTiming.StepTimeLeft ();
}

//----------------------------------------------------------------//
int KGELuaRuntime::GCTimeLimitCheck () {
	sGCTiming.AddStepTime ();
	return sGCTiming.StepTimeLeft ();
}

//----------------------------------------------------------------//
void KGELuaRuntime::GCTimeLimitEnd () {
	sGCTiming.AddStepTime ();
}

//----------------------------------------------------------------//
// The error is read without allocating or running Lua, as the collector is
// between its steps here: a value with "__tostring" reads by its type. The
// program's last collections (the runtime's destructor, lua_close) come
// after the log manager has gone: their lines go to standard output alone,
// as the log manager's would.
void KGELuaRuntime::ReportFinalizerError ( lua_State* L ) {
	static const char* const sPrefix = "KGELuaRuntime: error in a finalizer: ";
	char buffer [ KGELuaState::ERROR_TEXT_SIZE ];
	const char* message = KGELuaState ( L ).ErrorText ( -1, buffer, sizeof ( buffer ), false );
	if ( KGEGlobals::Find < KGELogMgr >()) {
		KGELogMgr::Log ( KGELogMgr::LOG_ERROR, "%s%s", sPrefix, message );
		return;
	}
	printf ( "%s%s\n", sPrefix, message );
	fflush ( stdout );
}

//----------------------------------------------------------------//
// Until a cycle frees nothing more, bytes or engine objects, and at least
// twice: a userdata with a finalizer is freed by the cycle after the one
// that ran its finalizer, and with it what only it kept (an engine object's
// Lua face, its tables), among them the faces of the members an owner held
// (a layer's props), whose finalizers run in that cycle. A few cycles at
// most, as finalizers may make garbage of their own in every one. Then the
// C allocator gives back what it can of the memory freed, so that the
// reserve, taken back in blocks of its own, finds the room. Compiled code
// goes first: a trace holds the closures it was compiled through, and
// whatever their upvalues keep (a leak's layer, with its props); the
// compiler makes the traces again as the code runs.
int KGELuaRuntime::CollectAll ( lua_State* L ) {

	static const u32 MOST_CYCLES = 8;

	KGELuaRuntime* runtime = KGEGlobals::Find < KGELuaRuntime >();
	luaJIT_setmode ( L, 0, LUAJIT_MODE_ENGINE | LUAJIT_MODE_FLUSH );
	lua_gc ( L, LUA_GCCOLLECT, 0 );
	for ( u32 cycle = 1; runtime && cycle < MOST_CYCLES; ++cycle ) {
		s64 bytes = runtime->mAllocatedBytes;
		s32 objects = runtime->mObjectCount;
		lua_gc ( L, LUA_GCCOLLECT, 0 );
		if (( bytes == runtime->mAllocatedBytes ) && ( objects == runtime->mObjectCount )) break;
	}
	USProcessMemory::ReturnFreedHeap ();
	return 0;
}

//----------------------------------------------------------------//
KGELuaRuntime::CallName::CallName ( const char* name, bool passesMemoryErrors ) :
	mOuter ( sCallName ),
	mOuterPasses ( sCallPassesMemoryErrors ) {
	sCallName = name;
	sCallPassesMemoryErrors = passesMemoryErrors;
}

//----------------------------------------------------------------//
KGELuaRuntime::CallName::~CallName () {
	sCallName = this->mOuter;
	sCallPassesMemoryErrors = this->mOuterPasses;
}

//----------------------------------------------------------------//
bool KGELuaRuntime::IsMemoryError ( const char* message ) {
	return message && ( strcmp ( message, MEMORY_ERROR_TEXT ) == 0 );
}

//----------------------------------------------------------------//
const char* KGELuaRuntime::NameMemoryError ( const char* message, const char* name, char* buffer, size_t size ) {

	if ( !name || !IsMemoryError ( message )) return message;
	snprintf ( buffer, size, "%s: %s", name, message );
	return buffer;
}

//----------------------------------------------------------------//
KGELuaRuntime::CollectorScope::CollectorScope () {
	++sCollectorDepth;
}

//----------------------------------------------------------------//
KGELuaRuntime::CollectorScope::~CollectorScope () {
	--sCollectorDepth;
}

//----------------------------------------------------------------//
// Once a script's finalizer cannot run, nor any script, the window system
// and the end have what memory is left.
void KGELuaRuntime::EndForMemory () {

	if ( this->mOutOfMemory ) return;
	this->mOutOfMemory = true;
	if ( this->IsOpen ()) {
		luaJIT_gchooks ( this->mMainState )->c_finalizers_only = 1;
	}
	ZLMemoryReserve::GiveEndBack ();
	try {
		KGELogMgr::Print ( "%s", OUT_OF_MEMORY_LINE );
	}
	catch ( const std::bad_alloc& ) {
		// a log hook that found no memory: the line is not printed yet
		printf ( "%s\n", OUT_OF_MEMORY_LINE );
	}
}

//----------------------------------------------------------------//
// LuaJIT collects nothing when an allocation fails: the garbage of the code
// that died stays until a step reaches it, and the engine's code and the
// window system would find no memory first. A full collection of a heap
// near its limit takes long: after a call it runs once until the next frame
// point, however many calls fail meanwhile.
bool KGELuaRuntime::RecoverMemory ( SafePoint point, lua_State* L ) {

	if ( this->mOutOfMemory ) return false;
	if ( point == FRAME_POINT ) {
		this->mCollectedAfterCall = false;
	}
	if ( !ZLMemoryReserve::HasRunOut () || sCollectorDepth ) return true;
	if ( point == AFTER_CALL ) {
		if ( this->mCollectedAfterCall ) return true;
		this->mCollectedAfterCall = true;
	}

	// Protected, by a call that allocates nothing: whatever a hook of the
	// collection throws ends here, and what was freed by then stays freed.
	KGELuaStateGuard state ( L ? L : this->mMainState.GetState ());
	if ( state.IsValid () && this->mCollector.Push ( state )) {
		CollectorScope scope;
		lua_pcall ( state, 0, 0, 0 );
	}
	if ( ZLMemoryReserve::TakeBack () || point == AFTER_CALL ) return true;

	this->EndForMemory ();
	return false;
}

//----------------------------------------------------------------//
bool KGELuaRuntime::RunCollection ( int what, int data ) {

	if ( !this->IsOpen ()) return false;
	return this->mMainState.RunProtected ( "KGELuaRuntime: the collection", [ what, data ]( lua_State* L ) {
		lua_gc ( L, what, data );
	});
}

//----------------------------------------------------------------//
void KGELuaRuntime::SetGCProfilingEnabled ( bool enabled ) {

	if ( !this->IsOpen ()) return;

	LuaCStepName ();
	luaJIT_GCHooks* hooks = luaJIT_gchooks ( this->mMainState );
	hooks->profile_enter = enabled ? KGELuaRuntime::GCProfileEnter : nullptr;
	hooks->profile_leave = enabled ? KGELuaRuntime::GCProfileLeave : nullptr;
}

//----------------------------------------------------------------//
void KGELuaRuntime::SetGCStepTimeLimit ( u32 microseconds ) {

	if ( !this->IsOpen ()) return;

	luaJIT_GCHooks* hooks = luaJIT_gchooks ( this->mMainState );
	bool limited = microseconds != 0;
	hooks->time_begin = limited ? KGELuaRuntime::GCTimeLimitBegin : nullptr;
	hooks->time_check = limited ? KGELuaRuntime::GCTimeLimitCheck : nullptr;
	hooks->time_end = limited ? KGELuaRuntime::GCTimeLimitEnd : nullptr;
	if ( limited ) {
		sGCTiming.mStepTimeUsed = 0;
		sGCTiming.mStepTimeLimit = microseconds;
	}
}

//================================================================//
// KGELuaRuntime: the "kge" table
//================================================================//

//----------------------------------------------------------------//
// lua: kge.debugCall ( ..., func )
int KGELuaRuntime::_debugCall ( lua_State* L ) {
	KGE_LUA_SETUP_CLASS ( "" )

	if ( state.StackTop () > 0 ) {
		state.DebugCall ( 0, 0, "kge.debugCall's function" );
	}
	return 0;
}

//----------------------------------------------------------------//
// lua: kge.deleteLuaData ( object )
// Destroys the object at once; its userdata then reports the missing
// instance. An object native code still retains is refused: its holders
// would be left with a freed object.
int KGELuaRuntime::_deleteLuaData ( lua_State* L ) {
	KGE_LUA_SETUP_CLASS ( "" )

	KGELuaObject* object = state.GetObjectArg < KGELuaObject >( 1, false );
	if ( !object ) return 0;

	if ( object->GetRefCount () > 0 ) {
		KGELogMgr::Log ( KGELogMgr::LOG_ERROR, "kge.deleteLuaData: refused, the %s is still held by native code", object->TypeName ());
		return 0;
	}
	delete object;
	return 0;
}

//----------------------------------------------------------------//
// lua: kge.dump ( name, value, [flag] )
int KGELuaRuntime::_dump ( lua_State* L ) {
	KGE_LUA_SETUP_CLASS ( "" )

	state.CheckArgTypes ( 1, "S.", true );
	return 0;
}

//----------------------------------------------------------------//
// lua: kge.dumpStack ( [flag] )
int KGELuaRuntime::_dumpStack ( lua_State* L ) {
	KGE_LUA_SETUP_CLASS ( "" )
	return 0;
}

//----------------------------------------------------------------//
// lua: kge.traceback ( message )
// The error handler of every protected call the engine makes. An error value
// that is no string or number is reported with the empty message.
int KGELuaRuntime::_traceback ( lua_State* L ) {
	KGE_LUA_SETUP_CLASS ( "" )

	char buffer [ KGELuaState::ERROR_TEXT_SIZE ];
	char named [ REPORT_LINE_SIZE ];
	const char* message = state.MessageText ( 1, buffer, sizeof ( buffer ), "" );
	if ( sCallPassesMemoryErrors && KGELuaRuntime::IsMemoryError ( message )) {
		lua_settop ( L, 1 );
		return 1;
	}
	KGELuaRuntime::ReportScriptError ( L, NameMemoryError ( message, sCallName, named, sizeof ( named )));
	return 0;
}

//----------------------------------------------------------------//
void KGELuaRuntime::ReportScriptError ( lua_State* L, const char* message, int level ) {

	// LuaJIT's errors unwind native frames as exceptions do, so the depth is
	// kept by an object's lifetime.
	struct Depth {
		Depth () { ++sScriptErrorReportDepth; }
		~Depth () { --sScriptErrorReportDepth; }
	} depth;

	KGELuaRuntime::ReportToHost ( L, message, level );

	KGELuaRuntime* runtime = KGEGlobals::Find < KGELuaRuntime >();
	if ( runtime ) {
		runtime->NoteErrorLine ( message );
	}
	if ( sScriptErrorReportDepth > 1 || !runtime || runtime->mTracebackFunc.IsNil ()) return;

	// Protected: the report may be of memory running out. The function is
	// called without a handler: under one (this is one) LuaJIT runs none, and
	// puts "error in error handling" in place of the function's own error.
	char failure [ REPORT_LINE_SIZE ] = "";
	KGELuaState ( L ).RunProtected ( "KGELuaRuntime: calling the traceback function", [ runtime, message, &failure ]( lua_State* protectedL ) {
		KGELuaState state ( protectedL );
		if ( !runtime->mTracebackFunc.Push ( state )) return;
		state.PushString ( message );
		if ( lua_pcall ( protectedL, 1, 0, 0 ) != 0 ) {
			char buffer [ KGELuaState::ERROR_TEXT_SIZE ];
			snprintf ( failure, sizeof ( failure ), "KGESim.setTraceback's function failed: %s", state.ErrorText ( -1, buffer, sizeof ( buffer ), true ));
		}
	});
	if ( failure [ 0 ]) {
		KGELuaRuntime::ReportToHost ( L, failure, level );
	}
}

//----------------------------------------------------------------//
// A report that runs out of memory has printed nothing (the host's report
// throws only before it prints): the message is printed here instead.
void KGELuaRuntime::ReportToHost ( lua_State* L, const char* message, int level ) {

	KGEHostCallbacks::ErrorTracebackFunc report = KGEHostCallbacks::Get ().mErrorTraceback;
	if ( !report ) return;
	try {
		report ( message, L, level );
	}
	catch ( const std::bad_alloc& ) {
		fputs ( "KGELuaRuntime: not enough memory to report a script error: ", stderr );
		fputs ( message, stderr );
		fputs ( "\n", stderr );
	}
}

//----------------------------------------------------------------//
// What is read of the value: a string or a number, else its type.
void KGELuaRuntime::ReportUnheardScriptError ( lua_State* L, const char* what ) {

	char buffer [ KGELuaState::ERROR_TEXT_SIZE ];
	const char* message = KGELuaState ( L ).ErrorText ( -1, buffer, sizeof ( buffer ), false );
	if ( !what ) {
		KGELuaRuntime::ReportScriptError ( L, message );
		return;
	}
	char line [ REPORT_LINE_SIZE ];
	snprintf ( line, sizeof ( line ), "%s: %s", what, message );
	KGELuaRuntime::ReportScriptError ( L, line );
}

//----------------------------------------------------------------//
int KGELuaRuntime::OpenRuntimeModule ( lua_State* L ) {

	static const luaL_Reg functions [] = {
		{ "debugCall", _debugCall },
		{ "deleteLuaData", _deleteLuaData },
		{ "dump", _dump },
		{ "dumpStack", _dumpStack },
		{ "traceback", _traceback },
		{ nullptr, nullptr },
	};

	static const luaL_Reg none [] = {
		{ nullptr, nullptr },
	};
	KGELuaState state ( L );
	luaL_register ( L, luaL_optstring ( L, 1, "kge" ), none );
	KGELuaClass::SetFunctions ( state, functions );
	return 1;
}
