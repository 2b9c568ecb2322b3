#ifndef QN_EFFECTS_PARTICLE_INSTANCE_H
#define QN_EFFECTS_PARTICLE_INSTANCE_H

#include "QNEffects/Inc/ParticleSystemParams.h"
#include "QNEffects/Src/Core/HandleFactory.h"
#include "QNEffects/Src/Math/Quaternion.h"
#include "QNEffects/Src/Math/Shape.h"
#include "QNEffects/Src/NoiseTable.h"

#include <atomic>

//================================================================//
// ParticleState
//================================================================//
// One particle: twelve words, 48 bytes, stored array-of-structures. The
// step reads a block as groups of four records, three aligned rows each.
struct ParticleState {

	Vector3D    m_vPosition;        // relative to the emitter position, unscaled
	float       m_fAge;             // seconds since birth
	Vector3D    m_vVelocity;        // units per second
	float       m_fRotation;        // degrees
	float       m_fSize;
	float       m_fYScale;
	u32         m_uSeed;            // low 7 bits: the particle's variance window
	float       m_fInvLifetime;     // 1 / max ( age at birth, lifetime drawn )
};

static_assert ( sizeof ( ParticleState ) == 48, "a particle is three rows of four floats" );

//----------------------------------------------------------------//
// A vector of the parameter block as the simulation's vector.
inline Vector3D ToVector3D ( const USMetaVec3D < float >& v ) {
	return { v.mX, v.mY, v.mZ };
}

//----------------------------------------------------------------//
// Record i of a block walked with the given stride.
inline ParticleState& RecordAt ( ParticleState* pBlock, u32 uStride, u32 i ) {
	return *reinterpret_cast < ParticleState* >( reinterpret_cast < u8* >( pBlock ) + ( size_t )i * uStride );
}

//================================================================//
// RandomRing
//================================================================//
// A reader of the particle manager's shared table of uniform [0, 1) values;
// each job has its own cursor, so draws take no lock.
struct RandomRing {

	const float*    m_pValues;
	u32             m_uSize;        // a power of two
	u32             m_uCursor;

	//----------------------------------------------------------------//
	float Next () {
		float f = this->m_pValues [ this->m_uCursor ];
		this->m_uCursor = ( this->m_uCursor + 1 ) & ( this->m_uSize - 1 );
		return f;
	}

	//----------------------------------------------------------------//
	float Range ( float a, float b ) {
		return a + this->Next () * ( b - a );
	}
};

//================================================================//
// ParticleSeedGenerator
//================================================================//
// Each instance's source of particle seeds: a multiplicative congruential
// generator modulo 2^31 - 1 with the multiplier 16708, folded to 32 bits.
struct ParticleSeedGenerator {

	u64     m_uState;

	//----------------------------------------------------------------//
	u32             Next            ();
	// The high-resolution clock in microseconds.
	static u64      SeedFromClock   ();
};

//================================================================//
// ParticleUpdateContext
//================================================================//
// What the manager hands every pre-update of a frame.
struct ParticleUpdateContext {
	Vector3D    m_vCameraPoint;
};

//================================================================//
// ParticleSystemInstance
//================================================================//
// One running effect: the emitter's transform and clocks, its random
// variances and limits, and its block of particles. The particle manager
// creates, steps and deletes it; holders reach it by its handle only.
//
// Between a PreUpdate that answers true and the end of the step the
// instance belongs to the job that steps it: the main thread then only
// posts requests (Start from Stopping, Stop, RequestKill), which travel
// through the pending state and take effect at the next PreUpdate.
struct alignas ( 16 ) ParticleSystemInstance {

	// Life states; 1 and 2 are never assigned.
	enum {
		kSTATE_Playing          = 0,
		kSTATE_Stopping         = 3,
		kSTATE_Idle             = 4,
		kSTATE_KillRequested    = 5,
		kSTATE_Dead             = 6,
		kSTATE_NoRequest        = 4,    // as a pending state
	};

	// Feature flag bits.
	enum : u32 {
		kFEATURE_SeekGoal       = 1u << 0,
		kFEATURE_GoalPoint      = 1u << 1,  // the goal point is to be computed
		kFEATURE_GoalPath       = 1u << 2,
		kFEATURE_Noise          = 1u << 3,
		kFEATURE_SortChain      = 1u << 8,
		kFEATURE_OutOfRange     = 1u << 16, // not stepped this frame
	};

	// The largest particle count a block is sized for, and the capacity an
	// oversized effect gets (four records more, for a padded group).
	static constexpr u32    kuMaxParticles          = 5461;
	static constexpr u32    kuClampedCapacity       = 5465;
	static constexpr u32    kuVarianceLutSize       = 136;
	static constexpr float  kfUnlimited             = 3.4028235e38f;
	// Warm-up slices: 4/15 s.
	static constexpr float  kfWarmupSlice           = 0.26666668f;

	const ParticleSystemParams*     m_systemData;
	std::atomic < s32 >             m_state;
	u32                             m_uFeatureFlags;
	u16                             m_maxParticles;
	u16                             m_activeParticles;
	u16                             m_uPeakParticles;
	// Set by a successful PreUpdate on the main thread, cleared with a
	// release store by the job that ends the step.
	std::atomic < bool >            m_currentlyUpdating;
	AABB                            m_bounds;
	AABB                            m_publishedBounds;
	u32                             m_sortKey;
	u32                             m_eEmitterType;
	s32                             m_transformVersion;
	s32                             m_publishedTransformVersion;
	Vector3D                        m_vEmitterDisplacement;
	Vector3D                        m_vLocationDisplacement;
	Vector3D                        m_vPublishedEmitterPosition;
	Vector3D                        m_vPublishedLocation;
	Quaternion                      m_qPublishedOrientation;
	Vector3D                        m_vEmitterPosition;
	Vector3D                        m_vLocation;
	Quaternion                      m_qOrientation;
	Vector3D                        m_vEmitterOffset;
	Quaternion                      m_qLocalRotation;
	float                           m_fElapsed;
	float                           m_fEmitEnd;
	float                           m_fLoopPeriod;
	float                           m_fDuration;
	float                           m_fNoiseTime;
	ParticleState*                  m_particleState;
	float                           m_fWarmupRemaining;
	float                           m_fSpawnCarry;
	u32                             m_uPendingSpawn;
	AABB                            m_localBounds;
	float                           m_fRateVariance;
	Vector3D                        m_vEmitterSizeScale;
	Vector3D                        m_vEmitterSizeVariance;
	Vector3D                        m_vSmoothedDirection;
	float                           m_fSmoothedSpeed;
	float                           m_fDomeRadius;
	Vector3D                        m_vForceVariance;
	Vector3D                        m_vDragVariance;
	float                           m_fStartValueI;
	float                           m_fStartValueF;
	float                           m_fSortScale;
	ParticleSystemInstance*         m_nextSort;
	ParticleSystemInstance*         m_prevSort;
	float                           m_fDurationScale;
	Vector3D                        m_vScale;
	Handle                          m_hSelf;
	u32                             m_uRingCursor;
	ParticleSeedGenerator           m_seedState;
	// A state requested from outside the update; kSTATE_NoRequest for none.
	std::atomic < s32 >             m_pendingState;
	Vector2D                        m_vDistanceCullRange;
	Vector2D                        m_vFarCullRange;
	bool                            m_bTrackGoal;
	Vector3D                        m_vGoalTarget;
	Vector3D                        m_vGoalPoint;

	// 136 uniform [-1, 1) factors; particle p reads 8 from ( seed & 127 ).
	alignas ( 16 ) static float     sm_varianceScaleLut [ kuVarianceLutSize ];

private:

	//----------------------------------------------------------------//
	void            AllocateParticleState   ( u32 n );
	void            ClearTransforms         ();
	void            FreeParticleState       ();
	void            RefreshFromData         ();
	// The step's parts, in the order of StepParticles.
	void            SmoothEmitterMotion     ( float fDt );
	void            UpdateParticles         ( const ParticleSystemParams& data, float fDt, RandomRing& ring, const NoiseTable& noise );
	void            WarmUp                  ( const ParticleSystemParams& data, RandomRing& ring, const NoiseTable& noise );

	// The integration's phases, in the order of IntegrateParticles.
	struct IntegrationLanes;
	struct IntegrationGroup;
	IntegrationLanes PrepareIntegration     ( const ParticleSystemParams& data, ParticleState* pBlock, float fDt ) const;
	static void     IntegrateGroup          ( const IntegrationLanes& lanes, const float* pIn, IntegrationGroup& group );
	static void     WriteSurvivors          ( const IntegrationGroup& group, float* pOut, u32& uWritten, USFloat4& lo, USFloat4& hi );

	// Emission.
	void            BuildEmitterPath        ( const ParticleSystemParams& data, struct EmitterPathSpline& path ) const;
	void            InitParticle            ( const ParticleSystemParams& data, const Vector3D& axis, const Vector3D& n, float a, float x, u32 uSeed, RandomRing& ring, ParticleState& record ) const;
	void            SampleEmitterShape      ( const ParticleSystemParams& data, u32 uSeed, float a, const Vector3D& size, float s, const Quaternion& q, RandomRing& ring, Vector3D& offset, Vector3D& normal ) const;
	void            SpawnPending            ( const ParticleSystemParams& data, u32 n, float fDt, RandomRing& ring );

public:

	//----------------------------------------------------------------//
	// Factor k of the particle's window of the variance table.
	static float VarianceFactor ( u32 uSeed, u32 k ) {
		return sm_varianceScaleLut [( uSeed & 127 ) + k ];
	}

	//----------------------------------------------------------------//
	// Lane i of aFactors [ k ] is pWindows [ ( aSeeds [ i ] & 127 ) + k ]: one
	// load of each particle's window of a variance table, transposed.
	static void GatherVarianceLanes ( const float* pWindows, const u32 aSeeds [ 4 ], USFloat4 aFactors [ 4 ]) {
		for ( u32 uLane = 0; uLane < 4; ++uLane ) {
			aFactors [ uLane ] = USFloat4::Load ( pWindows + ( aSeeds [ uLane ] & 127 ));
		}
		USFloat4::Transpose ( aFactors [ 0 ], aFactors [ 1 ], aFactors [ 2 ], aFactors [ 3 ]);
	}

	//----------------------------------------------------------------//
	// The system age on [0, 1] at which curves over the emission are read.
	float           GetSystemAge            () const;
	s32             GetState                () const { return this->m_state.load ( std::memory_order_acquire ); }
	bool            IsUpdating              () const { return this->m_currentlyUpdating.load ( std::memory_order_acquire ); }

	//----------------------------------------------------------------//
	// The capacity rule; an oversized effect is clamped with a message.
	u32             ComputeMaxParticles     () const;
	// Copies the live records, then the last one again up to uNum records.
	void            CopyParticles           ( ParticleState* pDest, u32 uNum ) const;
	void            Init                    ( const Handle& hSelf, const ParticleSystemParams* params, const Vector3D& position, const Quaternion& rotation, const Vector3D& localOffset, const Quaternion& localRotation, s32 iStartValue, float fStartValue, float fDurationScale );
	static void     InitStatics             ();
	void            Kill                    ();
	// Advances the clocks and applies requests; true when the instance is
	// to be stepped this frame.
	bool            PreUpdate               ( float fDt, const ParticleUpdateContext& context );
	void            Publish                 ();
	// Follows a changed parameter set: a new capacity drops every particle.
	void            Rebuild                 ();
	void            RequestKill             ();
	void            Reset                   ();
	void            SetTransform            ( const Vector3D& position, const Quaternion& rotation );
	void            Start                   ();
	void            Stop                    ();

	//----------------------------------------------------------------//
	// The simulation step (worker thread or main thread).
	void            StepParticles           ( const ParticleSystemParams* data, float fDt, RandomRing& ring, const NoiseTable& noise );
	u32             ComputeSpawnCount       ( const ParticleSystemParams& data, float fDt );
	u32             LimitSpawnByDistance    ( const ParticleSystemParams& data, u32 n ) const;
	void            SpawnParticles          ( const ParticleSystemParams& data, u32 n, float fSpan, RandomRing& ring, u32 uFirst, ParticleState* pBlock );
	void            IntegrateParticles      ( const ParticleSystemParams& data, ParticleState* pBlock, float fDt );
	// Pulls the live particles toward the goal point or, per particle,
	// toward their point of the goal-curve path, and turns their flight.
	void            SeekGoals               ( const ParticleSystemParams& data, ParticleState* pBlock, u32 uStride, float fDt, RandomRing& ring ) const;
	// One particle; outer2 and invBand configure the kill radius (both 0
	// disable it), the goal is relative to the emitter position.
	void            SeekGoal                ( const ParticleSystemParams& data, ParticleState& record, float fOuter2, float fInvBand, const Vector3D& goal ) const;
	// The turbulence: three planes of noise against time combined like a
	// curl push positions, velocities and rotations.
	void            ApplyNoise              ( const ParticleSystemParams& data, ParticleState* pBlock, u32 uStride, float fDt, const NoiseTable& noise ) const;

	                ParticleSystemInstance  ();
	                ~ParticleSystemInstance ();
	                ParticleSystemInstance  ( const ParticleSystemInstance& ) = delete;
	ParticleSystemInstance& operator =      ( const ParticleSystemInstance& ) = delete;
};

//================================================================//
// EmitterPathSpline
//================================================================//
// A cubic Hermite segment from P1 to P2 with Kochanek-Bartels tangents.
struct EmitterPathSpline {

	Vector3D    P1;
	Vector3D    P2;
	Vector3D    T1;
	Vector3D    T2;

	//----------------------------------------------------------------//
	Vector3D        Evaluate        ( float s ) const;
	void            Set             ( const Vector3D& P0, const Vector3D& P1, const Vector3D& P2, const Vector3D& P3, float fTension, float fContinuity, float fBias );
};

#endif
