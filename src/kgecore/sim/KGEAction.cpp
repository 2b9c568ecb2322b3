#include "kgecore/sim/KGEAction.h"
#include "kgecore/sim/KGEActionMgr.h"
#include "kgecore/core/KGELogMessages.h"
#include "kgecore/core/KGELogMgr.h"
#include "uslscore/system/USClock.h"

#include <vector>

namespace {

// Updates at least this long are logged while the action manager profiles.
constexpr double SLOW_UPDATE_SECONDS = 0.005;

// Every action type starts at time scale 1; made at compile time.
template < size_t SIZE >
constexpr std::array < float, SIZE > UnitScales () {
	std::array < float, SIZE > scales {};
	for ( size_t i = 0; i < SIZE; ++i ) {
		scales [ i ] = 1.0f;
	}
	return scales;
}

} // namespace

bool KGEAction::sPausedByType [ TYPE_ENTRIES ] = {};
std::array < float, KGEAction::TYPE_ENTRIES > KGEAction::sTimeScaleByType = UnitScales < KGEAction::TYPE_ENTRIES >();

//================================================================//
// KGEAction
//================================================================//

//----------------------------------------------------------------//
// Moves the action in the tree. Moving between parents runs neither OnStop
// nor OnStart, but releases whatever waits on the action. An action can't go
// under itself or its own subtree: the tree would loop forever.
bool KGEAction::Attach ( KGEAction* parent ) {

	KGEAction* oldParent = this->mParent;
	if ( parent == oldParent ) return true;

	if ( parent && this->IsAncestorOrSelf ( parent )) {
		KGELogMgr::Log ( KGELogMgr::LOG_ERROR, "KGEAction: refused to attach a %s under itself or one of its descendants", this->TypeName ());
		return false;
	}

	this->Retain ();
	if ( parent ) {
		parent->RetainMember ( this );
	}

	if ( oldParent ) {
		this->LeaveParent ();
	}

	if ( parent ) {
		parent->LeaveRun ();
		parent->mChildren.PushBack ( this->mLink );
		this->mParent = parent;
		if ( !oldParent ) {
			this->TakeNextPass ( KGEGlobals::Find < KGEActionMgr >());
			if ( !this->mIsPaused ) {
				this->OnStart ();
			}
		}
	}
	else {
		this->OnStop ();
	}

	this->Release ();
	return true;
}

//----------------------------------------------------------------//
// The children are stopped from the head, as many as there were, so a stop
// listener that starts its action again under this one (at the tail) ends
// the clear rather than feeding it forever. Nothing is allocated: a game
// that ran out of memory for good clears its actions as it ends.
void KGEAction::ClearChildren () {

	for ( u32 left = this->mChildren.Count (); left && this->mChildren.Head (); --left ) {
		this->mChildren.Head ()->Item ()->Attach ( nullptr );
	}
}

//----------------------------------------------------------------//
void KGEAction::DropRunRecord ( bool listed ) {

	u32 slot = this->mRunSlot;
	if ( slot == KGEChildRuns::NO_SLOT ) return;
	this->mRunSlot = KGEChildRuns::NO_SLOT;
	if ( this->mParent && this->mParent->mChildRuns ) {
		this->mParent->mChildRuns->Leave ( slot, listed );
	}
}

//----------------------------------------------------------------//
void KGEAction::GetDebugInfo ( std::string& info ) {
	info = this->TypeName ();
}

//----------------------------------------------------------------//
// Whether the action is this one or lies in its subtree.
bool KGEAction::IsAncestorOrSelf ( const KGEAction* action ) const {

	for ( ; action; action = action->mParent ) {
		if ( action == this ) return true;
	}
	return false;
}

//----------------------------------------------------------------//
bool KGEAction::IsBusy () {
	return this->IsActive () && !this->IsDone ();
}

//----------------------------------------------------------------//
bool KGEAction::IsCurrent () const {
	KGEActionMgr* actionMgr = KGEGlobals::Find < KGEActionMgr >();
	return actionMgr && ( actionMgr->GetCurrentAction () == this );
}

//----------------------------------------------------------------//
bool KGEAction::IsDone () {
	return this->mChildren.IsEmpty ();
}

//----------------------------------------------------------------//
KGEAction::KGEAction () {
	RTTI_BEGIN
		RTTI_EXTEND ( KGEBlocker )
		RTTI_EXTEND ( KGEInstanceEventSource )
	RTTI_END
}

//----------------------------------------------------------------//
// Children are stopped; the action leaves its parent's list without OnStop
// and without touching the parent's Lua hold.
KGEAction::~KGEAction () {

	this->ClearChildren ();
	// A child a stop listener started again under this action goes without another stop.
	while ( ChildLink* link = this->mChildren.Head ()) {
		link->Item ()->LeaveParent ();
	}
	if ( this->mParent ) {
		this->DropRunRecord ( false );
		this->mParent->mChildren.Remove ( this->mLink );
		this->mParent = nullptr;
	}
}

//----------------------------------------------------------------//
// Takes the action out of its parent's children. A child loop of the parent
// that was about to visit this action moves on to the next child, whose hold
// it takes over.
void KGEAction::LeaveParent () {

	KGEAction* parent = this->mParent;

	if ( parent->mChildIt == &this->mLink ) {
		parent->mChildIt = this->mLink.Next ();
		if ( parent->mChildIt ) {
			parent->mChildIt->Item ()->Retain ();
		}
		this->Release ();
	}
	this->DropRunRecord ( false );
	this->OfferRunsAgain ();
	parent->mChildren.Remove ( this->mLink );
	parent->OfferRunsAgain ();

	this->UnblockSelf ();
	this->UnblockAll ();

	this->mParent = nullptr;
	parent->ReleaseMember ( this );
}

//----------------------------------------------------------------//
void KGEAction::OnStart () {
}

//----------------------------------------------------------------//
void KGEAction::OnStop () {

	KGELuaStateGuard state = KGELuaRuntime::OpenScopedState ();
	if ( state.IsNull () ) return;
	if ( this->PushListenerAndSelf ( EVENT_STOP, state )) {
		state.DebugCall ( 1, 0, "KGEAction's stop listener" );
	}
}

//----------------------------------------------------------------//
// A released waiter runs a zero step in a later pass of the running update.
void KGEAction::OnUnblock () {

	this->LeaveRun ();
	KGEActionMgr* actionMgr = KGEGlobals::Find < KGEActionMgr >();
	if ( actionMgr ) {
		this->TakeNextPass ( actionMgr );
	}
}

//----------------------------------------------------------------//
void KGEAction::OnUpdate ( float step ) {
}

//----------------------------------------------------------------//
void KGEAction::OfferToRuns ( KGEAction& parent ) {
}

//----------------------------------------------------------------//
KGEAction* KGEAction::PreviousSibling () const {
	ChildLink* previous = this->mParent ? this->mLink.Prev () : nullptr;
	return previous ? previous->Item () : nullptr;
}

//----------------------------------------------------------------//
void KGEAction::SetActionType ( u8 type ) {
	this->LeaveRun ();
	this->mActionType = type;
}

//----------------------------------------------------------------//
void KGEAction::SetPaused ( bool paused ) {
	this->LeaveRun ();
	this->mIsPaused = paused;
}

//----------------------------------------------------------------//
void KGEAction::SetThrottle ( float throttle ) {
	this->LeaveRun ();
	this->mThrottle = throttle;
}

//----------------------------------------------------------------//
void KGEAction::SetPausedByType ( u32 type, bool paused ) {
	if ( type < TOTAL_ACTIONTYPES ) {
		sPausedByType [ type ] = paused;
	}
}

//----------------------------------------------------------------//
void KGEAction::SetTimeScaleByType ( u32 type, float scale ) {
	if ( type < TOTAL_ACTIONTYPES ) {
		sTimeScaleByType [ type ] = scale;
	}
}

//----------------------------------------------------------------//
void KGEAction::TakeNextPass ( KGEActionMgr* actionMgr ) {
	this->mNew = true;
	this->mPass = actionMgr ? actionMgr->NextPass () : 0;
	this->mPassUpdate = actionMgr ? actionMgr->GetUpdateCount () : 0;
}

//----------------------------------------------------------------//
void KGEAction::Start () {

	KGEActionMgr* actionMgr = KGEGlobals::Find < KGEActionMgr >();
	if ( actionMgr ) {
		this->Attach ( &actionMgr->AffirmRoot ());
	}
	if ( this->mIsPaused ) {
		this->SetPaused ( false );
	}
}

//----------------------------------------------------------------//
void KGEAction::Stop () {

	if ( this->mParent ) {
		this->Detach ();
	}
	this->mIsPaused = false;
}

//----------------------------------------------------------------//
// A pass holds only in the update that gave it: an action whose pass went by
// while it was skipped (paused, blocked, or below an action that was) runs at
// its next visit, whichever pass that is, rather than waiting for a pass
// number later updates may never reach. Without a manager there are no
// updates to tell apart.
inline bool KGEAction::WaitsForLaterPass ( const KGEActionMgr* actionMgr, u32 pass ) const {
	return ( pass < this->mPass ) && ( !actionMgr || ( actionMgr->GetUpdateCount () == this->mPassUpdate ));
}

//----------------------------------------------------------------//
// A paused, blocked or later-pass action is skipped with its whole subtree.
// A new action runs a zero step and passes it down without the pass test.
// A leaf has no walk to start. The body is inlined into the child walk, so a
// child costs the walk no call of its own.
inline __attribute__(( always_inline )) void KGEAction::UpdateInline ( KGEActionMgr* actionMgr, float step, u32 pass, bool checkPass ) {

	if ( this->IsPaused () || this->IsBlocked () || ( checkPass && this->WaitsForLaterPass ( actionMgr, pass ))) return;

	float scaled = sTimeScaleByType [ this->mActionType ] * this->mThrottle * step;

	bool runsOwnUpdate = this->mNew || !checkPass || ( pass == this->mPass );
	if ( this->mNew ) {
		scaled = 0.0f;
		checkPass = false;
	}
	if ( runsOwnUpdate ) {
		if ( !actionMgr ) {
			this->OnUpdate ( scaled );
		}
		else {
			actionMgr->SetCurrentAction ( this );
			if ( actionMgr->IsProfilingEnabled ()) {
				this->ProfiledUpdate ( scaled );
			}
			else {
				this->OnUpdate ( scaled );
			}
		}
	}

	this->mPass = 0;
	this->mNew = false;

	if ( !this->mChildren.IsEmpty ()) {
		if ( checkPass ) {
			this->UpdateChildren < true >( actionMgr, scaled, pass );
		}
		else {
			this->UpdateChildren < false >( actionMgr, scaled, pass );
		}
	}

	if ( this->IsDone ()) {
		this->Detach ();
	}
}

//----------------------------------------------------------------//
void KGEAction::Update ( KGEActionMgr* actionMgr, float step, u32 pass, bool checkPass ) {
	this->UpdateInline ( actionMgr, step, pass, checkPass );
}

//----------------------------------------------------------------//
// Out of the update's way: only a profiling manager comes here.
__attribute__(( noinline, cold )) void KGEAction::ProfiledUpdate ( float step ) {

	double start = USClock::GetSeconds ();
	this->OnUpdate ( step );
	double elapsed = USClock::GetSeconds () - start;
	if ( elapsed >= SLOW_UPDATE_SECONDS ) {
		std::string info;
		this->GetDebugInfo ( info );
		KGELogMgr::LogMessage ( nullptr, KGEAction_Profile_PSFF, ( void* )this, this->TypeName (), info.c_str (), ( double )step * 1000.0, elapsed * 1000.0 );
	}
}

//----------------------------------------------------------------//
// The iterator holds a retain on the next child, so any change an update
// makes to the tree leaves the walk on live actions. Children attached
// during the walk are appended and visited by it.
//
template < bool CHECK_PASS >
void KGEAction::UpdateChildren ( KGEActionMgr* actionMgr, float step, u32 pass ) {

	this->mChildIt = this->mChildren.Head ();
	if ( this->mChildIt ) {
		this->mChildIt->Item ()->Retain ();
	}

	// a joined child is never new, and its pass is 0: later passes run no
	// update of its own, only the done test, which a zero step makes
	float runStep = ( CHECK_PASS && ( pass != 0 )) ? 0.0f : step;
	bool runs = this->mChildRuns && !( actionMgr && actionMgr->IsProfilingEnabled ());

	while ( this->mChildIt ) {
		KGEAction* child = this->mChildIt->Item ();
		this->mChildIt = this->mChildIt->Next ();
		if ( this->mChildIt ) {
			this->mChildIt->Item ()->Retain ();
		}
		if ( child->mParent && !( runs && ( child->mRunSlot != KGEChildRuns::NO_SLOT ) && this->StepChildRun ( *child, runStep ))) {
			child->UpdateInline ( actionMgr, step, pass, CHECK_PASS );
			if (( child->mRunOffer == RUNS_OFFER ) && !child->mNew && ( child->mParent == this )) {
				child->mRunOffer = RUNS_OFFERED;
				child->OfferToRuns ( *this );
				runs = this->mChildRuns && !( actionMgr && actionMgr->IsProfilingEnabled ());
			}
		}
		child->Release ();
	}
	if ( this->mChildRuns ) {
		this->mChildRuns->Tidy ();
	}
}

//----------------------------------------------------------------//
// The iterator held the child after the first; it moves on to the child
// after the run's last, and holds that one.
bool KGEAction::StepChildRun ( KGEAction& child, float step ) {

	KGEAction* last = this->mChildRuns->StepRun ( child, step );
	if ( !last ) return false;
	if ( last != &child ) {
		if ( this->mChildIt ) {
			this->mChildIt->Item ()->Release ();
		}
		this->mChildIt = last->mLink.Next ();
		if ( this->mChildIt ) {
			this->mChildIt->Item ()->Retain ();
		}
	}
	return true;
}

//================================================================//
// KGEAction: Lua
//================================================================//

//----------------------------------------------------------------//
void KGEAction::RegisterClassTable ( KGELuaState& state ) {
	KGE_LUA_CONSTANT ( state, EVENT_STOP );
	KGE_LUA_CONSTANT ( state, ACTIONTYPE_GAMEPLAY );
	KGE_LUA_CONSTANT ( state, ACTIONTYPE_UI );
}

//----------------------------------------------------------------//
void KGEAction::RegisterInterfaceTable ( KGELuaState& state ) {

	KGEInstanceEventSource::RegisterInterfaceTable ( state );

	static const luaL_Reg methods [] = {
		{ "addChild",       _addChild },
		{ "attach",         _attach },
		{ "clear",          _clear },
		{ "detach",         _detach },
		{ "isActive",       _isActive },
		{ "isBusy",         _isBusy },
		{ "isDone",         _isDone },
		{ "pause",          _pause },
		{ "setType",        _setType },
		{ "start",          _start },
		{ "stop",           _stop },
		{ "throttle",       _throttle },
		{ nullptr, nullptr },
	};
	KGELuaClass::SetFunctions ( state, methods );
}

//----------------------------------------------------------------//
// lua: self = action:addChild ( child )
int KGEAction::_addChild ( lua_State* L ) {
	KGE_LUA_SETUP ( KGEAction, "UU" )
	KGEAction* child = state.GetObjectArg < KGEAction >( 2, true );
	if ( child ) {
		child->Attach ( self );
	}
	lua_pushvalue ( L, 1 );
	return 1;
}

//----------------------------------------------------------------//
// lua: self = action:attach ( [ parent ])
int KGEAction::_attach ( lua_State* L ) {
	KGE_LUA_SETUP ( KGEAction, "U" )
	self->Attach ( state.GetObjectArg < KGEAction >( 2, true ));
	lua_pushvalue ( L, 1 );
	return 1;
}

//----------------------------------------------------------------//
// lua: self = action:clear ()
int KGEAction::_clear ( lua_State* L ) {
	KGE_LUA_SETUP ( KGEAction, "U" )
	self->ClearChildren ();
	lua_pushvalue ( L, 1 );
	return 1;
}

//----------------------------------------------------------------//
// lua: self = action:detach ()
int KGEAction::_detach ( lua_State* L ) {
	KGE_LUA_SETUP ( KGEAction, "U" )
	self->Detach ();
	lua_pushvalue ( L, 1 );
	return 1;
}

//----------------------------------------------------------------//
// lua: active = action:isActive ()
int KGEAction::_isActive ( lua_State* L ) {
	KGE_LUA_SETUP ( KGEAction, "U" )
	state.PushBool ( self->IsActive ());
	return 1;
}

//----------------------------------------------------------------//
// lua: busy = action:isBusy ()
int KGEAction::_isBusy ( lua_State* L ) {
	KGE_LUA_SETUP ( KGEAction, "U" )
	state.PushBool ( self->IsBusy ());
	return 1;
}

//----------------------------------------------------------------//
// lua: done = action:isDone ()
int KGEAction::_isDone ( lua_State* L ) {
	KGE_LUA_SETUP ( KGEAction, "U" )
	state.PushBool ( self->IsDone ());
	return 1;
}

//----------------------------------------------------------------//
// lua: action:pause ( [ paused ])
int KGEAction::_pause ( lua_State* L ) {
	KGE_LUA_SETUP ( KGEAction, "U" )
	self->SetPaused ( state.ValueOr < bool >( 2, true ));
	return 0;
}

//----------------------------------------------------------------//
// lua: action:setType ( [ type ])
// Only the types of the tables are taken; any other keeps the current type.
int KGEAction::_setType ( lua_State* L ) {
	KGE_LUA_SETUP ( KGEAction, "U" )
	if ( !KGENumberArgs::AreFinite ( state, 2, 2 )) return 0;

	u32 type = state.ValueOr < u32 >( 2, ACTIONTYPE_GAMEPLAY );
	if ( type >= TOTAL_ACTIONTYPES ) {
		KGELogMgr::Log ( KGELogMgr::LOG_ERROR, "KGEAction:setType: unknown action type %u", type );
		return 0;
	}
	self->SetActionType (( u8 )type );
	return 0;
}

//----------------------------------------------------------------//
// lua: self = action:start ( [ parent ])
// Without a parent action the action goes under the action manager's root.
int KGEAction::_start ( lua_State* L ) {
	KGE_LUA_SETUP ( KGEAction, "U" )

	KGEAction* parent = state.GetObjectArg < KGEAction >( 2, true );
	if ( parent ) {
		self->Attach ( parent );
		if ( self->mIsPaused ) {
			self->SetPaused ( false );
		}
	}
	else {
		self->Start ();
	}
	lua_pushvalue ( L, 1 );
	return 1;
}

//----------------------------------------------------------------//
// lua: self = action:stop ()
int KGEAction::_stop ( lua_State* L ) {
	KGE_LUA_SETUP ( KGEAction, "U" )
	self->Stop ();
	lua_pushvalue ( L, 1 );
	return 1;
}

//----------------------------------------------------------------//
// lua: self = action:throttle ( [ factor ])
int KGEAction::_throttle ( lua_State* L ) {
	KGE_LUA_SETUP ( KGEAction, "U" )
	if ( !KGENumberArgs::AreFinite ( state, 2, 2 )) return 0;
	self->SetThrottle ( state.ValueOr < float >( 2, 1.0f ));
	lua_pushvalue ( L, 1 );
	return 1;
}
