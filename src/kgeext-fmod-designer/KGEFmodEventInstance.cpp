/*
 * Lets a script control one playing sound and keeps that sound at the world location of its
 * transform. The methods resolve the stored handle anew on each call, because the record behind it
 * can end between two calls; getters then answer no value and setters do nothing, while isValid
 * answers false. Scripts name parameters but the record addresses them by index, so the parameter
 * methods share one lookup. The plain numeric getters share one template body.
 */
#include "kgeext-fmod-designer/KGEFmodEventInstance.h"
#include "kgeext-fmod-designer/Source/EventManager.h"

//================================================================//
// KGEFmodEventInstance
//================================================================//

//----------------------------------------------------------------//
KGEFmodEventInstance::KGEFmodEventInstance () {
	RTTI_BEGIN
		RTTI_EXTEND ( KGETransform )
	RTTI_END
}

//----------------------------------------------------------------//
// A 3D sound moves to the object's world location; a 2D one ignores it.
void KGEFmodEventInstance::OnDepNodeUpdate () {
	// The base update runs first, so the matrix read below is the one it leaves behind.
	KGETransform::OnDepNodeUpdate ();
	// A transform whose sound has ended goes on updating as a plain transform; only the position
	// hand-over is skipped.
	EventInstance* record = m_hInstance.Resolve ();
	if ( !record ) return;
	// The translation is taken from the local-to-world matrix and not from the local location, so
	// a sound attached to a moving parent moves with it.
	USMetaVec3D < float > location = this->GetLocalToWorldMtx ().GetTranslation ();
	record->SetPosition ({ location.mX, location.mY, location.mZ });
}

//================================================================//
// KGEFmodEventInstance: Lua
//================================================================//

//----------------------------------------------------------------//
// The kit's index of the parameter named by argument 2; -1 for an empty name
// or one the event lacks.
int KGEFmodEventInstance::ParameterIndex ( KGELuaState& state, EventInstance& record ) {
	// Argument 1 is the instance itself, so the name sits at 2. A missing name becomes the empty
	// string and ends in -1 without asking the kit.
	std::string name = state.ValueOr < std::string >( 2, "" );
	if ( name.empty ()) return -1;
	// The lookup is made on a local copy of the event, not on the record's own member.
	Event event = record.m_event;
	return event.GetParameterIndex ( *record.m_pManager, name );
}

//----------------------------------------------------------------//
template < typename GETTER >
int KGEFmodEventInstance::PushNumber ( lua_State* L, GETTER getter ) {
	// The getter is a pointer to a member function of EventInstance, called on the resolved
	// record. Its return type is left to the template and the result is cast to float, so a
	// channel count and a volume can take the same path.
	KGE_LUA_SETUP ( KGEFmodEventInstance, "U" )
	EventInstance* record = self->m_hInstance.Resolve ();
	// Returning 0 hands Lua no values, so the script's variable becomes nil. That keeps an ended
	// sound apart from a real reading of 0.
	if ( !record ) return 0;
	state.PushFloat (( float )( record->*getter )());
	return 1;
}

//----------------------------------------------------------------//
void KGEFmodEventInstance::RegisterInterfaceTable ( KGELuaState& state ) {

	// The transform's methods are registered as well, so a script can place the sound with the
	// same calls it uses on other transforms.
	KGETransform::RegisterInterfaceTable ( state );

	// A method can be called from a script only if it has a row here. The null pair marks the end
	// of the array and has to stay last.
	static const luaL_Reg methods [] = {
		{ "getBeatFraction",        _getBeatFraction },
		{ "getDominantFrequency",   _getDominantFrequency },
		{ "getMeasureFraction",     _getMeasureFraction },
		{ "getName",                _getName },
		{ "getNumChannels",         _getNumChannels },
		{ "getParameter",           _getParameter },
		{ "getPitch",               _getPitch },
		{ "getTempo",               _getTempo },
		{ "getTime",                _getTime },
		{ "getVolume",              _getVolume },
		{ "isPaused",               _isPaused },
		{ "isValid",                _isValid },
		{ "keyOff",                 _keyOff },
		{ "mute",                   _mute },
		{ "pause",                  _pause },
		{ "setParameter",           _setParameter },
		{ "setPitch",               _setPitch },
		{ "setVolume",              _setVolume },
		{ "stop",                   _stop },
		{ "unloadOnSilence",        _unloadOnSilence },
		{ nullptr, nullptr },
	};
	KGELuaClass::SetFunctions ( state, methods );
}

//----------------------------------------------------------------//
// lua: fraction = instance:getBeatFraction ()
int KGEFmodEventInstance::_getBeatFraction ( lua_State* L ) {
	return PushNumber ( L, &EventInstance::GetBeatFraction );
}

//----------------------------------------------------------------//
// lua: hertz = instance:getDominantFrequency ()
int KGEFmodEventInstance::_getDominantFrequency ( lua_State* L ) {
	return PushNumber ( L, &EventInstance::GetDominantFrequency );
}

//----------------------------------------------------------------//
// lua: fraction = instance:getMeasureFraction ()
int KGEFmodEventInstance::_getMeasureFraction ( lua_State* L ) {
	return PushNumber ( L, &EventInstance::GetMeasureFraction );
}

//----------------------------------------------------------------//
// lua: name = instance:getName ()
int KGEFmodEventInstance::_getName ( lua_State* L ) {
	// This getter has a body of its own because PushNumber can only push a float.
	KGE_LUA_SETUP ( KGEFmodEventInstance, "U" )
	EventInstance* record = self->m_hInstance.Resolve ();
	if ( !record ) return 0;
	state.PushString ( record->m_event.GetName ().c_str ());
	return 1;
}

//----------------------------------------------------------------//
// lua: count = instance:getNumChannels ()
int KGEFmodEventInstance::_getNumChannels ( lua_State* L ) {
	return PushNumber ( L, &EventInstance::GetNumChannels );
}

//----------------------------------------------------------------//
// lua: value = instance:getParameter ( name )
int KGEFmodEventInstance::_getParameter ( lua_State* L ) {
	KGE_LUA_SETUP ( KGEFmodEventInstance, "US" )
	EventInstance* record = self->m_hInstance.Resolve ();
	// An ended sound and an unknown parameter name both come out as -1, so the single test below
	// covers them. It also protects the use of record after it: the index differs from -1 only
	// when record was not null.
	int index = record ? ParameterIndex ( state, *record ) : -1;
	if ( index == -1 ) return 0;
	state.PushFloat ( record->GetParameter ( index ));
	return 1;
}

//----------------------------------------------------------------//
// lua: pitch = instance:getPitch ()
int KGEFmodEventInstance::_getPitch ( lua_State* L ) {
	return PushNumber ( L, &EventInstance::GetPitch );
}

//----------------------------------------------------------------//
// lua: beatsPerMinute = instance:getTempo ()
int KGEFmodEventInstance::_getTempo ( lua_State* L ) {
	return PushNumber ( L, &EventInstance::GetTempo );
}

//----------------------------------------------------------------//
// lua: seconds = instance:getTime ( [ perChannel ])
int KGEFmodEventInstance::_getTime ( lua_State* L ) {
	KGE_LUA_SETUP ( KGEFmodEventInstance, "U" )
	EventInstance* record = self->m_hInstance.Resolve ();
	if ( !record ) return 0;
	// Without an argument the flag passed on is false.
	state.PushFloat ( record->GetTimeSeconds ( state.ValueOr < bool >( 2, false )));
	return 1;
}

//----------------------------------------------------------------//
// lua: volume = instance:getVolume ()
int KGEFmodEventInstance::_getVolume ( lua_State* L ) {
	return PushNumber ( L, &EventInstance::GetVolume );
}

//----------------------------------------------------------------//
// lua: paused = instance:isPaused ()
int KGEFmodEventInstance::_isPaused ( lua_State* L ) {
	KGE_LUA_SETUP ( KGEFmodEventInstance, "U" )
	EventInstance* record = self->m_hInstance.Resolve ();
	if ( !record ) return 0;
	state.PushBool ( record->IsPaused ());
	return 1;
}

//----------------------------------------------------------------//
// lua: valid = instance:isValid ()
// False also for a record still waiting for its delayed start.
int KGEFmodEventInstance::_isValid ( lua_State* L ) {
	KGE_LUA_SETUP ( KGEFmodEventInstance, "U" )
	EventInstance* record = self->m_hInstance.Resolve ();
	// There is no early return here, since an ended sound has to give false and not nil. The &&
	// reads m_pInternalData only when the handle resolved to a record.
	state.PushBool ( record && record->m_pInternalData );
	return 1;
}

//----------------------------------------------------------------//
// lua: instance:keyOff ( name )
int KGEFmodEventInstance::_keyOff ( lua_State* L ) {
	KGE_LUA_SETUP ( KGEFmodEventInstance, "US" )
	EventInstance* record = self->m_hInstance.Resolve ();
	int index = record ? ParameterIndex ( state, *record ) : -1;
	// An unknown name is ignored without a warning.
	if ( index != -1 ) record->KeyOff ( index );
	return 0;
}

//----------------------------------------------------------------//
// lua: instance:mute ( [ muted ])
int KGEFmodEventInstance::_mute ( lua_State* L ) {
	KGE_LUA_SETUP ( KGEFmodEventInstance, "U" )
	EventInstance* record = self->m_hInstance.Resolve ();
	// The argument defaults to true: instance:mute () mutes and instance:mute ( false ) undoes it.
	if ( record ) record->Mute ( state.ValueOr < bool >( 2, true ));
	return 0;
}

//----------------------------------------------------------------//
// lua: instance:pause ( [ paused ])
int KGEFmodEventInstance::_pause ( lua_State* L ) {
	KGE_LUA_SETUP ( KGEFmodEventInstance, "U" )
	EventInstance* record = self->m_hInstance.Resolve ();
	// As with mute, a call without an argument pauses, and only an explicit false resumes.
	if ( record ) record->SetPaused ( state.ValueOr < bool >( 2, true ));
	return 0;
}

//----------------------------------------------------------------//
// lua: instance:setParameter ( name, value )
int KGEFmodEventInstance::_setParameter ( lua_State* L ) {
	// The signature letters follow the arguments in order: U for the object, S for the name, N for
	// the value. Optional arguments of other methods, such as the flag of mute, do not appear in
	// theirs.
	KGE_LUA_SETUP ( KGEFmodEventInstance, "USN" )
	EventInstance* record = self->m_hInstance.Resolve ();
	int index = record ? ParameterIndex ( state, *record ) : -1;
	// The value is argument 3, after the object and the name. The index is tested first, so a null
	// record is never dereferenced.
	if ( index != -1 ) record->SetParameter ( index, state.ValueOr < float >( 3, 0.0f ));
	return 0;
}

//----------------------------------------------------------------//
// lua: instance:setPitch ( ratio )
int KGEFmodEventInstance::_setPitch ( lua_State* L ) {
	KGE_LUA_SETUP ( KGEFmodEventInstance, "UN" )
	EventInstance* record = self->m_hInstance.Resolve ();
	// The fallback is 1, the neutral value of a ratio, whereas setVolume falls back to 0.
	if ( record ) record->SetPitch ( state.ValueOr < float >( 2, 1.0f ));
	return 0;
}

//----------------------------------------------------------------//
// lua: instance:setVolume ( volume )
int KGEFmodEventInstance::_setVolume ( lua_State* L ) {
	KGE_LUA_SETUP ( KGEFmodEventInstance, "UN" )
	EventInstance* record = self->m_hInstance.Resolve ();
	if ( record ) record->SetVolume ( state.ValueOr < float >( 2, 0.0f ));
	return 0;
}

//----------------------------------------------------------------//
// lua: instance:stop ()
// A stopped record is neither kept alive nor started later.
int KGEFmodEventInstance::_stop ( lua_State* L ) {
	KGE_LUA_SETUP ( KGEFmodEventInstance, "U" )
	EventInstance* record = self->m_hInstance.Resolve ();
	if ( !record ) return 0;
	// Both flags are cleared before Stop is called, so Stop already finds a record that is neither
	// to be kept alive nor to be started later. With the order reversed it would run while they
	// could still be set.
	record->SetFlag ( EventInstance::kSIF_KeepAlive, false );
	record->SetFlag ( EventInstance::kSIF_DelayedStart, false );
	record->Stop ( false );
	return 0;
}

//----------------------------------------------------------------//
// lua: instance:unloadOnSilence ( [ unload ])
int KGEFmodEventInstance::_unloadOnSilence ( lua_State* L ) {
	KGE_LUA_SETUP ( KGEFmodEventInstance, "U" )
	EventInstance* record = self->m_hInstance.Resolve ();
	// The call only changes the flag on the record: no argument or true sets it, false clears it.
	if ( record ) record->SetFlag ( EventInstance::kSIF_UnloadOnSilence, state.ValueOr < bool >( 2, true ));
	return 0;
}
