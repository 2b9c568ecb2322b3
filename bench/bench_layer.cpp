// Sprites drawn by a layer against a raw loop drawing the same quads, in one
// run, in a 256 x 256 window (a display is needed: run it under Xvfb).
//
// Engine: N props sharing one single-quad deck and its texture, in one
// layer's partition; each frame every prop moves, the node updates re-file
// them, and the render manager draws the frame (layer culling, sorting,
// drawing through the batcher).
// Raw: each frame the same N moving quads are written into a client array
// with the same vertex layout and drawn with the same built-in program, one
// glDrawArrays per 32 KB.
// Both blend as props do by default and end each frame with glFinish.
// Printed, as medians over interleaved rounds: the raw loop's wall-clock time
// over the engine's, that is the engine's frame rate as a share of the raw
// loop's (target at 10,000 sprites: at least 0.7), and the same for the main
// thread's CPU time alone, which a loaded machine stretches less.

#include "RatioReporter.h"
#include "aku/AKU.h"
#include "kgecore/gfx/KGEGfxDevice.h"
#include "kgecore/gfx/KGERenderState.h"
#include "kgecore/gfx/KGEShaderMgr.h"
#include "kgecore/gfx/KGEVertexFormatMgr.h"
#include "kgecore/lua/KGELuaState.h"
#include "kgecore/scene/KGEProp.h"
#include "kgecore/scene/KGERenderMgr.h"
#include "kgecore/sim/KGENodeMgr.h"

#include <GL/freeglut.h>
#include <X11/Xlib.h>
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

namespace {

const int WINDOW_SIDE = 256;
const float SPRITE_SIZE = 8.0f;
const u32 BATCH_BYTES = 32768;

struct Vertex {
	float   mX, mY, mZ, mW;
	float   mU, mV;
	u32     mColor;
};

//----------------------------------------------------------------//
// Where sprite i is in frame t: a circle of its own, in window units
// centred on the origin.
void SpritePosition ( u32 i, u32 t, float& x, float& y ) {
	float phase = ( float )i * 0.37f + ( float )t * 0.05f;
	float radius = 20.0f + ( float )( i % 100 );
	x = cosf ( phase ) * radius;
	y = sinf ( phase ) * radius;
}

//----------------------------------------------------------------//
// freeglut ends the process without a display, so it is probed first and
// kept open.
bool OpenWindow () {
	static Display* probe = getenv ( "DISPLAY" ) ? XOpenDisplay ( nullptr ) : nullptr;
	static bool opened = false;
	if ( opened || !probe ) return opened;
	int argc = 1;
	char name [] = "bench_layer";
	char* argv [] = { name, nullptr };
	glutInit ( &argc, argv );
	glutInitDisplayMode ( GLUT_RGBA | GLUT_DOUBLE );
	glutInitWindowSize ( WINDOW_SIDE, WINDOW_SIDE );
	glutCreateWindow ( name );
	opened = true;
	return true;
}

//================================================================//
// Scene
//================================================================//
// An engine context drawing into the window: one layer whose viewport is
// the window, one unit a pixel, and the sprites in its partition.
struct Scene {

	int                     mContext = AKUCreateContext ();
	std::vector < KGEProp* > mProps;

	explicit Scene ( u32 count ) {

		AKUDetectGfxContext ();
		AKUSetViewSize ( WINDOW_SIDE, WINDOW_SIDE );
		std::string script =
			"local image = KGEImage.new ()\n"
			"image:init ( 16, 16 )\n"
			"image:fillRect ( 0, 0, 16, 16, 1, 0.5, 0.2, 1 )\n"
			"local deck = KGEGfxQuad2D.new ()\n"
			"deck:setTexture ( image )\n"
			"deck:setRect ( -4, -4, 4, 4 )\n"
			"local viewport = KGEViewport.new ()\n"
			"viewport:setSize ( 256, 256 )\n"
			"viewport:setScale ( 256, 256 )\n"
			"local layer = KGELayer.new ()\n"
			"layer:setViewport ( viewport )\n"
			"local partition = KGEPartition.new ()\n"
			"partition:reserveLevels ( 1 )\n"
			"partition:setLevel ( 1, 16, 16, 16 )\n"
			"layer:setPartition ( partition )\n"
			"sprites = {}\n"
			"for i = 1, " + std::to_string ( count ) + " do\n"
			"	local prop = KGEProp.new ()\n"
			"	prop:setDeck ( deck )\n"
			"	layer:insertProp ( prop )\n"
			"	sprites [ i ] = prop\n"
			"end\n"
			"KGERenderMgr.setRenderTable ({ layer })\n";
		AKURunString ( script.c_str ());

		KGELuaState state ( AKUGetLuaState ());
		lua_getglobal ( state, "sprites" );
		for ( u32 i = 1; i <= count; ++i ) {
			lua_rawgeti ( state, -1, ( int )i );
			mProps.push_back ( state.GetObjectArg < KGEProp >( -1, false ));
			lua_pop ( state, 1 );
		}
		lua_pop ( state, 1 );

		// the first frame builds what later ones reuse (shaders, caches,
		// buffer capacity), so that a single measured frame is a steady one
		this->Frame ( 0 );
	}

	~Scene () {
		AKUDeleteContext ( mContext );
	}

	void Frame ( u32 t ) {
		for ( u32 i = 0; i < mProps.size (); ++i ) {
			float x, y;
			SpritePosition ( i, t, x, y );
			mProps [ i ]->SetLoc ( x, y, 0.0f );
			mProps [ i ]->ScheduleUpdate ();
		}
		KGEGlobals::Get < KGENodeMgr >()->OnUpdate ();
		KGERenderMgr::Get ()->Render ();
		glFinish ();
	}
};

//----------------------------------------------------------------//
void Engine ( benchmark::State& state, u32 count ) {
	if ( !OpenWindow ()) {
		state.SkipWithError ( "no display" );
		return;
	}
	Scene scene ( count );
	u32 t = 1;
	for ( auto _ : state ) {
		scene.Frame ( t++ );
	}
	state.SetItemsProcessed ( state.iterations () * count );
}

//================================================================//
// Raw
//================================================================//

//----------------------------------------------------------------//
// The same quads in clip space, six vertices each, written into one 32 KB
// client array and drawn whenever it is full, with the program, vertex
// layout and texture bound once by the engine's device.
void Raw ( benchmark::State& state, u32 count ) {
	if ( !OpenWindow ()) {
		state.SkipWithError ( "no display" );
		return;
	}
	int context = AKUCreateContext ();
	AKUDetectGfxContext ();
	AKUSetViewSize ( WINDOW_SIDE, WINDOW_SIDE );
	AKURunString (
		"local image = KGEImage.new ()\n"
		"image:init ( 16, 16 )\n"
		"image:fillRect ( 0, 0, 16, 16, 1, 0.5, 0.2, 1 )\n"
		"texture = KGEGfxQuad2D.new ():setTexture ( image )\n"
	);
	KGELuaState lua ( AKUGetLuaState ());
	lua_getglobal ( lua, "texture" );
	KGEGfxResource* texture = lua.GetObjectArg < KGEGfxResource >( -1, false );
	lua_pop ( lua, 1 );

	std::vector < Vertex > vertices ( BATCH_BYTES / sizeof ( Vertex ));
	const u32 batchQuads = ( u32 )vertices.size () / 6;

	KGEGfxDevice& device = *KGEGfxDevice::Find ();
	device.SetDefaultView ();
	device.ResetState ();
	device.SetVertexTransformIdentity ( KGEGfxDevice::VTX_VIEW );
	device.SetVertexTransformIdentity ( KGEGfxDevice::VTX_PROJ );
	device.UseBuiltInShader ( KGEShaderMgr::DECK2D_SHADER );
	device.SetTexture ( texture );
	// the props' blend mode (the default one), so both draw the same pixels
	device.SetBlendMode ( KGEBlendFactors ());
	device.SetVertexFormat ( &KGEVertexFormatMgr::Find ()->GetPreset ( KGEVertexFormatMgr::XYZWUVC ), vertices.data (), false );

	const float half = SPRITE_SIZE * 0.5f;
	const float scale = 2.0f / ( float )WINDOW_SIDE;
	const float corners [ 6 ][ 4 ] = {{ -1, 1, 0, 0 }, { 1, 1, 1, 0 }, { 1, -1, 1, 1 }, { -1, 1, 0, 0 }, { 1, -1, 1, 1 }, { -1, -1, 0, 1 }};

	u32 t = 0;
	for ( auto _ : state ) {
		device.ClearTargets ();
		u32 top = 0;
		for ( u32 i = 0; i < count; ++i ) {
			float x, y;
			SpritePosition ( i, t, x, y );
			for ( const auto& corner : corners ) {
				vertices [ top++ ] = {( x + corner [ 0 ] * half ) * scale, ( y + corner [ 1 ] * half ) * scale, 0.0f, 1.0f, corner [ 2 ], corner [ 3 ], 0xffffffff };
			}
			if (( top / 6 == batchQuads ) || ( i + 1 == count )) {
				KGERenderState::ApplyPending ();
				glDrawArrays ( GL_TRIANGLES, 0, ( GLsizei )top );
				top = 0;
			}
		}
		glFinish ();
		++t;
	}
	state.SetItemsProcessed ( state.iterations () * count );
	AKUDeleteContext ( context );
}

//----------------------------------------------------------------//
// The kernel's transparent huge page mode (the bracketed word), on which
// the ratio depends: "always" on a stock Debian 12 kernel, "madvise" on some
// virtual machines, where only GLIBC_TUNABLES=glibc.malloc.hugetlb=1 gives
// the heap huge pages.
std::string HugePageMode () {
	std::ifstream file ( "/sys/kernel/mm/transparent_hugepage/enabled" );
	std::string line;
	std::getline ( file, line );
	size_t open = line.find ( '[' );
	size_t close = line.find ( ']', open );
	return ( close == std::string::npos ) ? "unknown" : line.substr ( open + 1, close - open - 1 );
}

const int ROUNDS = 5;
const u32 SPRITE_COUNTS [] = { 1000, 10000 };

//----------------------------------------------------------------//
// The two sides alternate, round after round, so that a change in the load
// of a shared machine stretches both alike; the ratios are medians over the
// rounds.
void RegisterRounds () {
	for ( int round = 1; round <= ROUNDS; ++round ) {
		for ( u32 count : SPRITE_COUNTS ) {
			std::string suffix = "/" + std::to_string ( count ) + "/round:" + std::to_string ( round );
			benchmark::RegisterBenchmark (( "Engine" + suffix ).c_str (), Engine, count )->Unit ( benchmark::kMillisecond );
			benchmark::RegisterBenchmark (( "Raw" + suffix ).c_str (), Raw, count )->Unit ( benchmark::kMillisecond );
		}
	}
}

} // namespace

int main ( int argc, char** argv ) {
	RegisterRounds ();
	benchmark::Initialize ( &argc, argv );
	RatioReporter reporter;
	benchmark::RunSpecifiedBenchmarks ( &reporter );

	// the frame rate ratio counts the wait for the software renderer's
	// threads; the CPU ratio is the main thread's share alone
	reporter.PrintMedianRatio ( "engine / raw frame rate, 1,000 sprites", "Raw/1000", "Engine/1000", false );
	reporter.PrintMedianRatio ( "engine / raw frame rate, 10,000 sprites (target >= 0.7)", "Raw/10000", "Engine/10000", false );
	reporter.PrintMedianRatio ( "engine / raw main-thread CPU speed, 1,000 sprites", "Raw/1000", "Engine/1000" );
	reporter.PrintMedianRatio ( "engine / raw main-thread CPU speed, 10,000 sprites", "Raw/10000", "Engine/10000" );
	const char* tunables = getenv ( "GLIBC_TUNABLES" );
	printf ( "transparent huge pages: %s; GLIBC_TUNABLES: %s\n", HugePageMode ().c_str (), tunables ? tunables : "(unset)" );
	return 0;
}
