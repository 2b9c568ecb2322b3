#ifndef KGE_PARTICLE_PLUGIN_H
#define KGE_PARTICLE_PLUGIN_H

#include "kgecore/lua/KGELuaClass.h"
#include "kgecore/particles/KGEParticleSprite.h"

//================================================================//
// KGEParticlePlugin
//================================================================//
// Native code a particle state calls beside its scripts: once when a
// particle enters the state, to set up its user registers, and once a step,
// to turn the registers into one sprite. The particle pointer addresses x,
// y, dx and dy; the registers pointer the first user register after them,
// of which the plug-in uses its size.
class KGEParticlePlugin :
	public virtual KGELuaObject {
protected:

	s32             mSize = 0;

	//----------------------------------------------------------------//
	static int      _getSize                ( lua_State* L );

public:

	//----------------------------------------------------------------//
	// in slot order; the base does nothing
	virtual void    OnInit                  ( float* particle, float* registers );
	virtual void    OnRender                ( float* particle, float* registers, KGEParticleSprite& sprite, float t0, float t1, float term );

	s32             GetSize                 () const { return this->mSize; }

	const char*     TypeName                () const override { return "KGEParticlePlugin"; }
	void            RegisterInterfaceTable  ( KGELuaState& state ) override;

	                KGEParticlePlugin       ();
};

#endif
