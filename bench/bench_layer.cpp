// Sprites drawn by a layer against a raw loop drawing the same quads, in one
// run, in a 256 x 256 window (a display is needed: run it under Xvfb).
//
// Engine: N props in one layer's partition; each frame every prop moves, the
// node updates re-file them, and the render manager draws the frame (layer
// culling, sorting, drawing through the batcher). Scenes:
//   plain   one single-quad deck and its texture;
//   tint    the same, each prop a colour of its own;
//   atlas   four decks cut from one texture, the props taking them in turn;
//   rotate  the plain scene with every prop turning as it moves.
// Raw: each frame the same N moving quads (coloured, cut and turned as the
// scene's) are written into a client array with the same vertex layout and
// drawn with the same built-in program, one glDrawArrays per 32 KB.
// Both blend as props do by default and end each frame with glFinish.
// Printed, as medians over interleaved rounds: the raw loop's wall-clock time
// over the engine's, that is the engine's frame rate as a share of the raw
// loop's, and the same for the main thread's CPU time alone, which a loaded
// machine stretches less.
//
// Instructions: each measured frame is a function of its own (EngineFrame,
// RawFrame), entered only after the scene's warm-up frame, so callgrind can
// count steady frames alone (docs/engine.md has the command).
// KGE_KEEP_FREED_HEAP=1 has the C allocator keep freed memory, as the host
// offers.

#include "BenchWindow.h"
#include "KeepFreedHeap.h"
#include "RatioReporter.h"
#include "aku/AKU.h"
#include "kgecore/gfx/KGEGfxDevice.h"
#include "kgecore/gfx/KGERenderState.h"
#include "kgecore/gfx/KGEShaderMgr.h"
#include "kgecore/gfx/KGEVertexFormatMgr.h"
#include "kgecore/lua/KGELuaState.h"
#include "kgecore/scene/KGEProp.h"
#include "kgecore/scene/KGERenderMgr.h"
#include "kgecore/node/KGENodeMgr.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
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

enum SceneKind {
	SCENE_PLAIN,
	SCENE_TINT,
	SCENE_ATLAS,
	SCENE_ROTATE,
	TOTAL_SCENES,
};

const char* const SCENE_NAMES [ TOTAL_SCENES ] = { "plain", "tint", "atlas", "rotate" };

//----------------------------------------------------------------//
// Sprite i's colour in the tint scene, each channel 0.5 to 1.
void SpriteColor ( u32 i, float rgba [ 4 ]) {
	rgba [ 0 ] = 0.5f + ( float )( i % 5 ) / 8.0f;
	rgba [ 1 ] = 0.5f + ( float )( i % 3 ) / 4.0f;
	rgba [ 2 ] = 0.5f + ( float )( i % 7 ) / 12.0f;
	rgba [ 3 ] = 1.0f;
}

//----------------------------------------------------------------//
// Sprite i's rotation in frame t, in degrees, in the rotate scene.
float SpriteRotation ( u32 i, u32 t ) {
	return ( float )(( i * 7 + t * 3 ) % 360 );
}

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
bool OpenWindow () {
	return OpenBenchWindow ( "bench_layer", WINDOW_SIDE );
}

//================================================================//
// Scene
//================================================================//
// An engine context drawing into the window: one layer whose viewport is
// the window, one unit a pixel, and the sprites in its partition.
struct Scene {

	int                     mContext = AKUCreateContext ();
	std::vector < KGEProp* > mProps;

	SceneKind               mKind;

	Scene ( SceneKind kind, u32 count ) : mKind ( kind ) {

		AKUDetectGfxContext ();
		AKUSetViewSize ( WINDOW_SIDE, WINDOW_SIDE );
		std::string script =
			"local image = KGEImage.new ()\n"
			"image:init ( 16, 16 )\n"
			"image:fillRect ( 0, 0, 16, 16, 1, 0.5, 0.2, 1 )\n"
			"local decks = {}\n"
			"local texture\n"
			"for i = 1, " + std::string ( kind == SCENE_ATLAS ? "4" : "1" ) + " do\n"
			"	local deck = KGEGfxQuad2D.new ()\n"
			"	texture = deck:setTexture ( texture or image )\n"
			"	deck:setRect ( -4, -4, 4, 4 )\n"
			"	local u, v = (( i - 1 ) % 2 ) / 2, math.floor (( i - 1 ) / 2 ) / 2\n"
			"	if " + std::string ( kind == SCENE_ATLAS ? "true" : "false" ) + " then deck:setUVRect ( u, v + 0.5, u + 0.5, v ) end\n"
			"	decks [ i ] = deck\n"
			"end\n"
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
			"	prop:setDeck ( decks [ 1 + ( i - 1 ) % #decks ])\n"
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

		if ( kind == SCENE_TINT ) {
			for ( u32 i = 0; i < count; ++i ) {
				float rgba [ 4 ];
				SpriteColor ( i, rgba );
				mProps [ i ]->Set ( rgba [ 0 ], rgba [ 1 ], rgba [ 2 ], rgba [ 3 ]);
				mProps [ i ]->ScheduleUpdate ();
			}
		}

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
			if ( mKind == SCENE_ROTATE ) {
				mProps [ i ]->SetRot ( 0.0f, 0.0f, SpriteRotation ( i, t ));
			}
			mProps [ i ]->ScheduleUpdate ();
		}
		KGEGlobals::Get < KGENodeMgr >()->OnUpdate ();
		KGERenderMgr::Get ()->Render ();
		glFinish ();
	}
};

//----------------------------------------------------------------//
// A steady frame of the scene: the one function callgrind counts.
__attribute__ (( noinline )) void EngineFrame ( Scene& scene, u32 t ) {
	scene.Frame ( t );
}

//----------------------------------------------------------------//
void Engine ( benchmark::State& state, SceneKind kind, u32 count ) {
	if ( !OpenWindow ()) {
		state.SkipWithError ( "no display" );
		return;
	}
	Scene scene ( kind, count );
	u32 t = 1;
	for ( auto _ : state ) {
		EngineFrame ( scene, t++ );
	}
	state.SetItemsProcessed ( state.iterations () * count );
}

//================================================================//
// Raw
//================================================================//

//----------------------------------------------------------------//
// The quad's corners as a sprite of the scene writes them: x, y, u, v of
// the six vertices of its two triangles.
struct RawQuad {
	float   mCorners [ 6 ][ 4 ];
};

//----------------------------------------------------------------//
// Sprite i's corners: the plain quad, or, in the atlas scene, its deck's
// quarter of the texture.
RawQuad SpriteQuad ( SceneKind kind, u32 i ) {
	RawQuad quad = {{{ -1, 1, 0, 0 }, { 1, 1, 1, 0 }, { 1, -1, 1, 1 }, { -1, 1, 0, 0 }, { 1, -1, 1, 1 }, { -1, -1, 0, 1 }}};
	if ( kind != SCENE_ATLAS ) return quad;
	const float u = ( float )( i % 2 ) * 0.5f;
	const float v = ( float )(( i % 4 ) / 2 ) * 0.5f;
	for ( auto& corner : quad.mCorners ) {
		corner [ 2 ] = u + corner [ 2 ] * 0.5f;
		corner [ 3 ] = v + corner [ 3 ] * 0.5f;
	}
	return quad;
}

//================================================================//
// RawLoop
//================================================================//
// The same quads in clip space, six vertices each, written into one 32 KB
// client array and drawn whenever it is full, with the program, vertex
// layout and texture bound once by the engine's device.
struct RawLoop {

	SceneKind               mKind;
	u32                     mCount;
	std::vector < Vertex >  mVertices;
	std::vector < u32 >     mColors;
	std::vector < RawQuad > mQuads;

	RawLoop ( SceneKind kind, u32 count ) :
		mKind ( kind ),
		mCount ( count ),
		mVertices ( BATCH_BYTES / sizeof ( Vertex )) {

		for ( u32 i = 0; i < count; ++i ) {
			float rgba [ 4 ] = { 1.0f, 1.0f, 1.0f, 1.0f };
			if ( kind == SCENE_TINT ) {
				SpriteColor ( i, rgba );
			}
			mColors.push_back ( USColorVec ( rgba [ 0 ], rgba [ 1 ], rgba [ 2 ], rgba [ 3 ]).PackRGBA ());
			mQuads.push_back ( SpriteQuad ( kind, i ));
		}
	}

	void Frame ( u32 t ) {
		KGEGfxDevice::Find ()->ClearTargets ();
		if ( mKind == SCENE_ROTATE ) {
			this->WriteSprites < true >( t );
		}
		else {
			this->WriteSprites < false >( t );
		}
		glFinish ();
	}

	// ROTATE: the corners are turned by the sprite's rotation.
	template < bool ROTATE >
	void WriteSprites ( u32 t ) {
		const u32 batchQuads = ( u32 )mVertices.size () / 6;
		const float half = SPRITE_SIZE * 0.5f;
		const float scale = 2.0f / ( float )WINDOW_SIDE;
		u32 top = 0;
		for ( u32 i = 0; i < mCount; ++i ) {
			float x, y;
			SpritePosition ( i, t, x, y );
			float c = 1.0f, s = 0.0f;
			if ( ROTATE ) {
				const float radians = SpriteRotation ( i, t ) * ( float )M_PI / 180.0f;
				c = cosf ( radians );
				s = sinf ( radians );
			}
			for ( const auto& corner : mQuads [ i ].mCorners ) {
				const float cx = corner [ 0 ] * half;
				const float cy = corner [ 1 ] * half;
				const float px = ROTATE ? ( cx * c - cy * s ) : cx;
				const float py = ROTATE ? ( cx * s + cy * c ) : cy;
				mVertices [ top++ ] = {( x + px ) * scale, ( y + py ) * scale, 0.0f, 1.0f, corner [ 2 ], corner [ 3 ], mColors [ i ]};
			}
			if (( top / 6 == batchQuads ) || ( i + 1 == mCount )) {
				KGERenderState::ApplyPending ();
				glDrawArrays ( GL_TRIANGLES, 0, ( GLsizei )top );
				top = 0;
			}
		}
	}
};

//----------------------------------------------------------------//
// A raw frame: the one function callgrind counts on the raw side.
__attribute__ (( noinline )) void RawFrame ( RawLoop& loop, u32 t ) {
	loop.Frame ( t );
}

//----------------------------------------------------------------//
void Raw ( benchmark::State& state, SceneKind kind, u32 count ) {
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

	RawLoop loop ( kind, count );

	KGEGfxDevice& device = *KGEGfxDevice::Find ();
	device.SetDefaultView ();
	device.ResetState ();
	device.SetVertexTransformIdentity ( KGEGfxDevice::VTX_VIEW );
	device.SetVertexTransformIdentity ( KGEGfxDevice::VTX_PROJ );
	device.UseBuiltInShader ( KGEShaderMgr::DECK2D_SHADER );
	device.SetTexture ( texture );
	// the props' blend mode (the default one), so both draw the same pixels
	device.SetBlendMode ( KGEBlendFactors ());
	device.SetVertexFormat ( &KGEVertexFormatMgr::Find ()->GetPreset ( KGEVertexFormatMgr::XYZWUVC ), loop.mVertices.data (), false );

	// the same warm-up as the engine's scene
	u32 t = 0;
	loop.Frame ( t++ );
	for ( auto _ : state ) {
		RawFrame ( loop, t++ );
	}
	state.SetItemsProcessed ( state.iterations () * count );
	AKUDeleteContext ( context );
}

const int ROUNDS = 5;
const u32 SPRITE_COUNTS [] = { 1000, 10000, 50000 };

//----------------------------------------------------------------//
std::string SideName ( const char* side, SceneKind kind, u32 count ) {
	return std::string ( side ) + "/" + SCENE_NAMES [ kind ] + "/" + std::to_string ( count );
}

//----------------------------------------------------------------//
// The two sides alternate, round after round, so that a change in the load
// of a shared machine stretches both alike; the ratios are medians over the
// rounds.
void RegisterRounds () {
	for ( int round = 1; round <= ROUNDS; ++round ) {
		for ( u32 kind = 0; kind < TOTAL_SCENES; ++kind ) {
			for ( u32 count : SPRITE_COUNTS ) {
				std::string suffix = "/round:" + std::to_string ( round );
				benchmark::RegisterBenchmark (( SideName ( "Engine", ( SceneKind )kind, count ) + suffix ).c_str (), Engine, ( SceneKind )kind, count )->Unit ( benchmark::kMillisecond );
				benchmark::RegisterBenchmark (( SideName ( "Raw", ( SceneKind )kind, count ) + suffix ).c_str (), Raw, ( SceneKind )kind, count )->Unit ( benchmark::kMillisecond );
			}
		}
	}
}

} // namespace

int main ( int argc, char** argv ) {
	const char* keep = KeepFreedHeapIfAsked ();
	RegisterRounds ();
	benchmark::Initialize ( &argc, argv );
	RatioReporter reporter;
	benchmark::RunSpecifiedBenchmarks ( &reporter );

	// the frame rate ratio counts the wait for the software renderer's
	// threads; the CPU ratio is the main thread's share alone
	for ( u32 kind = 0; kind < TOTAL_SCENES; ++kind ) {
		for ( u32 count : SPRITE_COUNTS ) {
			const std::string raw = SideName ( "Raw", ( SceneKind )kind, count );
			const std::string engine = SideName ( "Engine", ( SceneKind )kind, count );
			const std::string what = std::string ( SCENE_NAMES [ kind ]) + ", " + std::to_string ( count ) + " sprites";
			reporter.PrintMedianRatio (( "engine / raw frame rate, " + what ).c_str (), raw, engine, false );
			reporter.PrintMedianRatio (( "engine / raw main-thread CPU speed, " + what ).c_str (), raw, engine );
		}
	}
	printf ( "KGE_KEEP_FREED_HEAP: %s\n", keep );
	return 0;
}
