/*
 * Offers the sound system to Lua as functions on one singleton: start-up, loading and unloading,
 * category control, and the playing of events and voice lines. The functions read their arguments
 * with defaults, pass them to the shared EventManager and push what it answers. Event objects are
 * kept by name in m_aEvents, and the play functions resolve them against the manager before use.
 * What a play yields is wrapped in a new KGEFmodEventInstance that holds only a handle. Where a
 * required name is empty, a function that has a result usually returns no value, which a script
 * sees as nil.
 */
#include "kgeext-fmod-designer/KGEFmodEventMgr.h"
#include "kgeext-fmod-designer/KGEFmodEventInstance.h"
#include "kgeext-fmod-designer/KGEFmodMicrophone.h"
#include "kgeext-fmod-designer/Source/EventManager.h"
#include "kgeext-fmod-designer/Source/LineCode.h"

#include "kgecore/core/KGELogMgr.h"

#include <algorithm>

namespace {

//----------------------------------------------------------------//
// The text at the index; empty for anything that is not a string.
std::string NameArg ( KGELuaState& state, int index ) {
	// Because the fallback is the empty string, callers need a single empty () test for a missing
	// argument, a wrong type and an empty name.
	return state.ValueOr < std::string >( index, "" );
}

//----------------------------------------------------------------//
// The start-up table's keys; a key of another type keeps its default.
EventManagerInitParams ReadInitParams ( KGELuaState& state, int index ) {
	// The defaults are those EventManagerInitParams is constructed with. An argument that is not a
	// table returns them untouched, so init can be called without settings.
	EventManagerInitParams params;
	if ( !lua_istable ( state, index )) return params;

	// Each row pairs a Lua key with a pointer to the member it fills, so a further whole-number
	// setting needs one more row and no more code. The member has to be an s32; flags go in the
	// second table.
	struct IntKey { const char* mKey; s32 EventManagerInitParams::* mField; };
	static const IntKey ints [] = {
		{ "soundMemoryMB", &EventManagerInitParams::m_iSoundMemoryMB },
		{ "rsxMemoryMB", &EventManagerInitParams::m_iRsxMemoryMB },
		{ "voiceLRUBufferMB", &EventManagerInitParams::m_iVoiceLRUBufferMB },
		{ "voiceLRUMaxMB", &EventManagerInitParams::m_iVoiceLRUMaxMB },
		{ "nVirtualChannels", &EventManagerInitParams::m_iNumVirtualChannels },
		{ "nRealChannels", &EventManagerInitParams::m_iNumRealChannels },
		{ "nPCMCodecs", &EventManagerInitParams::m_iNumPCMCodecs },
		{ "nADPCMCodecs", &EventManagerInitParams::m_iNumADPCMCodecs },
		{ "nCompressedCodecs", &EventManagerInitParams::m_iNumCompressedCodecs },
		{ "nMaxInputChannels", &EventManagerInitParams::m_iMaxInputChannels },
	};
	struct BoolKey { const char* mKey; bool EventManagerInitParams::* mField; };
	static const BoolKey bools [] = {
		{ "enableSoundSystem", &EventManagerInitParams::m_bEnableSoundSystem },
		{ "enableDistantLowpass", &EventManagerInitParams::m_bEnableDistantLowpass },
		{ "enableEnvironmentalReverb", &EventManagerInitParams::m_bEnableEnvironmentalReverb },
		{ "enableNear2DBlend", &EventManagerInitParams::m_bEnableNear2DBlend },
		{ "enableAuditioning", &EventManagerInitParams::m_bEnableAuditioning },
		{ "enableProfiling", &EventManagerInitParams::m_bEnableProfiling },
		{ "enableFsCallbacks", &EventManagerInitParams::m_bEnableFsCallbacks },
		{ "enableRightHandedCoordinates", &EventManagerInitParams::m_bEnableRightHandedCoordinates },
		{ "disableSound", &EventManagerInitParams::m_bDisableSound },
	};
	// The member's present value is passed as the fallback, so an absent key writes back what was
	// there. With { nRealChannels = 64 } only m_iNumRealChannels changes. The expression
	// params.*key.mField groups as params.*( key.mField ), since the dot binds tighter than the .*
	// operator.
	for ( const IntKey& key : ints ) {
		params.*key.mField = state.FieldValueOr < s32 >( index, key.mKey, params.*key.mField );
	}
	for ( const BoolKey& key : bools ) {
		params.*key.mField = state.FieldValueOr < bool >( index, key.mKey, params.*key.mField );
	}
	// The one float setting is read directly, not through a table.
	params.m_fDopplerScale = state.FieldValueOr < float >( index, "dopplerScale", params.m_fDopplerScale );
	return params;
}

//----------------------------------------------------------------//
// A voice project's line list: up to 65535 entries of { lineCode, seconds };
// entries that are not tables are skipped, tables of another form too (with
// a warning).
VoiceLineList ReadLineList ( KGELuaState& state, int index ) {
	static constexpr int kMAX_LINES = 65535;
	VoiceLineList list;
	// A missing list is not an error: the result is simply empty, and _loadVoiceProject then
	// passes a null pointer in its place.
	if ( !lua_istable ( state, index )) return list;
	// The length is capped, not refused: a table of 70000 entries yields its first 65535 and the
	// rest are left out.
	int count = std::min < int >(( int )lua_objlen ( state, index ), kMAX_LINES );
	for ( int i = 1; i <= count; ++i ) {
		// The index has to be an absolute one, such as the 2 passed by _loadVoiceProject. A
		// negative index would point at another value as soon as something is pushed.
		lua_rawgeti ( state, index, i );
		if ( lua_istable ( state, -1 )) {
			lua_rawgeti ( state, -1, 1 );
			lua_rawgeti ( state, -2, 2 );
			// At this point the entry is at -3, its first field at -2 and its second at -1. The
			// length must be exactly 2, so { "A01", 1.5 } is taken while { "A01" } is not.
			// lua_type is compared because lua_isstring also accepts numbers and lua_isnumber also
			// accepts numeric strings, so { 101, "1.5" } would slip through those.
			bool wellFormed = ( lua_objlen ( state, -3 ) == 2 ) && ( lua_type ( state, -2 ) == LUA_TSTRING ) && ( lua_type ( state, -1 ) == LUA_TNUMBER );
			// The entry is built before the pop, since Lua guarantees the pointer from
			// lua_tostring only while the string is reachable.
			if ( wellFormed ) list.emplace_back ( lua_tostring ( state, -2 ), ( float )lua_tonumber ( state, -1 ));
			else KGELogMgr::Log ( KGELogMgr::LOG_WARNING, "Voice line list entry %d is not { lineCode, seconds }; it is skipped", i );
			// Removes the two fields and leaves the entry for the pop below.
			lua_pop ( state, 2 );
		}
		// This pop also runs for entries that are not tables, so every pass leaves the stack as it
		// found it. Otherwise a long list would pile up values on it.
		lua_pop ( state, 1 );
	}
	return list;
}

} // namespace

//================================================================//
// KGEFmodEventMgr
//================================================================//

//----------------------------------------------------------------//
Event* KGEFmodEventMgr::AffirmEvent ( const std::string& name ) {
	// An empty name gets no entry in the map, and callers have to test for null.
	if ( name.empty ()) return nullptr;
	// One Event is kept per name and reused by later calls. It is added without checking that the
	// sound system knows the name, so a non-null result does not mean that the event exists;
	// Resolve tells that. The pointer leads into m_aEvents and is not the caller's to delete.
	auto it = m_aEvents.find ( name );
	if ( it == m_aEvents.end ()) it = m_aEvents.emplace ( name, Event ( name )).first;
	return &it->second;
}

//----------------------------------------------------------------//
KGEFmodMicrophone* KGEFmodEventMgr::AffirmMicrophone () {
	// The microphone is made on the first request, and later requests get the same object. The
	// manager passes itself to Set as the owner of the reference.
	if ( !m_pMicrophone.Get ()) m_pMicrophone.Set ( *this, new KGEFmodMicrophone ());
	return m_pMicrophone.Get ();
}

//----------------------------------------------------------------//
KGEFmodEventMgr::KGEFmodEventMgr () {
	RTTI_BEGIN
		RTTI_EXTEND ( KGELuaObject )
	RTTI_END
}

//----------------------------------------------------------------//
KGEFmodEventMgr::~KGEFmodEventMgr () {
	// Gives up the microphone through the same Set call, with the same owner, that took hold of
	// it.
	m_pMicrophone.Set ( *this, nullptr );
}

//----------------------------------------------------------------//
// A new object per call, also for the invalid handle of a failed play.
void KGEFmodEventMgr::PushInstance ( KGELuaState& state, const Handle < EventInstance >& handle ) {
	// The handle is not tested here. A caller that wants nil for a failed play has to check before
	// calling, as _playVoiceLine does.
	KGEFmodEventInstance* instance = new KGEFmodEventInstance ();
	instance->SetHandle ( handle );
	state.PushObject ( instance );
}

//----------------------------------------------------------------//
Event* KGEFmodEventMgr::ResolvedEvent ( KGELuaState& state ) {
	// The name is always read from argument 1, so this helper suits only functions that take the
	// event name first.
	std::string name = NameArg ( state, 1 );
	Event* event = this->AffirmEvent ( name );
	if ( !event ) return nullptr;
	// Resolving is tried on each call, also for an Event already in the map. A name that failed
	// once can therefore succeed later, for example after its project has been loaded.
	if ( event->Resolve ( EventManager::Get ())) return event;
	// Only a name that was given but not found is logged; an empty one returned null above without
	// a message.
	KGELogMgr::Log ( KGELogMgr::LOG_WARNING, "Could not find event %s", name.c_str ());
	return nullptr;
}

//----------------------------------------------------------------//
void KGEFmodEventMgr::RegisterClassTable ( KGELuaState& state ) {

	// These are class functions, called with a dot and without an object, so their arguments start
	// at index 1, where the instance methods start at 2. Their setup signatures are empty and each
	// function deals with missing arguments itself. The null pair ends the array.
	static const luaL_Reg functions [] = {
		{ "debugGetAllDuckedCategories",    _debugGetAllDuckedCategories },
		{ "debugGetAllEventInstances",      _debugGetAllEventInstances },
		{ "getEventDuration",               _getEventDuration },
		{ "getMemoryStats",                 _getMemoryStats },
		{ "getMicrophone",                  _getMicrophone },
		{ "getSoundCategoryVolume",         _getSoundCategoryVolume },
		{ "init",                           _init },
		{ "isEnabled",                      _isEnabled },
		{ "isSoundCategoryMuted",           _isSoundCategoryMuted },
		{ "isSoundCategoryPaused",          _isSoundCategoryPaused },
		{ "loadGroup",                      _loadGroup },
		{ "loadProject",                    _loadProject },
		{ "loadVoiceProject",               _loadVoiceProject },
		{ "muteAllEvents",                  _muteAllEvents },
		{ "muteSoundCategory",              _muteSoundCategory },
		{ "pauseSoundCategory",             _pauseSoundCategory },
		{ "playEvent2D",                    _playEvent2D },
		{ "playEvent3D",                    _playEvent3D },
		{ "playVoiceLine",                  _playVoiceLine },
		{ "preloadVoiceLine",               _preloadVoiceLine },
		{ "setDefaultReverb",               _setDefaultReverb },
		{ "setDistantOcclusion",            _setDistantOcclusion },
		{ "setNear2DBlend",                 _setNear2DBlend },
		{ "setSoundCategoryVolume",         _setSoundCategoryVolume },
		{ "stopAllEvents",                  _stopAllEvents },
		{ "unloadAllVoiceProjects",         _unloadAllVoiceProjects },
		{ "unloadEvent",                    _unloadEvent },
		{ "unloadGroup",                    _unloadGroup },
		{ "unloadPendingUnloads",           _unloadPendingUnloads },
		{ "unloadProject",                  _unloadProject },
		{ nullptr, nullptr },
	};
	KGELuaClass::SetFunctions ( state, functions );
}

//================================================================//
// KGEFmodEventMgr: Lua
//================================================================//

//----------------------------------------------------------------//
// lua: name, ... = KGEFmodEventMgr.debugGetAllDuckedCategories ()
int KGEFmodEventMgr::_debugGetAllDuckedCategories ( lua_State* L ) {
	KGE_LUA_SETUP_SINGLETON ( KGEFmodEventMgr, "" )
	std::vector < std::string > names = EventManager::Get ().GetDuckedCategories ();
	// Lua promises a C function only 20 free stack slots, and each name takes one. This call makes
	// room for more, or raises a Lua error with the given text.
	luaL_checkstack ( L, ( int )names.size (), "too many ducked categories" );
	for ( const std::string& name : names ) {
		state.PushString ( name.c_str ());
	}
	// The count tells Lua how many of the pushed values are results; with no ducked category the
	// script gets none.
	return ( int )names.size ();
}

//----------------------------------------------------------------//
// lua: instance, ... = KGEFmodEventMgr.debugGetAllEventInstances ()
int KGEFmodEventMgr::_debugGetAllEventInstances ( lua_State* L ) {
	KGE_LUA_SETUP_SINGLETON ( KGEFmodEventMgr, "" )
	const std::vector < EventInstance* >& records = EventManager::Get ().GetInstances ();
	// One slot is needed per record, so room is made before the loop, as for the category names.
	luaL_checkstack ( L, ( int )records.size (), "too many event instances" );
	for ( EventInstance* record : records ) {
		// Each record gets a fresh wrapper. The object is therefore not the one playEvent2D or
		// playEvent3D returned for the same sound, though both lead to the same record.
		PushInstance ( state, record->m_handle );
	}
	return ( int )records.size ();
}

//----------------------------------------------------------------//
// lua: seconds = KGEFmodEventMgr.getEventDuration ( name [, lineCode ])
int KGEFmodEventMgr::_getEventDuration ( lua_State* L ) {
	KGE_LUA_SETUP_SINGLETON ( KGEFmodEventMgr, "" )
	Event* event = self->AffirmEvent ( NameArg ( state, 1 ));
	// Only an empty name ends here. AffirmEvent is used without ResolvedEvent, so this function
	// itself logs no warning for an unknown event.
	if ( !event ) return 0;
	std::string lineCode = state.ValueOr < std::string >( 2, "" );
	// Without a line code the index is kInvalid, and the duration is asked for the event alone.
	s32 index = lineCode.empty () ? LineCode::kInvalid : LineCode::GetIndex ( lineCode.c_str ());
	state.PushFloat ( event->GetDuration ( EventManager::Get (), index ));
	return 1;
}

//----------------------------------------------------------------//
// lua: current, peak = KGEFmodEventMgr.getMemoryStats ( [ blocking ])
int KGEFmodEventMgr::_getMemoryStats ( lua_State* L ) {
	KGE_LUA_SETUP_SINGLETON ( KGEFmodEventMgr, "" )
	int current = 0;
	// Both figures start at 0, so the values pushed below are defined even if the call were to
	// leave them unwritten.
	int peak = 0;
	audiokit::MemoryGetStats ( &current, &peak );
	// The order of the pushes is the order of the results: current first, then peak.
	state.PushInt ( current );
	state.PushInt ( peak );
	return 2;
}

//----------------------------------------------------------------//
// lua: microphone = KGEFmodEventMgr.getMicrophone ()
int KGEFmodEventMgr::_getMicrophone ( lua_State* L ) {
	KGE_LUA_SETUP_SINGLETON ( KGEFmodEventMgr, "" )
	state.PushObject ( self->AffirmMicrophone ());
	return 1;
}

//----------------------------------------------------------------//
// lua: volume = KGEFmodEventMgr.getSoundCategoryVolume ( category [, fromKit ])
int KGEFmodEventMgr::_getSoundCategoryVolume ( lua_State* L ) {
	KGE_LUA_SETUP_SINGLETON ( KGEFmodEventMgr, "" )
	std::string name = NameArg ( state, 1 );
	// No category name gives nil, which a script can tell apart from a volume of 0.
	if ( name.empty ()) return 0;
	state.PushFloat ( EventManager::Get ().GetCategoryVolume ( name, state.ValueOr < bool >( 2, false )));
	return 1;
}

//----------------------------------------------------------------//
// lua: started = KGEFmodEventMgr.init ( settings )
// The settings are the last argument; keys of the wrong type keep their defaults.
int KGEFmodEventMgr::_init ( lua_State* L ) {
	// The settings are looked for at the top of the stack. With no arguments the top is 0, which
	// is not a usable index, so std::max raises it to 1; nothing is there, ReadInitParams finds no
	// table and the defaults apply. With two arguments the second is read.
	KGE_LUA_SETUP_SINGLETON ( KGEFmodEventMgr, "" )
	state.PushBool ( EventManager::Get ().Init ( ReadInitParams ( state, std::max ( state.StackTop (), 1 ))));
	return 1;
}

//----------------------------------------------------------------//
// lua: enabled = KGEFmodEventMgr.isEnabled ()
int KGEFmodEventMgr::_isEnabled ( lua_State* L ) {
	// Enabled here means that the manager reports itself initialized; muting or pausing does not
	// enter into it.
	KGE_LUA_SETUP_SINGLETON ( KGEFmodEventMgr, "" )
	state.PushBool ( EventManager::Get ().IsInitialized ());
	return 1;
}

//----------------------------------------------------------------//
// lua: muted = KGEFmodEventMgr.isSoundCategoryMuted ( category )
int KGEFmodEventMgr::_isSoundCategoryMuted ( lua_State* L ) {
	KGE_LUA_SETUP_SINGLETON ( KGEFmodEventMgr, "" )
	std::string name = NameArg ( state, 1 );
	// An empty name gives nil and not false, so it is not mistaken for a category that is audible.
	if ( name.empty ()) return 0;
	state.PushBool ( EventManager::Get ().IsCategoryMuted ( name ));
	return 1;
}

//----------------------------------------------------------------//
// lua: paused = KGEFmodEventMgr.isSoundCategoryPaused ( category )
int KGEFmodEventMgr::_isSoundCategoryPaused ( lua_State* L ) {
	KGE_LUA_SETUP_SINGLETON ( KGEFmodEventMgr, "" )
	std::string name = NameArg ( state, 1 );
	if ( name.empty ()) return 0;
	state.PushBool ( EventManager::Get ().IsCategoryPaused ( name ));
	return 1;
}

//----------------------------------------------------------------//
// lua: loaded = KGEFmodEventMgr.loadGroup ( path [, flag, flag ])
int KGEFmodEventMgr::_loadGroup ( lua_State* L ) {
	KGE_LUA_SETUP_SINGLETON ( KGEFmodEventMgr, "" )
	std::string path = NameArg ( state, 1 );
	if ( path.empty ()) return 0;
	state.PushBool ( EventManager::Get ().LoadGroup ( path ));
	return 1;
}

//----------------------------------------------------------------//
// lua: loaded = KGEFmodEventMgr.loadProject ( name )
int KGEFmodEventMgr::_loadProject ( lua_State* L ) {
	KGE_LUA_SETUP_SINGLETON ( KGEFmodEventMgr, "" )
	std::string name = state.FileNameOr ( 1, "" );
	// An empty file name returns before the manager is asked, so the script gets nil here and a
	// boolean for an attempted load.
	if ( name.empty ()) return 0;
	state.PushBool ( EventManager::Get ().LoadProject ( name.c_str ()));
	return 1;
}

//----------------------------------------------------------------//
// lua: loaded = KGEFmodEventMgr.loadVoiceProject ( name [, { { lineCode, seconds }, ... } ])
int KGEFmodEventMgr::_loadVoiceProject ( lua_State* L ) {
	KGE_LUA_SETUP_SINGLETON ( KGEFmodEventMgr, "" )
	std::string name = state.FileNameOr ( 1, "" );
	if ( name.empty ()) return 0;
	EventManager& manager = EventManager::Get ();
	VoiceLineList list = ReadLineList ( state, 2 );
	// The initialized test comes first, so before start-up the answer is false and
	// LoadVoiceProject is not called. An empty list is passed as null, which makes a missing list
	// and one with only malformed entries the same to the manager. The pointer is to a local, so
	// it is good only during the call.
	state.PushBool ( manager.IsInitialized () && manager.LoadVoiceProject ( name.c_str (), list.empty () ? nullptr : &list ));
	return 1;
}

//----------------------------------------------------------------//
// lua: KGEFmodEventMgr.muteAllEvents ( [ mute ])
int KGEFmodEventMgr::_muteAllEvents ( lua_State* L ) {
	// The flag is argument 1 and defaults to true, so muteAllEvents ( false ) is needed to restore
	// the sound. The host's AKUFmodDesignerMuteAll ends in the same manager call.
	KGE_LUA_SETUP_SINGLETON ( KGEFmodEventMgr, "" )
	EventManager::Get ().MuteAll ( state.ValueOr < bool >( 1, true ));
	return 0;
}

//----------------------------------------------------------------//
// lua: KGEFmodEventMgr.muteSoundCategory ( category [, mute ])
int KGEFmodEventMgr::_muteSoundCategory ( lua_State* L ) {
	// Unlike the category getters, this passes the name on without testing it for being empty. The
	// flag defaults to true.
	KGE_LUA_SETUP_SINGLETON ( KGEFmodEventMgr, "" )
	EventManager::Get ().MuteCategory ( NameArg ( state, 1 ), state.ValueOr < bool >( 2, true ));
	return 0;
}

//----------------------------------------------------------------//
// lua: KGEFmodEventMgr.pauseSoundCategory ( category [, pause ])
int KGEFmodEventMgr::_pauseSoundCategory ( lua_State* L ) {
	// Works as muteSoundCategory does: the name goes on untested, and leaving out the flag pauses.
	KGE_LUA_SETUP_SINGLETON ( KGEFmodEventMgr, "" )
	EventManager::Get ().PauseCategory ( NameArg ( state, 1 ), state.ValueOr < bool >( 2, true ));
	return 0;
}

//----------------------------------------------------------------//
// lua: instance = KGEFmodEventMgr.playEvent2D ( name [, keepAlive ])
int KGEFmodEventMgr::_playEvent2D ( lua_State* L ) {
	KGE_LUA_SETUP_SINGLETON ( KGEFmodEventMgr, "" )
	Event* event = self->ResolvedEvent ( state );
	// ResolvedEvent has already logged a name it could not find, so nothing is added here and the
	// script gets nil.
	if ( !event ) return 0;
	// Once the event is resolved the script gets an object in any case. If the play itself failed,
	// that object holds an invalid handle and its isValid answers false, so testing for nil is not
	// enough.
	PushInstance ( state, EventManager::Get ().PlayEvent2D ( *event, state.ValueOr < bool >( 2, false )));
	return 1;
}

//----------------------------------------------------------------//
// lua: instance = KGEFmodEventMgr.playEvent3D ( name [, x, y, z, keepAlive ])
int KGEFmodEventMgr::_playEvent3D ( lua_State* L ) {
	KGE_LUA_SETUP_SINGLETON ( KGEFmodEventMgr, "" )
	Event* event = self->ResolvedEvent ( state );
	if ( !event ) return 0;
	// Each coordinate falls back to 0 by itself: playEvent3D ( name, 5 ) plays at ( 5, 0, 0 ).
	audiokit::Vector position = { state.ValueOr < float >( 2, 0.0f ), state.ValueOr < float >( 3, 0.0f ), state.ValueOr < float >( 4, 0.0f ) };
	// The keepAlive flag comes after the coordinates, as argument 5, so a script has to fill the
	// three places before it.
	PushInstance ( state, EventManager::Get ().PlayEvent3D ( *event, position, state.ValueOr < bool >( 5, false )));
	return 1;
}

//----------------------------------------------------------------//
// lua: instance = KGEFmodEventMgr.playVoiceLine ( lineCode, eventName [, x, y, z ])
int KGEFmodEventMgr::_playVoiceLine ( lua_State* L ) {
	KGE_LUA_SETUP_SINGLETON ( KGEFmodEventMgr, "" )
	std::string lineCode = state.ValueOr < std::string >( 1, "" );
	// The attempt is logged before the checks, so a call with an empty line code shows up in the
	// log too.
	KGELogMgr::Log ( KGELogMgr::LOG_STATUS, "Trying to play line: %s ", lineCode.c_str ());
	if ( lineCode.empty ()) return 0;

	// A code too long to be one would otherwise play the event without its line.
	EventManager& manager = EventManager::Get ();
	s32 index = LineCode::GetIndex ( lineCode.c_str ());
	if ( index == LineCode::kInvalid ) return 0;
	// The event name is argument 2 here, so ResolvedEvent, which reads argument 1, cannot be used.
	// As a result an event that does not resolve returns nil without its warning.
	Event* event = self->AffirmEvent ( NameArg ( state, 2 ));
	if ( !event || !event->Resolve ( manager )) return 0;
	// Nothing in the script's call says whether the event is 2D or 3D, so its properties are
	// fetched to decide; without them it cannot be played.
	const EventProperties* properties = manager.GetEventProperties ( *event );
	if ( !properties ) {
		KGELogMgr::Log ( KGELogMgr::LOG_WARNING, "Event %s is invalid for linecode: %s ", event->GetName ().c_str (), lineCode.c_str ());
		return 0;
	}
	// The script's coordinates count only for a 3D event that is not head-relative. A
	// head-relative one keeps the origin whatever was passed, and for a 2D event the position is
	// not used at all.
	audiokit::Vector position = { 0.0f, 0.0f, 0.0f };
	if ( properties->m_b3D && !properties->m_bHeadRelative ) {
		position = { state.ValueOr < float >( 3, 0.0f ), state.ValueOr < float >( 4, 0.0f ), state.ValueOr < float >( 5, 0.0f ) };
	}
	// The false is the keepAlive argument, which scripts cannot set for voice lines. The line's
	// index goes last and selects what the event is to speak.
	Handle < EventInstance > handle = properties->m_b3D ? manager.PlayEvent3D ( *event, position, false, index ) : manager.PlayEvent2D ( *event, false, index );
	if ( !handle.Resolve ()) return 0;      // a line that did not play answers nothing
	// Only a handle that resolved gets this far, so here, unlike with playEvent2D and playEvent3D,
	// a nil result does tell the script that the play failed.
	PushInstance ( state, handle );
	return 1;
}

//----------------------------------------------------------------//
// lua: KGEFmodEventMgr.preloadVoiceLine ( eventName, lineCode )
int KGEFmodEventMgr::_preloadVoiceLine ( lua_State* L ) {
	// The event name comes first and the line code second, the reverse of playVoiceLine.
	KGE_LUA_SETUP_SINGLETON ( KGEFmodEventMgr, "" )
	std::string lineCode = state.ValueOr < std::string >( 2, "" );
	Event* event = self->AffirmEvent ( NameArg ( state, 1 ));
	// An empty event name, an empty line code and an event that does not resolve all end here
	// without a message. The order matters: event is tested for null before Resolve is called on
	// it.
	if ( !event || lineCode.empty () || !event->Resolve ( EventManager::Get ())) return 0;
	EventManager::Get ().PreloadVoiceLine ( *event, LineCode::GetIndex ( lineCode.c_str ()));
	return 0;
}

//----------------------------------------------------------------//
// lua: KGEFmodEventMgr.setDefaultReverb ( preset )
int KGEFmodEventMgr::_setDefaultReverb ( lua_State* L ) {
	KGE_LUA_SETUP_SINGLETON ( KGEFmodEventMgr, "" )
	std::string name = NameArg ( state, 1 );
	// Before start-up the call is dropped, not remembered, so a script has to set the reverb after
	// init.
	if ( !name.empty () && EventManager::Get ().IsInitialized ()) EventManager::Get ().SetDefaultReverb ( name );
	return 0;
}

//----------------------------------------------------------------//
// lua: KGEFmodEventMgr.setDistantOcclusion ( [ minimum, maximum, value ])
int KGEFmodEventMgr::_setDistantOcclusion ( lua_State* L ) {
	// The three numbers default to 0 one by one, so a call without arguments passes 0, 0, 0.
	KGE_LUA_SETUP_SINGLETON ( KGEFmodEventMgr, "" )
	EventManager::Get ().SetDistantOcclusion ( state.ValueOr < float >( 1, 0.0f ), state.ValueOr < float >( 2, 0.0f ), state.ValueOr < float >( 3, 0.0f ));
	return 0;
}

//----------------------------------------------------------------//
// lua: KGEFmodEventMgr.setNear2DBlend ( [ minimum, maximum, value ])
int KGEFmodEventMgr::_setNear2DBlend ( lua_State* L ) {
	// Missing numbers are passed as 0 here as well.
	KGE_LUA_SETUP_SINGLETON ( KGEFmodEventMgr, "" )
	EventManager::Get ().SetNear2DBlend ( state.ValueOr < float >( 1, 0.0f ), state.ValueOr < float >( 2, 0.0f ), state.ValueOr < float >( 3, 0.0f ));
	return 0;
}

//----------------------------------------------------------------//
// lua: KGEFmodEventMgr.setSoundCategoryVolume ( category [, volume ])
int KGEFmodEventMgr::_setSoundCategoryVolume ( lua_State* L ) {
	// A left-out volume is taken as 0, so the call silences the category and does not leave it as
	// it was. The name is passed on untested.
	KGE_LUA_SETUP_SINGLETON ( KGEFmodEventMgr, "" )
	EventManager::Get ().SetCategoryVolume ( NameArg ( state, 1 ), state.ValueOr < float >( 2, 0.0f ));
	return 0;
}

//----------------------------------------------------------------//
// lua: KGEFmodEventMgr.stopAllEvents ()
int KGEFmodEventMgr::_stopAllEvents ( lua_State* L ) {
	KGE_LUA_SETUP_SINGLETON ( KGEFmodEventMgr, "" )
	EventManager::Get ().StopAll ();
	return 0;
}

//----------------------------------------------------------------//
// lua: true = KGEFmodEventMgr.unloadAllVoiceProjects ()
int KGEFmodEventMgr::_unloadAllVoiceProjects ( lua_State* L ) {
	KGE_LUA_SETUP_SINGLETON ( KGEFmodEventMgr, "" )
	state.PushBool ( EventManager::Get ().UnloadAllVoiceProjects ());
	return 1;
}

//----------------------------------------------------------------//
// lua: unloaded = KGEFmodEventMgr.unloadEvent ( name [, wait ])
int KGEFmodEventMgr::_unloadEvent ( lua_State* L ) {
	KGE_LUA_SETUP_SINGLETON ( KGEFmodEventMgr, "" )
	std::string name = NameArg ( state, 1 );
	if ( name.empty ()) return 0;
	// A local Event is enough here. Going through AffirmEvent would add an entry to m_aEvents for
	// a name that is only being unloaded.
	Event event ( name );
	// The wait flag is false unless the script asks for it.
	state.PushBool ( EventManager::Get ().UnloadEvent ( event, state.ValueOr < bool >( 2, false )));
	return 1;
}

//----------------------------------------------------------------//
// lua: unloaded = KGEFmodEventMgr.unloadGroup ( path [, immediate ])
int KGEFmodEventMgr::_unloadGroup ( lua_State* L ) {
	KGE_LUA_SETUP_SINGLETON ( KGEFmodEventMgr, "" )
	std::string path = NameArg ( state, 1 );
	if ( path.empty ()) return 0;
	// The immediate flag is optional and defaults to false.
	state.PushBool ( EventManager::Get ().UnloadGroup ( path, state.ValueOr < bool >( 2, false )));
	return 1;
}

//----------------------------------------------------------------//
// lua: KGEFmodEventMgr.unloadPendingUnloads ( [ wait ])
int KGEFmodEventMgr::_unloadPendingUnloads ( lua_State* L ) {
	// There is no name to give, so the optional flag is argument 1; it defaults to false.
	KGE_LUA_SETUP_SINGLETON ( KGEFmodEventMgr, "" )
	EventManager::Get ().UnloadPendingUnloads ( state.ValueOr < bool >( 1, false ));
	return 0;
}

//----------------------------------------------------------------//
// lua: unloaded = KGEFmodEventMgr.unloadProject ( name )
int KGEFmodEventMgr::_unloadProject ( lua_State* L ) {
	KGE_LUA_SETUP_SINGLETON ( KGEFmodEventMgr, "" )
	std::string name = NameArg ( state, 1 );
	// An empty name gives nil, while an attempted unload gives the manager's own true or false.
	if ( name.empty ()) return 0;
	state.PushBool ( EventManager::Get ().UnloadProject ( name.c_str ()));
	return 1;
}
