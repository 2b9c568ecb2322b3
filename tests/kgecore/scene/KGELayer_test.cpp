#include "kgecore/deck/KGEScriptDeck.h"
#include "kgecore/gfx/KGEFrameBuffer.h"
#include "kgecore/gfx/KGEGfxDevice.h"
#include "kgecore/profile/KGEGpuProfiler.h"
#include "kgecore/gfx/KGEVertexFormatMgr.h"
#include "kgecore/scene/KGECamera.h"
#include "kgecore/scene/KGELayer.h"
#include "kgecore/scene/KGEPartition.h"
#include "kgecore/scene/KGERenderMgr.h"
#include "kgecore/gfx/KGEViewport.h"
#include "support/AnimFixture.h"
#include "support/GLRecorder.h"
#include "support/TempDir.h"
#include "zlcore/zl_dir.h"

#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

namespace {

const u32 WINDOW_SIZE = 100;

//================================================================//
// RecordingProp
//================================================================//
// Draws by noting its name, and the x translation of the device's view
// matrix it was drawn with.
class RecordingProp :
	public KGEProp {
public:

	std::string     mName;

	static int& Live () { static int live = 0; return live; }
	static std::string& Names () { static std::string record; return record; }
	static std::string& Views () { static std::string record; return record; }

	KGE_LUA_FACTORY_CLASS ( RecordingProp )

	static void Note ( std::string& record, const std::string& text ) {
		record += ( record.empty () ? "" : " " ) + text;
	}

	// a Draw of its own: never drawn in a run
	bool DrawsDeckItem () const override { return false; }

	void Draw ( s32 subPrimID ) override {
		Note ( Names (), this->mName );
		float viewX = KGEGfxDevice::Find ()->GetVertexTransform ( KGEGfxDevice::VTX_VIEW ).m [ 12 ];
		Note ( Views (), std::to_string (( int )viewX ));
	}

	void DrawDebug ( s32 subPrimID ) override {
		Note ( Names (), "debug:" + this->mName );
	}

	// lua: prop:setName ( name )
	static int _setName ( lua_State* L ) {
		KGE_LUA_SETUP ( RecordingProp, "US" )
		self->mName = state.ValueOr < std::string >( 2, "" );
		return 0;
	}

	void RegisterInterfaceTable ( KGELuaState& state ) override {
		KGEProp::RegisterInterfaceTable ( state );
		lua_pushcfunction ( state, _setName );
		lua_setfield ( state, -2, "setName" );
	}

	RecordingProp () {
		RTTI_BEGIN
			RTTI_EXTEND ( KGEProp )
		RTTI_END
		++Live ();
	}

	~RecordingProp () override {
		--Live ();
	}
};

//================================================================//
// KGELayerTest
//================================================================//
// Layers over the GL recorder in a 100 x 100 window. Scripts render with
// renderFrame (), read what was drawn with drawn () and the view x of each
// draw with views (); both empty their record.
class KGELayerTest : public AnimFixture {
protected:

	std::unique_ptr < GLRecorder >  mGL;
	KGEGfxDevice*                   mDevice = nullptr;

	void SetUp () override {
		AnimFixture::SetUp ();
		mGL.reset ( new GLRecorder ( false ));
		mDevice = KGEGlobals::GetOrCreate < KGEGfxDevice >();
		KGEGlobals::GetOrCreate < KGEVertexFormatMgr >();
		mDevice->ReadContextCaps ();
		mDevice->SetWindowSize ( WINDOW_SIZE, WINDOW_SIZE );
		KGEGlobals::GetOrCreate < KGERenderMgr >();

		RegisterClass < KGERenderMgr >();
		RegisterClass < KGEProp >();
		RegisterClass < KGELayer >();
		RegisterClass < KGEViewport >();
		RegisterClass < KGECamera >();
		RegisterClass < KGEPartition >();
		RegisterClass < KGEFrameBuffer >();
		RegisterClass < RecordingProp >();
		RegisterClass < KGEScriptDeck >();

		RecordingProp::Names ().clear ();
		RecordingProp::Views ().clear ();
		lua_register ( mState, "renderFrame", []( lua_State* L ) {
			KGERenderMgr::Get ()->Render ();
			return 0;
		});
		lua_register ( mState, "drawn", []( lua_State* L ) { return TakeRecord ( L, RecordingProp::Names ()); });
		lua_register ( mState, "views", []( lua_State* L ) { return TakeRecord ( L, RecordingProp::Views ()); });
	}

	void TearDown () override {
		AnimFixture::TearDown ();
		mGL.reset ();
	}

	static int TakeRecord ( lua_State* L, std::string& record ) {
		lua_pushstring ( L, record.c_str ());
		record.clear ();
		return 1;
	}

	// A layer with a 100 x 100 viewport showing the world from -50 to 50.
	KGELayer* NewLayer ( const char* name ) {
		Script ( std::string ( name ) + " = KGELayer.new ()" );
		return Global < KGELayer >( name );
	}
};

//----------------------------------------------------------------//
TEST_F ( KGELayerTest, LayerScript ) {
	ScriptFile ( "layer.lua" );
}

//----------------------------------------------------------------//
// Without a viewport the draw touches nothing at all.
TEST_F ( KGELayerTest, NoViewportDrawsNothing ) {

	KGELayer* layer = NewLayer ( "layer" );
	ASSERT_TRUE ( layer );
	Script ( "layer:insertProp ( RecordingProp.new ())" );

	mGL->Clear ();
	layer->Draw ( -1 );
	EXPECT_TRUE ( mGL->All ().empty ());
	EXPECT_EQ ( RecordingProp::Names (), "" );

	USBox bounds;
	bounds.Init ( 1.0f, 2.0f, 3.0f, 4.0f, 5.0f, 6.0f );
	EXPECT_EQ ( layer->GetPropBounds ( bounds ), ( u32 )KGEProp::BOUNDS_EMPTY );
	EXPECT_EQ ( bounds.mMin.mX, 1.0f );
}

//----------------------------------------------------------------//
// A viewport with no area, or a camera whose planes meet, draws nothing:
// their matrices would not be finite.
TEST_F ( KGELayerTest, AViewThatCannotProjectDrawsNothing ) {

	KGELayer* layer = NewLayer ( "layer" );
	Script (
		"viewport = KGEViewport.new ()\n"
		"layer:setViewport ( viewport )\n"
		"camera = KGECamera.new ()\n"
		"local prop = RecordingProp.new ()\n"
		"prop:setName ( 'p' )\n"
		"prop:setBounds ( -1, -1, 0, 1, 1, 0 )\n"
		"layer:insertProp ( prop )\n"
		"step ( 0 )\n"
	);
	struct Case {
		const char*     mSetUp;
		const char*     mDrawn;
	};
	const Case cases [] = {
		{ "viewport:setSize ( 100, 100 ) viewport:setScale ( 100, 100 )", "p" },
		{ "viewport:setSize ( 0, 100 )", "" },
		{ "viewport:setSize ( 100, 100 ) layer:setCamera ( camera ) camera:setNearPlane ( 5 ) camera:setFarPlane ( 5 )", "" },
		{ "camera:setOrtho ( true ) camera:setNearPlane ( -1 )", "p" },
	};
	for ( const Case& test : cases ) {
		Script ( test.mSetUp );
		RecordingProp::Names ().clear ();
		layer->Draw ( -1 );
		EXPECT_EQ ( RecordingProp::Names (), test.mDrawn ) << test.mSetUp;
		EXPECT_TRUE ( layer->GetWorldToWndMtx ().IsFinite ()) << test.mSetUp;
	}
}

//----------------------------------------------------------------//
// The context's end in the exit handlers, then how many recording props are
// left: the process ends with that count.
void EndContextsAndCountProps () {
	KGEGlobalsRegistry::DeleteAll ();
	_exit ( RecordingProp::Live ());
}

//----------------------------------------------------------------//
// A deck's script takes a prop out of the layer and ends the process in the
// middle of the walk, which holds every prop it is to draw: the walk is
// never left, and the holds go with the context the exit handlers end.
TEST_F ( KGELayerTest, PropsHeldByAWalkThatAScriptEndsGoWithTheContext ) {
	GTEST_FLAG_SET ( death_test_style, "threadsafe" );
	EXPECT_EXIT ({
		KGELayer* layer = NewLayer ( "layer" );
		Script (
			"local viewport = KGEViewport.new ()\n"
			"viewport:setSize ( 100, 100 ) viewport:setScale ( 100, 100 )\n"
			"layer:setViewport ( viewport )\n"
			"layer:setSortMode ( KGELayer.SORT_PRIORITY_ASCENDING )\n"
			"local taken = RecordingProp.new ()\n"
			"taken:setPriority ( 2 ) taken:setBounds ( -1, -1, 0, 1, 1, 0 )\n"
			"layer:insertProp ( taken )\n"
			"local deck = KGEScriptDeck.new ()\n"
			"deck:setRect ( -1, -1, 1, 1 )\n"
			"deck:setDrawCallback ( function ()\n"
			"	layer:removeProp ( taken ) taken = nil\n"
			"	os.exit ( 0 )\n"
			"end )\n"
			"local caller = KGEProp.new ()\n"
			"caller:setDeck ( deck ) caller:setPriority ( 1 )\n"
			"layer:insertProp ( caller )\n"
			"step ( 0 )\n"
		);
		atexit ( EndContextsAndCountProps );
		layer->Draw ( -1 );
		_exit ( 100 );
	}, ::testing::ExitedWithCode ( 0 ), "" );
}

//----------------------------------------------------------------//
// Every draw ends with the device's debug mode back at disabled, also when
// the partition yields nothing.
TEST_F ( KGELayerTest, DebugModeIsRestoredAfterTheDraw ) {

	KGELayer* layer = NewLayer ( "layer" );
	Script (
		"local viewport = KGEViewport.new ()\n"
		"viewport:setSize ( 100, 100 )\n"
		"layer:setViewport ( viewport )\n"
		"layer:setDebugMode ( 2 )\n"
		"layer:insertProp ( RecordingProp.new ())\n"
	);
	mDevice->SetDebugDrawMode ( KGEGfxDevice::DBG_WIREFRAME );
	layer->Draw ( -1 );
	EXPECT_EQ ( mDevice->GetDebugDrawMode (), ( u32 )KGEGfxDevice::DBG_DISABLED );
}

} // namespace

namespace {

//----------------------------------------------------------------//
TEST_F ( KGELayerTest, ADrawIsAGpuZoneNamedByTheLayersDebugName ) {

	TempDir temp;
	ASSERT_EQ ( zl_chdir ( temp.Path ().c_str ()), 0 );
	KGELayer* layer = NewLayer ( "layer" );
	Script (
		"local viewport = KGEViewport.new ()\n"
		"viewport:setSize ( 100, 100 )\n"
		"layer:setViewport ( viewport )\n"
		"layer:setDebugName ( 'hud <1>' )\n"
		"layer:insertProp ( RecordingProp.new ())\n"
	);
	KGEGpuProfiler& profiler = KGEGpuProfiler::Get ();
	profiler.RequestCapture ( false );
	for ( int frame = 0; frame < 4; ++frame ) {
		profiler.BeginFrame ();
		if ( frame == 0 ) layer->Draw ( -1 );
		profiler.EndFrame ();
	}

	std::vector < std::string > names;
	for ( const auto& entry : std::filesystem::directory_iterator ( temp.Path ())) names.push_back ( entry.path ().string ());
	ASSERT_EQ ( names.size (), 1u );
	std::ifstream file ( names [ 0 ]);
	std::stringstream text;
	text << file.rdbuf ();
	EXPECT_NE ( text.str ().find ( "\t\t<Zone type=\"KGELayer\" name=\"hud &lt;1&gt;\"" ), std::string::npos ) << text.str ();
}

} // namespace
