#include "QNEffects/Inc/ParticleInstance.h"

// Turbulence: the x, y and z planes of noise against time, differentiated
// numerically and combined like a curl, push each particle.

namespace {

constexpr s32 kiPlaneX          = 19;
constexpr s32 kiPlaneY          = 41;
constexpr s32 kiPlaneZ          = -19;
// 1 / ( 2 x the derivative step )
constexpr float kfCurlScale     = 5000.0f;

} // namespace

//----------------------------------------------------------------//
// The emitter's position enters the coordinates as it is; the particle's
// relative position is scaled by the resolution.
void ParticleSystemInstance::ApplyNoise ( const ParticleSystemParams& data, ParticleState* pBlock, u32 uStride, float fDt, const NoiseTable& noise ) const {

	if ( !( this->m_uFeatureFlags & kFEATURE_Noise )) return;

	const Vector3D& e = this->m_vEmitterPosition;
	const USMetaVec3D < float >& R = data.m_noiseResolution;
	const USMetaVec3D < float >& params = data.m_noiseParams;
	const USMetaVec3D < float >& gain = data.m_noiseGain;
	float tau = params.mX * this->m_fNoiseTime;
	float fForce = data.m_noiseForce * fDt;
	float fAcceleration = data.m_noiseAcceleration * fDt;
	float fRotation = data.m_noiseRotation * fDt;

	for ( u32 i = 0; i < this->m_activeParticles; ++i ) {

		ParticleState& p = RecordAt ( pBlock, uStride, i );
		u32 uSeed = p.m_uSeed;

		float cx = R.mX * p.m_vPosition.x + e.x + ParticleSystemInstance::VarianceFactor ( uSeed, 3 ) * params.mY * R.mX;
		float cy = R.mY * p.m_vPosition.y + e.y;
		float cz = R.mZ * p.m_vPosition.z + e.z + ParticleSystemInstance::VarianceFactor ( uSeed, 6 ) * params.mZ * R.mZ;
		float DX = noise.PlaneDerivative ( kiPlaneX, cx, tau );
		float DY = noise.PlaneDerivative ( kiPlaneY, cy, tau );
		float DZ = noise.PlaneDerivative ( kiPlaneZ, cz, tau );

		float Cx = ( DY - DZ ) * kfCurlScale;
		float Cy = ( DZ - DX ) * kfCurlScale;
		float Cz = ( DX - DY ) * kfCurlScale;
		float M = data.m_noiseMagnitude.Evaluate ( Clamp01 ( p.m_fAge * p.m_fInvLifetime ), ParticleSystemInstance::VarianceFactor ( uSeed, 3 ));
		Vector3D F = { gain.mX * M * Cx, gain.mY * M * Cy, gain.mZ * M * Cz };

		Vector3D push;
		p.m_vPosition += F.Scale ( fForce, push );
		p.m_vVelocity += F.Scale ( fAcceleration, push );
		p.m_fRotation += fRotation * M * ( Cx * Cx + Cy * Cy + 2.0f * Cz );
	}
}
