#include "QNEffects/Src/GroupIntensityMap.h"
#include "kgecore/core/KGELogMgr.h"
#include "kgecore/lua/KGEDefaultArgs.h"
#include "kgecore/space/KGETransform.h"
#include "natives/Src/QNLightEnvironment.h"
#include "natives/Src/QNLightProbe.h"
#include "uslscore/math/USValueNoise.h"

#include <cmath>

namespace {

// 2π as the sine pulse has always used it, rounded to a float.
constexpr float TWO_PI = 6.2831855f;

} // namespace

//================================================================//
// QNLightProbe
//================================================================//

//----------------------------------------------------------------//
// A probe still marked after leaving can only be one that no environment
// took: then there is nothing to join.
bool QNLightProbe::AddToEnvironment ( const USHashedString& layerName, bool positional ) {

	this->RemoveFromEnvironment ();
	this->mLayerName = layerName;
	this->mPositional = positional;
	if ( this->mInEnvironment ) return true;

	QNLightEnvironment* environment = KGEGlobals::Find < QNLightEnvironment >();
	if ( !environment ) return true;
	this->mInEnvironment = true;
	return environment->AddLightProbe ( *this );
}

//----------------------------------------------------------------//
// The sine is clamped to [ 0, 1 ]; the flicker is not (the blend clamps).
float QNLightProbe::ComputeAnimFactor () const {

	switch ( this->mAnimMode ) {
		case ANIMMODE_NONE:
			return 0.0f;
		case ANIMMODE_SIN: {
			float s = sinf ( this->mAnimTime * this->mAnimFrequency * TWO_PI );
			float f = ( s + 1.0f ) * 0.5f * this->mAnimAmplitude;
			return f < 0.0f ? 0.0f : ( f > 1.0f ? 1.0f : f );
		}
		case ANIMMODE_FLICKER:
			return USValueNoise::Noise1D ( this->mAnimTime * this->mAnimFrequency, FLICKER_NOISE_FREQUENCY ) * this->mAnimAmplitude;
	}
	KGE_ASSERT ( false );
	return 1.0f;
}

//----------------------------------------------------------------//
KGETransform* QNLightProbe::GetTransform () {
	return this->mTransform.Get ();
}

//----------------------------------------------------------------//
float QNLightProbe::GetWeight ( const USMetaVec3D < float >& position ) {

	KGETransform* transform = this->mTransform.Get ();
	if ( !transform ) return 0.0f;

	USMetaVec3D < float > local = position;
	transform->GetWorldToLocalMtx ().Transform ( local );
	float distance = sqrtf (( local.mX * local.mX ) + ( local.mY * local.mY ));
	return RangeWeight ( distance, this->mCurrentState.GetInnerRange ());
}

//----------------------------------------------------------------//
QNLightProbe::QNLightProbe () {

	RTTI_BEGIN
		RTTI_EXTEND ( KGELuaObject )
	RTTI_END
}

//----------------------------------------------------------------//
// No layer keeps a dead probe.
QNLightProbe::~QNLightProbe () {

	this->RemoveFromEnvironment ();
	this->mTransform.Clear ();
}

//----------------------------------------------------------------//
// Written so that a distance that is not a number weighs nothing.
float QNLightProbe::RangeWeight ( float distance, float innerRange ) {

	if ( innerRange >= 1.0f ) {
		return distance < 1.0f ? 1.0f : 0.0f;
	}
	float fall = ( distance - innerRange ) / ( 1.0f - innerRange );
	if ( !( fall < 1.0f )) return 0.0f;
	return fall > 0.0f ? 1.0f - fall : 1.0f;
}

//----------------------------------------------------------------//
void QNLightProbe::RemoveFromEnvironment () {

	if ( !this->mInEnvironment ) return;
	QNLightEnvironment* environment = KGEGlobals::Find < QNLightEnvironment >();
	if ( environment ) {
		environment->RemoveLightProbe ( *this );
		this->mInEnvironment = false;
	}
}

//----------------------------------------------------------------//
bool QNLightProbe::SetAnimation ( u32 mode, float frequency, float amplitude, const QNLightState& animState ) {

	if ( mode >= TOTAL_ANIMMODES ) return false;
	this->mAnimMode = mode;
	this->mAnimFrequency = frequency;
	this->mAnimAmplitude = amplitude;
	if ( mode != ANIMMODE_NONE ) {
		this->mAnimState = animState;
	}
	return true;
}

//----------------------------------------------------------------//
void QNLightProbe::SetIntensityIfGroup ( const USHashedString& name, float value ) {
	if ( this->mGroupName.GetHash () == name.GetHash ()) {
		this->mIntensity = value;
	}
}

//----------------------------------------------------------------//
void QNLightProbe::SetTransform ( KGETransform* transform ) {
	this->mTransform.Set ( transform );
}

//----------------------------------------------------------------//
// Without animation the time stands still.
void QNLightProbe::UpdateAnimation ( float step ) {

	if ( this->mAnimMode == ANIMMODE_NONE ) {
		this->mCurrentState = this->mBaseState;
		return;
	}
	this->mAnimTime += step;
	this->mCurrentState.Lerp ( this->mBaseState, this->mAnimState, this->ComputeAnimFactor ());
}

//================================================================//
// QNLightProbe: Lua
//================================================================//

//----------------------------------------------------------------//
// An attribute table holds VAT_COUNT entries, each a table of up to four
// numbers ({ x, y, z, w }) or anything else to keep that attribute as it
// is; a nil number keeps its component. Mistakes are logged, and the rest
// of the table is still read: a table of the wrong length gives its first
// VAT_COUNT entries, a component that is no finite number keeps its value.
bool QNLightProbe::ReadStateTable ( KGELuaState& state, int index, const char* function, QNLightState& target ) {

	if ( !state.IsOfType ( index, LUA_TTABLE )) {
		KGELogMgr::LogForState ( state, KGELogMgr::LOG_ERROR, "%s: the attributes are a table, not a %s", function, KGELuaState::LuaTypeName ( lua_type ( state, index )));
		return false;
	}
	size_t count = lua_objlen ( state, index );
	if ( count != QNLightState::VAT_COUNT ) {
		KGELogMgr::LogForState ( state, KGELogMgr::LOG_ERROR, "%s: an attribute table holds %d entries, not %zu", function, ( int )QNLightState::VAT_COUNT, count );
	}

	for ( int i = 0; i < QNLightState::VAT_COUNT; ++i ) {
		lua_rawgeti ( state, index, i + 1 );
		if ( state.IsOfType ( -1, LUA_TTABLE )) {
			ReadStateVector ( state, i + 1, function, target.mAttrs [ i ]);
		}
		lua_pop ( state, 1 );
	}
	return true;
}

//----------------------------------------------------------------//
// The entry's table is on the stack top.
void QNLightProbe::ReadStateVector ( KGELuaState& state, int entry, const char* function, USMetaVec4D < float >& vector ) {

	float components [ 4 ] = { vector.mX, vector.mY, vector.mZ, vector.mW };
	size_t length = lua_objlen ( state, -1 );
	int count = length < 4 ? ( int )length : 4;

	for ( int i = 0; i < count; ++i ) {
		lua_rawgeti ( state, -1, i + 1 );
		int type = lua_type ( state, -1 );
		float value = type == LUA_TNUMBER ? ( float )lua_tonumber ( state, -1 ) : 0.0f;
		if ( type == LUA_TNUMBER && std::isfinite ( value )) {
			components [ i ] = value;
		}
		else if ( type != LUA_TNIL ) {
			bool outOfRange = ( type == LUA_TNUMBER ) && std::isfinite ( lua_tonumber ( state, -1 ));
			KGELogMgr::LogForState ( state, KGELogMgr::LOG_ERROR, "%s: entry %d, component %d (a %s) is %s", function, entry, i + 1,
				KGELuaState::LuaTypeName ( type ), outOfRange ? "out of a float's range" : "no finite number" );
		}
		lua_pop ( state, 1 );
	}
	vector.Init ( components [ 0 ], components [ 1 ], components [ 2 ], components [ 3 ]);
}

//----------------------------------------------------------------//
void QNLightProbe::RegisterClassTable ( KGELuaState& state ) {

	KGE_LUA_CONSTANT ( state, ANIMMODE_NONE );
	KGE_LUA_CONSTANT ( state, ANIMMODE_SIN );
	KGE_LUA_CONSTANT ( state, ANIMMODE_FLICKER );

	KGE_LUA_SCOPED_CONSTANT ( state, QNLightState, VAT_SHADOW_COLOR );
	KGE_LUA_SCOPED_CONSTANT ( state, QNLightState, VAT_SHADOW_BLOBSIZE_YSCALE );
	KGE_LUA_SCOPED_CONSTANT ( state, QNLightState, VAT_SHADOW_DIRECTION_LENGTH );
	KGE_LUA_SCOPED_CONSTANT ( state, QNLightState, VAT_TINTCOLOR );
	KGE_LUA_SCOPED_CONSTANT ( state, QNLightState, VAT_GRADIENT_WIDTH_OFFSET );
	KGE_LUA_SCOPED_CONSTANT ( state, QNLightState, VAT_GRADIENT_COLOR_TOP );
	KGE_LUA_SCOPED_CONSTANT ( state, QNLightState, VAT_GRADIENT_COLOR_BOTTOM );
	KGE_LUA_SCOPED_CONSTANT ( state, QNLightState, VAT_RIM_DIRECTION_INTENSITY_DIRECTIONALITY );
	KGE_LUA_SCOPED_CONSTANT ( state, QNLightState, VAT_RIM_COLOR_COMPOSITING );
	KGE_LUA_SCOPED_CONSTANT ( state, QNLightState, VAT_RANGE_INNER_OUTER );
}

//----------------------------------------------------------------//
void QNLightProbe::RegisterInterfaceTable ( KGELuaState& state ) {

	static const luaL_Reg methods [] = {
		{ "setTransform",           _setTransform },
		{ "setState",               _setState },
		{ "setAnimState",           _setAnimState },
		{ "addToEnvironment",       _addToEnvironment },
		{ "removeFromEnvironment",  _removeFromEnvironment },
		{ "setGroupName",           _setGroupName },
		{ "setDebugName",           _setDebugName },
		{ nullptr, nullptr },
	};
	KGELuaClass::SetFunctions ( state, methods );
}

//----------------------------------------------------------------//
// lua: probe:addToEnvironment ( [ layerName, positional ])
// Without a name (or with one that is neither string nor number) the probe
// joins the unnamed layer; positional probes light the disc of their
// transform, others (the default) the whole layer.
int QNLightProbe::_addToEnvironment ( lua_State* L ) {
	KGE_LUA_SETUP ( QNLightProbe, "U" )

	USHashedString layerName = GroupIntensityMap::ReadName ( state, 2 );
	if ( !self->AddToEnvironment ( layerName, state.ValueOr < bool >( 3, false ))) {
		KGELogMgr::LogForState ( state, KGELogMgr::LOG_ERROR, "QNLightProbe:addToEnvironment: no light layer is free for \"%s\": %u named layers are in use",
			layerName.GetText (), QNLightEnvironment::TOTAL_LAYERS - 1 );
	}
	return 0;
}

//----------------------------------------------------------------//
// lua: probe:removeFromEnvironment ()
int QNLightProbe::_removeFromEnvironment ( lua_State* L ) {
	KGE_LUA_SETUP ( QNLightProbe, "U" )
	self->RemoveFromEnvironment ();
	return 0;
}

//----------------------------------------------------------------//
// lua: probe:setAnimState ( mode, [ frequency, amplitude, attributes ])
// Mode, frequency and amplitude are 0 when they are no finite numbers. A mode
// other than ANIMMODE_NONE needs its attribute table, read over the base
// state. The animation time goes on from where it was.
int QNLightProbe::_setAnimState ( lua_State* L ) {
	KGE_LUA_SETUP ( QNLightProbe, "UN" )

	double mode = KGEDefaultArgs::Number < double >( state, 2, ANIMMODE_NONE );
	if ( !( mode >= 0.0 && mode < TOTAL_ANIMMODES )) {
		KGELogMgr::LogForState ( state, KGELogMgr::LOG_ERROR, "QNLightProbe:setAnimState: %g is no animation mode", mode );
		return 0;
	}
	QNLightState animState = self->mBaseState;
	if (( u32 )mode != ANIMMODE_NONE && !ReadStateTable ( state, 5, "QNLightProbe:setAnimState", animState )) return 0;

	self->SetAnimation (( u32 )mode, KGEDefaultArgs::Number < float >( state, 3, 0.0f ), KGEDefaultArgs::Number < float >( state, 4, 0.0f ), animState );
	return 0;
}

//----------------------------------------------------------------//
// lua: probe:setDebugName ( name )
int QNLightProbe::_setDebugName ( lua_State* L ) {
	KGE_LUA_SETUP ( QNLightProbe, "US" )
	self->SetDebugName ( USHashedString ( state.ValueOr < const char* >( 2, nullptr )));
	return 0;
}

//----------------------------------------------------------------//
// lua: probe:setGroupName ( name )
// The group's intensity reaches the probe at the group's next change or the
// probe's next addToEnvironment.
int QNLightProbe::_setGroupName ( lua_State* L ) {
	KGE_LUA_SETUP ( QNLightProbe, "US" )
	self->SetGroupName ( USHashedString ( state.ValueOr < const char* >( 2, nullptr )));
	return 0;
}

//----------------------------------------------------------------//
// lua: probe:setState ( attributes )
// Reads the attribute table over the defaults: ten entries, entry
// VAT_... + 1 a table { x, y, z, w } whose missing or nil numbers keep
// their value, or anything else (false) to keep the whole attribute.
int QNLightProbe::_setState ( lua_State* L ) {
	KGE_LUA_SETUP ( QNLightProbe, "U" )

	QNLightState baseState;
	if ( !ReadStateTable ( state, 2, "QNLightProbe:setState", baseState )) return 0;
	self->SetBaseState ( baseState );
	return 0;
}

//----------------------------------------------------------------//
// lua: probe:setTransform ( transform )
// Held weakly; anything but a transform leaves the probe without one.
int QNLightProbe::_setTransform ( lua_State* L ) {
	KGE_LUA_SETUP ( QNLightProbe, "UU" )
	self->SetTransform ( state.GetObjectArg < KGETransform >( 2, true ));
	return 0;
}
