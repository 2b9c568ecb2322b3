#ifndef KGE_PARTICLE_TIMED_EMITTER_H
#define KGE_PARTICLE_TIMED_EMITTER_H

#include "kgecore/particles/KGEParticleEmitter.h"

//================================================================//
// KGEParticleTimedEmitter
//================================================================//
// An emitter that bursts at random intervals while its action runs: its
// first update with a system bursts, and each burst draws the time to the
// next from the frequency range. At most one burst a step, however short
// the interval.
//
// A burst comes before the node updates of its step, so it first applies
// the changes still waiting there, the emitter's own and its parents': every
// burst, the first as the others, comes out where the emitter stands in its
// step, not where it stood a step before or at the origin of a matrix never
// built.
class KGEParticleTimedEmitter :
	public KGEParticleEmitter {
private:

	float           mTime = 0.0f;           // accumulated over the updates
	float           mEmitTime = 0.0f;       // of the next burst
	float           mFrequencyRange [ 2 ] = { 1.0f, 1.0f };

	//----------------------------------------------------------------//
	static int      _setFrequency           ( lua_State* L );

public:

	KGE_LUA_FACTORY_CLASS ( KGEParticleTimedEmitter )

	//----------------------------------------------------------------//
	void            SetFrequencyRange       ( float min, float max );

	void            OnUpdate                ( float step ) override;
	void            RegisterInterfaceTable  ( KGELuaState& state ) override;

	                KGEParticleTimedEmitter ();
};

#endif
