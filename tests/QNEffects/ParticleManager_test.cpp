#include "ParticleFixture.h"
#include "QNEffects/Src/Math/Random.h"

#include <cstring>
#include <vector>

namespace {

// The fixture's effect stepped by 0.25 s: one birth a step while the second
// lasts, each particle living two steps; the fifth step empties the block
// and the instance dies once its duration plus the longest lifetime passed.
const std::vector < int > kLiveCounts = { 1, 2, 2, 1, 0, 0 };
constexpr float kfStep = 0.25f;

//----------------------------------------------------------------//
std::vector < u32 > Sizes ( const Array < u16 >& sizes ) {
	std::vector < u32 > out;
	for ( u32 i = 0; i < sizes.Num (); ++i ) {
		out.push_back ( sizes [ i ]);
	}
	return out;
}

using ParticleManagerTest = ParticleFixture;

//----------------------------------------------------------------//
// The same table for one instance on the main thread and for six on the
// pool; every instance is gone, and its handle stale, in the frame after.
TEST_F ( ParticleManagerTest, LiveCountsPerFrameFollowBirthsDeathsAndTheEnd ) {

	for ( u32 uInstances : { 1u, 6u }) {
		std::vector < Handle > handles;
		for ( u32 i = 0; i < uInstances; ++i ) {
			handles.push_back ( this->CreateStarted ());
		}
		for ( size_t frame = 0; frame < kLiveCounts.size (); ++frame ) {
			g_pParticleManager->Update ( kfStep );
			for ( const Handle& h : handles ) {
				ASSERT_NE ( Instance ( h ), nullptr );
				EXPECT_EQ ( Instance ( h )->m_activeParticles, kLiveCounts [ frame ]) << uInstances << " instances, frame " << frame;
				EXPECT_FALSE ( Instance ( h )->IsUpdating ());
			}
		}
		EXPECT_EQ ( g_pParticleManager->GetLastJobSizes ().Num (), uInstances < 5 ? 0u : 2u );
		g_pParticleManager->Update ( kfStep );
		for ( const Handle& h : handles ) {
			EXPECT_EQ ( Instance ( h ), nullptr );
		}
		EXPECT_EQ ( g_pParticleManager->GetNumInstances (), 0u );
	}
}

//----------------------------------------------------------------//
TEST_F ( ParticleManagerTest, ThePeakCountNeverFalls ) {
	Handle h = this->CreateStarted ();
	u32 uPeak = 0;
	for ( int count : kLiveCounts ) {
		g_pParticleManager->Update ( kfStep );
		uPeak = std::max ( uPeak, ( u32 )count );
		EXPECT_EQ ( Instance ( h )->m_uPeakParticles, uPeak );
	}
}

//----------------------------------------------------------------//
// Batches of 4, 8, 12, 16 and then 20 of the instances that need a step;
// fewer than five instances push nothing, five idle ones one empty job.
TEST_F ( ParticleManagerTest, JobsGrowFromFourToTwentyInstances ) {

	struct Case { u32 uInstances; bool bStarted; std::vector < u32 > sizes; };
	const Case cases [] = {
		{ 4, true, {}},
		{ 5, true, { 4, 1 }},
		{ 5, false, { 0 }},
		{ 50, true, { 4, 8, 12, 16, 10 }},
		{ 120, true, { 4, 8, 12, 16, 20, 20, 20, 20, 0 }},
	};
	for ( const Case& c : cases ) {
		g_pParticleManager->DestroyAllInstances ();
		for ( u32 i = 0; i < c.uInstances; ++i ) {
			Handle h = this->Create ();
			if ( c.bStarted ) Instance ( h )->Start ();
		}
		g_pParticleManager->Update ( kfStep );
		EXPECT_EQ ( Sizes ( g_pParticleManager->GetLastJobSizes ()), c.sizes ) << c.uInstances << " instances";
	}
}

//----------------------------------------------------------------//
// Fifty instances of an effect whose draws all land on one value (ranges
// of one value, a cone of 0 degrees), made from the same seed: stepped on
// the pool in batches, every particle ends bit for bit as stepped on the
// main thread.
TEST_F ( ParticleManagerTest, ThePoolStepsBitForBitAsTheMainThread ) {
	this->mParams.m_emitterDuration = QNParticleSystemData::kDURATION_Infinite;
	this->mParams.m_rate = AttributeCurve ( 120.0f );
	this->mParams.m_lifetime = AttributeCurve ( 0.4f );
	this->mParams.m_initialSpeed = AttributeCurve ( 2.0f );
	this->mParams.m_globalForceZ = AttributeCurve ( -1.0f );
	this->mParams.m_globalDragX = AttributeCurve ( 0.1f );
	this->mParams.m_size = AttributeCurve ({ 1.0f, 3.0f }, { 0.0f, 0.0f });
	this->mParams.m_rotationSpeed = AttributeCurve ( 30.0f );
	this->mParams.Refresh ();

	auto run = [ this ]( bool bThreaded ) {
		g_bThreadedParticleUpdate = bThreaded;
		g_pParticleManager->DestroyAllInstances ();
		g_rngEffects.Seed ( 77 );
		std::vector < Handle > handles;
		for ( u32 i = 0; i < 50; ++i ) {
			handles.push_back ( this->Create ({( float )i, 0.5f * i, 0.0f }));
			Instance ( handles.back ())->Start ();
		}
		for ( u32 frame = 0; frame < 30; ++frame ) {
			g_pParticleManager->Update ( 1.0f / 60.0f );
		}
		EXPECT_EQ ( g_pParticleManager->GetLastJobSizes ().Num (), bThreaded ? 5u : 0u );
		std::vector < float > out;
		for ( const Handle& h : handles ) {
			const ParticleSystemInstance& instance = *Instance ( h );
			out.push_back (( float )instance.m_activeParticles );
			for ( u32 i = 0; i < instance.m_activeParticles; ++i ) {
				const ParticleState& p = instance.m_particleState [ i ];
				out.insert ( out.end (), { p.m_vPosition.x, p.m_vPosition.y, p.m_vPosition.z, p.m_fAge, p.m_vVelocity.x, p.m_vVelocity.y, p.m_vVelocity.z, p.m_fRotation, p.m_fSize, p.m_fYScale, p.m_fInvLifetime });
			}
			out.insert ( out.end (), { instance.m_bounds.min.x, instance.m_bounds.min.y, instance.m_bounds.min.z, instance.m_bounds.max.x, instance.m_bounds.max.y, instance.m_bounds.max.z });
		}
		return out;
	};
	std::vector < float > serial = run ( false );
	std::vector < float > pooled = run ( true );
	ASSERT_EQ ( serial.size (), pooled.size ());
	EXPECT_GT ( serial.size (), 50u * 20u );
	EXPECT_EQ ( memcmp ( serial.data (), pooled.data (), serial.size () * sizeof ( float )), 0 );
}

//----------------------------------------------------------------//
TEST_F ( ParticleManagerTest, StopAllBetweenFramesLeavesEveryHandleStale ) {
	std::vector < Handle > handles;
	for ( int i = 0; i < 7; ++i ) {
		handles.push_back ( this->CreateStarted ());
	}
	g_pParticleManager->Update ( kfStep );
	g_pParticleManager->DestroyAllInstances ();
	g_pParticleManager->Update ( kfStep );
	for ( const Handle& h : handles ) {
		EXPECT_EQ ( Instance ( h ), nullptr );
	}
	EXPECT_EQ ( g_pParticleManager->GetHandles ().GetNumAllocated (), 0u );
}

//----------------------------------------------------------------//
// A kill posted while the instance is being stepped waits for the next
// pre-update, which kills; that frame's post-pass deletes it, and the last
// instance takes its slot and is still stepped in order.
TEST_F ( ParticleManagerTest, AKillRequestedDuringAStepTakesEffectNextFrame ) {

	Handle hFirst = this->CreateStarted ();
	Handle hLast = this->CreateStarted ();
	ParticleSystemInstance* pFirst = Instance ( hFirst );

	ParticleUpdateContext context = {{ 0.0f, 0.0f, 0.0f }};
	ASSERT_TRUE ( pFirst->PreUpdate ( kfStep, context ));
	pFirst->RequestKill ();
	RandomRing ring = { ParticleSystemInstance::sm_varianceScaleLut, 1, 0 };
	pFirst->StepParticles ( pFirst->m_systemData, kfStep, ring, g_pParticleManager->GetNoise ());
	EXPECT_EQ ( pFirst->GetState (), ParticleSystemInstance::kSTATE_Playing );
	EXPECT_EQ ( pFirst->m_activeParticles, 1 );

	g_pParticleManager->Update ( kfStep );
	EXPECT_EQ ( Instance ( hFirst ), nullptr );
	ASSERT_NE ( Instance ( hLast ), nullptr );
	EXPECT_EQ ( Instance ( hLast )->m_activeParticles, 1 );
	EXPECT_EQ ( g_pParticleManager->GetNumInstances (), 1u );
}

//----------------------------------------------------------------//
TEST_F ( ParticleManagerTest, ASortChainPublishesTheBoundsOfItsMembersWithParticles ) {

	Handle hHead = this->Create ({ 0.0f, 0.0f, 0.0f });
	Handle hTail = this->Create ({ 10.0f, 0.0f, 0.0f });
	g_pParticleManager->LinkSortPair ( hHead, hTail );
	Instance ( hHead )->Start ();
	Instance ( hTail )->Start ();

	g_pParticleManager->Update ( kfStep );
	for ( const Handle& h : { hHead, hTail }) {
		const AABB& bounds = Instance ( h )->m_publishedBounds;
		EXPECT_FLOAT_EQ ( bounds.min.x, 0.0f );
		EXPECT_FLOAT_EQ ( bounds.max.x, 10.0f );
	}

	Instance ( hHead )->RequestKill ();
	g_pParticleManager->Update ( kfStep );
	EXPECT_EQ ( Instance ( hTail )->m_prevSort, nullptr );
}

//----------------------------------------------------------------//
TEST_F ( ParticleManagerTest, NoParametersMakeNoInstance ) {
	Quaternion identity;
	identity.SetIdentity ();
	Handle h = g_pParticleManager->CreateInstance ( nullptr, { 0.0f, 0.0f, 0.0f }, identity, { 0.0f, 0.0f, 0.0f }, identity, 0, 0.0f, 1.0f );
	EXPECT_TRUE ( h.IsNull ());
	EXPECT_EQ ( g_pParticleManager->GetNumInstances (), 0u );
}

} // namespace
