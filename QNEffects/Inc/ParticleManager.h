#ifndef QN_EFFECTS_PARTICLE_MANAGER_H
#define QN_EFFECTS_PARTICLE_MANAGER_H

#include "QNEffects/Src/Core/HandleFactory.h"
#include "uslscore/math/USMetaVec3D.h"
#include "uslscore/thread/USSemaphore.h"

class USThreadPool;

//================================================================//
// ParticleManager
//================================================================//
// The one owner of the process's particle-system instances, reached
// through g_pParticleManager. Everybody else holds instances by handles of
// its factory, so an instance can die while a holder still has its handle.
// Once per frame the effects singleton hands it the camera point and runs
// Update, a pass over the instances under the list lock on the main thread
// that fans their simulation out to the simulation's thread pool.
class ParticleManager {
private:

	USMetaVec3D < float >   m_vCameraPoint;
	HandleFactory           m_handles;
	USThreadPool*           m_pThreadPool;
	// A mutex around every pass over the instances: one count at rest.
	USSemaphore             m_listLock;

	//----------------------------------------------------------------//
	void            LockList            ();
	void            UnlockList          ();

	                ParticleManager     ( USThreadPool& rThreadPool );
	                ~ParticleManager    ();

public:

	// Handles of instances carry this allocation tag.
	static constexpr u32 kuHandleAllocTag = 1;

	//----------------------------------------------------------------//
	// Makes the manager over the pool; false, making nothing, when one
	// exists already.
	static bool     Create              ( USThreadPool& rThreadPool );
	static void     Destroy             ();

	//----------------------------------------------------------------//
	// Deletes every instance; every handle held elsewhere becomes stale.
	void            DestroyAllInstances ();
	const USMetaVec3D < float >& GetCameraPoint () const { return this->m_vCameraPoint; }
	HandleFactory&  GetHandles          () { return this->m_handles; }
	USThreadPool&   GetThreadPool       () { return *this->m_pThreadPool; }
	// The point distance decisions are made from, set before each Update.
	void            SetCameraPoint      ( const USMetaVec3D < float >& vPoint ) { this->m_vCameraPoint = vPoint; }
	void            Update              ( float fDt );

	ParticleManager ( const ParticleManager& ) = delete;
	ParticleManager& operator = ( const ParticleManager& ) = delete;
};

extern ParticleManager* g_pParticleManager;

#endif
