#ifndef KGE_PARTICLE_DISTANCE_EMITTER_H
#define KGE_PARTICLE_DISTANCE_EMITTER_H

#include "kgecore/particles/KGEParticleEmitter.h"

//================================================================//
// KGEParticleDistanceEmitter
//================================================================//
// An emitter that bursts each time it has travelled a random distance: the
// bursts lie at even steps along its path from the last one, turned to the
// direction of travel, and what is left of the path carries to the next
// update. It anchors (takes its place as the start, without a burst) on
// its first update with a system and after reset.
class KGEParticleDistanceEmitter :
	public KGEParticleEmitter {
public:

	// More bursts than this in one update (a long jump over a tiny
	// distance) would stall the step: the rest of the path is dropped and
	// the emitter anchors where it is.
	static constexpr u32 MAX_BURSTS_PER_UPDATE = 1024;

private:

	bool                    mReset = true;
	bool                    mReportedJump = false;
	USMetaVec3D < float >   mEmitPoint { 0.0f, 0.0f, 0.0f };     // of the last burst
	float                   mDistanceRange [ 2 ] = { 0.0f, 0.0f };
	float                   mThreshold = 0.0f;                  // the distance to the next burst

	//----------------------------------------------------------------//
	void            Anchor                  ( const USMetaVec3D < float >& loc );
	void            DrawThreshold           ();
	void            EmitAlongPath           ( const USMetaVec3D < float >& loc, float dist );
	void            ReportJump              ();

	//----------------------------------------------------------------//
	static int      _reset                  ( lua_State* L );
	static int      _setDistance            ( lua_State* L );

public:

	KGE_LUA_FACTORY_CLASS ( KGEParticleDistanceEmitter )

	//----------------------------------------------------------------//
	// Bursts as far as the emitter has come since the last.
	void            EmitByDistance          ();
	void            Reset                   () { this->mReset = true; }
	void            SetDistanceRange        ( float min, float max );

	void            OnDepNodeUpdate         () override;
	void            OnUpdate                ( float step ) override;
	void            RegisterInterfaceTable  ( KGELuaState& state ) override;

	                KGEParticleDistanceEmitter ();
};

#endif
