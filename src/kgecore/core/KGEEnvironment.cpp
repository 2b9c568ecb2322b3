/*
 * Keeps machine facts and script-set values as fields of the Lua class table and reports each
 * store to a listener. Native setters and the script function setValue meet in SetValue (
 * lua_State* ), which takes the key and the value as the top two stack entries, writes the field
 * and then calls the EVENT_VALUE_CHANGED listener if there is one. DetectEnvironment goes the same
 * way, so a listener already attached would hear of every fact it fills in.
 */
#include "kgecore/core/KGEEnvironment.h"
#include "uslscore/system/USGuid.h"
#include "uslscore/system/USSystemInfo.h"

#include <stdexcept>

namespace {

//----------------------------------------------------------------//
// Pushes the GUID text, or the failure's message and answers false.
bool PushRandomGUID ( lua_State* L ) {
	// The exception is turned into a string here, so it never travels through Lua's own call
	// frames. Either way exactly one string is pushed, and the caller tells text from message by
	// the answer alone.
	try {
		lua_pushstring ( L, USGuid::GenerateRandom ().c_str ());
		return true;
	}
	catch ( const std::runtime_error& error ) {
		lua_pushstring ( L, error.what ());
		return false;
	}
}

//----------------------------------------------------------------//
// Sets the key to the value push leaves on the runtime's main state.
template < typename PUSH >
void SetNativeValue ( KGEEnvironment& environment, const char* key, PUSH push ) {

	KGELuaStateGuard state = KGELuaRuntime::OpenScopedState ();
	// Without a runtime state the value is dropped silently; it is not kept for later.
	if ( state.IsNull ()) return;
	// The key must go first: SetValue reads the value at -1 and the key at -2.
	state.PushString ( key );
	push ( state );
	environment.SetValue ( state );
}

} // namespace

//================================================================//
// KGEEnvironment
//================================================================//

//----------------------------------------------------------------//
// Keys in the order scripts have always seen them filled.
void KGEEnvironment::DetectEnvironment () {

	// Held in a local because the name is both a fact of its own and the input of the address
	// lookup below.
	std::string hostName = KGEEnvironment::GetHostName ();
	this->SetValue ( "hostName", hostName.c_str ());
	this->SetValue ( "hostIP", USSystemInfo::GetHostIP ( hostName ).c_str ());
	this->SetValue ( "osBrand", USSystemInfo::OS_BRAND );
	this->SetValue ( "udid", USSystemInfo::GetUDID ().c_str ());
	this->SetValue ( "documentDirectory", USSystemInfo::GetDocumentDirectory ().c_str ());
	this->SetValue ( "osVersion", USSystemInfo::GetOSVersion ().c_str ());

	// Has no value until the call answers true; on false the field devmem is left unset instead of
	// holding a made-up number.
	u32 megabytes;
	if ( USSystemInfo::GetAvailableMemoryMB ( megabytes )) {
		this->SetValue ( "devmem", megabytes );
	}
}

//----------------------------------------------------------------//
std::string KGEEnvironment::GetHostName () {
	return USSystemInfo::GetHostName ();
}

//----------------------------------------------------------------//
KGEEnvironment::KGEEnvironment () {
	// The type record names KGEGlobalEventSource directly, passing over the KGEGlobalClass
	// template that stands between the two in the declaration.
	RTTI_BEGIN
		RTTI_EXTEND ( KGEGlobalEventSource )
	RTTI_END
}

//----------------------------------------------------------------//
void KGEEnvironment::RegisterClassTable ( KGELuaState& state ) {

	KGE_LUA_CONSTANT ( state, EVENT_VALUE_CHANGED );

	KGE_LUA_CONSTANT ( state, CONNECTION_TYPE_NONE );
	KGE_LUA_CONSTANT ( state, CONNECTION_TYPE_WIFI );
	KGE_LUA_CONSTANT ( state, CONNECTION_TYPE_WWAN );

	KGE_LUA_CONSTANT ( state, OS_BRAND_ANDROID );
	KGE_LUA_CONSTANT ( state, OS_BRAND_IOS );
	KGE_LUA_CONSTANT ( state, OS_BRAND_OSX );
	KGE_LUA_CONSTANT ( state, OS_BRAND_LINUX );
	KGE_LUA_CONSTANT ( state, OS_BRAND_WINDOWS );
	KGE_LUA_CONSTANT ( state, OS_BRAND_UNAVAILABLE );

	// setListener comes from the base's template, which looks up this singleton itself, so scripts
	// pass only the event id and the function.
	static const luaL_Reg functions [] = {
		{ "generateGUID",       _generateGUID },
		{ "getMACAddress",      _getMACAddress },
		{ "setListener",        _setListenerOf < KGEEnvironment > },
		{ "setValue",           _setValue },
		{ nullptr, nullptr },
	};
	KGELuaClass::SetFunctions ( state, functions );
}

//----------------------------------------------------------------//
void KGEEnvironment::SetValue ( lua_State* L ) {

	KGELuaStateGuard state ( L );

	// With the table pushed the stack is key, value, table, so -3 is the key. Once the key is
	// copied, -3 has moved on to the value, which is why the same index appears twice. After both
	// copies -3 is the table that lua_settable writes to.
	this->PushLuaClassTable ( state );
	if ( !state.IsOfType ( -1, LUA_TTABLE )) return;
	lua_pushvalue ( L, -3 );
	lua_pushvalue ( L, -3 );
	lua_settable ( L, -3 );
	state.PopValues ( 1 );

	// The field is stored before the listener runs, so a listener that reads it sees the new
	// value. Old and new values are not compared: storing an equal value calls the listener too.
	// The function now stands where the table stood, so the two copies at -3 again give key, then
	// value.
	if ( this->PushListener ( EVENT_VALUE_CHANGED, state )) {
		lua_pushvalue ( L, -3 );
		lua_pushvalue ( L, -3 );
		state.DebugCall ( 2, 0, "KGEEnvironment's value listener" );
	}
}

//----------------------------------------------------------------//
void KGEEnvironment::SetValue ( const char* key, const char* value ) {
	// The lambda runs before this call returns, so it can capture the bare pointer, even one into
	// a temporary string of the caller's expression.
	SetNativeValue ( *this, key, [ value ]( KGELuaState& state ) { state.PushString ( value ); });
}

//----------------------------------------------------------------//
void KGEEnvironment::SetValue ( const char* key, u32 value ) {
	SetNativeValue ( *this, key, [ value ]( KGELuaState& state ) { state.PushU32 ( value ); });
}

//================================================================//
// lua
//================================================================//

//----------------------------------------------------------------//
// lua: KGEEnvironment.generateGUID ()
// A failing random source becomes a Lua error carrying the system's message,
// raised once no native object is left in this frame.
int KGEEnvironment::_generateGUID ( lua_State* L ) {
	KGE_LUA_SETUP_SINGLETON ( KGEEnvironment, "" )

	if ( !PushRandomGUID ( L )) return lua_error ( L );
	return 1;
}

//----------------------------------------------------------------//
// lua: KGEEnvironment.getMACAddress ()
int KGEEnvironment::_getMACAddress ( lua_State* L ) {
	KGE_LUA_SETUP_SINGLETON ( KGEEnvironment, "" )

	state.PushString ( USGuid::GetMACAddressStub ().c_str ());
	return 1;
}

//----------------------------------------------------------------//
// lua: KGEEnvironment.setValue ( key, value )
int KGEEnvironment::_setValue ( lua_State* L ) {
	KGE_LUA_SETUP_SINGLETON ( KGEEnvironment, "" )

	if ( !state.IsOfType ( 1, LUA_TSTRING )) return 0;

	// Leaves exactly key and value as the top two entries. Extra arguments are cut off and a
	// missing value becomes nil, so setValue ( "x" ) stores nil under "x" and the listener is
	// called with nil.
	lua_settop ( L, 2 );
	self->SetValue ( L );
	return 0;
}
