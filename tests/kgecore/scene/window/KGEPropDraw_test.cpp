#include "support/GLFixture.h"
#include "kgecore/deck/KGEDeckRemapper.h"
#include "kgecore/deck/KGEGfxQuad2D.h"
#include "kgecore/gfx/KGEDraw.h"
#include "kgecore/image/KGEImage.h"
#include "kgecore/gfx/KGEMaterial.h"
#include "kgecore/gfx/KGEShaderMgr.h"
#include "kgecore/gfx/KGETexture.h"
#include "kgecore/space/KGEGrid.h"
#include "kgecore/scene/KGEProp.h"
#include "kgecore/scene/KGERenderMgr.h"
#include "kgecore/scene/KGEScissorRect.h"
#include "kgecore/node/KGENodeMgr.h"

namespace {

const u32 BLACK = 0xff000000;
const u32 RED = 0xff0000ff;
const u32 GREEN = 0xff00ff00;
const u32 BLUE = 0xffff0000;
const u32 WHITE = 0xffffffff;

// Script helpers: decks over small textures given row by row from the top,
// and props covering the whole window.
const char* HELPERS = R"(
	red, green, blue, white = { 1, 0, 0 }, { 0, 1, 0 }, { 0, 0, 1 }, { 1, 1, 1 }

	function texture ( width, height, colors )
		local image = KGEImage.new ()
		image:init ( width, height )
		for i, c in ipairs ( colors ) do
			image:setRGBA (( i - 1 ) % width, math.floor (( i - 1 ) / width ), c [ 1 ], c [ 2 ], c [ 3 ], 1 )
		end
		local texture = KGEGfxQuad2D.new ():setTexture ( image )
		texture:setFilter ( KGEGfxQuad2D.FILTER_POINT )
		return texture
	end

	function deckOf ( tex )
		local deck = KGEGfxQuad2D.new ()
		deck:setTexture ( tex )
		return deck
	end

	function fullProp ( deck )
		local prop = KGEProp.new ()
		prop:setDeck ( deck )
		prop:setScl ( 2, 2 )
		prop:forceUpdate ()
		return prop
	end

	quadrants = texture ( 2, 2, { red, green, blue, white })
	plain = texture ( 1, 1, { white })
)";

// Props rendered by themselves, without a layer, into the 64-pixel window
// with identity view and projection: world coordinates are clip coordinates,
// y up. Pixels are read in window coordinates, y down.
class KGEPropDrawTest : public GLFixture {
protected:

	void SetUp () override {
		GLFixture::SetUp ();
		if ( IsSkipped ()) return;
		KGEGlobals::GetOrCreate < KGENodeMgr >();
		KGEGlobals::GetOrCreate < KGEShaderMgr >();
		KGEGlobals::GetOrCreate < KGEDraw >();
		RegisterClass < KGEShaderMgr >();
		RegisterClass < KGEDraw >();
		RegisterClass < KGEImage >();
		RegisterClass < KGETexture >();
		RegisterClass < KGEMaterial >();
		RegisterClass < KGEGfxQuad2D >();
		RegisterClass < KGEDeckRemapper >();
		RegisterClass < KGEGridSpace >();
		RegisterClass < KGEGrid >();
		RegisterClass < KGEScissorRect >();
		RegisterClass < KGETransform >();
		RegisterClass < KGEProp >();
		Script ( HELPERS );
	}

	void BeginFrame () {
		KGEGlobals::Get < KGENodeMgr >()->OnUpdate ();
		mDevice->ClearTargets ();
		mDevice->ResetState ();
		mDevice->SetViewportToWindow ();
		this->IdentityTransforms ();
	}

	// A frame of the props named, in order.
	void Render ( std::initializer_list < const char* > names ) {
		this->BeginFrame ();
		for ( const char* name : names ) {
			KGEProp* prop = Global < KGEProp >( name );
			EXPECT_TRUE ( prop ) << name;
			if ( prop ) {
				prop->Render ();
			}
		}
		mDevice->Flush ();
	}

	// Top left, top right, bottom left, bottom right.
	static std::vector < u32 > Quadrants () {
		return { ReadPixel ( 16, 16 ), ReadPixel ( 48, 16 ), ReadPixel ( 16, 48 ), ReadPixel ( 48, 48 )};
	}
};

//----------------------------------------------------------------//
// The image's top row is at the top of the window, its left column at the
// left: each texel fills its own quadrant.
TEST_F ( KGEPropDrawTest, EachTexelFillsItsQuadrantUpright ) {

	Script ( "prop = fullProp ( deckOf ( quadrants ))" );
	Render ({ "prop" });
	EXPECT_EQ ( Quadrants (), std::vector < u32 >({ RED, GREEN, BLUE, WHITE }));
	EXPECT_EQ ( mDevice->ReportGLErrors (), 0u );

	// the same as a renderable of the render table
	KGERenderMgr* renderMgr = KGEGlobals::GetOrCreate < KGERenderMgr >();
	RegisterClass < KGERenderMgr >();
	Script ( "KGERenderMgr.setRenderTable ({ prop })" );
	this->BeginFrame ();
	renderMgr->Render ();
	EXPECT_EQ ( Quadrants (), std::vector < u32 >({ RED, GREEN, BLUE, WHITE }));
}

//----------------------------------------------------------------//
// Index words mirror, hide and remap the item.
TEST_F ( KGEPropDrawTest, IndexWordsFlipHideAndRemap ) {

	struct Case {
		const char*             mScript;
		std::vector < u32 >     mQuadrants;
	};
	const Case cases [] = {
		{ "prop:setIndex ( 7 )",                                    { RED, GREEN, BLUE, WHITE }},
		{ "prop:setIndex ( 0x20000001 )",                           { GREEN, RED, WHITE, BLUE }},
		{ "prop:setIndex ( 0x40000001 )",                           { BLUE, WHITE, RED, GREEN }},
		{ "prop:setIndex ( 0x60000001 )",                           { WHITE, BLUE, GREEN, RED }},
		{ "prop:setIndex ( 0x10000001 )",                           { RED, GREEN, BLUE, WHITE }},
		{ "prop:setIndex ( 0x80000001 )",                           { BLACK, BLACK, BLACK, BLACK }},
		{ "prop:setIndex ( 0 )",                                    { BLACK, BLACK, BLACK, BLACK }},
		{ "remapper:setRemap ( 1, 0x20000002 )",                    { GREEN, RED, WHITE, BLUE }},
		{ "remapper:setRemap ( 1, 0x20000002 ) prop:setIndex ( 0x20000001 )", { RED, GREEN, BLUE, WHITE }},
		{ "remapper:setRemap ( 1, 0 )",                             { BLACK, BLACK, BLACK, BLACK }},
	};
	for ( const Case& test : cases ) {
		Script ( std::string ( "prop = fullProp ( deckOf ( quadrants )) remapper = KGEDeckRemapper.new () remapper:reserve ( 1 ) prop:setRemapper ( remapper )\n" ) + test.mScript );
		Render ({ "prop" });
		EXPECT_EQ ( Quadrants (), test.mQuadrants ) << test.mScript;
	}
}

//----------------------------------------------------------------//
// A UV transform scales the texture coordinates as they are written; without
// one the next prop draws with plain UVs again.
TEST_F ( KGEPropDrawTest, UVTransformsApplyToTheirPropOnly ) {

	Script (
		"uv = KGETransform.new () uv:setScl ( 0.5, 0.5 ) uv:forceUpdate ()\n"
		"prop = fullProp ( deckOf ( quadrants )) prop:setUVTransform ( uv )\n"
		"plainProp = fullProp ( deckOf ( quadrants ))\n"
	);
	Render ({ "prop" });
	EXPECT_EQ ( Quadrants (), std::vector < u32 >({ RED, RED, RED, RED }));
	Render ({ "prop", "plainProp" });
	EXPECT_EQ ( Quadrants (), std::vector < u32 >({ RED, GREEN, BLUE, WHITE }));
}

//----------------------------------------------------------------//
// A billboard keeps its place and takes its rotation from the device's
// billboard matrix (the layer's camera): here a quarter turn to the left.
TEST_F ( KGEPropDrawTest, BillboardsTurnWithTheCameraInPlace ) {

	Script ( "prop = KGEProp.new () prop:setDeck ( deckOf ( quadrants )) prop:setLoc ( 0.5, 0.5 ) prop:forceUpdate ()" );
	USMatrix4x4 turn;
	turn.InitRotateZ ( 1.5707963f );
	const std::vector < u32 > others = { BLACK, BLACK, BLACK };

	struct Case {
		bool                    mBillboard;
		std::vector < u32 >     mTexels;    // the top right quarter's quarters
	};
	const Case cases [] = {
		{ false, { RED, GREEN, BLUE, WHITE }},
		{ true, { GREEN, WHITE, RED, BLUE }},
	};
	for ( const Case& test : cases ) {
		Script ( test.mBillboard ? "prop:setBillboard ( true )" : "prop:setBillboard ( false )" );
		this->BeginFrame ();
		mDevice->SetBillboardMatrix ( turn );
		Global < KGEProp >( "prop" )->Render ();
		mDevice->Flush ();
		EXPECT_EQ ( std::vector < u32 >({ ReadPixel ( 40, 8 ), ReadPixel ( 56, 8 ), ReadPixel ( 40, 24 ), ReadPixel ( 56, 24 )}), test.mTexels ) << test.mBillboard;
		EXPECT_EQ ( std::vector < u32 >({ ReadPixel ( 16, 16 ), ReadPixel ( 16, 48 ), ReadPixel ( 48, 48 )}), others ) << test.mBillboard;
	}
}

//----------------------------------------------------------------//
// Prop over deck for textures; a material with a shader over the prop for
// texture, colour and blend; a material without a shader counts for nothing.
TEST_F ( KGEPropDrawTest, MaterialPropAndDeckStateInThatOrder ) {

	Script (
		"redTex, greenTex, blueTex = texture ( 1, 1, { red }), texture ( 1, 1, { green }), texture ( 1, 1, { blue })\n"
		"deck2d = KGEShaderMgr.getShader ( KGEShaderMgr.DECK2D_SHADER )\n"
		"function material ( withShader, tex )\n"
		"  local m = KGEMaterial.new ()\n"
		"  if withShader then m:setShader ( deck2d ) end\n"
		"  if tex then m:setTexture ( tex ) end\n"
		"  return m\n"
		"end\n"
	);
	struct Case {
		const char*     mScript;
		u32             mColor;
	};
	const Case cases [] = {
		{ "prop = fullProp ( deckOf ( redTex ))",                                                       RED },
		{ "prop = fullProp ( deckOf ( redTex )) prop:setTexture ( greenTex )",                          GREEN },
		{ "prop = fullProp ( deckOf ( redTex )) prop:setMaterial ( material ( true ))",                 RED },
		{ "prop = fullProp ( deckOf ( redTex )) prop:setTexture ( greenTex ) prop:setMaterial ( material ( true ))", GREEN },
		{ "prop = fullProp ( deckOf ( redTex )) prop:setTexture ( greenTex ) prop:setMaterial ( material ( true, blueTex ))", BLUE },
		{ "prop = fullProp ( deckOf ( redTex )) prop:setTexture ( greenTex ) prop:setMaterial ( material ( false, blueTex ))", GREEN },
		{ "local d = deckOf ( redTex ) d:setMaterial ( material ( true, blueTex )) prop = fullProp ( d ) prop:setTexture ( greenTex )", BLUE },
		{ "local d = deckOf ( redTex ) d:setMaterial ( material ( false, blueTex )) prop = fullProp ( d )", RED },
		// colours
		{ "prop = fullProp ( deckOf ( plain )) prop:setColor ( 0, 1, 0 )",                              GREEN },
		{ "prop = fullProp ( deckOf ( plain )) prop:setColor ( 0, 1, 0 ) local m = material ( true ) m:setColor ( 1, 0, 0 ) prop:setMaterial ( m )", RED },
		{ "prop = fullProp ( deckOf ( plain )) prop:setColor ( 0, 1, 0 ) local m = material ( false ) m:setColor ( 1, 0, 0 ) prop:setMaterial ( m )", GREEN },
		// blend: a prop adding nothing to the target, unless its material says otherwise
		{ "prop = fullProp ( deckOf ( redTex )) prop:setBlendMode ( KGEProp.GL_ZERO, KGEProp.GL_ONE )", BLACK },
		{ "prop = fullProp ( deckOf ( redTex )) prop:setBlendMode ( KGEProp.GL_ZERO, KGEProp.GL_ONE ) local m = material ( true ) m:setBlendMode ( KGEProp.GL_ONE, KGEProp.GL_ZERO ) prop:setMaterial ( m )", RED },
		{ "prop = fullProp ( deckOf ( redTex )) prop:setBlendMode ( KGEProp.GL_ZERO, KGEProp.GL_ONE ) local m = material ( false ) m:setBlendMode ( KGEProp.GL_ONE, KGEProp.GL_ZERO ) prop:setMaterial ( m )", BLACK },
	};
	for ( const Case& test : cases ) {
		Script ( test.mScript );
		Render ({ "prop" });
		EXPECT_EQ ( ReadPixel ( 32, 32 ), test.mColor ) << test.mScript;
	}
	EXPECT_EQ ( mDevice->ReportGLErrors (), 0u );
}

//----------------------------------------------------------------//
// A prop clips to its own scissor rect, else to the first one up its chain
// of layers; one with its own rect switches scissoring off after itself.
TEST_F ( KGEPropDrawTest, ScissorRectsClipFromThePropOrItsLayers ) {

	Script (
		"leftHalf = KGEScissorRect.new () leftHalf:setRect ( -1, -1, 0, 1 )\n"
		"topHalf = KGEScissorRect.new () topHalf:setRect ( -1, 0, 1, 1 )\n"
		"prop = fullProp ( deckOf ( plain ))\n"
		"layer = fullProp ( deckOf ( plain )) layer:setVisible ( false )\n"
		"outer = fullProp ( deckOf ( plain )) outer:setVisible ( false )\n"
	);
	KGEProp* prop = Global < KGEProp >( "prop" );
	KGEProp* layer = Global < KGEProp >( "layer" );
	ASSERT_TRUE ( prop && layer );

	Script ( "prop:setScissorRect ( leftHalf )" );
	Render ({ "prop" });
	EXPECT_EQ ( Quadrants (), std::vector < u32 >({ WHITE, BLACK, WHITE, BLACK }));

	// scissoring is off after the prop: a fill below it reaches the right
	KGEDraw::Bind ();
	mDevice->SetPenColorPacked ( RED );
	KGEDraw::DrawRectFill ( 0.0f, -1.0f, 1.0f, 0.0f, true );
	mDevice->Flush ();
	EXPECT_EQ ( ReadPixel ( 48, 48 ), RED );

	// the layer's rect, two layers up
	Script ( "prop:setScissorRect () outer:setScissorRect ( topHalf )" );
	prop->SetLayer ( layer );
	layer->SetLayer ( Global < KGEProp >( "outer" ));
	Render ({ "prop" });
	EXPECT_EQ ( Quadrants (), std::vector < u32 >({ WHITE, WHITE, BLACK, BLACK }));

	// the nearer rect wins
	Script ( "layer:setScissorRect ( leftHalf )" );
	Render ({ "prop" });
	EXPECT_EQ ( Quadrants (), std::vector < u32 >({ WHITE, BLACK, WHITE, BLACK }));

	// out of the layers, nothing clips
	prop->SetLayer ( nullptr );
	Render ({ "prop" });
	EXPECT_EQ ( Quadrants (), std::vector < u32 >({ WHITE, WHITE, WHITE, WHITE }));
}

//----------------------------------------------------------------//
// A 2 x 1 grid of cells one unit wide and two high, covering the window.
TEST_F ( KGEPropDrawTest, GridCellsTakeTheirColoursAndASmallColourGridGivesWhite ) {

	Script (
		"grid = KGEGrid.new () grid:initRectGrid ( 2, 1, 1, 2 ) grid:fill ( 1 )\n"
		"prop = KGEProp.new () prop:setDeck ( deckOf ( plain )) prop:setGrid ( grid ) prop:setLoc ( -1, -1 ) prop:forceUpdate ()\n"
	);

	struct Case {
		const char*             mScript;
		std::vector < u32 >     mQuadrants;
	};
	const Case cases [] = {
		{ "grid:setTileColor ( 1, 1, 1, 0, 0, 1 ) grid:setTileColor ( 2, 1, 0, 1, 0, 1 )",     { RED, GREEN, RED, GREEN }},
		{ "colors = KGEGrid.new () colors:initRectGrid ( 1, 1, 1, 2 ) colors:fillColor ( 0, 0, 1, 1 ) prop:setColorGrid ( colors )", { BLUE, WHITE, BLUE, WHITE }},
		{ "grid:setTile ( 1, 1, 0x80000001 )",                                                  { BLACK, WHITE, BLACK, WHITE }},
	};
	for ( const Case& test : cases ) {
		Script ( test.mScript );
		Render ({ "prop" });
		EXPECT_EQ ( Quadrants (), test.mQuadrants ) << test.mScript;
	}
}

//----------------------------------------------------------------//
// A grid whose plane the view does not reach draws nothing.
TEST_F ( KGEPropDrawTest, AGridOutOfViewDrawsNothing ) {

	Script (
		"grid = KGEGrid.new () grid:initRectGrid ( 4, 4, 0.5, 0.5 ) grid:fill ( 1 )\n"
		"prop = KGEProp.new () prop:setDeck ( deckOf ( plain )) prop:setGrid ( grid ) prop:setLoc ( -1, -1, 5 ) prop:forceUpdate ()\n"
	);
	mGL->Clear ();
	Render ({ "prop" });
	EXPECT_EQ ( mGL->Count ( "DrawArrays" ), 0u );
	EXPECT_EQ ( Quadrants (), std::vector < u32 >({ BLACK, BLACK, BLACK, BLACK }));

	// back in the plane of the view it fills the window
	Script ( "prop:setLoc ( -1, -1, 0 ) prop:forceUpdate ()" );
	Render ({ "prop" });
	EXPECT_EQ ( Quadrants (), std::vector < u32 >({ WHITE, WHITE, WHITE, WHITE }));
}

//----------------------------------------------------------------//
// Wrong objects draw nothing and say so; the prop is left drawable.
TEST_F ( KGEPropDrawTest, WrongObjectsDrawNothing ) {

	RegisterLogFunctions ();
	Script (
		"prop = fullProp ( deckOf ( plain ))\n"
		"clearLog () prop:setDeck ( plain ) assert ( logged ( 'KGETexture' ))\n"
	);
	Render ({ "prop" });
	EXPECT_EQ ( Quadrants (), std::vector < u32 >({ BLACK, BLACK, BLACK, BLACK }));

	Script ( "prop:setDeck ( deckOf ( plain )) prop:setGrid ( plain )" );
	Render ({ "prop" });
	EXPECT_EQ ( Quadrants (), std::vector < u32 >({ WHITE, WHITE, WHITE, WHITE }));
}

//----------------------------------------------------------------//
// drawTexture stretches the whole texture over the rectangle with texel
// (0, 0) at its first corner, opaque and in white whatever the pen says.
TEST_F ( KGEPropDrawTest, DrawTexturePutsTheFirstTexelAtTheFirstCorner ) {

	this->BeginFrame ();
	KGEDraw::Bind ();
	mDevice->SetPenColorPacked ( 0x80000080 );
	Script ( "KGEDraw.drawTexture ( -1, 1, 1, -1, quadrants )" );
	mDevice->Flush ();
	EXPECT_EQ ( Quadrants (), std::vector < u32 >({ RED, GREEN, BLUE, WHITE }));
	EXPECT_EQ ( mDevice->GetPenColor ().PackRGBA (), 0x80000080u );
	EXPECT_FALSE ( glIsEnabled ( GL_BLEND ));

	// an image works as well; nothing, a number or a table draw nothing
	this->BeginFrame ();
	Script ( "KGEDraw.drawTexture ( -1, -1, 0, 0, ( function () local i = KGEImage.new () i:init ( 1, 1 ) i:setRGBA ( 0, 0, 0, 0, 1, 1 ) return i end )())" );
	Script ( "KGEDraw.drawTexture ( 0, 0, 1, 1 ) KGEDraw.drawTexture ( 0, 0, 1, 1, 42 ) KGEDraw.drawTexture ( 0, 0, 1, 1, {})" );
	mDevice->Flush ();
	EXPECT_EQ ( Quadrants (), std::vector < u32 >({ BLACK, BLACK, BLUE, BLACK }));
}

} // namespace
