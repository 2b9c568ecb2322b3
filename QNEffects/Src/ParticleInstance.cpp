/*
 * Runs the lifecycle of one particle emitter: it sizes and owns the particle block, derives
 * timing, culling and feature flags from a shared parameter set, and decides each frame whether
 * the instance is simulated. Init comes first and reads the parameters before sizing the block,
 * because the capacity depends on the duration. Stop and RequestKill only leave a request in a
 * single atomic slot, which the next PreUpdate turns into the state. Kill frees the block and
 * drops the parameters, after which Init can be used again. Transforms exist as a live and a
 * published copy, told apart by version counters.
 */
#include "QNEffects/Inc/ParticleInstance.h"
#include "QNEffects/Inc/QNParticleSystemData.h"
#include "QNEffects/Src/Core/Common.h"
#include "QNEffects/Src/Math/Random.h"
#include "uslscore/system/USClock.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

// Shared by all instances. It holds zeros until InitStatics has filled it with factors in [-1, 1).
alignas ( 16 ) float ParticleSystemInstance::sm_varianceScaleLut [ kuVarianceLutSize ];

namespace {

constexpr float kfFeatureEpsilon    = 0.00001f;
// As the largest u32 it loses every std::min, so a bound left at this value has no effect.
constexpr u32 kuNoLimit             = 0xFFFFFFFF;
constexpr u32 kuRecordBytes         = sizeof ( ParticleState );

//----------------------------------------------------------------//
// A draw of the effects generator as a factor in [-1, 1).
float DrawVariance () {
	return ( float )g_rngEffects.Next () * 2.0f * kfRandScale - 1.0f;
}

//----------------------------------------------------------------//
float Maximum ( const AttributeCurve& curve ) {
	// The fourth limit is the curve's highest value with its spread included, so capacities sized
	// from it cover the largest random factor.
	return curve.GetLimits ().mW;
}

//----------------------------------------------------------------//
// The flag bits a parameter set turns on.
u32 FeatureFlags ( const ParticleSystemParams& data ) {

	u32 uFlags = 0;
	// Reach looks at both signs: a curve running from -2 to -1 has a reach of 2 and still turns
	// the feature on.
	if ( data.m_seekGoalOrientation.GetReach () > kfFeatureEpsilon || data.m_seekGoalPosition.GetReach () > kfFeatureEpsilon ) {
		uFlags |= ParticleSystemInstance::kFEATURE_SeekGoal;
	}
	// Noise needs a magnitude and at least one of the three factors it scales. With either side
	// near zero the bit stays off.
	bool bNoiseFactor = Abs ( data.m_noiseForce ) > kfFeatureEpsilon || Abs ( data.m_noiseAcceleration ) > kfFeatureEpsilon || Abs ( data.m_noiseRotation ) > kfFeatureEpsilon;
	if ( data.m_noiseMagnitude.GetReach () > kfFeatureEpsilon && bNoiseFactor ) {
		uFlags |= ParticleSystemInstance::kFEATURE_Noise;
	}
	bool bPathAxis = data.m_goalCurveX.GetReach () > kfFeatureEpsilon || data.m_goalCurveY.GetReach () > kfFeatureEpsilon || data.m_goalCurveZ.GetReach () > kfFeatureEpsilon;
	if ( data.m_goalCurveT.GetReach () > kfFeatureEpsilon && bPathAxis ) {
		uFlags |= ParticleSystemInstance::kFEATURE_GoalPath;
	}
	return uFlags;
}

} // namespace

//================================================================//
// ParticleSeedGenerator
//================================================================//

//----------------------------------------------------------------//
u32 ParticleSeedGenerator::Next () {
	// The remainder keeps the state below 2^31 - 1, so the next product fits easily in 64 bits. A
	// state of 1 becomes 16708.
	this->m_uState = ( this->m_uState * 16708 ) % 0x7FFFFFFF;
	u32 uLow = ( u32 )this->m_uState;
	// Folds the upper half into the lower 16 bits of the answer only; the stored state stays
	// unfolded, so the sequence does not depend on it.
	return uLow ^ ( uLow >> 16 );
}

//----------------------------------------------------------------//
u64 ParticleSeedGenerator::SeedFromClock () {
	u64 uTicks = 0;
	USClock::GetTicks ( uTicks );
	return USClock::TicksToMicrosecondsInt ( uTicks );
}

//================================================================//
// ParticleSystemInstance
//================================================================//

//----------------------------------------------------------------//
// The block holds whole groups of four and room for the sentinel group;
// it is zeroed, so records past the live ones never hold stale bits.
void ParticleSystemInstance::AllocateParticleState ( u32 n ) {

	this->m_activeParticles = 0;
	// Keeps the requested count, not the padded one computed below. Reset clears by this count and
	// Rebuild compares against it.
	this->m_maxParticles = ( u16 )n;
	KGE_ASSERT_TEXT ( this->m_particleState == NULL, "m_particleState == NULL" );

	u32 uGroups = ( n + 3 ) / 4;
	// Adding 511 and clearing the low seven bits rounds up to 128 bytes and adds 384 more: 1000
	// bytes become 1408. The division then keeps whole records only.
	u32 uRecords = ((( uGroups * 4 * kuRecordBytes ) + 511 ) & ~127u ) / kuRecordBytes;
	size_t uBytes = ( size_t )uRecords * kuRecordBytes;
	this->m_particleState = static_cast < ParticleState* >( AlignedAlloc ( uBytes, 16 ));
	KGE_ASSERT_FATAL_TEXT ( this->m_particleState != NULL, "m_particleState != NULL" );
	KGE_ASSERT_TEXT ((( uintptr_t )this->m_particleState & 15 ) == 0, "(((unsigned long)(m_particleState)) & (16 - 1)) == 0" );
	memset ( this->m_particleState, 0, uBytes );
}

//----------------------------------------------------------------//
void ParticleSystemInstance::ClearTransforms () {

	Vector3D zero = { 0.0f, 0.0f, 0.0f };
	Quaternion identity;
	identity.SetIdentity ();
	this->m_vPublishedEmitterPosition = zero;
	this->m_vPublishedLocation = zero;
	this->m_qPublishedOrientation = identity;
	this->m_vEmitterPosition = zero;
	this->m_vLocation = zero;
	this->m_qOrientation = identity;
}

//----------------------------------------------------------------//
// Burst: RATE max, no second limit. Infinite: RATE max x LIFETIME max
// against the emission estimate over one loop. Limited: the particles
// alive at once over the shorter of a lifetime and the duration, against
// the estimate scaled to the share of the duration a lifetime covers.
u32 ParticleSystemInstance::ComputeMaxParticles () const {

	// Reads m_fDuration, so RefreshFromData must have run for the current parameters first.
	const ParticleSystemParams& data = *this->m_systemData;
	float L = this->m_fDuration;
	float fRateMax = Maximum ( data.m_rate );
	float fLifetimeMax = Maximum ( data.m_lifetime );

	u32 a;
	u32 b = kuNoLimit;
	switch ( data.m_emitterDuration ) {

		case QNParticleSystemData::kDURATION_Burst:
			// Adding 0.5 before the cut rounds to the nearest count. b keeps kuNoLimit here, so
			// the minimum below answers a.
			a = TruncateToCount ( fRateMax + 0.5f );
			break;

		case QNParticleSystemData::kDURATION_Infinite:
			a = TruncateToCount ( fRateMax * fLifetimeMax + 0.5f );
			// The share of a loop's particles still alive at once, with 2% to spare: an estimate
			// of 100, a lifetime of 2 and a loop of 4 give 51.
			b = TruncateToCount ( data.m_emittedEstimate * ( data.m_avgMaxLifetime / L * 1.02f ) + 0.5f );
			break;

		default: {
			a = TruncateToCount ( std::min ( fLifetimeMax, L ) * fRateMax );
			float f = data.m_avgMaxLifetime / L;
			// A lifetime longer than the duration cannot keep more than all emitted particles
			// alive, so the share stops at 1. A quotient that is not a number also becomes 1.
			f = f < 1.0f ? f : 1.0f;
			b = TruncateToCount ( data.m_emittedEstimate * f * 1.01f + 0.5f );
			break;
		}
	}

	// Both counts are upper estimates, so the smaller one is enough and saves memory.
	u32 n = std::min ( a, b );
	if ( n > kuMaxParticles ) {
		printf ( "clamping max particles at %i from %i (%s) [this corresponds to a max of %ikb of state, you want %ikb]\n",
			( int )kuMaxParticles, ( int )n, "<N/A>", 255, ( int )(( u64 )n * kuRecordBytes >> 10 ));
		return kuClampedCapacity;
	}
	// Leaves at least one full group of four and adds another four on top: 1 becomes 8, 10 becomes
	// 14.
	return std::max ( n, 4u ) + 4;
}

//----------------------------------------------------------------//
void ParticleSystemInstance::CopyParticles ( ParticleState* pDest, u32 uNum ) const {

	// The destination holds whole groups of four, and its tail repeats the last live record so
	// that the spare lanes carry real data. With 5 active and room for 8, records 5 to 7 are
	// copies of record 4.
	u32 uActive = this->m_activeParticles;
	KGE_ASSERT_TEXT ( uActive > 0, "m_activeParticles > 0" );
	KGE_ASSERT_TEXT ( uNum == (( uActive + 3 ) & ~3u ), "uNum == ALIGN_TO(m_activeParticles, 4)" );
	// Must come before the padding loop, where uActive - 1 would wrap around for zero.
	if ( uActive == 0 ) return;

	u32 uCopied = std::min ( uActive, uNum );
	memcpy ( pDest, this->m_particleState, uCopied * kuRecordBytes );
	for ( u32 i = uCopied; i < uNum; ++i ) {
		pDest [ i ] = this->m_particleState [ uActive - 1 ];
	}
}

//----------------------------------------------------------------//
void ParticleSystemInstance::FreeParticleState () {
	AlignedFree ( this->m_particleState );
	// AllocateParticleState asserts that the pointer is NULL, so a new block can only follow this.
	this->m_particleState = NULL;
}

//----------------------------------------------------------------//
float ParticleSystemInstance::GetSystemAge () const {
	// For an infinite emitter PreUpdate wraps the elapsed time, so the age restarts with each
	// loop; for the others it stays at 1 once the duration has passed.
	return Clamp01 ( this->m_fElapsed / this->m_fDuration );
}

//----------------------------------------------------------------//
void ParticleSystemInstance::Init ( const Handle& hSelf, const ParticleSystemParams* params, const Vector3D& position, const Quaternion& rotation, const Vector3D& localOffset, const Quaternion& localRotation, s32 iStartValue, float fStartValue, float fDurationScale ) {

	KGE_ASSERT_TEXT ( this->m_systemData == NULL, "m_systemData == NULL" );
	// Has to precede the assignments below, since it clears flags, transforms and timing. It
	// leaves the parameter pointer alone.
	this->Reset ();
	this->m_systemData = params;
	KGE_ASSERT_TEXT ( this->m_systemData != 0, "m_systemData != 0" );
	if ( !params ) return;

	this->m_hSelf = hSelf;
	this->m_vEmitterOffset = localOffset;
	this->m_qLocalRotation = localRotation;
	this->m_fStartValueI = ( float )iStartValue;
	this->m_fStartValueF = fStartValue;
	this->m_fDurationScale = fDurationScale;
	this->m_nextSort = NULL;
	this->m_prevSort = NULL;

	// Needs m_vEmitterOffset, stored above, to place the emitter.
	this->SetTransform ( position, rotation );
	this->Publish ();
	this->m_vEmitterDisplacement = { 0.0f, 0.0f, 0.0f };
	this->m_vLocationDisplacement = { 0.0f, 0.0f, 0.0f };
	// Publish has just made the versions equal. Setting this one to 0 while the live one is 2
	// makes the initial transform count as not yet published.
	this->m_publishedTransformVersion = 0;

	if ( this->m_bTrackGoal ) {
		this->m_uFeatureFlags |= kFEATURE_GoalPoint;
	}

	// These ten factors are drawn once per Init and survive Rebuild, so the instance keeps its
	// character when its parameters change. The draw order fixes which factor gets which number of
	// the generator.
	this->m_fRateVariance = DrawVariance ();
	this->m_vEmitterSizeVariance.x = DrawVariance ();
	this->m_vEmitterSizeVariance.y = DrawVariance ();
	this->m_vEmitterSizeVariance.z = DrawVariance ();
	this->m_vForceVariance.x = DrawVariance ();
	this->m_vForceVariance.y = DrawVariance ();
	this->m_vForceVariance.z = DrawVariance ();
	this->m_vDragVariance.x = DrawVariance ();
	this->m_vDragVariance.y = DrawVariance ();
	this->m_vDragVariance.z = DrawVariance ();

	// Sets the duration and emission end that the capacity and the warmup below are computed from.
	this->RefreshFromData ();
	this->AllocateParticleState ( this->ComputeMaxParticles ());

	this->m_bounds.min.Set ( this->m_vEmitterPosition.x, this->m_vEmitterPosition.y, this->m_vEmitterPosition.z, 0.0f );
	this->m_bounds.max = this->m_bounds.min;
	this->m_publishedBounds = this->m_bounds;
	// Warmup never runs past the end of emission: 5 seconds asked of an emitter lasting 2 give 2.
	this->m_fWarmupRemaining = std::min ( params->m_warmupTime, this->m_fEmitEnd );
}

//----------------------------------------------------------------//
void ParticleSystemInstance::InitStatics () {
	KGE_ASSERT_TEXT ((( uintptr_t )sm_varianceScaleLut & 15 ) == 0, "IS_ALIGNED(sm_varianceScaleLut, 16)" );
	for ( float& f : sm_varianceScaleLut ) {
		f = DrawVariance ();
	}
}

//----------------------------------------------------------------//
void ParticleSystemInstance::Kill () {

	// Makes a second call harmless, which the destructor relies on when the instance was killed
	// before.
	if ( this->GetState () == kSTATE_Dead ) return;
	this->FreeParticleState ();
	this->m_state.store ( kSTATE_Dead, std::memory_order_release );
	// Drops any waiting request, so a later PreUpdate cannot move the dead instance into another
	// state.
	this->m_pendingState.store ( kSTATE_NoRequest, std::memory_order_release );
	this->m_bounds.Clear ();
	this->m_publishedBounds.Clear ();
	this->m_vEmitterSizeScale = { 1.0f, 1.0f, 1.0f };
	this->m_systemData = NULL;
}

//----------------------------------------------------------------//
ParticleSystemInstance::ParticleSystemInstance () :
	m_systemData ( NULL ),
	m_state ( kSTATE_Idle ),
	m_maxParticles ( 0 ),
	m_currentlyUpdating ( false ),
	m_vEmitterOffset { 0.0f, 0.0f, 0.0f },
	m_particleState ( NULL ),
	m_fRateVariance ( 0.0f ),
	m_vEmitterSizeScale { 1.0f, 1.0f, 1.0f },
	m_vEmitterSizeVariance { 0.0f, 0.0f, 0.0f },
	m_fDomeRadius ( 0.0f ),
	m_vForceVariance { 0.0f, 0.0f, 0.0f },
	m_vDragVariance { 0.0f, 0.0f, 0.0f },
	m_fStartValueI ( 0.0f ),
	m_fStartValueF ( 0.0f ),
	m_fSortScale ( 1.0f ),
	m_nextSort ( NULL ),
	m_prevSort ( NULL ),
	m_fDurationScale ( 1.0f ),
	m_vScale { 1.0f, 1.0f, 1.0f },
	m_uRingCursor ( 0 ),
	m_seedState { ParticleSeedGenerator::SeedFromClock ()},
	m_pendingState ( kSTATE_NoRequest ),
	m_vDistanceCullRange { 0.0f, 0.0f },
	m_vFarCullRange { 0.0f, 0.0f } {

	this->m_bounds.Clear ();
	this->m_publishedBounds.Clear ();
	this->m_qLocalRotation.SetIdentity ();
	this->m_eEmitterType = 0;
	// Reset tests m_particleState, so this relies on the initializer list having set it to NULL.
	this->Reset ();
}

//----------------------------------------------------------------//
ParticleSystemInstance::~ParticleSystemInstance () {
	this->Kill ();
	KGE_ASSERT_TEXT ( !this->IsUpdating (), "!m_currentlyUpdating" );
	// The instance must be unlinked from the sort list before it is destroyed, or its neighbours
	// would point to freed memory.
	KGE_ASSERT_TEXT ( this->m_nextSort == NULL && this->m_prevSort == NULL, "m_nextSort == NULL && m_prevSort == NULL" );
}

//----------------------------------------------------------------//
// Runs on the main thread before the frame's step of this instance.
bool ParticleSystemInstance::PreUpdate ( float fDt, const ParticleUpdateContext& context ) {

	KGE_ASSERT_TEXT ( !this->IsUpdating (), "!m_currentlyUpdating" );

	// Taking and clearing the slot in one atomic step means a request stored meanwhile is kept for
	// the next frame. The slot holds one request, so the latest wins.
	s32 iPending = this->m_pendingState.exchange ( kSTATE_NoRequest, std::memory_order_acq_rel );
	if ( iPending != kSTATE_NoRequest ) {
		this->m_state.store ( iPending, std::memory_order_release );
	}
	// Range is judged anew each frame; the test further down sets the bit again if needed.
	this->m_uFeatureFlags &= ~kFEATURE_OutOfRange;
	this->m_currentlyUpdating.store ( false, std::memory_order_release );

	s32 iState = this->GetState ();
	if ( iState > kSTATE_Stopping ) {
		if ( iState == kSTATE_KillRequested ) {
			this->Kill ();
		}
		return false;
	}

	// Shrinks the bounds to the emitter's point each frame, so nothing from the previous step
	// lingers when the instance is skipped below.
	this->m_bounds.min.Set ( this->m_vEmitterPosition.x, this->m_vEmitterPosition.y, this->m_vEmitterPosition.z, 0.0f );
	this->m_bounds.max = this->m_bounds.min;
	this->m_publishedBounds = this->m_bounds;

	float fDistance2 = context.m_vCameraPoint.DistanceSquared ( this->m_vEmitterPosition );

	// Time advances before the range test, so an emitter out of range keeps its place in the loop.
	this->m_fElapsed += fDt;
	if ( !( this->m_fElapsed <= this->m_fLoopPeriod )) {
		// Subtracting the period keeps the overshoot: with a period of 2, 2.2 goes on at 0.2.
		// Finite emitters have kfUnlimited as their period.
		this->m_fElapsed -= this->m_fLoopPeriod;
	}
	// Not wrapped with the loop, so the noise does not jump when a loop restarts.
	this->m_fNoiseTime += fDt;

	const ParticleSystemParams& data = *this->m_systemData;
	bool bStopping = iState == kSTATE_Stopping;
	// A stopping instance lives on until its last particle is gone.
	if ( bStopping && this->m_activeParticles == 0 ) {
		this->Kill ();
		return false;
	}
	float fLifetimeMax = Maximum ( data.m_lifetime );
	// The last particle may be born at the very end of the duration and live the longest lifetime:
	// 3 seconds of emission and a lifetime of 2 end the instance after 5.
	if ( data.m_emitterDuration == QNParticleSystemData::kDURATION_Limited && this->m_fDuration + fLifetimeMax < this->m_fElapsed ) {
		this->Kill ();
		return false;
	}
	float fUpdateRange = this->m_vDistanceCullRange.y;
	// Compares squares to avoid a root. Stopping and finite emitters are exempt, so they still run
	// down and get killed while far away.
	if ( !bStopping && data.m_emitterDuration == QNParticleSystemData::kDURATION_Infinite && fUpdateRange * fUpdateRange < fDistance2 ) {
		this->m_uFeatureFlags |= kFEATURE_OutOfRange;
		return false;
	}

	u32 uGoalBits = kFEATURE_SeekGoal | kFEATURE_GoalPoint;
	if (( this->m_uFeatureFlags & uGoalBits ) == uGoalBits ) {
		this->m_vGoalPoint = this->m_vGoalTarget;
		if ( this->m_bTrackGoal ) {
			this->m_vGoalPoint += ToVector3D ( data.m_goalOffset );
		}
		else {
			// Tracking has ended: this frame takes the last target without the offset, and later
			// frames leave the goal point as it is.
			this->m_uFeatureFlags &= ~kFEATURE_GoalPoint;
		}
		// The goal point is stored relative to the emitter, so it has to be rebuilt from the
		// target each frame before this subtraction.
		this->m_vGoalPoint -= this->m_vEmitterPosition;
	}

	// Must be cleared again before the next PreUpdate or the destructor, which both assert it.
	this->m_currentlyUpdating.store ( true, std::memory_order_release );
	return true;
}

//----------------------------------------------------------------//
void ParticleSystemInstance::Publish () {
	this->m_vPublishedEmitterPosition = this->m_vEmitterPosition;
	this->m_vPublishedLocation = this->m_vLocation;
	this->m_qPublishedOrientation = this->m_qOrientation;
	// Copying the version along with the transform lets a comparison show whether SetTransform has
	// run since.
	this->m_publishedTransformVersion = this->m_transformVersion;
}

//----------------------------------------------------------------//
void ParticleSystemInstance::Rebuild () {

	// A dead instance has no parameters to read.
	if ( this->GetState () == kSTATE_Dead ) return;
	this->RefreshFromData ();
	u32 n = this->ComputeMaxParticles ();
	// With an unchanged capacity the live particles carry on under the new parameters; otherwise
	// all are dropped and the warmup starts over.
	if ( n == this->m_maxParticles ) return;

	this->FreeParticleState ();
	this->m_activeParticles = 0;
	this->m_fWarmupRemaining = std::min ( this->m_systemData->m_warmupTime, this->m_fEmitEnd );
	this->AllocateParticleState ( n );
}

//----------------------------------------------------------------//
// Feature bits are only ever added here; Reset clears them.
void ParticleSystemInstance::RefreshFromData () {

	const ParticleSystemParams& data = *this->m_systemData;
	this->m_uFeatureFlags |= FeatureFlags ( data );

	this->m_vDistanceCullRange = { data.m_distanceCullRange.mX, data.m_distanceCullRange.mY };
	this->m_vFarCullRange = { data.m_farCullRange.mX, data.m_farCullRange.mY };
	// The negated test replaces a value that is not a number as well as a negative one.
	if ( !( this->m_vFarCullRange.x >= 0.0f )) this->m_vFarCullRange.x = 1000.0f;
	if ( !( this->m_vFarCullRange.y >= 0.0f )) this->m_vFarCullRange.y = 1000.0f;

	this->m_eEmitterType = data.m_emitterType;
	this->m_fSortScale = data.m_boundingBoxSortScale;

	float d = this->m_fDurationScale * data.m_duration;
	if ( data.m_emitterDuration == QNParticleSystemData::kDURATION_Infinite ) {
		this->m_fEmitEnd = kfUnlimited;
		this->m_fLoopPeriod = d;
	}
	else {
		this->m_fEmitEnd = d;
		this->m_fLoopPeriod = kfUnlimited;
	}
	// One of the two is always kfUnlimited, so the minimum yields the scaled duration d for every
	// kind of emitter.
	this->m_fDuration = std::min ( this->m_fEmitEnd, this->m_fLoopPeriod );

	if ( this->m_eEmitterType == QNParticleSystemData::kEMITTER_Dome ) {
		float S = Maximum ( data.m_size );
		float E = std::max ( S, S * Maximum ( data.m_yScaleFactor ));
		// The bracket is how far an arc of radius 4096 rises above a chord of length E (67108864
		// is 8192 squared). Twice that rise and a tenth of E come off 4096: E = 4915.2 gives 4096
		// - 1638.4 - 491.52 = 1966.08. The root is real for E up to 8192.
		this->m_fDomeRadius = 4096.0f - 2.0f * ( 4096.0f - 0.5f * std::sqrt ( 67108864.0f - E * E )) - 0.1f * E;
	}
}

//----------------------------------------------------------------//
void ParticleSystemInstance::RequestKill () {
	if ( this->GetState () != kSTATE_Dead ) {
		// Unlike Kill, frees nothing here; the block goes when the next PreUpdate applies the
		// request.
		this->m_pendingState.store ( kSTATE_KillRequested, std::memory_order_release );
	}
}

//----------------------------------------------------------------//
void ParticleSystemInstance::Reset () {

	if ( this->m_particleState ) {
		// Clears the block but keeps it allocated, along with its capacity.
		memset ( this->m_particleState, 0, ( size_t )this->m_maxParticles * kuRecordBytes );
	}
	this->m_state.store ( kSTATE_Idle, std::memory_order_release );
	this->m_pendingState.store ( kSTATE_NoRequest, std::memory_order_release );
	this->m_uFeatureFlags = 0;
	this->m_currentlyUpdating.store ( false, std::memory_order_release );
	this->m_activeParticles = 0;
	this->m_uPeakParticles = 0;
	this->m_fElapsed = 0.0f;
	this->m_fNoiseTime = 0.0f;
	this->m_fWarmupRemaining = 0.0f;
	this->m_fSpawnCarry = 0.0f;
	this->m_uPendingSpawn = 0;
	// Placeholders until RefreshFromData derives the real times from the parameters.
	this->m_fEmitEnd = kfUnlimited;
	this->m_fLoopPeriod = kfUnlimited;
	this->m_fDuration = kfUnlimited;
	this->ClearTransforms ();
	this->m_transformVersion = 1;
	this->m_publishedTransformVersion = 0;
	this->m_vEmitterDisplacement = { 0.0f, 0.0f, 0.0f };
	this->m_vLocationDisplacement = { 0.0f, 0.0f, 0.0f };
	this->m_vSmoothedDirection = { 0.0f, 0.0f, 0.0f };
	this->m_fSmoothedSpeed = 0.0f;
	this->m_sortKey = 0;
	this->m_localBounds.Clear ();
	this->m_bTrackGoal = false;
	this->m_vGoalTarget = { 0.0f, 0.0f, 0.0f };
	this->m_vGoalPoint = { 0.0f, 0.0f, 0.0f };
}

//----------------------------------------------------------------//
void ParticleSystemInstance::SetTransform ( const Vector3D& position, const Quaternion& rotation ) {
	this->m_vLocation = position;
	Vector3D offset;
	// The offset is given in the emitter's own frame, so it turns with the rotation before being
	// added to the position.
	rotation.Rotate ( offset, this->m_vEmitterOffset );
	position.Add ( offset, this->m_vEmitterPosition );
	this->m_qOrientation = rotation;
	this->m_transformVersion += 1;
}

//----------------------------------------------------------------//
void ParticleSystemInstance::Start () {
	s32 iState = this->GetState ();
	// An idle or playing instance changes at once and publishes its transform. A stopping one
	// resumes through the request slot at the next PreUpdate, and any other state ignores the
	// call.
	if ( iState == kSTATE_Playing || iState == kSTATE_Idle ) {
		this->m_state.store ( kSTATE_Playing, std::memory_order_release );
		this->Publish ();
	}
	else if ( iState == kSTATE_Stopping ) {
		this->m_pendingState.store ( kSTATE_Playing, std::memory_order_release );
	}
}

//----------------------------------------------------------------//
void ParticleSystemInstance::Stop () {
	if ( this->GetState () != kSTATE_Dead ) {
		// Takes effect in the next PreUpdate, which then keeps the instance going until no
		// particles are left and kills it.
		this->m_pendingState.store ( kSTATE_Stopping, std::memory_order_release );
	}
}
