#include "QNEffects/Inc/ParticleSystemParams.h"
#include "QNEffects/Inc/Math/MathGeneral.h"
#include "QNEffects/Inc/QNParticleSystemData.h"

#include <cmath>
#include <initializer_list>

namespace {

// The estimates' sampling step: 1/30 s, as a single-precision constant.
constexpr float kfSampleStep = 1.0f / 30.0f;
constexpr float kfDegreesToRadians = 0.017453292f;

//----------------------------------------------------------------//
// The curve's largest value over the random factors -1, 0 and +1 at t, and
// at least 0: a spread that is not a number (its 16 bits can encode one)
// adds nothing instead of spoiling the sum.
float LargestAt ( const AttributeCurve& curve, float t ) {
	float t2 = t * t;
	float t3 = t * t2;
	float t4 = t * t3;
	float fLargest = 0.0f;
	for ( float r : { 1.0f, 0.0f, -1.0f }) {
		fLargest = std::fmax ( fLargest, curve.Evaluate ( t, t2, t3, t4, r ));
	}
	return fLargest;
}

} // namespace

//================================================================//
// ParticleSystemParams
//================================================================//

//----------------------------------------------------------------//
// n = DURATION / (1/30) + 1 samples at t = 0, 1/n, 2/n ... (t summed in
// single precision), their mean. A duration that is negative or not a
// number has no samples and gives 0.
float ParticleSystemParams::ComputeAvgMaxLifetime () const {

	if ( !( this->m_duration >= 0.0f )) return 0.0f;

	double dSamples = ( double )this->m_duration / ( double )kfSampleStep + 1.0;
	u32 uSamples = dSamples < kuMaxEstimateSamples ? ( u32 )dSamples : kuMaxEstimateSamples;

	float fStep = 1.0f / ( float )uSamples;
	float t = 0.0f;
	double dSum = 0.0;
	for ( u32 i = 0; i < uSamples; ++i, t += fStep ) {
		dSum += LargestAt ( this->m_lifetime, Clamp01 ( t ));
	}
	return ( float )( dSum / uSamples );
}

//----------------------------------------------------------------//
// Samples at the emitter times s = 0, 1/30, 2/30 ... while s (summed in
// single precision) does not pass the duration, each adding the largest
// rate at s / DURATION times 1/30; then 0.5 more. A duration whose samples
// would pass kuMaxEstimateSamples is sampled that many times over [0, 1]
// and the sum scaled to the full count. No emission (a negative duration or
// one that is not a number) gives 0.5.
float ParticleSystemParams::ComputeEmittedEstimate () const {

	float fDuration = this->m_duration;
	if ( !( fDuration >= 0.0f )) return 0.5f;

	double dSum = 0.0;
	double dSamples = ( double )fDuration / ( double )kfSampleStep + 1.0;
	if ( dSamples > kuMaxEstimateSamples ) {
		float fStep = 1.0f / ( float )kuMaxEstimateSamples;
		float t = 0.0f;
		for ( u32 i = 0; i < kuMaxEstimateSamples; ++i, t += fStep ) {
			dSum += ( double )LargestAt ( this->m_rate, Clamp01 ( t )) * kfSampleStep;
		}
		return ( float )( dSum * ( dSamples / kuMaxEstimateSamples ) + 0.5 );
	}

	// below the cap s grows by 1/30 at every addition, so the loop ends
	float s = 0.0f;
	do {
		float t = fDuration == 0.0f ? 0.0f : Clamp01 ( s / fDuration );
		dSum += ( double )LargestAt ( this->m_rate, t ) * kfSampleStep;
		s += kfSampleStep;
	} while ( s <= fDuration );
	return ( float )( dSum + 0.5 );
}

//----------------------------------------------------------------//
// The curves are constant 0 (default-constructed) before Reset.
ParticleSystemParams::ParticleSystemParams () {
	this->Reset ();
}

//----------------------------------------------------------------//
void ParticleSystemParams::Refresh () {

	this->m_avgMaxLifetime = this->ComputeAvgMaxLifetime ();
	this->m_emittedEstimate = this->ComputeEmittedEstimate ();
	this->m_coneCos.Init ( std::cos ( this->m_directionCone.mX * kfDegreesToRadians ), std::cos ( this->m_directionCone.mY * kfDegreesToRadians ));

	float n = this->m_animationFramesPerDimension;
	this->m_animFrames.Init ( n * n, n, 1.0f / n );
}

//----------------------------------------------------------------//
void ParticleSystemParams::Reset () {

	const AttributeCurve& zero = AttributeCurve::Zero ();

	this->m_lifetime = zero;
	this->m_rate = zero;
	this->m_smoothEmission = false;
	this->m_emitterDuration = QNParticleSystemData::kDURATION_Limited;
	this->m_emitterSizeX = zero;
	this->m_emitterSizeZ = zero;
	this->m_emitterSizeY = zero;
	this->m_emitterNormalInfluence = 0.0f;
	this->m_maxPerMeter = -1.0f;
	this->m_smoothTensionContinuityBias.Init ( -1.0f, 0.0f, 0.0f, 0.7f );
	this->m_initialSpeed = zero;
	this->m_globalForceX = zero;
	this->m_globalForceY = zero;
	this->m_globalForceZ = zero;
	this->m_globalDragX = zero;
	this->m_globalDragY = zero;
	this->m_globalDragZ = zero;
	this->m_warmupTime = 0.0f;
	this->m_initialRotation.Init ( 0.0f, 0.0f );
	this->m_inheritVelocity.Init ( 0.0f, 0.0f, 0.0f );
	this->m_inheritTransform = 0.0f;
	this->m_inheritTransformRate = 10.0f;
	this->m_boundingBoxSortScale = 0.0f;
	this->m_proportionalVelocity.Init ( 1.0f, 1.0f );
	this->m_rotation3D = 0.0f;
	this->m_inheritScaleType = QNParticleSystemData::kINHERITSCALE_Local;
	this->m_seekGoalPosition = zero;
	this->m_seekGoalOrientation = zero;
	this->m_goalOffset.Init ( 0.0f, 0.0f, 0.0f );
	this->m_goalKillRadius = 0.0f;
	this->m_goalCurveT = AttributeCurve ({ 0.0f, 1.0f }, { 0.0f, 0.0f });
	this->m_goalCurveX = zero;
	this->m_goalCurveY = zero;
	this->m_goalCurveZ = zero;
	this->m_goalUseFlowRotation = false;
	this->m_noiseParams.Init ( 1.0f, 0.0f, 0.0f );
	this->m_noiseResolution.Init ( 1.0f, 1.0f, 1.0f );
	this->m_noiseGain.Init ( 1.0f, 1.0f, 1.0f );
	this->m_noiseForce = 1.0f;
	this->m_noiseAcceleration = 0.0f;
	this->m_noiseRotation = 0.0f;
	this->m_noiseMagnitude = zero;
	this->m_size = zero;
	this->m_yScaleFactor = zero;
	this->m_rotationSpeed = zero;
	this->m_colorR = zero;
	this->m_colorG = zero;
	this->m_colorB = zero;
	this->m_alpha = zero;
	this->m_incandescence = zero;
	this->m_rotation3DFactor = zero;
	this->m_animationTime = zero;
	this->m_uvDisplacementFactor = zero;
	this->m_userCurve = zero;
	this->m_farCullRange.Init ( -1.0f, -1.0f );
	this->m_nearCullRange.Init ( 0.4f, 0.6f );
	this->m_distanceCullRange.Init ( 90000.0f, 125000.0f );
	this->m_cameraOffset = 0.0f;
	this->m_fadeType = QNParticleSystemData::kFADE_None;
	this->m_fadeStrength = 1.0f;
	this->m_fadeDistanceNear = 10.0f;
	this->m_fadeDistanceFar = 100.0f;
	this->m_fadeDirection = true;
	this->m_pivotLocation.Init ( 0.0f, 0.0f );
	this->m_billboardOrientation = QNParticleSystemData::BILLBOARDORIENTATION_None;
	this->m_billboardAxis.Init ( 0.0f, 0.0f, 1.0f );
	this->m_lightingModel = QNParticleSystemData::LIGHTINGMODEL_None;
	this->m_lightingNormal = QNParticleSystemData::LIGHTINGNORMAL_None;
	this->m_lightColorTop.Init ( 1.0f, 1.0f, 1.0f );
	this->m_lightColorTopIntensity = 1.0f;
	this->m_lightColorBottom.Init ( 1.0f, 1.0f, 1.0f );
	this->m_lightColorBottomIntensity = 1.0f;
	this->m_animationType = QNParticleSystemData::ANIMATION_None;
	this->m_animationFramesPerDimension = 2.0f;
	this->m_uvDisplacementType = QNParticleSystemData::UVDISPLACEMENT_None;
	this->m_uvDisplacementScrollRate.Init ( 0.0f, 1.0f );
	this->m_uvDisplacementTileRate.Init ( 1.0f, 1.0f );
	this->m_uvDisplacementMagnitude.Init ( 1.0f, 1.0f );
	this->m_emittedEstimate = 0.0f;
	this->m_avgMaxLifetime = 0.0f;
	this->m_animFrames.Init ( 0.0f, 0.0f, 0.0f );
}
