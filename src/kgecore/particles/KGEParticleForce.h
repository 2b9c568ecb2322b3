#ifndef KGE_PARTICLE_FORCE_H
#define KGE_PARTICLE_FORCE_H

#include "kgecore/space/KGETransform.h"
#include "uslscore/math/USMetaVec3D.h"

//================================================================//
// KGEParticleForce
//================================================================//
// A transform in the scene whose world position and orientation shape a
// field that pushes particles: an attractor that fades to nothing at its
// radius, a basin that pulls harder with distance, a linear push that turns
// and scales with the transform, or a radial pull of constant strength. Its
// type says what the push is: a force (divided by the particle's mass),
// gravity (the same for every mass) or an offset (moving particles without
// touching their velocity).
class KGEParticleForce :
	public KGETransform {
public:

	enum {
		ATTRACTOR,
		BASIN,
		LINEAR,
		RADIAL,
	};

	enum {
		FORCE,
		GRAVITY,
		OFFSET,
	};

private:

	u32                     mShape = LINEAR;
	u32                     mType = GRAVITY;
	USMetaVec3D < float >   mVec { 0.0f, 0.0f, 0.0f };
	USMetaVec3D < float >   mWorldVec { 0.0f, 0.0f, 0.0f };
	float                   mRadius = 0.0f;
	float                   mPull = 0.0f;

	//----------------------------------------------------------------//
	static int      InitRadiusArgs          ( lua_State* L, u32 shape );
	static int      _initAttractor          ( lua_State* L );
	static int      _initBasin              ( lua_State* L );
	static int      _initLinear             ( lua_State* L );
	static int      _initRadial             ( lua_State* L );
	static int      _setType                ( lua_State* L );

public:

	KGE_LUA_FACTORY_CLASS ( KGEParticleForce )

	//----------------------------------------------------------------//
	// Adds this force's push on a particle at loc to the acceleration or
	// the offset.
	void            Apply                   ( const USMetaVec3D < float >& loc, float mass, USMetaVec3D < float >& acceleration, USMetaVec3D < float >& offset ) const;
	void            Init                    ( u32 shape, float radius, float pull );
	void            InitLinear              ( float x, float y );
	void            SetType                 ( u32 type ) { this->mType = type; }

	void            OnDepNodeUpdate         () override;
	void            RegisterClassTable      ( KGELuaState& state ) override;
	void            RegisterInterfaceTable  ( KGELuaState& state ) override;

	                KGEParticleForce        ();
};

#endif
