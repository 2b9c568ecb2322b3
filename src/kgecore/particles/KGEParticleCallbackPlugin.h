#ifndef KGE_PARTICLE_CALLBACK_PLUGIN_H
#define KGE_PARTICLE_CALLBACK_PLUGIN_H

#include "kgecore/particles/KGEParticlePlugin.h"

typedef void ( *KGEParticleInitFunc )( float* particle, float* registers );
typedef void ( *KGEParticleRenderFunc )( float* particle, float* registers, KGEParticleSprite* sprite, float t0, float t1, float term );

//================================================================//
// KGEParticleCallbackPlugin
//================================================================//
// A particle plug-in made of two native functions: one for each new particle,
// one for each drawn particle. Either may be null and is then skipped.
class KGEParticleCallbackPlugin :
	public KGEParticlePlugin {
private:

	KGEParticleInitFunc     mInitFunc = nullptr;
	KGEParticleRenderFunc   mRenderFunc = nullptr;

public:

	KGE_LUA_FACTORY_CLASS ( KGEParticleCallbackPlugin )

	//----------------------------------------------------------------//
	void            Init                    ( KGEParticleInitFunc initFunc, KGEParticleRenderFunc renderFunc, u32 size );
	void            OnInit                  ( float* particle, float* registers ) override;
	void            OnRender                ( float* particle, float* registers, KGEParticleSprite& sprite, float t0, float t1, float term ) override;

	                KGEParticleCallbackPlugin   ();
};

#endif
