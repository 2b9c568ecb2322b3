#ifndef KGE_FMOD_EVENT_INSTANCE_H
#define KGE_FMOD_EVENT_INSTANCE_H

#include "kgecore/lua/KGELuaClass.h"
#include "kgecore/space/KGETransform.h"
#include "kgeext-fmod-designer/Source/EventInstance.h"

//================================================================//
// KGEFmodEventInstance
//================================================================//
// What a script holds for one playing sound event: a transform whose world
// location the sound follows, and a handle to the record that plays. It never
// owns the sound; once the playback has ended the handle resolves to nothing
// and every method quietly does nothing.
class KGEFmodEventInstance :
	public KGETransform {
private:

	Handle < EventInstance >    m_hInstance;

	//----------------------------------------------------------------//
	// The kit's index of the parameter named by argument 2, or -1.
	static int              ParameterIndex  ( KGELuaState& state, EventInstance& record );
	// The getters that answer one number share this body.
	template < typename GETTER >
	static int              PushNumber      ( lua_State* L, GETTER getter );

	//----------------------------------------------------------------//
	static int      _getBeatFraction        ( lua_State* L );
	static int      _getDominantFrequency   ( lua_State* L );
	static int      _getMeasureFraction     ( lua_State* L );
	static int      _getName                ( lua_State* L );
	static int      _getNumChannels         ( lua_State* L );
	static int      _getParameter           ( lua_State* L );
	static int      _getPitch               ( lua_State* L );
	static int      _getTempo               ( lua_State* L );
	static int      _getTime                ( lua_State* L );
	static int      _getVolume              ( lua_State* L );
	static int      _isPaused               ( lua_State* L );
	static int      _isValid                ( lua_State* L );
	static int      _keyOff                 ( lua_State* L );
	static int      _mute                   ( lua_State* L );
	static int      _pause                  ( lua_State* L );
	static int      _setParameter           ( lua_State* L );
	static int      _setPitch               ( lua_State* L );
	static int      _setVolume              ( lua_State* L );
	static int      _stop                   ( lua_State* L );
	static int      _unloadOnSilence        ( lua_State* L );

public:

	KGE_LUA_FACTORY_CLASS ( KGEFmodEventInstance )

	//----------------------------------------------------------------//
	void            OnDepNodeUpdate         () override;

	const Handle < EventInstance >& GetHandle () const { return m_hInstance; }
	void            SetHandle               ( const Handle < EventInstance >& handle ) { m_hInstance = handle; }

	void            RegisterInterfaceTable  ( KGELuaState& state ) override;

	                KGEFmodEventInstance    ();
};

#endif
