/*
 * Adds up step time and fires a burst through the base emitter once the due time is reached, then
 * draws the next due time at random. Scripts set the bounds of that draw through setFrequency.
 */
#include "kgecore/particles/KGEParticleProgram.h"
#include "kgecore/particles/KGEParticleTimedEmitter.h"

//================================================================//
// KGEParticleTimedEmitter
//================================================================//

//----------------------------------------------------------------//
KGEParticleTimedEmitter::KGEParticleTimedEmitter () {
	RTTI_BEGIN
		RTTI_EXTEND ( KGEParticleEmitter )
	RTTI_END
}

//----------------------------------------------------------------//
// Time runs on without a system; the burst waits for one.
void KGEParticleTimedEmitter::OnUpdate ( float step ) {

	this->mTime += step;
	if ( !this->GetSystem () || ( this->mTime < this->mEmitTime )) return;

	this->DepNodeUpdate ();
	this->Surge ( this->RandomEmission ());
	// Counted from the current time, not from the due time just passed, so lateness is never made
	// up by extra bursts. With both bounds 0.75 and steps of 0.5, a burst at 0.5 sets 1.25; the
	// update at 1.0 waits and the one at 1.5 bursts and sets 2.25.
	this->mEmitTime = this->mTime + KGEParticleProgram::RandomRange ( this->mFrequencyRange [ 0 ], this->mFrequencyRange [ 1 ]);
}

//----------------------------------------------------------------//
void KGEParticleTimedEmitter::SetFrequencyRange ( float min, float max ) {
	// The due time already drawn stays as it is; new bounds first count in the draw after the next
	// burst.
	this->mFrequencyRange [ 0 ] = min;
	this->mFrequencyRange [ 1 ] = max;
}

//================================================================//
// KGEParticleTimedEmitter: Lua
//================================================================//

//----------------------------------------------------------------//
void KGEParticleTimedEmitter::RegisterInterfaceTable ( KGELuaState& state ) {

	KGEParticleEmitter::RegisterInterfaceTable ( state );

	static const luaL_Reg methods [] = {
		{ "setFrequency",       _setFrequency },
		{ nullptr, nullptr },
	};
	KGELuaClass::SetFunctions ( state, methods );
}

//----------------------------------------------------------------//
// lua: emitter:setFrequency ( [ min, max ])
// Seconds between bursts; the maximum defaults to the minimum.
int KGEParticleTimedEmitter::_setFrequency ( lua_State* L ) {
	KGE_LUA_SETUP ( KGEParticleTimedEmitter, "UN" )

	float range [ 2 ];
	// When the read fails, the earlier bounds stay in force.
	if ( !ReadRange ( state, 1.0f, range )) return 0;
	self->SetFrequencyRange ( range [ 0 ], range [ 1 ]);
	return 0;
}
