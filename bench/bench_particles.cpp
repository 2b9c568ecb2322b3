// Particle simulation at 100,000 live particles in 50 instances: the
// manager's update on the thread pool against the same instances stepped
// on the main thread (particles per millisecond, and the speed-up as a
// share of linear over the pool's workers); and the four-wide integration
// against the particle-by-particle loop over one block. Then the engine's own
// particle system at 10,000 live particles, stepped and drawn frame by frame
// in a 256 x 256 window (a display is needed: run it under Xvfb).

#include "BenchWindow.h"
#include "QNEffects/ParticleIntegrationReference.h"
#include "RatioReporter.h"

#include "aku/AKU.h"
#include "kgecore/lua/KGELuaState.h"
#include "kgecore/node/KGENodeMgr.h"
#include "kgecore/particles/KGEParticleSystem.h"
#include "kgecore/particles/KGEParticleTimedEmitter.h"
#include "kgecore/scene/KGERenderMgr.h"

#include "QNEffects/Inc/ParticleManager.h"
#include "QNEffects/Inc/QNParticleSystemData.h"
#include "uslscore/thread/USThreadPool.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr u32 kuInstances       = 50;
constexpr float kfFrame         = 1.0f / 60.0f;
constexpr u32 kuBlockParticles  = 5000;

//----------------------------------------------------------------//
// 1000 particles a second living 2 s: 2000 live per instance at rest.
ParticleSystemParams& SteadyEffect () {
	static ParticleSystemParams params;
	static bool sBuilt = false;
	if ( !sBuilt ) {
		params.m_emitterDuration = QNParticleSystemData::kDURATION_Infinite;
		params.m_duration = 1.0f;
		params.m_rate = AttributeCurve ( 1000.0f );
		params.m_lifetime = AttributeCurve ( 2.0f );
		params.m_initialSpeed = AttributeCurve ( 1.0f );
		params.m_directionCone.Init ( 0.0f, 45.0f );
		params.m_globalForceZ = AttributeCurve ( -1.0f );
		params.m_globalDragX = AttributeCurve ( 0.1f );
		params.m_size = AttributeCurve ({ 1.0f, 3.0f }, { 0.5f, 0.5f });
		params.m_yScaleFactor = AttributeCurve ( 1.0f );
		params.m_rotationSpeed = AttributeCurve ( 30.0f );
		params.Refresh ();
		sBuilt = true;
	}
	return params;
}

//----------------------------------------------------------------//
USThreadPool& Pool () {
	static USThreadPool pool ( USThreadPool::GetWorkerCount ( USThreadPool::GetProcessorCount ()), "Particles", false );
	return pool;
}

//----------------------------------------------------------------//
// The manager with 50 started instances brought to their steady count.
u32 SteadyScene () {
	if ( !g_pParticleManager ) {
		ParticleManager::Create ( Pool ());
		Quaternion identity;
		identity.SetIdentity ();
		for ( u32 i = 0; i < kuInstances; ++i ) {
			Handle h = g_pParticleManager->CreateInstance ( &SteadyEffect (), {( float )i, 0.0f, 0.0f }, identity, { 0.0f, 0.0f, 0.0f }, identity, 0, 0.0f, 1.0f );
			g_pParticleManager->GetInstance ( h )->Start ();
		}
		for ( u32 frame = 0; frame < 150; ++frame ) {
			g_pParticleManager->Update ( kfFrame );
		}
	}
	u32 uLive = 0;
	for ( HandleFactory::Iterator it = g_pParticleManager->GetHandles ().begin (); it != g_pParticleManager->GetHandles ().end (); ++it ) {
		uLive += static_cast < ParticleSystemInstance* >( it.GetObject ())->m_activeParticles;
	}
	return uLive;
}

// The live particles the frames were measured at.
u32 sFrameLive = 0;

//----------------------------------------------------------------//
void Frames ( benchmark::State& state, bool bThreaded ) {
	u32 uLive = SteadyScene ();
	sFrameLive = uLive;
	g_bThreadedParticleUpdate = bThreaded;
	for ( auto _ : state ) {
		g_pParticleManager->Update ( kfFrame );
	}
	g_bThreadedParticleUpdate = true;
	state.SetItemsProcessed ( state.iterations () * uLive );
	state.counters [ "live" ] = uLive;
}

void SerialFrames ( benchmark::State& state ) { Frames ( state, false ); }
void PoolFrames ( benchmark::State& state ) { Frames ( state, true ); }

//================================================================//
// Block
//================================================================//
// One instance's block of long-lived particles, so nothing dies however
// many times it is integrated.
struct Block {

	ParticleSystemInstance*     mInstance;

	Block () {
		SteadyScene ();
		static ParticleSystemParams params = SteadyEffect ();
		params.m_emitterDuration = QNParticleSystemData::kDURATION_Burst;
		params.m_rate = AttributeCurve (( float )kuBlockParticles );
		params.m_lifetime = AttributeCurve ( 1e9f );
		params.Refresh ();
		Quaternion identity;
		identity.SetIdentity ();
		Handle h = g_pParticleManager->CreateInstance ( &params, { 0.0f, 0.0f, 0.0f }, identity, { 0.0f, 0.0f, 0.0f }, identity, 0, 0.0f, 1.0f );
		this->mInstance = g_pParticleManager->GetInstance ( h );
		this->mInstance->Start ();
		RandomRing ring = { ParticleSystemInstance::sm_varianceScaleLut, 128, 0 };
		this->mInstance->StepParticles ( &params, kfFrame, ring, g_pParticleManager->GetNoise ());
	}
};

//----------------------------------------------------------------//
void LanePass ( ParticleSystemInstance& instance ) {
	instance.IntegrateParticles ( *instance.m_systemData, instance.m_particleState, 1e-6f );
}

//----------------------------------------------------------------//
void ScalarPass ( ParticleSystemInstance& instance ) {
	AABB bounds;
	benchmark::DoNotOptimize ( IntegrateReference ( instance, *instance.m_systemData, instance.m_particleState, 1e-6f, bounds ));
}

//----------------------------------------------------------------//
void Integration ( benchmark::State& state, void ( *pass )( ParticleSystemInstance& )) {
	static Block block;
	ParticleSystemInstance& instance = *block.mInstance;
	for ( auto _ : state ) {
		pass ( instance );
	}
	state.SetItemsProcessed ( state.iterations () * instance.m_activeParticles );
}

void LaneIntegration ( benchmark::State& state ) { Integration ( state, LanePass ); }
void ScalarIntegration ( benchmark::State& state ) { Integration ( state, ScalarPass ); }

//----------------------------------------------------------------//
// The callgrind script counts the instructions of this function alone.
__attribute__(( noinline )) void CountedRun ( void ( *pass )( ParticleSystemInstance& ), ParticleSystemInstance& instance ) {
	pass ( instance );
}

//----------------------------------------------------------------//
int Count ( const char* pSide, int iRuns ) {
	void ( *pass )( ParticleSystemInstance& ) = strcmp ( pSide, "LaneIntegration" ) == 0 ? LanePass : strcmp ( pSide, "ScalarIntegration" ) == 0 ? ScalarPass : nullptr;
	if ( !pass ) {
		fprintf ( stderr, "unknown side %s\n", pSide );
		return 1;
	}
	Block block;
	for ( int i = 0; i < iRuns; ++i ) {
		CountedRun ( pass, *block.mInstance );
	}
	printf ( "items %u\n", block.mInstance->m_activeParticles * iRuns );
	return 0;
}

//================================================================//
// EngineParticles
//================================================================//
// The engine's particle system as a game sets it up: a timed emitter
// bursting kuEngineParticles / 120 particles every step of 1 ms, each living
// 120 steps under gravity, one 8 x 8 sprite each whose colour a render
// script eases over the life. A frame is one step of the emitter and the
// system, the node update, then the render manager's frame.
constexpr u32 kuEngineParticles = 10000;
constexpr int kiEngineWindow = 256;
constexpr float kfEngineStep = 0.001f;

struct EngineParticleScene {

	int                         mContext = AKUCreateContext ();
	KGEParticleSystem*          mSystem = nullptr;
	KGEParticleTimedEmitter*    mEmitter = nullptr;

	EngineParticleScene () {
		AKUDetectGfxContext ();
		AKUSetViewSize ( kiEngineWindow, kiEngineWindow );
		std::string script =
			"local N, K = " + std::to_string ( kuEngineParticles ) + ", ( 1 / 60 ) / 0.001\n"
			"local image = KGEImage.new ()\n"
			"image:init ( 8, 8 )\n"
			"image:fillRect ( 0, 0, 8, 8, 1, 1, 1, 1 )\n"
			"local deck = KGEGfxQuad2D.new ()\n"
			"deck:setTexture ( image )\n"
			"deck:setRect ( -4, -4, 4, 4 )\n"
			"local S = KGEParticleScript\n"
			"local render = S.new ()\n"
			"render:sprite ()\n"
			"render:ease ( S.SPRITE_GREEN, S.packConst ( 0.9 ), S.packConst ( 0.2 ), KGEEaseType.LINEAR )\n"
			"render:ease ( S.SPRITE_BLUE, S.packConst ( 0.3 ), S.packConst ( 0 ), KGEEaseType.LINEAR )\n"
			"render:ease ( S.SPRITE_OPACITY, S.packConst ( 1 ), S.packConst ( 0 ), KGEEaseType.LINEAR )\n"
			"local gravity = KGEParticleForce.new ()\n"
			"gravity:initLinear ( 0, -30 * K * K )\n"
			"gravity:setType ( KGEParticleForce.GRAVITY )\n"
			"local state = KGEParticleState.new ()\n"
			"state:setTerm ( 0.12 )\n"
			"state:pushForce ( gravity )\n"
			"state:setRenderScript ( render )\n"
			"system = KGEParticleSystem.new ()\n"
			"system:reserveParticles ( N + 2000, 0 )\n"
			"system:reserveSprites ( N + 2000 )\n"
			"system:reserveStates ( 1 )\n"
			"system:setState ( 1, state )\n"
			"system:setDeck ( deck )\n"
			"emitter = KGEParticleTimedEmitter.new ()\n"
			"emitter:setSystem ( system )\n"
			"emitter:setFrequency ( 0.001 )\n"
			"emitter:setEmission ( N / 120 )\n"
			"emitter:setMagnitude ( 40 * K, 120 * K )\n"
			"emitter:setAngle ( 0, 360 )\n"
			"local viewport = KGEViewport.new ()\n"
			"viewport:setSize ( 256, 256 )\n"
			"viewport:setScale ( 256, 256 )\n"
			"local layer = KGELayer.new ()\n"
			"layer:setViewport ( viewport )\n"
			"layer:insertProp ( system )\n"
			"KGERenderMgr.setRenderTable ({ layer })\n";
		AKURunString ( script.c_str ());

		KGELuaState state ( AKUGetLuaState ());
		lua_getglobal ( state, "system" );
		mSystem = state.GetObjectArg < KGEParticleSystem >( -1, false );
		lua_getglobal ( state, "emitter" );
		mEmitter = state.GetObjectArg < KGEParticleTimedEmitter >( -1, false );
		lua_pop ( state, 2 );

		// past a particle's life, so that the live count is steady
		for ( u32 i = 0; i < 130; ++i ) {
			this->Frame ();
		}
	}

	~EngineParticleScene () { AKUDeleteContext ( mContext ); }

	void Frame () {
		mEmitter->OnUpdate ( kfEngineStep );
		mSystem->OnUpdate ( kfEngineStep );
		KGEGlobals::Get < KGENodeMgr >()->OnUpdate ();
		KGERenderMgr::Get ()->Render ();
		glFinish ();
	}

	u32 CountLive () const {
		u32 live = 0;
		for ( const KGEParticleSystem::ParticleRecord* particle = mSystem->GetOldestParticle (); particle; particle = particle->mNext ) {
			++live;
		}
		return live;
	}
};

// The live particles the engine's frames were measured at.
u32 sEngineLive = 0;

//----------------------------------------------------------------//
// A steady frame of the scene: the one function callgrind counts.
__attribute__ (( noinline )) void EngineParticleFrame ( EngineParticleScene& scene ) {
	scene.Frame ();
}

//----------------------------------------------------------------//
void EngineParticles ( benchmark::State& state ) {
	if ( !OpenBenchWindow ( "bench_particles", kiEngineWindow )) {
		state.SkipWithError ( "no display" );
		return;
	}
	static EngineParticleScene scene;
	for ( auto _ : state ) {
		EngineParticleFrame ( scene );
	}
	sEngineLive = scene.CountLive ();
	state.SetItemsProcessed ( state.iterations () * sEngineLive );
}

constexpr int kiRounds = 5;

//----------------------------------------------------------------//
// Each side once per round, the sides alternating within a round, so a
// machine whose load changes stretches both sides of a round alike.
void RegisterRounds ( const char* pFirst, void ( *first )( benchmark::State& ), const char* pSecond, void ( *second )( benchmark::State& ), benchmark::TimeUnit unit ) {
	for ( int round = 1; round <= kiRounds; ++round ) {
		std::string suffix = "/round:" + std::to_string ( round );
		benchmark::RegisterBenchmark (( pFirst + suffix ).c_str (), first )->Unit ( unit );
		benchmark::RegisterBenchmark (( pSecond + suffix ).c_str (), second )->Unit ( unit );
	}
}

//----------------------------------------------------------------//
// The median over the rounds of a side's wall-clock milliseconds.
double MedianMilliseconds ( RatioReporter& reporter, const char* pSide ) {
	std::vector < double > times;
	for ( int round = 1; round <= kiRounds; ++round ) {
		times.push_back ( reporter.mTimes [ pSide + std::string ( "/round:" ) + std::to_string ( round )]);
	}
	std::sort ( times.begin (), times.end ());
	return times [ times.size () / 2 ];
}

} // namespace

int main ( int argc, char** argv ) {

	if ( argc == 4 && strcmp ( argv [ 1 ], "--count" ) == 0 ) {
		return Count ( argv [ 2 ], atoi ( argv [ 3 ]));
	}

	RegisterRounds ( "SerialFrames", SerialFrames, "PoolFrames", PoolFrames, benchmark::kMillisecond );
	RegisterRounds ( "ScalarIntegration", ScalarIntegration, "LaneIntegration", LaneIntegration, benchmark::kMicrosecond );
	benchmark::RegisterBenchmark ( "EngineParticles", EngineParticles )->Unit ( benchmark::kMillisecond );

	benchmark::Initialize ( &argc, argv );
	RatioReporter reporter;
	benchmark::RunSpecifiedBenchmarks ( &reporter );

	u32 uWorkers = Pool ().GetThreadCount ();
	double serial = MedianMilliseconds ( reporter, "SerialFrames" );
	double pool = MedianMilliseconds ( reporter, "PoolFrames" );
	printf ( "live particles in %u instances: %u; pool workers: %u\n", kuInstances, sFrameLive, uWorkers );
	if ( serial > 0.0 && pool > 0.0 ) {
		printf ( "particles per ms: serial %.0f, pool %.0f; pool speed-up %.2f = %.2f of linear\n", sFrameLive / serial, sFrameLive / pool, serial / pool, serial / pool / uWorkers );
	}
	// the frames wait on the pool's workers: their wall-clock times count
	reporter.PrintMedianRatio ( "pool speed-up over serial (target 2.50 on 8 idle workers)", "SerialFrames", "PoolFrames", false );
	reporter.PrintMedianRatio ( "lane integration speed-up over the scalar loop (target 2.00)", "ScalarIntegration", "LaneIntegration" );
	if ( sEngineLive ) {
		printf ( "engine particle frames at %u live particles\n", sEngineLive );
	}
	benchmark::Shutdown ();
	return 0;
}
