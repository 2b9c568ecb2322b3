#ifndef KGE_PARTICLE_PEX_PLUGIN_H
#define KGE_PARTICLE_PEX_PLUGIN_H

#include "kgecore/particles/KGEParticlePlugin.h"

#include <string>

class TiXmlElement;

//================================================================//
// KGEParticlePexPlugin
//================================================================//
// A particle plug-in made from an XML emitter description: colours, sizes,
// rotation, speed and accelerations, each with an optional random variance,
// animated in one of two modes. Gravity mode (emitter type 0) flies each
// particle from its start under gravity with radial and tangential
// acceleration; radial mode orbits it round its start on a radius going
// from maxRadius to minRadius. Every variance a file gives takes a user
// register, in file order, where each particle keeps its own draw; four
// more hold its origin and its velocity (gravity) or its orbit speed and
// angle (radial). The getters report the file's emission, lifespan, spawn
// rectangle, texture and blend factors in the shapes the particle classes'
// setters take.
class KGEParticlePexPlugin :
	public KGEParticlePlugin {
public:

	static constexpr s32 GRAVITY = 0;       // emitter type; any other is radial
	static constexpr s32 NO_REGISTER = -1;
	// Emission is grouped into bursts at most this often.
	static constexpr float MIN_INTERVAL = 0.05f;

private:

	s32             mMaxParticles = 0;      // read as a signed integer, reported unsigned
	s32             mEmitterType = GRAVITY;
	s32             mBlendFuncSource = 0;
	s32             mBlendFuncDestination = 0;
	std::string     mTextureName;
	std::string     mFileName;              // as load was given it
	float           mDuration = 0.0f;

	float           mLifespan = 0.0f;
	float           mLifespanVariance = 0.0f;
	float           mAngle = 0.0f;
	float           mAngleVariance = 0.0f;
	float           mStartColor [ 4 ] = { 1.0f, 1.0f, 1.0f, 1.0f };
	float           mStartColorVariance [ 4 ] = { 0.0f, 0.0f, 0.0f, 0.0f };
	float           mFinishColor [ 4 ] = { 1.0f, 1.0f, 1.0f, 1.0f };
	float           mFinishColorVariance [ 4 ] = { 0.0f, 0.0f, 0.0f, 0.0f };
	float           mStartSize = 0.0f;
	float           mStartSizeVariance = 0.0f;
	float           mFinishSize = 0.0f;
	float           mFinishSizeVariance = 0.0f;
	float           mGravity [ 2 ] = { 0.0f, 0.0f };
	float           mMaxRadius = 0.0f;
	float           mMaxRadiusVariance = 0.0f;
	float           mMinRadius = 0.0f;
	float           mRadialAccel = 0.0f;
	float           mRadialAccelVariance = 0.0f;
	float           mTangentialAccel = 0.0f;
	float           mTangentialAccelVariance = 0.0f;
	float           mRotationStart = 0.0f;
	float           mRotationStartVariance = 0.0f;
	float           mRotationEnd = 0.0f;
	float           mRotationEndVariance = 0.0f;
	float           mSpeed = 0.0f;
	float           mSpeedVariance = 0.0f;
	float           mRotatePerSecond = 0.0f;
	float           mRotatePerSecondVariance = 0.0f;
	float           mSourcePositionVariance [ 2 ] = { 0.0f, 0.0f };

	// Each variance's register, in the order of the values above. Those of
	// the lifespan and the angle are taken but never written: the lifespan
	// is the state's term, and the angle's draw is used at once.
	s32             mLifespanRegister = NO_REGISTER;
	s32             mAngleRegister = NO_REGISTER;
	s32             mStartColorRegisters [ 4 ] = { NO_REGISTER, NO_REGISTER, NO_REGISTER, NO_REGISTER };
	s32             mFinishColorRegisters [ 4 ] = { NO_REGISTER, NO_REGISTER, NO_REGISTER, NO_REGISTER };
	s32             mStartSizeRegister = NO_REGISTER;
	s32             mFinishSizeRegister = NO_REGISTER;
	s32             mMaxRadiusRegister = NO_REGISTER;
	s32             mRadialAccelRegister = NO_REGISTER;
	s32             mTangentialAccelRegister = NO_REGISTER;
	s32             mRotationStartRegister = NO_REGISTER;
	s32             mRotationEndRegister = NO_REGISTER;
	s32             mSpeedRegister = NO_REGISTER;
	s32             mOriginRegister = NO_REGISTER;      // x, then y
	s32             mModeRegister = NO_REGISTER;        // gravity: velocity x, y; radial: orbit speed, angle

	u32             mEmissionCount = 0;
	float           mEmissionInterval = 0.0f;
	float           mLifespanRange [ 2 ] = { 0.0f, 0.0f };

	//----------------------------------------------------------------//
	void            ComputeEmission         ();
	float           DrawAngle               () const;
	void            InitGravity             ( float* particle, float* registers );
	void            InitRadial              ( float* particle, float* registers );
	bool            ReadFloatSetting        ( const char* name, const TiXmlElement& element );
	void            ReadIntSetting          ( const char* name, const TiXmlElement& element );
	void            ReadSettings            ( const TiXmlElement& root );
	void            RenderGravity           ( float* particle, float* registers, float dt );
	void            RenderRadial            ( float* particle, float* registers, float t1, float dt );

	//----------------------------------------------------------------//
	static int      _getBlendMode           ( lua_State* L );
	static int      _getDuration            ( lua_State* L );
	static int      _getEmission            ( lua_State* L );
	static int      _getFrequency           ( lua_State* L );
	static int      _getLifespan            ( lua_State* L );
	static int      _getMaxParticles        ( lua_State* L );
	static int      _getRect                ( lua_State* L );
	static int      _getTextureName         ( lua_State* L );
	static int      _load                   ( lua_State* L );

public:

	KGE_LUA_FACTORY_CLASS ( KGEParticlePexPlugin )

	//----------------------------------------------------------------//
	u32             GetEmissionCount        () const { return this->mEmissionCount; }
	const std::string& GetFileName          () const { return this->mFileName; }
	float           GetEmissionInterval     () const { return this->mEmissionInterval; }
	// Reads a description from its text. A document that does not parse,
	// or is nested too deep to parse safely, reads as nothing; so does one
	// whose root is named "patricleEmitterConfig". One that does not parse
	// is logged, named by its source when one is given.
	void            Parse                   ( const char* text, const char* source = nullptr );

	void            OnInit                  ( float* particle, float* registers ) override;
	void            OnRender                ( float* particle, float* registers, KGEParticleSprite& sprite, float t0, float t1, float term ) override;

	void            RegisterClassTable      ( KGELuaState& state ) override;
	void            RegisterInterfaceTable  ( KGELuaState& state ) override;

	                KGEParticlePexPlugin    ();
};

#endif
