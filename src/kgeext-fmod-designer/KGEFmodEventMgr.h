#ifndef KGE_FMOD_EVENT_MGR_H
#define KGE_FMOD_EVENT_MGR_H

#include "kgecore/lua/KGELuaClass.h"
#include "kgeext-fmod-designer/Source/Event.h"

#include <map>
#include <string>

class EventInstance;
class KGEFmodMicrophone;
template < typename TYPE > struct Handle;

//================================================================//
// KGEFmodEventMgr
//================================================================//
// The scripts' face of the event manager: start the sound system, load
// projects and groups, play events, steer categories, reverb and distance
// effects. Everything forwards to the process-wide EventManager; this global
// keeps one Event per name (so a resolved id stays known) and the microphone.
class KGEFmodEventMgr :
	public KGEGlobalClass < KGEFmodEventMgr, KGELuaObject > {
private:

	std::map < std::string, Event >         m_aEvents;
	KGELuaSharedPtr < KGEFmodMicrophone >   m_pMicrophone;

	//----------------------------------------------------------------//
	// The event of that name, made on first use; null for an empty name.
	Event*          AffirmEvent             ( const std::string& name );
	static void     PushInstance            ( KGELuaState& state, const Handle < EventInstance >& handle );
	// The event named by argument 1, resolved; null (with the warning when it
	// has a name) when there is none.
	Event*          ResolvedEvent           ( KGELuaState& state );

	//----------------------------------------------------------------//
	static int      _debugGetAllDuckedCategories    ( lua_State* L );
	static int      _debugGetAllEventInstances      ( lua_State* L );
	static int      _getEventDuration       ( lua_State* L );
	static int      _getMemoryStats         ( lua_State* L );
	static int      _getMicrophone          ( lua_State* L );
	static int      _getSoundCategoryVolume ( lua_State* L );
	static int      _init                   ( lua_State* L );
	static int      _isEnabled              ( lua_State* L );
	static int      _isSoundCategoryMuted   ( lua_State* L );
	static int      _isSoundCategoryPaused  ( lua_State* L );
	static int      _loadGroup              ( lua_State* L );
	static int      _loadProject            ( lua_State* L );
	static int      _loadVoiceProject       ( lua_State* L );
	static int      _muteAllEvents          ( lua_State* L );
	static int      _muteSoundCategory      ( lua_State* L );
	static int      _pauseSoundCategory     ( lua_State* L );
	static int      _playEvent2D            ( lua_State* L );
	static int      _playEvent3D            ( lua_State* L );
	static int      _playVoiceLine          ( lua_State* L );
	static int      _preloadVoiceLine       ( lua_State* L );
	static int      _setDefaultReverb       ( lua_State* L );
	static int      _setDistantOcclusion    ( lua_State* L );
	static int      _setNear2DBlend         ( lua_State* L );
	static int      _setSoundCategoryVolume ( lua_State* L );
	static int      _stopAllEvents          ( lua_State* L );
	static int      _unloadAllVoiceProjects ( lua_State* L );
	static int      _unloadEvent            ( lua_State* L );
	static int      _unloadGroup            ( lua_State* L );
	static int      _unloadPendingUnloads   ( lua_State* L );
	static int      _unloadProject          ( lua_State* L );

public:

	KGE_LUA_SINGLETON_CLASS ( KGEFmodEventMgr )

	//----------------------------------------------------------------//
	KGEFmodMicrophone*  AffirmMicrophone    ();
	void            RegisterClassTable      ( KGELuaState& state ) override;

	                KGEFmodEventMgr         ();
	                ~KGEFmodEventMgr        () override;
};

#endif
