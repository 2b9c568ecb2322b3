#include "QNEffects/Inc/ParticleManager.h"
#include "QNEffects/Src/ParticleVertex.h"
#include "QNEffects/Src/QNEffects.h"
#include "kgecore/core/KGELogMgr.h"
#include "kgecore/lua/KGEDefaultArgs.h"
#include "kgecore/scene/KGECamera.h"
#include "kgecore/scene/KGERenderMgr.h"
#include "kgecore/sim/KGEAction.h"
#include "kgecore/sim/KGESim.h"
#include "uslscore/profile/USProfilerScope.h"
#include "uslscore/thread/USThreadPool.h"

float g_fGlobalTimeScale = 1.0f;
bool g_bDebugDisableParticles = false;

//================================================================//
// QNEffects
//================================================================//

//----------------------------------------------------------------//
void QNEffects::AddParticleSystem ( QNParticleSystemBase& system ) {

	this->mParticleSystems.PushBack ( system.mEffectsLink );
	system.mEffects = this;
	this->mGroupIntensities.ForEach ([ & ]( const GroupIntensity& intensity ) {
		system.SetGroupIntensity ( intensity.mName, intensity.mValue );
	});
}

//----------------------------------------------------------------//
// Runs on a pool worker; the system and this singleton outlive the job,
// since both settle it before they go.
void QNEffects::BufferUpdateJob ( USThreadPool&, void* userData ) {
	static_cast < QNParticleSystemBase* >( userData )->AsyncBufferUpdate ();
}

//----------------------------------------------------------------//
// The segment from the camera along its view direction (its local -Z)
// meets the plane z = 0 at t = -origin.z / direction.z, taken whatever its
// sign; t is 0 when the camera lies in the plane.
USMetaVec3D < float > QNEffects::ComputeCameraPoint () const {

	USMetaVec3D < float > point = { 0.0f, 0.0f, 0.0f };
	KGECamera* camera = this->mCamera.Get ();
	if ( !camera ) return point;

	const USAffine3D& mtx = camera->GetLocalToWorldMtx ();
	USMetaVec3D < float > direction = { -mtx.m [ 6 ], -mtx.m [ 7 ], -mtx.m [ 8 ]};
	point = mtx.GetTranslation ();
	float t = point.mZ == 0.0f ? 0.0f : -point.mZ / direction.mZ;
	direction.Scale ( t );
	point.Add ( direction );
	return point;
}

//----------------------------------------------------------------//
// The manager runs on the simulation's pool, so it ends with this context.
QNEffects::QNEffects () {

	RTTI_BEGIN
		RTTI_EXTEND ( KGEGlobalEventSource )
	RTTI_END

	for ( u32 i = 0; i < ParticleVertexRecord::kuAttributes; ++i ) {
		this->mParticleVertexFormat.DeclareAttribute ( i, GL_FLOAT, 4, KGEVertexFormat::ARRAY_COLOR, false );
	}

	KGESim* sim = KGEGlobals::GetOrCreateChecked < KGESim >();
	KGERenderMgr* renderMgr = KGEGlobals::GetOrCreateChecked < KGERenderMgr >();
	if ( !sim || !renderMgr ) return;

	this->mOwnsParticleManager = ParticleManager::Create ( sim->GetTaskPool ());
	sim->AddUpdateCallback ( false, OnPostStep, this );
	renderMgr->AddRenderCallback ( true, OnPreRender, this );
}

//----------------------------------------------------------------//
QNEffects::~QNEffects () {

	this->WaitForBufferUpdates ();
	this->mCamera.Set ( *this, nullptr );

	KGESim* sim = KGEGlobals::Find < KGESim >();
	if ( sim ) {
		sim->RemoveUpdateCallback ( false, OnPostStep );
	}
	KGERenderMgr* renderMgr = KGEGlobals::Find < KGERenderMgr >();
	if ( renderMgr ) {
		renderMgr->RemoveRenderCallback ( true, OnPreRender );
	}

	this->ForEachParticleSystem ([]( QNParticleSystemBase& system ) { system.mEffects = nullptr; });
	this->mParticleSystems.Clear ();
	if ( this->mOwnsParticleManager ) {
		ParticleManager::Destroy ();
	}
	this->ReleaseHeldSets ( true );
}

//----------------------------------------------------------------//
void QNEffects::HoldWhileAlive ( const Handle& instance, KGELuaObject& set ) {
	set.Retain ();
	this->mHeldSets.push_back ({ instance, &set });
}

//----------------------------------------------------------------//
// Every global still exists here, the pool's workers among them.
void QNEffects::OnGlobalsFinalize () {
	this->WaitForBufferUpdates ();
}

//----------------------------------------------------------------//
void QNEffects::OnPostStep ( void* userData ) {
	KGESim* sim = KGEGlobals::Find < KGESim >();
	if ( sim ) {
		static_cast < QNEffects* >( userData )->Update (( float )sim->GetStep ());
	}
}

//----------------------------------------------------------------//
void QNEffects::OnPreRender ( void* userData ) {
	static_cast < QNEffects* >( userData )->UpdateBuffers ();
}

//----------------------------------------------------------------//
// A set released here may be the last thing keeping its Lua face.
void QNEffects::ReleaseHeldSets ( bool every ) {

	std::vector < HeldSet > released;
	for ( size_t i = 0; i < this->mHeldSets.size (); ) {
		const HeldSet& held = this->mHeldSets [ i ];
		if ( every || !( g_pParticleManager && g_pParticleManager->GetInstance ( held.mInstance ))) {
			released.push_back ( held );
			this->mHeldSets [ i ] = this->mHeldSets.back ();
			this->mHeldSets.pop_back ();
		}
		else {
			++i;
		}
	}
	for ( const HeldSet& held : released ) {
		held.mSet->Release ();
	}
}

//----------------------------------------------------------------//
void QNEffects::RemoveParticleSystem ( QNParticleSystemBase& system ) {

	if ( system.mEffects != this ) return;
	this->WaitForBufferUpdates ();
	this->mParticleSystems.Remove ( system.mEffectsLink );
	system.mEffects = nullptr;
}

//----------------------------------------------------------------//
void QNEffects::SeekGroupIntensity ( const USHashedString& name, float fTarget, float fTime ) {

	if ( !this->mGroupIntensities.Seek ( name, fTarget, fTime )) {
		this->SetGroupIntensity ( name, fTarget );
	}
}

//----------------------------------------------------------------//
void QNEffects::SetCamera ( KGECamera* camera ) {
	this->mCamera.Set ( *this, camera );
}

//----------------------------------------------------------------//
// Scripts run while fills are out (draw callbacks, finalizers, the steps
// before the next update), and the jobs may not have started yet.
void QNEffects::SettleBufferUpdates () {
	this->ForEachParticleSystem ([]( QNParticleSystemBase& system ) { system.SettleBufferUpdate (); });
}

//----------------------------------------------------------------//
// A name whose hash is known keeps the text it was first set with.
GroupIntensity& QNEffects::SetGroupIntensity ( const USHashedString& name, float fValue ) {

	this->ForEachParticleSystem ([ & ]( QNParticleSystemBase& system ) { system.SetGroupIntensity ( name, fValue ); });

	return this->mGroupIntensities.Set ( name, fValue );
}

//----------------------------------------------------------------//
// The fills read the instances that go here.
void QNEffects::StopAllParticleSystems () {

	this->WaitForBufferUpdates ();
	if ( this->mOwnsParticleManager ) {
		g_pParticleManager->DestroyAllInstances ();
	}
	this->ReleaseHeldSets ( false );
}

//----------------------------------------------------------------//
void QNEffects::TellSystems ( const GroupIntensity& intensity ) {
	this->ForEachParticleSystem ([ & ]( QNParticleSystemBase& system ) { system.SetGroupIntensity ( intensity.mName, intensity.mValue ); });
}

//----------------------------------------------------------------//
// The step is the simulation's fixed step, however many steps the frame took.
void QNEffects::Update ( float fStep ) {

	this->WaitForBufferUpdates ();
	if ( KGEAction::IsPausedByType ( KGEAction::ACTIONTYPE_GAMEPLAY )) return;

	float fDt = g_fGlobalTimeScale * fStep;
	static USProfilerZone sZone ( "QNEffects::Update" );
	USProfilerScope scope ( sZone );

	USMetaVec3D < float > cameraPoint = this->ComputeCameraPoint ();

	this->mGroupIntensities.Step ( fDt, [ this ]( const GroupIntensity& intensity ) { this->TellSystems ( intensity ); });
	this->ForEachParticleSystem ([ fDt ]( QNParticleSystemBase& system ) { system.Update ( fDt ); });

	if ( this->mOwnsParticleManager ) {
		g_pParticleManager->SetCameraPoint ( cameraPoint );
		g_pParticleManager->Update ( fDt );
	}
	this->ReleaseHeldSets ( false );
}

//----------------------------------------------------------------//
// One fill job per system; the draws wait for their own.
void QNEffects::UpdateBuffers () {

	this->WaitForBufferUpdates ();
	KGESim* sim = KGEGlobals::Find < KGESim >();
	if ( !sim ) return;

	static USProfilerZone sZone ( "QNEffects::UpdateBuffers" );
	USProfilerScope scope ( sZone );

	USThreadPool& pool = sim->GetTaskPool ();
	this->ForEachParticleSystem ([ & ]( QNParticleSystemBase& system ) {
		system.mFillTicket.Push ( pool, BufferUpdateJob, &system );
	});
}

//----------------------------------------------------------------//
void QNEffects::WaitForBufferUpdates () {
	this->ForEachParticleSystem ([]( QNParticleSystemBase& system ) {
		if ( system.mFillTicket.Claim ()) {
			system.AsyncBufferUpdate ();
			system.mFillTicket.Finish ();
		}
	});
}

//================================================================//
// QNEffects: Lua
//================================================================//

//----------------------------------------------------------------//
void QNEffects::RegisterClassTable ( KGELuaState& state ) {

	KGEGlobalEventSource::RegisterClassTable ( state );

	static const luaL_Reg functions [] = {
		{ "setGroupIntensity",          _setGroupIntensity },
		{ "seekGroupIntensity",         _seekGroupIntensity },
		{ "clearGroupIntensities",      _clearGroupIntensities },
		{ "stopAllParticleSystems",     _stopAllParticleSystems },
		{ "setCamera",                  _setCamera },
		{ "debugPrintParticleSystems",  _debugPrintParticleSystems },
		{ "debugDisableParticles",      _debugDisableParticles },
		{ "debugGetGroupIntensities",   _debugGetGroupIntensities },
		{ "setGlobalTimeScale",         _setGlobalTimeScale },
		{ nullptr, nullptr },
	};
	KGELuaClass::SetFunctions ( state, functions );
}

//----------------------------------------------------------------//
// lua: QNEffects.clearGroupIntensities ()
// The systems keep the values they last received.
int QNEffects::_clearGroupIntensities ( lua_State* L ) {
	KGE_LUA_SETUP_SINGLETON ( QNEffects, "" )
	self->ClearGroupIntensities ();
	return 0;
}

//----------------------------------------------------------------//
// lua: QNEffects.debugDisableParticles ( [ disable ])
int QNEffects::_debugDisableParticles ( lua_State* L ) {
	KGE_LUA_SETUP_SINGLETON ( QNEffects, "" )
	g_bDebugDisableParticles = state.ValueOr < bool >( 1, false );
	return 0;
}

//----------------------------------------------------------------//
// lua: name, value, ... = QNEffects.debugGetGroupIntensities ()
// In ascending order of the names' hashes.
int QNEffects::_debugGetGroupIntensities ( lua_State* L ) {
	KGE_LUA_SETUP_SINGLETON ( QNEffects, "" )
	return self->mGroupIntensities.PushAll ( state, "QNEffects.debugGetGroupIntensities" );
}

//----------------------------------------------------------------//
// lua: count = QNEffects.debugPrintParticleSystems ()
int QNEffects::_debugPrintParticleSystems ( lua_State* L ) {
	KGE_LUA_SETUP_SINGLETON ( QNEffects, "" )

	self->ForEachParticleSystem ([]( QNParticleSystemBase& system ) {
		const char* name = system.GetDebugName ();
		KGELogMgr::Print ( "Particle system: %s", name ? name : "<n/a>" );
	});
	state.PushU32 ( self->CountParticleSystems ());
	return 1;
}

//----------------------------------------------------------------//
// lua: QNEffects.seekGroupIntensity ( [ name, target, time ])
// A name that is neither string nor number is the empty name; a target or
// time that is no finite number reads as 1.
int QNEffects::_seekGroupIntensity ( lua_State* L ) {
	KGE_LUA_SETUP_SINGLETON ( QNEffects, "" )
	float target = KGEDefaultArgs::Number < float >( state, 2, 1.0f );
	float time = KGEDefaultArgs::Number < float >( state, 3, 1.0f );
	self->SeekGroupIntensity ( GroupIntensityMap::ReadName ( state, 1 ), target, time );
	return 0;
}

//----------------------------------------------------------------//
// lua: QNEffects.setCamera ( [ camera ])
// Anything but a camera leaves no camera.
int QNEffects::_setCamera ( lua_State* L ) {
	KGE_LUA_SETUP_SINGLETON ( QNEffects, "" )
	self->SetCamera ( state.GetObjectArg < KGECamera >( 1, true ));
	return 0;
}

//----------------------------------------------------------------//
// lua: QNEffects.setGlobalTimeScale ( [ scale ])
// A scale that is no finite number reads as 1.
int QNEffects::_setGlobalTimeScale ( lua_State* L ) {
	KGE_LUA_SETUP_SINGLETON ( QNEffects, "" )
	g_fGlobalTimeScale = KGEDefaultArgs::Number < float >( state, 1, 1.0f );
	return 0;
}

//----------------------------------------------------------------//
// lua: QNEffects.setGroupIntensity ( [ name, value ])
// A name that is neither string nor number is the empty name; a value that
// is no finite number reads as 1.
int QNEffects::_setGroupIntensity ( lua_State* L ) {
	KGE_LUA_SETUP_SINGLETON ( QNEffects, "" )
	self->SetGroupIntensity ( GroupIntensityMap::ReadName ( state, 1 ), KGEDefaultArgs::Number < float >( state, 2, 1.0f ));
	return 0;
}

//----------------------------------------------------------------//
// lua: QNEffects.stopAllParticleSystems ()
int QNEffects::_stopAllParticleSystems ( lua_State* L ) {
	KGE_LUA_SETUP_SINGLETON ( QNEffects, "" )
	self->StopAllParticleSystems ();
	return 0;
}
