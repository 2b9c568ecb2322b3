/*
 * Loads one asset file in the background and turns its parsed contents into a usable object on the
 * main thread. LoadAsync checks the path, opens the mRead ticket and starts a task whose RunRead
 * calls ReadFile on the IO thread. The outcome crosses back through mParse, written with release
 * order after mParseError and the parsed data. Settle picks it up on the main thread, runs
 * OnLoadFinished and moves mState on. The state queries, WaitForLoad and the publishing callback
 * all go through Settle, so whichever comes first completes the load.
 */
#include "natives/Src/QNAssetData.h"
#include "kgecore/core/KGELogMgr.h"
#include "kgecore/core/KGEObjectHold.h"
#include "kgecore/sim/KGESim.h"
#include "natives/Src/QNAssetFile.h"
#include "natives/Src/QNPayloadReader.h"
#include "uslscore/profile/USProfilerScope.h"
#include "uslscore/system/USFileOps.h"

#include <cstdarg>
#include <cstdio>
#include <memory>
#include <vector>

//================================================================//
// QNAssetData::AsyncPublishTask
//================================================================//
// Queued on the "IO Thread" once the load has finished there, so that its
// publishing in the next frame settles the load and gives the hold back on
// the main thread. Dropped unpublished at shut-down, it still gives it back.
class QNAssetData::AsyncPublishTask :
	public USTask < AsyncPublishTask > {
public:

	KGEObjectHold   mHold;

	// There is no work to run: the task exists for its hold and for its callback, OnLoadPublished.
	void    Execute     () override {}
	void    Fail        ( const char* cause ) override {}
	explicit AsyncPublishTask ( QNAssetData& owner ) : mHold ( &owner ) {}
};

//================================================================//
// QNAssetData::AsyncLoadTask_LoadData
//================================================================//
// Reads and parses the file on the "IO Thread" and finishes there too.
class QNAssetData::AsyncLoadTask_LoadData :
	public USTask < AsyncLoadTask_LoadData > {
public:

	// A plain pointer that holds nothing; the hold inside mPublish keeps the owner alive while
	// this task runs.
	QNAssetData*                        mOwner;
	std::string                         mPath;
	// Owned here until OnReadFinished hands it on. If this task is destroyed before that, the
	// publishing task and its hold go with it.
	std::unique_ptr < AsyncPublishTask > mPublish;

	void    Execute     () override { this->mOwner->RunRead ( this->mPath ); }
	void    Fail        ( const char* cause ) override { this->mOwner->FailRead ( cause ); }
	explicit AsyncLoadTask_LoadData ( QNAssetData& owner ) : mOwner ( &owner ) {}
};

//================================================================//
// QNAssetData
//================================================================//

//----------------------------------------------------------------//
void QNAssetData::Fail ( const char* format, ... ) {

	char reason [ 320 ];
	va_list args;
	va_start ( args, format );
	// Cuts a longer reason to 319 characters and the terminator, so a long path can shorten the
	// log line but not overrun the buffer.
	vsnprintf ( reason, sizeof ( reason ), format, args );
	va_end ( args );

	KGELogMgr::Log ( KGELogMgr::LOG_ERROR, "%s: %s", this->TypeName (), reason );
	// Final for this object: LoadAsync accepts nothing but STATE_CREATED, so a failed load cannot
	// be retried on it.
	this->mState = STATE_FAILED;
}

//----------------------------------------------------------------//
// The read never ran: its outcome is the failure, settled as a parse's.
void QNAssetData::FailRead ( const char* cause ) {

	// RunRead makes the same check: an outcome is written only after a successful claim.
	if ( !this->mRead.Claim ()) return;
	this->mParseError = cause;
	this->mParse.store ( PARSE_FAILED, std::memory_order_release );
	this->mRead.Finish ();
}

//----------------------------------------------------------------//
u32 QNAssetData::GetState () {
	// A plain query can therefore be the call that runs OnLoadFinished or logs the failure.
	this->Settle ();
	return this->mState;
}

//----------------------------------------------------------------//
bool QNAssetData::IsLoaded () {
	u32 state = this->GetState ();
	// Means finished, not usable: a failed load answers true here as well, so callers that need
	// the data ask IsLoadSucceeded.
	return ( state == STATE_LOADED ) || ( state == STATE_FAILED );
}

//----------------------------------------------------------------//
bool QNAssetData::IsLoadFailed () {
	return this->GetState () == STATE_FAILED;
}

//----------------------------------------------------------------//
bool QNAssetData::IsLoadSucceeded () {
	return this->GetState () == STATE_LOADED;
}

//----------------------------------------------------------------//
// The task holds the object through its publishing task, which reaches the
// main thread after the load has finished.
void QNAssetData::LoadAsync ( const char* path ) {

	if ( this->mState != STATE_CREATED ) {
		KGELogMgr::Log ( KGELogMgr::LOG_ERROR, "%s: %s was asked for after the load of %s; an object loads once", this->TypeName (), path, this->mFilename.c_str ());
		return;
	}

	USFileOps::FileCheck found = USFileOps::CheckFileToLoad ( path, true );
	// Sets the state without going through Fail, so no line is logged from here, unlike for a
	// missing file. Either way the object's one load is used up.
	if ( found == USFileOps::FILE_REFUSED ) {
		this->mState = STATE_FAILED;
		return;
	}
	if ( found == USFileOps::FILE_MISSING ) {
		this->Fail ( "%s was not found", path );
		return;
	}
	KGESim* sim = KGESim::Find ();
	if ( !sim ) {
		this->Fail ( "%s: no simulation runs background loads", path );
		return;
	}

	// Settle acts only in STATE_LOADING and the task must claim mRead, so the state is set and the
	// ticket opened before the task can start.
	this->mFilename = path;
	this->mState = STATE_LOADING;
	this->mRead.Open ();
	AsyncLoadTask_LoadData* task = new AsyncLoadTask_LoadData ( *this );
	task->mThread = &sim->GetDataIOThread ();
	task->mPriority = USTaskBase::PRIORITY_ON_TASK_THREAD;
	task->SetCallback ( this, &QNAssetData::OnReadFinished );
	task->mPath = USFileOps::GetAbsoluteFilePath ( path, true );
	task->mPublish.reset ( new AsyncPublishTask ( *this ));
	// The same thread as the read, so that publishing queues up behind it.
	task->mPublish->mThread = task->mThread;
	task->mPublish->SetCallback ( this, &QNAssetData::OnLoadPublished );
	task->Start ();
}

//----------------------------------------------------------------//
// On the "IO Thread": the outcome was handed over before the publishing
// task is queued behind it.
void QNAssetData::OnReadFinished ( AsyncLoadTask_LoadData* task ) {
	// Ownership leaves the unique_ptr before the start; otherwise destroying the load task would
	// also delete the publishing task it has just queued.
	task->mPublish.release ()->Start ();
}

//----------------------------------------------------------------//
void QNAssetData::OnLoadPublished ( AsyncPublishTask* task ) {
	// Does nothing when a query or a wait has settled the load already, since mState is then no
	// longer STATE_LOADING.
	this->Settle ();
}

//----------------------------------------------------------------//
void QNAssetData::ReadFile ( const std::string& path ) {

	static const USHashedString sZone ( "QNAssetData::ReadFile" );
	USProfilerScope zone ( sZone );

	// Lives only for this call, so ReadPayload has to copy whatever the object keeps.
	std::vector < u8 > payload;
	this->mParseError = QNAssetFile::Load ( path.c_str (), this->GetFileMagic (), this->GetMaxPayloadSize (), payload );
	if ( !this->mParseError.empty ()) return;

	// The cast loses nothing: Load accepts no payload above GetMaxPayloadSize, which is itself a
	// u32.
	QNPayloadReader reader ( payload.data (), ( u32 )payload.size ());
	this->ReadPayload ( reader );
	this->mParseError = reader.GetError ();
}

//----------------------------------------------------------------//
// On the "IO Thread": the outcome is handed over before the read is
// finished, which a wait on the main thread sees.
void QNAssetData::RunRead ( const std::string& path ) {

	if ( !this->mRead.Claim ()) return;
	this->ReadFile ( path );
	// An empty mParseError is what marks success. The release store makes that string and the
	// parsed data visible to the thread that loads mParse with acquire.
	this->mParse.store ( this->mParseError.empty () ? PARSE_SUCCEEDED : PARSE_FAILED, std::memory_order_release );
	// Were this done before the store, WaitForLoad could wake, still find PARSE_PENDING and answer
	// false for a good load.
	this->mRead.Finish ();
}

//----------------------------------------------------------------//
// Takes the outcome of a finished parse on the main thread.
void QNAssetData::Settle () {

	if ( this->mState != STATE_LOADING ) return;
	u32 parse = this->mParse.load ( std::memory_order_acquire );
	// Leaves the state alone, so a later call looks again; mParseError must not be read until the
	// flag has changed.
	if ( parse == PARSE_PENDING ) return;

	if ( parse == PARSE_FAILED ) {
		this->Fail ( "%s could not be loaded: %s", this->mFilename.c_str (), this->mParseError.c_str ());
		return;
	}
	// Runs while mState is still STATE_LOADING, so an override must not call GetState or the
	// queries built on it: Settle would enter OnLoadFinished a second time.
	this->OnLoadFinished ();
	this->mState = STATE_LOADED;
}

//----------------------------------------------------------------//
bool QNAssetData::WaitForLoad () {

	if ( this->mState == STATE_CREATED ) return false;
	this->mRead.Wait ();
	// Settles right here on the calling thread, so the caller need not wait for the next frame's
	// publishing.
	return this->IsLoadSucceeded ();
}

//----------------------------------------------------------------//
QNAssetData::QNAssetData () {
	RTTI_BEGIN
		RTTI_EXTEND ( KGELuaObject )
	RTTI_END
}

//----------------------------------------------------------------//
QNAssetData::~QNAssetData () {
}

//================================================================//
// QNAssetData: Lua
//================================================================//

//----------------------------------------------------------------//
void QNAssetData::RegisterInterfaceTable ( KGELuaState& state ) {

	// The pair of null pointers ends the list, so new methods go above it.
	static const luaL_Reg methods [] = {
		{ "isLoaded",           _isLoaded },
		{ "load",               _load },
		{ "loadAsync",          _loadAsync },
		{ "loadSucceeded",      _loadSucceeded },
		{ "sync",               _sync },
		{ nullptr, nullptr },
	};
	KGELuaClass::SetFunctions ( state, methods );
}

//----------------------------------------------------------------//
// lua: loaded = data:isLoaded ()
int QNAssetData::_isLoaded ( lua_State* L ) {
	KGE_LUA_SETUP ( QNAssetData, "U" )
	state.PushBool ( self->IsLoaded ());
	return 1;
}

//----------------------------------------------------------------//
// lua: data:load ( path )
int QNAssetData::_load ( lua_State* L ) {
	KGE_LUA_SETUP ( QNAssetData, "US" )
	self->LoadAsync ( state.FileNameOr ( 2, "" ));
	// The result is not passed to Lua; a script learns it from loadSucceeded. Called on an object
	// that has loaded before, the new path is refused and this waits on the earlier load.
	self->WaitForLoad ();
	return 0;
}

//----------------------------------------------------------------//
// lua: data:loadAsync ( path )
int QNAssetData::_loadAsync ( lua_State* L ) {
	KGE_LUA_SETUP ( QNAssetData, "US" )
	self->LoadAsync ( state.FileNameOr ( 2, "" ));
	return 0;
}

//----------------------------------------------------------------//
// lua: succeeded = data:loadSucceeded ()
int QNAssetData::_loadSucceeded ( lua_State* L ) {
	KGE_LUA_SETUP ( QNAssetData, "U" )
	state.PushBool ( self->IsLoadSucceeded ());
	return 1;
}

//----------------------------------------------------------------//
// lua: succeeded = data:sync ()
int QNAssetData::_sync ( lua_State* L ) {
	// Answers false without blocking when no load was asked for, and can be called again after the
	// load has finished.
	KGE_LUA_SETUP ( QNAssetData, "U" )
	state.PushBool ( self->WaitForLoad ());
	return 1;
}
