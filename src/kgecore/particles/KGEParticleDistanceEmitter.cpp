#include "kgecore/core/KGELogMgr.h"
#include "kgecore/particles/KGEParticleDistanceEmitter.h"
#include "kgecore/particles/KGEParticleProgram.h"
#include "uslscore/math/USDistance.h"

//================================================================//
// KGEParticleDistanceEmitter
//================================================================//

//----------------------------------------------------------------//
void KGEParticleDistanceEmitter::Anchor ( const USMetaVec3D < float >& loc ) {
	this->DrawThreshold ();
	this->mEmitPoint = loc;
	this->mReset = false;
}

//----------------------------------------------------------------//
void KGEParticleDistanceEmitter::DrawThreshold () {
	this->mThreshold = KGEParticleProgram::RandomRange ( this->mDistanceRange [ 0 ], this->mDistanceRange [ 1 ]);
}

//----------------------------------------------------------------//
void KGEParticleDistanceEmitter::EmitByDistance () {

	if ( !this->GetSystem ()) {
		this->mReset = true;
		return;
	}

	USMetaVec3D < float > loc = this->GetLocalToWorldMtx ().GetTranslation ();
	float dist = USDistance::PointToPoint ( this->mEmitPoint, loc );

	if ( this->mReset ) {
		this->Anchor ( loc );
		return;
	}
	if (( this->mThreshold > 0.0f ) && ( this->mThreshold <= dist )) {
		this->EmitAlongPath ( loc, dist );
	}
}

//----------------------------------------------------------------//
// Each burst is centred on the emission point before it advances, spawned
// in a frame whose y axis is the direction of travel, then carried by the
// emitter's matrix and moved back from the emitter's place to that point.
void KGEParticleDistanceEmitter::EmitAlongPath ( const USMetaVec3D < float >& loc, float dist ) {

	USMetaVec3D < float > direction = loc;
	direction.Sub ( this->mEmitPoint );
	direction.NormalizeSafe ();

	USAffine3D spawnFrame;
	spawnFrame.Ident ();
	spawnFrame.m [ 0 ] = direction.mY;
	spawnFrame.m [ 1 ] = -direction.mX;
	spawnFrame.m [ 3 ] = direction.mX;
	spawnFrame.m [ 4 ] = direction.mY;

	USAffine3D burstMtx;
	burstMtx.Multiply ( spawnFrame, this->GetLocalToWorldMtx ());

	for ( u32 bursts = 0; ( this->mThreshold > 0.0f ) && ( this->mThreshold <= dist ); ++bursts ) {
		if ( bursts == MAX_BURSTS_PER_UPDATE ) {
			this->ReportJump ();
			this->Anchor ( loc );
			return;
		}
		USMetaVec3D < float > offset = this->mEmitPoint;
		offset.Sub ( loc );
		this->EmitBurst ( this->RandomEmission (), burstMtx, offset );

		USMetaVec3D < float > advance = direction;
		advance.Scale ( this->mThreshold );
		this->mEmitPoint.Add ( advance );
		dist -= this->mThreshold;
		this->DrawThreshold ();
	}
}

//----------------------------------------------------------------//
KGEParticleDistanceEmitter::KGEParticleDistanceEmitter () {
	RTTI_BEGIN
		RTTI_EXTEND ( KGEParticleEmitter )
	RTTI_END
}

//----------------------------------------------------------------//
void KGEParticleDistanceEmitter::OnDepNodeUpdate () {
	KGEParticleEmitter::OnDepNodeUpdate ();
	this->EmitByDistance ();
}

//----------------------------------------------------------------//
// The bursts come in the node update, once the matrix has the step's moves.
void KGEParticleDistanceEmitter::OnUpdate ( float ) {
	this->ScheduleUpdate ();
}

//----------------------------------------------------------------//
// Once per emitter: a script that moves it this way usually does so on
// every step.
void KGEParticleDistanceEmitter::ReportJump () {

	if ( this->mReportedJump ) return;
	this->mReportedJump = true;
	KGELogMgr::Log ( KGELogMgr::LOG_WARNING, "KGEParticleDistanceEmitter: more than %u bursts in one update; the rest of the path is skipped and the emitter anchors where it is",
		MAX_BURSTS_PER_UPDATE );
}

//----------------------------------------------------------------//
void KGEParticleDistanceEmitter::SetDistanceRange ( float min, float max ) {
	this->mDistanceRange [ 0 ] = min;
	this->mDistanceRange [ 1 ] = max;
}

//================================================================//
// KGEParticleDistanceEmitter: Lua
//================================================================//

//----------------------------------------------------------------//
void KGEParticleDistanceEmitter::RegisterInterfaceTable ( KGELuaState& state ) {

	KGEParticleEmitter::RegisterInterfaceTable ( state );

	static const luaL_Reg methods [] = {
		{ "reset",              _reset },
		{ "setDistance",        _setDistance },
		{ nullptr, nullptr },
	};
	KGELuaClass::SetFunctions ( state, methods );
}

//----------------------------------------------------------------//
// lua: emitter:reset ()
// The next update with a system anchors the emitter where it is.
int KGEParticleDistanceEmitter::_reset ( lua_State* L ) {
	KGE_LUA_SETUP ( KGEParticleDistanceEmitter, "U" )

	self->Reset ();
	return 0;
}

//----------------------------------------------------------------//
// lua: emitter:setDistance ( [ min, max ])
// The distance between bursts; the maximum defaults to the minimum. A
// threshold already drawn stays until the next burst or anchoring.
int KGEParticleDistanceEmitter::_setDistance ( lua_State* L ) {
	KGE_LUA_SETUP ( KGEParticleDistanceEmitter, "UN" )

	float range [ 2 ];
	if ( !ReadRange ( state, 0.0f, range )) return 0;
	self->SetDistanceRange ( range [ 0 ], range [ 1 ]);
	return 0;
}
