#ifndef QN_EFFECTS_PARTICLE_VERTEX_H
#define QN_EFFECTS_PARTICLE_VERTEX_H

#include "QNEffects/Inc/ParticleInstance.h"

//================================================================//
// ParticleVertexRecord
//================================================================//
// One vertex of a drawn particle: five attributes of four floats, 80 bytes.
// The four vertices of a particle hold the same values but the corner index;
// the material's vertex shader expands them into the particle's quad.
//
//   0: position x, y, z (particle units, relative to the emitter), age t
//   1: size, y-scale (both 0 when cut), INCANDESCENCE, corner 0 to 3
//   2: velocity x, y, z, rotation in degrees (the record's words)
//   3: COLOR_R, COLOR_G, COLOR_B, alpha
//   4: ROTATION_3D_FACTOR, ANIMATION_TIME, UVDISPLACEMENT_FACTOR, USER_CURVE
struct ParticleVertexRecord {

	static constexpr u32 kuAttributes       = 5;
	static constexpr u32 kuPerParticle      = 4;

	float   m_aAttributes [ kuAttributes ][ 4 ];
};

static_assert ( sizeof ( ParticleVertexRecord ) == 80, "a particle vertex is 80 bytes" );

//================================================================//
// ParticleVertexInputs
//================================================================//
// What one call of ParticleVertex reads besides the particles.
struct ParticleVertexInputs {

	const ParticleSystemParams*     m_pParams;
	const float*                    m_pVarianceLut;     // 136 factors
	Vector3D                        m_vEmitterPosition; // particle units
	Vector3D                        m_vCameraToEmitter; // particle units
	float                           m_aViewProj [ 16 ]; // USMatrix4x4 layout
	float                           m_fFadeScale;
	float                           m_fIntensity;
};

// The alpha below which a particle's quad collapses (1 / 25500).
constexpr u32 kuParticleAlphaCutBits = 0x38247B86;

// Writes the four vertices of each of the count particles into pOut, four
// particles at a time: a last group of fewer also reads and writes the
// records after the live ones, so pOut takes 4 x ceil ( count / 4 )
// particles. Answers count; nothing for null parameters or particles.
u32     ParticleVertex          ( const ParticleVertexInputs& inputs, const ParticleState* pState, u32 uCount, ParticleVertexRecord* pOut );

#endif
