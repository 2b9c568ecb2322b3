/*
 * Works out the push a force gives one particle and adds it to the acceleration or offset the
 * caller passes in, so several forces can be summed in turn. The shape decides the push, the type
 * where it goes and whether mass divides it. The Lua init methods store a shape with its numbers
 * and schedule an update; OnDepNodeUpdate then carries the linear vector into world space. Apply
 * reads that stored result, so a new linear vector has no effect until the update has run.
 */
#include "kgecore/particles/KGEParticleForce.h"

//================================================================//
// KGEParticleForce
//================================================================//

//----------------------------------------------------------------//
// The direction toward the force is normalised in place; a particle right
// at the force has none and feels nothing of the shapes that use it. A
// zero radius or mass gives what the arithmetic gives.
void KGEParticleForce::Apply ( const USMetaVec3D < float >& loc, float mass, USMetaVec3D < float >& acceleration, USMetaVec3D < float >& offset ) const {

	USMetaVec3D < float > push { 0.0f, 0.0f, 0.0f };
	USMetaVec3D < float > direction { 0.0f, 0.0f, 0.0f };
	float length = 0.0f;
	// a linear force pushes the same way wherever the particle is
	if ( this->mShape != LINEAR ) {
		// Force position minus particle position points toward the force, so a positive pull
		// attracts and a negative one repels. With the force at x 10 and the particle at x 4, the
		// direction is 1 and the length 6.
		direction = this->GetLocalToWorldMtx ().GetTranslation ();
		direction.Sub ( loc );
		length = direction.NormalizeSafe ();
	}

	switch ( this->mShape ) {
		case ATTRACTOR: {
			float f = length / this->mRadius;
			// Beyond the radius there is no push. With a radius of 10, a particle 5 away gets ( 1
			// - 0.5 ) squared, a quarter of the pull, and one 10 away gets 0, so the field has no
			// jump at its edge.
			if ( f <= 1.0f ) {
				float strength = ( 1.0f - f ) * ( 1.0f - f ) * this->mPull;
				push.Init ( direction.mX * strength, direction.mY * strength, 0.0f );
			}
			break;
		}
		case BASIN: {
			float f = length / this->mRadius;
			// There is no cut-off here: the push is a quarter of the pull at half the radius, the
			// whole pull at the radius and four times the pull at twice the radius.
			float strength = f * f * this->mPull;
			push.Init ( direction.mX * strength, direction.mY * strength, 0.0f );
			break;
		}
		case LINEAR:
			push = this->mWorldVec;
			break;
		case RADIAL:
			// The distance plays no part, and unlike the attractor and basin this push keeps its
			// z.
			push.Init ( direction.mX * this->mPull, direction.mY * this->mPull, direction.mZ * this->mPull );
			break;
	}

	// A FORCE push of 6 on a mass of 2 adds an acceleration of 3, while GRAVITY adds 6 for any
	// mass. A type outside these three adds nothing.
	switch ( this->mType ) {
		case FORCE:
			push.Init ( push.mX / mass, push.mY / mass, push.mZ / mass );
			acceleration.Add ( push );
			break;
		case GRAVITY:
			acceleration.Add ( push );
			break;
		case OFFSET:
			offset.Add ( push );
			break;
	}
}

//----------------------------------------------------------------//
void KGEParticleForce::Init ( u32 shape, float radius, float pull ) {
	this->mShape = shape;
	this->mRadius = radius;
	this->mPull = pull;
	this->ScheduleUpdate ();
}

//----------------------------------------------------------------//
void KGEParticleForce::InitLinear ( float x, float y ) {
	this->mShape = LINEAR;
	this->mVec.mX = x;
	this->mVec.mY = y;
	// The update refreshes mWorldVec, the vector Apply uses for this shape.
	this->ScheduleUpdate ();
}

//----------------------------------------------------------------//
KGEParticleForce::KGEParticleForce () {
	RTTI_BEGIN
		RTTI_EXTEND ( KGETransform )
	RTTI_END
}

//----------------------------------------------------------------//
// The linear push turns and scales with the transform: its vector through
// the matrix's 3 x 3 part.
void KGEParticleForce::OnDepNodeUpdate () {

	// The base update runs first, so the vector goes through the matrix as that update leaves it.
	KGETransform::OnDepNodeUpdate ();
	// Each update starts again from the local vector. Transforming the world vector in place would
	// compound: at a scale of 2, a 3 would become 6, then 12.
	this->mWorldVec = this->mVec;
	this->GetLocalToWorldMtx ().TransformVec ( this->mWorldVec );
}

//================================================================//
// KGEParticleForce: Lua
//================================================================//

//----------------------------------------------------------------//
void KGEParticleForce::RegisterClassTable ( KGELuaState& state ) {

	KGETransform::RegisterClassTable ( state );

	KGE_LUA_CONSTANT ( state, FORCE );
	KGE_LUA_CONSTANT ( state, GRAVITY );
	KGE_LUA_CONSTANT ( state, OFFSET );
}

//----------------------------------------------------------------//
void KGEParticleForce::RegisterInterfaceTable ( KGELuaState& state ) {

	KGETransform::RegisterInterfaceTable ( state );

	static const luaL_Reg methods [] = {
		{ "initAttractor",      _initAttractor },
		{ "initBasin",          _initBasin },
		{ "initLinear",         _initLinear },
		{ "initRadial",         _initRadial },
		{ "setType",            _setType },
		{ nullptr, nullptr },
	};
	KGELuaClass::SetFunctions ( state, methods );
}

//----------------------------------------------------------------//
// The shape of argument 2's radius and argument 3's magnitude.
int KGEParticleForce::InitRadiusArgs ( lua_State* L, u32 shape ) {
	KGE_LUA_SETUP ( KGEParticleForce, "UNN" )
	if ( !KGENumberArgs::AreFinite ( state, 2, 3 )) return 0;

	// The arguments were tested before this call, so a refused one leaves the old shape and
	// numbers in place.
	self->Init ( shape, state.ValueOr < float >( 2, 0.0f ), state.ValueOr < float >( 3, 0.0f ));
	return 0;
}

//----------------------------------------------------------------//
// lua: force:initAttractor ( radius, magnitude )
int KGEParticleForce::_initAttractor ( lua_State* L ) { return InitRadiusArgs ( L, ATTRACTOR ); }

//----------------------------------------------------------------//
// lua: force:initBasin ( radius, magnitude )
int KGEParticleForce::_initBasin ( lua_State* L ) { return InitRadiusArgs ( L, BASIN ); }

//----------------------------------------------------------------//
// lua: force:initLinear ( x, y )
int KGEParticleForce::_initLinear ( lua_State* L ) {
	KGE_LUA_SETUP ( KGEParticleForce, "UNN" )
	if ( !KGENumberArgs::AreFinite ( state, 2, 3 )) return 0;

	self->InitLinear ( state.ValueOr < float >( 2, 0.0f ), state.ValueOr < float >( 3, 0.0f ));
	return 0;
}

//----------------------------------------------------------------//
// lua: force:initRadial ( magnitude )
int KGEParticleForce::_initRadial ( lua_State* L ) {
	KGE_LUA_SETUP ( KGEParticleForce, "UN" )
	if ( !KGENumberArgs::AreFinite ( state, 2, 2 )) return 0;

	// A radial force has no use for a radius, so the present one is passed back and Init leaves it
	// unchanged.
	self->Init ( RADIAL, self->mRadius, state.ValueOr < float >( 2, 0.0f ));
	return 0;
}

//----------------------------------------------------------------//
// lua: force:setType ( type )
int KGEParticleForce::_setType ( lua_State* L ) {
	KGE_LUA_SETUP ( KGEParticleForce, "UN" )
	if ( !KGENumberArgs::AreFinite ( state, 2, 2 )) return 0;

	// Without an argument the present type is kept.
	self->SetType ( state.ValueOr < u32 >( 2, self->mType ));
	return 0;
}
