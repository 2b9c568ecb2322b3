#include "kgecore/core/KGELogMessages.h"
#include "kgecore/core/KGELogMgr.h"
#include "kgecore/data/KGEXmlParser.h"
#include "kgecore/particles/KGEParticleEmitter.h"
#include "kgecore/particles/KGEParticlePexPlugin.h"
#include "kgecore/particles/KGEParticleProgram.h"
#include "uslscore/math/USEase.h"
#include "uslscore/math/USFloat.h"

#include <tinyxml.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>

namespace {

const float DEGREES_TO_RADIANS = 0.017453292f;
const float RADIANS_TO_DEGREES = 57.29578f;

// The root name that reads as an empty description.
const char UNREAD_ROOT [] = "patricleEmitterConfig";

//----------------------------------------------------------------//
// The blanks the C library skips before a number.
const char* SkipBlanks ( const char* text ) {
	while (( *text == ' ' ) || (( *text >= '\t' ) && ( *text <= '\r' ))) ++text;
	return text;
}

//----------------------------------------------------------------//
// A decimal or hexadecimal number after optional blanks and one sign, as
// the C library reads one in the "C" locale whatever locale the process
// is in; 0 for text that starts with no number and for values that are no
// finite single-precision number.
float ReadFloat ( const char* text ) {

	text = SkipBlanks ( text );
	bool negative = *text == '-';
	if (( *text == '-' ) || ( *text == '+' )) ++text;

	const char* end = text + strlen ( text );
	bool hex = ( text [ 0 ] == '0' ) && (( text [ 1 ] == 'x' ) || ( text [ 1 ] == 'X' ));
	float value = 0.0f;
	std::from_chars_result result = hex ?
		std::from_chars ( text + 2, end, value, std::chars_format::hex ) :
		std::from_chars ( text, end, value );

	if (( result.ec != std::errc ()) || ( *text == '-' ) || !std::isfinite ( value )) return 0.0f;
	return negative ? -value : value;
}

//----------------------------------------------------------------//
// A decimal integer after optional blanks and one sign, read up to the
// first other character; held within the range of s32, and 0 without
// digits.
s32 ReadInt ( const char* text ) {

	text = SkipBlanks ( text );
	bool negative = *text == '-';
	if (( *text == '-' ) || ( *text == '+' )) ++text;

	const s64 limit = ( s64 )std::numeric_limits < s32 >::max () + ( negative ? 1 : 0 );
	s64 value = 0;
	for ( ; ( *text >= '0' ) && ( *text <= '9' ); ++text ) {
		value = std::min ( value * 10 + ( *text - '0' ), limit );
	}
	return ( s32 )( negative ? -value : value );
}

//----------------------------------------------------------------//
// A value v with variance d drawn from v - d to v + d; colours and sizes
// (floorAtZero) draw from no lower than 0.
float DrawVaried ( float value, float variance, bool floorAtZero ) {
	float low = value - variance;
	return KGEParticleProgram::RandomRange ( floorAtZero ? std::max ( low, 0.0f ) : low, value + variance );
}

//----------------------------------------------------------------//
// The varied value drawn into its register, when it has one.
void DrawInto ( float* registers, s32 index, float value, float variance, bool floorAtZero ) {
	if ( index != KGEParticlePexPlugin::NO_REGISTER ) {
		registers [ index ] = DrawVaried ( value, variance, floorAtZero );
	}
}

//----------------------------------------------------------------//
// A particle's own draw of a value, or the file's value without one.
float Varied ( const float* registers, s32 index, float value ) {
	return index == KGEParticlePexPlugin::NO_REGISTER ? value : registers [ index ];
}

//----------------------------------------------------------------//
// From start to finish at t; equal ends give the end as it is.
float Lerp ( float start, float finish, float t ) {
	return start == finish ? start : USEase::Interpolate ( USEase::LINEAR, start, finish, t );
}

} // namespace

//================================================================//
// KGEParticlePexPlugin
//================================================================//

//----------------------------------------------------------------//
// Bursts of one at a rate of maxParticles a lifespan, grouped so that no
// more than 20 come a second. A file without particles or without a
// positive lifespan emits nothing (count and interval 0), and the count
// stops at the most an emitter takes.
void KGEParticlePexPlugin::ComputeEmission () {

	this->mEmissionCount = 0;
	this->mEmissionInterval = 0.0f;
	u32 maxParticles = ( u32 )this->mMaxParticles;
	if (( maxParticles == 0 ) || !( this->mLifespan > 0.0f )) return;

	float interval = 1.0f / (( float )maxParticles / this->mLifespan );
	u32 count = 1;
	if ( interval < MIN_INTERVAL ) {
		float bursts = std::ceil ( MIN_INTERVAL / interval );
		count = bursts < ( float )KGEParticleEmitter::MAX_EMISSION ? ( u32 )bursts : KGEParticleEmitter::MAX_EMISSION;
		interval = ( float )count * interval;
	}
	this->mEmissionCount = count;
	this->mEmissionInterval = interval;
}

//----------------------------------------------------------------//
// Drawn with its variance when that took a register, but never stored.
float KGEParticlePexPlugin::DrawAngle () const {
	return this->mAngleRegister == NO_REGISTER ? this->mAngle : DrawVaried ( this->mAngle, this->mAngleVariance, false );
}

//----------------------------------------------------------------//
// The particle flies along the emitter's direction turned by the angle:
// its own velocity becomes that unit vector, and the velocity registers
// hold it at the particle's speed.
void KGEParticlePexPlugin::InitGravity ( float* particle, float* registers ) {

	float angle = this->DrawAngle ();
	angle = ( angle + ( std::atan2 ( particle [ 3 ], particle [ 2 ]) * RADIANS_TO_DEGREES )) * DEGREES_TO_RADIANS;
	particle [ 2 ] = USFloat::Cos ( angle );
	particle [ 3 ] = USFloat::Sin ( angle );

	DrawInto ( registers, this->mSpeedRegister, this->mSpeed, this->mSpeedVariance, false );
	float speed = Varied ( registers, this->mSpeedRegister, this->mSpeed );
	registers [ this->mModeRegister ] = speed * particle [ 2 ];
	registers [ this->mModeRegister + 1 ] = speed * particle [ 3 ];

	registers [ this->mOriginRegister ] = particle [ 0 ];
	registers [ this->mOriginRegister + 1 ] = particle [ 1 ];

	DrawInto ( registers, this->mRadialAccelRegister, this->mRadialAccel, this->mRadialAccelVariance, false );
	DrawInto ( registers, this->mTangentialAccelRegister, this->mTangentialAccel, this->mTangentialAccelVariance, false );
}

//----------------------------------------------------------------//
// The particle starts on its orbit at the angle, the radius away from
// where it was pushed, which becomes the orbit's centre.
void KGEParticlePexPlugin::InitRadial ( float* particle, float* registers ) {

	float angle = this->DrawAngle ();
	float radians = angle * DEGREES_TO_RADIANS;
	particle [ 2 ] = USFloat::Cos ( radians );
	particle [ 3 ] = USFloat::Sin ( radians );

	registers [ this->mModeRegister ] = this->mRotatePerSecondVariance == 0.0f ?
		this->mRotatePerSecond :
		DrawVaried ( this->mRotatePerSecond, this->mRotatePerSecondVariance, false );

	registers [ this->mOriginRegister ] = particle [ 0 ];
	registers [ this->mOriginRegister + 1 ] = particle [ 1 ];

	DrawInto ( registers, this->mMaxRadiusRegister, this->mMaxRadius, this->mMaxRadiusVariance, false );
	float radius = Varied ( registers, this->mMaxRadiusRegister, this->mMaxRadius );
	particle [ 0 ] += particle [ 2 ] * radius;
	particle [ 1 ] += particle [ 3 ] * radius;

	registers [ this->mModeRegister + 1 ] = angle;
}

//----------------------------------------------------------------//
KGEParticlePexPlugin::KGEParticlePexPlugin () {
	RTTI_BEGIN
		RTTI_EXTEND ( KGEParticlePlugin )
	RTTI_END
}

//----------------------------------------------------------------//
// A plug-in that read nothing has no registers and leaves particles as
// they are.
void KGEParticlePexPlugin::OnInit ( float* particle, float* registers ) {

	if ( this->mOriginRegister == NO_REGISTER ) return;

	for ( u32 i = 0; i < 4; ++i ) {
		DrawInto ( registers, this->mStartColorRegisters [ i ], this->mStartColor [ i ], this->mStartColorVariance [ i ], true );
		DrawInto ( registers, this->mFinishColorRegisters [ i ], this->mFinishColor [ i ], this->mFinishColorVariance [ i ], true );
	}
	DrawInto ( registers, this->mStartSizeRegister, this->mStartSize, this->mStartSizeVariance, true );
	DrawInto ( registers, this->mFinishSizeRegister, this->mFinishSize, this->mFinishSizeVariance, true );
	DrawInto ( registers, this->mRotationStartRegister, this->mRotationStart, this->mRotationStartVariance, false );
	DrawInto ( registers, this->mRotationEndRegister, this->mRotationEnd, this->mRotationEndVariance, false );

	if ( this->mEmitterType == GRAVITY ) {
		this->InitGravity ( particle, registers );
	}
	else {
		this->InitRadial ( particle, registers );
	}
}

//----------------------------------------------------------------//
// Colour (not multiplied by alpha), size and rotation go from their start
// to their finish over the particle's term; the mode places the sprite.
void KGEParticlePexPlugin::OnRender ( float* particle, float* registers, KGEParticleSprite& sprite, float t0, float t1, float term ) {

	if ( this->mOriginRegister == NO_REGISTER ) return;

	float color [ 4 ];
	for ( u32 i = 0; i < 4; ++i ) {
		color [ i ] = USEase::Interpolate ( USEase::LINEAR,
			Varied ( registers, this->mStartColorRegisters [ i ], this->mStartColor [ i ]),
			Varied ( registers, this->mFinishColorRegisters [ i ], this->mFinishColor [ i ]),
			t1
		);
	}
	sprite.mRed = color [ 0 ];
	sprite.mGreen = color [ 1 ];
	sprite.mBlue = color [ 2 ];
	sprite.mAlpha = color [ 3 ];

	float size = Lerp ( Varied ( registers, this->mStartSizeRegister, this->mStartSize ), Varied ( registers, this->mFinishSizeRegister, this->mFinishSize ), t1 );
	sprite.mXScl = size;
	sprite.mYScl = size;
	sprite.mZRot = Lerp ( Varied ( registers, this->mRotationStartRegister, this->mRotationStart ), Varied ( registers, this->mRotationEndRegister, this->mRotationEnd ), t1 );

	float dt = ( t1 - t0 ) * term;
	if ( this->mEmitterType == GRAVITY ) {
		this->RenderGravity ( particle, registers, dt );
	}
	else {
		this->RenderRadial ( particle, registers, t1, dt );
	}
	sprite.mXLoc = particle [ 0 ];
	sprite.mYLoc = particle [ 1 ];
	sprite.mGfxID = 1;
}

//----------------------------------------------------------------//
// The whole document or nothing: the reader keeps the elements it took
// before an error, which are not read either.
void KGEParticlePexPlugin::Parse ( const char* text, const char* source ) {

	if ( KGEXmlParser::MeasureDepth ( text ) > KGEXmlParser::MAX_DEPTH ) {
		KGELogMgr::Log ( KGELogMgr::LOG_ERROR, "KGEParticlePexPlugin: a description nested deeper than %u is not read", KGEXmlParser::MAX_DEPTH );
		return;
	}
	TiXmlDocument document;
	document.Parse ( text, nullptr, TIXML_DEFAULT_ENCODING );
	const TiXmlElement* root = document.RootElement ();
	if ( document.Error () && source ) {
		KGELogMgr::Log ( KGELogMgr::LOG_ERROR, "KGEParticlePexPlugin: '%s' is no XML document: %s", source, KGEXmlParser::DescribeError ( document ).c_str ());
	}
	if ( !document.Error () && root && strcmp ( root->Value (), UNREAD_ROOT )) {
		this->ReadSettings ( *root );
	}
}

//----------------------------------------------------------------//
// The values of a float setting by position, whatever the attributes are
// called; each variance given as other than 0 takes the next register.
bool KGEParticlePexPlugin::ReadFloatSetting ( const char* name, const TiXmlElement& element ) {

	struct Setting {
		const char*     mName;
		float*          mValues;
		s32*            mRegisters;     // null for values without registers
		u32             mCount;
	};

	const Setting settings [] = {
		{ "angle",                          &this->mAngle,                      nullptr,                            1 },
		{ "angleVariance",                  &this->mAngleVariance,              &this->mAngleRegister,              1 },
		{ "duration",                       &this->mDuration,                   nullptr,                            1 },
		{ "finishColor",                    this->mFinishColor,                 nullptr,                            4 },
		{ "finishColorVariance",            this->mFinishColorVariance,         this->mFinishColorRegisters,        4 },
		{ "finishParticleSize",             &this->mFinishSize,                 nullptr,                            1 },
		{ "FinishParticleSizeVariance",     &this->mFinishSizeVariance,         &this->mFinishSizeRegister,         1 },
		{ "gravity",                        this->mGravity,                     nullptr,                            2 },
		{ "maxRadius",                      &this->mMaxRadius,                  nullptr,                            1 },
		{ "maxRadiusVariance",              &this->mMaxRadiusVariance,          &this->mMaxRadiusRegister,          1 },
		{ "minRadius",                      &this->mMinRadius,                  nullptr,                            1 },
		{ "particleLifeSpan",               &this->mLifespan,                   nullptr,                            1 },
		{ "particleLifespanVariance",       &this->mLifespanVariance,           &this->mLifespanRegister,           1 },
		{ "radialAcceleration",             &this->mRadialAccel,                nullptr,                            1 },
		{ "radialAccelVariance",            &this->mRadialAccelVariance,        &this->mRadialAccelRegister,        1 },
		{ "rotatePerSecond",                &this->mRotatePerSecond,            nullptr,                            1 },
		{ "rotatePerSecondVariance",        &this->mRotatePerSecondVariance,    nullptr,                            1 },
		{ "rotationEnd",                    &this->mRotationEnd,                nullptr,                            1 },
		{ "rotationEndVariance",            &this->mRotationEndVariance,        &this->mRotationEndRegister,        1 },
		{ "rotationStart",                  &this->mRotationStart,              nullptr,                            1 },
		{ "rotationStartVariance",          &this->mRotationStartVariance,      &this->mRotationStartRegister,      1 },
		{ "sourcePositionVariance",         this->mSourcePositionVariance,      nullptr,                            2 },
		{ "speed",                          &this->mSpeed,                      nullptr,                            1 },
		{ "speedVariance",                  &this->mSpeedVariance,              &this->mSpeedRegister,              1 },
		{ "startColor",                     this->mStartColor,                  nullptr,                            4 },
		{ "startColorVariance",             this->mStartColorVariance,          this->mStartColorRegisters,         4 },
		{ "startParticleSize",              &this->mStartSize,                  nullptr,                            1 },
		{ "startParticleSizeVariance",      &this->mStartSizeVariance,          &this->mStartSizeRegister,          1 },
		{ "tangentialAcceleration",         &this->mTangentialAccel,            nullptr,                            1 },
		{ "tangentialAccelVariance",        &this->mTangentialAccelVariance,    &this->mTangentialAccelRegister,    1 },
	};

	for ( const Setting& setting : settings ) {
		if ( strcmp ( name, setting.mName )) continue;

		const TiXmlAttribute* attribute = element.FirstAttribute ();
		for ( u32 i = 0; attribute && ( i < setting.mCount ); ++i, attribute = attribute->Next ()) {
			float value = ReadFloat ( attribute->Value ());
			setting.mValues [ i ] = value;
			if ( setting.mRegisters && ( value != 0.0f )) {
				setting.mRegisters [ i ] = this->mSize++;
			}
		}
		return true;
	}
	return false;
}

//----------------------------------------------------------------//
// The first value of an integer setting.
void KGEParticlePexPlugin::ReadIntSetting ( const char* name, const TiXmlElement& element ) {

	struct Setting {
		const char*     mName;
		s32*            mValue;
	};

	const Setting settings [] = {
		{ "blendFuncDestination",   &this->mBlendFuncDestination },
		{ "blendFuncSource",        &this->mBlendFuncSource },
		{ "emitterType",            &this->mEmitterType },
		{ "maxParticles",           &this->mMaxParticles },
	};

	for ( const Setting& setting : settings ) {
		if ( !strcmp ( name, setting.mName )) {
			*setting.mValue = ReadInt ( element.FirstAttribute ()->Value ());
			return;
		}
	}
}

//----------------------------------------------------------------//
// The root's child elements in document order; those without attributes
// or of other names are passed over. Then the origin and mode registers,
// the emission and the lifespan range.
void KGEParticlePexPlugin::ReadSettings ( const TiXmlElement& root ) {

	this->mSize = 0;
	for ( const TiXmlElement* element = root.FirstChildElement (); element; element = element->NextSiblingElement ()) {
		if ( !element->FirstAttribute ()) continue;
		const char* name = element->Value ();
		if ( !strcmp ( name, "texture" )) {
			this->mTextureName = element->FirstAttribute ()->Value ();
		}
		else if ( !this->ReadFloatSetting ( name, *element )) {
			this->ReadIntSetting ( name, *element );
		}
	}

	this->mOriginRegister = this->mSize;
	this->mModeRegister = this->mSize + 2;
	this->mSize += 4;

	this->ComputeEmission ();
	this->mLifespanRange [ 0 ] = std::max ( this->mLifespan - this->mLifespanVariance, 0.0f );
	this->mLifespanRange [ 1 ] = this->mLifespan + this->mLifespanVariance;
}

//----------------------------------------------------------------//
// Gravity and the accelerations change the velocity registers, which then
// move the particle from its origin. The radial push points away from the
// origin, the tangential one across it; a particle at its origin has no
// direction and feels neither.
void KGEParticlePexPlugin::RenderGravity ( float* particle, float* registers, float dt ) {

	float* origin = &registers [ this->mOriginRegister ];
	float* velocity = &registers [ this->mModeRegister ];
	float qx = particle [ 0 ] - origin [ 0 ];
	float qy = particle [ 1 ] - origin [ 1 ];

	bool radial = ( this->mRadialAccel != 0.0f ) || ( this->mRadialAccelVariance != 0.0f );
	bool tangential = ( this->mTangentialAccel != 0.0f ) || ( this->mTangentialAccelVariance != 0.0f );
	float ax = 0.0f;
	float ay = 0.0f;
	if ( radial || tangential ) {
		float length = USFloat::Sqrt (( qx * qx ) + ( qy * qy ));
		float nx = length == 0.0f ? 0.0f : qx / length;
		float ny = length == 0.0f ? 0.0f : qy / length;
		if ( radial ) {
			float accel = Varied ( registers, this->mRadialAccelRegister, this->mRadialAccel );
			ax += nx * accel;
			ay += ny * accel;
		}
		if ( tangential ) {
			float accel = Varied ( registers, this->mTangentialAccelRegister, this->mTangentialAccel );
			ax += -ny * accel;
			ay += nx * accel;
		}
	}

	velocity [ 0 ] += ( this->mGravity [ 0 ] + ax ) * dt;
	velocity [ 1 ] += ( this->mGravity [ 1 ] + ay ) * dt;
	particle [ 0 ] = origin [ 0 ] + qx + ( velocity [ 0 ] * dt );
	particle [ 1 ] = origin [ 1 ] + qy + ( velocity [ 1 ] * dt );
}

//----------------------------------------------------------------//
// The particle turns about its origin at its orbit speed, on a radius
// going from its start radius to minRadius over its term.
void KGEParticlePexPlugin::RenderRadial ( float* particle, float* registers, float t1, float dt ) {

	const float* origin = &registers [ this->mOriginRegister ];
	float& angle = registers [ this->mModeRegister + 1 ];
	angle += dt * registers [ this->mModeRegister ];

	float radius = USEase::Interpolate ( USEase::LINEAR, Varied ( registers, this->mMaxRadiusRegister, this->mMaxRadius ), this->mMinRadius, t1 );
	float radians = angle * DEGREES_TO_RADIANS;
	particle [ 0 ] = origin [ 0 ] - ( USFloat::Cos ( radians ) * radius );
	particle [ 1 ] = origin [ 1 ] - ( USFloat::Sin ( radians ) * radius );
}

//================================================================//
// KGEParticlePexPlugin: Lua
//================================================================//

//----------------------------------------------------------------//
void KGEParticlePexPlugin::RegisterClassTable ( KGELuaState& state ) {

	KGEParticlePlugin::RegisterClassTable ( state );

	static const luaL_Reg functions [] = {
		{ "load",               _load },
		{ nullptr, nullptr },
	};
	KGELuaClass::SetFunctions ( state, functions );
}

//----------------------------------------------------------------//
void KGEParticlePexPlugin::RegisterInterfaceTable ( KGELuaState& state ) {

	KGEParticlePlugin::RegisterInterfaceTable ( state );

	static const luaL_Reg methods [] = {
		{ "getBlendMode",       _getBlendMode },
		{ "getDuration",        _getDuration },
		{ "getEmission",        _getEmission },
		{ "getFrequency",       _getFrequency },
		{ "getLifespan",        _getLifespan },
		{ "getMaxParticles",    _getMaxParticles },
		{ "getRect",            _getRect },
		{ "getTextureName",     _getTextureName },
		{ nullptr, nullptr },
	};
	KGELuaClass::SetFunctions ( state, methods );
}

//----------------------------------------------------------------//
// lua: source, destination = plugin:getBlendMode ()
int KGEParticlePexPlugin::_getBlendMode ( lua_State* L ) {
	KGE_LUA_SETUP ( KGEParticlePexPlugin, "U" )

	state.PushU32 (( u32 )self->mBlendFuncSource );
	state.PushU32 (( u32 )self->mBlendFuncDestination );
	return 2;
}

//----------------------------------------------------------------//
// lua: duration = plugin:getDuration ()
int KGEParticlePexPlugin::_getDuration ( lua_State* L ) {
	KGE_LUA_SETUP ( KGEParticlePexPlugin, "U" )

	state.PushFloat ( self->mDuration );
	return 1;
}

//----------------------------------------------------------------//
// lua: count = plugin:getEmission ()
// Particles per burst, for an emitter's setEmission.
int KGEParticlePexPlugin::_getEmission ( lua_State* L ) {
	KGE_LUA_SETUP ( KGEParticlePexPlugin, "U" )

	state.PushU32 ( self->mEmissionCount );
	return 1;
}

//----------------------------------------------------------------//
// lua: seconds = plugin:getFrequency ()
// Seconds between bursts, for a timed emitter's setFrequency.
int KGEParticlePexPlugin::_getFrequency ( lua_State* L ) {
	KGE_LUA_SETUP ( KGEParticlePexPlugin, "U" )

	state.PushFloat ( self->mEmissionInterval );
	return 1;
}

//----------------------------------------------------------------//
// lua: min, max = plugin:getLifespan ()
// For a state's setTerm.
int KGEParticlePexPlugin::_getLifespan ( lua_State* L ) {
	KGE_LUA_SETUP ( KGEParticlePexPlugin, "U" )

	state.PushFloat ( self->mLifespanRange [ 0 ]);
	state.PushFloat ( self->mLifespanRange [ 1 ]);
	return 2;
}

//----------------------------------------------------------------//
// lua: count = plugin:getMaxParticles ()
int KGEParticlePexPlugin::_getMaxParticles ( lua_State* L ) {
	KGE_LUA_SETUP ( KGEParticlePexPlugin, "U" )

	state.PushU32 (( u32 )self->mMaxParticles );
	return 1;
}

//----------------------------------------------------------------//
// lua: xMin, yMin, xMax, yMax = plugin:getRect ()
// The spawn rectangle, for an emitter's setRect.
int KGEParticlePexPlugin::_getRect ( lua_State* L ) {
	KGE_LUA_SETUP ( KGEParticlePexPlugin, "U" )

	state.PushFloat ( -self->mSourcePositionVariance [ 0 ]);
	state.PushFloat ( -self->mSourcePositionVariance [ 1 ]);
	state.PushFloat ( self->mSourcePositionVariance [ 0 ]);
	state.PushFloat ( self->mSourcePositionVariance [ 1 ]);
	return 4;
}

//----------------------------------------------------------------//
// lua: name = plugin:getTextureName ()
int KGEParticlePexPlugin::_getTextureName ( lua_State* L ) {
	KGE_LUA_SETUP ( KGEParticlePexPlugin, "U" )

	state.PushString ( self->mTextureName.c_str ());
	return 1;
}

//----------------------------------------------------------------//
// lua: plugin = KGEParticlePexPlugin.load ( filename )
// Read through the file layer, so descriptions in mounted archives load
// too. A name that is no string, or a missing file, gives nothing.
int KGEParticlePexPlugin::_load ( lua_State* L ) {
	KGE_LUA_SETUP_CLASS ( "" )

	// the type test reports its own message first
	KGELuaClass::CheckBindingArgs ( state, "S" );
	if ( !state.IsOfType ( 1, LUA_TSTRING )) {
		KGELogMgr::LogMessage ( L, KGE_ParamTypeMismatch );
		return 0;
	}
	const char* filename = state.FileNameOr ( 1, "" );
	if ( !KGELogMessages::CheckFileExists ( filename, L )) return 0;

	KGEParticlePexPlugin* plugin = new KGEParticlePexPlugin ();
	plugin->Parse ( KGEXmlParser::LoadText ( filename ).c_str (), filename );
	plugin->mFileName = filename;
	state.PushObject ( plugin );
	return 1;
}
