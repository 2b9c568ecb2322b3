#ifndef KGE_PARTICLE_CALLBACK_PLUGIN_H
#define KGE_PARTICLE_CALLBACK_PLUGIN_H

#include "kgecore/KGEStandInClasses.h"

//================================================================//
// KGEParticleSprite
//================================================================//
// The sprite drawn for one particle, as a render function fills it.
struct KGEParticleSprite {
	float       mXLoc;
	float       mYLoc;
	float       mZRot;          // degrees
	float       mXScl;
	float       mYScl;
	float       mRed;
	float       mGreen;
	float       mBlue;
	float       mAlpha;
	u32         mGfxID;         // added to the particle system's deck offset
};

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
	u32                     mSize = 0;

public:

	KGE_LUA_FACTORY_CLASS ( KGEParticleCallbackPlugin )

	//----------------------------------------------------------------//
	u32             GetSize                 () const { return this->mSize; }
	void            Init                    ( KGEParticleInitFunc initFunc, KGEParticleRenderFunc renderFunc, u32 size );
	void            OnInit                  ( float* particle, float* registers );
	void            OnRender                ( float* particle, float* registers, KGEParticleSprite& sprite, float t0, float t1, float term );

	                KGEParticleCallbackPlugin   ();
};

#endif
