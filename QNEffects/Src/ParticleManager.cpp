#include "QNEffects/Inc/ParticleManager.h"

ParticleManager* g_pParticleManager = nullptr;

//================================================================//
// ParticleManager
//================================================================//

//----------------------------------------------------------------//
bool ParticleManager::Create ( USThreadPool& rThreadPool ) {
	KGE_ASSERT ( !g_pParticleManager );
	if ( g_pParticleManager ) return false;
	g_pParticleManager = new ParticleManager ( rThreadPool );
	return true;
}

//----------------------------------------------------------------//
void ParticleManager::Destroy () {
	delete g_pParticleManager;
	g_pParticleManager = nullptr;
}

//----------------------------------------------------------------//
void ParticleManager::DestroyAllInstances () {
	this->LockList ();
	this->UnlockList ();
}

//----------------------------------------------------------------//
void ParticleManager::LockList () {
	this->m_listLock.Wait ( USSemaphore::INFINITE_WAIT );
}

//----------------------------------------------------------------//
ParticleManager::ParticleManager ( USThreadPool& rThreadPool ) :
	m_vCameraPoint { 0.0f, 0.0f, 0.0f },
	m_handles ( kuHandleAllocTag ),
	m_pThreadPool ( &rThreadPool ) {

	this->m_listLock.Signal ( 1 );
}

//----------------------------------------------------------------//
ParticleManager::~ParticleManager () {
	this->DestroyAllInstances ();
}

//----------------------------------------------------------------//
void ParticleManager::UnlockList () {
	this->m_listLock.Signal ( 1 );
}

//----------------------------------------------------------------//
void ParticleManager::Update ( float ) {
	this->LockList ();
	this->UnlockList ();
}
