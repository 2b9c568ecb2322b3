/*
 * Picks random starting points and velocities and pushes them as particles into the attached
 * system. The Lua bindings check their arguments and store a shape and the ranges for angle, speed
 * and emission; the spawn values are not drawn until a burst. Surge hands the local-to-world
 * matrix to EmitBurst, which calls PickSpawn for each particle and carries the result into world
 * space. The draws go through KGEParticleProgram::RandomRange in a fixed order, so adding,
 * dropping or reordering one shifts what later draws get. A system has to be set first, since a
 * burst without one does nothing.
 */
#include "kgecore/particles/KGEParticleEmitter.h"
#include "kgecore/particles/KGEParticleProgram.h"
#include "uslscore/math/USFloat.h"

#include <algorithm>

namespace {

const float DEGREES_TO_RADIANS = 0.017453292f;

} // namespace

//================================================================//
// KGEParticleEmitter
//================================================================//

//----------------------------------------------------------------//
// A refused push (a capped, full system) is dropped.
void KGEParticleEmitter::EmitBurst ( u32 count, const USAffine3D& mtx, const USMetaVec3D < float >& offset ) {

	KGEParticleSystem* system = this->mSystem.Get ();
	// Without a system the burst ends before its first draw, so the random sequence does not move.
	if ( !system ) return;

	for ( u32 i = 0; i < count; ++i ) {
		USMetaVec3D < float > loc;
		USMetaVec3D < float > velocity;
		this->PickSpawn ( loc, velocity );
		// The location takes the matrix's translation too, the velocity only its rotation and
		// scale. With a scale of 2 and a translation of 10, a location of 3 becomes 16 and a
		// velocity of 3 becomes 6.
		mtx.Transform ( loc );
		mtx.TransformVec ( velocity );
		// The offset is added after the matrix, so it is in world units and the emitter's rotation
		// and scale leave it alone. Only x and y are passed on; z is dropped.
		system->PushParticle ( loc.mX + offset.mX, loc.mY + offset.mY, velocity.mX, velocity.mY );
	}
}

//----------------------------------------------------------------//
KGEParticleEmitter::KGEParticleEmitter () {
	RTTI_BEGIN
		RTTI_EXTEND ( KGETransform )
		RTTI_EXTEND ( KGEAction )
	RTTI_END
}

//----------------------------------------------------------------//
KGEParticleEmitter::~KGEParticleEmitter () {
	// Set takes the owner as well as the value, so the system is let go here in the body, while
	// the emitter is still a whole object.
	this->mSystem.Set ( *this, nullptr );
}

//----------------------------------------------------------------//
void KGEParticleEmitter::PickSpawn ( USMetaVec3D < float >& loc, USMetaVec3D < float >& velocity ) const {

	// The location is drawn before the velocity. A circle takes two draws, a rectangle two and a
	// point none, so a change of shape can also change the velocities that follow.
	switch ( this->mShape ) {
		case CIRCLE:
			loc = RandomVec ( 0.0f, 360.0f, this->mRadiusRange [ 0 ], this->mRadiusRange [ 1 ]);
			break;
		case RECTANGLE: {
			// Two separate statements fix x before y; C++ leaves the order open when both draws
			// are arguments of one call.
			float x = KGEParticleProgram::RandomRange ( this->mRect.mXMin, this->mRect.mXMax );
			float y = KGEParticleProgram::RandomRange ( this->mRect.mYMin, this->mRect.mYMax );
			loc.Init ( x, y, 0.0f );
			break;
		}
		default:
			loc.Init ( 0.0f, 0.0f, 0.0f );
			break;
	}
	velocity = RandomVec ( this->mAngleRange [ 0 ], this->mAngleRange [ 1 ], this->mMagnitudeRange [ 0 ], this->mMagnitudeRange [ 1 ]);
}

//----------------------------------------------------------------//
// Truncated: the maximum comes out only on the generator's top value.
u32 KGEParticleEmitter::RandomEmission () const {
	// With a range of 2 to 5, a draw of 4.9 gives 4.
	return ( u32 )KGEParticleProgram::RandomRange (( float )this->mEmissionRange [ 0 ], ( float )this->mEmissionRange [ 1 ]);
}

//----------------------------------------------------------------//
USMetaVec3D < float > KGEParticleEmitter::RandomVec ( float angleMin, float angleMax, float magnitudeMin, float magnitudeMax ) {

	// An angle of 90 and a magnitude of 2 give about ( 0, 2, 0 ). A negative magnitude points the
	// opposite way.
	float angle = KGEParticleProgram::RandomRange ( angleMin, angleMax ) * DEGREES_TO_RADIANS;
	float magnitude = KGEParticleProgram::RandomRange ( magnitudeMin, magnitudeMax );
	return { USFloat::Cos ( angle ) * magnitude, USFloat::Sin ( angle ) * magnitude, 0.0f };
}

//----------------------------------------------------------------//
void KGEParticleEmitter::SetAngleRange ( float min, float max ) {
	// The bounds are stored in the order given, as in the circle, emission and magnitude setters;
	// only SetRectangle sorts its own.
	this->mAngleRange [ 0 ] = min;
	this->mAngleRange [ 1 ] = max;
}

//----------------------------------------------------------------//
void KGEParticleEmitter::SetCircle ( float min, float max ) {
	// The rectangle stays stored, but PickSpawn no longer reads it. No setter goes back to POINT.
	this->mShape = CIRCLE;
	this->mRadiusRange [ 0 ] = min;
	this->mRadiusRange [ 1 ] = max;
}

//----------------------------------------------------------------//
void KGEParticleEmitter::SetEmissionRange ( u32 min, u32 max ) {
	this->mEmissionRange [ 0 ] = min;
	this->mEmissionRange [ 1 ] = max;
}

//----------------------------------------------------------------//
void KGEParticleEmitter::SetMagnitudeRange ( float min, float max ) {
	this->mMagnitudeRange [ 0 ] = min;
	this->mMagnitudeRange [ 1 ] = max;
}

//----------------------------------------------------------------//
void KGEParticleEmitter::SetRectangle ( float x1, float y1, float x2, float y2 ) {
	this->mShape = RECTANGLE;
	// Corners ( 10, -5 ) and ( -10, 5 ) are stored as x from -10 to 10 and y from -5 to 5, so
	// PickSpawn gets its minimum first.
	this->mRect.Init ( std::min ( x1, x2 ), std::min ( y1, y2 ), std::max ( x1, x2 ), std::max ( y1, y2 ));
}

//----------------------------------------------------------------//
void KGEParticleEmitter::Surge ( u32 count ) {
	this->EmitBurst ( count, this->GetLocalToWorldMtx (), { 0.0f, 0.0f, 0.0f });
}

//================================================================//
// KGEParticleEmitter: Lua
//================================================================//

//----------------------------------------------------------------//
bool KGEParticleEmitter::ReadEmission ( KGELuaState& state, int index, u32 fallback, u32& count ) {

	s64 value;
	// The range test comes before the cast, so the value fits a u32 unchanged. A refusal leaves
	// count unwritten, and callers must return without reading it.
	if ( !state.RangedIntegerArg ( index, 0, MAX_EMISSION, fallback, value )) return false;
	count = ( u32 )value;
	return true;
}

//----------------------------------------------------------------//
bool KGEParticleEmitter::ReadRange ( KGELuaState& state, float fallback, float range [ 2 ]) {

	// Both arguments are tested before either is stored, so a refusal leaves the range untouched.
	if ( !KGENumberArgs::AreFinite ( state, 2, 3 )) return false;
	range [ 0 ] = state.ValueOr < float >( 2, fallback );
	range [ 1 ] = state.ValueOr < float >( 3, range [ 0 ]);
	return true;
}

//----------------------------------------------------------------//
void KGEParticleEmitter::RegisterClassTable ( KGELuaState& state ) {
	KGETransform::RegisterClassTable ( state );
	KGEAction::RegisterClassTable ( state );
}

//----------------------------------------------------------------//
void KGEParticleEmitter::RegisterInterfaceTable ( KGELuaState& state ) {

	KGETransform::RegisterInterfaceTable ( state );
	KGEAction::RegisterInterfaceTable ( state );

	static const luaL_Reg methods [] = {
		{ "setAngle",           _setAngle },
		{ "setEmission",        _setEmission },
		{ "setMagnitude",       _setMagnitude },
		{ "setRadius",          _setRadius },
		{ "setRect",            _setRect },
		{ "setSystem",          _setSystem },
		{ "surge",              _surge },
		{ nullptr, nullptr },
	};
	KGELuaClass::SetFunctions ( state, methods );
}

//----------------------------------------------------------------//
// lua: emitter:setAngle ( [ min, max ])
// Degrees.
int KGEParticleEmitter::_setAngle ( lua_State* L ) {
	KGE_LUA_SETUP ( KGEParticleEmitter, "UNN" )
	if ( !KGENumberArgs::AreFinite ( state, 2, 3 )) return 0;

	// The maximum falls back to 360, not to the minimum: setAngle ( 90 ) gives 90 to 360. A single
	// direction needs both, as in setAngle ( 90, 90 ).
	self->SetAngleRange ( state.ValueOr < float >( 2, 0.0f ), state.ValueOr < float >( 3, 360.0f ));
	return 0;
}

//----------------------------------------------------------------//
// lua: emitter:setEmission ( [ min, max ])
// Particles per burst; the maximum defaults to the minimum.
int KGEParticleEmitter::_setEmission ( lua_State* L ) {
	KGE_LUA_SETUP ( KGEParticleEmitter, "UN" )

	u32 min;
	u32 max;
	// The minimum is read first because it is the fallback for the maximum: setEmission ( 5 )
	// stores 5 to 5. The first refusal ends the test, so min is not used unset and the old range
	// stays.
	if ( !ReadEmission ( state, 2, 1, min ) || !ReadEmission ( state, 3, min, max )) return 0;
	self->SetEmissionRange ( min, max );
	return 0;
}

//----------------------------------------------------------------//
// lua: emitter:setMagnitude ( [ min, max ])
// Speeds; the maximum defaults to the minimum.
int KGEParticleEmitter::_setMagnitude ( lua_State* L ) {
	KGE_LUA_SETUP ( KGEParticleEmitter, "UN" )

	float range [ 2 ];
	// Without arguments this stores 1 to 1, not the 0 to 1 a new emitter starts with.
	if ( !ReadRange ( state, 1.0f, range )) return 0;
	self->SetMagnitudeRange ( range [ 0 ], range [ 1 ]);
	return 0;
}

//----------------------------------------------------------------//
// lua: emitter:setRadius ( [ min, ] max )
// Spawns in the band between the two distances from the emitter; with
// one distance, the band starts at the emitter.
int KGEParticleEmitter::_setRadius ( lua_State* L ) {
	KGE_LUA_SETUP ( KGEParticleEmitter, "UN" )
	if ( !KGENumberArgs::AreFinite ( state, 2, 3 )) return 0;

	// The emitter itself is stack entry 1, so setRadius ( 5 ) has a top of 2 and gives 0 to 5,
	// while setRadius ( 2, 5 ) has a top of 3 and gives 2 to 5.
	if ( state.StackTop () < 3 ) {
		self->SetCircle ( 0.0f, state.ValueOr < float >( 2, 0.0f ));
	}
	else {
		self->SetCircle ( state.ValueOr < float >( 2, 0.0f ), state.ValueOr < float >( 3, 0.0f ));
	}
	return 0;
}

//----------------------------------------------------------------//
// lua: emitter:setRect ( [ x1, y1, x2, y2 ])
// Spawns anywhere in the rectangle, its corners in any order.
int KGEParticleEmitter::_setRect ( lua_State* L ) {
	KGE_LUA_SETUP ( KGEParticleEmitter, "UNNNN" )
	if ( !KGENumberArgs::AreFinite ( state, 2, 5 )) return 0;

	self->SetRectangle (
		state.ValueOr < float >( 2, 0.0f ),
		state.ValueOr < float >( 3, 0.0f ),
		state.ValueOr < float >( 4, 0.0f ),
		state.ValueOr < float >( 5, 0.0f )
	);
	return 0;
}

//----------------------------------------------------------------//
// lua: emitter:setSystem ( [ system ])
// Anything but a particle system leaves the emitter without one.
int KGEParticleEmitter::_setSystem ( lua_State* L ) {
	KGE_LUA_SETUP ( KGEParticleEmitter, "UU" )

	self->SetSystem ( state.GetObjectArg < KGEParticleSystem >( 2, false ));
	return 0;
}

//----------------------------------------------------------------//
// lua: emitter:surge ( [ count ])
// Without a count, a burst of the emission range's size; that size is
// drawn in either case, so a given count leaves the random sequence as
// the default would.
int KGEParticleEmitter::_surge ( lua_State* L ) {
	KGE_LUA_SETUP ( KGEParticleEmitter, "U" )

	u32 drawn = self->RandomEmission ();
	u32 count;
	if ( !ReadEmission ( state, 2, drawn, count )) return 0;
	self->Surge ( count );
	return 0;
}
