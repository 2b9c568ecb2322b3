#include "kgecore/gfx/KGEGpuZoneScope.h"
#include "kgecore/image/KGEImage.h"
#include "kgecore/profile/KGEGpuProfiler.h"
#include "kgecore/space/KGEGridSpace.h"
#include "kgecore/scene/KGERenderMgr.h"
#include "kgecore/scene/KGERenderable.h"
#include "support/GfxDeviceFixture.h"
#include "support/TempDir.h"
#include "support/TestClock.h"
#include "zlcore/zl_dir.h"

#include <filesystem>

#include <fstream>
#include <sstream>
#include <string>

namespace {

//================================================================//
// TestRenderable
//================================================================//
// Renders by adding its name and the frame number it sees to the frame's
// record.
class TestRenderable :
	public KGERenderable {
public:

	std::string     mName;

	static std::string& Record () { static std::string record; return record; }

	KGE_LUA_FACTORY_CLASS ( TestRenderable )

	void Render () override {
		Record () += this->mName + std::to_string ( KGERenderMgr::Get ()->GetRenderCounter ());
	}

	// lua: renderable:setName ( name )
	static int _setName ( lua_State* L ) {
		KGE_LUA_SETUP ( TestRenderable, "US" )
		self->mName = state.ValueOr < std::string >( 2, "" );
		return 0;
	}

	void RegisterInterfaceTable ( KGELuaState& state ) override {
		lua_pushcfunction ( state, _setName );
		lua_setfield ( state, -2, "setName" );
	}

	TestRenderable () {
		RTTI_BEGIN
			RTTI_EXTEND ( KGERenderable )
		RTTI_END
	}
};

//----------------------------------------------------------------//
void CountCall ( void* userData ) {
	TestRenderable::Record () += ( const char* )userData;
}

// Marks the callbacks leave in the record.
char sBefore [] = "<";
char sRefused [] = "?";
char sAfter [] = ">";

//================================================================//
// KGERenderMgrTest
//================================================================//
// The render manager over the GL recorder; scripts call render () for a
// frame and read the frame's record with record (); logged ( text ) tells
// whether a line was logged.
class KGERenderMgrTest : public GfxDeviceFixture {
protected:

	KGERenderMgr*   mRenderMgr = nullptr;

	void SetUp () override {
		GfxDeviceFixture::SetUp ();
		TestClock::Install ();
		this->OpenContext ( 16, 8 );
		mRenderMgr = KGEGlobals::GetOrCreate < KGERenderMgr >();
		RegisterClass < KGERenderMgr >();
		RegisterClass < KGEImage >();
		RegisterClass < KGEGridSpace >();
		RegisterClass < TestRenderable >();
		lua_register ( mState, "render", LuaRender );
		lua_register ( mState, "record", LuaRecord );
		RegisterLogFunctions ();
		TestRenderable::Record ().clear ();
	}

	void TearDown () override {
		GfxDeviceFixture::TearDown ();
		TestClock::Uninstall ();
	}

	static int LuaRender ( lua_State* L ) {
		TestRenderable::Record ().clear ();
		KGERenderMgr::Get ()->Render ();
		return 0;
	}

	static int LuaRecord ( lua_State* L ) {
		lua_pushstring ( L, TestRenderable::Record ().c_str ());
		return 1;
	}
};

//----------------------------------------------------------------//
TEST_F ( KGERenderMgrTest, RenderTableScript ) {
	std::string path = std::string ( ANIM_SCRIPT_DIR ) + "rendermgr.lua";
	std::ifstream file ( path );
	ASSERT_TRUE ( file.good ()) << path;
	std::stringstream text;
	text << file.rdbuf ();
	Script ( text.str ());
}

//----------------------------------------------------------------//
// Pre-render callbacks before the table, post-render ones after it, in
// the order added; a function stands once in each list.
TEST_F ( KGERenderMgrTest, CallbacksRunAroundTheTable ) {

	EXPECT_TRUE ( mRenderMgr->AddRenderCallback ( true, CountCall, sBefore ));
	EXPECT_FALSE ( mRenderMgr->AddRenderCallback ( true, CountCall, sRefused ));
	EXPECT_TRUE ( mRenderMgr->AddRenderCallback ( false, CountCall, sAfter ));
	Script ( "local r = TestRenderable.new () r:setName ( 'A' ) KGERenderMgr.setRenderTable ({ r })" );

	mRenderMgr->Render ();
	EXPECT_EQ ( TestRenderable::Record (), "<A1>" );

	EXPECT_TRUE ( mRenderMgr->RemoveRenderCallback ( true, CountCall ));
	EXPECT_FALSE ( mRenderMgr->RemoveRenderCallback ( true, CountCall ));
	TestRenderable::Record ().clear ();
	mRenderMgr->Render ();
	EXPECT_EQ ( TestRenderable::Record (), "A2>" );
}

//----------------------------------------------------------------//
// The first frame keeps the initial delta and leaves the render clock;
// later frames add the time between them. Every frame clears the targets,
// with or without a render table, and tells the device its number and its
// clock, which materials' timed values follow.
TEST_F ( KGERenderMgrTest, FramesKeepTheClock ) {

	mRenderMgr->Render ();
	EXPECT_DOUBLE_EQ ( mRenderMgr->GetFrameDelta (), 1.0 / 60.0 );
	EXPECT_EQ ( mRenderMgr->GetRenderTime (), 0.0 );

	TestClock::Advance ( 0.5 );
	mRenderMgr->Render ();
	TestClock::Advance ( 0.25 );
	mRenderMgr->Render ();
	EXPECT_NEAR ( mRenderMgr->GetFrameDelta (), 0.25, 1e-9 );
	EXPECT_NEAR ( mRenderMgr->GetRenderTime (), 0.75, 1e-9 );
	EXPECT_EQ ( mRenderMgr->GetRenderCounter (), 3u );
	EXPECT_EQ ( mDevice->GetRenderCounter (), 3u );
	EXPECT_NEAR ( mDevice->GetRenderTime (), 0.75, 1e-9 );
	EXPECT_EQ ( mGL->Count ( "Clear" ), 3u );
}

} // namespace

//----------------------------------------------------------------//
TEST_F ( KGERenderMgrTest, ACapturedFrameIsWrittenToAFileThreeFramesLater ) {

	TempDir temp;
	ASSERT_EQ ( zl_chdir ( temp.Path ().c_str ()), 0 );
	auto files = [ & ]{
		std::vector < std::string > names;
		for ( const auto& entry : std::filesystem::directory_iterator ( temp.Path ())) names.push_back ( entry.path ().filename ().string ());
		return names;
	};

	Script ( "KGERenderMgr.captureGpuFrame () render () render () render ()" );
	EXPECT_TRUE ( files ().empty ());
	Script ( "render ()" );
	std::vector < std::string > written = files ();
	ASSERT_EQ ( written.size (), 1u );
	EXPECT_EQ ( written [ 0 ].compare ( 0, 11, "GpuCapture_" ), 0 );
	std::ifstream file ( temp.Path ( written [ 0 ]));
	std::string first;
	std::getline ( file, first );
	EXPECT_EQ ( first, "<GpuFrameCapture version=\"1\" type=\"Frame\">" );
}

//----------------------------------------------------------------//
void DrawTwoTriangles ( void* ) {
	zl_gpu_begin_draw_call ( KGEGpuProfiler::EVENT_DRAW_ARRAYS, GL_TRIANGLES, 6 );
	zl_gpu_end_draw_call ();
}

// The counts of a frame are read at the next one: they are latched at the
// profiler's frame end, which comes after the render manager reads them.
TEST_F ( KGERenderMgrTest, PerformanceCountsDescribeThePreviousFrame ) {

	mRenderMgr->AddRenderCallback ( true, DrawTwoTriangles, nullptr );
	Script (
		"render ()\n"
		"assert ( KGERenderMgr.getPerformanceDrawCount () == 0 and KGERenderMgr.getPerformanceTriangleCount () == 0 )\n"
		"render ()\n"
		"assert ( KGERenderMgr.getPerformanceDrawCount () == 1 )\n"
		"assert ( KGERenderMgr.getPerformanceTriangleCount () == 2 )\n"
	);
}
