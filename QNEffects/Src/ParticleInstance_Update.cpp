#include "QNEffects/Inc/ParticleInstance.h"
#include "QNEffects/Inc/QNParticleSystemData.h"
#include "uslscore/profile/USProfilerScope.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace {

constexpr float kfBoundsStart       = 100000.0f;
// The longest warm-up simulated: 300 s, 1125 slices. Beyond it an effect's
// particles have long reached their steady state, and a warm-up of hours
// would stall the frame.
constexpr float kfMaxWarmup         = 300.0f;
constexpr u32 kuRowsPerRecord       = 3;
constexpr u32 kuFloatsPerRecord     = 12;

//----------------------------------------------------------------//
USFloat4 LaneAbs ( USFloat4 v ) {
	return USFloat4::AndNot ( v, USFloat4::SplatBits ( 0x80000000 ));
}

} // namespace

//================================================================//
// ParticleSystemInstance::IntegrationLanes
//================================================================//
// The values of one integration call, splatted once.
struct ParticleSystemInstance::IntegrationLanes {
	USFloat4    dt;
	USFloat4    force [ 3 ];        // force x dt per axis
	USFloat4    dragFactor [ 3 ];   // 1 - drag x dt per axis
	USFloat4    compensation [ 3 ];
	USFloat4    inheritBase;
	USFloat4    inheritSpan;        // INHERIT_TRANSFORM - B
	USFloat4    inheritRate;
	const AttributeCurve::Lanes size;
	const AttributeCurve::Lanes yScale;
	const AttributeCurve::Lanes rotationSpeed;

	explicit IntegrationLanes ( const ParticleSystemParams& data ) :
		size ( data.m_size ),
		yScale ( data.m_yScaleFactor ),
		rotationSpeed ( data.m_rotationSpeed ) {
	}
};

//================================================================//
// ParticleSystemInstance::IntegrationGroup
//================================================================//
// Four records transposed, r [ row ][ word ] holding that word of each, and
// what the integration found of each lane.
struct ParticleSystemInstance::IntegrationGroup {
	USFloat4    r [ kuRowsPerRecord ][ 4 ];
	float       aRadius [ 4 ];
	u32         aAlive [ 4 ];       // all bits set where the particle lives on
};

//================================================================//
// ParticleSystemInstance
//================================================================//

//----------------------------------------------------------------//
// Four particles a group: the group's twelve rows are transposed so each
// lane holds one particle, worked on, transposed back and written over
// the dead ones in order. The four sentinel records after the live ones
// complete the last group and always die.
void ParticleSystemInstance::IntegrateParticles ( const ParticleSystemParams& data, ParticleState* pBlock, float fDt ) {

	u32 uActive = this->m_activeParticles;
	if ( uActive == 0 ) return;

	const IntegrationLanes lanes = this->PrepareIntegration ( data, pBlock, fDt );
	IntegrationGroup group;
	USFloat4 lo = USFloat4::Splat ( 0.0f );
	USFloat4 hi = lo;

	float* pOut = &pBlock [ 0 ].m_vPosition.x;
	u32 uWritten = 0;
	u32 uGroups = ( uActive + 3 ) / 4;
	for ( u32 uGroup = 0; uGroup < uGroups; ++uGroup ) {
		IntegrateGroup ( lanes, &pBlock [ uGroup * 4 ].m_vPosition.x, group );
		WriteSurvivors ( group, pOut, uWritten, lo, hi );
	}

	lo.Store ( &this->m_localBounds.min );
	hi.Store ( &this->m_localBounds.max );

	if ( uWritten > uActive ) {
		printf ( "Update increased active count! %i (%i) to %i, %s\n", ( int )this->m_activeParticles, ( int )uActive, ( int )uWritten, "<N/A>" );
	}
	KGE_ASSERT_TEXT ( uWritten < this->m_maxParticles, "nActive < m_maxParticles" );
	// a count that grew (only a negative step revives sentinels) still
	// leaves the spawner its free record
	this->m_activeParticles = ( u16 )std::min ( uWritten, this->m_maxParticles - 1u );
}

//----------------------------------------------------------------//
// The second phase: moves the group's four particles by the step and reads
// their curves at their new age.
void ParticleSystemInstance::IntegrateGroup ( const IntegrationLanes& lanes, const float* pIn, IntegrationGroup& group ) {

	__builtin_prefetch ( pIn + 2 * 4 * kuFloatsPerRecord );

	USFloat4 ( &r )[ kuRowsPerRecord ][ 4 ] = group.r;
	for ( u32 uRow = 0; uRow < kuRowsPerRecord; ++uRow ) {
		for ( u32 uRecord = 0; uRecord < 4; ++uRecord ) {
			r [ uRow ][ uRecord ] = USFloat4::Load ( pIn + uRecord * kuFloatsPerRecord + uRow * 4 );
		}
		USFloat4::Transpose ( r [ uRow ][ 0 ], r [ uRow ][ 1 ], r [ uRow ][ 2 ], r [ uRow ][ 3 ]);
	}
	USFloat4& age = r [ 0 ][ 3 ];
	USFloat4& rotation = r [ 1 ][ 3 ];
	USFloat4& size = r [ 2 ][ 0 ];
	USFloat4& yScale = r [ 2 ][ 1 ];
	const USFloat4 invLifetime = r [ 2 ][ 3 ];
	const USFloat4 dt = lanes.dt;
	const USFloat4 one = USFloat4::Splat ( 1.0f );

	u32 aSeeds [ 4 ];
	r [ 2 ][ 2 ].Store ( aSeeds );

	USFloat4 n = ( age + dt ) * invLifetime;
	USFloat4 n2 = n * n;
	USFloat4 n3 = n * n2;
	USFloat4 n4 = n * n3;
	USFloat4 n6 = ( n2 * n4 );
	USFloat4 b = USFloat4::Max ( USFloat4::Min ( n + ( n6 - n ) * lanes.inheritRate, one ), USFloat4::Splat ( 0.0f ));
	USFloat4 w = one - ( lanes.inheritBase + b * lanes.inheritSpan );

	for ( u32 k = 0; k < 3; ++k ) {
		USFloat4& velocity = r [ 1 ][ k ];
		velocity = ( velocity + lanes.force [ k ]) * lanes.dragFactor [ k ];
		r [ 0 ][ k ] = ( r [ 0 ][ k ] + velocity * dt ) + lanes.compensation [ k ] * w;
	}

	// only the lanes that stay alive ( |n| < 1 ) are written
	USFloat4 aFactors [ 4 ];
	ParticleSystemInstance::GatherVarianceLanes ( ParticleSystemInstance::sm_varianceScaleLut + 3, aSeeds, aFactors );
	size = lanes.size.EvaluateBelowOne ( n, n2, n3, n4, aFactors [ 0 ]);
	yScale = lanes.yScale.EvaluateBelowOne ( n, n2, n3, n4, aFactors [ 1 ]);
	rotation = rotation + lanes.rotationSpeed.EvaluateBelowOne ( n, n2, n3, n4, aFactors [ 2 ]) * dt;
	age = age + dt;

	USFloat4::Max ( LaneAbs ( size ), LaneAbs ( size * yScale )).Store ( group.aRadius );
	USFloat4::MaskLt ( LaneAbs ( n ), one ).Store ( group.aAlive );

	for ( u32 uRow = 0; uRow < kuRowsPerRecord; ++uRow ) {
		USFloat4::Transpose ( r [ uRow ][ 0 ], r [ uRow ][ 1 ], r [ uRow ][ 2 ], r [ uRow ][ 3 ]);
	}
}

//----------------------------------------------------------------//
// The first phase: the sentinels are marked to die and the call's values
// splatted.
ParticleSystemInstance::IntegrationLanes ParticleSystemInstance::PrepareIntegration ( const ParticleSystemParams& data, ParticleState* pBlock, float fDt ) const {

	u32 uActive = this->m_activeParticles;
	for ( u32 i = uActive; i < uActive + 4; ++i ) {
		pBlock [ i ].m_fAge = 1.1f;
		pBlock [ i ].m_fInvLifetime = 1.0f;
		pBlock [ i ].m_uSeed = 0;
	}

	USFloat4 x = USFloat4::Splat ( this->GetSystemAge ());
	USFloat4 dt = USFloat4::Splat ( fDt );
	const AttributeCurve& zero = AttributeCurve::Zero ();
	float aForce [ 4 ];
	float aDrag [ 4 ];
	( AttributeCurve::Evaluate4 ( x, USFloat4::Of ( this->m_vForceVariance.x, this->m_vForceVariance.y, this->m_vForceVariance.z, 0.0f ), data.m_globalForceX, data.m_globalForceY, data.m_globalForceZ, zero ) * dt ).Store ( aForce );
	( AttributeCurve::Evaluate4 ( x, USFloat4::Of ( this->m_vDragVariance.x, this->m_vDragVariance.y, this->m_vDragVariance.z, 0.0f ), data.m_globalDragX, data.m_globalDragY, data.m_globalDragZ, zero ) * dt ).Store ( aDrag );

	float aCompensation [ 3 ] = {
		( this->m_vPublishedEmitterPosition.x - this->m_vEmitterPosition.x ) * ( 1.0f / this->m_vScale.x ),
		( this->m_vPublishedEmitterPosition.y - this->m_vEmitterPosition.y ) * ( 1.0f / this->m_vScale.y ),
		( this->m_vPublishedEmitterPosition.z - this->m_vEmitterPosition.z ) * ( 1.0f / this->m_vScale.z ),
	};
	float fInherit = data.m_inheritTransform;
	float fBase = fInherit > 0.0f ? 1.0f : fInherit;

	IntegrationLanes lanes ( data );
	lanes.dt = dt;
	for ( u32 k = 0; k < 3; ++k ) {
		lanes.force [ k ] = USFloat4::Splat ( aForce [ k ]);
		lanes.dragFactor [ k ] = USFloat4::Splat ( 1.0f - aDrag [ k ]);
		lanes.compensation [ k ] = USFloat4::Splat ( aCompensation [ k ]);
	}
	lanes.inheritBase = USFloat4::Splat ( fBase );
	lanes.inheritSpan = USFloat4::Splat ( fInherit - fBase );
	lanes.inheritRate = USFloat4::Splat ( data.m_inheritTransformRate );
	return lanes;
}

//----------------------------------------------------------------//
// The filter keeps the emitter's smoothed direction and speed of travel.
void ParticleSystemInstance::SmoothEmitterMotion ( float fDt ) {

	Vector3D d;
	this->m_vEmitterPosition.Sub ( this->m_vPublishedEmitterPosition, d );
	float L = d.Length ();
	float b = std::pow ( 0.1f, fDt );
	this->m_fSmoothedSpeed = b * this->m_fSmoothedSpeed + ( 1.0f - b ) * L;
	if ( L > 0.05f ) {
		Vector3D kept;
		Vector3D added;
		this->m_vSmoothedDirection.Scale ( b, kept ).Add ( d.Scale ( 1.0f - b, added ), this->m_vSmoothedDirection );
	}
}

//----------------------------------------------------------------//
// One frame of the instance: count what is due, move the live particles,
// warm up an empty block, spawn, then bounds and publication. Always ends
// with the updating mark cleared, the last write of the step.
void ParticleSystemInstance::StepParticles ( const ParticleSystemParams* data, float fDt, RandomRing& ring, const NoiseTable& noise ) {

	if ( this->GetState () > kSTATE_Stopping || !data ) {
		this->m_currentlyUpdating.store ( false, std::memory_order_release );
		return;
	}

	static USProfilerZone sZone ( "ParticleSystemInstance::StepParticles" );
	USProfilerScope scope ( sZone );

	this->m_uPendingSpawn = this->ComputeSpawnCount ( *data, fDt );

	if ( this->m_activeParticles == 0 && this->m_uPendingSpawn == 0 && this->m_fWarmupRemaining == 0.0f ) {
		this->Publish ();
		this->m_currentlyUpdating.store ( false, std::memory_order_release );
		return;
	}

	this->m_bounds.Set ({ kfBoundsStart, kfBoundsStart, kfBoundsStart }, { -kfBoundsStart, -kfBoundsStart, -kfBoundsStart });
	this->m_localBounds.Clear ();

	if ( this->m_activeParticles > 0 ) {
		this->UpdateParticles ( *data, fDt, ring, noise );
	}
	else if ( this->m_fWarmupRemaining != 0.0f ) {
		this->WarmUp ( *data, ring, noise );
		this->m_fWarmupRemaining = 0.0f;
		s32 iRoom = ( s32 )this->m_maxParticles - ( s32 )this->m_activeParticles - 1;
		this->m_uPendingSpawn = std::min ( this->m_uPendingSpawn, ( u32 )std::max ( 0, iRoom ));
	}

	if ( this->m_eEmitterType == QNParticleSystemData::kEMITTER_SmoothedPoint ) {
		this->SmoothEmitterMotion ( fDt );
	}

	if ( this->m_uPendingSpawn == 0 ) {
		this->m_vEmitterPosition.Sub ( this->m_vPublishedEmitterPosition, this->m_vEmitterDisplacement );
		this->m_vLocation.Sub ( this->m_vPublishedLocation, this->m_vLocationDisplacement );
	}
	else {
		this->SpawnPending ( *data, this->m_uPendingSpawn, fDt, ring );
		this->m_uPendingSpawn = 0;
	}

	const Vector3D& position = this->m_vEmitterPosition;
	if ( this->m_activeParticles == 0 ) {
		this->m_bounds.Set ( position, position );
	}
	else {
		const AABB& local = this->m_localBounds;
		this->m_bounds.Extend ({ local.min.x, local.min.y, local.min.z });
		this->m_bounds.Extend ({ local.max.x, local.max.y, local.max.z });
		Vector3D vMin = { this->m_bounds.min.x + position.x, this->m_bounds.min.y + position.y, this->m_bounds.min.z + position.z };
		Vector3D vMax = { this->m_bounds.max.x + position.x, this->m_bounds.max.y + position.y, this->m_bounds.max.z + position.z };
		this->m_bounds.Set ( vMin, vMax );
	}
	this->m_publishedBounds = this->m_bounds;

	this->Publish ();
	this->m_uRingCursor = ring.m_uCursor;
	this->m_uPeakParticles = std::max ( this->m_uPeakParticles, this->m_activeParticles );
	this->m_sortKey >>= 1;
	this->m_currentlyUpdating.store ( false, std::memory_order_release );
}

//----------------------------------------------------------------//
// Goal seeking pulls and turns, turbulence pushes, then the integration
// moves, ages and removes.
void ParticleSystemInstance::UpdateParticles ( const ParticleSystemParams& data, float fDt, RandomRing& ring, const NoiseTable& noise ) {
	this->SeekGoals ( data, this->m_particleState, sizeof ( ParticleState ), fDt, ring );
	this->ApplyNoise ( data, this->m_particleState, sizeof ( ParticleState ), fDt, noise );
	this->IntegrateParticles ( data, this->m_particleState, fDt );
}

//----------------------------------------------------------------//
// Simulates an empty block in slices of 4/15 s, spawning before moving in
// each; the system's clocks stand still meanwhile.
void ParticleSystemInstance::WarmUp ( const ParticleSystemParams& data, RandomRing& ring, const NoiseTable& noise ) {

	bool bBurst = data.m_emitterDuration == QNParticleSystemData::kDURATION_Burst;
	this->m_fWarmupRemaining = std::min ( this->m_fWarmupRemaining, kfMaxWarmup );
	while ( this->m_fWarmupRemaining > 0.0f ) {
		float h = std::min ( this->m_fWarmupRemaining, kfWarmupSlice );
		u32 n = this->ComputeSpawnCount ( data, h );
		this->m_fWarmupRemaining = std::max ( 0.0f, this->m_fWarmupRemaining - kfWarmupSlice );
		float fSpan = bBurst ? 0.0f : std::min ( h, this->m_fEmitEnd - this->m_fElapsed );
		n = this->LimitSpawnByDistance ( data, n );
		this->SpawnParticles ( data, n, fSpan, ring, this->m_activeParticles, this->m_particleState );
		this->SeekGoals ( data, this->m_particleState, sizeof ( ParticleState ), h, ring );
		this->ApplyNoise ( data, this->m_particleState, sizeof ( ParticleState ), h, noise );
		this->IntegrateParticles ( data, this->m_particleState, h );
	}
}

//----------------------------------------------------------------//
// The third phase: the group's living records are written on, in order,
// and their extents grow the bounds.
void ParticleSystemInstance::WriteSurvivors ( const IntegrationGroup& group, float* pOut, u32& uWritten, USFloat4& lo, USFloat4& hi ) {

	bool bAllAlive = ( group.aAlive [ 0 ] & group.aAlive [ 1 ] & group.aAlive [ 2 ] & group.aAlive [ 3 ]) != 0;
	for ( u32 uLane = 0; uLane < 4; ++uLane ) {
		if ( !bAllAlive && !group.aAlive [ uLane ]) continue;
		float* pRecord = pOut + uWritten * kuFloatsPerRecord;
		for ( u32 uRow = 0; uRow < kuRowsPerRecord; ++uRow ) {
			group.r [ uRow ][ uLane ].Store ( pRecord + uRow * 4 );
		}
		USFloat4 radius = USFloat4::Splat ( group.aRadius [ uLane ]);
		lo = USFloat4::Min ( lo, group.r [ 0 ][ uLane ] - radius );
		hi = USFloat4::Max ( hi, group.r [ 0 ][ uLane ] + radius );
		++uWritten;
	}
}
