/*
 * Feeds the 3D listener from a scene transform and lets scripts flip three stored direction
 * vectors. When the node updates, its world position goes to the event manager's listener. The
 * flip calls from Lua share one helper, which writes a member vector that the update doesn't read,
 * so flipping has no effect on the listener set here.
 */
#include "kgeext-fmod-designer/KGEFmodMicrophone.h"
#include "kgeext-fmod-designer/Source/EventManager.h"

#include "kgecore/core/KGELogMessages.h"

#include <cmath>

//================================================================//
// KGEFmodMicrophone
//================================================================//

//----------------------------------------------------------------//
KGEFmodMicrophone::KGEFmodMicrophone () {
	RTTI_BEGIN
		RTTI_EXTEND ( KGETransform )
	RTTI_END
}

//----------------------------------------------------------------//
void KGEFmodMicrophone::OnDepNodeUpdate () {
	// The base update runs first, because the world matrix read below belongs to the base
	// transform.
	KGETransform::OnDepNodeUpdate ();
	USMetaVec3D < float > location = this->GetLocalToWorldMtx ().GetTranslation ();
	// The second vector is a constant, so turning the node changes nothing here; its world
	// translation is what counts.
	EventManager::Get ().SetListener ({ location.mX, location.mY, location.mZ }, { -1.0f, 0.0f, 0.0f });
}

//================================================================//
// KGEFmodMicrophone: Lua
//================================================================//

//----------------------------------------------------------------//
void KGEFmodMicrophone::RegisterInterfaceTable ( KGELuaState& state ) {

	KGETransform::RegisterInterfaceTable ( state );

	// The manager keeps a single microphone for scripts, hence the refusing entry for new. The
	// null pair marks the end of the list.
	static const luaL_Reg methods [] = {
		{ "new",                    KGELogMessages::NewIsUnsupported },
		{ "setFlipForwardVector",   _setFlipForwardVector },
		{ "setFlipRightVector",     _setFlipRightVector },
		{ "setFlipUpVector",        _setFlipUpVector },
		{ nullptr, nullptr },
	};
	KGELuaClass::SetFunctions ( state, methods );
}

//----------------------------------------------------------------//
// A flipped vector is the unflipped one with every sign bit set, so its
// zero components become negative zeros.
int KGEFmodMicrophone::SetFlipped ( lua_State* L, audiokit::Vector KGEFmodMicrophone::*field, const audiokit::Vector& unflipped ) {
	KGE_LUA_SETUP ( KGEFmodMicrophone, "U" )
	bool flip = state.ValueOr < bool >( 2, false );
	const audiokit::Vector& v = unflipped;
	// Starts from the unflipped constant, not from the current value, so flipping twice stays
	// flipped: { 0, 0, 1 } gives { -0, -0, -1 } both times. A call without the argument restores
	// the constant.
	self->*field = flip ? audiokit::Vector { std::copysign ( v.x, -1.0f ), std::copysign ( v.y, -1.0f ), std::copysign ( v.z, -1.0f ) } : v;
	return 0;
}

//----------------------------------------------------------------//
// lua: microphone:setFlipForwardVector ( [ flip ])
int KGEFmodMicrophone::_setFlipForwardVector ( lua_State* L ) {
	return SetFlipped ( L, &KGEFmodMicrophone::m_forward, { 0.0f, 0.0f, 1.0f });
}

//----------------------------------------------------------------//
// lua: microphone:setFlipRightVector ( [ flip ])
int KGEFmodMicrophone::_setFlipRightVector ( lua_State* L ) {
	return SetFlipped ( L, &KGEFmodMicrophone::m_right, { 1.0f, 0.0f, 0.0f });
}

//----------------------------------------------------------------//
// lua: microphone:setFlipUpVector ( [ flip ])
int KGEFmodMicrophone::_setFlipUpVector ( lua_State* L ) {
	return SetFlipped ( L, &KGEFmodMicrophone::m_up, { 0.0f, 1.0f, 0.0f });
}
