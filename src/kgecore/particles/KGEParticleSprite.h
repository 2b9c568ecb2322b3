#ifndef KGE_PARTICLE_SPRITE_H
#define KGE_PARTICLE_SPRITE_H

#include "zlcore/zl_types.h"

//================================================================//
// KGEParticleSprite
//================================================================//
// One sprite a particle system draws: what a particle script hands over and
// what a plug-in's render function fills. The colour is drawn as it stands
// (scripts store it already multiplied by the opacity).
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
	s32         mGfxID;         // deck index, added to the particle system's own
};

//================================================================//
// KGEParticleSpriteSink
//================================================================//
// Where a particle program hands its sprites: the particle system, or
// whatever stands in for it.
class KGEParticleSpriteSink {
public:

	// False when the sprite was refused (no room, nothing to draw it with).
	virtual bool    PushSprite              ( const KGEParticleSprite& sprite ) = 0;

	virtual         ~KGEParticleSpriteSink  () = default;
};

#endif
