// The vertex batcher against plain code doing the same work, in one run:
// N sprite quads written through the batcher (CPU vertex transform off, then
// on) against a plain copy of the same bytes with one draw per 32 KB, and
// the GL calls the device issues per sprite when nothing but the sprites
// changes (target: none beyond the draws). GL is the test recorder, so only
// the engine's own work is timed.

#include "RatioReporter.h"
#include "kgecore/gfx/KGEGfxDevice.h"
#include "kgecore/gfx/KGEVertexFormatMgr.h"
#include "support/GLRecorder.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

namespace {

typedef USMetaVec2D < float > Vec2;

const u32 SPRITES = 10000;
const u32 VERTEX_SIZE = 28;
const u32 SPRITE_BYTES = 6 * VERTEX_SIZE;

const Vec2 CORNERS [ 4 ] = {{ -1.0f, 1.0f }, { 1.0f, 1.0f }, { 1.0f, -1.0f }, { -1.0f, -1.0f }};
const Vec2 UVS [ 4 ] = {{ 0.0f, 0.0f }, { 1.0f, 0.0f }, { 1.0f, 1.0f }, { 0.0f, 1.0f }};

// A context with the device over a recorded 4.5 context, ready to batch quads.
struct Device {
	GLRecorder          mGL;
	KGEGlobals*         mContext = KGEGlobalsRegistry::Create ();
	KGEGfxDevice*       mDevice = KGEGlobals::GetOrCreate < KGEGfxDevice >();

	explicit Device ( bool transform ) {
		KGEGlobals::GetOrCreate < KGEVertexFormatMgr >();
		mDevice->ReadContextCaps ();
		mDevice->SetWindowSize ( 640, 480 );
		if ( transform ) {
			USMatrix4x4 world;
			world.Ident ();
			world.m [ 12 ] = 0.5f;
			mDevice->SetCPUVertexFrames ( KGEGfxDevice::VTX_FRAME_MODEL, KGEGfxDevice::VTX_FRAME_WORLD );
			mDevice->SetVertexTransform ( KGEGfxDevice::VTX_WORLD, world );
		}
		mDevice->UseVertexFormatPreset ( KGEVertexFormatMgr::XYZWUVC );
		mDevice->BeginPrim ( GL_TRIANGLES );
	}
	~Device () { KGEGlobalsRegistry::Delete ( mContext ); }

	void WriteSprites ( u32 count ) {
		for ( u32 i = 0; i < count; ++i ) {
			mDevice->GetBatch ().WriteQuad ({ CORNERS, UVS });
		}
		mDevice->Flush ();
	}
};

//----------------------------------------------------------------//
void Batcher ( benchmark::State& state, bool transform ) {
	Device device ( transform );
	for ( auto _ : state ) {
		device.WriteSprites ( SPRITES );
		device.mGL.Clear ();
	}
	state.SetItemsProcessed ( state.iterations () * SPRITES );
}

void BatcherPlain ( benchmark::State& state ) { Batcher ( state, false ); }
void BatcherCPUTransform ( benchmark::State& state ) { Batcher ( state, true ); }

//----------------------------------------------------------------//
// The same bytes copied into a 32 KB buffer, drawn whenever it is full.
void PlainCopy ( benchmark::State& state ) {
	GLRecorder gl;
	std::vector < u8 > sprite ( SPRITE_BYTES, 0x3f );
	std::vector < u8 > batch ( KGEGfxBatch::SIZE );
	for ( auto _ : state ) {
		u32 top = 0;
		for ( u32 i = 0; i < SPRITES; ++i ) {
			if ( top + SPRITE_BYTES > batch.size ()) {
				g_kgeGL.DrawArrays ( GL_TRIANGLES, 0, ( GLsizei )( top / VERTEX_SIZE ));
				top = 0;
			}
			memcpy ( batch.data () + top, sprite.data (), SPRITE_BYTES );
			top += SPRITE_BYTES;
		}
		g_kgeGL.DrawArrays ( GL_TRIANGLES, 0, ( GLsizei )( top / VERTEX_SIZE ));
		benchmark::DoNotOptimize ( batch.data ());
		gl.Clear ();
	}
	state.SetItemsProcessed ( state.iterations () * SPRITES );
}

//----------------------------------------------------------------//
void PrintCallsPerSprite () {
	Device device ( false );
	device.WriteSprites ( SPRITES );
	device.mGL.Clear ();
	device.WriteSprites ( SPRITES );
	double draws = ( double )device.mGL.Count ( "DrawArrays" );
	double others = ( double )device.mGL.All ().size () - draws;
	printf ( "draws per sprite: %.4f\n", draws / SPRITES );
	printf ( "GL calls per same-state sprite beyond the draws: %.4f\n", others / SPRITES );
}

BENCHMARK ( BatcherPlain );
BENCHMARK ( BatcherCPUTransform );
BENCHMARK ( PlainCopy );

} // namespace

int main ( int argc, char** argv ) {
	benchmark::Initialize ( &argc, argv );
	RatioReporter reporter;
	benchmark::RunSpecifiedBenchmarks ( &reporter );

	reporter.PrintRatio ( "batcher / plain copy time ratio", "BatcherPlain", "PlainCopy" );
	reporter.PrintRatio ( "batcher with CPU transform / plain copy time ratio", "BatcherCPUTransform", "PlainCopy" );
	PrintCallsPerSprite ();
	return 0;
}
