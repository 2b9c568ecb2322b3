#ifndef KGE_FMOD_MICROPHONE_H
#define KGE_FMOD_MICROPHONE_H

#include "kgecore/lua/KGELuaClass.h"
#include "kgecore/space/KGETransform.h"
#include "kgeext-fmod-designer/kit/AudioKit.h"

//================================================================//
// KGEFmodMicrophone
//================================================================//
// The 3D listener as a transform: each node update hands its world location
// to the event manager. The listener's orientation stays fixed; the flip
// switches change only the vectors kept here for scripts.
class KGEFmodMicrophone :
	public KGETransform {
private:

	audiokit::Vector    m_forward = { 0.0f, 0.0f, 1.0f };
	audiokit::Vector    m_up = { 0.0f, 1.0f, 0.0f };
	audiokit::Vector    m_right = { 1.0f, 0.0f, 0.0f };

	//----------------------------------------------------------------//
	static int      SetFlipped              ( lua_State* L, audiokit::Vector KGEFmodMicrophone::*field, const audiokit::Vector& unflipped );

	static int      _setFlipForwardVector   ( lua_State* L );
	static int      _setFlipRightVector     ( lua_State* L );
	static int      _setFlipUpVector        ( lua_State* L );

public:

	KGE_LUA_FACTORY_CLASS ( KGEFmodMicrophone )

	//----------------------------------------------------------------//
	void            OnDepNodeUpdate         () override;

	const audiokit::Vector& GetForward      () const { return m_forward; }
	const audiokit::Vector& GetRight        () const { return m_right; }
	const audiokit::Vector& GetUp           () const { return m_up; }

	void            RegisterInterfaceTable  ( KGELuaState& state ) override;

	                KGEFmodMicrophone       ();
};

#endif
