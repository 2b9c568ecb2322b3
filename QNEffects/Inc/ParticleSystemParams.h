#ifndef QN_EFFECTS_PARTICLE_SYSTEM_PARAMS_H
#define QN_EFFECTS_PARTICLE_SYSTEM_PARAMS_H

#include "QNEffects/Src/Object/AttributeCurve.h"

#include <type_traits>

//================================================================//
// ParticleSystemParams
//================================================================//
// The values of parameter ids 0 to 80 of one QNParticleSystemData, in the
// form the simulation and the vertex fills read directly (on worker
// threads too, without copying), plus the fields derived from them. Plain
// data: one field per parameter, curves inline on 16-byte boundaries,
// booleans one byte, enumerations 32 bits, vectors consecutive floats.
// The data object writes it on the main thread and re-derives it through
// Refresh the first time it is asked for after a write.
struct alignas ( 16 ) ParticleSystemParams {

	typedef USMetaVec2D < float > Vec2;
	typedef USMetaVec3D < float > Vec3;
	typedef USMetaVec4D < float > Vec4;

	AttributeCurve  m_lifetime;
	AttributeCurve  m_rate;
	float           m_duration = 0.0f;
	bool            m_smoothEmission;
	u32             m_emitterDuration;
	u32             m_emitterType = 0;
	AttributeCurve  m_emitterSizeX;
	AttributeCurve  m_emitterSizeZ;
	AttributeCurve  m_emitterSizeY;
	float           m_emitterNormalInfluence;
	float           m_maxPerMeter;
	Vec2            m_directionCone = { 0.0f, 0.0f };   // degrees
	Vec2            m_coneCos = { 0.0f, 0.0f };         // derived: cosines of the cone's angles
	Vec4            m_smoothTensionContinuityBias;
	AttributeCurve  m_initialSpeed;
	AttributeCurve  m_globalForceX;
	AttributeCurve  m_globalForceY;
	AttributeCurve  m_globalForceZ;
	AttributeCurve  m_globalDragX;
	AttributeCurve  m_globalDragY;
	AttributeCurve  m_globalDragZ;
	float           m_warmupTime;
	Vec2            m_initialRotation;
	Vec3            m_inheritVelocity;
	float           m_inheritTransform;
	float           m_inheritTransformRate;
	float           m_boundingBoxSortScale;
	Vec2            m_proportionalVelocity;
	float           m_rotation3D;
	u32             m_inheritScaleType;
	AttributeCurve  m_seekGoalPosition;
	AttributeCurve  m_seekGoalOrientation;
	Vec3            m_goalOffset;
	float           m_goalKillRadius;
	AttributeCurve  m_goalCurveT;
	AttributeCurve  m_goalCurveX;
	AttributeCurve  m_goalCurveY;
	AttributeCurve  m_goalCurveZ;
	bool            m_goalUseFlowRotation;
	Vec3            m_noiseParams;
	Vec3            m_noiseResolution;
	Vec3            m_noiseGain;
	float           m_noiseForce;
	float           m_noiseAcceleration;
	float           m_noiseRotation;
	AttributeCurve  m_noiseMagnitude;
	AttributeCurve  m_size;
	AttributeCurve  m_yScaleFactor;
	AttributeCurve  m_rotationSpeed;
	AttributeCurve  m_colorR;
	AttributeCurve  m_colorG;
	AttributeCurve  m_colorB;
	AttributeCurve  m_alpha;
	AttributeCurve  m_incandescence;
	AttributeCurve  m_rotation3DFactor;
	AttributeCurve  m_animationTime;
	AttributeCurve  m_uvDisplacementFactor;
	AttributeCurve  m_userCurve;
	Vec2            m_farCullRange;
	Vec2            m_nearCullRange;
	Vec2            m_distanceCullRange;
	float           m_cameraOffset;
	u32             m_fadeType;
	float           m_fadeStrength;
	float           m_fadeDistanceNear;
	float           m_fadeDistanceFar;
	bool            m_fadeDirection;
	Vec2            m_pivotLocation;
	u32             m_billboardOrientation;
	Vec3            m_billboardAxis;
	u32             m_lightingModel;
	u32             m_lightingNormal;
	Vec3            m_lightColorTop;
	float           m_lightColorTopIntensity;
	Vec3            m_lightColorBottom;
	float           m_lightColorBottomIntensity;
	u32             m_animationType;
	float           m_animationFramesPerDimension;
	u32             m_uvDisplacementType;
	Vec2            m_uvDisplacementScrollRate;
	Vec2            m_uvDisplacementTileRate;
	Vec2            m_uvDisplacementMagnitude;
	float           m_emittedEstimate;      // derived: particles emitted over the duration
	float           m_avgMaxLifetime;       // derived: mean largest lifetime over the emission
	Vec3            m_animFrames;           // derived: ( n^2, n, 1 / n ), n frames per dimension

	// An estimate samples at most this many emitter times (an emission of
	// about 36 minutes at 30 samples a second); a longer one is sampled as
	// evenly over its length, so no duration makes the estimates run long.
	static constexpr u32 kuMaxEstimateSamples = 1u << 16;

private:

	//----------------------------------------------------------------//
	float           ComputeAvgMaxLifetime   () const;
	float           ComputeEmittedEstimate  () const;

public:

	//----------------------------------------------------------------//
	// Every field its default, but the duration, the emitter type and the
	// direction cone (with its cosines), which scripts set before use.
	void            Reset               ();
	// Re-derives the estimates, the cone's cosines and the animation frames.
	void            Refresh             ();

	// The fields Reset leaves start at 0, the rest at their defaults.
	                ParticleSystemParams    ();
};

static_assert ( alignof ( ParticleSystemParams ) == 16, "the block is read with aligned vector loads" );
static_assert ( std::is_trivially_copyable < ParticleSystemParams >::value, "copying the block copies its bytes" );
static_assert ( sizeof ( bool ) == 1, "booleans of the block are one byte" );
static_assert ( sizeof ( ParticleSystemParams::Vec2 ) == 8 && sizeof ( ParticleSystemParams::Vec3 ) == 12 && sizeof ( ParticleSystemParams::Vec4 ) == 16, "vectors of the block are consecutive floats" );

#endif
