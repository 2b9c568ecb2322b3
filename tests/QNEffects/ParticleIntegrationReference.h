/*
 * Steps a block of particles in plain scalar code, as the yardstick for the four-wide pass. Force,
 * drag and emitter movement are worked out once per call; each particle is then moved, its curves
 * evaluated, and the survivors packed to the front of the block while the bounds grow around them.
 * The grouping of the arithmetic is part of the contract, since regrouping changes the rounding.
 */
#ifndef TESTS_QN_EFFECTS_PARTICLE_INTEGRATION_REFERENCE_H
#define TESTS_QN_EFFECTS_PARTICLE_INTEGRATION_REFERENCE_H

#include "QNEffects/Inc/ParticleInstance.h"

#include <algorithm>

//----------------------------------------------------------------//
// The integration written out one particle at a time, in the operation
// order of the lanes: what the four-wide pass must give bit for bit, and
// the scalar loop its speed is measured against. Answers the new count and
// writes the emitter-relative bounds.
inline u32 IntegrateReference ( const ParticleSystemInstance& instance, const ParticleSystemParams& data, ParticleState* pBlock, float dt, AABB& bounds ) {

	const float x = instance.GetSystemAge ();
	const Vector3D& fv = instance.m_vForceVariance;
	const Vector3D& kv = instance.m_vDragVariance;
	const float force [ 3 ] = { data.m_globalForceX.Evaluate ( x, fv.x ) * dt, data.m_globalForceY.Evaluate ( x, fv.y ) * dt, data.m_globalForceZ.Evaluate ( x, fv.z ) * dt };
	const float drag [ 3 ] = { data.m_globalDragX.Evaluate ( x, kv.x ) * dt, data.m_globalDragY.Evaluate ( x, kv.y ) * dt, data.m_globalDragZ.Evaluate ( x, kv.z ) * dt };
	const Vector3D& pub = instance.m_vPublishedEmitterPosition;
	const Vector3D& pos = instance.m_vEmitterPosition;
	const Vector3D& scl = instance.m_vScale;
	// Multiplies by the reciprocal instead of dividing, as the two can differ in the last bit.
	const float comp [ 3 ] = {( pub.x - pos.x ) * ( 1.0f / scl.x ), ( pub.y - pos.y ) * ( 1.0f / scl.y ), ( pub.z - pos.z ) * ( 1.0f / scl.z )};
	const float fInherit = data.m_inheritTransform;
	// For an inherit value of 0.25 the base is 1, so the weight w below runs from 0 at b = 0 to
	// 0.75 at b = 1. At 0 or below, base and target are equal and w stays constant.
	const float fBase = fInherit > 0.0f ? 1.0f : fInherit;
	const float* pLut = ParticleSystemInstance::sm_varianceScaleLut;

	// Starting from zero keeps the emitter's origin inside the box, even with no survivors.
	float lo [ 4 ] = { 0.0f, 0.0f, 0.0f, 0.0f };
	float hi [ 4 ] = { 0.0f, 0.0f, 0.0f, 0.0f };
	u32 uWritten = 0;
	for ( u32 i = 0; i < instance.m_activeParticles; ++i ) {

		ParticleState p = pBlock [ i ];
		float n = ( p.m_fAge + dt ) * p.m_fInvLifetime;
		float n2 = n * n;
		float n3 = n * n2;
		float n4 = n * n3;
		float b = n + (( n2 * n4 ) - n ) * data.m_inheritTransformRate;
		// Written as comparisons so that a NaN blend becomes 1.
		b = b < 1.0f ? b : 1.0f;
		b = b > 0.0f ? b : 0.0f;
		float w = 1.0f - ( fBase + b * ( fInherit - fBase ));

		float* v = &p.m_vVelocity.x;
		float* q = &p.m_vPosition.x;
		for ( int k = 0; k < 3; ++k ) {
			// The position uses the velocity just updated: 2 with force 0.5 and drag 0.1 becomes
			// 2.25.
			v [ k ] = ( v [ k ] + force [ k ]) * ( 1.0f - drag [ k ]);
			q [ k ] = ( q [ k ] + v [ k ] * dt ) + comp [ k ] * w;
		}
		// The start index reaches 127 and the reads go up to 5 further, so the table needs at
		// least 133 entries.
		u32 uLut = p.m_uSeed & 127;
		p.m_fSize = data.m_size.Evaluate ( n, n2, n3, n4, pLut [ uLut + 3 ]);
		p.m_fYScale = data.m_yScaleFactor.Evaluate ( n, n2, n3, n4, pLut [ uLut + 4 ]);
		p.m_fRotation = p.m_fRotation + data.m_rotationSpeed.Evaluate ( n, n2, n3, n4, pLut [ uLut + 5 ]) * dt;
		p.m_fAge = p.m_fAge + dt;
		// The negated test drops a NaN age along with those at or past the end of life.
		if ( !( Abs ( n ) < 1.0f )) continue;

		float R = std::max ( Abs ( p.m_fSize ), Abs ( p.m_fSize * p.m_fYScale ));
		// The age fills the fourth lane and is widened by R like the coordinates.
		const float row [ 4 ] = { q [ 0 ], q [ 1 ], q [ 2 ], p.m_fAge };
		for ( int k = 0; k < 4; ++k ) {
			lo [ k ] = std::min ( lo [ k ], row [ k ] - R );
			hi [ k ] = std::max ( hi [ k ], row [ k ] + R );
		}
		// uWritten never passes i, so no unread record is overwritten, and survivors keep their
		// order.
		pBlock [ uWritten++ ] = p;
	}
	bounds.min.Set ( lo [ 0 ], lo [ 1 ], lo [ 2 ], lo [ 3 ]);
	bounds.max.Set ( hi [ 0 ], hi [ 1 ], hi [ 2 ], hi [ 3 ]);
	return uWritten;
}

#endif
