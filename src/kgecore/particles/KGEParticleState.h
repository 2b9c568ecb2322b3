#ifndef KGE_PARTICLE_STATE_H
#define KGE_PARTICLE_STATE_H

#include "kgecore/core/KGEWeakPtr.h"
#include "kgecore/lua/KGELuaClass.h"
#include "kgecore/particles/KGEParticleSystem.h"
#include "uslscore/math/USMetaVec3D.h"

#include <vector>

class KGEParticleForce;
class KGEParticlePlugin;
class KGEParticleScript;

//================================================================//
// KGEParticleState
//================================================================//
// What a particle does for a while: how long it stays (its term), its mass,
// the forces that push it and the damping of its velocity, the init script
// run as it enters, the render script or plug-in run every step, and the
// state it passes to when its term is over. A state keeps no data of its
// own per particle, so one state may serve several systems; it holds its
// next state weakly, so a chain lives only as long as systems or Lua hold
// its states.
class KGEParticleState :
	public virtual KGELuaObject {
private:

	std::vector < KGEParticleForce* >       mForces;        // each retained as a member, in order
	float                                   mMassRange [ 2 ] = { 1.0f, 1.0f };
	float                                   mTermRange [ 2 ] = { 1.0f, 1.0f };
	float                                   mDamping = 0.0f;
	KGELuaSharedPtr < KGEParticleScript >   mInitScript;
	KGELuaSharedPtr < KGEParticleScript >   mRenderScript;
	KGELuaSharedPtr < KGEParticlePlugin >   mPlugin;
	KGEWeakPtr < KGEParticleState >         mNext;

	//----------------------------------------------------------------//
	void            RenderPlugin            ( KGEParticleSystem& system, KGEParticleSystem::ParticleRecord& particle, float t0, float t1 );
	void            SetScript               ( KGELuaSharedPtr < KGEParticleScript >& slot, KGEParticleScript* script );

	//----------------------------------------------------------------//
	static int      SetScriptArg            ( lua_State* L, KGELuaSharedPtr < KGEParticleScript > KGEParticleState::*slot );
	static int      _clearForces            ( lua_State* L );
	static int      _pushForce              ( lua_State* L );
	static int      _setDamping             ( lua_State* L );
	static int      _setInitScript          ( lua_State* L );
	static int      _setMass                ( lua_State* L );
	static int      _setNext                ( lua_State* L );
	static int      _setPlugin              ( lua_State* L );
	static int      _setRenderScript        ( lua_State* L );
	static int      _setTerm                ( lua_State* L );

public:

	KGE_LUA_FACTORY_CLASS ( KGEParticleState )

	//----------------------------------------------------------------//
	void            ClearForces             ();
	void            PushForce               ( KGEParticleForce& force );
	void            SetDamping              ( float damping ) { this->mDamping = damping; }
	void            SetMassRange            ( float min, float max ) { this->mMassRange [ 0 ] = min; this->mMassRange [ 1 ] = max; }
	void            SetNext                 ( KGEParticleState* next ) { this->mNext.Set ( next ); }
	void            SetPlugin               ( KGEParticlePlugin* plugin );
	void            SetTermRange            ( float min, float max ) { this->mTermRange [ 0 ] = min; this->mTermRange [ 1 ] = max; }
	// Enters a particle into this state: init script, plug-in, age, term and mass.
	void            StartParticle           ( KGEParticleSystem& system, KGEParticleSystem::ParticleRecord& particle );
	// One step of a particle: ageing, forces, render script or plug-in, and
	// at the end of its term the next state, or none.
	void            StepParticle            ( KGEParticleSystem& system, KGEParticleSystem::ParticleRecord& particle, float step );
	// Forces and damping on the velocity, then the move.
	void            SumForces               ( USMetaVec3D < float >& loc, USMetaVec3D < float >& velocity, float mass, float step );

	void            RegisterInterfaceTable  ( KGELuaState& state ) override;

	                KGEParticleState        ();
	                ~KGEParticleState       () override;
};

#endif
