#ifndef QN_EFFECTS_PARTICLE_MANAGER_H
#define QN_EFFECTS_PARTICLE_MANAGER_H

#include "QNEffects/Inc/ParticleInstance.h"
#include "QNEffects/Src/Core/HandleFactory.h"
#include "uslscore/math/USMetaVec3D.h"
#include "uslscore/thread/USSemaphore.h"
#include "uslscore/thread/USThreadPool.h"

struct ParticleUpdateJob;

//================================================================//
// ParticleManager
//================================================================//
// The one owner of the process's particle-system instances, reached
// through g_pParticleManager. Everybody else holds instances by handles of
// its factory, so an instance can die while a holder still has its handle.
// Once per frame the effects singleton hands it the camera point and runs
// Update on the main thread: every instance's pre-update, the steps fanned
// out to the simulation's thread pool in batches of growing size as one job
// group and waited for, then a post-pass that publishes, deletes the dead and
// keeps the instance order.
class ParticleManager {
public:

	// Handles of instances carry this allocation tag.
	static constexpr u32 kuHandleAllocTag       = 1;
	static constexpr u32 kuRandomTableSize      = 16384;
	static constexpr u32 kuReservedInstances    = 1024;
	// Fewer instances than this are stepped on the main thread.
	static constexpr u32 kuMinThreadedInstances = 5;
	static constexpr u32 kuFirstBatch           = 4;
	static constexpr u32 kuBatchGrowth          = 4;
	static constexpr u32 kuLargestBatch         = 20;

private:

	friend struct ParticleUpdateJob;

	USMetaVec3D < float >               m_vCameraPoint;
	float*                              m_pRandomTable;
	u32                                 m_uRandomTableSize;
	Array < ParticleSystemInstance* >   m_instances;
	HandleFactory                       m_handles;
	// The turbulence lattice, read by every job.
	NoiseTable                          m_noise;
	USThreadPool*                       m_pThreadPool;
	// The update jobs of a frame.
	USThreadPool::Group                 m_jobs;
	// A mutex around every pass over the instances: one count at rest.
	USSemaphore                         m_listLock;
	// The serial path's view of the random table; its cursor runs on from
	// frame to frame.
	RandomRing                          m_serialRing;
	// The sizes of the jobs the last threaded update pushed.
	Array < u16 >                       m_lastJobSizes;
	// The jobs of the frame, pushed together once the pre-updates are done.
	Array < void* >                     m_frameJobs;

	//----------------------------------------------------------------//
	void            BuildRandomTable    ( u32 uTableSize );
	void            DeleteInstance      ( ParticleSystemInstance* pInstance );
	void            LockList            ();
	void            PostPass            ();
	void            PublishChainBounds  ( ParticleSystemInstance& head );
	void            AddJob              ( ParticleUpdateJob* pJob );
	static void     RunJob              ( USThreadPool& pool, void* pUserData );
	void            UnlinkSort          ( ParticleSystemInstance& instance );
	void            UnlockList          ();
	void            UpdateInstances     ( float fDt );

	                ParticleManager     ( USThreadPool& rThreadPool );
	                ~ParticleManager    ();

public:

	//----------------------------------------------------------------//
	// Makes the manager over the pool; false, making nothing, when one
	// exists already.
	static bool     Create              ( USThreadPool& rThreadPool );
	static void     Destroy             ();

	//----------------------------------------------------------------//
	// A new Idle instance of the parameters; the null handle, making
	// nothing, without them.
	Handle          CreateInstance      ( const ParticleSystemParams* params, const Vector3D& position, const Quaternion& rotation, const Vector3D& localOffset, const Quaternion& localRotation, s32 iStartValue, float fStartValue, float fDurationScale );
	// Deletes every instance; every handle held elsewhere becomes stale.
	void            DestroyAllInstances ();
	const USMetaVec3D < float >& GetCameraPoint () const { return this->m_vCameraPoint; }
	HandleFactory&  GetHandles          () { return this->m_handles; }
	// The instance of a handle, or null once it is gone.
	ParticleSystemInstance* GetInstance ( const Handle& hInstance ) const { return static_cast < ParticleSystemInstance* >( hInstance.Get ()); }
	const NoiseTable& GetNoise          () const { return this->m_noise; }
	u32             GetNumInstances     () const { return this->m_instances.Num (); }
	const Array < u16 >& GetLastJobSizes () const { return this->m_lastJobSizes; }
	USThreadPool&   GetThreadPool       () { return *this->m_pThreadPool; }
	// Joins two instances' bounds for drawing: prev's next is next.
	void            LinkSortPair        ( const Handle& hPrev, const Handle& hNext );
	// The point distance decisions are made from, set before each Update.
	void            SetCameraPoint      ( const USMetaVec3D < float >& vPoint ) { this->m_vCameraPoint = vPoint; }
	void            Update              ( float fDt );

	ParticleManager ( const ParticleManager& ) = delete;
	ParticleManager& operator = ( const ParticleManager& ) = delete;
};

extern ParticleManager* g_pParticleManager;
// Whether frames with enough instances step them on the pool (main thread).
extern bool g_bThreadedParticleUpdate;

#endif
