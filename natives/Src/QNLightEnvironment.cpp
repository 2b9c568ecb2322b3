#include "kgecore/core/KGELogMgr.h"
#include "kgecore/lua/KGEDefaultArgs.h"
#include "kgecore/sim/KGEAction.h"
#include "kgecore/sim/KGESim.h"
#include "natives/Src/QNLightEnvironment.h"
#include "natives/Src/QNLightProbe.h"
#include "uslscore/profile/USProfilerScope.h"

#include <algorithm>

//================================================================//
// QNLightEnvironment::Layer
//================================================================//

//----------------------------------------------------------------//
// A slot used again starts as a new one would, not with the ambient state
// of the layer it held before.
void QNLightEnvironment::Layer::Clear () {
	this->mName = USHashedString ();
	this->mAmbientLightProbes.clear ();
	this->mLightProbes.clear ();
	this->mAmbientState.SetDefaults ();
}

//----------------------------------------------------------------//
std::vector < QNLightProbe* >& QNLightEnvironment::Layer::ListOf ( const QNLightProbe& probe ) {
	return probe.IsPositional () ? this->mLightProbes : this->mAmbientLightProbes;
}

//----------------------------------------------------------------//
void QNLightEnvironment::Layer::SetIntensityIfGroup ( const GroupIntensity& intensity ) {
	for ( QNLightProbe* probe : this->mAmbientLightProbes ) {
		probe->SetIntensityIfGroup ( intensity.mName, intensity.mValue );
	}
	for ( QNLightProbe* probe : this->mLightProbes ) {
		probe->SetIntensityIfGroup ( intensity.mName, intensity.mValue );
	}
}

//----------------------------------------------------------------//
void QNLightEnvironment::Layer::Update ( float step ) {
	this->UpdateAmbientState ( step );
	for ( QNLightProbe* probe : this->mLightProbes ) {
		probe->UpdateAnimation ( step );
	}
}

//----------------------------------------------------------------//
// A single ambient probe is the ambient state whatever its intensity;
// several are weighted by their intensities, and nothing when those add up
// to nothing.
void QNLightEnvironment::Layer::UpdateAmbientState ( float step ) {

	std::vector < QNLightProbe* >& probes = this->mAmbientLightProbes;
	if ( probes.empty ()) {
		this->mAmbientState.SetDefaults ();
		return;
	}
	if ( probes.size () == 1 ) {
		probes [ 0 ]->UpdateAnimation ( step );
		this->mAmbientState = probes [ 0 ]->GetCurrentState ();
		return;
	}

	this->mAmbientState.Clear ();
	float sum = 0.0f;
	for ( QNLightProbe* probe : probes ) {
		probe->UpdateAnimation ( step );
		sum += probe->GetIntensity ();
	}
	if ( !( sum > 0.0f )) return;

	float scale = 1.0f / sum;
	for ( QNLightProbe* probe : probes ) {
		float weight = probe->GetIntensity () * scale;
		if ( weight > 0.0f ) {
			this->mAmbientState.AddScaled ( probe->GetCurrentState (), weight );
		}
	}
}

//================================================================//
// QNLightEnvironment
//================================================================//

//----------------------------------------------------------------//
// With all named layers in use a new name finds none: a script can ask for
// that, so the refusal is the caller's log line, not an assertion report.
bool QNLightEnvironment::AddLightProbe ( QNLightProbe& probe ) {

	Layer* layer = this->FindLayer ( probe.GetLayerName (), true );
	if ( !layer ) return false;

	layer->ListOf ( probe ).push_back ( &probe );
	this->mGroupIntensities.ForEach ([ & ]( const GroupIntensity& intensity ) {
		probe.SetIntensityIfGroup ( intensity.mName, intensity.mValue );
	});
	return true;
}

//----------------------------------------------------------------//
void QNLightEnvironment::ApplyGroupIntensity ( const GroupIntensity& intensity ) {
	for ( Layer& layer : this->mLayers ) {
		layer.SetIntensityIfGroup ( intensity );
	}
}

//----------------------------------------------------------------//
void QNLightEnvironment::ClearLightProbes () {
	for ( Layer& layer : this->mLayers ) {
		layer.Clear ();
	}
}

//----------------------------------------------------------------//
float QNLightEnvironment::Coverage ( Layer& layer, const USMetaVec3D < float >& position ) {
	float sum = 0.0f;
	for ( QNLightProbe* probe : layer.mLightProbes ) {
		sum += probe->GetWeight ( position ) * probe->GetIntensity ();
	}
	return sum;
}

//----------------------------------------------------------------//
QNLightEnvironment::Layer* QNLightEnvironment::FindLayer ( const USHashedString& name, bool create ) {

	u32 hash = name.GetHash ();
	if ( hash == 0 ) return &this->mLayers [ 0 ];

	Layer* free = nullptr;
	for ( u32 i = 1; i < TOTAL_LAYERS; ++i ) {
		Layer& layer = this->mLayers [ i ];
		u32 layerHash = layer.mName.GetHash ();
		if ( layerHash == hash ) return &layer;
		if ( layerHash == 0 && !free ) {
			free = &layer;
		}
	}
	if ( !( create && free )) return nullptr;
	free->mName = name;
	return free;
}

//----------------------------------------------------------------//
void QNLightEnvironment::OnPostStep ( void* userData ) {
	KGESim* sim = KGEGlobals::Find < KGESim >();
	if ( sim ) {
		static_cast < QNLightEnvironment* >( userData )->Update (( float )sim->GetStep ());
	}
}

//----------------------------------------------------------------//
QNLightEnvironment::QNLightEnvironment () {

	RTTI_BEGIN
		RTTI_EXTEND ( KGEGlobalEventSource )
	RTTI_END

	KGESim* sim = KGEGlobals::GetOrCreateChecked < KGESim >();
	if ( sim ) {
		sim->AddUpdateCallback ( false, OnPostStep, this );
	}
}

//----------------------------------------------------------------//
QNLightEnvironment::~QNLightEnvironment () {

	KGESim* sim = KGEGlobals::Find < KGESim >();
	if ( sim ) {
		sim->RemoveUpdateCallback ( false, OnPostStep );
	}
	this->ClearLightProbes ();
}

//----------------------------------------------------------------//
// A probe that is not in its layer's list is left alone: a script's
// clearLightProbes let go of it without telling it.
void QNLightEnvironment::RemoveLightProbe ( QNLightProbe& probe ) {

	Layer* layer = this->FindLayer ( probe.GetLayerName (), false );
	if ( !layer ) return;

	std::vector < QNLightProbe* >& probes = layer->ListOf ( probe );
	auto found = std::find ( probes.begin (), probes.end (), &probe );
	if ( found != probes.end ()) {
		probes.erase ( found );
	}
}

//----------------------------------------------------------------//
// Where the positional probes cover the position less than fully, the base
// (the layer's ambient state, or layer 0's) fills the rest; where they
// overlap beyond a full cover, they are normalised.
bool QNLightEnvironment::SampleLightProbes ( const USHashedString& layerName, const USMetaVec3D < float >& position, QNLightState& out ) {

	static USProfilerZone sZone ( "QNLightEnvironment::SampleLightProbes" );
	USProfilerScope scope ( sZone );

	if ( !this->mLightingEnabled ) return false;

	Layer* layer = this->FindLayer ( layerName, false );
	if ( !layer ) {
		out = this->mLayers [ 0 ].mAmbientState;
		return true;
	}
	const QNLightState& base = layer->mAmbientLightProbes.empty () ? this->mLayers [ 0 ].mAmbientState : layer->mAmbientState;
	float sum = layer->mLightProbes.empty () ? 0.0f : Coverage ( *layer, position );
	if ( !( sum > 0.0f )) {
		out = base;
		return true;
	}

	QNLightState blend;
	blend.Clear ();
	float scale = 1.0f;
	if ( sum >= 1.0f ) {
		scale = 1.0f / sum;
	}
	else {
		blend.AddScaled ( base, 1.0f - sum );
	}
	for ( QNLightProbe* probe : layer->mLightProbes ) {
		float weight = probe->GetWeight ( position ) * probe->GetIntensity ();
		if ( weight > 0.0f ) {
			blend.AddScaled ( probe->GetCurrentState (), weight * scale );
		}
	}
	out = blend;
	return true;
}

//----------------------------------------------------------------//
void QNLightEnvironment::SeekGroupIntensity ( const USHashedString& name, float target, float duration ) {
	if ( !this->mGroupIntensities.Seek ( name, target, duration )) {
		this->SetGroupIntensity ( name, target );
	}
}

//----------------------------------------------------------------//
void QNLightEnvironment::SetGroupIntensity ( const USHashedString& name, float value ) {
	this->ApplyGroupIntensity ( this->mGroupIntensities.Set ( name, value ));
}

//----------------------------------------------------------------//
// The step is the simulation's fixed step, however many steps the frame took.
void QNLightEnvironment::Update ( float step ) {

	if ( KGEAction::IsPausedByType ( KGEAction::ACTIONTYPE_GAMEPLAY )) return;

	static USProfilerZone sZone ( "QNLightEnvironment::Update" );
	USProfilerScope scope ( sZone );

	this->mGroupIntensities.Step ( step, [ this ]( const GroupIntensity& intensity ) { this->ApplyGroupIntensity ( intensity ); });
	this->UpdateLayers ( step );
}

//----------------------------------------------------------------//
// Layer 0 is always updated; a named layer whose last probe left is freed.
void QNLightEnvironment::UpdateLayers ( float step ) {

	this->mLayers [ 0 ].Update ( step );
	for ( u32 i = 1; i < TOTAL_LAYERS; ++i ) {
		Layer& layer = this->mLayers [ i ];
		if ( layer.mName.GetHash () == 0 ) {
			KGE_ASSERT_TEXT ( layer.mAmbientLightProbes.empty (), "mLayers [ i ].mAmbientLightProbes.size () == 0" );
			KGE_ASSERT_TEXT ( layer.mLightProbes.empty (), "mLayers [ i ].mLightProbes.size () == 0" );
		}
		else if ( !layer.HasProbes ()) {
			layer.Clear ();
		}
		else {
			layer.Update ( step );
		}
	}
}

//================================================================//
// QNLightEnvironment: Lua
//================================================================//

//----------------------------------------------------------------//
void QNLightEnvironment::RegisterClassTable ( KGELuaState& state ) {

	KGEGlobalEventSource::RegisterClassTable ( state );

	static const luaL_Reg functions [] = {
		{ "setGroupIntensity",          _setGroupIntensity },
		{ "seekGroupIntensity",         _seekGroupIntensity },
		{ "clearGroupIntensities",      _clearGroupIntensities },
		{ "getShadowSample",            _getShadowSample },
		{ "clearLightProbes",           _clearLightProbes },
		{ "enableLighting",             _enableLighting },
		{ "debugGetGroupIntensities",   _debugGetGroupIntensities },
		{ nullptr, nullptr },
	};
	KGELuaClass::SetFunctions ( state, functions );
}

//----------------------------------------------------------------//
// lua: QNLightEnvironment.clearGroupIntensities ()
// The probes keep the intensities they last received.
int QNLightEnvironment::_clearGroupIntensities ( lua_State* L ) {
	KGE_LUA_SETUP_SINGLETON ( QNLightEnvironment, "" )
	self->ClearGroupIntensities ();
	return 0;
}

//----------------------------------------------------------------//
// lua: QNLightEnvironment.clearLightProbes ()
// Empties every light layer; the probes are not told.
int QNLightEnvironment::_clearLightProbes ( lua_State* L ) {
	KGE_LUA_SETUP_SINGLETON ( QNLightEnvironment, "" )
	self->ClearLightProbes ();
	return 0;
}

//----------------------------------------------------------------//
// lua: name, value, ... = QNLightEnvironment.debugGetGroupIntensities ()
// In ascending order of the names' hashes.
int QNLightEnvironment::_debugGetGroupIntensities ( lua_State* L ) {
	KGE_LUA_SETUP_SINGLETON ( QNLightEnvironment, "" )
	return self->mGroupIntensities.PushAll ( state, "QNLightEnvironment.debugGetGroupIntensities" );
}

//----------------------------------------------------------------//
// lua: QNLightEnvironment.enableLighting ( [ enabled ])
// While disabled every sample fails.
int QNLightEnvironment::_enableLighting ( lua_State* L ) {
	KGE_LUA_SETUP_SINGLETON ( QNLightEnvironment, "" )
	self->EnableLighting ( state.ValueOr < bool >( 1, true ));
	return 0;
}

//----------------------------------------------------------------//
// lua: r, g, b, a, blobSize, yScale = QNLightEnvironment.getShadowSample ( [ layerName, x, y ])
// The shadow colour and blob values of the layer's light at ( x, y, 0 );
// nothing while lighting is disabled. A name that is neither string nor
// number is the unnamed layer; coordinates that are no finite numbers read
// as 0.
int QNLightEnvironment::_getShadowSample ( lua_State* L ) {
	KGE_LUA_SETUP_SINGLETON ( QNLightEnvironment, "" )
	USMetaVec3D < float > position = { KGEDefaultArgs::Number < float >( state, 2, 0.0f ), KGEDefaultArgs::Number < float >( state, 3, 0.0f ), 0.0f };

	QNLightState sample;
	if ( !self->SampleLightProbes ( GroupIntensityMap::ReadName ( state, 1 ), position, sample )) return 0;

	const USMetaVec4D < float >& color = sample.mAttrs [ QNLightState::VAT_SHADOW_COLOR ];
	const USMetaVec4D < float >& blob = sample.mAttrs [ QNLightState::VAT_SHADOW_BLOBSIZE_YSCALE ];
	state.PushFloat ( color.mX );
	state.PushFloat ( color.mY );
	state.PushFloat ( color.mZ );
	state.PushFloat ( color.mW );
	state.PushFloat ( blob.mX );
	state.PushFloat ( blob.mY );
	return 6;
}

//----------------------------------------------------------------//
// lua: QNLightEnvironment.seekGroupIntensity ( [ name, target, duration ])
// A group never set takes the target at once. A name that is neither
// string nor number is the empty name; a target or duration that is no
// finite number reads as 1.
int QNLightEnvironment::_seekGroupIntensity ( lua_State* L ) {
	KGE_LUA_SETUP_SINGLETON ( QNLightEnvironment, "" )
	float target = KGEDefaultArgs::Number < float >( state, 2, 1.0f );
	float duration = KGEDefaultArgs::Number < float >( state, 3, 1.0f );
	self->SeekGroupIntensity ( GroupIntensityMap::ReadName ( state, 1 ), target, duration );
	return 0;
}

//----------------------------------------------------------------//
// lua: QNLightEnvironment.setGroupIntensity ( [ name, intensity ])
// Without a name (or one that is neither string nor number): the probes in
// no group. An intensity that is no finite number reads as 1.
int QNLightEnvironment::_setGroupIntensity ( lua_State* L ) {
	KGE_LUA_SETUP_SINGLETON ( QNLightEnvironment, "" )
	self->SetGroupIntensity ( GroupIntensityMap::ReadName ( state, 1 ), KGEDefaultArgs::Number < float >( state, 2, 1.0f ));
	return 0;
}
