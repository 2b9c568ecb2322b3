#include "support/GfxDeviceFixture.h"
#include "kgecore/deck/KGEDeck.h"
#include "kgecore/deck/KGEDeckGfxState.h"
#include "kgecore/deck/KGEGfxQuad2D.h"
#include "kgecore/data/KGEDataBuffer.h"
#include "kgecore/data/KGEMemStream.h"
#include "kgecore/gfx/KGEDebugLines.h"
#include "kgecore/gfx/KGEDraw.h"
#include "kgecore/image/KGEImage.h"
#include "kgecore/gfx/KGEShaderMgr.h"
#include "kgecore/gfx/KGETexture.h"
#include "kgecore/space/KGEGrid.h"
#include "kgecore/scene/KGEPartition.h"
#include "kgecore/scene/KGEPartitionResultBuffer.h"
#include "kgecore/scene/KGEProp.h"
#include "kgecore/node/KGENodeMgr.h"

#include <algorithm>
#include <cmath>
#include <set>

namespace {

//================================================================//
// RecordingDeck
//================================================================//
// A deck of unit squares centred on the origin that notes every item it is
// asked to draw.
class RecordingDeck :
	public KGEDeck {
public:

	struct Item {
		u32                     mIndex;
		float                   mX;
		float                   mY;
		float                   mXScale;
		float                   mYScale;
		bool                    mHasColor;
		u32                     mColor;
		USMetaVec2D < float >   mUVs [ 4 ];
	};

	std::vector < Item >    mItems;

	KGE_LUA_FACTORY_CLASS ( RecordingDeck )

	void ComputeBounds ( USBox& bounds, u32 ) override {
		bounds.Init ( -0.5f, 0.5f, 0.5f, -0.5f, 0.0f, 0.0f );
	}

	void ComputeMaxBounds ( USBox& bounds ) override {
		this->ComputeBounds ( bounds, 0 );
	}

	void DrawIndex ( u32 index, float xOff, float yOff, float, float xScale, float yScale, float, const u32* color ) override {
		this->mItems.push_back ({ index, xOff, yOff, xScale, yScale, color != nullptr, color ? *color : 0, {}});
	}

	void DrawIndexWithUVQuad ( u32 index, float xOff, float yOff, float, float xScale, float yScale, float, u32 color, const USMetaVec2D < float >* uv0, const USMetaVec2D < float >* uv1, const USMetaVec2D < float >* uv2, const USMetaVec2D < float >* uv3 ) override {
		this->mItems.push_back ({ index, xOff, yOff, xScale, yScale, true, color, { *uv0, *uv1, *uv2, *uv3 }});
	}

	RecordingDeck () {
		RTTI_BEGIN
			RTTI_EXTEND ( KGEDeck )
		RTTI_END
	}
};

// Props drawn into the recording GL with identity view and projection, so
// the view volume is the cube from -1 to 1.
class KGEPropDrawUnitTest : public GfxDeviceFixture {
protected:

	void SetUp () override {
		GfxDeviceFixture::SetUp ();
		this->OpenContext ( 64, 64 );
		KGEGlobals::GetOrCreate < KGENodeMgr >();
		RegisterClass < RecordingDeck >();
		RegisterClass < KGEGfxQuad2D >();
		RegisterClass < KGEGridSpace >();
		RegisterClass < KGEGrid >();
		RegisterClass < KGEPartition >();
		RegisterClass < KGEProp >();
		RegisterLogFunctions ();
		this->IdentityTransforms ();
	}

	// The script builds "prop" over "deck"; the items the prop then draws.
	std::vector < RecordingDeck::Item > Drawn ( const std::string& script, s32 subPrimID = -1 ) {
		Script ( "deck = RecordingDeck.new ()\n" + script );
		KGEGlobals::Get < KGENodeMgr >()->OnUpdate ();
		KGEProp* prop = Global < KGEProp >( "prop" );
		RecordingDeck* deck = Global < RecordingDeck >( "deck" );
		if ( !( prop && deck )) {
			ADD_FAILURE () << "no prop or deck";
			return {};
		}
		prop->Draw ( subPrimID );
		return deck->mItems;
	}

	// The grid cell whose tile an item was drawn in.
	static std::pair < int, int > CellOf ( const RecordingDeck::Item& item, float cellSize, float x0, float y0 ) {
		return {( int )std::floor (( item.mX - x0 ) / cellSize ), ( int )std::floor (( item.mY - y0 ) / cellSize )};
	}
};

//----------------------------------------------------------------//
// A 10 x 10 grid of cells 0.2 wide from the origin: the view sees its lower
// left quarter, plus the cells whose items reach into it.
TEST_F ( KGEPropDrawUnitTest, AGridDrawsOnlyTheCellsTheViewReaches ) {

	std::vector < RecordingDeck::Item > items = Drawn (
		"grid = KGEGrid.new () grid:initRectGrid ( 10, 10, 0.2, 0.2 ) grid:fill ( 3 )\n"
		"prop = KGEProp.new () prop:setDeck ( deck ) prop:setGrid ( grid )\n"
	);
	ASSERT_GE ( items.size (), 25u );
	ASSERT_LE ( items.size (), 36u );
	for ( const RecordingDeck::Item& item : items ) {
		std::pair < int, int > cell = CellOf ( item, 0.2f, 0.0f, 0.0f );
		EXPECT_LE ( cell.first, 5 );
		EXPECT_LE ( cell.second, 5 );
		EXPECT_EQ ( item.mIndex, 3u );
		EXPECT_FLOAT_EQ ( item.mXScale, 0.2f );
		EXPECT_FLOAT_EQ ( item.mYScale, 0.2f );
		EXPECT_TRUE ( item.mHasColor );
		EXPECT_EQ ( item.mColor, 0xffffffffu );
	}
}

//----------------------------------------------------------------//
// A repeating 2 x 2 grid of cells 0.25 wide fills the whole view with its
// four tiles in turn.
TEST_F ( KGEPropDrawUnitTest, ARepeatingGridFillsTheView ) {

	std::vector < RecordingDeck::Item > items = Drawn (
		"grid = KGEGrid.new () grid:initRectGrid ( 2, 2, 0.25, 0.25 ) grid:setRepeat ( true )\n"
		"grid:setTile ( 1, 1, 1 ) grid:setTile ( 2, 1, 2 ) grid:setTile ( 1, 2, 3 ) grid:setTile ( 2, 2, 4 )\n"
		"prop = KGEProp.new () prop:setDeck ( deck ) prop:setGrid ( grid )\n"
	);
	std::set < std::pair < int, int >> cells;
	for ( const RecordingDeck::Item& item : items ) {
		std::pair < int, int > cell = CellOf ( item, 0.25f, 0.0f, 0.0f );
		cells.insert ( cell );
		u32 wx = ( u32 )((( cell.first % 2 ) + 2 ) % 2 );
		u32 wy = ( u32 )((( cell.second % 2 ) + 2 ) % 2 );
		EXPECT_EQ ( item.mIndex, 1 + wx + 2 * wy ) << cell.first << "," << cell.second;
	}
	for ( int y = -4; y < 4; ++y ) {
		for ( int x = -4; x < 4; ++x ) {
			EXPECT_TRUE ( cells.count ({ x, y })) << x << "," << y;
		}
	}
}

//----------------------------------------------------------------//
// A repeating grid of cells so small that the view would hold billions of
// them is refused with a log line instead of stalling the frame.
TEST_F ( KGEPropDrawUnitTest, TooManyVisibleCellsAreRefused ) {

	std::vector < RecordingDeck::Item > items = Drawn (
		"grid = KGEGrid.new () grid:initRectGrid ( 2, 2, 1e-6, 1e-6 ) grid:setRepeat ( true ) grid:fill ( 1 )\n"
		"prop = KGEProp.new () prop:setDeck ( deck ) prop:setGrid ( grid ) prop:setExpandForSort ( true )\n"
		"clearLog ()\n"
	);
	EXPECT_TRUE ( items.empty ());
	EXPECT_TRUE ( Logged ( "visible grid cells refused" ));

	KGEPartitionResultBuffer buffer;
	Global < KGEProp >( "prop" )->AddToSortBuffer ( buffer, 0 );
	EXPECT_EQ ( buffer.GetCount (), 0u );
}

//----------------------------------------------------------------//
// Nothing of the grid's plane in view: no cell is drawn or sorted, and no
// cell outside the grid is read.
TEST_F ( KGEPropDrawUnitTest, AGridWithNothingInViewDrawsAndSortsNothing ) {

	std::vector < RecordingDeck::Item > items = Drawn (
		"grid = KGEGrid.new () grid:initRectGrid ( 3, 3, 0.2, 0.2 ) grid:fill ( 1 )\n"
		"prop = KGEProp.new () prop:setDeck ( deck ) prop:setGrid ( grid ) prop:setExpandForSort ( true ) prop:setLoc ( 0, 0, 5 )\n"
	);
	EXPECT_TRUE ( items.empty ());

	KGEPartitionResultBuffer buffer;
	Global < KGEProp >( "prop" )->AddToSortBuffer ( buffer, 0 );
	EXPECT_EQ ( buffer.GetCount (), 0u );
}

//----------------------------------------------------------------//
// Expanded for sorting, each visible non-empty cell is an entry named by its
// address at its tile centre; drawing an entry draws that cell alone, in the
// pen colour.
TEST_F ( KGEPropDrawUnitTest, ExpandedGridsSortCellByCell ) {

	Script (
		"deck = RecordingDeck.new ()\n"
		"grid = KGEGrid.new () grid:initRectGrid ( 3, 3, 0.5, 0.5 )\n"
		"for i = 1, 9 do grid:setTile (( i - 1 ) % 3 + 1, math.floor (( i - 1 ) / 3 ) + 1, i ) end\n"
		"prop = KGEProp.new () prop:setDeck ( deck ) prop:setGrid ( grid ) prop:setExpandForSort ( true ) prop:setLoc ( -0.75, -0.75 ) prop:forceUpdate ()\n"
	);
	KGEProp* prop = Global < KGEProp >( "prop" );
	ASSERT_TRUE ( prop );

	KGEPartitionResultBuffer buffer;
	prop->AddToSortBuffer ( buffer, 0 );
	ASSERT_EQ ( buffer.GetCount (), 9u );
	for ( u32 i = 0; i < 9; ++i ) {
		const KGEPartitionResult& entry = buffer.GetResults ()[ i ];
		EXPECT_EQ ( entry.mSubPrimID, ( s32 )i );
		EXPECT_EQ ( entry.mProp, prop );
		EXPECT_FLOAT_EQ ( entry.mLoc.mX, -0.5f + 0.5f * ( float )( i % 3 ));
		EXPECT_FLOAT_EQ ( entry.mLoc.mY, -0.5f + 0.5f * ( float )( i / 3 ));
	}

	// empty and hidden cells are left out
	Script ( "grid:setTile ( 1, 1, 0 ) grid:setTile ( 2, 2, 0x80000005 )" );
	buffer.Reset ();
	prop->AddToSortBuffer ( buffer, 0 );
	EXPECT_EQ ( buffer.GetCount (), 7u );

	prop->Draw ( 5 );
	RecordingDeck* deck = Global < RecordingDeck >( "deck" );
	ASSERT_EQ ( deck->mItems.size (), 1u );
	EXPECT_EQ ( deck->mItems [ 0 ].mIndex, 6u );
	EXPECT_FALSE ( deck->mItems [ 0 ].mHasColor );
	EXPECT_FLOAT_EQ ( deck->mItems [ 0 ].mX, 1.25f );
	EXPECT_FLOAT_EQ ( deck->mItems [ 0 ].mY, 0.75f );

	// without the flag, one entry for the whole prop at its location
	Script ( "prop:setExpandForSort ( false )" );
	buffer.Reset ();
	prop->AddToSortBuffer ( buffer, 0 );
	ASSERT_EQ ( buffer.GetCount (), 1u );
	EXPECT_EQ ( buffer.GetResults ()[ 0 ].mSubPrimID, -1 );
	EXPECT_FLOAT_EQ ( buffer.GetResults ()[ 0 ].mLoc.mX, -0.75f );
}

//----------------------------------------------------------------//
// A colour grid holding fewer cells than the tile grid tints the cells it
// has and leaves the rest white.
TEST_F ( KGEPropDrawUnitTest, AShortColourGridGivesWhitePastItsEnd ) {

	std::vector < RecordingDeck::Item > items = Drawn (
		"grid = KGEGrid.new () grid:initRectGrid ( 3, 1, 0.5, 0.5 ) grid:fill ( 1 )\n"
		"colors = KGEGrid.new () colors:initRectGrid ( 2, 1, 0.5, 0.5 ) colors:fillColor ( 1, 0, 0, 1 )\n"
		"prop = KGEProp.new () prop:setDeck ( deck ) prop:setGrid ( grid ) prop:setColorGrid ( colors ) prop:setLoc ( -0.75, -0.25 )\n"
	);
	ASSERT_EQ ( items.size (), 3u );
	EXPECT_EQ ( items [ 0 ].mColor, 0xff0000ffu );
	EXPECT_EQ ( items [ 1 ].mColor, 0xff0000ffu );
	EXPECT_EQ ( items [ 2 ].mColor, 0xffffffffu );
}

//----------------------------------------------------------------//
// Grid-wide secondary UVs map the whole grid once onto a diamond of the UV
// square; cell (0, 1) of a 2 x 2 grid sits at A = 2.5, B = 1.5.
TEST_F ( KGEPropDrawUnitTest, GridWideSecondaryUVsFollowTheDiamond ) {

	std::vector < RecordingDeck::Item > items = Drawn (
		"grid = KGEGrid.new () grid:initRectGrid ( 2, 2, 0.5, 0.5 ) grid:fill ( 1 )\n"
		"prop = KGEProp.new () prop:setDeck ( deck ) prop:setGrid ( grid, true ) prop:setLoc ( -0.5, -0.5 )\n"
	);
	ASSERT_EQ ( items.size (), 4u );
	const RecordingDeck::Item& cell = items [ 2 ];     // row by row: (0, 1) is the third
	const float expected [ 4 ][ 2 ] = {{ 0.625f, 0.1275f }, { 0.8725f, 0.375f }, { 0.625f, 0.6225f }, { 0.3775f, 0.375f }};
	for ( u32 i = 0; i < 4; ++i ) {
		EXPECT_NEAR ( cell.mUVs [ i ].mX, expected [ i ][ 0 ], 1e-5f ) << i;
		EXPECT_NEAR ( cell.mUVs [ i ].mY, expected [ i ][ 1 ], 1e-5f ) << i;
	}
	// even row 0, cell (1, 0): a = 0.5, b = 1.5
	EXPECT_NEAR ( items [ 1 ].mUVs [ 0 ].mX, 2.5f * 0.25f, 1e-5f );
	EXPECT_NEAR ( items [ 1 ].mUVs [ 1 ].mY, 2.5f * 0.25f, 1e-5f );
}

//----------------------------------------------------------------//
// Invisible props and props without a deck draw nothing; a single item is
// drawn once with the flips of its word, or with the secondary UV rectangle.
TEST_F ( KGEPropDrawUnitTest, SingleItemsDrawTheirIndexWord ) {

	EXPECT_TRUE ( Drawn ( "prop = KGEProp.new () prop:setDeck ( deck ) prop:setVisible ( false )" ).empty ());
	EXPECT_TRUE ( Drawn ( "prop = KGEProp.new ()" ).empty ());

	std::vector < RecordingDeck::Item > items = Drawn ( "prop = KGEProp.new () prop:setDeck ( deck ) prop:setIndex ( 0x20000004 )" );
	ASSERT_EQ ( items.size (), 1u );
	EXPECT_EQ ( items [ 0 ].mIndex, 4u );
	EXPECT_EQ ( items [ 0 ].mXScale, -1.0f );
	EXPECT_EQ ( items [ 0 ].mYScale, 1.0f );
	EXPECT_FALSE ( items [ 0 ].mHasColor );
}

//----------------------------------------------------------------//
// The single-quad deck binds the quad format and triangles, with every
// transform applied on the CPU, and writes six vertices for any index.
TEST_F ( KGEPropDrawUnitTest, TheQuadDeckWritesOneQuadForAnyIndex ) {

	Script ( "prop = KGEProp.new () prop:setDeck ( KGEGfxQuad2D.new ()) prop:setIndex ( 9 )" );
	KGEProp* prop = Global < KGEProp >( "prop" );
	ASSERT_TRUE ( prop );
	prop->Draw ( -1 );

	KGEVertexFormatMgr* formats = KGEGlobals::Get < KGEVertexFormatMgr >();
	EXPECT_EQ ( mDevice->GetVertexFormat (), &formats->GetPreset ( KGEVertexFormatMgr::XYZWUVC ));
	u32 input = 9;
	u32 output = 9;
	mDevice->GetCPUVertexFrames ( input, output );
	EXPECT_EQ ( input, ( u32 )KGEGfxDevice::VTX_FRAME_MODEL );
	EXPECT_EQ ( output, ( u32 )KGEGfxDevice::VTX_FRAME_CLIP );
	mDevice->GetCPUUVFrames ( input, output );
	EXPECT_EQ ( input, 0u );
	EXPECT_EQ ( output, 1u );
	EXPECT_EQ ( mDevice->GetVertexTop (), 6u * 28u );

	mGL->Clear ();
	mDevice->Flush ();
	EXPECT_EQ ( mGL->Count ( "DrawArrays" ), 1u );
	EXPECT_NE ( std::find ( mGL->All ().begin (), mGL->All ().end (), "DrawArrays(4,0,6)" ), mGL->All ().end ());
}

//----------------------------------------------------------------//
// Blend modes: two GL factors, a mode number or, without numbers, the
// normal mode. Anything else is refused with a log line and changes nothing.
TEST_F ( KGEPropDrawUnitTest, BlendModesTakeFactorsOrModesAndRefuseTheRest ) {

	Script ( "prop = KGEProp.new ()" );
	KGEProp* prop = Global < KGEProp >( "prop" );
	ASSERT_TRUE ( prop );

	struct Case {
		const char*     mArgs;
		u32             mSource;
		u32             mDest;
		bool            mRefused;
	};
	const Case cases [] = {
		{ "KGEProp.GL_SRC_ALPHA, KGEProp.GL_ONE",   GL_SRC_ALPHA, GL_ONE, false },
		{ "KGEProp.BLEND_MULTIPLY",                 GL_DST_COLOR, GL_ZERO, false },
		{ "KGEProp.BLEND_OPAQUE",                   GL_ONE, GL_ZERO, false },
		{ "",                                       GL_ONE, GL_ONE_MINUS_SRC_ALPHA, false },
		{ "'a', 'b'",                               GL_ONE, GL_ONE_MINUS_SRC_ALPHA, false },
		{ "12345, KGEProp.GL_ONE",                  GL_ONE, GL_ONE_MINUS_SRC_ALPHA, true },
		{ "KGEProp.GL_ONE, -1",                     GL_ONE, GL_ONE_MINUS_SRC_ALPHA, true },
		{ "770.5, 1",                               GL_ONE, GL_ONE_MINUS_SRC_ALPHA, true },
		{ "4",                                      GL_ONE, GL_ONE_MINUS_SRC_ALPHA, true },
		{ "1.5",                                    GL_ONE, GL_ONE_MINUS_SRC_ALPHA, true },
		{ "0 / 0",                                  GL_ONE, GL_ONE_MINUS_SRC_ALPHA, true },
	};
	for ( const Case& test : cases ) {
		Script ( "prop:setBlendMode () clearLog ()" );
		Script ( std::string ( "prop:setBlendMode ( " ) + test.mArgs + " )" );
		EXPECT_EQ ( prop->GetBlendMode (), KGEBlendFactors ( test.mSource, test.mDest )) << test.mArgs;
		EXPECT_EQ ( Logged ( "setBlendMode refused" ), test.mRefused ) << test.mArgs;
	}

	// the attribute carries the factor pair; a value of another type is ignored
	u32 attrID = KGENode::AttrID < KGEProp >( KGEProp::ATTR_BLEND_MODE );
	KGEAttrValue value;
	value.SetValue ( KGEBlendFactors ( GL_SRC_ALPHA, GL_ONE ));
	EXPECT_TRUE ( prop->ApplyAttr ( attrID, value, ATTR_OP_SET ));
	EXPECT_EQ ( prop->GetBlendMode (), KGEBlendFactors ( GL_SRC_ALPHA, GL_ONE ));
	value.SetValue ( 3.0f );
	prop->ApplyAttr ( attrID, value, ATTR_OP_SET );
	EXPECT_EQ ( prop->GetBlendMode (), KGEBlendFactors ( GL_SRC_ALPHA, GL_ONE ));
	value.Clear ();
	prop->ApplyAttr ( attrID, value, ATTR_OP_GET );
	EXPECT_EQ ( value.GetValue ( KGEBlendFactors ()), KGEBlendFactors ( GL_SRC_ALPHA, GL_ONE ));
}

//----------------------------------------------------------------//
// A deck offers the built-in shader of its default preset when it has no
// shader of its own.
TEST_F ( KGEPropDrawUnitTest, DecksFallBackOnTheirBuiltInShader ) {

	KGEShaderMgr* shaders = KGEGlobals::GetOrCreate < KGEShaderMgr >();
	Script ( "quad = KGEGfxQuad2D.new ()" );
	KGEDeck* deck = Global < KGEDeck >( "quad" );
	ASSERT_TRUE ( deck );
	KGEDeckGfxState state;
	deck->GetGfxState ( state );
	EXPECT_EQ ( state.GetShader (), shaders->GetShader ( KGEShaderMgr::DECK2D_SHADER ));
}

//----------------------------------------------------------------//
// In a run of sprites, each prop's world goes to a shader that takes it as
// a uniform, after the props before it are drawn under their own; a shader
// that takes none is sent nothing and keeps the whole run in the batch.
TEST_F ( KGEPropDrawUnitTest, ARunSendsEveryWorldToAShaderThatTakesIt ) {

	KGEGlobals::GetOrCreate < KGEShaderMgr >();
	RegisterClass < KGEShaderMgr >();
	const struct { const char* mShader; u32 mUploads; u32 mBatched; } cases [] = {
		{ "MESH_SHADER", 3, 1 },
		{ "DECK2D_SHADER", 0, 4 },
	};
	for ( const auto& c : cases ) {
		Script ( std::string ( "shader = KGEShaderMgr.getShader ( KGEShaderMgr." ) + c.mShader + " )\n"
			"quad = KGEGfxQuad2D.new ()\n"
			"props = {}\n"
			"for i = 1, 4 do\n"
			"	props [ i ] = KGEProp.new ()\n"
			"	props [ i ]:setDeck ( quad )\n"
			"	props [ i ]:setShader ( shader )\n"
			"	props [ i ]:setLoc ( i * 0.125, 0 )\n"
			"end\n" );
		KGEGlobals::Get < KGENodeMgr >()->OnUpdate ();
		KGEDrawKey run;
		bool pushTransforms = true;
		for ( u32 i = 1; i <= 4; ++i ) {
			Script ( "prop = props [ " + std::to_string ( i ) + " ]" );
			KGEProp* prop = Global < KGEProp >( "prop" );
			ASSERT_TRUE ( prop );
			if ( i == 1 ) {
				ASSERT_TRUE ( prop->DrawStartingRun ( -1, run ));
				pushTransforms = mDevice->ShaderTakesTransforms ();
				mGL->Clear ();     // the first prop loads and binds the shader
				continue;
			}
			EXPECT_TRUE ( prop->DrawInRun ( run, *mDevice, pushTransforms )) << c.mShader << " " << i;
		}
		EXPECT_EQ ( mGL->Count ( "UniformMatrix4fv" ), c.mUploads ) << c.mShader;
		EXPECT_EQ ( mGL->Count ( "DrawArrays" ), 4u - c.mBatched ) << c.mShader;
		EXPECT_EQ ( mDevice->GetVertexTop (), c.mBatched * 6u * 28u ) << c.mShader;
		mDevice->Flush ();
	}
}

//----------------------------------------------------------------//
// The partition cell of a prop, plain and padded by half a cell, and the
// debug lines that show it with the prop's bounds.
TEST_F ( KGEPropDrawUnitTest, DebugLinesOutlineBoundsAndCells ) {

	KGEDebugLines* lines = KGEGlobals::GetOrCreate < KGEDebugLines >();
	KGEGlobals::GetOrCreate < KGEDraw >();
	Script (
		"partition = KGEPartition.new () partition:reserveLevels ( 1 ) partition:setLevel ( 1, 2, 8, 8 )\n"
		"prop = KGEProp.new () prop:setDeck ( KGEGfxQuad2D.new ()) prop:setLoc ( 3, 1 )\n"
		"loose = KGEProp.new () loose:setDeck ( KGEGfxQuad2D.new ())\n"
		"partition:insertProp ( prop )\n"
	);
	KGEGlobals::Get < KGENodeMgr >()->OnUpdate ();
	KGEProp* prop = Global < KGEProp >( "prop" );
	KGEProp* loose = Global < KGEProp >( "loose" );
	ASSERT_TRUE ( prop && loose );

	USRect cell;
	USRect padded;
	ASSERT_TRUE ( prop->GetCellRects ( cell, padded ));
	EXPECT_EQ ( cell.mXMin, 2.0f );
	EXPECT_EQ ( cell.mXMax, 4.0f );
	EXPECT_EQ ( cell.mYMin, 0.0f );
	EXPECT_EQ ( cell.mYMax, 2.0f );
	EXPECT_EQ ( padded.mXMin, 1.0f );
	EXPECT_EQ ( padded.mYMax, 3.0f );
	EXPECT_FALSE ( loose->GetCellRects ( cell, padded ));
	EXPECT_EQ ( cell.mXMax, 0.0f );

	// nothing shown, nothing drawn
	mGL->Clear ();
	prop->DrawDebug ( -1 );
	mDevice->Flush ();
	EXPECT_EQ ( mGL->Count ( "DrawArrays" ), 0u );

	// model and world boxes, the cell and the padded cell: four outlines
	for ( u32 style : { KGEDebugLines::PROP_MODEL_BOUNDS, KGEDebugLines::PROP_WORLD_BOUNDS, KGEDebugLines::PARTITION_CELLS, KGEDebugLines::PARTITION_PADDED_CELLS }) {
		lines->ShowStyle ( style, true );
	}
	mGL->Clear ();
	prop->DrawDebug ( -1 );
	mDevice->Flush ();
	EXPECT_GE ( mGL->Count ( "DrawArrays" ), 1u );
	const USMatrix4x4& world = mDevice->GetVertexTransform ( KGEGfxDevice::VTX_WORLD );
	EXPECT_TRUE ( world.IsIdentity ());
}

//----------------------------------------------------------------//
// Decks and props take a texture, or a file name, image, buffer or stream to
// make one from, and answer the texture; anything else clears.
TEST_F ( KGEPropDrawUnitTest, TexturesComeFromEveryKindOfSource ) {

	RegisterClass < KGEImage >();
	RegisterClass < KGETexture >();
	RegisterClass < KGEDataBuffer >();
	RegisterClass < KGEMemStream >();
	Script (
		"function check ( holder )\n"
		"  local image = KGEImage.new () image:init ( 2, 2 )\n"
		"  local stream = KGEMemStream.new () stream:open ()\n"
		"  local sources = { 'no/such/texture.png', image, KGEDataBuffer.new (), stream }\n"
		"  for i, source in ipairs ( sources ) do\n"
		"    local texture = holder:setTexture ( source )\n"
		"    assert ( texture and texture:getClassName () == 'KGETexture', i )\n"
		"    assert ( holder:setTexture ( texture ) == texture, i )\n"
		"  end\n"
		"  for _, wrong in ipairs ({ 42, {}, true }) do\n"
		"    assert ( holder:setTexture ( wrong ) == nil )\n"
		"  end\n"
		"  assert ( holder:setTexture () == nil )\n"
		"end\n"
		"check ( KGEGfxQuad2D.new ())\n"
		"check ( KGEProp.new ())\n"
	);
}

} // namespace
