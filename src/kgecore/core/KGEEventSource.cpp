/*
 * Stores and finds the Lua listeners of a native object in one table per source, keyed by event
 * id. SetListenerFromArgs writes an entry, creating the table on first use, and PushListener
 * fetches it for native code about to send an event. Both reach the table only through
 * AffirmListenerTable and PushListenerTable, which the instance form answers with a member
 * reference and the global form with a strong one.
 */
#include "kgecore/core/KGEEventSource.h"
#include "kgecore/core/KGELogMgr.h"
#include "kgecore/lua/KGELuaRuntime.h"

//================================================================//
// KGEEventSource
//================================================================//

//----------------------------------------------------------------//
KGEEventSource::KGEEventSource () {
	RTTI_BEGIN
		RTTI_EXTEND ( KGELuaObject )
	RTTI_END
}

//----------------------------------------------------------------//
// Leaves only the listener function pushed, or nothing.
bool KGEEventSource::PushListener ( u32 eventID, KGELuaState& state ) {

	if ( !this->PushListenerTable ( state )) return false;

	// An entry that is not a function counts as no listener, so callers can call whatever they are
	// given.
	if ( state.PushFieldOfTypeAt ( -1, ( int )eventID, LUA_TFUNCTION )) {
		// Takes the table out from under the function; callers count stack positions from the
		// function and would be off by one if it stayed.
		lua_remove ( state, -2 );
		return true;
	}
	// Pops the table alone, which relies on PushFieldOfTypeAt leaving nothing behind when it
	// answers false.
	state.PopValues ( 1 );
	return false;
}

//----------------------------------------------------------------//
// The listener, then the source's userdata as its first argument.
bool KGEEventSource::PushListenerAndSelf ( u32 eventID, KGELuaState& state ) {

	if ( !this->PushListener ( eventID, state )) return false;
	// Lua expects the function below its arguments, so the userdata goes on second and further
	// arguments follow it.
	this->PushUserdata ( state );
	return true;
}

//----------------------------------------------------------------//
void KGEEventSource::RegisterInterfaceTable ( KGELuaState& state ) {
	static const luaL_Reg functions [] = {
		{ "setListener", _setListener },
		{ nullptr, nullptr },
	};
	KGELuaClass::SetFunctions ( state, functions );
}

//----------------------------------------------------------------//
// t [ value at index ] = value at index + 1; a nil listener removes the entry.
void KGEEventSource::SetListenerFromArgs ( lua_State* L, int index ) {

	KGELuaStateGuard state ( L );
	// The pushes below would shift an index counted from the top, so it is fixed to an absolute
	// one first.
	int key = state.AbsoluteIndex ( index );

	// Must come before the push, which answers false as long as no table exists.
	this->AffirmListenerTable ( state );
	if ( !this->PushListenerTable ( state )) return;
	// nil and NaN are no keys: storing them would raise a Lua error
	if ( state.IsNilAt ( key ) || !lua_rawequal ( state, key, key )) return;

	// With index 2 and the arguments source, 3, f, key is 2 and the copies are 3 and f, giving t [
	// 3 ] = f. The two copies lie above the table, which puts it at -3 for lua_rawset; the raw
	// write runs no metamethods.
	state.PushCopy ( key );
	state.PushCopy ( key + 1 );
	lua_rawset ( state, -3 );
}

//----------------------------------------------------------------//
// lua: source:setListener ( eventID, listener )
int KGEEventSource::_setListener ( lua_State* L ) {
	// Argument 1 is the source itself, so the event id is read from 2 and the listener from 3.
	KGE_LUA_SETUP ( KGEEventSource, "UN" )

	self->SetListenerFromArgs ( L, 2 );
	return 0;
}

//================================================================//
// KGEInstanceEventSource
//================================================================//

//----------------------------------------------------------------//
void KGEInstanceEventSource::AffirmListenerTable ( KGELuaState& state ) {

	// An existing table is kept, since a new one would lose the listeners already attached.
	if ( this->HasMemberRef ( this->mListenerTable )) return;

	lua_newtable ( state );
	this->SetMemberRef ( state, -1, this->mListenerTable );
	state.PopValues ( 1 );
}

//----------------------------------------------------------------//
KGEInstanceEventSource::KGEInstanceEventSource () {
	RTTI_BEGIN
		RTTI_EXTEND ( KGEEventSource )
	RTTI_END
}

//----------------------------------------------------------------//
bool KGEInstanceEventSource::PushListenerTable ( KGELuaState& state ) {

	if ( !this->HasMemberRef ( this->mListenerTable )) return false;
	// Both ways of failing end in the single pop below, so PushMemberRef has to leave one value
	// even when it answers false.
	if ( this->PushMemberRef ( state, this->mListenerTable ) && state.IsOfType ( -1, LUA_TTABLE )) return true;
	state.PopValues ( 1 );
	return false;
}

//================================================================//
// KGEGlobalEventSource
//================================================================//

//----------------------------------------------------------------//
void KGEGlobalEventSource::AffirmListenerTable ( KGELuaState& state ) {

	if ( !this->mListenerTable.IsNil ()) return;

	lua_newtable ( state );
	// The reference is taken while the table is still on the stack; after the pop it is what keeps
	// the table from being collected.
	this->mListenerTable.HoldStrong ( state, -1 );
	state.PopValues ( 1 );
}

//----------------------------------------------------------------//
KGEGlobalEventSource::KGEGlobalEventSource () {
	RTTI_BEGIN
		RTTI_EXTEND ( KGEEventSource )
	RTTI_END
}

//----------------------------------------------------------------//
KGEGlobalEventSource::~KGEGlobalEventSource () {
	// From here on this source no longer keeps the table alive, and Lua may collect the listeners
	// that nothing else refers to.
	this->mListenerTable.Clear ();
}

//----------------------------------------------------------------//
bool KGEGlobalEventSource::PushListenerTable ( KGELuaState& state ) {

	if ( this->mListenerTable.IsNil ()) return false;
	if ( this->mListenerTable.Push ( state )) return true;
	// A failed Push still leaves one value, which is removed to keep the promise that false means
	// nothing was pushed.
	state.PopValues ( 1 );
	return false;
}
