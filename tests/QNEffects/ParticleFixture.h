#ifndef TESTS_QN_EFFECTS_PARTICLE_FIXTURE_H
#define TESTS_QN_EFFECTS_PARTICLE_FIXTURE_H

#include "QNEffects/Inc/ParticleManager.h"
#include "QNEffects/Inc/QNParticleSystemData.h"
#include "uslscore/thread/USThreadPool.h"

#include <gtest/gtest.h>

//================================================================//
// ParticleFixture
//================================================================//
// A particle manager over a pool of its own, and a parameter set for a
// point emitter of constant curves that tests adjust before creating.
class ParticleFixture : public ::testing::Test {
protected:

	USThreadPool            mPool { 2, "Particles", false };
	ParticleSystemParams    mParams;

	//----------------------------------------------------------------//
	// Limited, 1 s, 4 particles a second living 0.5 s each.
	void SetUp () override {
		ASSERT_TRUE ( ParticleManager::Create ( this->mPool ));
		this->mParams.m_duration = 1.0f;
		this->mParams.m_rate = AttributeCurve ( 4.0f );
		this->mParams.m_lifetime = AttributeCurve ( 0.5f );
		this->mParams.Refresh ();
	}

	void TearDown () override {
		ParticleManager::Destroy ();
		g_bThreadedParticleUpdate = true;
	}

	//----------------------------------------------------------------//
	Handle Create ( const Vector3D& position = { 0.0f, 0.0f, 0.0f }) {
		Quaternion identity;
		identity.SetIdentity ();
		return g_pParticleManager->CreateInstance ( &this->mParams, position, identity, { 0.0f, 0.0f, 0.0f }, identity, 0, 0.0f, 1.0f );
	}

	Handle CreateStarted () {
		Handle h = this->Create ();
		Instance ( h )->Start ();
		return h;
	}

	static ParticleSystemInstance* Instance ( const Handle& h ) {
		return g_pParticleManager->GetInstance ( h );
	}
};

#endif
