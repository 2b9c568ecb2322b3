#ifndef KGE_PARTICLE_EMITTER_H
#define KGE_PARTICLE_EMITTER_H

#include "kgecore/particles/KGEParticleSystem.h"
#include "kgecore/space/KGETransform.h"
#include "kgecore/sim/KGEAction.h"
#include "uslscore/math/USRect.h"

//================================================================//
// KGEParticleEmitter
//================================================================//
// The shared base of the timed and distance emitters: a transform in the
// scene that pushes particles into its system. Each new particle starts
// somewhere in a shape round the emitter (a point, a circle band or a
// rectangle) with a velocity of random angle and speed, both carried into
// world coordinates by the emitter's matrix. The base is no global and
// scripts make none: its methods are the timed and distance emitters', which
// emit on their own while their action runs. An emitter that bursts only when
// told (surge) is a timed emitter that is never started.
class KGEParticleEmitter :
	public KGETransform,
	public KGEAction {
public:

	enum {
		POINT,
		CIRCLE,
		RECTANGLE,
	};

	// A burst beyond the most particles a system holds only recycles them;
	// larger counts are refused as scripts' mistakes.
	static constexpr u32 MAX_EMISSION = KGEParticleSystem::MAX_PARTICLES;

private:

	u32                                     mShape = POINT;
	USRect                                  mRect { 0.0f, 0.0f, 0.0f, 0.0f };
	float                                   mRadiusRange [ 2 ] = { 0.0f, 0.0f };
	u32                                     mEmissionRange [ 2 ] = { 1, 1 };
	float                                   mAngleRange [ 2 ] = { 0.0f, 360.0f };
	float                                   mMagnitudeRange [ 2 ] = { 0.0f, 1.0f };
	KGELuaSharedPtr < KGEParticleSystem >   mSystem;

	//----------------------------------------------------------------//
	static int      _setAngle               ( lua_State* L );
	static int      _setEmission            ( lua_State* L );
	static int      _setMagnitude           ( lua_State* L );
	static int      _setRadius              ( lua_State* L );
	static int      _setRect                ( lua_State* L );
	static int      _setSystem              ( lua_State* L );
	static int      _surge                  ( lua_State* L );

protected:

	//----------------------------------------------------------------//
	// Reads a burst count argument: false, with a log line, for one that is
	// negative, not a number or beyond MAX_EMISSION.
	static bool     ReadEmission            ( KGELuaState& state, int index, u32 fallback, u32& count );
	// Reads the range of arguments 2 and 3: the minimum defaults to the
	// fallback, the maximum to the minimum. False for one that is given but
	// no finite number.
	static bool     ReadRange               ( KGELuaState& state, float fallback, float range [ 2 ]);

public:

	KGE_LUA_FACTORY_CLASS ( KGEParticleEmitter )

	//----------------------------------------------------------------//
	// Pushes count particles, each spawned in the emitter's own frame and
	// carried by mtx (its location whole, its velocity by the 3 x 3 part),
	// then moved by offset. Nothing without a system.
	void            EmitBurst               ( u32 count, const USAffine3D& mtx, const USMetaVec3D < float >& offset );
	KGEParticleSystem* GetSystem            () const { return this->mSystem.Get (); }
	// One location and velocity in the emitter's own frame.
	void            PickSpawn               ( USMetaVec3D < float >& loc, USMetaVec3D < float >& velocity ) const;
	// A burst size from the emission range.
	u32             RandomEmission          () const;
	// The angle drawn first, then the magnitude; angles in degrees.
	static USMetaVec3D < float > RandomVec  ( float angleMin, float angleMax, float magnitudeMin, float magnitudeMax );
	void            SetAngleRange           ( float min, float max );
	void            SetCircle               ( float min, float max );
	void            SetEmissionRange        ( u32 min, u32 max );
	void            SetMagnitudeRange       ( float min, float max );
	// The corners in any order.
	void            SetRectangle            ( float x1, float y1, float x2, float y2 );
	void            SetSystem               ( KGEParticleSystem* system ) { this->mSystem.Set ( *this, system ); }
	// count particles through the emitter's local-to-world matrix.
	void            Surge                   ( u32 count );

	// It runs until stopped.
	bool            IsDone                  () override { return false; }

	void            RegisterClassTable      ( KGELuaState& state ) override;
	void            RegisterInterfaceTable  ( KGELuaState& state ) override;

	                KGEParticleEmitter      ();
	                ~KGEParticleEmitter     () override;
};

#endif
