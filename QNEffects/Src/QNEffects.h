#ifndef QN_EFFECTS_H
#define QN_EFFECTS_H

#include "QNEffects/Src/Core/HandleFactory.h"
#include "QNEffects/Src/GroupIntensityMap.h"
#include "QNEffects/Src/QNParticleSystemBase.h"
#include "kgecore/core/KGEEventSource.h"
#include "kgecore/gfx/KGEVertexFormat.h"
#include "kgecore/lua/KGELuaClass.h"
#include "uslscore/math/USMetaVec3D.h"

#include <vector>

class KGECamera;
class USThreadPool;

//================================================================//
// QNEffects
//================================================================//
// The singleton through which the engine drives the particle effects. Once
// per frame, after the simulation's steps, Update advances the group
// intensity seeks, updates every particle system and then the particle
// manager; before the render table is drawn, UpdateBuffers queues one
// vertex fill per particle system on the simulation's thread pool. While
// gameplay actions are paused nothing moves. Scripts set named group
// intensities, the camera that distance decisions are made from and a time
// scale for every particle.
//
// A fill job that nobody draws has nobody waiting for it: the next update,
// the next round of fills, the end of a particle system and the end of the
// context each run every fill still out that no worker has begun and wait
// for the others, so no job outlives what it reads.
class QNEffects :
	public KGEGlobalsFinalizer,
	public KGEGlobalClass < QNEffects, KGEGlobalEventSource > {
private:

	typedef USLinkedList < QNParticleSystemBase* >::Node SystemNode;

	// A retained set and the instance that still reads it.
	struct HeldSet {
		Handle          mInstance;
		KGELuaObject*   mSet;
	};

	GroupIntensityMap                       mGroupIntensities;
	USLinkedList < QNParticleSystemBase* >  mParticleSystems;      // in creation order
	KGELuaSharedPtr < KGECamera >           mCamera;
	bool                                    mOwnsParticleManager = false;
	std::vector < HeldSet >                 mHeldSets;
	KGEVertexFormat                         mParticleVertexFormat;

	//----------------------------------------------------------------//
	static void     BufferUpdateJob         ( USThreadPool& pool, void* userData );
	static void     OnPostStep              ( void* userData );
	static void     OnPreRender             ( void* userData );
	// Releases the sets whose instances are gone (all of them: every one).
	void            ReleaseHeldSets         ( bool every );
	void            TellSystems             ( const GroupIntensity& intensity );
	// Runs here every fill no worker has begun, and waits for the others.
	void            WaitForBufferUpdates    ();

	//----------------------------------------------------------------//
	template < typename FUNC >
	void ForEachParticleSystem ( FUNC func ) {
		for ( SystemNode* node = this->mParticleSystems.Head (); node; ) {
			SystemNode* next = node->Next ();
			func ( *node->Item ());
			node = next;
		}
	}

	//----------------------------------------------------------------//
	static int      _clearGroupIntensities      ( lua_State* L );
	static int      _debugDisableParticles      ( lua_State* L );
	static int      _debugGetGroupIntensities   ( lua_State* L );
	static int      _debugPrintParticleSystems  ( lua_State* L );
	static int      _seekGroupIntensity         ( lua_State* L );
	static int      _setCamera                  ( lua_State* L );
	static int      _setGlobalTimeScale         ( lua_State* L );
	static int      _setGroupIntensity          ( lua_State* L );
	static int      _stopAllParticleSystems     ( lua_State* L );

public:

	KGE_LUA_SINGLETON_CLASS ( QNEffects )

	//----------------------------------------------------------------//
	// Lists the system and hands it every known group intensity.
	void            AddParticleSystem       ( QNParticleSystemBase& system );
	void            ClearGroupIntensities   () { this->mGroupIntensities.Clear (); }
	// Where the camera's view meets the ground plane z = 0; the origin
	// without a camera, not finite for a view parallel to the plane.
	USMetaVec3D < float > ComputeCameraPoint () const;
	u32             CountParticleSystems    () const { return this->mParticleSystems.Count (); }
	const GroupIntensity* FindGroupIntensity ( const USHashedString& name ) const { return this->mGroupIntensities.Find ( name ); }
	KGECamera*      GetCamera               () const { return this->mCamera.Get (); }
	// The particle vertex: five attributes of four floats, generic indices 0 to 4.
	KGEVertexFormat& GetParticleVertexFormat () { return this->mParticleVertexFormat; }
	u32             CountHeldSets           () const { return ( u32 )this->mHeldSets.size (); }
	// Retains the set until the instance is gone.
	void            HoldWhileAlive          ( const Handle& instance, KGELuaObject& set );
	// Waits for the system's pending fill, then unlists it.
	void            RemoveParticleSystem    ( QNParticleSystemBase& system );
	// Starts a seek of the group to the target; a group never set takes the
	// target at once.
	void            SeekGroupIntensity      ( const USHashedString& name, float fTarget, float fTime );
	void            SetCamera               ( KGECamera* camera );
	// Settles every fill still out (QNParticleSystemBase::SettleBufferUpdate),
	// before the main thread changes what the jobs read: the manager's
	// handle table, a system's handle.
	void            SettleBufferUpdates     ();
	// Settles the group on the value (ending any seek) and tells every system.
	GroupIntensity& SetGroupIntensity       ( const USHashedString& name, float fValue );
	void            StopAllParticleSystems  ();
	void            Update                  ( float fStep );
	void            UpdateBuffers           ();

	void            OnGlobalsFinalize       () override;
	void            RegisterClassTable      ( KGELuaState& state ) override;

	                QNEffects               ();
	                ~QNEffects              () override;
};

// Scales the step of every particle and every group seek (1 at start).
extern float g_fGlobalTimeScale;
// While true no instance is made for new particle data and nothing is
// filled or drawn (false at start).
extern bool g_bDebugDisableParticles;

#endif
