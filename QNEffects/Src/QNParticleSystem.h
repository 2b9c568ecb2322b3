#ifndef QN_PARTICLE_SYSTEM_H
#define QN_PARTICLE_SYSTEM_H

#include "QNEffects/Src/Core/HandleFactory.h"
#include "QNEffects/Src/ParticleVertex.h"
#include "QNEffects/Src/QNParticleSystemBase.h"
#include "kgecore/gfx/KGEDrawTimeResource.h"
#include "kgecore/scene/KGEProp.h"
#include "uslscore/math/USMatrix4x4.h"

#include <atomic>

class KGEMaterial;
class KGEVertexFormat;
class QNParticleSystemData;

//================================================================//
// QNParticleSystem
//================================================================//
// One particle effect in the scene: a prop that a script puts into a layer,
// binds to a parameter set and starts. The particle manager owns the
// simulated instance; the system holds its handle and, once a frame, hands
// it the prop's transform (in particle units, world units / 300), goal and
// scale, starts and stops it, publishes its world bounds and computes the
// frame's fade. As a GPU resource it owns the CPU block of its particle
// vertices (four of 80 bytes a particle, filled on a pool worker before the
// frame is drawn) and the element buffer of their quads, and draws every
// live particle with one indexed draw through the set's material, whose
// shader expands the quads.
//
// The parameter set stays alive while an instance made from it lives: a
// system that lets go of a live instance (a second initParticleSystem, its
// own end) posts a kill for it and leaves the set with QNEffects until the
// manager has deleted it.
//
// The draw settles the frame's fill ticket before it fills: a fill still
// queued is taken back and the draw fills, one running is waited for.
// Binding a set while fills are out settles every system's fill first,
// since a new instance may grow the handle table the jobs look instances
// up in.
class QNParticleSystem :
	public KGEProp,
	public KGEDrawTimeResource,
	public QNParticleSystemBase {
public:

	// Particle units per world unit, and back.
	static constexpr float kfWorldToParticle    = 0.0033333334f;
	static constexpr float kfParticleToWorld    = 300.0f;
	static constexpr u32 kuIndicesPerParticle   = 6;

	enum : u32 {
		FLAG_DATA_RESTARTED     = 0x001,    // restarted for the set's current change
		FLAG_MATERIAL_DIRTY     = 0x002,    // permutation and set-wide values to rebuild
		FLAG_TRANSFORM_READY    = 0x004,    // the node updated at least once
		FLAG_START_PENDING      = 0x008,
		FLAG_STARTED            = 0x010,
		FLAG_STOP_IMMEDIATE     = 0x020,
		FLAG_INDICES_BUILT      = 0x080,    // the element buffer fits mMaxParticleCount
		FLAG_VERTICES_FILLED    = 0x100,    // the block holds this frame's particles
	};

private:

	KGELuaSharedPtr < QNParticleSystemData >    mSystemData;
	Handle                                      mInstance;
	u32                                         mMaxParticleCount = 0;
	ParticleVertexRecord*                       mVertices = nullptr;
	u32                                         mIndexBuffer = 0;
	USMetaVec3D < float >                       mOffset { 0.0f, 0.0f, 0.0f };       // world units
	USMetaVec3D < float >                       mOffsetRot { 0.0f, 0.0f, 0.0f };    // degrees
	KGELuaSharedPtr < KGETransform >            mTarget;
	USMetaVec3D < float >                       mTargetOffset { 0.0f, 0.0f, 0.0f };
	float                                       mScaleFactor = 1.0f;
	USMetaVec3D < float >                       mWorldScale { 1.0f, 1.0f, 1.0f };
	USMetaVec3D < float >                       mCameraPos { 0.0f, 0.0f, 0.0f };    // world units
	USMatrix4x4                                 mViewProj;
	float                                       mIntensity = 1.0f;
	std::atomic < u32 >                         mSystemFlags { 0 };
	bool                                        mReportedDeck = false;

	//----------------------------------------------------------------//
	void            ClearFlags              ( u32 flags ) { this->mSystemFlags.fetch_and ( ~flags, std::memory_order_acq_rel ); }
	float           ComputeFade             ( const ParticleSystemParams& params, const USMetaVec3D < float >& point ) const;
	bool            CanFill                 ();
	void            DrawParticles           ( KGEGfxDevice& device, ParticleSystemInstance& instance );
	ParticleSystemInstance* FindInstance    () const;
	void            FreeVertices            ();
	// Lets go of the instance, posting a kill while it lives; its set stays
	// with QNEffects until it is gone.
	void            LetGoOfInstance         ();
	void            LoadMaterialValues      ( KGEMaterial& material, const ParticleSystemParams& params );
	void            ReportDeck              ();
	void            SetFlags                ( u32 flags ) { this->mSystemFlags.fetch_or ( flags, std::memory_order_acq_rel ); }
	void            SetPropMaterial         ( KGEMaterial* material );
	void            UpdateInstance          ( ParticleSystemInstance& instance, USMetaVec3D < float >& point );
	static KGEVertexFormat* VertexFormat    ();

	//----------------------------------------------------------------//
	static int      _getWorldBounds         ( lua_State* L );
	static int      _initParticleSystem     ( lua_State* L );
	static int      _isDead                 ( lua_State* L );
	static int      _setGroupName           ( lua_State* L );
	static int      _setOffset              ( lua_State* L );
	static int      _setScaleFactor         ( lua_State* L );
	static int      _setTarget              ( lua_State* L );
	static int      _setTargetOffset        ( lua_State* L );
	static int      _setVisible             ( lua_State* L );
	static int      _start                  ( lua_State* L );
	static int      _stop                   ( lua_State* L );

protected:

	//----------------------------------------------------------------//
	void            DeleteOnGPU             () override;
	void            ForgetGPUHandle         () override;

public:

	KGE_LUA_FACTORY_CLASS ( QNParticleSystem )

	//----------------------------------------------------------------//
	// The permutation flags and switches and the set-wide shader values of
	// the set, written into the material (an enumeration value beyond its
	// names is logged and its switch left out).
	static void     ApplyPermutations       ( KGEMaterial& material, const ParticleSystemParams& params );
	// Particle i's two triangles: corners 0-1-2 and 2-3-0 of its vertices.
	static void     BuildIndices            ( u16* indices, u32 particles );
	// BOUNDS_OK with the instance's bounds in world units (never nearer than
	// 1 unit in front of the camera's z) while it is started and has live
	// particles, else BOUNDS_GLOBAL with the box untouched.
	u32             ComputeWorldBounds      ( USBox& box );
	void            EnsureIndexBuffer       ();
	// Brings the block to this frame's particles; callers made sure that the
	// instance is Playing or Stopping, the prop visible and the intensity
	// above 0.
	void            FillVertices            ();
	const Handle&   GetInstanceHandle       () const { return this->mInstance; }
	float           GetIntensity            () const { return this->mIntensity; }
	u32             GetMaxParticleCount     () const { return this->mMaxParticleCount; }
	u32             GetSystemFlags          () const { return this->mSystemFlags.load ( std::memory_order_acquire ); }
	const ParticleVertexRecord* GetVertices () const { return this->mVertices; }
	const USMetaVec3D < float >& GetWorldScale () const { return this->mWorldScale; }
	bool            IsDead                  () const;
	void            ReleaseGraphics         ();
	// Binds the set (null keeps the bound one) and makes or rebuilds the
	// instance.
	void            SetSystemData           ( QNParticleSystemData* data );
	void            Start                   ();
	void            Stop                    ( bool immediate );

	bool            ApplyState              () override;
	void            AsyncBufferUpdate       () override;
	void            Draw                    ( s32 subPrimID ) override;
	bool            DrawsDeckItem           () const override { return false; }
	const char*     GetDebugName            () const override;
	u32             GetPropBounds           ( USBox& bounds ) override;
	void            OnDepNodeUpdate         () override;
	void            Update                  ( float fStep ) override;

	void            RegisterClassTable      ( KGELuaState& state ) override;
	void            RegisterInterfaceTable  ( KGELuaState& state ) override;

	                QNParticleSystem        ();
	                ~QNParticleSystem       () override;
};

#endif
