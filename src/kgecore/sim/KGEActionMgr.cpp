#include "kgecore/sim/KGEAction.h"
#include "kgecore/sim/KGEActionMgr.h"
#include "kgecore/core/KGELogMgr.h"

#include <algorithm>

namespace {

//----------------------------------------------------------------//
// The switches read their last argument, so dot and colon calls agree; with
// no argument this is an empty slot, which reads as the default.
int LastArg ( KGELuaState& state ) {
	return std::max ( state.StackTop (), 1 );
}

} // namespace

//================================================================//
// KGEActionMgr
//================================================================//

//----------------------------------------------------------------//
KGEAction& KGEActionMgr::AffirmRoot () {

	if ( !this->mRoot.Get ()) {
		this->mRoot.Set ( *this, new KGEAction ());
	}
	return *this->mRoot.Get ();
}

//----------------------------------------------------------------//
KGEActionMgr::KGEActionMgr () {
	RTTI_BEGIN
		RTTI_EXTEND ( KGELuaObject )
	RTTI_END
}

//----------------------------------------------------------------//
// The rest of the tree goes with the Lua objects that hold it.
KGEActionMgr::~KGEActionMgr () {
	this->mRoot.Set ( *this, nullptr );
}

//----------------------------------------------------------------//
// Outside an update (pass -1) this is pass 0 of the next one.
u32 KGEActionMgr::NextPass () {
	this->mTotalPasses = this->mPass + 2;
	return this->mPass + 1;
}

//----------------------------------------------------------------//
void KGEActionMgr::SetRoot ( KGEAction* root ) {
	this->mRoot.Set ( *this, root );
}

//----------------------------------------------------------------//
// Each pass walks the whole tree; an action attached in pass p asks for pass
// p + 1, so the loop re-reads the total after every pass. The count of
// updates tells a pass of this update from one of an earlier update.
void KGEActionMgr::Update ( float step ) {

	KGEAction* root = this->mRoot.Get ();
	if ( !root ) return;

	++this->mUpdateCount;
	this->mTotalPasses = this->mPass + 2;
	root->Retain ();
	for ( this->mPass = 0; this->mPass < this->mTotalPasses; ++this->mPass ) {
		root->Update ( this, step, this->mPass, true );
	}
	root->Release ();

	this->mPass = NO_PASS;
	this->mCurrentAction = nullptr;
}

//================================================================//
// KGEActionMgr: Lua
//================================================================//

//----------------------------------------------------------------//
void KGEActionMgr::RegisterClassTable ( KGELuaState& state ) {

	static const luaL_Reg functions [] = {
		{ "getRoot",                _getRoot },
		{ "pauseByType",            _pauseByType },
		{ "setProfilingEnabled",    _setProfilingEnabled },
		{ "setRoot",                _setRoot },
		{ "setThreadInfoEnabled",   _setThreadInfoEnabled },
		{ "setTimeScaleByType",     _setTimeScaleByType },
		{ nullptr, nullptr },
	};
	KGELuaClass::SetFunctions ( state, functions );
}

//----------------------------------------------------------------//
// lua: root = KGEActionMgr.getRoot ()
int KGEActionMgr::_getRoot ( lua_State* L ) {
	KGE_LUA_SETUP_SINGLETON ( KGEActionMgr, "" )
	state.PushObject ( &self->AffirmRoot ());
	return 1;
}

//----------------------------------------------------------------//
// lua: KGEActionMgr.pauseByType ( [ type, paused ])
int KGEActionMgr::_pauseByType ( lua_State* L ) {
	KGE_LUA_SETUP_SINGLETON ( KGEActionMgr, "" )
	if ( !KGENumberArgs::AreFinite ( state, 1, 1 )) return 0;

	KGEAction::SetPausedByType ( state.ValueOr < u8 >( 1, KGEAction::ACTIONTYPE_GAMEPLAY ), state.ValueOr < bool >( 2, true ));
	return 0;
}

//----------------------------------------------------------------//
// lua: KGEActionMgr.setProfilingEnabled ( [ enable ])
int KGEActionMgr::_setProfilingEnabled ( lua_State* L ) {
	KGE_LUA_SETUP_SINGLETON ( KGEActionMgr, "" )
	self->mProfilingEnabled = state.ValueOr < bool >( LastArg ( state ), false );
	return 0;
}

//----------------------------------------------------------------//
// lua: KGEActionMgr.setRoot ( [ action ])
// Anything but an action leaves no root; the next use makes a fresh one.
int KGEActionMgr::_setRoot ( lua_State* L ) {
	KGE_LUA_SETUP_SINGLETON ( KGEActionMgr, "" )
	self->SetRoot ( state.GetObjectArg < KGEAction >( LastArg ( state ), false ));
	return 0;
}

//----------------------------------------------------------------//
// lua: KGEActionMgr.setThreadInfoEnabled ( [ enable ])
int KGEActionMgr::_setThreadInfoEnabled ( lua_State* L ) {
	KGE_LUA_SETUP_SINGLETON ( KGEActionMgr, "" )
	self->mThreadInfoEnabled = state.ValueOr < bool >( LastArg ( state ), false );
	return 0;
}

//----------------------------------------------------------------//
// lua: KGEActionMgr.setTimeScaleByType ( [ type, scale ])
int KGEActionMgr::_setTimeScaleByType ( lua_State* L ) {
	KGE_LUA_SETUP_SINGLETON ( KGEActionMgr, "" )
	if ( !KGENumberArgs::AreFinite ( state, 1, 2 )) return 0;

	KGEAction::SetTimeScaleByType ( state.ValueOr < u8 >( 1, KGEAction::ACTIONTYPE_GAMEPLAY ), state.ValueOr < float >( 2, 1.0f ));
	return 0;
}
