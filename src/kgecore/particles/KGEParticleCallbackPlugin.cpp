/*
 * Adapts two plain function pointers to a particle plug-in's virtual calls: Init stores them, and
 * OnInit and OnRender pass their arguments on.
 */
#include "kgecore/particles/KGEParticleCallbackPlugin.h"

//----------------------------------------------------------------//
void KGEParticleCallbackPlugin::Init ( KGEParticleInitFunc initFunc, KGEParticleRenderFunc renderFunc, u32 size ) {
	this->mInitFunc = initFunc;
	this->mRenderFunc = renderFunc;
	// The size goes into an inherited field as a signed value, so one above 0x7fffffff would turn
	// negative.
	this->mSize = ( s32 )size;
}

//----------------------------------------------------------------//
KGEParticleCallbackPlugin::KGEParticleCallbackPlugin () {
	RTTI_BEGIN
		RTTI_EXTEND ( KGEParticlePlugin )
	RTTI_END
}

//----------------------------------------------------------------//
void KGEParticleCallbackPlugin::OnInit ( float* particle, float* registers ) {
	// Null until Init has run; the particle and registers then stay untouched.
	if ( this->mInitFunc ) {
		this->mInitFunc ( particle, registers );
	}
}

//----------------------------------------------------------------//
void KGEParticleCallbackPlugin::OnRender ( float* particle, float* registers, KGEParticleSprite& sprite, float t0, float t1, float term ) {
	if ( this->mRenderFunc ) {
		// The sprite goes by address, so the function's writes land in the caller's own object.
		this->mRenderFunc ( particle, registers, &sprite, t0, t1, term );
	}
}
