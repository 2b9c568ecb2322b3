// A page of about 2,000 styled characters in a text box, drawn by a layer,
// against a raw loop writing the same glyph quads, in one run, in a
// 256 x 256 window (a display is needed: run it under Xvfb).
//
// Drawn:   the page is laid out once; each frame the render manager draws
//          the layer holding the box.
// Relaid:  each frame the box styles and lays its page out again, then the
//          frame is drawn as above.
// Raw:     each frame the page's glyph quads (the same corners, texture
//          coordinates and colours, in clip space) are written into a client
//          array with the quad vertex layout and drawn with the same
//          built-in program and texture, one glDrawArrays per 32 KB.
// Every frame ends with glFinish. Printed, as medians over interleaved
// rounds: the raw loop's main-thread CPU time over each engine side's, that
// is the engine's speed as a share of the raw loop's.

#include "BenchWindow.h"
#include "RatioReporter.h"
#include "aku/AKU.h"
#include "kgecore/gfx/KGEGfxDevice.h"
#include "kgecore/gfx/KGERenderState.h"
#include "kgecore/gfx/KGEShaderMgr.h"
#include "kgecore/gfx/KGEVertexFormatMgr.h"
#include "kgecore/lua/KGELuaState.h"
#include "kgecore/node/KGENodeMgr.h"
#include "kgecore/scene/KGERenderMgr.h"
#include "kgecore/text/KGEGlyph.h"
#include "kgecore/text/KGETextBox.h"
#include "support/TestFont.h"

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

namespace {

const int WINDOW_SIDE = 256;
const float WORLD_SIDE = 512.0f;
const u32 BATCH_BYTES = 32768;
const u32 PAGE_CHARACTERS = 2000;

struct Vertex {
	float   mX, mY, mZ, mW;
	float   mU, mV;
	u32     mColor;
};

enum Side {
	SIDE_DRAWN,
	SIDE_RELAID,
};

//----------------------------------------------------------------//
bool OpenWindow () {
	return OpenBenchWindow ( "bench_text", WINDOW_SIDE );
}

//----------------------------------------------------------------//
// Words of two to seven letters, every fifth in a named style and every
// seventh in a colour, until the visible characters (spaces counted) reach
// the page's size.
std::string StyledPage () {
	std::string text;
	u32 visible = 0;
	for ( u32 word = 0; visible < PAGE_CHARACTERS; ++word ) {
		std::string letters ( 2 + word % 6, ( char )( 'a' + word % 26 ));
		visible += ( u32 )letters.size () + 1;
		if ( word % 5 == 0 ) {
			text += "<b>" + letters + "</>";
		}
		else if ( word % 7 == 0 ) {
			text += "<c:f80>" + letters + "</>";
		}
		else {
			text += letters;
		}
		text += " ";
	}
	return text;
}

//================================================================//
// Scene
//================================================================//
// An engine context drawing into the window: one layer over the window,
// two world units a pixel, holding a text box of the styled page in a font
// of size 8 (glyphs 4 x 8, advancing 5, lines of 10).
struct Scene {

	int             mContext = AKUCreateContext ();
	KGETextBox*     mBox = nullptr;

	Scene () {
		AKUDetectGfxContext ();
		AKUSetViewSize ( WINDOW_SIDE, WINDOW_SIDE );

		KGEFont* font = new KGEFont ();
		TestFontReader::Install ( *font, false );
		TestFontReader::AddGlyphSet ( *font, 8.0f );
		KGELuaState state ( AKUGetLuaState ());
		font->PushUserdata ( state );
		lua_setglobal ( state, "font" );
		lua_pushstring ( state, StyledPage ().c_str ());
		lua_setglobal ( state, "page" );

		AKURunString (
			"local function style ( r, g, b )\n"
			"	local s = KGETextStyle.new ()\n"
			"	s:setFont ( font )\n"
			"	s:setSize ( 8 )\n"
			"	s:setColor ( r, g, b, 1 )\n"
			"	return s\n"
			"end\n"
			"local viewport = KGEViewport.new ()\n"
			"viewport:setSize ( 256, 256 )\n"
			"viewport:setScale ( 512, 512 )\n"
			"local layer = KGELayer.new ()\n"
			"layer:setViewport ( viewport )\n"
			"box = KGETextBox.new ()\n"
			"box:setStyle ( style ( 1, 1, 1 ))\n"
			"box:setStyle ( 'b', style ( 0.5, 1, 0.5 ))\n"
			"box:setRect ( -250, -250, 250, 250 )\n"
			"box:setString ( page )\n"
			"layer:insertProp ( box )\n"
			"KGERenderMgr.setRenderTable ({ layer })\n"
		);
		lua_getglobal ( state, "box" );
		mBox = state.GetObjectArg < KGETextBox >( -1, false );
		lua_pop ( state, 1 );

		// the first frame lays the page out and builds what later ones reuse
		KGEGlobals::Get < KGENodeMgr >()->OnUpdate ();
		this->Frame ( SIDE_DRAWN );
	}

	~Scene () {
		AKUDeleteContext ( mContext );
	}

	void Frame ( Side side ) {
		if ( side == SIDE_RELAID ) {
			mBox->ResetStyling ();
			mBox->RequestLayout ();
			mBox->UpdateLayout ();
		}
		KGERenderMgr::Get ()->Render ();
		glFinish ();
	}
};

//----------------------------------------------------------------//
// A steady frame of a side: the one function callgrind counts.
__attribute__ (( noinline )) void EngineFrame ( Scene& scene, Side side ) {
	scene.Frame ( side );
}

//----------------------------------------------------------------//
void Engine ( benchmark::State& state, Side side ) {
	if ( !OpenWindow ()) {
		state.SkipWithError ( "no display" );
		return;
	}
	Scene scene;
	for ( auto _ : state ) {
		EngineFrame ( scene, side );
	}
	state.SetItemsProcessed ( state.iterations () * scene.mBox->GetLayout ().mSprites.size ());
}

//================================================================//
// RawLoop
//================================================================//
// The page's glyph quads, written each frame from the laid-out sprites
// (glyph, pen, scale and colour) into one 32 KB client array and drawn
// whenever it is full, with the program, vertex layout and texture bound
// once by the engine's device. The text box's layout is y down; clip
// space is y up, as the layer's view makes it.
struct RawLoop {

	struct Glyph {
		const KGEGlyph* mGlyph;
		float           mX;
		float           mY;
		float           mScale;
		u32             mColor;
	};

	std::vector < Vertex >  mVertices;
	std::vector < Glyph >   mGlyphs;
	float                   mTextureWidth = 1.0f;
	float                   mTextureHeight = 1.0f;

	RawLoop ( KGETextBox& box ) :
		mVertices ( BATCH_BYTES / sizeof ( Vertex )) {
		for ( const KGETextSpriteRecord& sprite : box.GetLayout ().mSprites ) {
			mGlyphs.push_back ( Glyph { sprite.mGlyph, sprite.mX, sprite.mY, sprite.mScale, sprite.mStyle->mColor });
		}
		KGETextureBase* texture = box.GetLayout ().mSprites.front ().mTexture;
		mTextureWidth = ( float )texture->GetWidth ();
		mTextureHeight = ( float )texture->GetHeight ();
	}

	void Frame () {
		KGEGfxDevice::Find ()->ClearTargets ();
		const u32 batchQuads = ( u32 )mVertices.size () / 6;
		const float scale = 2.0f / WORLD_SIDE;
		u32 top = 0;
		for ( size_t i = 0; i < mGlyphs.size (); ++i ) {
			const Glyph& glyph = mGlyphs [ i ];
			const KGEGlyph& g = *glyph.mGlyph;
			const float x0 = ( glyph.mX + g.mBearingX * glyph.mScale ) * scale;
			const float y0 = -( glyph.mY - g.mBearingY * glyph.mScale ) * scale;
			const float x1 = x0 + g.mWidth * glyph.mScale * scale;
			const float y1 = y0 - g.mHeight * glyph.mScale * scale;
			const float u0 = ( float )g.mSrcX / mTextureWidth;
			const float v0 = ( float )g.mSrcY / mTextureHeight;
			const float u1 = u0 + g.mWidth / mTextureWidth;
			const float v1 = v0 + g.mHeight / mTextureHeight;
			const u32 c = glyph.mColor;
			mVertices [ top++ ] = { x0, y1, 0.0f, 1.0f, u0, v1, c };
			mVertices [ top++ ] = { x0, y0, 0.0f, 1.0f, u0, v0, c };
			mVertices [ top++ ] = { x1, y0, 0.0f, 1.0f, u1, v0, c };
			mVertices [ top++ ] = { x0, y1, 0.0f, 1.0f, u0, v1, c };
			mVertices [ top++ ] = { x1, y0, 0.0f, 1.0f, u1, v0, c };
			mVertices [ top++ ] = { x1, y1, 0.0f, 1.0f, u1, v1, c };
			if (( top / 6 == batchQuads ) || ( i + 1 == mGlyphs.size ())) {
				KGERenderState::ApplyPending ();
				glDrawArrays ( GL_TRIANGLES, 0, ( GLsizei )top );
				top = 0;
			}
		}
		glFinish ();
	}
};

//----------------------------------------------------------------//
// A raw frame: the one function callgrind counts on the raw side.
__attribute__ (( noinline )) void RawFrame ( RawLoop& loop ) {
	loop.Frame ();
}

//----------------------------------------------------------------//
// The scene is made for its laid-out sprites and texture; the device is
// then set up for the raw quads alone.
void Raw ( benchmark::State& state ) {
	if ( !OpenWindow ()) {
		state.SkipWithError ( "no display" );
		return;
	}
	Scene scene;
	RawLoop loop ( *scene.mBox );

	KGEGfxDevice& device = *KGEGfxDevice::Find ();
	device.SetDefaultView ();
	device.ResetState ();
	device.SetVertexTransformIdentity ( KGEGfxDevice::VTX_VIEW );
	device.SetVertexTransformIdentity ( KGEGfxDevice::VTX_PROJ );
	device.UseBuiltInShader ( KGEShaderMgr::FONT_SHADER );
	device.SetTexture ( scene.mBox->GetLayout ().mSprites.front ().mTexture );
	device.SetBlendMode ( KGEBlendFactors ( GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA ));
	device.SetVertexFormat ( &KGEVertexFormatMgr::Find ()->GetPreset ( KGEVertexFormatMgr::XYZWUVC ), loop.mVertices.data (), false );

	loop.Frame ();
	for ( auto _ : state ) {
		RawFrame ( loop );
	}
	state.SetItemsProcessed ( state.iterations () * loop.mGlyphs.size ());
}

const int ROUNDS = 5;

//----------------------------------------------------------------//
// The sides alternate, round after round, so that a change in the load of
// a shared machine stretches them alike; the ratios are medians over the
// rounds.
void RegisterRounds () {
	for ( int round = 1; round <= ROUNDS; ++round ) {
		std::string suffix = "/round:" + std::to_string ( round );
		benchmark::RegisterBenchmark (( "Drawn" + suffix ).c_str (), Engine, SIDE_DRAWN )->Unit ( benchmark::kMicrosecond );
		benchmark::RegisterBenchmark (( "Relaid" + suffix ).c_str (), Engine, SIDE_RELAID )->Unit ( benchmark::kMicrosecond );
		benchmark::RegisterBenchmark (( "Raw" + suffix ).c_str (), Raw )->Unit ( benchmark::kMicrosecond );
	}
}

} // namespace

int main ( int argc, char** argv ) {
	RegisterRounds ();
	benchmark::Initialize ( &argc, argv );
	RatioReporter reporter;
	benchmark::RunSpecifiedBenchmarks ( &reporter );
	reporter.PrintMedianRatio ( "laid out once, drawn / raw main-thread CPU speed", "Raw", "Drawn" );
	reporter.PrintMedianRatio ( "laid out every frame / raw main-thread CPU speed", "Raw", "Relaid" );
	reporter.PrintMedianRatio ( "laid out once, drawn / raw frame rate", "Raw", "Drawn", false );
	return 0;
}
