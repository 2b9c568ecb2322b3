/*
 * Carries a particle through one stage of its life. StartParticle sets the particle up, then the
 * system's OnUpdate calls StepParticle once per update, which ages it, moves it through SumForces,
 * runs the render script and plug-in, and finally passes it on or ends it. What differs per
 * particle stays in its record and registers, where 0 and 1 are the location and 2 and 3 the
 * velocity. Forces, damping, scripts and plug-in are read afresh at each use, but term and mass
 * are drawn once on entry, so new ranges reach only particles that enter later.
 */
#include "kgecore/particles/KGEParticleForce.h"
#include "kgecore/particles/KGEParticlePlugin.h"
#include "kgecore/particles/KGEParticleProgram.h"
#include "kgecore/particles/KGEParticleScript.h"
#include "kgecore/particles/KGEParticleState.h"
#include "kgecore/particles/KGEParticleSystem.h"

//================================================================//
// KGEParticleState
//================================================================//

//----------------------------------------------------------------//
void KGEParticleState::ClearForces () {

	// The member list is emptied before the first release, so nothing set off by a release can
	// find a half-released list. A force pushed twice is released twice, matching its two retains.
	std::vector < KGEParticleForce* > forces;
	forces.swap ( this->mForces );
	for ( KGEParticleForce* force : forces ) {
		this->ReleaseMember ( force );
	}
}

//----------------------------------------------------------------//
KGEParticleState::KGEParticleState () {
	RTTI_BEGIN
		RTTI_EXTEND ( KGELuaObject )
	RTTI_END
}

//----------------------------------------------------------------//
KGEParticleState::~KGEParticleState () {

	// The forces are raw pointers retained by hand, so they must be released explicitly. mNext
	// needs no such step, being weak.
	this->ClearForces ();
	this->mInitScript.Set ( *this, nullptr );
	this->mRenderScript.Set ( *this, nullptr );
	this->mPlugin.Set ( *this, nullptr );
}

//----------------------------------------------------------------//
// The same force may be listed more than once and then pushes as often.
void KGEParticleState::PushForce ( KGEParticleForce& force ) {
	// Each entry carries a retain of its own, which ClearForces pays back.
	this->RetainMember ( &force );
	this->mForces.push_back ( &force );
}

//----------------------------------------------------------------//
// The plug-in fills a sprite that starts as a script's sprite starts, so
// fields it leaves alone draw as a script's would; the sprite is pushed
// whatever the plug-in did.
void KGEParticleState::RenderPlugin ( KGEParticleSystem& system, KGEParticleSystem::ParticleRecord& particle, float t0, float t1 ) {

	KGEParticlePlugin& plugin = *this->mPlugin.Get ();
	// Asked at every render, because the answer depends on the system's register count: with 3
	// user registers a plug-in of size 4 is refused. The particle then pushes no plug-in sprite
	// but goes on living.
	if ( !system.CanRunPlugin ( plugin )) return;

	float* registers = particle.mRegisters;
	// In order: the location, rotation 0, scale 1 by 1, opaque white, deck index 1. StepParticle
	// has already stored the moved location in the registers.
	KGEParticleSprite sprite = { registers [ 0 ], registers [ 1 ], 0.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1 };
	plugin.OnRender ( registers, registers + KGEParticleSystem::PARTICLE_BLOCK, sprite, t0, t1, particle.mTerm );
	// The result is ignored: a sprite turned away, say by a full capped ring, does not affect the
	// particle.
	system.PushSprite ( sprite );
}

//----------------------------------------------------------------//
void KGEParticleState::SetPlugin ( KGEParticlePlugin* plugin ) {
	// The plug-in's size is not checked here, since one state may serve systems with different
	// register counts.
	this->mPlugin.Set ( *this, plugin );
}

//----------------------------------------------------------------//
// A script is compiled when a state first takes it: from then on its
// instructions are fixed.
void KGEParticleState::SetScript ( KGELuaSharedPtr < KGEParticleScript >& slot, KGEParticleScript* script ) {
	// A null script skips the compile and just empties the slot.
	if ( script ) {
		script->Compile ();
	}
	slot.Set ( *this, script );
}

//----------------------------------------------------------------//
// The registers are kept: a particle passing from state to state keeps its
// location, velocity and user registers.
void KGEParticleState::StartParticle ( KGEParticleSystem& system, KGEParticleSystem::ParticleRecord& particle ) {

	float* registers = particle.mRegisters;
	if ( this->mInitScript.Get ()) {
		// Both times are 0 because no part of the term has passed yet. The script runs before the
		// plug-in, which therefore sees the registers as the script left them.
		this->mInitScript.Get ()->Run ( system, registers, 0.0f, 0.0f );
	}
	KGEParticlePlugin* plugin = this->mPlugin.Get ();
	if ( plugin && system.CanRunPlugin ( *plugin )) {
		plugin->OnInit ( registers, registers + KGEParticleSystem::PARTICLE_BLOCK );
	}
	// Time left over from the previous state is dropped: at age 0.75 of a term of 1, a step of 0.5
	// loses 0.25.
	particle.mAge = 0.0f;
	particle.mTerm = KGEParticleProgram::RandomRange ( this->mTermRange [ 0 ], this->mTermRange [ 1 ]);
	particle.mMass = KGEParticleProgram::RandomRange ( this->mMassRange [ 0 ], this->mMassRange [ 1 ]);
	particle.mState.Set ( this );
}

//----------------------------------------------------------------//
// A term of 0 gives ages that are not numbers (0 / 0); such a particle
// still ends its term on its first step.
void KGEParticleState::StepParticle ( KGEParticleSystem& system, KGEParticleSystem::ParticleRecord& particle, float step ) {

	// t0 and t1 are the step's start and end as fractions of the term. With term 2, age 1.75 and
	// step 0.5, t0 is 0.875; the age is cut from 2.25 to 2, so t1 is exactly 1.
	float t0 = particle.mAge / particle.mTerm;
	particle.mAge += step;
	if ( particle.mAge > particle.mTerm ) {
		particle.mAge = particle.mTerm;
	}
	float t1 = particle.mAge / particle.mTerm;

	float* registers = particle.mRegisters;
	// Motion is flat: z starts at 0 and is not written back.
	USMetaVec3D < float > loc { registers [ 0 ], registers [ 1 ], 0.0f };
	USMetaVec3D < float > velocity { registers [ 2 ], registers [ 3 ], 0.0f };
	this->SumForces ( loc, velocity, particle.mMass, step );
	// Stored before the script and plug-in run, so both work from the new location, and what they
	// write to these registers carries into the next step.
	registers [ 0 ] = loc.mX;
	registers [ 1 ] = loc.mY;
	registers [ 2 ] = velocity.mX;
	registers [ 3 ] = velocity.mY;

	// The two checks are independent: with both set, both run, script first.
	if ( this->mRenderScript.Get ()) {
		this->mRenderScript.Get ()->Run ( system, registers, t0, t1 );
	}
	if ( this->mPlugin.Get ()) {
		this->RenderPlugin ( system, particle, t0, t1 );
	}

	// Tested after rendering, so the last step is still drawn, with t1 at 1. Equality counts, as
	// the age is never left above the term.
	if ( particle.mTerm <= particle.mAge ) {
		KGEParticleState* next = this->mNext.Get ();
		if ( next ) {
			// The next state only starts the particle here; its first step comes with the next
			// update. A state set as its own next repeats, with a new term and mass each time.
			next->StartParticle ( system, particle );
		}
		else {
			// The missing state is what tells OnUpdate to move the record to the free list.
			particle.mState.Set ( nullptr );
		}
	}
}

//----------------------------------------------------------------//
// The velocity takes the acceleration and the damping first; the new
// velocity and the offsets then move the particle.
void KGEParticleState::SumForces ( USMetaVec3D < float >& loc, USMetaVec3D < float >& velocity, float mass, float step ) {

	USMetaVec3D < float > acceleration { 0.0f, 0.0f, 0.0f };
	USMetaVec3D < float > offset { 0.0f, 0.0f, 0.0f };
	// The location changes only after this loop, and the velocity too, so the order of moving does
	// not mix with the summing.
	for ( const KGEParticleForce* force : this->mForces ) {
		force->Apply ( loc, mass, acceleration, offset );
	}

	velocity.mX += acceleration.mX * step;
	velocity.mY += acceleration.mY * step;

	// Damping 2 with step 0.25 halves the velocity. A step of 1 would give -1, which is raised to
	// 0 so that the particle stops instead of turning back; negative damping is held at 1 and
	// cannot speed it up.
	float damping = 1.0f - ( step * this->mDamping );
	damping = damping < 0.0f ? 0.0f : ( damping > 1.0f ? 1.0f : damping );
	velocity.Scale ( damping );

	// An offset moves the particle without entering its velocity, so it is neither damped nor
	// carried over: velocity 10 and offset 2 over a step of 0.5 move it by 6, and the velocity
	// stays 10.
	loc.mX += step * ( velocity.mX + offset.mX );
	loc.mY += step * ( velocity.mY + offset.mY );
}

//================================================================//
// KGEParticleState: Lua
//================================================================//

//----------------------------------------------------------------//
void KGEParticleState::RegisterInterfaceTable ( KGELuaState& state ) {

	KGELuaObject::RegisterInterfaceTable ( state );

	// The pair of nulls ends the list, so new methods go above it.
	static const luaL_Reg methods [] = {
		{ "clearForces",        _clearForces },
		{ "pushForce",          _pushForce },
		{ "setDamping",         _setDamping },
		{ "setInitScript",      _setInitScript },
		{ "setMass",            _setMass },
		{ "setNext",            _setNext },
		{ "setPlugin",          _setPlugin },
		{ "setRenderScript",    _setRenderScript },
		{ "setTerm",            _setTerm },
		{ nullptr, nullptr },
	};
	KGELuaClass::SetFunctions ( state, methods );
}

//----------------------------------------------------------------//
// The script at argument 2 into the slot; anything else empties it.
int KGEParticleState::SetScriptArg ( lua_State* L, KGELuaSharedPtr < KGEParticleScript > KGEParticleState::*slot ) {
	// The slot is a pointer to member, applied to self once setup has found it, which lets the
	// init and render setters share this body.
	KGE_LUA_SETUP ( KGEParticleState, "U" )

	self->SetScript ( self->*slot, state.GetObjectArg < KGEParticleScript >( 2, true ));
	return 0;
}

//----------------------------------------------------------------//
// lua: state:clearForces ()
int KGEParticleState::_clearForces ( lua_State* L ) {
	KGE_LUA_SETUP ( KGEParticleState, "U" )

	self->ClearForces ();
	return 0;
}

//----------------------------------------------------------------//
// lua: state:pushForce ( force )
int KGEParticleState::_pushForce ( lua_State* L ) {
	KGE_LUA_SETUP ( KGEParticleState, "UU" )

	KGEParticleForce* force = state.GetObjectArg < KGEParticleForce >( 2, true );
	// PushForce takes a reference, so a missing force must stop here; unlike the setters, null has
	// no meaning for it.
	if ( force ) {
		self->PushForce ( *force );
	}
	return 0;
}

//----------------------------------------------------------------//
// lua: state:setDamping ( damping )
int KGEParticleState::_setDamping ( lua_State* L ) {
	KGE_LUA_SETUP ( KGEParticleState, "UN" )
	if ( !KGENumberArgs::AreFinite ( state, 2, 2 )) return 0;

	// The finite check above matters because a NaN would pass both clamps in SumForces and spoil
	// the velocity.
	self->SetDamping ( state.ValueOr < float >( 2, 0.0f ));
	return 0;
}

//----------------------------------------------------------------//
// lua: state:setInitScript ( [ script ])
int KGEParticleState::_setInitScript ( lua_State* L ) { return SetScriptArg ( L, &KGEParticleState::mInitScript ); }

//----------------------------------------------------------------//
// lua: state:setMass ( min, [ max ])
int KGEParticleState::_setMass ( lua_State* L ) {
	KGE_LUA_SETUP ( KGEParticleState, "UN" )
	if ( !KGENumberArgs::AreFinite ( state, 2, 3 )) return 0;

	// The minimum doubles as the default maximum: setMass ( 2 ) stores 2 and 2, setMass ( 1, 3 )
	// stores 1 and 3.
	float min = state.ValueOr < float >( 2, 0.0f );
	self->SetMassRange ( min, state.ValueOr < float >( 3, min ));
	return 0;
}

//----------------------------------------------------------------//
// lua: state:setNext ( [ state ])
int KGEParticleState::_setNext ( lua_State* L ) {
	// The argument is optional: without a next state, particles end with their term.
	KGE_LUA_SETUP ( KGEParticleState, "U" )

	self->SetNext ( state.GetObjectArg < KGEParticleState >( 2, true ));
	return 0;
}

//----------------------------------------------------------------//
// lua: state:setPlugin ( [ plugin ])
int KGEParticleState::_setPlugin ( lua_State* L ) {
	KGE_LUA_SETUP ( KGEParticleState, "U" )

	self->SetPlugin ( state.GetObjectArg < KGEParticlePlugin >( 2, true ));
	return 0;
}

//----------------------------------------------------------------//
// lua: state:setRenderScript ( [ script ])
int KGEParticleState::_setRenderScript ( lua_State* L ) { return SetScriptArg ( L, &KGEParticleState::mRenderScript ); }

//----------------------------------------------------------------//
// lua: state:setTerm ( min, [ max ])
int KGEParticleState::_setTerm ( lua_State* L ) {
	KGE_LUA_SETUP ( KGEParticleState, "UN" )
	if ( !KGENumberArgs::AreFinite ( state, 2, 3 )) return 0;

	// As with the mass, a single value fixes the term: setTerm ( 2 ) stores 2 and 2. Particles
	// already in the state keep the term they drew.
	float min = state.ValueOr < float >( 2, 0.0f );
	self->SetTermRange ( min, state.ValueOr < float >( 3, min ));
	return 0;
}
