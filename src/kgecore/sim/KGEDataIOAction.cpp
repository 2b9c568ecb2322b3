#include "kgecore/sim/KGEDataIOAction.h"
#include "kgecore/data/KGEDataBuffer.h"
#include "kgecore/core/KGELogMgr.h"
#include "kgecore/sim/KGESim.h"
#include "uslscore/stream/USDataIOTask.h"
#include "zlcore/ZLMemoryReserve.h"
#include "zlcore/ZLSaveTicket.h"

#include <new>

namespace {

//================================================================//
// HeldTask
//================================================================//
// A data task that holds its action from start to deletion, published or
// dropped with its task thread, so neither the action nor its buffer can die
// while the task may still reach them.
class HeldTask :
	public USDataIOTask {
private:

	KGEObject&      mHolder;

public:

	explicit HeldTask ( KGEObject& holder ) : mHolder ( holder ) {
		this->mHolder.Retain ();
	}

	~HeldTask () override {
		this->mHolder.Release ();
	}
};

//----------------------------------------------------------------//
// buffer:loadAsync and saveAsync: one started action on the buffer.
int StartBufferIO ( KGELuaState& state, KGEDataBuffer& buffer, const char* filename, bool save ) {

	KGEDataIOAction* action = new KGEDataIOAction ();
	action->Init ( filename, &buffer );
	if ( save ) {
		action->StartSave ();
	}
	else {
		action->StartLoad ();
	}
	state.PushObject ( action );
	return 1;
}

[[ maybe_unused ]] const bool sBufferIOStarterSet = ( KGEDataBuffer::SetAsyncStarter ( &StartBufferIO ), true );

} // namespace

//================================================================//
// KGEDataIOAction
//================================================================//

//----------------------------------------------------------------//
// Main thread, when the task is published.
void KGEDataIOAction::Finish ( USDataIOTask* task ) {

	KGELuaRuntime* runtime = KGELuaRuntime::FindOpen ();
	if ( runtime && this->HasMemberRef ( this->mOnFinish )) {
		KGELuaStateGuard state = runtime->ScopedState ();
		if ( this->PushMemberRef ( state, this->mOnFinish )) {
			state.PushObject ( this->mData.Get ());
			state.DebugCall ( 1, 0, "KGEDataIOAction's callback" );
		}
	}
	this->mSave.reset ();
	this->mState = STATE_DONE;
}

//----------------------------------------------------------------//
void KGEDataIOAction::Init ( const char* filename, KGEDataBuffer* data ) {

	if ( this->mState != STATE_IDLE ) return;
	this->mFilename = filename ? filename : "";
	this->mData.Set ( *this, data );
}

//----------------------------------------------------------------//
bool KGEDataIOAction::IsDone () {
	return this->mState >= STATE_DONE;
}

//----------------------------------------------------------------//
KGEDataIOAction::KGEDataIOAction () {
	RTTI_BEGIN
		RTTI_EXTEND ( KGEAction )
	RTTI_END
}

//----------------------------------------------------------------//
KGEDataIOAction::~KGEDataIOAction () {
	this->mData.Set ( *this, nullptr );
}

//----------------------------------------------------------------//
// A save whose task has not started is no longer asked for: it is neither
// written nor called back.
void KGEDataIOAction::OnStop () {

	if ( this->mState == STATE_SAVE ) {
		this->mSave->Withdraw ();
		this->mSave.reset ();
		this->mState = STATE_DONE;
	}
	KGEAction::OnStop ();
}

//----------------------------------------------------------------//
void KGEDataIOAction::OnUpdate ( float step ) {

	if (( this->mState == STATE_LOAD ) || ( this->mState == STATE_SAVE )) {
		this->StartTask ();
	}
	else if ( this->mState == STATE_DONE ) {
		this->Stop ();
	}
}

//----------------------------------------------------------------//
void KGEDataIOAction::StartLoad () {
	this->mState = STATE_LOAD;
	this->Start ();
}

//----------------------------------------------------------------//
void KGEDataIOAction::StartSave () {

	KGEDataBuffer* data = this->mData.Get ();
	void* bytes = nullptr;
	u32 size = 0;
	if ( data ) {
		data->Lock ( &bytes, &size );
	}
	this->mSave = USAskedSave::Ask ( this->mFilename.c_str (), bytes, size );
	if ( data ) {
		data->Unlock ();
	}
	this->mState = STATE_SAVE;
	this->Start ();
}

//----------------------------------------------------------------//
// A load waits while a data-buffer stream has the buffer open: the stream
// holds the buffer's lock on the main thread until it closes, and the task
// would stop the "IO Thread" for every other load meanwhile. A save writes
// its own copy of the bytes. Memory having run out, the task is asked again
// at the next update, after the frame point has decided on the memory.
void KGEDataIOAction::StartTask () {

	KGEDataBuffer* data = this->mData.Get ();
	KGESim* sim = KGEGlobals::Find < KGESim >();
	if ( !data || !sim ) {
		if ( this->mSave ) {
			this->mSave->Withdraw ();
		}
		this->mSave.reset ();
		this->mState = STATE_DONE;
		return;
	}
	bool loading = this->mState == STATE_LOAD;
	if ( loading && data->IsHeldByStream ()) return;

	USDataIOTask* task = new ( std::nothrow ) HeldTask ( *this );
	if ( !task ) {
		ZLMemoryReserve::RanOut ();
		return;
	}
	task->mThread = &sim->GetDataIOThread ();
	task->SetCallback ( this, &KGEDataIOAction::Finish );
	try {
		if ( loading ) {
			task->LoadData ( this->mFilename.c_str (), *data );
		}
		else {
			task->SaveData ( this->mSave );
		}
	}
	catch ( const std::bad_alloc& ) {
		ZLMemoryReserve::RanOut ();
		if ( !task->IsStarted ()) {
			delete task;
			return;
		}
	}
	this->mState = STATE_BUSY;
}

//----------------------------------------------------------------//
// No frame comes any more to start or publish a task: the "IO Thread"
// finishes the one it runs and starts no other, so the saves have what
// memory is left to themselves, and every save not yet written, its task
// started or not, is written here, in the order asked. No callback runs.
void KGEDataIOAction::WriteAskedSaves () {

	KGESim* sim = KGEGlobals::Find < KGESim >();
	if ( sim ) {
		sim->GetDataIOThread ().Stop ();
	}
	ZLSaveTicket::SettleAll ();
}

//================================================================//
// KGEDataIOAction: Lua
//================================================================//

//----------------------------------------------------------------//
// The class table has nothing of its own, not even the action constants.
void KGEDataIOAction::RegisterClassTable ( KGELuaState& state ) {
}

//----------------------------------------------------------------//
void KGEDataIOAction::RegisterInterfaceTable ( KGELuaState& state ) {

	KGEAction::RegisterInterfaceTable ( state );

	static const luaL_Reg methods [] = {
		{ "setCallback",        _setCallback },
		{ nullptr, nullptr },
	};
	KGELuaClass::SetFunctions ( state, methods );
}

//----------------------------------------------------------------//
// lua: action:setCallback ( onFinish )
// The function is checked whether or not type checks are on.
int KGEDataIOAction::_setCallback ( lua_State* L ) {
	KGE_LUA_SETUP ( KGEDataIOAction, "UF" )
	if ( !state.CheckArgTypes ( 1, "UF", false )) return 0;

	self->SetMemberRef ( state, 2, self->mOnFinish );
	return 0;
}
