/*
 * Keeps the live effect instances and advances them once per frame. Update holds the list lock
 * while UpdateInstances pre-updates the instances and steps those that ask for it, either in place
 * or in batches on the thread pool; PostPass then publishes, deletes and reorders them. Steps work
 * on raw pointers taken from the list, so the jobs have to finish before PostPass removes
 * anything. Random numbers come from one table filled at construction, which the jobs share while
 * each has its own cursor.
 */
#include "QNEffects/Inc/ParticleManager.h"
#include "QNEffects/Src/Core/Common.h"
#include "QNEffects/Src/Math/Random.h"
#include "uslscore/system/USClock.h"
#include "uslscore/thread/USThreadPool.h"

#include <algorithm>
#include <new>

ParticleManager* g_pParticleManager = nullptr;
// Read once per UpdateInstances, so a change takes effect at the next update and cannot split a
// frame between the two paths.
bool g_bThreadedParticleUpdate = true;

//================================================================//
// ParticleUpdateJob
//================================================================//
// A batch of instances stepped by one pool worker, made by the main thread
// and freed by the worker that runs it. Each job has its cache lines to
// itself: the ring's cursor, which the step writes on every draw, shares
// none with another job's instance list, read on every instance.
struct alignas ( 64 ) ParticleUpdateJob {

	static constexpr u32 kuInlineInstances = 32;

	ParticleManager*                    m_pManager;
	float                               m_fDt;
	// A private cursor over the manager's shared table. It starts at 0 and RunJob replaces that
	// before the first step.
	RandomRing                          m_ring;
	ParticleSystemInstance*             m_aInline [ kuInlineInstances ];
	// Starts out on m_aInline. The largest batch, 20, fits the 32 slots; a batch limit above 32
	// would outgrow them.
	Array < ParticleSystemInstance* >   m_instances;

	ParticleUpdateJob ( ParticleManager& manager, float fDt ) :
		m_pManager ( &manager ),
		m_fDt ( fDt ),
		m_ring { manager.m_pRandomTable, manager.m_uRandomTableSize, 0 },
		m_instances ( m_aInline, kuInlineInstances ) {
	}
};

//================================================================//
// ParticleManager
//================================================================//

//----------------------------------------------------------------//
void ParticleManager::BuildRandomTable ( u32 uTableSize ) {
	// The mask in RunJob needs a power of two: with size 8 the mask is 7, and a tick count of 29
	// gives slot 5. With size 6 the mask would be 5, binary 101, and slots 2 and 3 could not be
	// reached.
	KGE_ASSERT_TEXT (( uTableSize & ( uTableSize - 1 )) == 0, "IsPowerOfTwo(tableSize)" );
	this->m_uRandomTableSize = uTableSize;
	this->m_pRandomTable = static_cast < float* >( AlignedAlloc ( uTableSize * sizeof ( float ), 16 ));
	KGE_ASSERT_FATAL ( this->m_pRandomTable );
	for ( u32 i = 0; i < uTableSize; ++i ) {
		this->m_pRandomTable [ i ] = RandomNumberGenerator::ToUnitFloat ( g_rngEffects.Next ());
	}
}

//----------------------------------------------------------------//
bool ParticleManager::Create ( USThreadPool& rThreadPool ) {
	KGE_ASSERT ( !g_pParticleManager );
	// A second call leaves the existing manager and its thread pool in place.
	if ( g_pParticleManager ) return false;
	g_pParticleManager = new ParticleManager ( rThreadPool );
	ParticleSystemInstance::InitStatics ();
	return true;
}

//----------------------------------------------------------------//
Handle ParticleManager::CreateInstance ( const ParticleSystemParams* params, const Vector3D& position, const Quaternion& rotation, const Vector3D& localOffset, const Quaternion& localRotation, s32 iStartValue, float fStartValue, float fDurationScale ) {

	if ( !params ) return Handle ();

	void* pMemory = AlignedAlloc ( sizeof ( ParticleSystemInstance ), 16 );
	KGE_ASSERT_FATAL ( pMemory );
	// Placement new on aligned memory is why DeleteInstance calls the destructor itself and then
	// AlignedFree; a plain delete would not match.
	ParticleSystemInstance* pInstance = new ( pMemory ) ParticleSystemInstance ();
	this->m_instances.Add ( pInstance );
	Handle hInstance = this->m_handles.Alloc ( pInstance );
	pInstance->Init ( hInstance, params, position, rotation, localOffset, localRotation, iStartValue, fStartValue, fDurationScale );
	return hInstance;
}

//----------------------------------------------------------------//
void ParticleManager::DeleteInstance ( ParticleSystemInstance* pInstance ) {
	// The caller still has to drop the entry in m_instances. Unlinking comes first because the
	// chain neighbours point at this instance, and m_hSelf has to be read while the object exists.
	this->UnlinkSort ( *pInstance );
	this->m_handles.Free ( pInstance->m_hSelf );
	pInstance->~ParticleSystemInstance ();
	AlignedFree ( pInstance );
}

//----------------------------------------------------------------//
void ParticleManager::Destroy () {
	delete g_pParticleManager;
	// Cleared so that Create can succeed again.
	g_pParticleManager = nullptr;
}

//----------------------------------------------------------------//
void ParticleManager::DestroyAllInstances () {
	this->LockList ();
	for ( u32 i = 0; i < this->m_instances.Num (); ++i ) {
		this->DeleteInstance ( this->m_instances [ i ]);
	}
	// Emptied only after the loop, so the indices hold while the instances are deleted one by one.
	this->m_instances.Empty ();
	this->UnlockList ();
}

//----------------------------------------------------------------//
void ParticleManager::LinkSortPair ( const Handle& hPrev, const Handle& hNext ) {

	ParticleSystemInstance* pPrevSystem = this->GetInstance ( hPrev );
	ParticleSystemInstance* pNextSystem = this->GetInstance ( hNext );
	KGE_ASSERT ( pPrevSystem != NULL && pNextSystem != NULL );
	if ( !pPrevSystem || !pNextSystem || pPrevSystem == pNextSystem ) return;

	KGE_ASSERT_TEXT ( pPrevSystem->m_nextSort == NULL, "m_nextSort == NULL" );
	KGE_ASSERT_TEXT ( pNextSystem->m_prevSort == NULL, "m_prevSort == NULL" );
	// An instance has at most one neighbour on either side. With A-B linked, linking A to C is
	// refused, while linking B to C gives A-B-C.
	if ( pPrevSystem->m_nextSort || pNextSystem->m_prevSort ) return;

	pPrevSystem->m_nextSort = pNextSystem;
	pNextSystem->m_prevSort = pPrevSystem;
	pPrevSystem->m_uFeatureFlags |= ParticleSystemInstance::kFEATURE_SortChain;
	pNextSystem->m_uFeatureFlags |= ParticleSystemInstance::kFEATURE_SortChain;
}

//----------------------------------------------------------------//
void ParticleManager::LockList () {
	this->m_listLock.Wait ( USSemaphore::INFINITE_WAIT );
}

//----------------------------------------------------------------//
ParticleManager::ParticleManager ( USThreadPool& rThreadPool ) :
	m_vCameraPoint { 0.0f, 0.0f, 0.0f },
	m_pRandomTable ( nullptr ),
	m_uRandomTableSize ( 0 ),
	m_instances ( kuHandleAllocTag ),
	m_handles ( kuHandleAllocTag ),
	m_noise ( false ),
	m_pThreadPool ( &rThreadPool ) {

	this->m_instances.SetCapacity ( kuReservedInstances, true );
	this->m_instances.SetNoShrink ( true );
	// Posts the one permit that LockList takes and UnlockList gives back.
	this->m_listLock.Signal ( 1 );
	this->BuildRandomTable ( kuRandomTableSize );
	// Has to follow BuildRandomTable, since the ring copies the table's pointer and size.
	this->m_serialRing = { this->m_pRandomTable, this->m_uRandomTableSize, 0 };
}

//----------------------------------------------------------------//
ParticleManager::~ParticleManager () {
	this->DestroyAllInstances ();
	AlignedFree ( this->m_pRandomTable );
}

//----------------------------------------------------------------//
// Publishes every instance, deletes the dead (the last instance takes the
// freed slot and is examined at once), moves instances whose key rose one
// place toward the front and gathers sort chains' bounds.
void ParticleManager::PostPass () {

	// The largest 32-bit value, so the first entry never counts as risen and idx - 1 is not used
	// at index 0.
	u32 uPrevKey = 0xFFFFFFFF;
	for ( u32 idx = 0; idx < this->m_instances.Num (); ) {

		ParticleSystemInstance* pInstance = this->m_instances [ idx ];
		pInstance->Publish ();

		if ( pInstance->GetState () == ParticleSystemInstance::kSTATE_Dead ) {
			this->DeleteInstance ( pInstance );
			this->m_instances.RemoveAtSwap ( idx );
			continue;
		}

		// Keys 5, 3, 9, 7 become 5, 9, 3, 7 and then 5, 9, 7, 3 in one pass; 9 can overtake 5 in
		// the next. After a swap uPrevKey stays as it is, because the entry it came from now sits
		// at idx. Equal keys are not swapped.
		if ( pInstance->m_sortKey > uPrevKey ) {
			this->m_instances [ idx ] = this->m_instances [ idx - 1 ];
			this->m_instances [ idx - 1 ] = pInstance;
		}
		else {
			uPrevKey = pInstance->m_sortKey;
		}

		// Only the head has a successor and no predecessor, so a chain is gathered at most once
		// per pass.
		if ( pInstance->m_nextSort && !pInstance->m_prevSort ) {
			this->PublishChainBounds ( *pInstance );
		}
		++idx;
	}
}

//----------------------------------------------------------------//
// Every member of the chain is drawn with the bounds of the members that
// have particles this frame.
void ParticleManager::PublishChainBounds ( ParticleSystemInstance& head ) {

	AABB bounds;
	// An inverted box: the first point that Extend adds becomes both corners.
	bounds.min.Set ( 3.4028235e38f, 3.4028235e38f, 3.4028235e38f, 0.0f );
	bounds.max.Set ( -3.4028235e38f, -3.4028235e38f, -3.4028235e38f, 0.0f );
	for ( ParticleSystemInstance* p = &head; p; p = p->m_nextSort ) {
		s32 iState = p->GetState ();
		bool bLive = iState == ParticleSystemInstance::kSTATE_Playing || iState == ParticleSystemInstance::kSTATE_Stopping;
		// A dead member further down the list is still linked when the head is visited; the state
		// test keeps its box out.
		if ( bLive && p->m_activeParticles > 0 && !( p->m_uFeatureFlags & ParticleSystemInstance::kFEATURE_OutOfRange )) {
			// Reads each member's own m_bounds. m_publishedBounds may still hold the whole chain's
			// box from an earlier pass, which would feed the old union back in.
			bounds.Extend ({ p->m_bounds.min.x, p->m_bounds.min.y, p->m_bounds.min.z });
			bounds.Extend ({ p->m_bounds.max.x, p->m_bounds.max.y, p->m_bounds.max.z });
		}
	}
	for ( ParticleSystemInstance* p = &head; p; p = p->m_nextSort ) {
		p->m_publishedBounds = bounds;
	}
}

//----------------------------------------------------------------//
void ParticleManager::AddJob ( ParticleUpdateJob* pJob ) {
	// Recorded while the job still exists, in the order the batches were filled rather than the
	// sorted order.
	this->m_lastJobSizes.Add (( u16 )pJob->m_instances.Num ());
	this->m_frameJobs.Add ( pJob );
}

//----------------------------------------------------------------//
// Pool worker: each job reads the random table from a clock-derived place.
void ParticleManager::RunJob ( USThreadPool&, void* pUserData ) {

	ParticleUpdateJob* pJob = static_cast < ParticleUpdateJob* >( pUserData );
	u64 uTicks = 0;
	USClock::GetTicks ( uTicks );
	pJob->m_ring.m_uCursor = ( u32 )uTicks & ( pJob->m_ring.m_uSize - 1 );

	for ( u32 i = 0; i < pJob->m_instances.Num (); ++i ) {
		ParticleSystemInstance* pInstance = pJob->m_instances [ i ];
		// An instance whose m_systemData is null is passed on as well, because StepParticles
		// clears its updating mark even then.
		pInstance->StepParticles ( pInstance->m_systemData, pJob->m_fDt, pJob->m_ring, pJob->m_pManager->m_noise );
	}

	// From here on the pointer left in m_frameJobs is dead; the next update drops it without
	// following it.
	delete pJob;
}

//----------------------------------------------------------------//
void ParticleManager::UnlinkSort ( ParticleSystemInstance& instance ) {
	// Joins the neighbours to each other: taking B out of A-B-C leaves A-C, and taking A out makes
	// B the head.
	if ( instance.m_prevSort ) {
		instance.m_prevSort->m_nextSort = instance.m_nextSort;
	}
	if ( instance.m_nextSort ) {
		instance.m_nextSort->m_prevSort = instance.m_prevSort;
	}
	instance.m_prevSort = NULL;
	instance.m_nextSort = NULL;
	instance.m_uFeatureFlags &= ~ParticleSystemInstance::kFEATURE_SortChain;
}

//----------------------------------------------------------------//
void ParticleManager::UnlockList () {
	this->m_listLock.Signal ( 1 );
}

//----------------------------------------------------------------//
void ParticleManager::Update ( float fDt ) {
	this->LockList ();
	this->UpdateInstances ( fDt );
	this->PostPass ();
	this->UnlockList ();
}

//----------------------------------------------------------------//
// Batches grow from 4 to 20 instances, so the first jobs reach the workers
// quickly and later ones amortise the job overhead; the last job is pushed
// even when empty. The pre-updates take microseconds, so the frame's jobs
// are pushed at once when they are done, the largest first: no worker woken
// holds up the pushes, and the jobs that decide the frame's end start
// first, on this thread, which runs queued jobs while it waits, and on the
// first worker to wake.
void ParticleManager::UpdateInstances ( float fDt ) {

	ParticleUpdateContext context = {{ this->m_vCameraPoint.mX, this->m_vCameraPoint.mY, this->m_vCameraPoint.mZ }};
	// Count and data pointer are read once, so the list must not grow or shrink until the update
	// is over.
	u32 uCount = this->m_instances.Num ();
	ParticleSystemInstance** ppInstances = this->m_instances.GetData ();
	// Reset before the path is chosen, so an unthreaded update leaves no job sizes from an older
	// frame.
	this->m_lastJobSizes.SetNum ( 0, false );
	this->m_frameJobs.SetNum ( 0, false );

	if ( !g_bThreadedParticleUpdate || uCount < kuMinThreadedInstances ) {
		for ( u32 i = 0; i < uCount; ++i ) {
			// Here each instance is stepped right after its own pre-update, while the threaded
			// path finishes every pre-update before the first step. Changes to either method have
			// to work in both orders.
			if ( ppInstances [ i ]->PreUpdate ( fDt, context )) {
				ppInstances [ i ]->StepParticles ( ppInstances [ i ]->m_systemData, fDt, this->m_serialRing, this->m_noise );
			}
		}
		return;
	}

	u32 uBatch = kuFirstBatch;
	ParticleUpdateJob* pJob = new ParticleUpdateJob ( *this, fDt );
	for ( u32 i = 0; i < uCount; ++i ) {
		if ( i + 3 < uCount ) {
			__builtin_prefetch ( ppInstances [ i + 3 ]);
		}
		if ( !ppInstances [ i ]->PreUpdate ( fDt, context )) continue;
		pJob->m_instances.Add ( ppInstances [ i ]);
		if ( pJob->m_instances.Num () == uBatch ) {
			uBatch = std::min ( uBatch + kuBatchGrowth, kuLargestBatch );
			this->AddJob ( pJob );
			pJob = new ParticleUpdateJob ( *this, fDt );
		}
	}
	// Pushing is also what gets this job freed, since RunJob does the delete.
	this->AddJob ( pJob );

	void** ppJobs = this->m_frameJobs.GetData ();
	// Sizes 4, 20, 20, 7 would run as 20, 20, 7, 4; jobs of equal size keep the order they were
	// filled in.
	std::stable_sort ( ppJobs, ppJobs + this->m_frameJobs.Num (), []( void* a, void* b ) {
		return static_cast < ParticleUpdateJob* >( a )->m_instances.Num () > static_cast < ParticleUpdateJob* >( b )->m_instances.Num ();
	});
	this->m_jobs.Push ( *this->m_pThreadPool, RunJob, ppJobs, this->m_frameJobs.Num ());
	this->m_jobs.Wait ();
}
