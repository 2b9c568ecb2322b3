/*
 * Supplies the neutral base for particle plug-ins: both hooks do nothing, so a subclass overrides
 * the ones it needs. Lua scripts reach the shared register size through getSize.
 */
#include "kgecore/particles/KGEParticlePlugin.h"

//================================================================//
// KGEParticlePlugin
//================================================================//

//----------------------------------------------------------------//
KGEParticlePlugin::KGEParticlePlugin () {
	RTTI_BEGIN
		RTTI_EXTEND ( KGELuaObject )
	RTTI_END
}

//----------------------------------------------------------------//
void KGEParticlePlugin::OnInit ( float*, float* ) {
}

//----------------------------------------------------------------//
void KGEParticlePlugin::OnRender ( float*, float*, KGEParticleSprite&, float, float, float ) {
}

//================================================================//
// KGEParticlePlugin: Lua
//================================================================//

//----------------------------------------------------------------//
void KGEParticlePlugin::RegisterInterfaceTable ( KGELuaState& state ) {

	// The inherited methods go in first, then this class's own; an override in a subclass has to
	// call this one to keep getSize.
	KGELuaObject::RegisterInterfaceTable ( state );

	static const luaL_Reg methods [] = {
		{ "getSize",            _getSize },
		{ nullptr, nullptr },
	};
	KGELuaClass::SetFunctions ( state, methods );
}

//----------------------------------------------------------------//
// lua: size = plugin:getSize ()
int KGEParticlePlugin::_getSize ( lua_State* L ) {
	// The macro provides both state and self used below.
	KGE_LUA_SETUP ( KGEParticlePlugin, "U" )
	state.PushInt ( self->mSize );
	// Tells Lua that one result is on the stack.
	return 1;
}
