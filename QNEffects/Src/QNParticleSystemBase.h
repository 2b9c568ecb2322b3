#ifndef QN_PARTICLE_SYSTEM_BASE_H
#define QN_PARTICLE_SYSTEM_BASE_H

#include "uslscore/thread/USThreadPool.h"
#include "uslscore/util/USHashedString.h"
#include "uslscore/util/USLinkedList.h"

class QNEffects;

//================================================================//
// QNParticleSystemBase
//================================================================//
// A particle system as the effects singleton drives it: its place in the
// singleton's list, its intensity group, and the per-frame work the
// singleton asks of it. The particle-system prop derives from it; its
// constructor joins the list (QNEffects::AddParticleSystem) and its
// destructor leaves it first thing (QNEffects::RemoveParticleSystem), which
// waits for the system's pending vertex fill before anything is torn down.
// The fill is the ticket's job: the draw takes it back while it is queued
// and fills itself, or waits for the worker that has it.
class QNParticleSystemBase {
private:

	friend class QNEffects;

	USLinkedListNode < QNParticleSystemBase* > mEffectsLink { this };
	QNEffects*          mEffects = nullptr;     // while listed
	USThreadPool::Ticket mFillTicket;           // the frame's vertex fill

protected:

	USHashedString      mGroupName;             // empty: no group
	float               mGroupIntensity = 1.0f;

public:

	//----------------------------------------------------------------//
	// The parameter set's name for diagnostics, or null without one.
	virtual const char*     GetDebugName        () const = 0;
	// Once per frame on the main thread, before the particle manager steps.
	virtual void            Update              ( float fStep ) = 0;
	// The vertex fill, run on a pool worker between the frame's update and
	// the system's draw, unless taken back first.
	virtual void            AsyncBufferUpdate   () = 0;
	// While the frame's fill job may be queued or running: afterwards the
	// job has finished, or has been taken back unrun and the draw fills.
	// Never waits for a queued job to start.
	void                    SettleBufferUpdate  () { this->mFillTicket.Settle (); }

	//----------------------------------------------------------------//
	const USHashedString&   GetGroupName        () const { return this->mGroupName; }
	float                   GetGroupIntensity   () const { return this->mGroupIntensity; }
	bool                    IsListed            () const { return this->mEffects != nullptr; }
	// The group keeps the intensity it has until the new group's is set.
	void                    SetGroupName        ( const USHashedString& name ) { this->mGroupName = name; }
	// Takes the value when the name is this system's group.
	void SetGroupIntensity ( const USHashedString& name, float fValue ) {
		if ( name == this->mGroupName ) {
			this->mGroupIntensity = fValue;
		}
	}

	                        QNParticleSystemBase    () = default;
	                        QNParticleSystemBase    ( const QNParticleSystemBase& ) = delete;
	QNParticleSystemBase&   operator =              ( const QNParticleSystemBase& ) = delete;
	virtual                 ~QNParticleSystemBase   () = default;
};

#endif
